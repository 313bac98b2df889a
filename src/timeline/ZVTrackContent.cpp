/*
 * Runs the timeline widget: rows of clip cells, the playhead, transition markers, scrolling,
 * project loading and undo. The map from row number to cells is the shared state; row "0" is the
 * main track, and mainTrackMaterialArray_ is its cells sorted by start. An edit changes clip
 * records first, lets the cells follow, repacks the main track and hands its scenes to the engine.
 * It is then registered for undo with the row layout before and after it. Loading uses the same
 * add path in slices, with undo, selection and pictures switched off.
 */
#include "timeline/ZVTrackContent.h"
#include "kit/ZVViewFrame.h"
#include "timeline/ZVTrackConsistency.h"

#include "data/UnpackUtil.h"
#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVClipLimits.h"
#include "data/ZVDownload.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVScroller.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "rdve_view.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackLayerView.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackTransitionView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timeline/ZVTrackZoomView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <random>

namespace {

using namespace ZVTrackGeometry;

// Rows are named by kind ("row6" is an audio row) so that tools driving the window can find them.
QString rowObjectName(const ZVTrackCategoryModel& row) {
    return QStringLiteral("row%1").arg(row.trackType());
}
// How long a scroll must pause before the thumbnails of the new range are made.
constexpr int kPictureRedrawDelayMs = 120;

const QColor kBackground(35, 35, 35);
const QColor kGuideLine(20, 132, 180);
const QColor kPlayhead(39, 135, 255);
const QColor kShadowFill(30, 60, 90);
const QColor kShadowBorder(255, 237, 209);

// Row numbers are map keys as decimal text. Text order would put "10" before "2", so code that
// needs the highest row converts and compares every key instead of taking the last one.
QString keyOf(qint64 index) {
    return QString::number(index);
}

// A clip's interval on the timeline from its record (the truth; the cell only shows it).
Span spanOf(const ZVTrackMaterialModel& m) {
    return {toMicroseconds(m.mediaOriginTime()), m.timelineEndUs()};
}

// A cell without a record yields a default Span, so callers can build span lists without testing
// each cell first.
Span spanOf(const ZVTrackMaterialView* cell) {
    return cell->materialModel() ? spanOf(*cell->materialModel()) : Span{};
}

// Without a record the start counts as 0, as does the end below: such a cell sorts to the front
// and never lengthens the timeline.
double startOf(const ZVTrackMaterialView* cell) {
    return cell->materialModel() ? cell->materialModel()->mediaOriginTime() : 0;
}

double endOf(const ZVTrackMaterialView* cell) {
    return cell->materialModel() ? cell->materialModel()->timelineEnd() : 0;
}

// Moves a clip on the timeline: the record takes the time, the cell follows.
void setStart(ZVTrackMaterialView* cell, double seconds) {
    // The cell must have a record here, unlike in the reading helpers above. Writing the record
    // without refreshing the cell would leave the cell drawn at the old time.
    cell->materialModel()->setMediaOriginTime(seconds);
    cell->refreshFrame();
}

void setCellY(ZVTrackMaterialView* cell, double y) {
    QRectF f = cell->frame();
    f.moveTop(y);
    cell->setFrame(f);
}

void setViewFrame(QWidget* view, const QRectF& r) {
    // Position and size are rounded separately, so a line one unit wide stays one pixel wide
    // wherever it lands: x 10.4 gives 10, x 10.6 gives 11, and the width is 1 both times.
    view->setGeometry(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
}

// Stable sort of cells by their clips' starts: equal starts keep their order.
void sortByStart(ZVTrackMaterialViewArray& cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const ZVTrackMaterialView* a, const ZVTrackMaterialView* b) {
        return startOf(a) < startOf(b);
    });
}

ZVTrackLayerView* makeShadowView(QWidget* parent, bool visible) {
    auto* v = new ZVTrackLayerView(parent);
    v->setLayerBackgroundColor(kShadowFill);
    v->setLayerBorder(2, kShadowBorder);
    auto* effect = new QGraphicsOpacityEffect(v);
    effect->setOpacity(0.4);
    // The view takes ownership of the effect. It fades fill and border together to 40 percent, so
    // the clips beneath the shadow stay visible.
    v->setGraphicsEffect(effect);
    v->setVisible(visible);
    return v;
}

} // namespace

ZVTrackContent::ZVTrackContent(QWidget* parent)
    : QWidget(parent), materialViewDic_(std::make_shared<ZVMaterialViewDic>()) {
    // The clip map is made in the initialiser list because initView() already posts it in a
    // notification.
    initView();
    // The newest timeline takes over as the one whose rows undo records describe.
    layoutOwner_ = this;
    if (ZVTrackConsistency::mode() == ZVTrackConsistency::Mode::Fail) {
        // Taken before this timeline has added anything, so whatever the engine holds now counts
        // as made by others when the check compares both sides.
        foreignEngineHandles_ = ZVTrackConsistency::engineHandles();
    }
}

void ZVTrackContent::scheduleConsistencyCheck(const char* operation) {
    if (ZVTrackConsistency::mode() == ZVTrackConsistency::Mode::Off) {
        return;
    }
    // Several operations in one turn share one check, and the report names the last of them,
    // because each call overwrites this before the check runs.
    pendingOperation_ = operation;
    // Waiting for the next turn lets an operation finish its steps. Halfway through an edit the
    // records, the map and the engine may rightly differ.
    onceNextTurn(consistencyCheckPending_, [this] {
        // Mid-gesture the cells show where a drag or a drop would put clips, not the records: the
        // release or the drop's end checks again.
        if (isMouseDowned_ || (dragDropShadowView_ && !dragDropShadowView_->isHidden())) {
            return;
        }
        ZVTrackConsistency::afterOperation(*this, pendingOperation_);
    });
}

// registerUndoWithModel() works through this pointer, not through its own object. While it is
// null, records are registered without any row layout, and undoing them leaves the rows alone.
ZVTrackContent* ZVTrackContent::layoutOwner_ = nullptr;

ZVTrackContent::~ZVTrackContent() {
    stopAutoScroll();
    // Only the current owner clears the pointer. If a second timeline was made in the meantime,
    // destroying the first must not take the layout away from it.
    if (layoutOwner_ == this) {
        layoutOwner_ = nullptr;
    }
}

void ZVTrackContent::editDoneNoti(const QString& text) {
    // The text goes to the current clip. Without one, or when its cell has no record, it is
    // dropped.
    if (currentDragView_ && currentDragView_->materialModel()) {
        currentDragView_->setDisplayText(text);
    }
}

// ---------------------------------------------------------------------------------------------------
// Set-up and views

void ZVTrackContent::initView() {
    setAcceptDrops(true);
    auto& center = zv::NotificationCenter::defaultCenter();
    center.addObserver(this, zv::Notification::ChangeLanguageNotification, [this](const auto&) { ChangeLoanguage(); });
    center.addObserver(this, zv::Notification::MaterialSelectedDeleteNotification,
                       [this](const auto&) { deleteSelectedMaterialView(); });
    center.addObserver(this, zv::Notification::MaterialSelectAllNotification,
                       [this](const auto&) { selectAllMaterial(); });
    center.addObserver(this, zv::Notification::MaterialDeselectAllNotification,
                       [this](const auto&) { deSelectAllMaterial(); });
    // The object is the text (a QString, alive for the synchronous delivery).
    center.addObserver(this, zv::Notification::EditButtonOptionDoneNotification, [this](const auto& e) {
        if (e.object) {
            editDoneNoti(*static_cast<const QString*>(e.object));
        }
    });

    // The order matters. The canvases and guide lines are children of the content view, and
    // refreshContentSubViewFrame() below uses both canvases without a null test. The playhead
    // views are children of this widget and are made after the scroll view, so they lie above it
    // and do not scroll with it.
    scrollView();
    scrollView_->setWidget(contentView());
    materialContentView();
    transitionContentView();
    seekView();
    cutView();
    leftLineView();
    rightLineView();
    resetFillView();
    refreshContentSubViewFrame(contentFrame_);

    // The user's scrolling moves the visible area (offsets of the scrolled content).
    connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // scrollContentTo() sets the bars itself, and their values are whole numbers. Without this
        // test an offset of 100.6 would come back through the signal as 101 and replace the exact
        // value.
        if (!movingScrollBars_) {
            scrollOffsetX_ = value;
            visibleAreaChanged();
        }
    });
    pictureRedrawTimer_ = new QTimer(this);
    pictureRedrawTimer_->setSingleShot(true);
    pictureRedrawTimer_->setInterval(kPictureRedrawDelayMs);
    connect(pictureRedrawTimer_, &QTimer::timeout, this, [this] { redrawPictures(); });
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!movingScrollBars_) {
            scrollOffsetY_ = value;
            visibleAreaChanged();
        }
    });

    // The starting scale is 120 pixels per second. It is set before setSeekTime(), which
    // multiplies by it to place the playhead.
    secondWidth_ = 120;
    setSeekTime(0);
    maxSeekTime_ = 0;
    scrollOffsetX_ = 0;
    canDrawPictures_ = true;
    isAutoScroll_ = false;
    transitionIndex_ = -1;

    QVariantMap info;
    // Receivers get the shared pointer, not a copy of the map. Later code must therefore change
    // the map in place (clear, insert, assign through the pointer) and never put a new map object
    // into materialViewDic_, or those readers would go on seeing the old one.
    info.insert(zv::NotificationKey::materialViewDic, QVariant::fromValue(materialViewDic_));
    center.postNotification(zv::Notification::TrackViewInitializeNotification, nullptr, info);
}

ZVTrackScrollView* ZVTrackContent::scrollView() {
    if (!scrollView_) {
        scrollView_ = new ZVTrackScrollView(this);
        scrollView_->setGeometry(rect());
        ZVViewFrame::setBackgroundColor(scrollView_, kBackground);
        ZVViewFrame::setBackgroundColor(scrollView_->viewport(), kBackground);
        auto* h = new ZVScroller(Qt::Horizontal);
        auto* v = new ZVScroller(Qt::Vertical);
        ZVViewFrame::setBackgroundColor(h, kBackground);
        ZVViewFrame::setBackgroundColor(v, kBackground);
        scrollView_->setHorizontalScrollBar(h);
        scrollView_->setVerticalScrollBar(v);
        // With both bars always shown, the visible area keeps its size when the content grows or
        // shrinks, and scrollContentTo() can subtract the bars' sizes without asking whether they
        // are there.
        scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return scrollView_;
}

ZVFlippedView* ZVTrackContent::contentView() {
    if (!contentView_) {
        // Made without a parent because initView() hands it to the scroll view with setWidget(),
        // which takes ownership. The starting content size of twice the widget holds until the
        // first rows are laid out.
        contentView_ = new ZVFlippedView();
        contentFrame_ = QRectF(0, 0, 2.0 * width(), 2.0 * height());
    }
    return contentView_;
}

ZVFlippedView* ZVTrackContent::materialContentView() {
    if (!materialContentView_) {
        materialContentView_ = new ZVTrackCanvasView(contentView());
        materialContentView_->setGeometry(contentView_->rect());
        materialContentView_->setLayerBackgroundColor(Qt::black);
    }
    return materialContentView_;
}

ZVFlippedView* ZVTrackContent::transitionContentView() {
    if (!transitionContentView_) {
        transitionContentView_ = new ZVTrackCanvasView(contentView());
        setViewFrame(transitionContentView_, QRectF(0, 0, contentFrame_.width(), kTransitionLayerHeight));
        // Markers only: clicks on the rest of the band reach the clips beneath.
        transitionContentView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return transitionContentView_;
}

QWidget* ZVTrackContent::leftLineView() {
    if (!leftLineView_) {
        leftLineView_ = new QWidget(contentView());
        ZVViewFrame::setBackgroundColor(leftLineView_, kGuideLine);
        leftLineView_->setGeometry(QRect());
        leftLineView_->hide();
    }
    return leftLineView_;
}

QWidget* ZVTrackContent::rightLineView() {
    if (!rightLineView_) {
        rightLineView_ = new QWidget(contentView());
        ZVViewFrame::setBackgroundColor(rightLineView_, kGuideLine);
        rightLineView_->setGeometry(QRect());
        rightLineView_->hide();
    }
    return rightLineView_;
}

QWidget* ZVTrackContent::fillWhiteView() {
    if (!fillWhiteView_) {
        // It has no parent at first: setCornerWidget() adopts it. Later calls of resetFillView()
        // pass the same widget again.
        fillWhiteView_ = new QWidget();
        fillWhiteView_->resize(10, 10);
        ZVViewFrame::setBackgroundColor(fillWhiteView_, kBackground);
    }
    return fillWhiteView_;
}

QWidget* ZVTrackContent::seekView() {
    if (!seekView_) {
        seekView_ = new QWidget(this);
        ZVViewFrame::setBackgroundColor(seekView_, kPlayhead);
        // Clicks pass through the line to the clips and rows under it.
        seekView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        seekViewFrame_ = QRectF(0.5, 0, 1, height());
        setViewFrame(seekView_, seekViewFrame_);
    }
    return seekView_;
}

QWidget* ZVTrackContent::cutView() {
    if (!cutView_) {
        auto* v = new ZVTrackLayerView(this);
        v->setLayerBackgroundColor(kPlayhead);
        // The handle is 14 wide and starts at -7, which centres it on a playhead at 0.
        v->setFrame(QRectF(-7, 20, 14, 23));
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->hide();
        // The member is a plain widget pointer, but placePlayhead() casts it to ZVTrackLayerView.
        // Whatever is stored here must stay of that type.
        cutView_ = v;
    }
    return cutView_;
}

ZVTrackLayerView* ZVTrackContent::materialShadowView() {
    if (!materialShadowView_) {
        materialShadowView_ = makeShadowView(materialContentView(), true);
        materialShadowView_->setFrame(QRectF());
    }
    return materialShadowView_;
}

ZVTrackLayerView* ZVTrackContent::dragDropShadowView() {
    if (!dragDropShadowView_) {
        // It starts hidden, and hidden must mean that no drop is in progress:
        // scheduleConsistencyCheck() skips its check while this view is shown.
        dragDropShadowView_ = makeShadowView(materialContentView(), false);
        dragDropShadowView_->setObjectName(QStringLiteral("dropShadow"));
    }
    return dragDropShadowView_;
}

ZVTrackLayerView* ZVTrackContent::draggedMaskView() {
    if (!draggedMaskView_) {
        draggedMaskView_ = new ZVTrackLayerView(materialContentView());
        // The alpha comes to 102 of 255, a black layer of 40 percent.
        draggedMaskView_->setLayerBackgroundColor(QColor(0, 0, 0, qRound(0.4 * 255)));
        draggedMaskView_->setFrame(QRectF());
        draggedMaskView_->hide();
    }
    return draggedMaskView_;
}

ZVTrackLayerView* ZVTrackContent::dragView() {
    if (!dragView_) {
        dragView_ = new ZVTrackLayerView(materialContentView());
        dragView_->setLayerBorder(2, QColor(255, 255, 0));
        dragView_->setFrame(QRectF());
    }
    return dragView_;
}

void ZVTrackContent::resetFillView() {
    // The corner square exists only where both bars meet, so nothing is set while either bar is
    // off.
    if (scrollView_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        scrollView_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        scrollView_->setCornerWidget(fillWhiteView());
    }
}

void ZVTrackContent::setFrame(const QRectF& frame) {
    // On a visible widget the resize event lays out as well. Running layoutForSize() twice does no
    // harm, since it computes from the current size and adds nothing up.
    setGeometry(QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height())));
    // A hidden view gets its resize event only when shown: lay out now.
    layoutForSize();
}

void ZVTrackContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutForSize();
}

void ZVTrackContent::layoutForSize() {
    scrollView_->setGeometry(0, 0, width(), height());
    seekViewFrame_ = QRectF(seekViewFrame_.x(), 0, 1, height());
    setViewFrame(seekView_, seekViewFrame_);
    resetFillView();
    // The content follows the timeline's length, so the end of a long timeline stays reachable.
    refreshContentFrame(maxSeekTime_ * secondWidth_);
}

void ZVTrackContent::ChangeLoanguage() {
    updateGeometry();
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            w->updateGeometry();
            w->update();
        }
    }
    // The loop above reaches only this widget's direct children. Cells sit deeper, in the clip
    // canvas, so they are told through the map.
    for (const auto& cells : *materialViewDic_) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->ChangeLoanguage();
        }
    }
}

void ZVTrackContent::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        rightMouseDown(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        event->accept();
        mouseDown(event->position(), clickCountFor(event));
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZVTrackContent::rightMouseDown(QMouseEvent* event) {
    // While an edit view is open the timeline offers no menu. Ignoring the event passes it on to
    // the parent widget.
    if (ZVEditViewManager::sharedManager().editViewShowType() != EditViewShowTypeNone) {
        event->ignore();
        return;
    }
    event->accept();
    materialShadowView()->setFrame(QRectF());
    materialShadowView()->hide();
    rightMenuRightMouseDown(event);
}

// ---------------------------------------------------------------------------------------------------
// Rows

void ZVTrackContent::setDataSourceArray(const QList<ZVTrackCategoryModel>& rows) {
    // An empty list replaces only the row records. The row views and cells stay on screen, so the
    // two row lists can then differ in length.
    dataSourceArray_ = rows;
    if (rows.isEmpty()) {
        return;
    }
    // The list keeps pointers to deleted views until it is cleared further down; nothing added in
    // between may read it.
    for (ZVTrackContentItem* item : std::as_const(contentItemArray_)) {
        delete item;
    }
    // Cells leave the screen. One that the clip map does not hold is gone for good (undo records
    // hold clip records, never cells); the others stay hidden for whoever rebuilds the map.
    QSet<ZVTrackMaterialView*> mapped;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            mapped.insert(cell);
        }
    }
    const auto cells = materialContentView_->findChildren<ZVTrackMaterialView*>(Qt::FindDirectChildrenOnly);
    for (ZVTrackMaterialView* cell : cells) {
        if (mapped.contains(cell)) {
            cell->hide();
        } else {
            delete cell;
        }
    }
    contentItemArray_.clear();
    const double w = 1.5 * width();
    double y = 0;
    for (const ZVTrackCategoryModel& row : rows) {
        const double h = rowHeight(row.isWide());
        auto* item = new ZVTrackContentItem(materialContentView_);
        item->setObjectName(rowObjectName(row));
        item->setFrame(QRectF(0, y, w, h));
        item->show();
        contentItemArray_.append(item);
        y += h + kRowGap;
    }
    refreshContentSubViewFrame(QRectF(0, 0, w, y + kContentBottomMargin));
    // The new rows become the starting point for the next undo record's "before" layout.
    layoutAtLastStep_ = rowLayout();
}

void ZVTrackContent::refreshUIWithCategoryArray(const QList<ZVTrackCategoryModel>& rows,
                                                const ZVMaterialArrayDic& clips) {
    // The blocking form of a load. The call queues a slice, but finishLoading() places everything
    // right away, and the queued slice later finds nothing pending and returns.
    loadCategoryArrayInSlices(rows, clips, {});
    finishLoading();
}

void ZVTrackContent::loadCategoryArrayInSlices(const QList<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips,
                                               std::function<void()> done, double openingTime) {
    // A load still in progress is dropped: its clips go with the cells below.
    pendingLoad_.reset();
    // Slices already queued for an earlier load carry the old number and do nothing when their
    // turn comes.
    ++loadGeneration_;
    loadSliceCount_ = 0;
    transitionIndex_ = -1;
    setCurrentDragView(nullptr);
    currentZoomView_ = nullptr;
    // The previous project's records name clips that are gone, and the load itself is no edit.
    removeAllUndoRecords();

    for (ZVTrackTransitionView* marker : std::as_const(transitionViewDic_)) {
        delete marker;
    }
    // Markers, map and main-track list are emptied before the rows are rebuilt. The list holds
    // plain cell pointers, and setDataSourceArray() deletes the cells that are missing from the
    // map, so a list left filled would point at deleted cells.
    transitionViewDic_.clear();
    dataSourceArray_.clear();
    materialViewDic_->clear();
    mainTrackMaterialArray_.clear();
    // With the map empty this brings the length to 0 and pulls the playhead back to the start.
    resetMaxSeekTime();

    QList<ZVTrackCategoryModel> given = rows;
    if (given.isEmpty()) {
        for (quint64 t : {TrackTypeMain, TrackTypePIP, TrackTypeText, TrackTypeAudio, TrackTypeRecord}) {
            given.append(ZVTrackCategoryModel(t));
        }
    }
    setDataSourceArray(given); // every old cell leaves the screen for good: the map is empty

    // Highest row first: should an add insert a spare row, the rows still to be filled keep
    // the numbers the file gave them.
    std::vector<std::pair<qint64, const std::vector<ZVTrackMaterialModelPtr>*>> keyed;
    // Keys that are not numbers, or are negative, are skipped along with their clips. The pointers
    // collected here lead into `clips` and hold only during this call; the pending load below
    // keeps its own shared record pointers.
    for (auto it = clips.cbegin(); it != clips.cend(); ++it) {
        bool ok = false;
        const qint64 row = it.key().toLongLong(&ok);
        if (ok && row >= 0) {
            keyed.emplace_back(row, &it.value());
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto load = std::make_unique<PendingLoad>();
    load->done = std::move(done);
    load->openingTime = std::max(0.0, openingTime);
    // The load remembers row views, not just row numbers. Placing a clip can insert a spare row
    // and shift the numbers below it, while a view's current position in the list still gives the
    // right row.
    for (ZVTrackContentItem* item : std::as_const(contentItemArray_)) {
        load->rowItems.emplace_back(item);
    }
    // The clips the opening picture shows go first, so the picture comes after a slice or two
    // rather than after the whole project: of each row, the clips up to the last one under the
    // opening playhead (a row keeps its order).
    const int64_t opening = toMicroseconds(load->openingTime);
    // For each row, how many clips belong to the first pass. With clips at 0-4, 4-8 and 8-12
    // seconds and the playhead at 5, the second clip matches, so the value is 2 and the third clip
    // waits. A row with nothing under the playhead keeps 0.
    std::vector<size_t> openingEnd(keyed.size(), 0);
    for (size_t k = 0; k < keyed.size(); ++k) {
        const auto& list = *keyed[k].second;
        for (size_t i = 0; i < list.size(); ++i) {
            const int64_t start = list[i] ? toMicroseconds(list[i]->mediaOriginTime()) : 0;
            if (list[i] && start <= opening && opening < start + list[i]->timelineLengthUs()) {
                openingEnd[k] = i + 1;
            }
        }
    }
    // The first pass queues the rows' opening parts and the second their remainders, so each row's
    // clips are still placed in the file's order. The count noted after the first pass tells the
    // slices when the opening picture is complete.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < keyed.size(); ++k) {
            const auto& [row, list] = keyed[k];
            const size_t from = pass == 0 ? 0 : openingEnd[k];
            const size_t to = pass == 0 ? openingEnd[k] : list->size();
            for (size_t i = from; i < to; ++i) {
                if ((*list)[i]) {
                    load->clips.emplace_back(row, (*list)[i]);
                }
            }
        }
        if (pass == 0) {
            load->openingCount = load->clips.size();
        }
    }
    // The timeline gets the project's length, and the playhead and the view the file's place, before
    // any clip is placed, so that neither moves while the clips come in.
    double end = 0;
    // Clips on the main track are placed one after another, so the sum of their lengths counts as
    // well as the latest stored end. The larger value is used: main clips of 3 and 4 seconds
    // stored at 0 and 10 give a sum of 7 and an end of 14, so 14. Once all clips are placed the
    // length is measured again.
    double mainTrackLength = 0;
    for (const auto& [row, record] : load->clips) {
        end = std::max(end, record->mediaOriginTime() + toSeconds(record->timelineLengthUs()));
        if (ZVTrackMaterialModel::isMainTrackKind(record->materialType())) {
            mainTrackLength += toSeconds(record->timelineLengthUs());
        }
    }
    // Copied out because `load` is moved into the member on the next line.
    const double openingAt = load->openingTime;
    pendingLoad_ = std::move(load);
    {
        VEVirualVideo& video = VEMediaManager::shareVirualVideo();
        // The earlier state is restored afterwards instead of simply letting go, so a hold set by
        // a caller stays in force.
        const bool wasHeld = video.previewHeld();
        video.setPreviewHeld(true); // the preview is moved once, to the opening picture
        raiseMaxSeekTime(std::max(end, mainTrackLength));
        refreshContentFrame(maxSeekTime_ * secondWidth_);
        moveSeekTime(openingAt);
        scrollContentView(seekTime_);
        video.setPreviewHeld(wasHeld);
    }
    postLoadSlice();
}

void ZVTrackContent::postLoadSlice() {
    // The task carries the number of the load it was posted for, since another load may start
    // before it runs.
    const quint64 generation = loadGeneration_;
    zv::Dispatch::main(this, [this, generation] {
        if (generation == loadGeneration_) {
            placeLoadSlice(kLoadSliceMs);
        }
    });
}

void ZVTrackContent::finishLoading() {
    // A negative budget means no time limit, but one call still stops where the opening picture is
    // shown. The loop carries on from there until the pending load is gone.
    while (pendingLoad_) {
        placeLoadSlice(-1);
    }
}

void ZVTrackContent::placeLoadSlice(int budgetMs) {
    if (!pendingLoad_) {
        return;
    }
    ++loadSliceCount_;
    QElapsedTimer clock;
    clock.start();
    {
        QScopedValueRollback<bool> noUndo(registersUndo_, false);
        QScopedValueRollback<bool> storedTimes(placingStoredTimes_, true);
        // The view passes over every clip while they are placed: pictures only for where it stops.
        QScopedValueRollback<bool> noPictures(canDrawPictures_, false);
        // Each add would move the preview to its clip: the preview shows the opening picture only.
        VEVirualVideo& video = VEMediaManager::shareVirualVideo();
        const bool wasHeld = video.previewHeld();
        video.setPreviewHeld(true);
        PendingLoad& load = *pendingLoad_;
        // At least one clip a slice, so that a slow machine still gets to the end.
        do {
            // Reached at once for a project without clips; the code below then still shows the
            // opening picture and ends the load.
            if (load.next >= load.clips.size()) {
                break;
            }
            const auto& [row, record] = load.clips[load.next++];
            qint64 index = row;
            // Looks up where the remembered row view stands now. If the view is gone or the number
            // never had one, the file's number is used, and the add rejects it when no such row
            // exists.
            if (row >= 0 && size_t(row) < load.rowItems.size() && load.rowItems[size_t(row)]) {
                index = contentItemArray_.indexOf(load.rowItems[size_t(row)].data());
            }
            addMaterialViewToTrackWithIndex(record, index);
        } while ((budgetMs < 0 || clock.elapsed() < budgetMs) && (load.openingShown || load.next < load.openingCount));
        // The hold ends before showOpeningPicture(), so this one move of the playhead can reach
        // the preview.
        video.setPreviewHeld(wasHeld);
        if (!load.openingShown && load.next >= load.openingCount) {
            load.openingShown = true;
            showOpeningPicture(load.openingTime);
        }
        if (load.next < load.clips.size()) {
            // With a time budget the rest goes into a new task, which lets the event loop handle
            // input between slices.
            if (budgetMs >= 0) {
                postLoadSlice();
            }
            return; // finishLoading() goes on by itself
        }
    }
    // The scoped switches have been restored by now, so redrawPictures() below may draw again.
    // Callback and time are taken out before the pending load is dropped, and the callback runs
    // last, when it may even start another load.
    std::function<void()> done = std::move(pendingLoad_->done);
    const double openingTime = pendingLoad_->openingTime;
    pendingLoad_.reset();
    resetMaxSeekTime(); // the length the clips make, should the file's times have said otherwise
    refreshMainTrackMaterialArray();
    // Transitions wait until now because addTransitionModel() addresses them by position on the
    // main track, and the positions are final only when every clip has been placed.
    for (qint64 i = 0; i < mainTrackMaterialArray_.size(); ++i) {
        const ZVTrackMaterialModelPtr& clip = mainTrackMaterialArray_[i]->materialModel();
        if (clip && clip->transitionModel()) {
            addTransitionModel(clip->transitionModel(), i);
        }
    }
    redrawPictures();
    // The opening picture again, now from the whole project (the same picture: everything under
    // the playhead was in it); no clip is selected after an open.
    bool anyCell = false;
    unmarkAllCells(&anyCell);
    setCurrentDragView(nullptr);
    showOpeningPicture(openingTime);
    layoutAtLastStep_ = rowLayout();
    scheduleConsistencyCheck("opening a project");
    if (done) {
        done();
    }
}

