/*
 * Sits between the toolbar, its zoom slider and the timeline panel as the delegate of all three:
 * toolbar commands go down to the panel, and clicks in the panel come back as lists of tool codes
 * for the toolbar to enable. The zoom is kept as a fraction of kMaxSecondWidth, and the panel gets
 * the product, the width of one second. Zoom buttons ask for new pictures through a restarting
 * timer, the slider asks when it is released. The timer and the two recording observers call back
 * into this object, so the destructor stops the one and removes the others.
 */
#include "timelineviews/ZVBottomMainView.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVEventFilterView.h"
#include "kit/ZVViewFrame.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVTrackRuler.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace N = zv::Notification;

ZVBottomMainView::ZVBottomMainView(QWidget* parent) : QWidget(parent) {
    contentView_ = new QWidget(this);
    auto* layout = new QVBoxLayout(contentView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolView_ = new BottomToolView(contentView_);
    trackMainView_ = new ZVTrackMainView(contentView_);
    layout->addWidget(toolView_);
    layout->addWidget(trackMainView_, 1);
    // The cover shares the content's cell, above it.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(contentView_, 0, 0);
    // The same cell as the content, so the layout stretches the cover over toolbar and timeline
    // alike. Widgets in one cell overlap by stacking order, hence the raise.
    stack->addWidget(filterView(), 0, 0);
    filterView()->raise();

    ZVViewFrame::setBackgroundColor(this, QColor(31, 31, 31));

    // startTimer() arms this after each zoom button step, and the handler runs once the steps have
    // paused for kZoomRestMs.
    delayTimer_.setInterval(kZoomRestMs);
    delayTimer_.setHandler([this] { redrawPictures(); });
    // 17.5 / 240 is about 0.073 and is multiplied by 240 again below, so the panel starts at 17.5
    // pixels per second. The slider gets the bare fraction.
    secondWidthScale_ = kStartScale;
    toolView_->setMDelegate(this);
    toolView_->sliderSize()->setPercentage(float(secondWidthScale_));
    toolView_->sliderSize()->setPDelegate(this);
    trackMainView_->setMDelegate(this);
    trackMainView_->setSecondWidth(secondWidthScale_ * kMaxSecondWidth);
    initNotification();
}

ZVBottomMainView::~ZVBottomMainView() {
    // The timer's handler captures this, so no tick may be left pending once the members are gone.
    stopTimer();
    // Removes by the same QObject pointer that initNotification() registered with; the observers'
    // lambdas capture this too.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<QObject*>(this));
}

ZVEventFilterView* ZVBottomMainView::filterView() {
    // filterView_ is a QPointer and turns null if the cover is deleted elsewhere; the next call
    // then makes a new hidden one with the event filter in place.
    if (!filterView_) {
        filterView_ = new ZVEventFilterView(this);
        filterView_->hide();
        // Lets eventFilter() see clicks on the cover before the cover handles them.
        filterView_->installEventFilter(this);
    }
    return filterView_;
}

void ZVBottomMainView::initNotification() {
    auto& nc = zv::NotificationCenter::defaultCenter();
    QObject* self = this;
    nc.addObserver(self, N::RecordViewStartNotification,
                   [this](const zv::NotificationEvent&) { recordViewStartNotification(); });
    nc.addObserver(self, N::RecordViewStopNotification,
                   [this](const zv::NotificationEvent&) { recordViewStopNotification(); });
}

// ---- The main window's calls ----

void ZVBottomMainView::refreshBottomView(std::function<void()> done) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    const auto& rows = pm.categoryArray();
    // The playhead comes back where the project was saved with it.
    const double playhead = ZVDocTime::seconds(quint64(std::max<qint64>(pm.projectModel().SeekTime, 0)));
    // The row list is built as a copy here, and done is handed over to the panel, which reports
    // the end of the load; this method does not call it itself.
    trackMainView_->loadCategoryArrayInSlices(QList<ZVTrackCategoryModel>(rows.begin(), rows.end()),
                                              pm.materialArrayDic(), std::move(done), playhead);
}

bool ZVBottomMainView::saveDocToDraft() {
    return trackMainView_->saveDocToDraft();
}

bool ZVBottomMainView::saveProjectAndConver() {
    return trackMainView_->saveProjectAndConver();
}

void ZVBottomMainView::closePopupWindows() {
    trackMainView_->contentView()->closeArchiveWC();
}

