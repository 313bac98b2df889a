/*
 * Builds the timeline panel and passes messages between its ruler, header column, content and
 * add-track menu. Horizontal scrolling links the ruler with the content, vertical scrolling links
 * the header column with it, and each side's change arrives here as a delegate call that is handed
 * to the other. Row changes made in the content are mirrored to the header column the same way.
 * Editing commands go straight to the content, while selection changes go up to the panel's own
 * delegate. Children are created by their getters on first use.
 */
#include "timelineviews/ZVTrackMainView.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "kit/YZButton.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
} // namespace

ZVTrackMainView::ZVTrackMainView(QWidget* parent) : QWidget(parent) {
    initView();
}

ZVTrackMainView::~ZVTrackMainView() {
    // Unregistering comes first, so that a language change can no longer call into a panel that is
    // being taken down.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // The content reports to the panel until it goes: it goes first.
    delete contentView_;
    // From here on the getter must not be used: contentView() builds a new content whenever this
    // pointer is null.
    contentView_ = nullptr;
    // A menu shown in the window belongs to the window now, but it reports to this panel.
    if (menuView_ && menuView_->parent() != this)
        delete menuView_;
}

// Children are created before the data that fills them. Sibling widgets stack in creation order,
// so the menu, first made in initMenuData, lies above the others.
void ZVTrackMainView::initView() {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    manageButton();
    rulerView();
    categoryView();
    contentView();
    initTrackData();
    initMenuData();
    initNotification();
}

// ---- Children ----

ZVTrackRuler* ZVTrackMainView::rulerView() {
    if (!rulerView_) {
        rulerView_ = new ZVTrackRuler(this);
        rulerView_->setGeometry(QRectF(kHeaderWidth, 0, width() - kHeaderWidth, kRulerHeight).toRect());
        // The delegate is set after the geometry, so the ruler's first sizing is not reported to a
        // panel that is still being built. The header column and the content follow the same
        // order.
        rulerView_->setMDelegate(this);
    }
    return rulerView_;
}

ZVTrackCategoryView* ZVTrackMainView::categoryView() {
    if (!categoryView_) {
        categoryView_ = new ZVTrackCategoryView(this);
        categoryView_->setFrame(QRectF(0, kRulerHeight, kHeaderWidth, height() - kRulerHeight));
        categoryView_->setMDelegate(this);
    }
    return categoryView_;
}

ZVTrackContent* ZVTrackMainView::contentView() {
    if (!contentView_) {
        contentView_ = new ZVTrackContent(this);
        contentView_->setFrame(QRectF(kHeaderWidth, kRulerHeight, width() - kHeaderWidth, height() - kRulerHeight));
        contentView_->setMDelegate(this);
    }
    return contentView_;
}

YZButton* ZVTrackMainView::manageButton() {
    if (!manageButton_) {
        manageButton_ = new YZButton(this);
        manageButton_->setObjectName(QStringLiteral("manageButton"));
        manageButton_->setGeometry(0, 0, int(kHeaderWidth), int(kRulerHeight));
        // The corner above the row headers opens the add-track menu: without a visible control
        // the menu could not be reached at all.
        manageButton_->setText(QStringLiteral("+"));
        manageButton_->setPaintedTitleColor(QColor(0xDA, 0xDA, 0xDA));
        manageButton_->setPaintedBackgroundColor(QColor(31, 31, 31));
        manageButton_->setFocusPolicy(Qt::NoFocus);
        manageButton_->setToolTip(localizedString(QStringLiteral("AddTrackTip")));
        // The panel is the context object, so Qt drops the connection when the panel goes.
        connect(manageButton_, &QAbstractButton::clicked, this, [this] { manageButtonAction(); });
    }
    return manageButton_;
}

