// Editing the timeline with the left mouse button: what a press hits and selects, and the drags and
// releases that move clips, trim them, move and resize zoom segments and select with a rectangle.
// Clip records' times are the truth: every position the pointer gives becomes a time on the frame
// grid (timeAtPosition) and the cell frames itself from it.
#include "timeline/ZVTrackContent.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackTransitionView.h"
#include "timeline/ZVTrackZoomView.h"

#include "rdve_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

using namespace ZVTrackGeometry;

// Row 0 is the main track. Clips there are packed end to end, so moves and trims on it shift the
// neighbours, while clips of other rows are placed freely; drag and release choose their path by
// this key.
const QString kMainKey = QStringLiteral("0");
// Pointer travel (points) within which a main-track clip goes back where it was.
constexpr double kMainTrackKeep = 30;
constexpr double kSnapDistance = 5;
constexpr double kMarqueeDeadZone = 5;
// Width of the grip at the ends of a clip or zoom marker. On a narrow one half its width is used
// instead, so that the left and right grips meet in the middle and don't cover each other.
constexpr double kEdgeZone = 15;
// Nothing is trimmed narrower than this, and a main-track shortening cuts at least this much.
constexpr double kMinimumWidth = 4;
// Zoom markers stay this far inside their clip.
constexpr double kZoomInset = 2;

// Cells are filed in materialViewDic_ by row index written as decimal text; toLongLong() on the
// key gives the index back.
QString keyOf(qint64 index) {
    return QString::number(index);
}

bool panelOpen() {
    return ZVEditViewManager::sharedManager().editViewShowType() != EditViewShowTypeNone;
}

bool zoomPanelOpen() {
    return ZVEditViewManager::sharedManager().editViewShowType() == EditViewShowTypeZoom;
}

// The rate that turns a clip's cut into its timeline length (the one the cell and the extent use).
double rateOf(const ZVTrackMaterialModel& m) {
    // A cut of 10 source seconds at rate 2 lasts 5 seconds on the timeline: divide by the rate to
    // get from source to timeline, multiply to get back. Trims must keep the two apart.
    return ZVSafeRate(m.rate());
}

// A timeline length from a width in points, on the frame grid and never below `minimumPoints`.
double lengthAtWidth(double points, double sw, double minimumPoints = 0) {
    // Rounding to the grid can fall below the minimum, and then the length goes up to the next
    // grid step instead. On a grid of 30 steps a second and at 50 points a second, 4 points are
    // 2.4 steps; 2 steps would show 3.3 points, so 3 steps, 0.1 s, are taken. The 1e-9 keeps a
    // minimum lying on the grid from being pushed up a step by floating-point noise.
    double t = timeAtPosition(points, sw);
    if (t * sw < minimumPoints - 1e-9) {
        t = std::ceil(minimumPoints / sw * kFrameGridRate - 1e-9) / kFrameGridRate;
    }
    return t;
}

// Moves a clip: its record takes the start on the frame grid, the cell follows.
void moveTo(ZVTrackMaterialView* cell, double x, double sw) {
    cell->materialModel()->setMediaOriginTime(timeAtPosition(x, sw));
    cell->refreshFrame();
}

void setCellY(ZVTrackMaterialView* cell, double y) {
    QRectF f = cell->frame();
    f.moveTop(y);
    cell->setFrame(f);
}

bool sourceLimitedOnMainTrack(quint64 kind) {
    // These kinds can't show more than their source holds, so growing stops at its ends; other
    // kinds may be stretched further. Other rows have a list of their own below.
    return kind == MaterialTypeVideo || kind == MaterialTypeSticker;
}

bool sourceLimitedOnOtherRows(quint64 kind) {
    return kind == MaterialTypePIPVideo || kind == MaterialTypeMusic || kind == MaterialTypeVoice;
}

bool isAttachedTrackType(quint64 type) {
    // Clips on these rows travel with the main-track clip in whose span they start when that clip
    // is reordered; clips on rows of other types stay where they are.
    return type == TrackTypeSubtitle || type == TrackTypeText || type == TrackTypeEffect || type == TrackTypeOverlay;
}

// Where the next main-track clip starts: start and length each in whole microseconds.
double packedEnd(const ZVTrackMaterialModel& m) {
    return ZVTrackGeometry::toSeconds(m.timelineEndUs());
}

// A left trim's cut: `length` timeline seconds ending at the cut-out `right`. A source never starts
// before 0: a clip not held in its source (a photo, a caption) that grows past it keeps its length
// with its cut moved up from 0, as the engine plays it.
void setCutEndingAt(ZVTrackMaterialModel& m, double right, double length) {
    // The cut-in is counted back from the cut-out in source seconds. With right 3, rate 2 and
    // length 5 it would be 3 - 10 = -7, so both ends move up by 7, to 0 and 10, and the length
    // stays 5. Callers cap the length beforehand for kinds limited by their source.
    double left = right - rateOf(m) * length;
    if (left < 0) {
        right -= left;
        left = 0;
    }
    m.setMediaLeftTime(left);
    m.setMediaRightTime(right);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Events

int ZVTrackContent::clickCountFor(const QMouseEvent* event) {
    const QPointF p = event->position();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // A press continues the run when it comes soon enough after the previous press and close to
    // it; the count then goes 1, 2, 3 and on. The click handlers act on exactly 1 and 2, so a
    // third quick press isn't another double click. Timestamps are unsigned: the >= test keeps the
    // subtraction from wrapping to a huge value.
    const bool follows = lastClickCount_ > 0 && event->timestamp() >= lastPressTimestamp_ &&
                         event->timestamp() - lastPressTimestamp_ <= static_cast<ulong>(interval) &&
                         std::abs(p.x() - lastPressPosition_.x()) <= distance &&
                         std::abs(p.y() - lastPressPosition_.y()) <= distance;
    lastClickCount_ = follows ? lastClickCount_ + 1 : 1;
    lastPressTimestamp_ = event->timestamp();
    lastPressPosition_ = p;
    return lastClickCount_;
}

void ZVTrackContent::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second press of a double click here; the count is ours either way.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        mouseDown(event->position(), clickCountFor(event));
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ZVTrackContent::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no single button, so the set of held buttons is tested; the release
    // below asks for the button that went up.
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        mouseDragged(event->position());
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ZVTrackContent::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        mouseUp(event->position());
        scheduleConsistencyCheck("a mouse edit");
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Press and selection

qint64 ZVTrackContent::rowIndexAtContentY(double y) const {
    // Coordinates are those of the scrolled content. A row also takes the 2 points above it: one
    // at y 40 with height 30 answers for 38 to 70, both included, and where two rows claim a y the
    // first wins. -1 means no row.
    for (qint64 i = 0; i < contentItemArray_.size(); ++i) {
        const QRectF f = contentItemArray_[i]->frame();
        if (f.y() - 2 <= y && y <= f.y() + f.height()) {
            return i;
        }
    }
    return -1;
}

void ZVTrackContent::mouseDown(const QPointF& p, int clickCount) {
    isMouseDowned_ = true;
    const QPointF c(p.x() + scrollOffsetX_, p.y() + scrollOffsetY_);

    qint64 junction = -1;
    for (auto it = transitionViewDic_.cbegin(); it != transitionViewDic_.cend(); ++it) {
        if (it.value()->isWantedVisible() && it.value()->frame().contains(c)) {
            junction = it.key().toLongLong();
        }
    }

    ZVTrackMaterialView* hitCell = nullptr;
    ZVTrackMaterialView* zoomCell = nullptr;
    qint64 zoomIndex = -1;
    QString hitKey;
    if (junction < 0) {
        for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend() && !hitCell && !zoomCell; ++it) {
            const ZVTrackMaterialViewArray& cells = *it;
            // Later cells of a row lie on top, since a press moves a cell to the end of its list
            // and raises it; going backwards finds the topmost first. A cell's zoom markers are
            // tried before the cell itself, in the cell's own coordinates, or a press on a marker
            // would grab the clip.
            for (qsizetype i = cells.size() - 1; i >= 0; --i) {
                ZVTrackMaterialView* cell = cells[i];
                const QPointF local = c - cell->frame().topLeft();
                const auto& markers = cell->zoomViewArray();
                for (qsizetype z = markers.size() - 1; z >= 0; --z) {
                    if (markers[z]->frame().contains(local)) {
                        zoomCell = cell;
                        zoomIndex = z;
                        break;
                    }
                }
                if (zoomCell) {
                    break;
                }
                if (cell->frame().contains(c)) {
                    hitCell = cell;
                    hitKey = it.key();
                    break;
                }
            }
        }
    }

    const bool zoomPanel = zoomPanelOpen();
    if (junction >= 0) {
        if (zoomPanel) {
            return;
        }
        transitionIndex_ = junction;
        if (junction < mainTrackMaterialArray_.size()) {
            // The reset comes first because it zeroes clickedPostion_, the grip by which
            // mouseDragged and mouseUp recognise a transition edit.
            resetTrackStatues();
            transitionMouseDown(c.x());
            mouseClickedOnTransition(clickCount, mainTrackMaterialArray_[junction]);
        }
    } else if (zoomCell) {
        if (zoomPanel && zoomCell->materialModel()) {
            // Sends the selected segment to the engine before the click handler reorders the list;
            // afterwards the selected index could name another segment.
            zoomAddToTrackVideo(zoomCell->materialModel()->media());
        }
        mouseClickedOnZoomView(p, zoomCell, zoomIndex);
    } else if (hitCell) {
        if (zoomPanel) {
            return;
        }
        currentKey_ = hitKey;
        mouseClickedOnMaterial(p, clickCount, hitCell);
    } else if (!zoomPanel) {
        // A press on empty space drops the selection and starts a marquee of no size at the press
        // point. Whether it becomes a marquee or a click that moves the playhead is settled by how
        // far the pointer travels.
        resetTrackStatues();
        eventLocation_ = p;
        marqueeFrame_ = QRectF();
        dragView()->setFrame(QRectF());
        dragView()->raise();
        dragView()->show();
    }
}

