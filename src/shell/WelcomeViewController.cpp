/*
 * Runs the welcome window: starting a new project or loading one on the left, and the searchable
 * list of recent projects on the right. Each show reads the records into a full list; the search
 * text cuts a shown list from it, and the rows are filled from that by index. Clicks on rows, the
 * manage bar and the context menu come back as delegate calls, which change the records and then
 * refresh the rows or read everything again. Selection is written to both lists, so it survives a
 * new search. Opening or creating a project ends in a single callback that takes the path.
 */
#include "shell/WelcomeViewController.h"

#include "data/EMBookmark.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "shell/ZVSavePathWindowController.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 1080, kHeight = 680;
constexpr int kRowHeight = 150, kRowSpacing = 10, kListRightInset = 15;
const QColor kText(0xDA, 0xDA, 0xDA), kBack(0x2C, 0x2C, 0x2C), kField(0x16, 0x16, 0x16);
// How much of a disabled control still shows, as the kit's buttons dim their titles.
constexpr double kDimmedOpacity = 0.35;

// The six ratios of the pop-up, in `AspectRationType` order.
const char* const kRatioKeys[] = {"  16:9", "  9:16", "  4:3", "  3:4", "  1:1", "  6:7"};

// A background left out is an invalid QColor, which makes the label transparent.
ZVLabel* makeLabel(QWidget* parent, const QRect& frame, double fontSize, const QColor& color,
                   const QColor& background = {}) {
    auto* label = new ZVLabel(parent);
    label->setGeometry(frame);
    label->setFont(ZVTextMeasure::systemFont(fontSize));
    label->setTextColor(color);
    label->setBordered(false);
    label->setMaximumNumberOfLines(1);
    if (background.isValid()) {
        label->setBackgroundColor(background);
        label->setDrawsBackground(true);
    } else {
        label->setDrawsBackground(false);
    }
    return label;
}

void setPictures(ZVGraphicButton* b, const QString& normal, const QString& hover, const QString& down) {
    b->setNormalImage(ZVKitImages::named(normal));
    b->setHoverImage(ZVKitImages::named(hover));
    b->setHighlightImage(ZVKitImages::named(down));
}

// The row buttons of the recent list (manage, save folder): small grey buttons.
ZVGraphicButton* makeRowButton(QWidget* parent, const QString& key) {
    auto* b = new ZVGraphicButton(parent);
    b->setTitleFontSize(12);
    b->setNormalColor(QColor(0xCC, 0xCC, 0xCC));
    b->setHoverColor(QColor(0xCC, 0xCC, 0xCC));
    b->setHighlightColor(QColor(0xCC, 0xCC, 0xCC));
    b->setNormalBackgroundColor(QColor(0x42, 0x42, 0x42));
    b->setHoverBackgroundColor(QColor(0x4D, 0x4D, 0x4D));
    b->setHighlightBackgroundColor(QColor(0x58, 0x58, 0x58));
    b->setNormalCornerRadius(3);
    b->setTitleString(localizedString(key));
    return b;
}

} // namespace

// The panel, link, folder and dialog actions are kept as callables and tested before use, so an
// empty one turns its function off. They are set before the views whose buttons call them are
// built.
WelcomeViewController::WelcomeViewController(QWidget* parent, ZVRecentlyManager* recently)
    : QWidget(parent), recently_(recently) {
    setFixedSize(contentSize());
    openPanel_ = [](QWidget* parentWindow, const QString& folder) {
        QFileDialog panel(parentWindow, QString(), folder, QStringLiteral("*.zvp"));
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setNameFilter(QStringLiteral("ZV Editor (*.zvp)"));
        // A cancelled panel gives an empty path, which openFileButtonAction() takes as nothing to
        // open.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return QString();
        }
        return panel.selectedFiles().constFirst();
    };
    urlAction_ = [this](const QString& url) { ZVDesktopLink::openAddress(url, this); };
    revealAction_ = [this](const QString& path) { ZVDesktopLink::showFolderOf(path, this); };
    savePathDialog_ = [this](const QString& path, const std::function<void(const QString&)>& block) {
        ZVSavePathWindowController::runModalForWindowWithPath(path, block, window());
    };
    buildContentView();
}

WelcomeViewController::~WelcomeViewController() = default;

QSize WelcomeViewController::contentSize() {
    return {kWidth, kHeight};
}

// A manager passed to the constructor takes precedence; with null, the shared one is used.
ZVRecentlyManager& WelcomeViewController::recently() const {
    return recently_ ? *recently_ : ZVRecentlyManager::sharedManager();
}