NSTrackMenuView* ZVTrackMainView::menuView() {
    if (!menuView_) {
        // The size is provisional: initMenuData sets the real width and supplies the rows, and
        // until then a new menu is empty. The pointer is a QPointer, so it clears itself if the
        // menu is destroyed together with the window that took it over.
        menuView_ = new NSTrackMenuView(QRectF(0, 0, 176, 40), this);
        menuView_->hide();
        menuView_->setMDelegate(this);
    }
    return menuView_;
}

// ---- Geometry and state ----

void ZVTrackMainView::setFrame(const QRectF& frame) {
    setGeometry(frame.toRect());
    // Laid out here as well because Qt sends no resize event when only the position changes, and
    // holds it back while the widget is hidden.
    layoutChildren();
}

void ZVTrackMainView::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

// Splits the panel around the 90 x 30 corner, whose button keeps the place it got at creation. A
// panel of 1000 x 300 gives the ruler 910 x 30, the header column 90 x 270 and the content 910 x
// 270.
void ZVTrackMainView::layoutChildren() {
    const double W = width();
    const double H = height();
    rulerView()->setGeometry(QRectF(kHeaderWidth, 0, W - kHeaderWidth, kRulerHeight).toRect());
    categoryView()->setFrame(QRectF(0, kRulerHeight, kHeaderWidth, H - kRulerHeight));
    contentView()->setFrame(QRectF(kHeaderWidth, kRulerHeight, W - kHeaderWidth, H - kRulerHeight));
}

void ZVTrackMainView::setCanDrawPictures(bool can) {
    canDrawPictures_ = can;
    contentView()->setCanDrawPictures(can);
}

void ZVTrackMainView::setSecondWidth(double secondWidth) {
    // The clamped value is what the panel stores and passes on, so the ruler and the content work
    // with one scale.
    secondWidth_ = ZVTrackRuler::clampedSecondWidth(secondWidth);
    // The marker stays where it is on screen; the ruler's next redraw scrolls the rows to match.
    const double markerX = rulerView()->seekShowX();
    rulerView()->setSecondWidth(secondWidth_);
    contentView()->setSecondWidth(secondWidth_);
    // The marker position was read under the old scale and is put back after both views have the
    // new one; reading it later would give the place it had already moved to.
    rulerView()->setSeekShowX(markerX);
}

// The time is taken as given, without a range check here. Both views need it, or the ruler's
// marker and the content's playhead would part.
void ZVTrackMainView::setSeekTime(double seekTime) {
    seekTime_ = seekTime;
    rulerView()->setSeekTime(seekTime);
    contentView()->setSeekTime(seekTime);
}

// ---- Rows and menu ----

QList<ZVTrackCategoryModel> ZVTrackMainView::initialRows() {
    // The list order is the row order, both for a new project and for a loaded one that has no
    // rows.
    QList<ZVTrackCategoryModel> rows;
    for (quint64 type : {TrackTypeMain, TrackTypePIP, TrackTypeText, TrackTypeAudio, TrackTypeRecord})
        rows.append(ZVTrackCategoryModel(type));
    return rows;
}