void ZVTrackContent::resetTrackStatues() {
    // Clears the grips and targets of the previous press; handlers set theirs after calling this,
    // not before. isMouseDowned_ and the frame and times saved by the press are left alone.
    currentDragView_ = nullptr;
    clickedPostion_ = 0;
    isDragViewLeft_ = false;
    isDragViewRight_ = false;
    isClickedOnMaterial_ = false;
    isClickedOnZoomView_ = false;
    isZoomViewLeft_ = false;
    isZoomViewRight_ = false;
    currentZoomView_ = nullptr;
    clearMaterialSelected();
}

void ZVTrackContent::mouseClickedOnTransition(int clickCount, ZVTrackMaterialView* cell) {
    if (!cell || !cell->materialModel()) {
        return;
    }
    currentDragView_ = cell;
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    if (clickCount == 2) {
        const double length = m->transitionModel() ? m->transitionModel()->mediaRightTime() : 0;
        setSeekTime(m->mediaOriginTime() + m->mediaRightTime() - m->mediaLeftTime() - 0.5 * length + 0.05);
        doubleClickedOnTransition(cell);
    } else if (clickCount == 1) {
        clickedOnTransition(cell);
    }
}

void ZVTrackContent::mouseClickedOnMaterial(const QPointF& p, int clickCount, ZVTrackMaterialView* cell) {
    if (!cell || !cell->materialModel()) {
        return;
    }
    resetTrackStatues();
    materialShadowView()->setFrame(cell->frame());
    materialShadowView()->show();
    auto it = materialViewDic_->find(currentKey_);
    // Moved to the end of its row's list to match raise(): the hit test goes backwards, so the
    // clip seen on top is also the one found first.
    if (it != materialViewDic_->end() && it->removeOne(cell)) {
        it->append(cell);
    }
    cell->raise();
    isClickedOnMaterial_ = true;
    currentDragView_ = cell;
    cell->setSelected(1);
    refreshMainTrackMaterialArray();

    // These values freeze the clip as it was at the press. Drags and releases work out each
    // position from them and the current pointer, so rounding doesn't add up over many moves, and
    // undo records take their earlier times from them. originLocation_ has its x in content
    // coordinates but its y in those of the visible area.
    originLocation_ = QPointF(p.x() + scrollOffsetX_, p.y());
    originFrame_ = cell->frame();
    currentDragLocation_ = QPointF(p.x() - originFrame_.x() + scrollOffsetX_, p.y());
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    pressOriginTime_ = m->mediaOriginTime();
    pressLeftTime_ = m->mediaLeftTime();
    pressRightTime_ = m->mediaRightTime();
    const qint64 row = rowIndexAtContentY(scrollOffsetY_ + p.y());
    if (row >= 0) {
        originIndex_ = row;
    }

    // A clip 100 points wide has 15-point grips, one 20 wide has 10-point grips. At the exact
    // middle of such a narrow clip both flags are set, and the routing then prefers the right end.
    const double e = std::min(0.5 * originFrame_.width(), kEdgeZone);
    const double ox = originLocation_.x();
    if (originFrame_.x() < ox && ox <= originFrame_.x() + e) {
        isDragViewLeft_ = true;
        materialShadowView()->hide();
    }
    if (originFrame_.right() - e <= ox && ox < originFrame_.right()) {
        isDragViewRight_ = true;
        materialShadowView()->hide();
    }
    draggedMaskView()->hide();

    if (clickCount == 2) {
        setSeekTime(m->mediaOriginTime() + 0.05);
        doubleClickedOnMaterial(cell);
    } else if (clickCount == 1) {
        clickedOnMaterialView(cell);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drag and release routing

void ZVTrackContent::mouseDragged(const QPointF& p) {
    if (panelOpen()) {
        return;
    }
    // A transition grip is tested first: the press left isClickedOnMaterial_ cleared for it, so
    // the marquee test below would otherwise take the drag.
    if (clickedPostion_ == TransitionGripBody || clickedPostion_ == TransitionGripLeft ||
        clickedPostion_ == TransitionGripRight) {
        transitionMouseDragged(p.x() + scrollOffsetX_);
        return;
    }
    if (!isMouseDowned_) {
        return;
    }
    if (!isClickedOnMaterial_) {
        selectedFrameMouseDragged(p);
        return;
    }
    // The clip may have been removed during the drag; the trim and move handlers below use
    // currentDragView_ without testing it again.
    if (!currentDragView_) {
        return;
    }
    const bool main = currentKey_ == kMainKey;
    if (isClickedOnZoomView_) {
        if (currentZoomView_ && isZoomViewRight_) {
            zoomViewRightDragged(p);
        } else if (currentZoomView_ && isZoomViewLeft_) {
            zoomViewLeftDragged(p);
        } else {
            zoomViewMouseDragged(p);
        }
    } else if (main && isDragViewRight_) {
        mainTrackRightDragged(p);
    } else if (main && isDragViewLeft_) {
        mainTrackLeftDragged(p);
    } else if (main) {
        mainTrackMouseDragged(p);
    } else if (isDragViewRight_) {
        commonTrackRightDragged(p);
    } else if (isDragViewLeft_) {
        commonTrackLeftDragged(p);
    } else {
        // Move first, then snap: the snap overwrites the start just put on the grid with the exact
        // edge of a neighbour.
        commonTrackMouseDragged(p);
        isShowLineMouseMoved(p);
    }
}

void ZVTrackContent::mainTrackTail() {
    if (currentDragView_) {
        currentDragView_->customUpdateTrackingAreas();
    }
    updateTransitionViewFrame();
}

void ZVTrackContent::mouseUp(const QPointF& p) {
    unsetCursor();
    if (!isMouseDowned_) {
        return;
    }
    isMouseDowned_ = false;
    draggedMaskView()->hide();
    materialShadowView()->hide();
    hiddenLeftLine();
    hiddenRightLine();
    // The next marquee gets a rectangle of its own.
    if (dragView_) {
        dragView_->hide();
        dragView_->deleteLater();
        dragView_ = nullptr;
    }
    if (panelOpen()) {
        return;
    }

    const bool main = currentKey_ == kMainKey;
    if (clickedPostion_ == TransitionGripBody || clickedPostion_ == TransitionGripLeft ||
        clickedPostion_ == TransitionGripRight) {
        transitionMouseUp();
    } else if (isClickedOnZoomView_ && currentZoomView_) {
        zoomViewMouseUp(p);
    } else if (isClickedOnMaterial_ && !currentDragView_) {
        // The clip went away while the button was down.
    } else if (isClickedOnMaterial_ && main && (isDragViewRight_ || isDragViewLeft_)) {
        // A trim has already packed the clips after it, so just the totals are recomputed: scene
        // times, then maxSeekTime_, then the content width that depends on it.
        isDragViewRight_ ? mainTrackRightUp(p) : mainTrackLeftUp(p);
        resetMainTrackSceneTime();
        resetMaxSeekTime();
        refreshContentFrame(maxSeekTime_ * secondWidth_);
        mainTrackTail();
        registerMouseRecord(std::exchange(pendingMainRecord_, nullptr));
    } else if (isClickedOnMaterial_ && main) {
        mainTrackMouseUp(p);
        refreshMainTrackMaterialArray();
        isMainTrackViewChanged_ = true;
        resetMainTrackMaterialView();
        resetMainTrackSceneTime();
        resetMaxSeekTime();
        refreshContentFrame(maxSeekTime_ * secondWidth_);
        mainTrackTail();
        // Taken after the packing, so that the record holds where the clip really ended up.
        if (const auto record = std::exchange(pendingMainRecord_, nullptr)) {
            const ZVTrackMaterialModelPtr& m = record->materialModel();
            record->setChangedOriginTime(m->mediaOriginTime());
            record->setChangedLeftTime(m->mediaLeftTime());
            record->setChangedRightTime(m->mediaRightTime());
            // This is a copy of the record's list: the starts filled in here reach the record
            // through setAttachedStarts below.
            auto attached = record->attachedStarts();
            for (auto& a : attached) {
                a.changedOriginTime = a.clip->mediaOriginTime();
            }
            record->setAttachedStarts(attached);
            registerMouseRecord(record);
        }
    } else if (isClickedOnMaterial_) {
        if (isDragViewRight_) {
            commonTrackRightUp(p);
        } else if (isDragViewLeft_) {
            commonTrackLeftUp(p);
        } else {
            commonTrackMouseUp(p);
        }
        stopAutoScroll();
        resetMaxSeekTime();
        refreshContentFrame(maxSeekTime_ * secondWidth_);
        if (currentDragView_) {
            if (canDrawPictures_) {
                currentDragView_->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
            }
            currentDragView_->updateSceneTimeline(currentDragView_->materialModel(), seekTime_);
            currentDragView_->customUpdateTrackingAreas();
        }
        clickedOnMaterialView(currentDragView_);
    } else if (isMarqueeShow_) {
        judgeHaveSelectedMaterialView();
        clickedOnMaterialView(currentDragView_);
        isMarqueeShow_ = false;
    } else {
        refreshSeekTime(p.x() + scrollOffsetX_);
    }
}

void ZVTrackContent::registerMouseRecord(const ZVTrackUndoModelPtr& record) {
    // Stored even when null, so that the member speaks of the latest call. Each of the three kinds
    // of record that mouse edits produce goes to its own register method, and a draft save is
    // scheduled for a record that isn't null.
    lastMouseUndoRecord_ = record;
    if (!record) {
        return;
    }
    switch (record->undoType()) {
    case UndoTypeChangeContent:
        registerChangeContent(std::static_pointer_cast<ZVUndoChangeContentModel>(record));
        break;
    case UndoTypeChangeTrack:
        registerChangeTrack(std::static_pointer_cast<ZVUndoChangeTrackModel>(record));
        break;
    case UndoTypeChangeZoom:
        registerChangeZoom(std::static_pointer_cast<ZVUndoChangeZoomModel>(record));
        break;
    default:
        break;
    }
    scheduleDraftSave();
}

std::shared_ptr<ZVUndoChangeContentModel> ZVTrackContent::pressContentRecord(bool inMainTrack) const {
    // The earlier times are what the press saved and the changed ones what the clip's record says
    // at the time of the call, so trims call this once their values are written. mainTrackMouseUp
    // calls it before moving anything, and mouseUp fills in the final values after packing.
    // currentDragView_ must not be null.
    auto record = std::make_shared<ZVUndoChangeContentModel>();
    record->setMaterialModel(currentDragView_->materialModel());
    record->setIsInMainTrack(inMainTrack);
    record->setPremierOriginTime(pressOriginTime_);
    record->setPremierLeftTime(pressLeftTime_);
    record->setPremierRightTime(pressRightTime_);
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    record->setChangedOriginTime(m->mediaOriginTime());
    record->setChangedLeftTime(m->mediaLeftTime());
    record->setChangedRightTime(m->mediaRightTime());
    return record;
}

// ---------------------------------------------------------------------------------------------------
// Moving clips

void ZVTrackContent::mainTrackMouseDragged(const QPointF& p) {
    // Just the dragged clip follows the pointer, over its neighbours; the order of the track is
    // settled on release. Positions left of 0 are held at 0.
    const double dx = p.x() + scrollOffsetX_ - originLocation_.x();
    moveTo(currentDragView_, std::max(0.0, originFrame_.x() + dx), secondWidth_);
}

QStringList ZVTrackContent::getTextTrackKeyArray() const {
    QStringList keys;
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        if (isAttachedTrackType(dataSourceArray_[i].trackType())) {
            keys.append(keyOf(i));
        }
    }
    return keys;
}

ZVTrackMaterialViewArray ZVTrackContent::orderTrackMaterialViewAt(const QStringList& keys) const {
    ZVTrackMaterialViewArray ordered;
    for (const QString& key : keys) {
        for (ZVTrackMaterialView* cell : materialViewDic_->value(key)) {
            // An insertion sort by x: the cell goes before the first one that starts further
            // right, so cells with the same x keep the order in which they were met.
            const auto at = std::find_if(ordered.cbegin(), ordered.cend(), [cell](const ZVTrackMaterialView* o) {
                return o->frame().x() > cell->frame().x();
            });
            ordered.insert(at - ordered.cbegin(), cell);
        }
    }
    return ordered;
}

ZVTrackMaterialViewArray ZVTrackContent::textViewArrayAtOrderedArray(const ZVTrackMaterialViewArray& ordered,
                                                                     const QRectF& frame) {
    ZVTrackMaterialViewArray out;
    for (ZVTrackMaterialView* cell : ordered) {
        const double x = cell->frame().x();
        // A clip belongs to the frame in which it starts, however far it runs beyond. The right
        // bound is excluded: of frames 100 to 150 and 150 to 200, a start at 150 counts for the
        // second one, so it doesn't move with both neighbours.
        if (frame.x() <= x && x < frame.x() + frame.width()) {
            out.append(cell);
        }
    }
    return out;
}

void ZVTrackContent::resetTextFrameAtArray(const ZVTrackMaterialViewArray& cells, double originalX, double currentX) {
    const double d = currentX - originalX;
    for (ZVTrackMaterialView* cell : cells) {
        moveTo(cell, cell->frame().x() + d, secondWidth_);
    }
    updateSceneTimelines(cells);
}

void ZVTrackContent::mainTrackMouseUp(const QPointF& p) {
    pendingMainRecord_ = nullptr;
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell || mainTrackMaterialArray_.isEmpty()) {
        return;
    }
    const double sw = secondWidth_;
    const double x0 = originFrame_.x();
    const double w0 = originFrame_.width();
    const double dx = p.x() + scrollOffsetX_ - originLocation_.x();
    // Where the pointer would put the clip's left edge; unlike the cell's frame it isn't rounded
    // to the grid or held at 0.
    const double L = x0 + dx;
    auto goBack = [&] {
        // The drag has already written a new start into the clip's record, so going back has to
        // restore it. pendingMainRecord_ stays null, and mouseUp then registers nothing.
        cell->materialModel()->setMediaOriginTime(pressOriginTime_);
        cell->refreshFrame();
    };
    if (-kMainTrackKeep <= dx && dx <= kMainTrackKeep) {
        goBack();
        return;
    }
    // Record, attached starts and the clips that ride along are gathered before the first move.
    // For the dragged clip its frame at the press counts, as its cell has since been dragged
    // elsewhere.
    auto record = pressContentRecord(true);
    const ZVTrackMaterialViewArray ordered = orderTrackMaterialViewAt(getTextTrackKeyArray());
    std::vector<ZVUndoChangeContentModel::AttachedStart> attached;
    for (const ZVTrackMaterialView* t : ordered) {
        attached.push_back({t->materialModel(), t->materialModel()->mediaOriginTime(), 0});
    }
    const ZVTrackMaterialViewArray own = textViewArrayAtOrderedArray(ordered, originFrame_);
    const qint64 index = currentDragIndex_;
    auto moveMain = [&](ZVTrackMaterialView* c, double x) {
        moveTo(c, x, sw);
        if (canDrawPictures_) {
            c->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
        }
    };

    // Travel of up to the clip's own width swaps it with the next clip. With the clip at 100, 80
    // wide, and a next one 50 wide, the next goes to 100 and the clip to 150. The last clip has
    // nothing to swap with and goes back.
    if (dx > kMainTrackKeep && dx <= w0) {
        if (index < 0 || index >= mainTrackMaterialArray_.size() - 1) {
            goBack();
            return;
        }
        ZVTrackMaterialView* next = mainTrackMaterialArray_[index + 1];
        const QRectF nextFrame = next->frame();
        const ZVTrackMaterialViewArray nextOwn = textViewArrayAtOrderedArray(ordered, nextFrame);
        moveMain(next, x0);
        moveMain(cell, x0 + next->frame().width());
        resetTextFrameAtArray(nextOwn, nextFrame.x(), next->frame().x());
        resetTextFrameAtArray(own, x0, cell->frame().x());
    } else {
        // Longer travel to the right, or travel to the left beyond the keep distance. To the
        // right, clips that start before L close up from x0: with A 0-100 dragged by 160 past B
        // 100-150 and C 150-250, B goes to 0, C to 50 and A to 150. To the left this loop finds
        // nothing, as the clips from index on start beyond L.
        double run = x0;
        for (qint64 i = std::max<qint64>(index, 0); i < mainTrackMaterialArray_.size(); ++i) {
            ZVTrackMaterialView* c = mainTrackMaterialArray_[i];
            if (c == cell || !(L > c->frame().x())) {
                continue;
            }
            const QRectF old = c->frame();
            const ZVTrackMaterialViewArray cOwn = textViewArrayAtOrderedArray(ordered, old);
            moveMain(c, run);
            run += c->frame().width();
            resetTextFrameAtArray(cOwn, old.x(), c->frame().x());
        }
        // To the left, clips that end after L make room by moving right by the dragged width, and
        // run ends at the place of the leftmost of them. With A 0-100, B 100-150 and C 150-250
        // dragged by -80, L is 70: B goes to 200, A to 100 and C to 0. After a move to the right
        // no earlier clip reaches L, so run stays.
        for (qint64 i = index - 1; i >= 0; --i) {
            ZVTrackMaterialView* c = mainTrackMaterialArray_[i];
            const QRectF old = c->frame();
            if (!(old.x() + old.width() > L)) {
                continue;
            }
            const ZVTrackMaterialViewArray cOwn = textViewArrayAtOrderedArray(ordered, old);
            run = old.x();
            moveMain(c, old.x() + w0);
            resetTextFrameAtArray(cOwn, old.x(), c->frame().x());
        }
        moveMain(cell, run);
        resetTextFrameAtArray(own, x0, cell->frame().x());
    }
    // Only the clips that moved are kept; their starts after the packing are filled in by the router.
    std::vector<ZVUndoChangeContentModel::AttachedStart> moved;
    for (const auto& a : attached) {
        if (a.clip->mediaOriginTime() != a.premierOriginTime) {
            moved.push_back(a);
        }
    }
    record->setAttachedStarts(moved);
    pendingMainRecord_ = record;
}