// The order matters in two ways. Later siblings lie above earlier ones, so the background picture
// comes first, and many positions are computed from widgets already placed. The calls at the end
// touch nearly all of these widgets and must stay last.
void WelcomeViewController::buildContentView() {
    const int W = kWidth, H = kHeight;
    ZVViewFrame::setBackgroundColor(this, kBack);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });

    titleView_ = new QWidget(this);
    titleView_->setGeometry(0, 5, W, 35);
    ZVViewFrame::setBackgroundColor(titleView_, kBack);

    backgroundView_ = new ZVFlippedView(this);
    // The picture starts 70 pixels above the window's top edge and is made 70 taller, so it still
    // reaches the bottom.
    backgroundView_->setGeometry(0, -70, W, H + 70);
    backgroundView_->setBackNormalImage(ZVKitImages::named(QStringLiteral("Main520")));

    logoView_ = new ZVFlippedImageView(this);
    logoView_->setGeometry(20, 35, 50, 50);
    logoView_->setImageScaling(ZVFlippedImageView::ScaleAxesIndependently);
    logoView_->setImage(ZVKitImages::named(QStringLiteral("Logo160")));

    // The text starts 20 pixels after the logo, at 70 + 20 = 90, and is centred on the logo's
    // middle line: 35 + 25 = 60, less half its height of 26, gives 47.
    titleLabel_ = makeLabel(this, QRect(logoView_->geometry().right() + 1 + 20, 35 + 25 - 13, W - 90, 26), 17, kText);
    titleLabel_->setStringValue(localizedString(QStringLiteral("CFBundleDisplayName")));

    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: 5 + 35
    // = 40. The same + 1 appears wherever a position is derived below.
    const int titleBottom = titleView_->geometry().bottom() + 1;
    aspeRatioLabel_ = makeLabel(this, QRect(25, titleBottom + 90, 160, 26), 16, kText);

    aspeRatioButton_ = new ZVGraphicButton(this);
    aspeRatioButton_->setGeometry(25, aspeRatioLabel_->geometry().bottom() + 1 + 15, 160, 26);
    aspeRatioButton_->setNormalBackgroundColor(kField);
    aspeRatioButton_->setHoverBackgroundColor(kField);
    aspeRatioButton_->setHighlightBackgroundColor(kField);
    aspeRatioButton_->setNormalCornerRadius(5);
    aspeRatioButton_->setHighlightCornerRadius(5);
    aspeRatioTitle_ = makeLabel(aspeRatioButton_, QRect(0, 0, 160, 26), 14, kText);
    aspeRatioTitle_->setTag(1000);
    // Without this the label would take the presses meant for the button under it.
    aspeRatioTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    aspeRatioTitle_->setStringValue(localizedString(QString::fromLatin1(kRatioKeys[0])));
    auto* combo = new ZVFlippedImageView(aspeRatioButton_);
    combo->setGeometry(160 - 26, 0, 26, 26);
    combo->setImage(ZVKitImages::named(QStringLiteral("btnCombobox_Normal")));
    aspeRatioButton_->setObjectName(QStringLiteral("aspectButton"));
    aspeRatioButton_->setAction([this](ZVGraphicButton* b) { aspeRatioButtonAction(b); });

    // New and Load Project: project cards with their pictures fill-resized to the card.
    const double cardW = 182, cardH = 182.0 * 119.0 / 142.0;
    // The cards start at 197 + 50 = 247. Their height of 182 * 119 / 142 is about 152.5, which is
    // rounded to 153 for the button.
    const int cardTop = aspeRatioButton_->geometry().bottom() + 1 + 50;
    auto makeCard = [&](int x, const QString& picture, const QString& key) {
        auto* b = new ZVGraphicButton(this);
        b->setGeometry(x, cardTop, static_cast<int>(cardW), static_cast<int>(std::lround(cardH)));
        auto fill = [&](const QString& name) {
            const QPixmap pm = ZVKitImages::named(name);
            // A missing picture stays null; resizeImage() would turn it into a transparent picture
            // that no longer looks missing.
            return pm.isNull() ? pm : QPixmap::fromImage(resizeImage(pm.toImage(), QSizeF(cardW, cardH)));
        };
        b->setNormalImage(fill(picture + QStringLiteral("_Normal")));
        b->setHoverImage(fill(picture + QStringLiteral("_On")));
        b->setHighlightImage(fill(picture + QStringLiteral("_Down")));
        b->imageView()->setImageScaling(ZVFlippedImageView::ScaleAxesIndependently);
        b->setNormalCornerRadius(5);
        b->setSelectedCornerRadius(5);
        b->setTitleFontSize(14);
        b->setTitleString(QString(), b->normalImage());
        b->imageView()->setGeometry(0, 0, b->width(), b->height());
        auto* label = makeLabel(b, QRect(0, b->height() - 35, b->width(), 20), 14, kText);
        // ChangeLoanguage() finds the card's caption by this tag when it sets the new text.
        label->setTag(1000);
        label->setAlignment(ZVTextFieldBase::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStringValue(localizedString(key));
        return b;
    };
    createButton_ = makeCard(25, QStringLiteral("btnNewProject"), QStringLiteral("New"));
    createButton_->setObjectName(QStringLiteral("createButton"));
    createButton_->setAction([this](ZVGraphicButton* b) { createButtonAction(b); });
    loadProjectButton_ = makeCard(createButton_->geometry().right() + 1 + 20, QStringLiteral("btnOpenProject"),
                                  QStringLiteral("Load Project"));
    loadProjectButton_->setObjectName(QStringLiteral("loadProjectButton"));
    loadProjectButton_->setAction([this](ZVGraphicButton* b) { openFileButtonAction(b); });

    // The right half starts 40 pixels after the second card: 227 + 182 + 40 = 449.
    const int historyX = loadProjectButton_->geometry().right() + 1 + 40;
    const int rowTop = aspeRatioLabel_->y();
    historyLabel_ = makeLabel(this, QRect(historyX, rowTop, 160, 26), 16, kText);

    searchBtnView_ = new ZVFlippedView(this);
    searchBtnView_->setGeometry(W - 15 - 116, rowTop, 116, 26);
    searchBtnView_->setObjectName(QStringLiteral("searchBox"));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // selector by name keeps the style off the field and buttons inside.
    searchBtnView_->setAttribute(Qt::WA_StyledBackground);
    searchBtnView_->setStyleSheet(QStringLiteral("#searchBox { background: #161616; border-radius: 5px; }"));
    searchField_ = new QLineEdit(searchBtnView_);
    searchField_->setGeometry(5, 5, 90, 16);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setFrame(false);
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    // textChanged also fires when the code changes the text, so clearing the field filters the
    // list again too.
    connect(searchField_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    // Both buttons made with this share one place at the end of the field; controlTextDidChange()
    // shows one and hides the other.
    auto makeSearchButton = [&](const QString& picture) {
        auto* b = new ZVGraphicButton(searchBtnView_);
        b->setGeometry(100, 5, 16, 16);
        setPictures(b, picture + QStringLiteral("_Normal"), picture + QStringLiteral("_On"),
                    picture + QStringLiteral("_Down"));
        b->setNormalCornerRadius(5);
        b->setTitleString(QString(), b->normalImage());
        b->imageView()->setImageScaling(ZVFlippedImageView::ScaleAxesIndependently);
        b->imageView()->setGeometry(0, 0, 16, 16);
        return b;
    };
    clearSearchBtn_ = makeSearchButton(QStringLiteral("btnCloseApp"));
    clearSearchBtn_->setAction([this](ZVGraphicButton*) { clearSearchBtnAction(); });
    clearSearchBtn_->hide();
    searchBtn_ = makeSearchButton(QStringLiteral("btnSearch"));
    searchBtn_->setAction([this](ZVGraphicButton*) { searchBtnAction(); });

    middleLineView_ = new QWidget(this);
    middleLineView_->setGeometry(historyX - 20, rowTop + 10, 2, H - rowTop - 10);
    ZVViewFrame::setBackgroundColor(middleLineView_, QColor(0x16, 0x1B, 0x22));

    // Gets its place and title in ChangeLoanguage(), as its width depends on the language.
    pagehomeButton_ = new ZVGraphicButton(this);
    const QPixmap home = ZVKitImages::named(QStringLiteral("btnHomepage_Normal"));
    pagehomeButton_->setNormalImage(home);
    pagehomeButton_->setHoverImage(home);
    pagehomeButton_->setHighlightImage(home);
    pagehomeButton_->setNormalColor(QColor(0xCC, 0xCC, 0xCC));
    pagehomeButton_->setHoverColor(Qt::white);
    pagehomeButton_->setHighlightColor(QColor(0xCC, 0xCC, 0xCC));
    pagehomeButton_->setTitleFontSize(14);
    pagehomeButton_->setGraphicAlignment(0);
    pagehomeButton_->setGraphicInterval(0);
    pagehomeButton_->setAction([this](ZVGraphicButton* b) { pagehomeButtonAction(b); });

    const int listTop = historyLabel_->geometry().bottom() + 1 + 10;
    scrollView_ = new QScrollArea(this);
    // Works out to x = 449, y = 166, 616 wide and 504 high, which leaves 15 pixels at the right
    // and 10 at the bottom.
    scrollView_->setGeometry(historyX, listTop, W - 15 - historyX, H - listTop - 10);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scrollView_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() takes ownership of it.
    collectionView_ = new ZVFlippedView;
    scrollView_->setWidget(collectionView_);
    // The scroll area does not size the list, so reloadCollectionView() has to; the scroll range
    // follows from that size.
    scrollView_->setWidgetResizable(false);
    // The list lies on the window's background picture (setWidget turns filling on).
    collectionView_->setAutoFillBackground(false);
    scrollView_->hide();

    // Centres the 126 pixel picture between the list's left edge and the window's right: 449 +
    // (1080 - 449 - 126) / 2 = 701.
    const int placeholderX = historyX + (W - historyX - 126) / 2;
    placeholderImageView_ = new ZVFlippedImageView(this);
    placeholderImageView_->setGeometry(placeholderX, historyLabel_->geometry().bottom() + 1 + 166, 126, 43);
    placeholderImageView_->setImage(ZVKitImages::named(QStringLiteral("welcome_placeholder_image")));
    placeholderLabel_ = makeLabel(this, QRect(placeholderX, placeholderImageView_->geometry().bottom() + 1 + 5, 126, 16),
                                  12, QColor(0x50, 0x50, 0x50));
    placeholderLabel_->setAlignment(ZVTextFieldBase::AlignCenter);

    manageButton_ = makeRowButton(this, QStringLiteral("LotManager"));
    manageButton_->setAction([this](ZVGraphicButton* b) { manageButtonAction(b); });
    selecteView_ = new WelcomeSelecteView(this);
    selecteView_->setMDelegate(this);
    selecteView_->hide();
    savePathButton_ = makeRowButton(this, QStringLiteral("SavePathBtn"));
    savePathButton_->setAction([this](ZVGraphicButton* b) { savePathButtonAction(b); });
    placeRowButtons();

    graphicMenu_ = new ZVGraphicMenu(this);
    graphicMenu_->setGeometry(0, 50, 100, 90);
    graphicMenu_->setItemHeigh(28);
    graphicMenu_->setItemTextSize(13);
    graphicMenu_->setMDelegate(this);
    graphicMenu_->hide();

    // Puts the manage button and bar into their starting state. The projects themselves are not
    // read until the window is shown.
    setIsShowSelecte(false);
    // Also gives the first text to the labels left empty above, such as the heading of the list
    // and the placeholder.
    ChangeLoanguage();
}

void WelcomeViewController::placeRowButtons() {
    // Right-aligned before the search box: save folder, then manage (or the manage bar in its place).
    const int rowTop = historyLabel_->y();
    // The search box starts at 949, so the manage button goes to 875, the manage bar to 764 and
    // the save folder button to 654. The last is placed from the wider bar, so it stays put when
    // the manage button gives way to the bar.
    const int searchX = searchBtnView_->x();
    manageButton_->setGeometry(searchX - 10 - 64, rowTop, 64, 26);
    selecteView_->setGeometry(searchX - 10 - 175, rowTop, 175, 26);
    savePathButton_->setGeometry(selecteView_->x() - 10 - 100, rowTop, 100, 26);
}

// Each show reads the list again, so projects changed while the window was hidden are up to date
// when it returns.
void WelcomeViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewWillAppear();
}