namespace {
// One menu entry. The title is a language key, not text, so the table itself does not depend on
// the language. An entry with null strings and type 0 has no title and no command.
struct MenuRow {
    const char* image;
    quint64 menuType;
    const char* titleKey;
};
// The numbers are matched in trackMenuViewSelectedWithModel: 1 to 5 index its table of row kinds
// and 6 removes blank rows. A new entry needs a change there too.
const MenuRow kMenuRows[] = {
    {"imgTimeLine_PictureInVideo", 1, "AddCollageTrack"},
    {"wrords", 2, "AddTextTrack"},
    {"imgTimeLine_Effect", 3, "AddEffect_FilterTrack"},
    {"imgTimeLine_Overlay", 4, "AddOverlayTrack"},
    {"music", 5, "AddAudioTrack"},
    {nullptr, 0, nullptr},
    {"music", 6, "RemoveAllBlankTrack"},
};
constexpr double kMenuWidth = 176;

// The add-track menu's width: the longest title of either language fits, so that no title is cut and
// a language switch keeps the width; never below kMenuWidth.
double menuWidth() {
    // Beside a title in its row: the row's margins, the icon before it, the gap after it, the label's
    // insets and a point to spare.
    constexpr double kBesideTitle = 3 * 2 + 34 + 15 + 2 * 2 + 1;
    // Titles are looked up for each language by its resource name, since localizedString() would
    // give just the current one.
    ZVLanguageManager& languages = ZVLanguageManager::sharedManager();
    double widest = 0;
    for (const MenuRow& r : kMenuRows) {
        for (unsigned int language : {ZVLanguageTypeEnglish, ZVLanguageTypeChinese}) {
            if (r.titleKey) {
                const QString title =
                    languages.lookup(ZVLanguageManager::resourceNameForType(language), QString::fromLatin1(r.titleKey));
                widest = std::max(widest, ZVTextMeasure::systemTextWidth(title, 13));
            }
        }
    }
    // The space beside a title adds up to 60. A widest title of 130.4 gives 190.4, rounded up to
    // 191; one of 100 gives 160 and falls back to 176. Rounding up matters because the caller cuts
    // the result to an int.
    return std::max(kMenuWidth, std::ceil(widest + kBesideTitle));
}
} // namespace

// Titles are fixed in the language in force at the call, so the list has to be built again after a
// switch.
QList<ZVTrackMenuModel> ZVTrackMainView::menuRows() {
    QList<ZVTrackMenuModel> rows;
    for (const MenuRow& r : kMenuRows) {
        ZVTrackMenuModel m;
        m.menuType = r.menuType;
        if (r.image)
            m.imageString = QString::fromLatin1(r.image);
        if (r.titleKey)
            m.titleString = localizedString(QString::fromLatin1(r.titleKey));
        rows.append(m);
    }
    return rows;
}

void ZVTrackMainView::initTrackData() {
    // Both views get the same list, so that header n stands beside row n.
    const QList<ZVTrackCategoryModel> rows = initialRows();
    categoryView()->setDataSourceArray(rows);
    contentView()->setDataSourceArray(rows);
}

void ZVTrackMainView::initMenuData() {
    // As wide as the longest title of either language: no title is cut, and a language switch keeps
    // the menu's width.
    menuView()->resize(int(menuWidth()), menuView()->height());
    menuView()->setDataSource(menuRows());
}

// The menu is shown in the top-level window because a child widget is clipped to its parent, and
// the panel may be too low for it. With the panel at (0, 500) in the window, the 90 wide button
// puts the menu's point at (60, 508).
void ZVTrackMainView::manageButtonAction() {
    QWidget* host = window();
    const QRectF r(manageButton()->mapTo(host, QPoint(0, 0)), QSizeF(manageButton()->size()));
    menuView()->showMenuInView(host, QPointF(r.x() + r.width() - 30, r.y() + 8));
}

void ZVTrackMainView::trackMenuViewSelectedWithModel(NSTrackMenuView*, const ZVTrackMenuModel& model) {
    // Indexed by the menu number; entry 0 is a filler so that the numbers can start at 1. Menu
    // number 3, for instance, adds an effect row.
    static const quint64 trackTypeOfMenuType[] = {0, TrackTypePIP, TrackTypeText, TrackTypeEffect, TrackTypeOverlay,
                                                  TrackTypeAudio};
    // The range check keeps the index inside the six table entries. Type 0 matches neither branch,
    // so choosing the untitled entry does nothing.
    if (model.menuType >= 1 && model.menuType <= 5) {
        ZVTrackCategoryModel row;
        row.setImageString(model.imageString);
        row.setTrackType(trackTypeOfMenuType[model.menuType]);
        // The header column follows through the timeline's delegate; the row is an edit of its own.
        contentView()->addContentAsEdit(row);
    } else if (model.menuType == 6) {
        contentView()->deleteEmptyContents();
    }
}

