#pragma once

#include "data/ZVRecentlyManager.h"
#include "kit/YZButton.h"
#include "kit/ZVGraphicMenu.h"
#include "shell/WelcomeCollectionItem.h"
#include "shell/WelcomeSelecteView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class ZVFlippedImageView;
class ZVFlippedView;
class ZVGraphicButton;
class ZVLabel;

// The welcome window's content: new project by aspect ratio, Load Project, and the recent projects on the
// right (search, delete, manage mode, save folder). It decides nothing about projects: it hands one string
// back through jumpToMainBlock ("" for New, else a project path).
class WelcomeViewController : public QWidget,
                              public YZButtonDelegate,
                              public ZVGraphicMenuDelegate,
                              public WelcomeCollectionItemDelegate,
                              public WelcomeSelecteViewDelegate {
    Q_OBJECT
public:
    using JumpToMainBlock = std::function<void(const QString&)>;
    // Asks for a project file starting in `folder`; "" when cancelled.
    using OpenPanel = std::function<QString(QWidget* parent, const QString& folder)>;
    using UrlAction = std::function<void(const QString& url)>;
    // Runs the save-folder dialog with the folder and the block that stores a chosen one.
    using SavePathDialog = std::function<void(const QString& path, const std::function<void(const QString&)>& block)>;

    // `recently` null uses the shared manager.
    explicit WelcomeViewController(QWidget* parent = nullptr, ZVRecentlyManager* recently = nullptr);
    ~WelcomeViewController() override;

    // The content view's size the layout is computed from, once.
    static QSize contentSize();

    JumpToMainBlock jumpToMainBlock() const { return jumpToMainBlock_; }
    void setJumpToMainBlock(JumpToMainBlock block) { jumpToMainBlock_ = std::move(block); }
    int mainMenuIndex() const { return mainMenuIndex_; }
    bool isShowSelecte() const { return isShowSelecte_; }
    void setOpenPanel(OpenPanel panel) { openPanel_ = std::move(panel); }
    void setUrlAction(UrlAction action) { urlAction_ = std::move(action); }
    void setSavePathDialog(SavePathDialog dialog) { savePathDialog_ = std::move(dialog); }
    // Where a project file is revealed (context menu).
    void setRevealAction(UrlAction action) { revealAction_ = std::move(action); }

    // Entries as loaded and as shown (a filtered copy; indices of tiles and menus are into the shown list).
    const std::vector<WelcomeCollectionModel>& dataSourceArray() const { return dataSourceArray_; }
    const std::vector<WelcomeCollectionModel>& searchSourceArray() const { return searchSourceArray_; }

    // Run each time the window is shown: reloads the recent list and the context menu.
    void viewWillAppear();

    void openFile(const QString& path);
    void createButtonAction(ZVGraphicButton* sender);
    void openFileButtonAction(ZVGraphicButton* sender);
    void aspeRatioButtonAction(ZVGraphicButton* sender);
    void selectAspectRatioAction(ZVGraphicButton* sender);
    void pagehomeButtonAction(ZVGraphicButton* sender);
    void savePathButtonAction(ZVGraphicButton* sender);
    void manageButtonAction(ZVGraphicButton* sender);
    void ChangeLoanguage();

    void getRecentlyData();
    void getGraphicMenuData();
    void controlTextDidChange();
    void searchBtnAction();
    void clearSearchBtnAction();
    void setIsShowSelecte(bool show);

    // Fill-resizes a picture to exactly `size`: the centred part of the source with the target's
    // proportions, drawn over the whole target.
    static QImage resizeImage(const QImage& image, const QSizeF& size);
    // The source rectangle resizeImage takes.
    static QRectF resizeSourceRect(const QSizeF& source, const QSizeF& size);

    // Controls.
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* aspeRatioLabel() const { return aspeRatioLabel_; }
    ZVGraphicButton* aspeRatioButton() const { return aspeRatioButton_; }
    ZVGraphicButton* createButton() const { return createButton_; }
    ZVGraphicButton* loadProjectButton() const { return loadProjectButton_; }
    ZVLabel* historyLabel() const { return historyLabel_; }
    QLineEdit* searchField() const { return searchField_; }
    ZVGraphicButton* searchBtn() const { return searchBtn_; }
    ZVGraphicButton* clearSearchBtn() const { return clearSearchBtn_; }
    ZVGraphicButton* pagehomeButton() const { return pagehomeButton_; }
    QScrollArea* scrollView() const { return scrollView_; }
    ZVFlippedImageView* placeholderImageView() const { return placeholderImageView_; }
    ZVLabel* placeholderLabel() const { return placeholderLabel_; }
    ZVGraphicMenu* graphicMenu() const { return graphicMenu_; }
    ZVGraphicButton* manageButton() const { return manageButton_; }
    WelcomeSelecteView* selecteView() const { return selecteView_; }
    ZVGraphicButton* savePathButton() const { return savePathButton_; }
    // The aspect-ratio pop-up while it is open, else null.
    YZButton* mainMenuView() const { return mainMenuView_; }
    // The tiles shown, one per shown entry.
    std::vector<WelcomeCollectionItem*> items() const;

    // YZButtonDelegate
    void buttonMouseEnter(YZButton* button) override;
    void buttonMouseExited(YZButton* button) override;
    // ZVGraphicMenuDelegate
    void graphicMenu(ZVGraphicMenu* menu, int index) override;
    // WelcomeCollectionItemDelegate
    void welcomeCollectionItemCilcked(WelcomeCollectionItem* item, QMouseEvent* event) override;
    void welcomeCollectionItemDeleteEvent(WelcomeCollectionItem* item, QMouseEvent* event) override;
    void welcomeCollectionItemRightClicked(WelcomeCollectionItem* item, QMouseEvent* event) override;
    // WelcomeSelecteViewDelegate
    void selecteViewAllSelectedAction(WelcomeSelecteView* view, ZVGraphicButton* sender) override;
    void selecteViewAllUnselectedAction(WelcomeSelecteView* view, ZVGraphicButton* sender) override;
    void selecteViewDeleteAction(WelcomeSelecteView* view, ZVGraphicButton* sender) override;
    void selecteViewCancelAllAction(WelcomeSelecteView* view, ZVGraphicButton* sender) override;

protected:
    void showEvent(QShowEvent* event) override;
    // While the aspect pop-up is open: Escape, or a press anywhere else in the window, closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContentView();
    void initMainMenuView();
    void closeMainMenuView();
    void setLeftColumnEnabled(bool enabled);
    void reloadCollectionView();
    void placeRowButtons();
    void updateSelectionState();
    ZVRecentlyManager& recently() const;

    ZVRecentlyManager* recently_ = nullptr;
    JumpToMainBlock jumpToMainBlock_;
    OpenPanel openPanel_;
    UrlAction urlAction_;
    UrlAction revealAction_;
    SavePathDialog savePathDialog_;
    int mainMenuIndex_ = 0;
    bool isShowSelecte_ = false;
    std::vector<WelcomeCollectionModel> dataSourceArray_;
    std::vector<WelcomeCollectionModel> searchSourceArray_;

    QWidget* titleView_ = nullptr;
    ZVFlippedView* backgroundView_ = nullptr;
    ZVFlippedImageView* logoView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    ZVLabel* aspeRatioLabel_ = nullptr;
    ZVGraphicButton* aspeRatioButton_ = nullptr;
    ZVLabel* aspeRatioTitle_ = nullptr;
    ZVGraphicButton* createButton_ = nullptr;
    ZVGraphicButton* loadProjectButton_ = nullptr;
    ZVLabel* historyLabel_ = nullptr;
    ZVFlippedView* searchBtnView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    ZVGraphicButton* searchBtn_ = nullptr;
    ZVGraphicButton* clearSearchBtn_ = nullptr;
    QWidget* middleLineView_ = nullptr;
    ZVGraphicButton* pagehomeButton_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    ZVFlippedView* collectionView_ = nullptr;
    std::vector<WelcomeCollectionItem*> items_;
    ZVFlippedImageView* placeholderImageView_ = nullptr;
    ZVLabel* placeholderLabel_ = nullptr;
    ZVGraphicMenu* graphicMenu_ = nullptr;
    ZVGraphicButton* manageButton_ = nullptr;
    WelcomeSelecteView* selecteView_ = nullptr;
    ZVGraphicButton* savePathButton_ = nullptr;
    QPointer<YZButton> mainMenuView_;
};