void ZVTrackContent::restoreAttachedStarts(const std::shared_ptr<ZVUndoChangeContentModel>& record, bool undo) {
    if (!record) {
        return;
    }
    // The stored times go in directly, not through moveTo, so no rounding to the grid changes
    // them. A clip that has no cell now is passed over.
    for (const auto& a : record->attachedStarts()) {
        ZVTrackMaterialView* cell = cellOfMaterial(a.clip);
        if (!cell) {
            continue;
        }
        a.clip->setMediaOriginTime(undo ? a.premierOriginTime : a.changedOriginTime);
        cell->refreshFrame();
        cell->updateSceneTimeline(a.clip, seekTime_);
    }
}

void ZVTrackContent::commonTrackMouseDragged(const QPointF& p) {
    const QRectF s = scrollView_->geometry();
    // Near the left or right end of the view the timeline scrolls instead, and this event doesn't
    // move the clip. To the left that needs something scrolled out; otherwise the clip could not
    // be dragged up to 0.
    if (scrollOffsetX_ > 0 && p.x() < s.x() + kAutoScrollMargin) {
        startAutoScroll(0);
        return;
    }
    if (p.x() > s.x() + s.width() - kAutoScrollMargin) {
        startAutoScroll(1);
        return;
    }
    if (isAutoScroll_) {
        stopAutoScroll();
    }
    qint64 h = rowIndexAtContentY(scrollOffsetY_ + p.y());
    if (h < 0) {
        h = contentItemArray_.size() - 1;
    }
    double y = originFrame_.y();
    if (h >= 0 && originIndex_ >= 0 && originIndex_ < dataSourceArray_.size() && h < dataSourceArray_.size()) {
        const quint64 t = dataSourceArray_[h].trackType();
        const quint64 v = dataSourceArray_[originIndex_].trackType();
        // A clip stays on the rows of its own type: the nearest one of them.
        qint64 target = t == v ? h : -1;
        // For a row of another type the loop takes the first matching row if the pointer's type is
        // smaller, else the last. That is the nearest one as long as rows stand in order of rising
        // type: with types 1, 3, 3, 5 a clip of type 3 goes to row 1 over type 1 and to row 2 over
        // type 5.
        for (qint64 i = 0; t != v && i < dataSourceArray_.size(); ++i) {
            if (dataSourceArray_[i].trackType() == v) {
                target = i;
                if (t < v) {
                    break;
                }
            }
        }
        if (target >= 0 && target < contentItemArray_.size()) {
            y = contentItemArray_[target]->frame().y();
        }
    }
    const double dx = p.x() + scrollOffsetX_ - originLocation_.x();
    moveTo(currentDragView_, originFrame_.x() + std::max(dx, -originFrame_.x()), secondWidth_);
    setCellY(currentDragView_, y);
}