void ZVTrackContent::showOpeningPicture(double openingTime) {
    moveSeekTime(openingTime); // the preview follows the playhead
    scrollContentView(seekTime_);
}

void ZVTrackContent::addContent(const ZVTrackCategoryModel& row) {
    if (row.trackType() == TrackTypeTransition) {
        return;
    }
    // The row goes before the first row of a higher kind, so rows stay grouped by ascending kind
    // and a new one ends its own group. For kinds 1, 2, 2, 4 a new row of kind 2 gets index 3.
    // Without a higher kind it goes to the end.
    qint64 index = dataSourceArray_.size();
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        if (dataSourceArray_[i].trackType() > row.trackType()) {
            index = i;
            break;
        }
    }
    addContent(row, index);
}

void ZVTrackContent::addContent(const ZVTrackCategoryModel& row, qint64 index) {
    // Rows and row views can differ in number (an empty row list keeps the old views): stay in both.
    index = std::clamp<qint64>(index, 0, dataSourceArray_.size());
    const double w = contentFrame_.width();
    const double h = rowHeight(row.isWide());
    const qint64 itemCount = contentItemArray_.size();
    const bool inserting = index < itemCount;
    double y = 0;
    if (inserting) {
        dataSourceArray_.insert(index, row);
        y = contentItemArray_[index]->frame().y();
    } else {
        dataSourceArray_.append(row);
        // When appending, the index follows the row views, since that is the number the new view
        // will have.
        index = itemCount;
        if (!contentItemArray_.isEmpty()) {
            const QRectF last = contentItemArray_.last()->frame();
            y = last.y() + last.height() + kRowGap;
        }
    }
    auto* item = new ZVTrackContentItem(materialContentView_);
    item->setObjectName(rowObjectName(row));
    item->setFrame(QRectF(0, y, w, h));

    // Existing rows below move down by the new row's height plus the gap, and keep their own
    // heights.
    double next = y + h + kRowGap;
    for (qint64 i = index; i < itemCount; ++i) {
        ZVTrackContentItem* old = contentItemArray_[i];
        const double oh = old->frame().height();
        old->setFrame(QRectF(0, next, w, oh));
        next += oh + kRowGap;
    }
    // Without rows after it, `next` is the new row's bottom plus the gap.
    refreshContentSubViewFrame(QRectF(0, 0, w, next + kContentBottomMargin));

    // Clips must move with their rows: the map keys go up by one and the cells down by the same
    // distance as the row views above. A new row 50 high with a gap of 2 moves them by 52.
    renumberKeysFrom(index, h + kRowGap);

    if (inserting) {
        contentItemArray_.insert(index, item);
        // Row views stay below every cell.
        item->lower();
    } else {
        contentItemArray_.append(item);
        item->lower();
    }
    item->show();
}

void ZVTrackContent::renumberKeysFrom(qint64 index, double shift) {
    auto& dic = *materialViewDic_;
    // Works from the highest row downwards, so the slot being written is already vacated. With
    // rows 0, 1, 2 and an insert at 1, row 2 becomes 3, then row 1 becomes 2, and row 1 is left
    // empty. If no key reaches `index`, nothing moves.
    qint64 highest = -1;
    for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
        highest = std::max(highest, it.key().toLongLong());
    }
    for (qint64 k = highest; k >= index; --k) {
        ZVTrackMaterialViewArray cells = dic.take(keyOf(k));
        for (ZVTrackMaterialView* cell : std::as_const(cells)) {
            setCellY(cell, cell->frame().y() + shift);
        }
        dic.insert(keyOf(k + 1), cells);
        dic.insert(keyOf(k), {});
    }
    if (currentDragView_ && !currentKey_.isEmpty() && currentKey_.toLongLong() >= index) {
        // The current clip's row number is kept as a key too and has to follow the shift.
        currentKey_ = keyOf(currentKey_.toLongLong() + 1);
    }
}

bool ZVTrackContent::rowHasCells(qint64 index) const {
    // A missing key and an empty list both mean an empty row; the map is not required to hold an
    // entry for every row.
    auto it = materialViewDic_->constFind(keyOf(index));
    return it != materialViewDic_->constEnd() && !it->isEmpty();
}

void ZVTrackContent::trackBlock(qint64 index, qint64* lo, qint64* hi) const {
    // Finds the run of neighbouring rows of the same kind around `index`, both ends included; the
    // index must be valid. For kinds 1, 2, 2, 4 and index 2 the result is 1 to 2. The lower search
    // stops at row 1, so walking up never takes the main track into a block.
    const quint64 type = dataSourceArray_[index].trackType();
    qint64 l = index;
    while (l > 1 && dataSourceArray_[l - 1].trackType() == type) {
        --l;
    }
    qint64 h = index;
    while (h + 1 < dataSourceArray_.size() && dataSourceArray_[h + 1].trackType() == type) {
        ++h;
    }
    *lo = l;
    *hi = h;
}

void ZVTrackContent::autoAddTrackWithIndex(qint64 index) {
    // The main track gets no spare row.
    if (index <= 0 || index >= dataSourceArray_.size()) {
        return;
    }
    qint64 lo = 0;
    qint64 hi = 0;
    trackBlock(index, &lo, &hi);
    // One empty row in the block is spare enough; a new one is added only when each row of the
    // block holds a clip.
    for (qint64 i = lo; i <= hi; ++i) {
        if (!rowHasCells(i)) {
            return;
        }
    }
    // Taken by value: addContent() changes the row list, and a reference into it would not
    // survive.
    const ZVTrackCategoryModel last = dataSourceArray_[hi];
    const int limit = ZVTrackCategoryModel::maxSpareRowsForTrackType(last.trackType());
    if (hi - lo + 1 >= limit) {
        return;
    }
    addContent(last);
    if (mDelegate_) {
        mDelegate_->trackContentAddContent(this, last);
    }
    redrawContentAndMaterials();
}

void ZVTrackContent::autoAddDefaultTrack() {
    bool seen[8] = {};
    // The size is read again on each turn because the call below can insert rows. An inserted row
    // is visited as well, but being empty it ends the growth of its block.
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        const quint64 type = dataSourceArray_[i].trackType();
        if (type < 8) {
            seen[type] = true;
        }
        autoAddTrackWithIndex(i);
    }
    bool added = false;
    // Kinds without any row get one back. The delegate hears once, after the last of them, with
    // the whole list.
    for (quint64 type : {TrackTypePIP, TrackTypeText, TrackTypeAudio, TrackTypeRecord}) {
        if (!seen[type]) {
            addContent(ZVTrackCategoryModel(type));
            added = true;
        }
    }
    if (added && mDelegate_) {
        mDelegate_->trackContentCategoryArray(this, dataSourceArray_);
    }
}

// Removes the empty rows of the whole block around `index`, not just that one row. The result is
// the block's first row: a caller working upwards can skip every index from there on, since those
// are done. When nothing qualifies, the index comes back unchanged.
qint64 ZVTrackContent::autoDeleteTrackWithIndex(qint64 index) {
    // The main track is never removed.
    if (index <= 0 || index >= dataSourceArray_.size() || rowHasCells(index)) {
        return index;
    }
    qint64 lo = 0;
    qint64 hi = 0;
    trackBlock(index, &lo, &hi);
    auto& dic = *materialViewDic_;

    // Filled rows close up to the top of the block, in their order.
    QList<ZVTrackMaterialViewArray> filled;
    // All rows of the block leave the map and the filled ones go back in from the top. In a block
    // of rows 1 to 3 with row 2 empty, the cells of row 3 become row 2, and row 3 is the one
    // removed.
    for (qint64 i = lo; i <= hi; ++i) {
        if (rowHasCells(i)) {
            filled.append(dic.value(keyOf(i)));
        }
        dic.remove(keyOf(i));
    }
    for (qint64 j = 0; j < filled.size(); ++j) {
        dic.insert(keyOf(lo + j), filled[j]);
    }

    qint64 removed = 0;
    // From the bottom up, so that removing a row does not change the numbers of those still to be
    // looked at.
    for (qint64 i = hi; i >= lo; --i) {
        if (!rowHasCells(i)) {
            dic.remove(keyOf(i));
            dataSourceArray_.removeAt(i);
            delete contentItemArray_.takeAt(i);
            ++removed;
        }
    }
    if (removed > 0) {
        qint64 highest = -1;
        for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
            highest = std::max(highest, it.key().toLongLong());
        }
        // Rows below the block move up by the number removed, lowest number first so that the
        // target key is free. With the block ending at 3 and one row gone, 4 becomes 3, then 5
        // becomes 4.
        for (qint64 k = hi + 1; k <= highest; ++k) {
            auto it = dic.find(keyOf(k));
            if (it == dic.end()) {
                continue;
            }
            ZVTrackMaterialViewArray cells = *it;
            dic.erase(it);
            dic.insert(keyOf(k - removed), cells);
        }
    }
    redrawContentAndMaterials();
    return lo;
}

void ZVTrackContent::autoDeleteTrackWithArray(QList<qint64> indexes) {
    // Works from the highest index down. If rows 2 and 3 of one block are both listed, the call
    // for 3 clears the block and returns 2, so the entry for 2 is skipped and does not hit a row
    // that has since moved there.
    std::sort(indexes.begin(), indexes.end());
    qint64 last = dataSourceArray_.size();
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
        if (*it < last) {
            last = autoDeleteTrackWithIndex(*it);
        }
    }
}

void ZVTrackContent::redrawContentAndMaterials() {
    const double w = contentFrame_.width();
    double y = 0;
    for (qint64 i = 0; i < contentItemArray_.size() && i < dataSourceArray_.size(); ++i) {
        const double h = rowHeight(dataSourceArray_[i].isWide());
        contentItemArray_[i]->setFrame(QRectF(0, y, w, h));
        contentItemArray_[i]->lower();
        y += h + kRowGap;
    }
    // Row views stay in row order beneath the cells.
    for (qint64 i = contentItemArray_.size() - 1; i >= 0; --i) {
        // lower() puts a widget beneath all its siblings, so going from the last row to the first
        // leaves row 0 at the very bottom.
        contentItemArray_[i]->lower();
    }
    refreshContentSubViewFrame(QRectF(0, 0, w, y + kContentBottomMargin));
    if (mDelegate_) {
        mDelegate_->trackContentCategoryArray(this, dataSourceArray_);
    }
    for (qint64 i = 0; i < contentItemArray_.size(); ++i) {
        // A cell is as high as its row's band (a clip that came back to another row takes its height).
        const QRectF band = contentItemArray_[i]->frame();
        // Cells are matched to rows by map key alone, which is why the callers bring the keys up
        // to date first and leave the positions to this loop.
        for (ZVTrackMaterialView* cell : materialViewDic_->value(keyOf(i))) {
            QRectF f = cell->frame();
            f.moveTop(band.y());
            f.setHeight(band.height());
            cell->setFrame(f);
        }
    }
}

void ZVTrackContent::deleteEmptyContents() {
    // Every empty row but the main track goes, default and spare rows too: putting them back at once
    // would leave the timeline as it was. An add or a drop makes the row it needs again.
    QList<qint64> empty;
    // Starts at 1 because the main track stays even when it is empty.
    for (qint64 i = 1; i < dataSourceArray_.size(); ++i) {
        if (!rowHasCells(i)) {
            empty.append(i);
        }
    }
    if (!empty.isEmpty()) {
        autoDeleteTrackWithArray(empty);
        // Nothing is filled in here: the layouts that registerUndoWithModel() attaches before and
        // after the change are what undo works from.
        registerUndoWithModel(std::make_shared<ZVUndoChangeRowsModel>());
    }
}

ZVTrackRowLayout ZVTrackContent::rowLayout() const {
    // A snapshot of the row kinds and of the clip records on each row. It holds records and not
    // cells, because undo deletes cells and redo makes new ones for the same record.
    ZVTrackRowLayout layout;
    layout.timeline = this;
    layout.rows = dataSourceArray_;
    layout.clips.resize(size_t(dataSourceArray_.size()));
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        for (const ZVTrackMaterialView* cell : materialViewDic_->value(keyOf(i))) {
            layout.clips[size_t(i)].push_back(cell->materialModel());
        }
    }
    return layout;
}