void WelcomeViewController::viewWillAppear() {
    getRecentlyData();
    getGraphicMenuData();
}

// ---- New, Load Project, the aspect-ratio pop-up --------------------------------------------------------

void WelcomeViewController::openFile(const QString& path) {
    // With no callback set there is nowhere to go, and the button is left as it is.
    if (!jumpToMainBlock_) {
        return;
    }
    loadProjectButton_->setButtonState(ButtonStateNormal);
    jumpToMainBlock_(path);
}

void WelcomeViewController::createButtonAction(ZVGraphicButton* sender) {
    if (!jumpToMainBlock_) {
        return;
    }
    if (sender) {
        sender->setButtonState(ButtonStateNormal);
    }
    // An empty path stands for a new project; openFile() passes that of an existing one.
    jumpToMainBlock_(QString());
}

void WelcomeViewController::openFileButtonAction(ZVGraphicButton* sender) {
    if (sender) {
        sender->setButtonState(ButtonStateNormal);
    }
    // The panel opens in the folder where drafts are saved. An unset panel gives the same empty
    // path as a cancelled one.
    const QString path = openPanel_ ? openPanel_(window(), recently().draftSaveDirectory()) : QString();
    if (path.isEmpty()) {
        return;
    }
    // The file is recorded as a bookmark before control passes to the callback.
    EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(path);
    openFile(path);
}