void ZVTrackMainView::ChangeLoanguage() {
    // Refreshing the subviews does not reach a menu that now belongs to the window, and the
    // tooltip is plain text set at creation; both are therefore renewed separately below.
    ZVRefreshViewAndSubviews(this);
    manageButton()->setToolTip(localizedString(QStringLiteral("AddTrackTip")));
    initMenuData();
}

// ---- The bottom panel's commands ----

bool ZVTrackMainView::saveDocToDraft() {
    // The content's result is returned unchanged, as in the other commands here that return a
    // bool.
    return contentView()->saveDocToDraft();
}

void ZVTrackMainView::undoActionWithModel(const ZVTrackUndoModelPtr& model) {
    contentView()->undoActionWithModel(model);
}

void ZVTrackMainView::redoActionWithModel(const ZVTrackUndoModelPtr& model) {
    contentView()->redoActionWithModel(model);
}

void ZVTrackMainView::deleteSelectedMaterialView() {
    contentView()->deleteSelectedMaterialView();
}

void ZVTrackMainView::segmentationSelectedMaterialView() {
    contentView()->segmentationSelectedMaterialView();
}

void ZVTrackMainView::freezeFrameSelectedMaterialView() {
    contentView()->freezeFrameSelectedMaterialView();
}

void ZVTrackMainView::editSelectedMaterialView() {
    contentView()->editSelectedMaterialView();
}

void ZVTrackMainView::tailorSelectedMaterialView() {
    contentView()->tailorSelectedMaterialView();
}

void ZVTrackMainView::zoomMainTrackMaterialView() {
    contentView()->zoomMainTrackMaterialView();
}

void ZVTrackMainView::mosaicSelectedMaterialView() {
    contentView()->mosaicSelectedMaterialView();
}

bool ZVTrackMainView::saveProjectAndConver() {
    return contentView()->saveProjectAndConver();
}

bool ZVTrackMainView::ttsAction() {
    return contentView()->ttsAction();
}

bool ZVTrackMainView::asrAction() {
    return contentView()->asrAction();
}

bool ZVTrackMainView::exportAction() {
    return contentView()->exportAction();
}

void ZVTrackMainView::redrawPictures() {
    // Drawing is switched on before the redraw is requested, and it stays on afterwards.
    setCanDrawPictures(true);
    contentView()->redrawPictures();
}

void ZVTrackMainView::refreshUIWithCategoryArray(const QList<ZVTrackCategoryModel>& rows,
                                                 const ZVMaterialArrayDic& clips) {
    // Takes the same route as the sliced load, with an empty callback, then calls finishLoading()
    // at once instead of leaving the rest to later turns of the main loop.
    loadCategoryArrayInSlices(rows, clips, {});
    contentView()->finishLoading();
}

void ZVTrackMainView::loadCategoryArrayInSlices(const QList<ZVTrackCategoryModel>& rows,
                                                const ZVMaterialArrayDic& clips, std::function<void()> done,
                                                double openingTime) {
    // A project without rows is shown with the initial ones. The header column gets the complete
    // list straight away, while the clips follow in slices.
    const QList<ZVTrackCategoryModel> shown = rows.isEmpty() ? initialRows() : rows;
    categoryView()->setDataSourceArray(shown);
    // Runs when the content reports the load as finished. The changed flag is cleared here, not
    // before the load, so that changes made by loading do not count as the user's; the caller's
    // callback comes last and sees the settled state.
    auto loaded = [this, done = std::move(done)] {
        ZVProjectManager& pm = ZVProjectManager::sharedManager();
        pm.setIsProjectChanged(false);
        // The playhead as loaded is the file's: only a move from there asks the autosave for a write.
        pm.setSeekTime(ZVDocTime::microseconds(contentView()->seekTime()));
        // Calling an empty std::function throws, and refreshUIWithCategoryArray passes one.
        if (done) {
            done();
        }
    };
    contentView()->loadCategoryArrayInSlices(shown, clips, std::move(loaded), openingTime);
}