// Moves existing cells to the rows a snapshot names; clips are neither made nor deleted. An empty
// snapshot, one of another timeline, one not led by a main row, or one that matches the present
// state changes nothing.
void ZVTrackContent::applyRowLayout(const ZVTrackRowLayout& layout) {
    // Rows of another timeline (one made since the record) are never this one's.
    if (layout.isEmpty() || layout.timeline != this || layout.rows.first().trackType() != TrackTypeMain ||
        layout == rowLayout()) {
        return;
    }
    // Every cell on the timeline, by its clip record, in row order.
    QHash<const ZVTrackMaterialModel*, ZVTrackMaterialView*> cells;
    QList<ZVTrackMaterialView*> order;
    for (qint64 i = 0; i < contentItemArray_.size(); ++i) {
        for (ZVTrackMaterialView* cell : materialViewDic_->value(keyOf(i))) {
            cells.insert(cell->materialModel().get(), cell);
            order.append(cell);
        }
    }
    // Kept so that the main track is repacked and its scenes are sent to the engine only if its
    // cells or their order really change.
    const ZVTrackMaterialViewArray mainBefore = materialViewDic_->value(keyOf(0));

    // The rows: views made again when the kinds differ.
    if (dataSourceArray_ != layout.rows || contentItemArray_.size() != layout.rows.size()) {
        for (ZVTrackContentItem* item : std::as_const(contentItemArray_)) {
            delete item;
        }
        contentItemArray_.clear();
        dataSourceArray_ = layout.rows;
        for (const ZVTrackCategoryModel& row : layout.rows) {
            auto* item = new ZVTrackContentItem(materialContentView_);
            item->setObjectName(rowObjectName(row));
            // The height is right but each row starts at 0; redrawContentAndMaterials() at the end
            // gives the rows their places and puts them beneath the cells.
            item->setFrame(QRectF(0, 0, contentFrame_.width(), rowHeight(row.isWide())));
            item->show();
            contentItemArray_.append(item);
        }
    }

    // The clips: each named cell to its row, in the layout's order.
    ZVMaterialViewDic placed;
    QSet<ZVTrackMaterialView*> named;
    for (size_t i = 0; i < layout.clips.size() && qint64(i) < dataSourceArray_.size(); ++i) {
        for (const ZVTrackMaterialModelPtr& clip : layout.clips[i]) {
            // Records in the snapshot that have no cell now are passed over.
            if (ZVTrackMaterialView* cell = cells.value(clip.get())) {
                placed[keyOf(qint64(i))].append(cell);
                named.insert(cell);
            }
        }
    }
    *materialViewDic_ = placed; // the one map object its readers hold
    // A cell the layout does not know keeps to the first row of its kind.
    for (ZVTrackMaterialView* cell : std::as_const(order)) {
        if (named.contains(cell)) {
            continue;
        }
        const quint64 type = ZVTrackCategoryModel::trackTypeForMaterialType(cell->materialModel()->materialType());
        const auto firstOfKind = [&] {
            for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
                if (dataSourceArray_[i].trackType() == type) {
                    return i;
                }
            }
            return qint64(-1);
        };
        // When the kind has no row, one is made, which renumbers the rows after it. The search
        // therefore runs again below instead of reusing an earlier result.
        if (firstOfKind() < 0) {
            addContent(ZVTrackCategoryModel(type));
        }
        (*materialViewDic_)[keyOf(firstOfKind())].append(cell);
    }
    // The current clip may have changed rows, so its key is looked up afresh.
    qint64 currentRow = -1;
    if (currentDragView_ && cellOfMaterial(currentDragView_->materialModel(), &currentRow)) {
        currentKey_ = keyOf(currentRow);
    }
    if (materialViewDic_->value(keyOf(0)) != mainBefore) {
        refreshMainTrack();
    }
    redrawContentAndMaterials();
    refreshExtent();
}

void ZVTrackContent::addContentAsEdit(const ZVTrackCategoryModel& row) {
    // Adding a transition row does nothing, so the count shows whether there was an edit to
    // announce and record.
    const qint64 before = dataSourceArray_.size();
    addContent(row);
    if (dataSourceArray_.size() > before) {
        if (mDelegate_) {
            mDelegate_->trackContentAddContent(this, row);
        }
        registerUndoWithModel(std::make_shared<ZVUndoChangeRowsModel>());
    }
}

// ---------------------------------------------------------------------------------------------------
// Clips

ZVTrackMaterialViewArray ZVTrackContent::materialViewsOfTrack(qint64 index) const {
    return materialViewDic_->value(keyOf(index));
}

// Takes one new clip to the first row of its kind, or a transition to a main-track junction. A
// transition returns null even when it was placed, as it has no cell of its own.
ZVTrackMaterialView* ZVTrackContent::addMaterialViewWithSeekTime(const ZVTrackMaterialModelPtr& model, double time) {
    // A kind the timeline does not know has no row to go to.
    if (!model || model->materialType() > MaterialTypeVoice) {
        return nullptr;
    }
    ZVTrackMaterialView* cell = nullptr;
    const quint64 kind = model->materialType();
    const quint64 trackType = ZVTrackCategoryModel::trackTypeForMaterialType(kind);
    if (kind == MaterialTypeTransition) {
        addTransitionMaterialView(model);
    } else {
        // Main-track kinds, subtitles and texts start at the given time; the others at the playhead.
        if (trackType == TrackTypeMain || trackType == TrackTypeSubtitle || trackType == TrackTypeText) {
            // setSeekTime() does not clamp. The given time may lie past the present end, and the
            // length is raised only during the add.
            setSeekTime(time);
        }
        cell = addMaterialViewWithTrackType(model, trackType);
        if (trackType == TrackTypeMain) {
            refreshMainTrackMaterialArray(); // also places the junction markers again
            // An insert can push other main-track clips along, so the scene times of the whole
            // track are applied again.
            resetMainTrackSceneTime();
        }
    }
    queuePreviewRefresh();
    scheduleDraftSave();
    return cell;
}

ZVTrackMaterialView* ZVTrackContent::addMaterialViewWithTrackType(const ZVTrackMaterialModelPtr& model,
                                                                  quint64 trackType) {
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        if (dataSourceArray_[i].trackType() == trackType) {
            return addMaterialViewToTrackWithIndex(model, i);
        }
    }
    if (trackType == TrackTypeTransition) {
        // addContent() adds no row for this kind, so without this return the call at the end would
        // repeat forever. For any other kind the new row is found on the second try.
        return nullptr;
    }
    const ZVTrackCategoryModel row(trackType);
    addContent(row);
    if (mDelegate_) {
        mDelegate_->trackContentAddContent(this, row);
    }
    return addMaterialViewWithTrackType(model, trackType);
}

ZVTrackMaterialView* ZVTrackContent::addMaterialViewToTrackWithIndex(const ZVTrackMaterialModelPtr& model,
                                                                     qint64 index) {
    // The row view must exist already, because makeCell() takes the cell's place and height from
    // it.
    if (!model || index < 0 || index >= contentItemArray_.size()) {
        return nullptr;
    }
    // Numbers from a file or a caller are brought into range before anything is derived from them.
    ZVClipLimits::clampClip(*model);
    const QString key = keyOf(index);
    // A working copy: it is written back to the map once the new cell has been inserted.
    ZVTrackMaterialViewArray group = materialViewDic_->value(key);
    qint64 d = group.size();
    const int64_t length = model->timelineLengthUs();
    int64_t start = 0;
    const quint64 kind = model->materialType();

    // Off the main track the other clips stay put and only the new clip's start is chosen, from
    // the occupied spans, the playhead and the clip's length.
    if (!ZVTrackMaterialModel::isMainTrackKind(kind)) {
        std::vector<Span> spans;
        spans.reserve(group.size());
        for (const ZVTrackMaterialView* cell : std::as_const(group)) {
            spans.push_back(spanOf(cell));
        }
        start = gapSearchStart(std::move(spans), toMicroseconds(seekTime_), length);
    } else {
        sortByStart(group);
        std::vector<MainTrackClip> track;
        track.reserve(group.size());
        for (const ZVTrackMaterialView* cell : std::as_const(group)) {
            track.push_back({spanOf(cell), cell->materialModel() && cell->materialModel()->isTextEnding()});
        }
        // On the main track the add yields the new clip's start and position and also new starts
        // for the existing clips. Only those whose start differs are touched.
        const MainTrackAdd add = mainTrackAdd(track, length, model->isTextOpening(), model->isTextEnding());
        for (qint64 i = 0; i < group.size(); ++i) {
            if (add.moved[static_cast<size_t>(i)] != track[static_cast<size_t>(i)].span.left) {
                setStart(group[i], toSeconds(add.moved[static_cast<size_t>(i)]));
            }
        }
        start = add.start;
        d = add.index;
    }

    // A project being loaded keeps every clip off the main track at its stored time: clips flush
    // against each other, or overlapping as the editor allows, stay where they were.
    if (!model->nonAutoSeek() && !(placingStoredTimes_ && !ZVTrackMaterialModel::isMainTrackKind(kind))) {
        // A record marked nonAutoSeek() skips this and keeps the time it came with.
        model->setMediaOriginTime(toSeconds(start));
    }
    // The next running number: with three entries in the array the clip gets 3 and the array grows
    // to four.
    model->setIndexValue(indexValueArray_.size());
    indexValueArray_.append(indexValueArray_.size());
    // The start has to be settled by now, because makeCell() also hands the clip to the engine.
    ZVTrackMaterialView* cell = makeCell(model, index);
    setCurrentDragView(cell);
    currentKey_ = key;

    // A project being loaded selects nothing and leaves the playhead and the view where the file
    // put them: the user sees the timeline fill in, not jump from clip to clip.
    const bool selects = !placingStoredTimes_;
    if (selects) {
        bool anyCell = false;
        // The new cell is not in the map yet, so `anyCell` staying false means the timeline was
        // empty. Only then is the preview started and paused straight away, unless it is held.
        unmarkAllCells(&anyCell);
        clearTransitionSelected();
        currentZoomView_ = nullptr;
        RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
        if (!anyCell && vv && !VEMediaManager::shareVirualVideo().previewHeld()) {
            rdVEPreview(vv);
            rdVEPreviewPause(vv);
        }
        cell->setSelected(1);
    }
    // The position is forced into the list's range before the insert.
    d = std::clamp<qint64>(d, 0, group.size());
    group.insert(d, cell);
    materialViewDic_->insert(key, group);

    // The length goes up before the playhead moves, since moveSeekTime() clamps to it. The last
    // cell counts besides the new one because a main-track insert can push it to the right.
    raiseMaxSeekTime(std::max(endOf(group.last()), endOf(cell)));
    if (selects) {
        moveSeekTime(model->mediaOriginTime());
    }
    refreshContentFrame(maxSeekTime_ * secondWidth_);
    if (selects) {
        clickedOnMaterialView(cell);
    }
    // This clip may have filled the last empty row of its block. A spare row goes in after the
    // block, so `index` still names this clip's row below.
    autoAddTrackWithIndex(index);
    if (selects) {
        scrollContentView(seekTime_);
    }

    // Registered last, so the layout stored as "after" already includes a spare row added just
    // above.
    if (registersUndo_) {
        auto record = std::make_shared<ZVUndoAddMaterialModel>();
        record->setTrackMaterialModel(model);
        record->setOriginTime(model->mediaOriginTime());
        record->setTrackIndex(index);
        registerAddMaterial(record);
    }
    return cell;
}

void ZVTrackContent::unmarkAllCells(bool* anyCell) {
    // Only ever sets the flag to true; the caller has to start it at false.
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        if (!cells.isEmpty()) {
            *anyCell = true;
        }
        for (ZVTrackMaterialView* cell : cells) {
            if (cell->selected() != 0) {
                cell->setSelected(0);
            }
            cell->setTransitionSelected(false);
            if (cell->zoomSelectedIndex() != -1) {
                cell->setZoomSelectedIndex(-1);
            }
        }
    }
}

void ZVTrackContent::queuePreviewRefresh() {
    // The engine handle is fetched when the delay is over, not now, since the project may have
    // changed or closed by then.
    zv::Dispatch::after(100, this, [] {
        if (RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo()) {
            rdVEPreviewRefresh(vv);
        }
    });
}

void ZVTrackContent::onceNextTurn(bool& pending, std::function<void()> run) {
    // Calls made while a task is waiting are merged into it, and their function is dropped. That
    // suits work which reads the state when it runs, not values from the time of the call.
    if (pending) {
        return;
    }
    pending = true;
    // `pending` is a member: the guard on this object keeps it alive for the call
    zv::Dispatch::main(this, [&pending, run = std::move(run)] {
        // Cleared before the function runs, so the function itself may ask for another turn.
        pending = false;
        run();
    });
}

void ZVTrackContent::queueSelectionHint() {
    // Selecting many cells at once fires the signal for each; the engine still gets a single hint.
    onceNextTurn(selectionHintPending_, [this] { sendSelectionHint(); });
}