void ZVTrackContent::isShowLineMouseMoved(const QPointF& p) {
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell) {
        return;
    }
    const double dx = p.x() + scrollOffsetX_ - originLocation_.x();
    const double L = originFrame_.x() + std::max(dx, -originFrame_.x());
    const double W = cell->frame().width();
    // Edges in points for the lines and in seconds for the record: a snapped clip starts exactly
    // where the other one starts or ends.
    double left = -1;
    double right = -1;
    double leftTime = 0;
    double rightTime = 0;
    // o and t are the other clip's x and width. The left edge looks at its end, then its start;
    // the right edge looks at its start, or at its end when both clips are equally wide and start
    // close together. With L 203 and an end at 200 the distance 3 is below 5, so the left line
    // stands at 200 and the clip takes that end time. Later clips overwrite earlier matches.
    auto compare = [&](double o, double t, double start, double end) {
        if (std::abs(o + t - L) < kSnapDistance) {
            left = o + t;
            leftTime = end;
        } else if (std::abs(o - L) < kSnapDistance) {
            left = o;
            leftTime = start;
        }
        if (std::abs(o - L) < kSnapDistance && t == W) {
            right = o + t;
            rightTime = end;
        } else if (std::abs(o - (L + W)) < kSnapDistance) {
            right = o;
            rightTime = start;
        }
    };
    for (const ZVTrackMaterialViewArray& cells : std::as_const(*materialViewDic_)) {
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            const ZVTrackMaterialModelPtr& m = cells[i]->materialModel();
            if (cells[i] != cell && m) {
                compare(cells[i]->frame().x(), cells[i]->frame().width(), m->mediaOriginTime(), m->timelineEnd());
            }
        }
    }
    // The start place is compared last, so it wins over any clip.
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    compare(originFrame_.x(), originFrame_.width(), pressOriginTime_, pressOriginTime_ + m->timelineLength());
    if (left < 0) {
        hiddenLeftLine();
    } else {
        showLeftLine(left);
        m->setMediaOriginTime(leftTime);
    }
    if (right >= 0 && rightTime - m->timelineLength() < 0) {
        right = -1; // the clip would start before the timeline does
    }
    if (right < 0) {
        hiddenRightLine();
    } else {
        // Written after the left edge, so when both edges found a match the right one decides the
        // start; both lines are shown.
        showRightLine(right);
        m->setMediaOriginTime(rightTime - m->timelineLength());
    }
    if (left >= 0 || right >= 0) {
        cell->refreshFrame();
    }
}

