#pragma once
#include "kit/ZVModal.h"
#include "speech/ZVTTSModels.h"
#include "speech/ZVTTSPickerBars.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;
class ZVGraphicButton;
class ZVLabel;
class ZVTTSVoiceRoleItem;
class ZVTTSVoiceRoleViewController;
class ZVTTSVoiceRoleWindowController;

using ZVTTSVoiceRolePtr = std::shared_ptr<ZVTTSVoiceRoleModel>;

class ZVTTSVoiceRoleItemDelegate {
public:
    virtual ~ZVTTSVoiceRoleItemDelegate() = default;
    virtual void voiceRoleItemSelectedLanuage(ZVTTSVoiceRoleItem*, const ZVTTSVoiceRolePtr&) {}
};
class ZVTTSVoiceRoleViewControllerDelegate {
public:
    virtual ~ZVTTSVoiceRoleViewControllerDelegate() = default;
    virtual void voiceRoleViewControl(ZVTTSVoiceRoleViewController*, const ZVTTSVoiceRolePtr&) {}
};
class ZVTTSVoiceRoleWindowControllerDelegate {
public:
    virtual ~ZVTTSVoiceRoleWindowControllerDelegate() = default;
    virtual void voiceRoleWindowControl(ZVTTSVoiceRoleWindowController*, const ZVTTSVoiceRoleModel&) {}
};

// A voice's card: its portrait and name; audition speaks the service's audition text with it.
class ZVTTSVoiceRoleItem : public ZVTTSPickerCard {
    Q_OBJECT
public:
    explicit ZVTTSVoiceRoleItem(QWidget* parent = nullptr);
    ~ZVTTSVoiceRoleItem() override;

    void setMDelegate(ZVTTSVoiceRoleItemDelegate* d) { delegate_ = d; }
    const ZVTTSVoiceRolePtr& roleModel() const { return roleModel_; }
    void setRoleModel(const ZVTTSVoiceRolePtr& model);

    void auditionButtonAction();
    void applyButtonAction();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observeSpeech(bool on);

    ZVTTSVoiceRoleItemDelegate* delegate_ = nullptr;
    ZVTTSVoiceRolePtr roleModel_;
    bool observing_ = false;
};

// The picker's content: the title, nine cards a page and the page bar. It lists the installed
// voices of one primary language code and reports the voice in use to its delegate.
class ZVTTSVoiceRoleViewController : public QWidget, public ZVTTSPageToolViewDelete, public ZVTTSVoiceRoleItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPageSize = 9;
    explicit ZVTTSVoiceRoleViewController(QWidget* parent = nullptr);
    ~ZVTTSVoiceRoleViewController() override;

    void setMDelegate(ZVTTSVoiceRoleViewControllerDelegate* d) { delegate_ = d; }
    const QString& selectedLanguageCode() const { return selectedLanguageCode_; }
    void setSelectedLanguageCode(const QString& code) { selectedLanguageCode_ = code; }
    int voiceRoleIndex() const { return voiceRoleIndex_; }
    void setVoiceRoleIndex(int index);
    int pageIndex() const { return pageIndex_; }
    void setPageIndex(int page);
    const std::vector<ZVTTSVoiceRolePtr>& dataSourceArray() const { return dataSourceArray_; }
    // A given list (the installed voices are read by initVoiceRoleDataArray); shows page 1.
    void setDataSourceArray(std::vector<ZVTTSVoiceRolePtr> list);
    const std::vector<ZVTTSVoiceRolePtr>& currentPageArray() const { return currentPageArray_; }

    // Builds the list for the language code and reports the voice in use.
    void initVoiceRoleDataArray();
    void reloadData();

    ZVTTSPageToolView* pageToolView() const { return pageToolView_; }
    std::vector<ZVTTSVoiceRoleItem*> visibleItems() const;

    void pageToolViewSelectdPage(ZVTTSPageToolView*, int page) override;
    void voiceRoleItemSelectedLanuage(ZVTTSVoiceRoleItem* item, const ZVTTSVoiceRolePtr& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void markInUse();
    void report();

    ZVTTSVoiceRoleViewControllerDelegate* delegate_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* collectionView_ = nullptr;
    ZVTTSPageToolView* pageToolView_ = nullptr;
    std::vector<ZVTTSVoiceRoleItem*> items_;
    std::vector<ZVTTSVoiceRolePtr> dataSourceArray_;
    std::vector<ZVTTSVoiceRolePtr> currentPageArray_;
    QString selectedLanguageCode_;
    int voiceRoleIndex_ = -1;
    int pageIndex_ = 0;
};

// The voice picker's window, kept by the text-to-speech window for its lifetime and run modally.
class ZVTTSVoiceRoleWindowController : public ZVModalDialog, public ZVTTSVoiceRoleViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kSize{888, 556};
    explicit ZVTTSVoiceRoleWindowController(QWidget* parent = nullptr);

    void setMDelegate(ZVTTSVoiceRoleWindowControllerDelegate* d) { delegate_ = d; }
    ZVTTSVoiceRoleViewController* viewController() const { return viewController_; }
    // Builds the list (English or Chinese after the interface language the first time).
    void initVoiceRoleDataArray();

    void voiceRoleViewControl(ZVTTSVoiceRoleViewController*, const ZVTTSVoiceRolePtr& model) override;

private:
    ZVTTSVoiceRoleWindowControllerDelegate* delegate_ = nullptr;
    ZVTTSVoiceRoleViewController* viewController_ = nullptr;
    bool languageSet_ = false;
};