void ZVBottomMainView::resetViews() {
    // A tick still pending from an earlier zoom step would otherwise ask for pictures in the
    // middle of the reset.
    stopTimer();
    // Called directly, not as a notification, so a cover left from a recording goes away together
    // with isRecording_.
    recordViewStopNotification();
    secondWidthScale_ = kStartScale;
    toolView_->sliderSize()->setPercentage(float(secondWidthScale_));
    trackMainView_->setSecondWidth(secondWidthScale_ * kMaxSecondWidth);
    trackMainView_->refreshUIWithCategoryArray({}, {});
    // Dragging the slider switches picture drawing off, so a reset has to switch it on again for
    // the next project.
    trackMainView_->setCanDrawPictures(true);
    // After the load, whose clearing of the selection enables the tools of a click on blank.
    toolView_->setEnableArray({});
}

// ---- Recording ----

void ZVBottomMainView::recordViewStartNotification() {
    // eventFilter() lifts the cover only while this flag is set, so it changes together with the
    // cover's visibility.
    isRecording_ = true;
    // Raised at each start, since widgets added or raised in the meantime could lie above the
    // cover and still take clicks.
    filterView()->raise();
    filterView()->show();
}

void ZVBottomMainView::recordViewStopNotification() {
    // Whatever the stop carries (a file, an empty path, nothing), the recording is over.
    isRecording_ = false;
    filterView()->hide();
}

bool ZVBottomMainView::eventFilter(QObject* watched, QEvent* event) {
    // A recording can only run while its panel is open. A click on the cover after the panel has
    // gone means the recording ended without a word to us: the cover must not keep the timeline dead.
    if (watched == filterView_ && event->type() == QEvent::MouseButtonPress && isRecording_ &&
        ZVEditViewManager::sharedManager().editViewShowType() != EditViewShowTypeRecord) {
        recordViewStopNotification();
        // Returning true ends the event here: this click only lifts the cover and does not reach
        // the cover's own handler.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Toolbar commands ----

void ZVBottomMainView::bottomToolViewUndoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& model) {
    trackMainView_->undoActionWithModel(model);
}

void ZVBottomMainView::bottomToolViewRedoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& model) {
    trackMainView_->redoActionWithModel(model);
}

// The sender is ignored, here and in the commands below: the panel works out from its own
// selection which clip is meant.
void ZVBottomMainView::bottomToolViewDeleteAction(BottomToolView*, QObject*) {
    trackMainView_->deleteSelectedMaterialView();
}

void ZVBottomMainView::bottomToolViewEditAction(BottomToolView*, QObject*) {
    trackMainView_->editSelectedMaterialView();
}

void ZVBottomMainView::bottomToolViewSegmentationAction(BottomToolView*, QObject*) {
    trackMainView_->segmentationSelectedMaterialView();
}

void ZVBottomMainView::bottomToolViewTailorAction(BottomToolView*, QObject*) {
    trackMainView_->tailorSelectedMaterialView();
}

// Concerns a zoom on the main track's clip, not the timeline's scale: secondWidthScale_ stays as
// it is. The scale has its own commands further down.
void ZVBottomMainView::bottomToolViewScaleAction(BottomToolView*, QObject*) {
    trackMainView_->zoomMainTrackMaterialView();
}

void ZVBottomMainView::bottomToolViewMosaicAction(BottomToolView*, QObject*) {
    trackMainView_->mosaicSelectedMaterialView();
}

void ZVBottomMainView::bottomToolViewFreezeFrameAction(BottomToolView*, QObject*) {
    trackMainView_->freezeFrameSelectedMaterialView();
}

void ZVBottomMainView::bottomToolViewTtsAction(BottomToolView*, QObject*) {
    trackMainView_->ttsAction();
}

void ZVBottomMainView::bottomToolViewAsrAction(BottomToolView*, QObject*) {
    trackMainView_->asrAction();
}

void ZVBottomMainView::bottomToolViewExportAction(BottomToolView*, QObject*) {
    trackMainView_->exportAction();
}

// ---- Zoom ----

