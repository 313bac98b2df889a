/*
 * Declares the window, the content view and the cards with which a user picks background music. A
 * choice travels outward through three delegate interfaces: the content view implements the
 * card's, the window implements the content view's, and the window has one of its own for its
 * user. The two bars and the local list report to the content view in the same way, so it is the
 * one place where category, page and selection are kept. In each class the QObject-derived base
 * comes first in the base list, as moc requires.
 */
#pragma once
#include "kit/ZVModal.h"
#include "platform/Json.h"
#include "speech/ZVTTSModels.h"
#include "speech/ZVTTSMusicLocalView.h"
#include "speech/ZVTTSPickerBars.h"

#include <QWidget>

#include <memory>
#include <vector>

// Names are enough here because the header uses these types only through pointers; code that calls
// their members needs their full definitions.
class QScrollArea;
class ZVLabel;
class ZVTTSMusicCollectionItem;
class ZVTTSMusicPlayer;
class ZVTTSMusicViewController;
class ZVTTSMusicWindowController;

// The bodies are empty, not pure, so an implementer overrides just the events it wants. Write
// "override" on them: a slip in these long names would otherwise declare a new method and the
// event would be dropped silently.
class ZVTTSMusicCollectionItemDelegate {
public:
    virtual ~ZVTTSMusicCollectionItemDelegate() = default;
    virtual void musicCollectionItemAuditionMusic(ZVTTSMusicCollectionItem*, const ZVTTSMusicPtr&) {}
    virtual void musicCollectionItemStopMusic(ZVTTSMusicCollectionItem*, const ZVTTSMusicPtr&) {}
    virtual void musicCollectionItemSelectedMusic(ZVTTSMusicCollectionItem*, const ZVTTSMusicPtr&) {}
};
class ZVTTSMusicViewControllerDelegate {
public:
    virtual ~ZVTTSMusicViewControllerDelegate() = default;
    virtual void musicViewControlSelectedMusic(ZVTTSMusicViewController*, const ZVTTSMusicPtr&) {}
};
class ZVTTSMusicWindowControllerDelegate {
public:
    virtual ~ZVTTSMusicWindowControllerDelegate() = default;
    virtual void musicWindowControlSelectedMusic(ZVTTSMusicWindowController*, const ZVTTSMusicPtr&) {}
};

// A music card: icon, name, audition (only with an address) and apply.
class ZVTTSMusicCollectionItem : public ZVTTSPickerCard {
    Q_OBJECT
public:
    explicit ZVTTSMusicCollectionItem(QWidget* parent = nullptr);
    // Stores the bare pointer without taking ownership. Nothing clears it when the delegate dies,
    // so the delegate must outlive the card or be set back to null first.
    void setMDelegate(ZVTTSMusicCollectionItemDelegate* d) { delegate_ = d; }
    const ZVTTSMusicPtr& musicModel() const { return musicModel_; }
    void setMusicModel(const ZVTTSMusicPtr& model);

private:
    ZVTTSMusicCollectionItemDelegate* delegate_ = nullptr;
    ZVTTSMusicPtr musicModel_;
};