qint64 ZVTrackContent::setAddedTrackIndex(QList<ZVTrackCategoryModel> before, const QList<ZVTrackCategoryModel>& after,
                                          qint64 deletedTrackIndex) {
    // The old list is a copy, so the row that vanished can be taken out of it; what then differs
    // from the new list is the added row. With types 0, 3, 5 before and 0, 3, 3, 5 after, position
    // 2 differs and 2 is returned. 0 stands for none in both the argument and the result, as row 0
    // is the main track.
    if (deletedTrackIndex > 0 && deletedTrackIndex < before.size()) {
        before.removeAt(deletedTrackIndex);
    }
    for (qint64 i = 1; i < before.size() && i < after.size(); ++i) {
        if (before[i].trackType() != after[i].trackType()) {
            return i;
        }
    }
    return 0;
}

void ZVTrackContent::commonTrackMouseUp(const QPointF&) {
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell) {
        return;
    }
    qint64 k = rowIndexAtContentY(cell->frame().y());
    if (k < 0) {
        k = originIndex_;
    }
    if (k == originIndex_) {
        registerMouseRecord(pressContentRecord(false));
        return;
    }
    auto& dic = *materialViewDic_;
    qint64 deleted = 0;
    auto from = dic.find(keyOf(originIndex_));
    if (from != dic.end()) {
        from->removeAll(cell);
        if (from->isEmpty()) {
            dic.erase(from);
            deleted = originIndex_;
        }
    }
    dic[keyOf(k)].append(cell);
    // Copied before the next calls change the rows: the type of the row left and the comparison
    // that finds an added row need the old list.
    const QList<ZVTrackCategoryModel> before = dataSourceArray_;
    const quint64 leftType = before.value(originIndex_).trackType();
    const qint64 i = autoDeleteTrackWithIndex(originIndex_);
    autoAddTrackWithIndex(i);
    const qint64 added = setAddedTrackIndex(before, dataSourceArray_, deleted);
    // The row bookkeeping may have renumbered rows: name the row the clip is on now.
    qint64 toIndex = k;
    for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
        if (it->contains(cell)) {
            toIndex = it.key().toLongLong();
        }
    }
    currentKey_ = keyOf(toIndex);
    auto record = std::make_shared<ZVUndoChangeTrackModel>();
    record->setMaterialModel(cell->materialModel());
    record->setFromIndex(originIndex_);
    record->setToIndex(toIndex);
    record->setFromTime(pressOriginTime_);
    record->setToTime(cell->materialModel()->mediaOriginTime());
    record->setTrackType(leftType);
    record->setDeletedTrackIndex(deleted);
    record->setAddedTrackIndex(added);
    registerMouseRecord(record);
}

// ---------------------------------------------------------------------------------------------------
// Trimming clips

void ZVTrackContent::packMainTrackFrom(qint64 index, double start) {
    // In whole microseconds, start and length each converted once, as every other packing and the
    // engine count: a sum of seconds can truncate to a microsecond before the previous clip's end.
    int64_t run = toMicroseconds(start);
    for (qint64 i = std::max<qint64>(index, 0); i < mainTrackMaterialArray_.size(); ++i) {
        ZVTrackMaterialView* c = mainTrackMaterialArray_[i];
        c->materialModel()->setMediaOriginTime(toSeconds(run));
        c->refreshFrame();
        run += c->materialModel()->timelineLengthUs();
    }
}