void ZVTrackContent::sendSelectionHint() {
    // The selected main-track clips form one block when their lengths add up to the distance from
    // the first start to the last end. Clips at 2-5 and 5-9 seconds total 7, equal to 9 minus 2,
    // so that range is sent. Clips at 2-5 and 7-9 total 5 against 7, and 0, 0 is sent instead.
    int64_t first = 0, last = 0, total = 0;
    for (const ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        if (cell->selected() == 0 || !cell->materialModel()) {
            continue;
        }
        const Span span = spanOf(cell);
        first = total == 0 ? span.left : std::min(first, span.left);
        last = total == 0 ? span.right : std::max(last, span.right);
        total += span.right - span.left;
    }
    // clips with a gap between them close up in pieces: no single picture to prepare
    const std::pair<int64_t, int64_t> hint =
        total > 0 && total == last - first ? std::pair{first, last} : std::pair<int64_t, int64_t>{0, 0};
    RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
    // The same range is not sent twice, except to a different engine project, which has not heard
    // it yet.
    if (!vv || (hint == selectionHinted_ && vv == selectionHintedTo_)) {
        return;
    }
    selectionHinted_ = hint;
    selectionHintedTo_ = vv;
    rdVEPreviewHintSelection(vv, hint.first, hint.second);
}

void ZVTrackContent::scheduleDraftSave() {
    queueSelectionHint(); // an edit may have moved the selected clips
    scheduleConsistencyCheck("an edit");
    // However many edits fall into one turn, the draft is saved once, with the state after the
    // last of them.
    onceNextTurn(draftSavePending_, [this] { saveDocToDraftInBackground(); });
}

void ZVTrackContent::clickedOnMaterialView(ZVTrackMaterialView* view) {
    if (mDelegate_) {
        mDelegate_->trackContentClickedOnMaterial(this, view);
    }
}

void ZVTrackContent::clickedOnTransition(ZVTrackMaterialView* view) {
    if (mDelegate_) {
        mDelegate_->trackContentClickedOnTransition(this, view);
    }
}

void ZVTrackContent::setCurrentDragView(ZVTrackMaterialView* view) {
    currentDragView_ = view;
}

// ---------------------------------------------------------------------------------------------------
// Transitions at main-track junctions

bool ZVTrackContent::addTransitionMaterialView(const ZVTrackMaterialModelPtr& transition) {
    // A junction needs a clip on both sides.
    if (mainTrackMaterialArray_.size() < 2) {
        return false;
    }
    std::vector<JunctionClip> clips;
    clips.reserve(mainTrackMaterialArray_.size());
    for (const ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        const Span span = spanOf(cell);
        clips.push_back({span.left, span.right, cell->selected() != 0});
    }
    // The junction is chosen from the clips' spans, their selection and the playhead. A negative
    // result means there is none to use, and nothing has been changed yet.
    const int found = transitionJunctionIndex(clips, toMicroseconds(seekTime_));
    if (found < 0) {
        return false;
    }
    const ZVTrackMaterialModelPtr clip = mainTrackMaterialArray_[found]->materialModel();
    // The old transition and its length are read first, because addTransitionModel() replaces the
    // one and the undo record needs both.
    const ZVTrackMaterialModelPtr before = clip ? clip->transitionModel() : nullptr;
    const double beforeLength = before ? before->mediaRightTime() : 0;
    if (addTransitionModel(transition, found)) {
        setCurrentDragView(mainTrackMaterialArray_[found]);
        registerTransitionChange(clip, before, beforeLength);
    }
    // Clip selection gives way to transition selection, so the clips are unmarked before the
    // junction's cell and marker are marked.
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            if (cell->selected() != 0) {
                cell->setSelected(0);
            }
        }
    }
    transitionIndex_ = found;
    clearTransitionSelected();
    if (currentDragView_) {
        currentDragView_->setTransitionSelected(true);
    }
    if (auto* marker = transitionViewDic_.value(keyOf(found))) {
        marker->setTransitionSelected(true);
    }
    clickedOnTransition(currentDragView_);
    scrollContentView(seekTime_);
    return true;
}

bool ZVTrackContent::addTransitionModel(const ZVTrackMaterialModelPtr& transition, qint64 index) {
    if (!transition || index < 0 || index >= mainTrackMaterialArray_.size()) {
        return false;
    }
    ZVTrackMaterialView* cell = mainTrackMaterialArray_[index];
    const ZVTrackMaterialModelPtr& clip = cell->materialModel();
    // Title clips carry no transition.
    if (!clip || clip->materialType() == MaterialTypeTitle) {
        return false;
    }
    // A replacement takes over the length of the transition it replaces, brought into the valid
    // range; a first transition gets 1 second. It is worked out before the assignment because,
    // after a load, `transition` is the clip's own object.
    const double length =
        clip->transitionModel() ? validTransitionLength(clip->transitionModel()->mediaRightTime()) : 1.0;
    transition->setMediaRightTime(length);
    clip->setTransitionModel(transition);
    cell->addTranitionToMaterial(transition);
    // The marker sits at the clip's end. A clip starting at 2 that uses its media from 1 to 4 ends
    // at 2 + 4 - 1 = 5 seconds, which is x 600 at 120 pixels per second.
    const double junction = secondWidth_ * (clip->mediaOriginTime() + clip->mediaRightTime() - clip->mediaLeftTime());
    ZVTrackTransitionView* marker = transitionViewDic_.value(keyOf(index));
    if (!marker) {
        marker = new ZVTrackTransitionView(transitionContentView_);
        transitionViewDic_.insert(keyOf(index), marker);
    }
    marker->setFrame(transitionMarkerFrame(junction, length, secondWidth_));
    marker->show();
    return true;
}

void ZVTrackContent::updateTransitionViewFrame() {
    if (mainTrackMaterialArray_.isEmpty()) {
        return;
    }
    // Markers are keyed by position on the main track. Any insert, removal or reorder can shift
    // those positions, so they are deleted and made again from the records.
    for (ZVTrackTransitionView* marker : std::as_const(transitionViewDic_)) {
        delete marker;
    }
    transitionViewDic_.clear();
    // The last clip is left out: no junction follows it.
    for (qint64 i = 0; i + 1 < mainTrackMaterialArray_.size(); ++i) {
        updateTransitionViewFrameAtIndex(i);
    }
}

void ZVTrackContent::updateTransitionViewFrameAtIndex(qint64 index) {
    if (index < 0 || index >= mainTrackMaterialArray_.size()) {
        return;
    }
    ZVTrackMaterialView* cell = mainTrackMaterialArray_[index];
    const ZVTrackMaterialModelPtr& clip = cell->materialModel();
    if (!clip || clip->materialType() == MaterialTypeTitle || !clip->transitionModel()) {
        return;
    }
    const double length = validTransitionLength(clip->transitionModel()->mediaRightTime());
    // The corrected length is written back, so that record and marker show the same value.
    clip->transitionModel()->setMediaRightTime(length);
    ZVTrackTransitionView* marker = transitionViewDic_.value(keyOf(index));
    if (!marker) {
        marker = new ZVTrackTransitionView(transitionContentView_);
        transitionViewDic_.insert(keyOf(index), marker);
    }
    marker->setFrame(transitionMarkerFrame(secondWidth_ * endOf(cell), length, secondWidth_));
    marker->show();
}

void ZVTrackContent::clearTransitionSelected() {
    for (ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        cell->setTransitionSelected(false);
    }
    for (ZVTrackTransitionView* marker : std::as_const(transitionViewDic_)) {
        marker->setTransitionSelected(false);
    }
}

ZVTrackMaterialView* ZVTrackContent::transitionCellAt(qint64 index) const {
    // Returns null unless the clip at this position carries a transition. An index of -1, meaning
    // none selected, is covered, so callers can pass transitionIndex_ as it is.
    if (index < 0 || index >= mainTrackMaterialArray_.size()) {
        return nullptr;
    }
    ZVTrackMaterialView* cell = mainTrackMaterialArray_[index];
    const ZVTrackMaterialModelPtr& clip = cell->materialModel();
    if (!clip || clip->materialType() == MaterialTypeTitle || !clip->transitionModel()) {
        return nullptr;
    }
    return cell;
}

void ZVTrackContent::updateVirualVideoTransitionAtIndex(qint64 index) {
    ZVTrackMaterialView* cell = transitionCellAt(index);
    if (!cell) {
        return;
    }
    const ZVTrackMaterialModelPtr transition = cell->materialModel()->transitionModel();
    transition->setMediaRightTime(validTransitionLength(transition->mediaRightTime()));
    cell->addTranitionToMaterial(transition);
    // The paused preview shows the new mix at once, not at the next move of the playhead.
    if (RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo()) {
        rdVEPreviewRefresh(vv);
    }
}

bool ZVTrackContent::removeTransitionAtIndex(qint64 index) {
    if (index < 0 || index >= mainTrackMaterialArray_.size()) {
        return false;
    }
    // The clip's transition is removed even if no marker exists; the result only says whether
    // there was a marker.
    mainTrackMaterialArray_[index]->removeTransitionMaterialOfVirualVideo();
    ZVTrackTransitionView* marker = transitionViewDic_.take(keyOf(index));
    if (!marker) {
        return false;
    }
    delete marker;
    transitionIndex_ = -1;
    // The selection was dropped just before, and the remaining markers are rebuilt from the
    // records.
    updateTransitionViewFrame();
    return true;
}

void ZVTrackContent::transitionMouseDown(double x) {
    if (transitionIndex_ < 0) {
        return;
    }
    clearTransitionSelected();
    ZVTrackTransitionView* marker = transitionViewDic_.value(keyOf(transitionIndex_));
    if (transitionIndex_ < mainTrackMaterialArray_.size()) {
        mainTrackMaterialArray_[transitionIndex_]->setTransitionSelected(true);
    }
    // The defaults for a press without a marker: the body grip resizes nothing in
    // transitionMouseDragged().
    clickedPostion_ = TransitionGripBody;
    originPointValue_ = QPointF(x, 0);
    const ZVTrackMaterialView* pressed = transitionCellAt(transitionIndex_);
    // Kept for the release, which compares against it to decide whether the drag was an edit.
    transitionLengthAtPress_ = pressed ? pressed->materialModel()->transitionModel()->mediaRightTime() : 0;
    if (!marker) {
        return;
    }
    marker->setTransitionSelected(true);
    originFrameValue_ = marker->frame();
    clickedPostion_ = static_cast<quint64>(transitionGrip(originFrameValue_, x));
}

void ZVTrackContent::transitionMouseDragged(double x) {
    ZVTrackMaterialView* cell = transitionCellAt(transitionIndex_);
    ZVTrackTransitionView* marker = transitionViewDic_.value(keyOf(transitionIndex_));
    if (!cell || !marker || (clickedPostion_ != TransitionGripLeft && clickedPostion_ != TransitionGripRight)) {
        return;
    }
    const ZVTrackMaterialModelPtr transition = cell->materialModel()->transitionModel();
    // Each step is computed from the frame and pointer position at the press, not from the
    // previous step, so rounding does not add up during a long drag.
    const QRectF frame = transitionResized(originFrameValue_, static_cast<int>(clickedPostion_), originPointValue_.x(),
                                           x, secondWidth_, transition->mediaTotalTime());
    marker->setFrame(frame);
    // The width gives the length back in seconds: 60 pixels at 120 pixels per second are 0.5.
    // During the drag only marker and record change.
    transition->setMediaRightTime(frame.width() / secondWidth_);
}