// The order of the tests matters: null is ruled out before the cell is read, and a selected
// transition wins over a selected zoom segment. Zoom index 0 is a valid segment; a negative index
// means none, so the clip itself is reported.
void ZVTrackMainView::updateBottomToolStatus(ZVTrackMaterialView* cell) {
    if (!mDelegate_)
        return;
    if (!cell)
        mDelegate_->trackMainViewClickedOnBlank(this);
    else if (cell->transitionSelected())
        mDelegate_->trackMainViewClickedOnTransition(this, cell);
    else if (cell->zoomSelectedIndex() < 0)
        mDelegate_->trackMainViewClickedOnMaterial(this, cell);
    else
        mDelegate_->trackMainViewClickedOnZoomView(this, cell);
}

// ---- Ruler and header column ----

void ZVTrackMainView::trackRulerOffsetXChanged(ZVTrackRuler*, double offsetX) {
    ZVTrackScrollView* scroll = contentView()->scrollView();
    // A scroll bar holds whole numbers, so the exact offset is passed to the content separately
    // and last: 100.6 sets the bar to 101 while the content receives 100.6.
    scroll->horizontalScrollBar()->setValue(qRound(offsetX));
    contentView()->setScrollOffsetX(offsetX);
}

void ZVTrackMainView::trackCategoryBoundsChanged(ZVTrackCategoryView*, const QRectF& visibleRect) {
    // A QScrollBar emits no change for a value it already has, which lets this two-way link with
    // trackContentBoundsChanged come to rest.
    contentView()->scrollView()->verticalScrollBar()->setValue(qRound(visibleRect.y()));
}

// ---- Content ----

void ZVTrackMainView::trackContentBoundsChanged(ZVTrackContent*, const QRectF& visibleRect) {
    // Each follower takes one axis: the headers move vertically, the ruler horizontally.
    categoryView()->scrollToY(visibleRect.y());
    rulerView()->setOffsetX(visibleRect.x());
}

void ZVTrackMainView::trackContentMaxSeekTimeChanged(ZVTrackContent*, double maxSeekTime) {
    // Stored before the notification is posted, so that an observer asking for trackTotalTime()
    // gets the new length.
    setTrackTotalTime(maxSeekTime);
    rulerView()->setMaxSeekTime(maxSeekTime);
    postTimelineSliderNotification(maxSeekTime);
}

void ZVTrackMainView::trackContentAddContent(ZVTrackContent*, const ZVTrackCategoryModel& row) {
    categoryView()->addCategory(row);
}

// Replaces the whole header column, so it can also show rows that were removed or moved, which
// addCategory cannot.
void ZVTrackMainView::trackContentCategoryArray(ZVTrackContent*, const QList<ZVTrackCategoryModel>& rows) {
    categoryView()->setDataSourceArray(rows);
}

// A double click on a clip and one on a transition both end in the same edit call; the cell's own
// state has to tell them apart.
void ZVTrackMainView::trackContentDoubleClickedOnMaterial(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    trackContentEditMaterialView(content, cell);
}

void ZVTrackMainView::trackContentDoubleClickedOnTransition(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    trackContentEditMaterialView(content, cell);
}

void ZVTrackMainView::trackContentUpdateBottomToolStatus(ZVTrackContent*, ZVTrackMaterialView* cell) {
    // A null cell is ignored here, whereas updateBottomToolStatus would report it as a click on
    // blank space.
    if (cell)
        updateBottomToolStatus(cell);
}

// After a deletion the owner is told that blank space was clicked, so it needs no message of its
// own for this case and is not handed the deleted cell.
void ZVTrackMainView::trackContentDeleteMaterialView(ZVTrackContent*) {
    if (mDelegate_)
        mDelegate_->trackMainViewClickedOnBlank(this);
}

void ZVTrackMainView::trackContentSelectAllMaterial(ZVTrackContent*, QObject*) {
    if (mDelegate_)
        mDelegate_->trackMainViewSelectAll(this);
}