// The length a main-track clip keeps when its start is pulled in by dx points (dx > 0).
double ZVTrackContent::leftShortenedLength(double dx) const {
    const ZVTrackMaterialModel& m = *currentDragView_->materialModel();
    const double w0 = originFrame_.width();
    // Travel is limited at both ends. At a width of 100, dx 30 leaves 70 points; dx 2 would leave
    // 98 but 96 is taken, so a shortening cuts at least 4; dx 150 leaves 4. The last min keeps the
    // rounding to the grid from making the clip longer than it was at the press.
    const double c = std::min(w0 - kMinimumWidth, dx);
    const double n = std::min(w0 - kMinimumWidth, w0 - c);
    return std::min(lengthAtWidth(n, secondWidth_, kMinimumWidth), (pressRightTime_ - pressLeftTime_) / rateOf(m));
}

// The length a main-track clip keeps when its end is pulled in to X (content points).
double ZVTrackContent::rightShortenedLength(double X) const {
    return lengthAtWidth(std::max(X - originFrame_.x(), kMinimumWidth), secondWidth_, kMinimumWidth);
}

// While a main-track clip is shortened, the span its release takes out goes to the preview as a
// selection to delete would: it decodes ahead the picture the trim brings under the playhead (a run
// from another file's key frame took longer than an edit may).
void ZVTrackContent::hintTrimmedSpan(double from, double to) {
    RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
    if (!vv) {
        return;
    }
    selectionHinted_ = {-1, -1}; // the selection's own hint goes again after the release
    rdVEPreviewHintSelection(vv, toMicroseconds(from), toMicroseconds(to));
}

void ZVTrackContent::mainTrackLeftDragged(const QPointF& p) {
    unsetCursor();
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const double sw = secondWidth_;
    const double X = p.x() + scrollOffsetX_;
    const double dx = X - originLocation_.x();
    const double x0 = originFrame_.x();
    const double w0 = originFrame_.width();
    // Lengthening is shown live: the start stays, the cut-in moves earlier and the following clips
    // are pushed along. Shortening shows just the mask and the preview hint; the clip's record is
    // changed on release by mainTrackLeftUp.
    if (dx < 0) {
        draggedMaskView()->hide();
        double len = lengthAtWidth(w0 - dx, sw);
        if (sourceLimitedOnMainTrack(m->materialType())) {
            len = std::min(len, pressRightTime_ / rateOf(*m));
        }
        setCutEndingAt(*m, pressRightTime_, len);
        m->setMediaOriginTime(pressOriginTime_);
        currentDragView_->refreshFrame();
        packMainTrackFrom(currentDragIndex_ + 1, packedEnd(*m));
        updateTransitionViewFrame();
    } else if (dx > 0) {
        draggedMaskView()->setFrame(QRectF(x0, originFrame_.y(), std::min(w0 - 2, X - x0), originFrame_.height()));
        draggedMaskView()->raise();
        draggedMaskView()->show();
        // The part cut away, as a span of the present timeline: a clip starting at 10 s, 4 s long,
        // of which 3 s are kept, hints 10 to 11.
        hintTrimmedSpan(pressOriginTime_,
                        pressOriginTime_ + (pressRightTime_ - pressLeftTime_) / rateOf(*m) - leftShortenedLength(dx));
    }
}

void ZVTrackContent::mainTrackLeftUp(const QPointF& p) {
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const double dx = p.x() + scrollOffsetX_ - originLocation_.x();
    // Lengthening was already written by the drag; a shortening starts from the press values
    // again, so an earlier drag the other way leaves no trace.
    if (dx > 0) {
        const double len = leftShortenedLength(dx);
        m->setMediaOriginTime(pressOriginTime_);
        setCutEndingAt(*m, pressRightTime_, len);
        currentDragView_->refreshFrame();
        packMainTrackFrom(currentDragIndex_ + 1, packedEnd(*m));
    }
    if (canDrawPictures_) {
        for (ZVTrackMaterialView* c : std::as_const(mainTrackMaterialArray_)) {
            c->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
        }
    }
    pendingMainRecord_ = pressContentRecord(true);
}

void ZVTrackContent::mainTrackRightDragged(const QPointF& p) {
    unsetCursor();
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const double sw = secondWidth_;
    const double X = p.x() + scrollOffsetX_;
    const double dx = X - originLocation_.x();
    const double x0 = originFrame_.x();
    const double w0 = originFrame_.width();
    double e = dx;
    // With e at 0 the clip returns to its length at the press under the mask, even after it was
    // lengthened earlier in the same drag; the release does the cutting.
    if (dx < 0) {
        draggedMaskView()->setFrame(QRectF(std::max(X, x0 + 2), originFrame_.y(), std::min(w0 - 2, x0 + w0 - X),
                                           originFrame_.height()));
        draggedMaskView()->raise();
        draggedMaskView()->show();
        e = 0;
        hintTrimmedSpan(m->mediaOriginTime() + rightShortenedLength(X),
                        m->mediaOriginTime() + (pressRightTime_ - pressLeftTime_) / rateOf(*m));
    } else if (dx > 0) {
        draggedMaskView()->hide();
    }
    // An unchanged length is taken from the saved times, not from the width, because going through
    // points and the grid could alter it.
    double len = e == 0 ? (pressRightTime_ - pressLeftTime_) / rateOf(*m) : lengthAtWidth(w0 + e, sw);
    if (sourceLimitedOnMainTrack(m->materialType())) {
        // Source left after the cut-in, in timeline seconds: a total of 10 s, a cut-in at 4 s and
        // rate 2 give at most 3 s.
        len = std::min(len, (m->mediaTotalTime() - pressLeftTime_) / rateOf(*m));
    }
    m->setMediaLeftTime(pressLeftTime_);
    m->setMediaRightTime(pressLeftTime_ + rateOf(*m) * len);
    currentDragView_->refreshFrame();
    packMainTrackFrom(currentDragIndex_ + 1, packedEnd(*m));
    updateTransitionViewFrame();
}

void ZVTrackContent::mainTrackRightUp(const QPointF& p) {
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const double X = p.x() + scrollOffsetX_;
    const double dx = X - originLocation_.x();
    if (dx < 0) {
        const double len = rightShortenedLength(X);
        m->setMediaLeftTime(pressLeftTime_);
        m->setMediaRightTime(pressLeftTime_ + rateOf(*m) * len);
        currentDragView_->refreshFrame();
        packMainTrackFrom(currentDragIndex_ + 1, packedEnd(*m));
    }
    if (canDrawPictures_) {
        currentDragView_->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
    }
    pendingMainRecord_ = pressContentRecord(true);
}