void ZVTrackContent::transitionMouseUp() {
    if (ZVTrackMaterialView* cell = transitionCellAt(transitionIndex_)) {
        const ZVTrackMaterialModelPtr& clip = cell->materialModel();
        // The cell receives the new length once, at the release, not at every step of the drag.
        cell->addTranitionToMaterial(clip->transitionModel());
        // A resize is a step of the history like a drop: without one, undo kept the new length and
        // redo to the end could not reach it.
        if (clip->transitionModel()->mediaRightTime() != transitionLengthAtPress_) {
            // The transition is the same object before and after; only its length differs, so the
            // old length is passed along.
            registerTransitionChange(clip, clip->transitionModel(), transitionLengthAtPress_);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Random transitions from the catalogue

namespace {
// A download that makes no progress for this long fails, and none may take longer in all.
constexpr int kDownloadStallMs = 15000;
constexpr qint64 kDownloadTotalMs = 60000;

QString percentEncoded(const QString& address) {
    return QString::fromUtf8(QUrl(address).toEncoded());
}

// The transition kind's folder of the downloaded-material cache.
const QString kTransitionCategory = QStringLiteral("transition");

// Reads an id that may be stored as text or as a whole number: 12 and "12" both give "12". A
// missing key, another type or a value that is no object gives empty text.
QString memberText(const zv::json::Json& o, const char* key) {
    if (!o.is_object() || !o.contains(key)) {
        return {};
    }
    const auto& v = o.at(key);
    if (v.is_string()) {
        return QString::fromStdString(v.get<std::string>());
    }
    if (v.is_number_integer()) {
        return QString::number(v.get<long long>());
    }
    return {};
}

// A package folder's transition file: its configuration, else its first shader, else its grey-scale
// picture (not the thumbnail).
QString transitionFileIn(const QDir& dir) {
    if (dir.exists(QStringLiteral("config.json"))) {
        return dir.filePath(QStringLiteral("config.json"));
    }
    const QStringList shaders = dir.entryList({QStringLiteral("*.frag")}, QDir::Files, QDir::Name);
    if (!shaders.isEmpty()) {
        return dir.filePath(shaders.first());
    }
    // Sorted by name, so the same folder yields the same picture each time.
    for (const QString& name : dir.entryList({QStringLiteral("*.jpeg"), QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                                             QDir::Files, QDir::Name)) {
        if (!name.startsWith(QStringLiteral("thumb."))) {
            return dir.filePath(name);
        }
    }
    return {};
}

// A catalogue item's name is a folder of the cache: one plain component.
bool safeItemName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QStringLiteral("..") && name != QStringLiteral(".");
}

// A download with bounded waits: it fails after a stall or when it takes too long in all.
QString fetchBounded(const QString& address, const QString& folder, const QString& fileName, bool* ok) {
    // The stop test reads this local clock by reference, so it must not be called once
    // downloadFile() has returned.
    QElapsedTimer clock;
    clock.start();
    return ZVDownload::downloadFile(
        percentEncoded(address), folder, fileName, [&clock] { return clock.elapsed() > kDownloadTotalMs; },
        kDownloadStallMs, ok);
}

// Whether `path` lies inside `folder` once both are resolved (no "..", no link out).
bool isInside(const QString& path, const QString& folder) {
    // canonicalFilePath() is empty for a path that does not exist, which makes the answer false.
    // The slash added to the root matters: without it a folder "cache2" would count as lying
    // inside "cache".
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !p.isEmpty() && p.startsWith(root + QLatin1Char('/'));
}
} // namespace

QString ZVTrackContent::defaultTransitionCatalogue() {
    // The catalogue the library's transition tiles show: the built-in bundle's.
    return zv::Paths::materialsBundleRoot() + QLatin1Char('/') + kTransitionCategory;
}

QList<MaterialItemModel> ZVTrackContent::readAllTransitionItems(const QString& folder) {
    QList<MaterialItemModel> out;
    const QDir dir(folder);
    // Two kinds of folder are understood: one with a category list and one item list per category,
    // or, without that list, plain sub-folders that each hold one package.
    if (dir.exists(QStringLiteral("category.json"))) {
        const auto categories = zv::json::readFile(dir.filePath(QStringLiteral("category.json")));
        if (!categories || !categories->is_object() || !categories->contains("data") ||
            !categories->at("data").is_array()) {
            return out;
        }
        for (const auto& category : categories->at("data")) {
            QString id = memberText(category, "materialId");
            if (id.isEmpty()) {
                id = memberText(category, "id");
            }
            const auto list = zv::json::readFile(dir.filePath(QStringLiteral("SaveList_%1.json").arg(id)));
            // A category whose item list cannot be read is skipped; the others still count.
            if (!list) {
                continue;
            }
            // Each item gets the transition kind and category here, because the cache paths built
            // later use them.
            for (MaterialItemModel& item : MaterialItemModel::itemsOfCatalogue(*list)) {
                item.materialType = LibraryMaterialTransition;
                item.categoryName = kTransitionCategory;
                // A category "all" lists the items of the others again.
                if (std::any_of(out.cbegin(), out.cend(),
                                [&item](const MaterialItemModel& o) { return o.itemKey() == item.itemKey(); })) {
                    continue;
                }
                // An item whose package lies beside its list (the bundle) is usable as it stands.
                if (item.materialItemPath.isEmpty() && safeItemName(item.itemKey()) && dir.exists(item.itemKey())) {
                    item.materialItemPath = transitionFileIn(QDir(dir.filePath(item.itemKey())));
                }
                out.append(std::move(item));
            }
        }
        return out;
    }
    // A folder of transition packages, one per sub-folder, already usable.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = transitionFileIn(QDir(dir.filePath(name)));
        if (file.isEmpty()) {
            continue;
        }
        MaterialItemModel item;
        // With no catalogue entry to go by, the folder's name serves as both id and name.
        item.materialItemId = name;
        item.name = name;
        item.materialType = LibraryMaterialTransition;
        item.categoryName = kTransitionCategory;
        item.materialItemPath = file;
        out.append(std::move(item));
    }
    return out;
}

std::vector<int> ZVTrackContent::randomIndexs(int count, int bound) {
    thread_local std::mt19937 rng{std::random_device{}()};
    // Every junction gets one: distinct while the catalogue lasts, then drawn again in a new round.
    std::vector<int> out;
    // For 5 picks from 3 items the first round gives all three in random order; the second is
    // shuffled anew and cut to two. An empty catalogue gives an empty list instead of looping
    // forever.
    while (bound > 0 && static_cast<int>(out.size()) < count) {
        std::vector<int> round(static_cast<size_t>(bound));
        std::iota(round.begin(), round.end(), 0);
        std::shuffle(round.begin(), round.end(), rng);
        round.resize(static_cast<size_t>(std::min(bound, count - static_cast<int>(out.size()))));
        out.insert(out.end(), round.begin(), round.end());
    }
    return out;
}

void ZVTrackContent::analysisDownePackage(const QString& downloadedPath, MaterialItemModel& item) {
    const ZVFileManager& files = ZVFileManager::sharedManager();
    // A download whose file name does not contain "zip" is used as the item's file directly.
    if (!QFileInfo(downloadedPath).fileName().contains(QStringLiteral("zip"))) {
        item.materialItemPath = downloadedPath;
        return;
    }
    // Packages unpack only inside the material cache; the unpacker refuses absolute, ".." and
    // link entries, so nothing lands outside the package's own folder.
    if (!isInside(downloadedPath, files.netMaterialPath()) || !UnpackUtil::unpackPackage(downloadedPath)) {
        // An empty path is how failure is reported; getTransitionMaterial() tests for it
        // afterwards.
        item.materialItemPath.clear();
        return;
    }
    // After unpacking, the usable file is looked up in the cache, because the downloaded path
    // still names the archive.
    item.materialItemPath = files.getMaterialItemFilePath(item.name, item.categoryName, item.materialType);
}

void ZVTrackContent::downPackage(MaterialItemModel& item) {
    const ZVFileManager& files = ZVFileManager::sharedManager();
    const QString folder =
        files.netMaterialPath() + QLatin1Char('/') + item.categoryName + QLatin1Char('/') + item.name;
    // A name from the catalogue must not lead the package out of the cache.
    if (!safeItemName(item.name)) {
        item.materialItemPath.clear();
        return;
    }
    bool ok = false;
    // The package is stored under the item's own name, so analysisDownePackage() judges by
    // whatever file name the download reports back.
    const QString path = fetchBounded(item.file_package, folder, item.name, &ok);
    if (!ok || path.isEmpty()) {
        item.materialItemPath.clear();
        return;
    }
    analysisDownePackage(path, item);
}

ZVTrackMaterialModelPtr ZVTrackContent::getTransitionMaterial(MaterialItemModel& item) {
    const ZVFileManager& files = ZVFileManager::sharedManager();
    // An item of a folder of packages is usable as it stands.
    const bool cached = item.materialItemPath.isEmpty() || !QFileInfo::exists(item.materialItemPath);
    if (cached) {
        // The item's name is a folder of the cache that may be deleted below: one plain component.
        if (!safeItemName(item.name)) {
            return nullptr;
        }
        // A stored update time that differs from the catalogue's makes the cached copy outdated.
        // It is deleted here, so the existence test further down leads to a fresh download.
        if (files.readMaterialItem(item.name, item.categoryName).value_or(QString()) != item.update_time) {
            files.removeMaterialItem(item.name, item.categoryName);
        }
        files.saveMaterialItemUpdateTime(item.name, item.categoryName, item.update_time);
        if (QImage(files.readMaterialItemImage(item.name, item.categoryName)).isNull() && !item.file_thumb.isEmpty()) {
            // A failed fetch stores nothing: the item goes on without a thumbnail.
            bool ok = false;
            const QString fetched =
                fetchBounded(item.file_thumb, QDir::tempPath(),
                             QStringLiteral("zv-thumb-%1").arg(QUuid::createUuid().toString(QUuid::Id128)), &ok);
            if (ok && !fetched.isEmpty()) {
                QFile f(fetched);
                if (f.open(QIODevice::ReadOnly)) {
                    files.saveMaterialItemImageData(item.name, item.categoryName, f.readAll());
                }
                QFile::remove(fetched);
            }
        }
        if (item.materialItemPath.isEmpty()) {
            item.materialItemPath = files.getMaterialItemFilePath(item.name, item.categoryName, item.materialType);
        }
        // Only a package the cache lacks is downloaded; otherwise the path found just above is
        // used.
        if (!files.isExistMaterialItem(item.name, item.categoryName)) {
            downPackage(item);
        }
    }
    // The single check for every route: ready item, cached package or new download.
    if (item.materialItemPath.isEmpty() || !QFileInfo::exists(item.materialItemPath)) {
        return nullptr;
    }
    ZVTrackMaterialModelPtr record = VEMediaHelper::getNetworkMediaInfo(item.materialItemPath);
    if (!record) {
        return nullptr;
    }
    record->setMaterialType(MaterialTypeTransition);
    if (!item.name.isEmpty()) {
        record->setName(item.name);
    }
    return record;
}

void ZVTrackContent::randomTransition(const QString& folder, std::function<void(int failed)> done) {
    const qint64 clips = materialViewDic_->value(keyOf(0)).size();
    // With fewer than two clips there is no junction, and the method ends without calling `done`.
    // The same holds when the catalogue yields nothing.
    if (clips <= 1) {
        return;
    }
    auto items = std::make_shared<QList<MaterialItemModel>>(
        readAllTransitionItems(folder.isEmpty() ? defaultTransitionCatalogue() : folder));
    // One pick per junction: four clips need three.
    const std::vector<int> picks = randomIndexs(static_cast<int>(clips - 1), static_cast<int>(items->size()));
    if (picks.empty()) {
        return;
    }
    QPointer<ZVTrackContent> self(this);
    // Reading and downloading run on a worker, while the timeline is touched only in the tasks
    // sent to the main thread. Those test `self`, since the timeline may be gone by the time they
    // run.
    zv::Dispatch::global([self, items, picks, done = std::move(done)] {
        // This counter and the list below are changed only by main-thread tasks, one after
        // another, so they need no lock.
        auto failed = std::make_shared<int>(0);
        // The junctions filled, as one undo step once the last is done.
        auto changes = std::make_shared<std::vector<std::shared_ptr<ZVUndoChangeTransitionModel>>>();
        for (size_t i = 0; i < picks.size(); ++i) {
            // The item keeps the path found for it, so drawing the same one again for a later
            // junction needs no second download.
            ZVTrackMaterialModelPtr record = getTransitionMaterial((*items)[picks[i]]);
            zv::Dispatch::main([self, record, i, failed, changes] {
                const qint64 at = static_cast<qint64>(i);
                const ZVTrackMaterialModelPtr clip =
                    self && at < self->mainTrackMaterialArray_.size() ? self->mainTrackMaterialArray_[at]->materialModel()
                                                                      : nullptr;
                const ZVTrackMaterialModelPtr before = clip ? clip->transitionModel() : nullptr;
                const double beforeLength = before ? before->mediaRightTime() : 0;
                // Clips may have been removed during a download. A position that no longer exists
                // counts as failed, like a package that could not be loaded.
                if (!self || !record || !self->addTransitionModel(record, at)) {
                    ++*failed;
                    return;
                }
                auto change = std::make_shared<ZVUndoChangeTransitionModel>();
                change->setMaterialModel(clip);
                change->setPremierTransition(before);
                change->setPremierLength(beforeLength);
                change->setChangedTransition(record);
                // Read after addTransitionModel(), which is what sets the length.
                change->setChangedLength(record->mediaRightTime());
                changes->push_back(change);
            });
        }
        // Posted after the junction tasks, so it relies on the main queue running tasks in order.
        // By then every junction has been filled or counted as failed.
        zv::Dispatch::main([self, failed, changes, done] {
            if (self && !changes->empty()) {
                std::shared_ptr<ZVUndoChangeTransitionModel> step = changes->front();
                // The first change carries the others, so a single undo takes back the whole run.
                // With one junction the list is empty.
                step->setOtherJunctions({changes->begin() + 1, changes->end()});
                self->registerUndoWithModel(step);
                self->scheduleDraftSave();
            }
            if (done) {
                done(*failed);
            }
        });
    });
}

// ---------------------------------------------------------------------------------------------------
// Scale, playhead and end

void ZVTrackContent::setSecondWidth(double secondWidth) {
    // Positions are divided by this value to get times, so zero, negative, infinite and undefined
    // scales are refused and the present one stays.
    if (!std::isfinite(secondWidth) || secondWidth <= 0) {
        return;
    }
    secondWidth = ZVClipLimits::clampSecondWidth(secondWidth);
    secondWidth_ = secondWidth;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->setSecondWidth(secondWidth);
            raiseMaxSeekTime(endOf(cell));
        }
    }
    refreshContentFrame(maxSeekTime_ * secondWidth);
    // Marker frames are in pixels and have to be computed again at the new scale.
    updateTransitionViewFrame();
}

void ZVTrackContent::setSeekTime(double seekTime) {
    // The plain setter: it neither clamps nor tells the delegate. moveSeekTime() does both and is
    // the one to use for moves the rest of the editor must follow.
    seekTime_ = seekTime;
    placePlayhead(seekTime_ * secondWidth_ - scrollOffsetX_);
}

void ZVTrackContent::placePlayhead(double p) {
    // `p` is a position in the visible area: 5 seconds at 120 pixels per second, scrolled by 400,
    // give 200. The test covers the line only; the handle is made along with it in initView().
    if (!seekView_) {
        return;
    }
    seekViewFrame_ = playheadLineRect(p, height());
    setViewFrame(seekView_, seekViewFrame_);
    static_cast<ZVTrackLayerView*>(cutView_)->setFrame(playheadHandleRect(p));
}

void ZVTrackContent::refreshSeekTime(double x) {
    moveSeekTime(clampedSeekTime(x, secondWidth_, maxSeekTime_));
}

void ZVTrackContent::moveSeekTime(double seconds) {
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    seekTime_ = std::clamp(seconds, 0.0, std::max(0.0, maxSeekTime_));
    placePlayhead(seekTime_ * secondWidth_ - scrollOffsetX_);
    if (mDelegate_) {
        mDelegate_->trackContentSeekTimeChanged(this, seekTime_);
    }
}