// The background-music picker's content: the music server's catalogue by category, nine a page
// behind a no-music item, with auditions; and the user's own files (the local list).
class ZVTTSMusicViewController : public QWidget,
                                 public ZVTTSMusicLocalViewDelegate,
                                 public ZVTTSSampleToolViewDelete,
                                 public ZVTTSPageToolViewDelete,
                                 public ZVTTSMusicCollectionItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPageSize = 9;
    // `localListPath` empty: the cache folder's list.
    explicit ZVTTSMusicViewController(QWidget* parent = nullptr, const QString& localListPath = {});
    ~ZVTTSMusicViewController() override;

    void setMDelegate(ZVTTSMusicViewControllerDelegate* d) { delegate_ = d; }

    // Asks the music server for its catalogue (once per picker).
    void requestCatalogue();
    // Takes a catalogue reply's "data": category number → {"name", "list"}.
    void loadCatalogue(const zv::json::Json& data);
    // Why the catalogue is missing, shown over the grid; "" once it came.
    QString catalogueMessage() const;

    void setToolIndex(int index);
    int toolIndex() const { return toolIndex_; }
    void setPageIndex(int page);
    int pageIndex() const { return pageIndex_; }
    int selectedPage() const { return selectedPage_; }
    int selectedIndex() const { return selectedIndex_; }
    // This getter and the next three return references to the live members, not snapshots. Copy
    // the result before calling something that may refill the list, or iterators into it become
    // invalid.
    const std::vector<ZVTTSMusicListModel>& allDataSourceArray() const { return allDataSourceArray_; }
    const QStringList& toolTitleArray() const { return toolTitleArray_; }
    const std::vector<ZVTTSMusicPtr>& currentDataArray() const { return currentDataArray_; }
    const std::vector<ZVTTSMusicPtr>& currentPageArray() const { return currentPageArray_; }
    std::vector<ZVTTSMusicCollectionItem*> visibleItems() const;
    ZVTTSMusicPlayer* player() const { return player_; }

    void localUploadButtonAction();
    // Run when the window shows and goes.
    void viewDidAppear();
    void viewDidDisappear();

    ZVTTSSampleToolView* toolView() const { return toolView_; }
    ZVTTSPageToolView* pageToolView() const { return pageToolView_; }
    ZVTTSMusicLocalView* localMuiscView() const { return localMuiscView_; }
    ZVGraphicButton* localUploadButton() const { return localUploadButton_; }
    QWidget* defaultMusicView() const { return defaultMusicView_; }

    void musicLocalViewSelectedMusic(ZVTTSMusicLocalView*, const ZVTTSMusicPtr& model) override;
    void musicLocalCellDeleteSelected(ZVTTSMusicLocalView*) override;
    // The index counts from 0 and is the tag the bar gave the button. The bar has already moved
    // its own mark when this runs.
    void sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) override;
    // The page counts from 1. The bar stores the page before this call and redraws its numbers
    // after it returns, so a new page total set from here is taken into account. The bar also
    // reports a click on the page already shown.
    void pageToolViewSelectdPage(ZVTTSPageToolView*, int page) override;
    void musicCollectionItemAuditionMusic(ZVTTSMusicCollectionItem* item, const ZVTTSMusicPtr& model) override;
    void musicCollectionItemStopMusic(ZVTTSMusicCollectionItem* item, const ZVTTSMusicPtr& model) override;
    void musicCollectionItemSelectedMusic(ZVTTSMusicCollectionItem* item, const ZVTTSMusicPtr& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Every server item of every category, in category order.
    std::vector<ZVTTSMusicPtr> allServerItems() const;
    void playerHandleNotification();
    void reloadData();
    void hand(const ZVTTSMusicPtr& model, bool close);
    void ChangeLoanguage();

    ZVTTSMusicViewControllerDelegate* delegate_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVGraphicButton* localUploadButton_ = nullptr;
    QWidget* spaceView_ = nullptr;
    ZVTTSSampleToolView* toolView_ = nullptr;
    ZVTTSMusicLocalView* localMuiscView_ = nullptr;
    QWidget* defaultMusicView_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* collectionView_ = nullptr;
    ZVTTSPageToolView* pageToolView_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
    std::vector<ZVTTSMusicCollectionItem*> items_;

    std::vector<ZVTTSMusicListModel> allDataSourceArray_;
    QStringList toolTitleArray_;
    std::vector<ZVTTSMusicPtr> currentDataArray_;
    std::vector<ZVTTSMusicPtr> currentPageArray_;
    int toolIndex_ = 0;
    // Counted from 1 like the numbers on the page bar, whereas toolIndex_ counts from 0 like the
    // category bar's tags.
    int pageIndex_ = 1;
    // Held apart from pageIndex_, so the page on show and the page of the selection can differ
    // while the user browses.
    int selectedPage_ = 1;
    int selectedIndex_ = 0;
    ZVTTSMusicPlayer* player_ = nullptr;
    QString catalogueError_;
    bool catalogueLoaded_ = false;
    // Separate from catalogueLoaded_, because a request can be under way, or have failed, with no
    // catalogue loaded.
    bool requested_ = false;
};

// The background-music picker's window, kept by the text-to-speech window and run modally.
class ZVTTSMusicWindowController : public ZVModalDialog, public ZVTTSMusicViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kSize{888, 586};
    explicit ZVTTSMusicWindowController(QWidget* parent = nullptr, const QString& localListPath = {});

    void setMDelegate(ZVTTSMusicWindowControllerDelegate* d) { delegate_ = d; }
    ZVTTSMusicViewController* viewController() const { return viewController_; }
    void musicViewControlSelectedMusic(ZVTTSMusicViewController*, const ZVTTSMusicPtr& model) override;

protected:
    // Qt also sends show and hide events when the window system restores or minimises a window, so
    // this pair can run more than once in one modal session.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ZVTTSMusicWindowControllerDelegate* delegate_ = nullptr;
    ZVTTSMusicViewController* viewController_ = nullptr;
};