namespace {

// What a trim of another row's clip shows and commits for a pointer travel dx (points): the same
// for the drag and the release. Start and length are on the frame grid.
struct CommonTrim {
    double start = 0;  // seconds on the timeline
    double length = 0; // timeline seconds
};

// The left edge moves within the clip (4 points stay), not left of the visible area and, for clips
// held in their source, not before the cut-in's 0; the end stays.
CommonTrim commonLeftTrim(const ZVTrackMaterialModel& m, double dx, const QRectF& origin, double scrollX,
                          double pressOrigin, double pressLeft, double pressRight, double sw) {
    double h = std::min(origin.width() - kMinimumWidth, dx);
    h = std::max(h, scrollX - origin.x());
    if (sourceLimitedOnOtherRows(m.materialType())) {
        // This bound turns source seconds into points: with a cut-in at 2 s, rate 2 and 50 points
        // a second, the start can go back by 1 s, so h is at least -50.
        h = std::max(h, -pressLeft / rateOf(m) * sw);
    }
    // The start alone is rounded; the length is what remains up to the end as it was at the press,
    // so the right edge doesn't shift when the left one goes to the grid.
    const double end = pressOrigin + (pressRight - pressLeft) / rateOf(m);
    const double start = timeAtPosition(origin.x() + h, sw);
    return {start, end - start};
}

// The right edge moves with the start kept: 4 points stay and a clip held in its source ends with it.
CommonTrim commonRightTrim(const ZVTrackMaterialModel& m, double dx, const QRectF& origin, double pressOrigin,
                           double pressRight, double sw) {
    double e = std::max(dx, kMinimumWidth - origin.width());
    if (sourceLimitedOnOtherRows(m.materialType())) {
        // With 2 s of source left, rate 2 and 50 points a second the end can go out by 1 s, 50
        // points. The max below comes after this bound so that the minimum width is kept.
        e = std::min(e, (m.mediaTotalTime() - pressRight) / rateOf(m) * sw);
    }
    return {pressOrigin, lengthAtWidth(std::max(kMinimumWidth, origin.width() + e), sw, kMinimumWidth)};
}

} // namespace

void ZVTrackContent::commonTrackLeftDragged(const QPointF& p) {
    const CommonTrim t = commonLeftTrim(*currentDragView_->materialModel(), p.x() + scrollOffsetX_ - originLocation_.x(),
                                        originFrame_, scrollOffsetX_, pressOriginTime_, pressLeftTime_, pressRightTime_,
                                        secondWidth_);
    // A trim on these rows moves just the cell's frame; the clip's record keeps its values until
    // commonTrackLeftUp works out the same trim again and stores it.
    currentDragView_->setFrame(
        QRectF(t.start * secondWidth_, originFrame_.y(), t.length * secondWidth_, originFrame_.height()));
}

void ZVTrackContent::commonTrackLeftUp(const QPointF& p) {
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const CommonTrim t = commonLeftTrim(*m, p.x() + scrollOffsetX_ - originLocation_.x(), originFrame_, scrollOffsetX_,
                                        pressOriginTime_, pressLeftTime_, pressRightTime_, secondWidth_);
    m->setMediaOriginTime(t.start);
    setCutEndingAt(*m, pressRightTime_, t.length);
    currentDragView_->refreshFrame();
    registerMouseRecord(pressContentRecord(false));
}

void ZVTrackContent::commonTrackRightDragged(const QPointF& p) {
    const CommonTrim t = commonRightTrim(*currentDragView_->materialModel(), p.x() + scrollOffsetX_ - originLocation_.x(),
                                         originFrame_, pressOriginTime_, pressRightTime_, secondWidth_);
    currentDragView_->setFrame(
        QRectF(originFrame_.x(), originFrame_.y(), t.length * secondWidth_, originFrame_.height()));
}

void ZVTrackContent::commonTrackRightUp(const QPointF& p) {
    const ZVTrackMaterialModelPtr& m = currentDragView_->materialModel();
    const CommonTrim t = commonRightTrim(*m, p.x() + scrollOffsetX_ - originLocation_.x(), originFrame_,
                                         pressOriginTime_, pressRightTime_, secondWidth_);
    double right = pressLeftTime_ + t.length * rateOf(*m);
    // The length was rounded to the grid and may have gone a little past the source's end, so the
    // cut-out is capped once more.
    if (sourceLimitedOnOtherRows(m->materialType())) {
        right = std::min(right, m->mediaTotalTime());
    }
    m->setMediaRightTime(right);
    currentDragView_->refreshFrame();
    registerMouseRecord(pressContentRecord(false));
}

// ---------------------------------------------------------------------------------------------------
// Zoom segments

void ZVTrackMaterialView::bringZoomToFront(qint64 index) {
    // Markers and the clip's zoom list run in parallel, so both get the same move to the end:
    // index 0 of A, B, C gives B, C, A in each. If just one moved, a marker's index would name
    // another segment.
    if (index < 0 || index >= zoomViewArray_.size()) {
        return;
    }
    ZVTrackZoomView* marker = zoomViewArray_.takeAt(index);
    zoomViewArray_.append(marker);
    marker->raise();
    if (materialModel_ && materialModel_->media()) {
        auto& list = materialModel_->media()->zoomModelArrayRef();
        if (index < static_cast<qint64>(list.size())) {
            VEZoomModelPtr zoom = list[static_cast<size_t>(index)];
            list.erase(list.begin() + index);
            list.push_back(zoom);
        }
    }
    setZoomSelectedIndex(zoomViewArray_.size() - 1);
    syncOverlay();
}

void ZVTrackContent::zoomAddToTrackVideo(const VEMediaPtr& media) {
    if (!media) {
        return;
    }
    const qint64 selected = media->selectedZoom();
    if (selected < 0 || selected >= static_cast<qint64>(media->zoomModelArray().size())) {
        return;
    }
    const VEZoomModelPtr& z = media->zoomModelArray()[static_cast<size_t>(selected)];
    // With a handle the engine's segment is changed in place; without one it is added and the
    // handle kept, so the next call updates it instead of adding a second.
    if (z->hZoom()) {
        rdVEMediaUpdateZoom(media->hMedia(), z->hZoom(), ZVSecondsToMicroseconds(z->startTime()),
                            ZVSecondsToMicroseconds(z->durationTime()), z->rtZoom());
    } else if (media->hMedia()) {
        z->setHZoom(rdVEMediaAddZoom(media->hMedia(), ZVSecondsToMicroseconds(z->startTime()),
                                     ZVSecondsToMicroseconds(z->durationTime()), z->rtZoom()));
    }
}

void ZVTrackContent::mouseClickedOnZoomView(const QPointF& p, ZVTrackMaterialView* cell, qint64 zoomIndex) {
    if (!cell || zoomIndex < 0 || zoomIndex >= cell->zoomViewArray().size()) {
        return;
    }
    resetTrackStatues();
    // This puts the pressed marker last, after which zoomIndex may name another one; hence last()
    // below.
    cell->bringZoomToFront(zoomIndex);
    ZVTrackZoomView* marker = cell->zoomViewArray().last();
    isClickedOnMaterial_ = true;
    isClickedOnZoomView_ = true;
    currentDragView_ = cell;
    currentZoomView_ = marker;
    currentZoomModel_ = marker->zoomModel();

    originZoomFrame_ = marker->frame();
    // In the clip's own coordinates, as marker frames are; the drag handlers subtract the clip's x
    // in the same way.
    originZoomLocation_ = QPointF(p.x() + scrollOffsetX_, p.y() + scrollOffsetY_) - cell->frame().topLeft();
    const double e = std::min(0.5 * originZoomFrame_.width(), kEdgeZone);
    const double px = originZoomLocation_.x();
    const double zx = originZoomFrame_.x();
    const double zw = originZoomFrame_.width();
    if (zx < px && px <= zx + e) {
        isZoomViewLeft_ = true;
    }
    if (zx + zw - e <= px && px < zx + zw) {
        isZoomViewRight_ = true;
    }
    if (panelOpen() && cell->materialModel() && currentZoomModel_) {
        setSeekTime(cell->materialModel()->mediaOriginTime() + currentZoomModel_->startTime());
    }
    if (mDelegate_) {
        mDelegate_->trackContentClickedOnZoomView(this, cell);
    }
}