void ZVTrackContent::refreshMaxSeekTime(double x) {
    raiseMaxSeekTime(x / secondWidth_);
}

void ZVTrackContent::raiseMaxSeekTime(double t) {
    // The length only grows here. An equal value passes through, so the delegate is told again;
    // resetMaxSeekTime() depends on that to report a length of 0.
    if (maxSeekTime_ > t) {
        return;
    }
    maxSeekTime_ = t;
    if (mDelegate_) {
        mDelegate_->trackContentMaxSeekTimeChanged(this, maxSeekTime_);
    }
}

void ZVTrackContent::resetMaxSeekTime() {
    double end = 0;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (const ZVTrackMaterialView* cell : cells) {
            end = std::max(end, endOf(cell));
        }
    }
    // Dropping to 0 first is what allows the length to shrink. If the end falls from 12 to 8
    // seconds, the playhead at 10 is pulled back to 8 below.
    maxSeekTime_ = 0;
    raiseMaxSeekTime(end);
    if (seekTime_ > end) {
        setSeekTime(end);
        moveSeekTime(end);
    }
}

void ZVTrackContent::refreshContentFrame(double v) {
    // `v` is the timeline's end in pixels. Only the width changes, for the content and the row
    // views alike; the heights stay.
    const double w = contentWidth(v, width());
    for (ZVTrackContentItem* item : std::as_const(contentItemArray_)) {
        const QRectF f = item->frame();
        item->setFrame(QRectF(f.x(), f.y(), w, f.height()));
    }
    refreshContentSubViewFrame(QRectF(contentFrame_.x(), contentFrame_.y(), w, contentFrame_.height()));
}

void ZVTrackContent::refreshContentSubViewFrame(const QRectF& frame) {
    // The frame is the content's as computed; its widgets are only as wide as the visible area.
    contentFrame_ = frame;
    // The scroll view gets the size first, because both canvases then take theirs from the content
    // view.
    scrollView_->setContentSize(frame.width(), frame.height());
    materialContentView_->setGeometry(contentView_->rect());
    transitionContentView_->setGeometry(0, 0, contentView_->width(), qRound(kTransitionLayerHeight));
    placeWindow();
}

void ZVTrackContent::placeWindow() {
    const double w = scrollView_->viewport()->width();
    // The canvases are told which part of the timeline they show. The guide lines keep their
    // timeline position and are shifted by hand: a line at 600 appears at 200 when scrolled by
    // 400.
    materialContentView_->setWindow(scrollOffsetX_, w);
    transitionContentView_->setWindow(scrollOffsetX_, w);
    setViewFrame(leftLineView(), QRectF(leftLineX_ - scrollOffsetX_, 0, 1, scrollView_->height()));
    setViewFrame(rightLineView(), QRectF(rightLineX_ - scrollOffsetX_, 0, 1, scrollView_->height()));
}

void ZVTrackContent::refreshMainTrackMaterialArray() {
    // A sorted copy: the row's own list in the map keeps its order, so readers that need time
    // order must use this one.
    mainTrackMaterialArray_ = materialViewDic_->value(QStringLiteral("0"));
    sortByStart(mainTrackMaterialArray_);
    updateTransitionViewFrame();
    if (currentKey_ == QLatin1String("0") && currentDragView_) {
        // Gives -1 if the current cell is not on the track any more.
        currentDragIndex_ = mainTrackMaterialArray_.indexOf(currentDragView_.data());
    }
}

void ZVTrackContent::resetMainTrackMaterialView() {
    // Repacking happens only when a change has been flagged, so calls without one are cheap.
    if (!isMainTrackViewChanged_) {
        return;
    }
    std::vector<int64_t> lengths;
    lengths.reserve(mainTrackMaterialArray_.size());
    for (const ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        const Span span = spanOf(cell);
        lengths.push_back(span.right - span.left);
    }
    int64_t end = 0;
    // The new starts are derived from the lengths and their order alone, so gaps between the old
    // positions do not survive.
    const std::vector<int64_t> starts = packEndToEnd(lengths, &end);
    for (size_t i = 0; i < starts.size(); ++i) {
        setStart(mainTrackMaterialArray_[static_cast<qsizetype>(i)], toSeconds(starts[i]));
    }
    isMainTrackViewChanged_ = false;
    maxMainSeekTime_ = toSeconds(end);
}

void ZVTrackContent::resetMainTrackSceneTime() {
    updateSceneTimelines(mainTrackMaterialArray_);
}

void ZVTrackContent::updateSceneTimelines(const ZVTrackMaterialViewArray& cells, qsizetype from) {
    using Refresh = ZVTrackMaterialEngine::PreviewRefresh;
    Refresh refresh = Refresh::None;
    // Scenes before `from` are left alone, for edits that affect only the later part of the track.
    for (qsizetype i = std::max<qsizetype>(0, from); i < cells.size(); ++i) {
        // Keeps the strongest refresh that any cell asks for, so the preview is refreshed once and
        // not per clip. This relies on the enum listing its values from weakest to strongest.
        refresh = std::max(refresh, cells[i]->applySceneTimeline(cells[i]->materialModel(), seekTime_));
    }
    if (!cells.isEmpty()) {
        cells.first()->refreshPreview(refresh, seekTime_);
    }
}

// ---------------------------------------------------------------------------------------------------
// Scrolling

void ZVTrackContent::scrollContentTo(double x, double y) {
    // The visible origin stays within the content, as a scroll view keeps it.
    const QScrollBar* vBar = scrollView_->verticalScrollBar();
    const QScrollBar* hBar = scrollView_->horizontalScrollBar();
    const double visibleWidth = std::max(0, scrollView_->width() - vBar->sizeHint().width());
    const double visibleHeight = std::max(0, scrollView_->height() - hBar->sizeHint().height());
    // The offset can go no further than the content's edge: content 3000 wide with 800 visible
    // stops at 2200, and content narrower than the view stays at 0.
    scrollOffsetX_ = std::clamp(x, 0.0, std::max(0.0, contentFrame_.width() - visibleWidth));
    scrollOffsetY_ = std::clamp(y, 0.0, std::max(0.0, contentFrame_.height() - visibleHeight));
    {
        // The guard covers both bars, so the view is updated once below and not separately for
        // each axis.
        const QScopedValueRollback<bool> guard(movingScrollBars_, true);
        scrollView_->horizontalScrollBar()->setValue(qRound(scrollOffsetX_));
        scrollView_->verticalScrollBar()->setValue(qRound(scrollOffsetY_));
    }
    visibleAreaChanged();
}

void ZVTrackContent::visibleAreaChanged() {
    placeWindow();
    // Only sideways movement needs new pictures; vertical scrolling leaves the time range as it
    // is.
    if (scrollOffsetX_ != picturesOffsetX_ && pictureRedrawTimer_) {
        // Restarted by every step of a scroll: the new range is drawn once it pauses.
        picturesOffsetX_ = scrollOffsetX_;
        pictureRedrawTimer_->start();
    }
    placePlayhead(seekTime_ * secondWidth_ - scrollOffsetX_);
    if (mDelegate_) {
        mDelegate_->trackContentBoundsChanged(this,
                                              QRectF(scrollOffsetX_, scrollOffsetY_, scrollView_->viewport()->width(),
                                                     scrollView_->viewport()->height()));
    }
}

void ZVTrackContent::redrawPictures() {
    // Off while a project is loading; the end of the load calls this again for the place where the
    // view came to rest.
    if (!canDrawPictures_) {
        return;
    }
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            // Cells far from the view dropped theirs when they left it.
            if (cell->isNearWindow()) {
                cell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
            }
        }
    }
}

void ZVTrackContent::scrollContentView(double time) {
    if (isScrolling_) {
        return;
    }
    const double x = secondWidth_ * time;
    // Works in pixels and decides whether the time is out of comfortable view. The vertical offset
    // is kept in any case.
    const ScrollDecision decision = scrollToKeepVisible(x, scrollOffsetX_, width());
    if (decision.scroll) {
        scrollContentTo(decision.origin, scrollOffsetY_);
        // Drawn at once, without waiting for the pause timer that serves the user's own scrolling.
        redrawPictures();
    }
    placePlayhead(x - scrollOffsetX_);
}

void ZVTrackContent::startAutoScroll(qint64 direction) {
    // A scroll already running goes on in its direction; changing direction takes a stop first.
    if (autoScrollTimer_) {
        return;
    }
    isAutoScroll_ = true;
    autoScrollTimer_ = new zv::Timer(this);
    QPointer<ZVTrackContent> weak(this);
    autoScrollTimer_->setHandler([weak, direction] {
        if (weak) {
            weak->autoScrollAction(direction);
        }
    });
    autoScrollTimer_->start(kAutoScrollIntervalMs);
    // The first step is at once, the following ones every 40 ms.
    zv::Dispatch::main(this, [weak, direction] {
        // If the scroll was stopped before this turn came, the timer is gone and the first step is
        // dropped.
        if (weak && weak->autoScrollTimer_) {
            weak->autoScrollAction(direction);
        }
    });
}

void ZVTrackContent::stopAutoScroll() {
    if (autoScrollTimer_) {
        autoScrollTimer_->stop();
        // Deleted later, not now: autoScrollAction() can call this method from within the timer's
        // own handler.
        autoScrollTimer_->deleteLater();
        autoScrollTimer_ = nullptr;
    }
    isAutoScroll_ = false;
}

void ZVTrackContent::autoScrollAction(qint64 direction) {
    // Only 0 and 1 are directions; other values do nothing.
    if (direction != 0 && direction != 1) {
        return;
    }
    AutoScrollInput in;
    in.direction = static_cast<int>(direction);
    in.scrollOffsetX = scrollOffsetX_;
    in.maxSeekTime = maxSeekTime_;
    in.secondWidth = secondWidth_;
    in.scrollViewWidth = scrollView_->width();
    in.originFrameWidth = originFrame_.width();
    in.grabOffsetX = currentDragLocation_.x();
    const AutoScrollStep step = autoScrollStep(in);
    scrollContentTo(step.scrollOffsetX, scrollOffsetY_);
    if (step.moveClip && currentDragView_ && currentDragView_->materialModel()) {
        // The dragged clip's record moves along with the view, so the clip follows the scroll even
        // while the pointer rests.
        setStart(currentDragView_, timeAtPosition(step.clipX, secondWidth_));
    }
    if (step.stop) {
        stopAutoScroll();
    }
}

void ZVTrackContent::showLeftLine(double x) {
    // Kept as a timeline position, so that placeWindow() can move the line when the view scrolls.
    leftLineX_ = x;
    setViewFrame(leftLineView(), QRectF(x - scrollOffsetX_, 0, 1, scrollView_->height()));
    leftLineView_->raise();
    leftLineView_->show();
}

void ZVTrackContent::showRightLine(double x) {
    rightLineX_ = x;
    setViewFrame(rightLineView(), QRectF(x - scrollOffsetX_, 0, 1, scrollView_->height()));
    rightLineView_->raise();
    rightLineView_->show();
}

void ZVTrackContent::hiddenLeftLine() {
    leftLineView()->hide();
}

void ZVTrackContent::hiddenRightLine() {
    rightLineView()->hide();
}

// ---------------------------------------------------------------------------------------------------
// Undo

bool ZVTrackContent::hasUndoStep(quint64 undoType) {
    // The kinds an undo can carry out. A new kind has to be listed here and also handled in
    // applyUndoRecord() or dispatchStructureUndo(); unless it is listed, its records are refused
    // on registering.
    return undoType == UndoTypeAddMaterial || undoType == UndoTypeDeleteMaterial || undoType == UndoTypeChangeTrack ||
           undoType == UndoTypeChangeContent || undoType == UndoTypeSegmentation || undoType == UndoTypeFreezeFrame ||
           undoType == UndoTypeDeleteZoom || undoType == UndoTypeTailorMedia || undoType == UndoTypeAddZoom ||
           undoType == UndoTypeChangeZoom || undoType == UndoTypeMosaicMedia || undoType == UndoTypeEditMaterial ||
           undoType == UndoTypeEditMusic || undoType == UndoTypeChangeTransition || undoType == UndoTypeEditSubtitle ||
           undoType == UndoTypeEditText || undoType == UndoTypeChangeRows || undoType == UndoTypeGroup;
}

bool ZVTrackContent::changesNothing(const ZVTrackUndoModel& model) {
    // The casts below rely on each record's kind matching its class.
    switch (model.undoType()) {
    case UndoTypeChangeContent: {
        const auto& r = static_cast<const ZVUndoChangeContentModel&>(model);
        // Clips that were moved along with the edited one count too: if any of them changed its
        // start, the record is a real edit.
        const bool attachedStay = std::all_of(r.attachedStarts().begin(), r.attachedStarts().end(), [](const auto& a) {
            return a.premierOriginTime == a.changedOriginTime;
        });
        return attachedStay && r.premierOriginTime() == r.changedOriginTime() &&
               r.premierLeftTime() == r.changedLeftTime() && r.premierRightTime() == r.changedRightTime();
    }
    case UndoTypeChangeTrack: {
        const auto& r = static_cast<const ZVUndoChangeTrackModel&>(model);
        // A clip back at its old row and time is still an edit if a row was added or deleted on
        // the way; 0 stands for no such row.
        return r.fromIndex() == r.toIndex() && r.fromTime() == r.toTime() && r.deletedTrackIndex() == 0 &&
               r.addedTrackIndex() == 0;
    }
    case UndoTypeChangeZoom: {
        const auto& r = static_cast<const ZVUndoChangeZoomModel&>(model);
        const VEZoomModelPtr& a = r.originZoomModel();
        const VEZoomModelPtr& b = r.changedZoomModel();
        return a && b && a->startTime() == b->startTime() && a->durationTime() == b->durationTime() &&
               a->rtZoom() == b->rtZoom() && a->originRtZoom() == b->originRtZoom();
    }
    case UndoTypeTailorMedia: {
        const auto& r = static_cast<const ZVUndoTailorMediaModel&>(model);
        return r.showRect() == r.changedShowRect() && r.originClipRect() == r.changedOriginClipRect() &&
               r.clipRect() == r.changedClipRect() && r.isAspectRatio() == r.changedIsAspectRatio();
    }
    default:
        // Kinds without a comparison above are taken to be real edits.
        return false;
    }
}