void WelcomeViewController::aspeRatioButtonAction(ZVGraphicButton*) {
    initMainMenuView();
}

// Switches the two cards and the search field while the ratio pop-up is open. The ratio button is
// left enabled, because a second press on it closes the pop-up.
void WelcomeViewController::setLeftColumnEnabled(bool enabled) {
    // A card's look is its picture and its own label (its title stays empty), so the button's
    // dimmed title alone would leave it looking as before.
    for (ZVGraphicButton* card : {createButton_, loadProjectButton_}) {
        card->setViewEnable(enabled);
        card->imageView()->setImageOpacity(enabled ? 1.0 : kDimmedOpacity);
        // Direct children only, so labels deeper inside the button keep their own colours.
        for (ZVLabel* label : card->findChildren<ZVLabel*>(Qt::FindDirectChildrenOnly)) {
            QColor text = kText;
            text.setAlphaF(enabled ? 1.0 : kDimmedOpacity);
            label->setTextColor(text);
        }
    }
    searchField_->setEnabled(enabled);
}

void WelcomeViewController::closeMainMenuView() {
    // Hiding sends the pop-up a leave, which would close it again: let go of it first.
    if (YZButton* menu = mainMenuView_) {
        mainMenuView_ = nullptr;
        menu->setMDelegate(nullptr);
        menu->hide();
        // Deletion is deferred because a row of this very pop-up may be the sender:
        // selectAspectRatioAction() closes it from inside the row's action.
        menu->deleteLater();
        qApp->removeEventFilter(this);
    }
    // Runs even when no pop-up was open, so calling this twice does no harm and the column ends up
    // enabled.
    setLeftColumnEnabled(true);
}