void ZVTrackContent::zoomViewMouseDragged(const QPointF& p) {
    if (!currentZoomView_) {
        return;
    }
    const double dz = p.x() + scrollOffsetX_ - currentDragView_->frame().x() - originZoomLocation_.x();
    const double cw = currentDragView_->frame().width();
    const QRectF& z = originZoomFrame_;
    // On a clip narrower than the segment the start bound wins: a segment starting before its clip
    // is refused by the engine and by the project file, while one running past the clip's end is not.
    double x = std::min(z.x() + dz, cw - z.width() - kZoomInset);
    // In a clip 100 points wide a 30-point segment can start from 2 to 68. In one 20 wide the
    // upper bound is -12, and this max brings it to 2.
    x = std::max(x, kZoomInset);
    currentZoomView_->setFrame(QRectF(x, z.y(), z.width(), z.height()));
}

void ZVTrackContent::zoomViewLeftDragged(const QPointF& p) {
    if (!currentZoomView_) {
        return;
    }
    const double dz = p.x() + scrollOffsetX_ - currentDragView_->frame().x() - originZoomLocation_.x();
    const QRectF& z = originZoomFrame_;
    // The right edge stays because x grows by what the width loses. For a segment at 20, 30 wide,
    // l runs from -18, the inset, to 26, which leaves 4 points.
    double l = std::min(z.width() - kMinimumWidth, dz);
    l = std::max(l, kZoomInset - z.x());
    currentZoomView_->setFrame(QRectF(z.x() + l, z.y(), z.width() - l, z.height()));
}

void ZVTrackContent::zoomViewRightDragged(const QPointF& p) {
    if (!currentZoomView_) {
        return;
    }
    const double dz = p.x() + scrollOffsetX_ - currentDragView_->frame().x() - originZoomLocation_.x();
    const double cw = currentDragView_->frame().width();
    const QRectF& z = originZoomFrame_;
    const double g = std::min(cw - z.width() - z.x() - kZoomInset, dz) + z.width();
    currentZoomView_->setFrame(QRectF(z.x(), z.y(), std::max(kMinimumWidth, g), z.height()));
}

void ZVTrackContent::zoomViewMouseUp(const QPointF&) {
    ZVTrackMaterialView* cell = currentDragView_;
    ZVTrackZoomView* marker = currentZoomView_;
    if (!cell || !marker || !currentZoomModel_) {
        return;
    }
    const double sw = secondWidth_;
    auto record = std::make_shared<ZVUndoChangeZoomModel>();
    record->setMaterialModel(cell->materialModel());
    record->setZoomIndex(cell->zoomViewArray().indexOf(marker));
    // The segment's record is untouched while dragging: it is the state before, exactly.
    record->setOriginZoomModel(currentZoomModel_);
    // Segment times count from the clip's start and are not put on the frame grid: rounding them
    // would take a segment held 2 points inside its clip past the clip's ends.
    const QRectF f = marker->frame();
    // A press without movement leaves the times as they were; dividing the frame by the scale
    // again could change them slightly.
    if (f != originZoomFrame_) {
        currentZoomModel_->setStartTime(f.x() / sw);
        currentZoomModel_->setDurationTime(f.width() / sw);
    }
    marker->customUpdateTrackingAreas();
    cell->updateZoomTimeline(currentZoomModel_);
    // The same object was given as the state before, so this relies on the record keeping copies,
    // and the first copy had to be taken before the new times were set.
    record->setChangedZoomModel(currentZoomModel_);
    registerMouseRecord(record);
}

// ---------------------------------------------------------------------------------------------------
// Marquee

void ZVTrackContent::selectedFrameMouseDragged(const QPointF& p) {
    const QPointF& c = eventLocation_;
    if (std::abs(c.x() - p.x()) <= kMarqueeDeadZone && std::abs(c.y() - p.y()) <= kMarqueeDeadZone) {
        isMarqueeShow_ = false;
        return;
    }
    findSelectedItems(drawSelectionFrameAtLocation(p));
    isMarqueeShow_ = true;
}

QRectF ZVTrackContent::drawSelectionFrameAtLocation(const QPointF& p) {
    if (!dragView_) {
        return {};
    }
    const QPointF& c = eventLocation_;
    double dx = p.x() - c.x();
    double dy = p.y() - c.y();
    const QSizeF b = scrollView_->size();
    // Travel is split by direction so that the rectangle has a positive size, and it is clipped to
    // the visible area. A press at 100, 80 and a pointer at 40, -20 give dx -60 and dy -100, held
    // to -80: the rectangle starts at 40, 0 and is 60 by 80.
    if (dx < 0 && dy < 0) {
        dx = std::max(dx, -c.x());
        dy = std::max(dy, -c.y());
        marqueeFrame_ = QRectF(c.x() + dx, c.y() + dy, -dx, -dy);
    }
    if (dx < 0 && dy >= 0) {
        dx = std::max(dx, -c.x());
        dy = std::min(dy, b.height() - c.y());
        marqueeFrame_ = QRectF(c.x() + dx, c.y(), -dx, dy);
    }
    if (dx >= 0 && dy < 0) {
        dx = std::min(dx, b.width() - c.x());
        dy = std::max(dy, -c.y());
        marqueeFrame_ = QRectF(c.x(), c.y() + dy, dx, -dy);
    }
    if (dx > 0 && dy > 0) {
        marqueeFrame_ = QRectF(c.x(), c.y(), std::min(dx, b.width() - c.x()), std::min(dy, b.height() - c.y()));
    }
    // The rectangle view lives in the clip layer, whose coordinates are the content's.
    dragView_->setFrame(marqueeFrame_.translated(scrollOffsetX_, scrollOffsetY_));
    return marqueeFrame_;
}

void ZVTrackContent::findSelectedItems(const QRectF& rect) {
    if (!dragView_ || (rect.width() == 0 && rect.height() == 0)) {
        return;
    }
    const QRectF r = rect.translated(scrollOffsetX_, scrollOffsetY_);
    for (const ZVTrackMaterialViewArray& cells : std::as_const(*materialViewDic_)) {
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            ZVTrackMaterialView* cell = cells[i];
            const bool hit = cell->frame().intersects(r);
            // Set both ways on each drag, so a clip that the shrinking rectangle no longer touches
            // loses its selection again. Touching in part is enough.
            cell->setSelected(hit ? 1 : 0);
            cell->setTransitionSelected(hit);
            cell->setZoomSelectedIndex(-1);
        }
    }
}

void ZVTrackContent::judgeHaveSelectedMaterialView() {
    for (const ZVTrackMaterialViewArray& cells : std::as_const(*materialViewDic_)) {
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            if (cells[i]->selected() != 0 || cells[i]->transitionSelected()) {
                // The break leaves just the row's loop: the topmost selected clip of each row is
                // taken in turn and the last such row visited decides. With nothing selected,
                // currentDragView_ stays as it was.
                currentDragView_ = cells[i];
                break;
            }
        }
    }
}