bool ZVTrackContent::registerUndoWithModel(const ZVTrackUndoModelPtr& model) {
    if (!model) {
        return false;
    }
    // A record that nothing can undo would move to the redo stack doing nothing: refuse it.
    if (!hasUndoStep(model->undoType())) {
        qWarning("ZVTrackContent: undo record of kind %llu refused: it has no undo step",
                 static_cast<unsigned long long>(model->undoType()));
        return false;
    }
    if (model->undoType() == UndoTypeEditText &&
        !std::static_pointer_cast<ZVUndoEditTextModel>(model)->changesSomething()) {
        return false;
    }
    // A press and release that moved nothing (a click that selects) is no edit: it must not cost the
    // redo stack.
    if (changesNothing(*model)) {
        return false;
    }
    // Inside a group the record waits to become part of one step.
    if (layoutOwner_ && layoutOwner_->openGroup_ && model != layoutOwner_->openGroup_) {
        // Each record in a group gets its own layouts, and its "after" becomes the next one's
        // "before", so the steps link up when the group is undone one by one.
        layoutOwner_->openGroup_->addRecord(model);
        model->setRowsBefore(layoutOwner_->layoutAtLastStep_);
        model->setRowsAfter(layoutOwner_->rowLayout());
        layoutOwner_->layoutAtLastStep_ = model->rowsAfter();
        return true;
    }
    // The rows before are those the last step left; a record that already knows its rows keeps them.
    if (layoutOwner_ && model->rowsAfter().isEmpty()) {
        // A group, or a lone record taken out of one, arrives with its "after" layout set.
        // Overwriting its layouts here would set "before" to the state at the end of the group.
        model->setRowsBefore(layoutOwner_->layoutAtLastStep_);
        model->setRowsAfter(layoutOwner_->rowLayout());
    }
    if (layoutOwner_) {
        // From here on the next record counts its changes from the present rows.
        layoutOwner_->layoutAtLastStep_ = layoutOwner_->rowLayout();
    }
    ZVTrackUndoManager::sharedManager().registerUndoWithModel(model, [](bool, bool, const ZVTrackUndoModelPtr&) {
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::UndoRedoStateChangedNotification);
    });
    return true;
}

// This and the typed forms below add only the parameter type. The refusals and the grouping in
// registerUndoWithModel() apply to them all.
bool ZVTrackContent::registerAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerEditMedia(const std::shared_ptr<ZVUndoEditMaterialModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerEditText(const std::shared_ptr<ZVUndoEditTextModel>& model) {
    return registerUndoWithModel(model);
}
bool ZVTrackContent::registerEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model) {
    return registerUndoWithModel(model);
}

void ZVTrackContent::removeAllUndoRecords() {
    ZVTrackUndoManager::sharedManager().removeAllRecords();
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::UndoRedoStateChangedNotification);
}

void ZVTrackContent::applyUndoRecord(const ZVTrackUndoModelPtr& model, bool undo) {
    if (!model) {
        return;
    }
    if (model->undoType() == UndoTypeGroup) {
        const auto& records = std::static_pointer_cast<ZVUndoGroupModel>(model)->records();
        if (undo) {
            // A group is undone backwards and redone forwards: records A, B, C are undone as C, B,
            // A, because a later step may build on an earlier one.
            for (auto it = records.crbegin(); it != records.crend(); ++it) {
                applyUndoRecord(*it, true);
            }
        } else {
            for (const ZVTrackUndoModelPtr& r : records) {
                applyUndoRecord(r, false);
            }
        }
    } else if (model->undoType() == UndoTypeAddMaterial) {
        undo ? undoAddMaterial(std::static_pointer_cast<ZVUndoAddMaterialModel>(model))
             : redoAddMaterial(std::static_pointer_cast<ZVUndoAddMaterialModel>(model));
    } else {
        dispatchStructureUndo(model, undo);
    }
    // The rows as the edit found (left) them: the steps above put the clips back, not the rows the
    // automatic row rules made or took around them.
    applyRowLayout(undo ? model->rowsBefore() : model->rowsAfter());
}

void ZVTrackContent::undoActionWithModel(const ZVTrackUndoModelPtr& model) {
    if (RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo()) {
        // The preview is paused before any scene is changed or removed.
        rdVEPreviewPause(vv);
    }
    // The current cell may be the one this step deletes.
    setCurrentDragView(nullptr);
    applyUndoRecord(model, true);
    // Without this the next edit would store the rows from before the undo as its starting point.
    layoutAtLastStep_ = rowLayout();
    scheduleConsistencyCheck("undo");
    if (mDelegate_) {
        // Sent even if the playhead has not moved, as the picture beneath it may be a different
        // one now.
        mDelegate_->trackContentSeekTimeChanged(this, seekTime_);
    }
}

void ZVTrackContent::redoActionWithModel(const ZVTrackUndoModelPtr& model) {
    if (RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo()) {
        rdVEPreviewPause(vv);
    }
    setCurrentDragView(nullptr);
    applyUndoRecord(model, false);
    // As after an undo, the rows just restored become the starting point of the next record.
    layoutAtLastStep_ = rowLayout();
    scheduleConsistencyCheck("redo");
    if (mDelegate_) {
        mDelegate_->trackContentSeekTimeChanged(this, seekTime_);
    }
}

void ZVTrackContent::beginUndoGroup() {
    // Groups can be nested. Only the outermost call opens one, and it notes the rows as the last
    // step left them.
    if (openGroupDepth_++ == 0) {
        openGroup_ = std::make_shared<ZVUndoGroupModel>();
        openGroup_->setRowsBefore(layoutAtLastStep_);
    }
}

void ZVTrackContent::endUndoGroup() {
    // An end without a beginning is ignored, and an inner end only lowers the depth: from 2 to 1
    // nothing is registered, from 1 to 0 the group is closed.
    if (openGroupDepth_ == 0 || --openGroupDepth_ > 0) {
        return;
    }
    // The member is emptied before registering; otherwise a lone record would be collected into
    // the group again instead of reaching the history.
    const std::shared_ptr<ZVUndoGroupModel> group = std::exchange(openGroup_, nullptr);
    // A single record is registered as itself, with the rows it noted when it was collected. An
    // empty group leaves no step.
    if (group->records().size() == 1) {
        registerUndoWithModel(group->records().front());
    } else if (group->records().size() > 1) {
        group->setRowsAfter(rowLayout());
        registerUndoWithModel(group);
    }
}

void ZVTrackContent::refreshMainTrack() {
    // The order is fixed: sort the list, pack the clips by their order, then send the new times to
    // the engine. The flag is set by hand so that the packing does not skip itself.
    refreshMainTrackMaterialArray();
    isMainTrackViewChanged_ = true;
    resetMainTrackMaterialView();
    resetMainTrackSceneTime();
}

void ZVTrackContent::refreshExtent() {
    refreshContentFrame(maxSeekTime_ * secondWidth_);
    resetMaxSeekTime();
}

ZVTrackMaterialView* ZVTrackContent::cellOfMaterial(const ZVTrackMaterialModelPtr& model, qint64* row) const {
    for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend(); ++it) {
        for (ZVTrackMaterialView* cell : *it) {
            // Compares the record object itself, not its contents, so two equal clips are told
            // apart. `row` is written only on success, so callers give it a starting value.
            if (cell->materialModel() == model) {
                if (row) {
                    *row = it.key().toLongLong();
                }
                return cell;
            }
        }
    }
    return nullptr;
}

void ZVTrackContent::undoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model) {
    applySplitAudioUndo(model, true);
    const ZVTrackMaterialModelPtr clip = model ? model->trackMaterialModel() : nullptr;
    qint64 index = -1;
    ZVTrackMaterialView* cell = clip ? cellOfMaterial(clip, &index) : nullptr;
    if (!cell) {
        return;
    }
    const QString key = keyOf(index);
    auto it = materialViewDic_->find(key);
    // The cell leaves the map and the main-track list and its engine parts are removed before it
    // is deleted, since both lists hold plain pointers.
    it->removeAll(cell);
    if (it->isEmpty()) {
        materialViewDic_->erase(it);
    }
    cell->removeMaterialOfVirualVideo();
    cell->removeTextMaterialOfVirualVideo();
    mainTrackMaterialArray_.removeAll(cell);
    // The record stays with the undo record; its cell goes (a redo makes a new one).
    delete cell;
    // Removing a main-track clip closes the gap it leaves. On another row the other clips keep
    // their times, but the row may now be empty and go; a kind left without rows then gets its
    // default row back.
    if (index == 0) {
        refreshMainTrack();
    }
    setCurrentDragView(nullptr);
    clickedOnMaterialView(nullptr);
    if (index > 0) {
        autoDeleteTrackWithArray({index});
        autoAddDefaultTrack();
    }
    refreshExtent();
    if (mDelegate_) {
        mDelegate_->trackContentDeleteMaterialView(this);
    }
}

void ZVTrackContent::redoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model) {
    applySplitAudioUndo(model, false);
    const ZVTrackMaterialModelPtr clip = model ? model->trackMaterialModel() : nullptr;
    // If the clip is already on the timeline nothing more is added, so one record cannot yield two
    // cells.
    if (!clip || cellOfMaterial(clip)) {
        return;
    }
    const qint64 index = std::max<qint64>(0, model->trackIndex());
    const quint64 needed = ZVTrackCategoryModel::trackTypeForMaterialType(clip->materialType());
    // The recorded row may be gone or be of another kind by now. A row of the right kind is then
    // inserted at that number; row 0 is exempt, being the main track.
    if (index != 0 && (index >= dataSourceArray_.size() || dataSourceArray_[index].trackType() != needed)) {
        const ZVTrackCategoryModel row(needed);
        addContent(row, index);
        if (mDelegate_) {
            mDelegate_->trackContentAddContent(this, row);
        }
    }
    const qint64 rowIndex = std::min<qint64>(index, contentItemArray_.size() - 1);
    if (rowIndex < 0) {
        return;
    }
    // The recorded time is used as it stands. Unlike a fresh add, a redo looks for no gap and
    // ignores the playhead.
    clip->setMediaOriginTime(model->originTime());
    ZVTrackMaterialView* cell = makeCell(clip, rowIndex);
    if (rowIndex == 0) {
        addMaterialViewToMainTrack(cell);
        refreshMainTrack();
    } else {
        (*materialViewDic_)[keyOf(rowIndex)].append(cell);
    }
    queuePreviewRefresh();
    autoAddTrackWithIndex(rowIndex);
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

// Makes the cell for a record and adds the clip to the engine. The row must have a view, and
// entering the cell in the map is left to the caller.
ZVTrackMaterialView* ZVTrackContent::makeCell(const ZVTrackMaterialModelPtr& model, qint64 rowIndex) {
    const QRectF band = contentItemArray_[rowIndex]->frame();
    // Only the row's top and height are known at this point, so x and width start at 0 until the
    // record and the scale are set below.
    auto* cell = new ZVTrackMaterialView(QRectF(0, band.y(), 0, band.height()), materialContentView_);
    connect(cell, &ZVTrackMaterialView::selectionChanged, this, [this] { queueSelectionHint(); });
    cell->setMaterialModel(model);
    cell->setSecondWidth(secondWidth_);
    cell->show();
    cell->customUpdateTrackingAreas();
    cell->addMaterialToVirualVideo(model);
    if (model->media() && !model->media()->zoomModelArray().empty()) {
        cell->updateZoomView(); // the part of a cut that took segments shows them at once
    }
    // Skipped during a load, which draws the pictures at its end.
    if (canDrawPictures_) {
        cell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
    }
    return cell;
}

void ZVTrackContent::addMaterialViewToMainTrack(ZVTrackMaterialView* cell) {
    ZVTrackMaterialViewArray& list = (*materialViewDic_)[QStringLiteral("0")];
    if (mainTrackMaterialArray_.isEmpty()) {
        mainTrackMaterialArray_.append(cell);
        list.append(cell);
        return;
    }
    const double start = cell->materialModel()->mediaOriginTime();
    qint64 at = mainTrackMaterialArray_.size();
    for (qint64 i = 0; i < mainTrackMaterialArray_.size(); ++i) {
        // The clip goes before the first one that starts at the same time or later. After an undo
        // the later clips have closed up, so with starts 0, 3 and 7 a clip redone at 3 takes
        // position 1, ahead of the clip that moved there.
        if (startOf(mainTrackMaterialArray_[i]) >= start) {
            at = i;
            break;
        }
    }
    mainTrackMaterialArray_.insert(at, cell);
    list.append(cell);
    // Packing at once gives the two clips different starts. Otherwise the next sort, which works
    // from the row's list and keeps equal starts in order, would put this clip second, since it
    // was appended last.
    isMainTrackViewChanged_ = true;
    resetMainTrackMaterialView();
}