// Works as a toggle. If the pop-up is already open it is closed, and closing also undoes the
// disabling done on the line before.
void WelcomeViewController::initMainMenuView() {
    setLeftColumnEnabled(false);
    if (mainMenuView_) {
        closeMainMenuView();
        return;
    }
    const QRect anchor = aspeRatioButton_->geometry();
    auto* menu = new YZButton(this);
    // Sits directly below the button at the same width; six rows of 26 make 156, plus 1 pixel.
    menu->setGeometry(anchor.x(), anchor.bottom() + 1, anchor.width(), 157);
    menu->setMDelegate(this);
    menu->setObjectName(QStringLiteral("aspectMenu"));
    menu->setAttribute(Qt::WA_StyledBackground);
    menu->setStyleSheet(
        QStringLiteral("#aspectMenu { background: #161616; border: 1px solid #7AA9E4; border-radius: 5px; }"));
    for (int i = 0; i < 6; ++i) {
        auto* row = new ZVGraphicButton(menu);
        row->setGeometry(1, 26 * i, anchor.width(), 26);
        row->setNormalColor(QColor(0xCC, 0xCC, 0xCC));
        row->setSelectedColor(QColor(0xCC, 0xCC, 0xCC));
        row->setHoverColor(QColor(0xCC, 0xCC, 0xCC));
        row->setHighlightColor(QColor(0xCC, 0xCC, 0xCC));
        row->setNormalBackgroundColor(kField);
        row->setHoverBackgroundColor(QColor(0x00, 0x78, 0xD7));
        row->setSelectedBackgroundColor(QColor(0x00, 0x78, 0xD7));
        row->setTitleFontSize(14);
        row->setGraphicAlignment(0);
        // The tag carries the index of the ratio; selectAspectRatioAction() reads it back.
        row->setViewTag(i);
        row->setTitleString(localizedString(QString::fromLatin1(kRatioKeys[i])));
        if (i == mainMenuIndex_) {
            row->setButtonState(ButtonStateSelected);
        }
        row->setAction([this](ZVGraphicButton* b) { selectAspectRatioAction(b); });
    }
    // A child added to a window that is already visible stays hidden until it is shown explicitly;
    // raising it puts it above the cards.
    menu->show();
    menu->raise();
    mainMenuView_ = menu;
    // It closes by itself only when the pointer leaves it: one that never crossed it must not leave
    // it open over New Project with the left column off.
    qApp->installEventFilter(this);
}