void ZVBottomMainView::bottomToolViewAdapteScaleAction(BottomToolView*, QObject*) {
    const double total = trackMainView_->trackTotalTime();
    ZVTrackContent* content = trackMainView_->contentView();
    const double width = content->width();
    // An empty timeline or a timeline not laid out yet has no scale that fits it.
    if (!(total > 0) || !(width > 0))
        return;
    // A short timeline fits only past the widest zoom: it gets the widest, and the zoom factor stays
    // the one shown, so that the next step out narrows the clips at once.
    const double fit = ZVTrackRuler::clampedSecondWidth(width / total);
    // Fit shows the project from its start, also at the scale that already fits it.
    const bool rescale = fit != trackMainView_->secondWidth();
    if (rescale) {
        // Turns the width of a second back into the fraction the slider and zoomStep() work with.
        // A 60 second project in a 1200 pixel view gives 20 pixels per second if the clamp leaves
        // it alone, and 20 / 240 is about 0.083.
        secondWidthScale_ = fit / kMaxSecondWidth;
        toolView_->sliderSize()->setPercentage(float(secondWidthScale_));
        // Keeps the playhead's place on screen: the scroll to the start comes after it.
        trackMainView_->setSecondWidth(fit);
    }
    // Ruler, scroll bar and content are each given the offset, so all three must go to zero
    // together or the ruler would no longer match the clips.
    trackMainView_->rulerView()->setOffsetX(0);
    content->scrollView()->horizontalScrollBar()->setValue(0);
    content->setScrollOffsetX(0);
    // Asked for last, when both the scale and the scroll position are final. Without a change of
    // scale only the scroll has moved.
    if (rescale) {
        content->redrawPictures();
    }
}

void ZVBottomMainView::zoomStep(double delta) {
    // Only the bound in the direction of travel is applied. A step of 0.02 is 4.8 pixels per
    // second: from the start scale one step up gives 22.3, while steps down run 0.073, 0.053,
    // 0.033, 0.013 and then stop at 0.
    secondWidthScale_ = delta < 0 ? std::max(secondWidthScale_ + delta, 0.0) : std::min(secondWidthScale_ + delta, 1.0);
    trackMainView_->setSecondWidth(secondWidthScale_ * kMaxSecondWidth);
    // The new width shows at once; only the pictures wait for the steps to end.
    startTimer();
}

void ZVBottomMainView::bottomToolViewScaleDownAction(BottomToolView*, QObject*) {
    zoomStep(-kScaleStep);
}

void ZVBottomMainView::bottomToolViewScaleUpAction(BottomToolView*, QObject*) {
    zoomStep(kScaleStep);
}

bool ZVBottomMainView::isDelayTimerRunning() const {
    return delayTimer_.isActive();
}

void ZVBottomMainView::startTimer() {
    // Each step starts the rest over.
    delayTimer_.start();
}

void ZVBottomMainView::stopTimer() {
    delayTimer_.stop();
}

void ZVBottomMainView::redrawPictures() {
    // One burst of steps gives one redraw, even if the timer would go on ticking.
    stopTimer();
    trackMainView_->redrawPictures();
}

// The slider's progress is the zoom fraction itself, so 0.5 gives 120 pixels per second. The
// slider is not set from here, as it already stands at this value.
void ZVBottomMainView::applySliderProgress(float progress) {
    secondWidthScale_ = progress;
    trackMainView_->setSecondWidth(double(progress * float(kMaxSecondWidth)));
}

void ZVBottomMainView::actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    applySliderProgress(progress);
}

void ZVBottomMainView::actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    applySliderProgress(progress);
    // No thumbnails while the slider moves: they are redrawn once on release.
    trackMainView_->setCanDrawPictures(false);
}

void ZVBottomMainView::actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    applySliderProgress(progress);
    // Goes straight to the panel with no rest period, since the release itself marks the end of
    // the movement.
    trackMainView_->redrawPictures();
}

// ---- Enable rules ----

std::optional<QList<int>> ZVBottomMainView::materialEnableList(quint64 type, bool inside, bool transitionSelected) {
    // A clip whose following transition is the selection offers only delete and edit (the transition's).
    if (transitionSelected && (type <= MaterialTypeText || type == MaterialTypeTransition))
        return QList<int>{0, 1};
    // Where a kind has two lists, having the playhead on the clip adds code 2, and for video,
    // sticker and picture-in-picture video also code 6. Text kinds have one list, because the
    // playhead makes no difference to them. A new kind needs a case here, or clicking it leaves
    // the tools of the previous click enabled.
    switch (type) {
    case MaterialTypeVideo:
        return inside ? QList<int>{0, 1, 2, 3, 4, 5, 6, 8} : QList<int>{0, 1, 3, 4, 5, 8};
    case MaterialTypePhoto:
        return inside ? QList<int>{0, 1, 2, 3, 4, 5} : QList<int>{0, 1, 3, 4, 5};
    case MaterialTypeSticker:
        return inside ? QList<int>{0, 1, 2, 3, 4, 5, 6} : QList<int>{0, 1, 3, 4, 5};
    case MaterialTypePIPVideo:
        return inside ? QList<int>{0, 1, 2, 3, 5, 6, 8} : QList<int>{0, 1, 3, 5, 8};
    case MaterialTypePIPPhoto:
    case MaterialTypePIPSticker:
        return inside ? QList<int>{0, 1, 2, 3, 5} : QList<int>{0, 1, 3, 5};
    case MaterialTypeTitle:
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
    case MaterialTypeText:
        return QList<int>{0, 1};
    case MaterialTypeEffect:
    case MaterialTypeFilter:
    case MaterialTypeOverlay:
        return inside ? QList<int>{0, 1, 2} : QList<int>{0, 1};
    case MaterialTypeMusic:
    case MaterialTypeVoice:
        return inside ? QList<int>{0, 1, 2, 8} : QList<int>{0, 1, 8};
    default:
        // Not the same as an empty list: nullopt makes the caller keep the toolbar's current list,
        // while an empty list would replace it.
        return std::nullopt;
    }
}