// Installed on the application, so it sees events of other windows too and must first check that
// the widget is in this one. Escape closes the pop-up and is consumed. A press outside the pop-up
// closes it, except on the ratio button: closing it here would let the button's own action find no
// pop-up and open it again.
bool WelcomeViewController::eventFilter(QObject* watched, QEvent* event) {
    if (mainMenuView_ && watched->isWidgetType()) {
        // The cast relies on the isWidgetType() test above, since the filter also receives events
        // for objects that are not widgets.
        auto* w = static_cast<QWidget*>(watched);
        const bool here = w->window() == window();
        if (here && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            closeMainMenuView();
            return true;
        }
        // The press goes on to where it landed, which the column's being enabled again lets act.
        if (here && event->type() == QEvent::MouseButtonPress && w != mainMenuView_ &&
            !mainMenuView_->isAncestorOf(w) && w != aspeRatioButton_ && !aspeRatioButton_->isAncestorOf(w)) {
            closeMainMenuView();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes over the row's index and its title, already in the current language, before closing, which
// schedules the row for deletion.
void WelcomeViewController::selectAspectRatioAction(ZVGraphicButton* sender) {
    if (!sender) {
        return;
    }
    mainMenuIndex_ = sender->viewTag();
    aspeRatioTitle_->setStringValue(sender->titleString());
    closeMainMenuView();
}

void WelcomeViewController::buttonMouseEnter(YZButton*) {}

void WelcomeViewController::buttonMouseExited(YZButton* button) {
    // A leave counts only for the pop-up now open. closeMainMenuView() clears the pointer before
    // hiding, so the leave that hiding causes does not match.
    if (button && button == mainMenuView_) {
        closeMainMenuView();
    }
}

void WelcomeViewController::pagehomeButtonAction(ZVGraphicButton*) {
    if (urlAction_) {
        urlAction_(localizedString(QStringLiteral("HomeUrl")));
    }
}

void WelcomeViewController::savePathButtonAction(ZVGraphicButton*) {
    controlTextDidChange();
    if (savePathDialog_) {
        // The dialog gets the present folder, and the one it returns goes straight to the manager,
        // from which the open panel takes its starting folder.
        savePathDialog_(recently().draftSaveDirectory(),
                        [this](const QString& path) { recently().updateDraftSaveDirectory(path); });
    }
}

void WelcomeViewController::ChangeLoanguage() {
    titleView_->update();
    historyLabel_->setStringValue(localizedString(QStringLiteral("Projects")));
    getGraphicMenuData();
    placeholderLabel_->setStringValue(localizedString(QStringLiteral("NoprojectLab")));
    for (ZVGraphicButton* card : {createButton_, loadProjectButton_}) {
        for (ZVLabel* label : card->findChildren<ZVLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->tag() == 1000) {
                label->setStringValue(
                    localizedString(card == createButton_ ? QStringLiteral("New") : QStringLiteral("Load Project")));
            }
        }
    }
    aspeRatioLabel_->setStringValue(localizedString(QStringLiteral("Aspect Ratio")));
    manageButton_->setTitleString(localizedString(QStringLiteral("LotManager")));
    savePathButton_->setTitleString(localizedString(QStringLiteral("SavePathBtn")));
    // In English the button is 110 wide at x = 960; otherwise it is 60 wide at x = 990. Either way
    // it sits right below the title line.
    const int W = width(), top = titleLabel_->geometry().bottom() + 1;
    if (ZVLanguageManager::isEnglishLanguage()) {
        pagehomeButton_->setGeometry(W - 120, top, 110, 26);
    } else {
        pagehomeButton_->setGeometry(W - 90, top, 60, 26);
    }
    pagehomeButton_->setTitleString(localizedString(QStringLiteral("producthome.title")));
}

// ---- Recent list ---------------------------------------------------------------------------------------

void WelcomeViewController::getRecentlyData() {
    // Replaces both lists, so references and indexes into the old ones no longer hold. Callers
    // that still need an entry must copy it first.
    dataSourceArray_ = recently().catchWelcomeData();
    searchSourceArray_ = dataSourceArray_;
    historyLabel_->setStringValue(localizedString(QStringLiteral("Projects")));
    const bool any = !dataSourceArray_.empty();
    if (any) {
        // Ends manage mode and swaps the bar for the manage button. It also fills the rows, so the
        // new list must already be in place.
        setIsShowSelecte(false);
        scrollView_->show();
        placeholderImageView_->hide();
        placeholderLabel_->hide();
    } else {
        selecteView_->hide();
        manageButton_->hide();
        scrollView_->hide();
        placeholderImageView_->show();
        placeholderLabel_->show();
    }
    // The branch for an empty list has not refreshed the rows yet; without this, rows from before
    // would stay on show in the list. It also applies the text still in the search field.
    controlTextDidChange();
    selecteView_->setViewState(0);
}

void WelcomeViewController::getGraphicMenuData() {
    // The order of these entries is the index that graphicMenu() switches on: 0 copies, 1 deletes,
    // 2 shows the folder. A new entry needs a case there and a higher limit in its range check.
    graphicMenu_->setDataSource(QList<ZVGraphicModel>{ZVGraphicModel(localizedString(QStringLiteral("Copy"))),
                                                      ZVGraphicModel(localizedString(QStringLiteral("Deleted"))),
                                                      ZVGraphicModel(localizedString(QStringLiteral("OpenDir")))});
    graphicMenu_->reloadMenuItems();
}

void WelcomeViewController::controlTextDidChange() {
    // Starts from the full list each time, so deleting a character brings back rows that the
    // longer text had removed. Selections come along, since each click is also written to the full
    // list.
    searchSourceArray_ = dataSourceArray_;
    const QString text = searchField_->text();
    clearSearchBtn_->setVisible(!text.isEmpty());
    searchBtn_->setVisible(text.isEmpty());
    if (!text.isEmpty()) {
        std::erase_if(searchSourceArray_, [&](const WelcomeCollectionModel& m) {
            // Matches anywhere in the name but minds the case: "rip" finds "Trip", "trip" does
            // not.
            return !m.projectName.contains(text, Qt::CaseSensitive);
        });
    }
    reloadCollectionView();
}

void WelcomeViewController::searchBtnAction() {
    searchField_->setFocus();
    controlTextDidChange();
}

void WelcomeViewController::clearSearchBtnAction() {
    searchField_->clear();
    // Clearing a field that had text already filters through textChanged; this call gives the same
    // result and also covers a field that was empty.
    controlTextDidChange();
}

void WelcomeViewController::manageButtonAction(ZVGraphicButton*) {
    setIsShowSelecte(true);
}

void WelcomeViewController::setIsShowSelecte(bool show) {
    isShowSelecte_ = show;
    selecteView_->setVisible(show);
    manageButton_->setVisible(!show);
    // The rows must be filled again, as each one holds its own copy of the mode.
    controlTextDidChange();
}

// Returns the rows in use. Spare rows are kept hidden at the end of the pool, so only the first
// ones belong to shown entries. Valid once reloadCollectionView() has run for the current list;
// before that the pool may hold fewer rows than there are entries.
std::vector<WelcomeCollectionItem*> WelcomeViewController::items() const {
    return {items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(searchSourceArray_.size())};
}

// Matches the rows to the shown list. Missing rows are created and surplus ones hidden for later
// use: going from 8 entries to 3 hides five, and going back to 8 creates none.
void WelcomeViewController::reloadCollectionView() {
    const int n = static_cast<int>(searchSourceArray_.size());
    const int rowWidth = scrollView_->width() - kListRightInset;
    while (static_cast<int>(items_.size()) < n) {
        auto* item = new WelcomeCollectionItem(collectionView_);
        item->setMDelegate(this);
        items_.push_back(item);
    }
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        WelcomeCollectionItem* item = items_[static_cast<size_t>(i)];
        if (i >= n) {
            item->hide();
            continue;
        }
        item->setGeometry(0, i * (kRowHeight + kRowSpacing), rowWidth, kRowHeight);
        // The mode goes before the record, because the row takes over the record's selection only
        // when it is already in manage mode.
        item->setIsShowSelecte(isShowSelecte_);
        item->setItemModel(searchSourceArray_[static_cast<size_t>(i)]);
        // The tag is the entry's index in the shown list and is how clicks find their record, so
        // it has to be set anew on each refill.
        item->setViewTag(i);
        item->show();
    }
    // There is no gap after the last row: 3 entries give 3 * 160 - 10 = 470. With none the sum is
    // -10, which is raised to 0.
    collectionView_->resize(scrollView_->width(), std::max(0, n * (kRowHeight + kRowSpacing) - kRowSpacing));
}

void WelcomeViewController::updateSelectionState() {
    size_t selected = 0;
    for (const auto& m : searchSourceArray_) {
        selected += m.isSelected ? 1 : 0;
    }
    // Only shown entries count: 2 of 5 gives 1, 5 of 5 gives 2. Zero is tested first, so an empty
    // list gives 0 rather than 2.
    const unsigned state = selected == 0 ? 0 : (selected < searchSourceArray_.size() ? 1 : 2);
    selecteView_->setViewState(state);
}

namespace {
// The loaded list is the truth for a record's selection; the shown list is a copy of part of it.
void setSelectedIn(std::vector<WelcomeCollectionModel>& all, const QString& path, bool selected) {
    // Does not stop at the first match, so entries with the same path all get the same state.
    for (auto& m : all) {
        if (m.projectPath == path) {
            m.isSelected = selected;
        }
    }
}
} // namespace

void WelcomeViewController::welcomeCollectionItemCilcked(WelcomeCollectionItem* item, QMouseEvent*) {
    // A missing item becomes -1 and fails the range check, which also catches a tag beyond the
    // shown list.
    const int tag = item ? item->viewTag() : -1;
    if (tag < 0 || tag >= static_cast<int>(searchSourceArray_.size())) {
        return;
    }
    WelcomeCollectionModel& entry = searchSourceArray_[static_cast<size_t>(tag)];
    if (!isShowSelecte_) {
        openFile(entry.projectPath);
        return;
    }
    // The change goes to three places: the shown entry, the full list from which the next search
    // is cut, and the row, which holds a copy. Leaving one out would let them drift apart.
    entry.isSelected = !entry.isSelected;
    setSelectedIn(dataSourceArray_, entry.projectPath, entry.isSelected);
    item->setSelected(entry.isSelected);
    updateSelectionState();
}

// The event is not used, so the null one from the row's selectButtonAction() is fine here.
void WelcomeViewController::welcomeCollectionItemDeleteEvent(WelcomeCollectionItem* item, QMouseEvent*) {
    const int tag = item ? item->viewTag() : -1;
    if (tag < 0 || tag >= static_cast<int>(searchSourceArray_.size())) {
        return;
    }
    recently().deleteCurrentFileFromRecently({searchSourceArray_[static_cast<size_t>(tag)].projectPath});
    // The reload re-applies the search text still in the field.
    getRecentlyData();
}

void WelcomeViewController::welcomeCollectionItemRightClicked(WelcomeCollectionItem* item, QMouseEvent* event) {
    // A right click offers copy, remove and reveal for that project (outside manage mode).
    const int tag = item ? item->viewTag() : -1;
    if (isShowSelecte_ || tag < 0 || tag >= static_cast<int>(searchSourceArray_.size()) || !event) {
        return;
    }
    // The choice arrives later in graphicMenu(), so the menu carries the index until then. The
    // position is mapped from the screen because the menu is shown in this view, not in the row.
    graphicMenu_->setViewTag(tag);
    graphicMenu_->showMenuInView(this, mapFromGlobal(event->globalPosition()));
}

void WelcomeViewController::graphicMenu(ZVGraphicMenu* menu, int index) {
    menu->hiddenMenuView();
    const int tag = menu->viewTag();
    // The index was stored when the menu opened, so it is checked again against the list as it is
    // now.
    if (index < 0 || index >= 3 || tag < 0 || tag >= static_cast<int>(searchSourceArray_.size())) {
        return;
    }
    // A copy, not a reference: getRecentlyData() replaces the list while the entry may still be in
    // use.
    const WelcomeCollectionModel entry = searchSourceArray_[static_cast<size_t>(tag)];
    switch (index) {
    case 0:
        recently().copyCurrentModel(entry);
        getRecentlyData();
        break;
    case 1:
        recently().deleteCurrentFileFromRecently({entry.projectPath});
        getRecentlyData();
        break;
    case 2:
        if (revealAction_) {
            revealAction_(entry.projectPath);
        }
        break;
    default: break;
    }
}

// Selects the shown entries only. With 10 projects and a search that leaves 3, those 3 are
// selected and the other 7 keep their state. The bar has already set its own state, so it is not
// updated here.
void WelcomeViewController::selecteViewAllSelectedAction(WelcomeSelecteView*, ZVGraphicButton*) {
    for (auto& m : searchSourceArray_) {
        m.isSelected = true;
        setSelectedIn(dataSourceArray_, m.projectPath, true);
    }
    for (WelcomeCollectionItem* item : items()) {
        item->setSelected(true);
    }
}

// Also the first step of Cancel, which leaves manage mode after it. Like selecting, it reaches
// only the entries now shown.
void WelcomeViewController::selecteViewAllUnselectedAction(WelcomeSelecteView*, ZVGraphicButton*) {
    for (auto& m : searchSourceArray_) {
        m.isSelected = false;
        setSelectedIn(dataSourceArray_, m.projectPath, false);
    }
    for (WelcomeCollectionItem* item : items()) {
        item->setSelected(false);
    }
}

// Collects the paths before anything is deleted. Entries selected earlier but filtered out by the
// search are not included. The reload then leaves manage mode if any projects remain.
void WelcomeViewController::selecteViewDeleteAction(WelcomeSelecteView*, ZVGraphicButton*) {
    QStringList paths;
    for (const auto& m : searchSourceArray_) {
        if (m.isSelected) {
            paths << m.projectPath;
        }
    }
    recently().deleteCurrentFileFromRecently(paths);
    getRecentlyData();
}

void WelcomeViewController::selecteViewCancelAllAction(WelcomeSelecteView*, ZVGraphicButton*) {
    setIsShowSelecte(false);
}

// ---- Pictures ------------------------------------------------------------------------------------------

QRectF WelcomeViewController::resizeSourceRect(const QSizeF& source, const QSizeF& size) {
    // Finds the centred part of the source that has the target's proportions, so that the picture
    // fills it without distortion. The larger ratio decides: 400 x 200 into 100 x 100 gives 0.5
    // for the height and 0.25 for the width, so the full height is kept, the width becomes 100 /
    // 0.5 = 200 and x = 100. The source must not have a zero side, as both are divisors.
    const float ry = static_cast<float>(size.height() / source.height());
    const float rx = static_cast<float>(size.width() / source.width());
    double w = source.width(), h = source.height();
    if (ry >= rx) {
        w = std::floor(size.width() / ry);
    } else {
        h = std::floor(size.height() / rx);
    }
    return {std::floor((source.width() - w) / 2), std::floor((source.height() - h) / 2), w, h};
}

QImage WelcomeViewController::resizeImage(const QImage& image, const QSizeF& size) {
    // Rounded up so that a part of a pixel still has room: 182 x 152.5 gives a picture of 182 x
    // 153.
    const QSize target(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // A null picture returns a transparent one of the target size, and returning here also keeps a
    // zero size out of resizeSourceRect().
    if (image.isNull() || target.isEmpty()) {
        return out;
    }
    QPainter p(&out);
    // Source mode copies the pixels with their alpha instead of blending them with what is there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(QPointF(0, 0), size), image, resizeSourceRect(image.size(), size));
    return out;
}