// Outside the range from EditViewShowTypeEdit to EditViewShowTypeMosaic the list is returned
// unchanged. The comparison relies on the clip panels having consecutive values.
QList<int> ZVBottomMainView::panelFilteredList(const QList<int>& list, quint64 panel) {
    if (panel < EditViewShowTypeEdit || panel > EditViewShowTypeMosaic)
        return list;
    // The remaining codes keep their order, and a list with none of the three codes comes out
    // equal to the input.
    QList<int> out;
    for (int code : list)
        if (code != ToolCodeDelete && code != ToolCodeSegmentation && code != ToolCodeFreezeFrame)
            out.append(code);
    return out;
}

void ZVBottomMainView::trackMainViewClickedOnMaterial(ZVTrackMainView* panel, ZVTrackMaterialView* cell) {
    if (!panel || !cell || !cell->materialModel())
        return;
    // Both ends of the clip count as on it.
    const double p = panel->seekTime() * panel->secondWidth();
    // The frame is in timeline pixels, which is why the playhead's seconds were multiplied by the
    // second's width. With the playhead at 10 s and 17.5 pixels per second p is 175, so a clip
    // from 100 to 175 still counts as under it.
    const QRectF frame = cell->frame();
    const bool inside = frame.x() <= p && p <= frame.x() + frame.width();
    if (auto list = materialEnableList(cell->materialModel()->materialType(), inside, cell->transitionSelected()))
        toolView_->setEnableArray(*list);
    const quint64 open = ZVEditViewManager::sharedManager().editViewShowType();
    // Filters what the toolbar now holds rather than the new list, so the rule also covers kinds
    // for which the old list was kept. Filtering only removes codes; they return when a later call
    // sets a full list.
    toolView_->setEnableArray(panelFilteredList(toolView_->enableArray(), open));
}

// Edit, tailor and mosaic run the click rule again, so the list is worked out afresh from the
// playhead and from the panel open at that moment.
void ZVBottomMainView::trackMainViewEditMaterialView(ZVTrackMainView* panel, ZVTrackMaterialView* cell) {
    trackMainViewClickedOnMaterial(panel, cell);
}

void ZVBottomMainView::trackMainViewTailorMaterialView(ZVTrackMainView* panel, ZVTrackMaterialView* cell) {
    trackMainViewClickedOnMaterial(panel, cell);
}

void ZVBottomMainView::trackMainViewMosaicMaterialView(ZVTrackMainView* panel, ZVTrackMaterialView* cell) {
    trackMainViewClickedOnMaterial(panel, cell);
}

// Shared by transitions and zoom markers, whose tools do not depend on the playhead. An open panel
// takes delete away, as panelFilteredList() does for clips, though here any panel counts.
void ZVBottomMainView::markerEnableList() {
    const bool noPanel = ZVEditViewManager::sharedManager().editViewShowType() == EditViewShowTypeNone;
    toolView_->setEnableArray(noPanel ? QList<int>{0, 1} : QList<int>{1});
}

void ZVBottomMainView::trackMainViewClickedOnTransition(ZVTrackMainView*, ZVTrackMaterialView*) {
    markerEnableList();
}

void ZVBottomMainView::trackMainViewClickedOnZoomView(ZVTrackMainView*, ZVTrackMaterialView*) {
    markerEnableList();
}

void ZVBottomMainView::trackMainViewZoomMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) {
    markerEnableList();
}

// With no clip selected, only the command that needs none stays enabled.
void ZVBottomMainView::trackMainViewClickedOnBlank(ZVTrackMainView*) {
    toolView_->setEnableArray({ToolCodeASR});
}

// Replaces the whole list, so tools left enabled by an earlier click on a single clip go away.
void ZVBottomMainView::trackMainViewSelectAll(ZVTrackMainView*) {
    toolView_->setEnableArray({ToolCodeDelete});
}
