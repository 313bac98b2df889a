// Where clicks on clips, transitions and zoom segments and seeks on the ruler put the playhead, and
// which editing panel they ask for, by the open panel and the clip's kind.
#include "timelineviews/ZVTrackMainView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "engine/include/rdve.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackMaterialView.h"

namespace {
// How far inside a clip the playhead goes when a rule moves it into the clip.
constexpr double kInside = 0.05;

// Read live at each call. A handler that has already posted a panel request may see another value
// here, so clickStart takes it once for a whole click, while cropBoxTail asks again at the end.
quint64 openPanel() {
    return ZVEditViewManager::sharedManager().editViewShowType();
}

// A clip's span on the timeline; its end counts the clip's speed, as its cell and the engine do.
struct Span {
    double origin = 0;
    double end = 0;
    quint64 type = 0;
};

// Takes the model for granted: test materialModel() before calling. The numbers are copies, so a
// clip changed afterwards needs a new Span.
Span spanOf(const ZVTrackMaterialView* cell) {
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    return {m->mediaOriginTime(), m->timelineEnd(), m->materialType()};
}

bool isTextKind(quint64 t) {
    return t == MaterialTypeText || t == MaterialTypeTitle;
}

bool isSubtitleKind(quint64 t) {
    return t == MaterialTypeSubtitle || t == MaterialTypeSpeechSubtitle;
}
} // namespace

// Takes seconds and hands the engine microseconds. While the preview is held nothing happens at
// all, and even the stored seek time stays as it was. Without an engine handle the time is still
// stored.
void ZVTrackMainView::engineSeek(double t, bool seek2) {
    VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
    if (vv.previewHeld()) {
        return;
    }
    if (RDVE_HANDLE h = vv.hVirualVideo()) {
        const int64_t us = ZVTrackGeometry::toMicroseconds(t);
        seek2 ? rdVEPreviewSeek2(h, us, 0) : rdVEPreviewSeek(h, us);
    }
    vv.setSeekTime(t);
}

// A clip has something to frame once the engine has opened its medium, or when it carries at least
// one subtitle piece.
bool ZVTrackMainView::showsCropBox(const ZVTrackMaterialView* cell) {
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    return m && ((m->media() && m->media()->hMedia()) || !m->subtitleArray().empty());
}

// Last step of a selection. The cell kept in currentSelectedView_ is what
// trackRulerSeekTimeChanged later refreshes the crop box for, so a clip with nothing to frame
// clears it too. A text clip whose box is merely hidden stays the selected one.
void ZVTrackMainView::cropBoxTail(ZVTrackMaterialView* cell, double t, double total, bool hideForTextKinds) {
    if (!cell || !cell->materialModel() || !showsCropBox(cell)) {
        postTrackMaterialHiddenCropBoxNotification();
        currentSelectedView_ = nullptr;
        return;
    }
    currentSelectedView_ = cell;
    const quint64 type = cell->materialModel()->materialType();
    // Text and subtitle pieces are placed by their own panels, never by the preview's crop box.
    if (hideForTextKinds && openPanel() != EditViewShowTypeNone && (isTextKind(type) || isSubtitleKind(type)))
        postTrackMaterialHiddenCropBoxNotification();
    else
        postTrackMaterialShowCropBoxNotification(cell, t, total);
}

// Copies the content's playhead into the panel before any rule moves it, and returns time, end and
// open panel as they were at the click. The handlers branch on this copy, so their own
// notifications can't switch the branch halfway.
ZVTrackMainView::ClickStart ZVTrackMainView::clickStart(ZVTrackContent* content) {
    const ClickStart start{content->seekTime(), content->maxSeekTime(), openPanel()};
    setSeekTime(start.t);
    return start;
}

// Both calls get the caller's t, so a handler that moves the playhead has to update t as well as
// call setSeekTime.
void ZVTrackMainView::clickTail(ZVTrackMaterialView* cell, double t, double total, bool hideForTextKinds) {
    postTrackMaterialClickedNotification(t, total);
    cropBoxTail(cell, t, total, hideForTextKinds);
}

// A seek on the content drops the selection first, so later ruler seeks no longer bring the crop
// box back. It uses the engine's plain seek, the ruler the second form.
void ZVTrackMainView::trackContentSeekTimeChanged(ZVTrackContent*, double t) {
    currentSelectedView_ = nullptr;
    setSeekTime(t);
    engineSeek(t, false);
    postTimelinePointNotification(t);
    postTrackMaterialHiddenCropBoxNotification();
    if (mDelegate_)
        mDelegate_->trackMainViewClickedOnBlank(this);
}

// Takes over the content's time and announces it, without an engine seek and without touching the
// selection.
void ZVTrackMainView::trackContentPauseTrackVideo(ZVTrackContent* content, ZVTrackMaterialView*) {
    setSeekTime(content->seekTime());
    postTrackMaterialClickedNotification(content->seekTime(), content->maxSeekTime());
}

void ZVTrackMainView::trackContentClickedOnMaterial(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    if (mDelegate_)
        mDelegate_->trackMainViewClickedOnMaterial(this, cell);
    auto [t, total, p] = clickStart(content);
    if (cell && cell->materialModel()) {
        const Span s = spanOf(cell);
        // These panels jump to the clip's start wherever the playhead was: for a clip from 4 to 10
        // s it lands on 4.05. The clip's kind then decides which panel is asked for.
        if (p == EditViewShowTypeEdit || p == EditViewShowTypeText || p == EditViewShowTypeAddSubtitle) {
            t = s.origin + kInside;
            setSeekTime(t);
            if (isTextKind(s.type))
                postShowTextSetsNotification(cell);
            else if (isSubtitleKind(s.type))
                content->postAddSubtitleViewShowNotification();
            else
                postVideoConfigView(cell);
        } else if (p == EditViewShowTypeTailor || p == EditViewShowTypeMosaic) {
            // Here a playhead already inside the clip stays. The last 0.05 s count as outside: for
            // a clip from 4 to 10 s, 9.9 is kept, while 9.97 goes to 4.05.
            if (t < s.origin || t > s.end - kInside) {
                t = s.origin + kInside;
                setSeekTime(t);
            }
            // Compares kinds by number, so the order of the material type values decides which
            // clips get the tailor and mosaic tools. The return skips clickTail: no click
            // notification is posted and the crop box is left alone.
            if (s.type <= MaterialTypeSticker || ZVTrackMaterialModel::isPIPKind(s.type)) {
                p == EditViewShowTypeTailor ? postTailorViewShowNotification(cell) : postMosaicViewShowNotification(cell);
                return;
            }
            s.type == MaterialTypeText ? postShowTextSetsNotification(cell) : postVideoConfigView(cell);
        } else if (p == EditViewShowTypeZoom) {
            // With the zoom panel open a click on a clip only takes over the content's time, which
            // clickStart has done already.
            return;
        }
    }
    // Reached with a null cell or a cell without a model too; cropBoxTail then hides the box and
    // clears the selection.
    clickTail(cell, t, total, true);
}

void ZVTrackMainView::trackContentClickedOnTransition(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    if (mDelegate_)
        mDelegate_->trackMainViewClickedOnTransition(this, cell);
    auto [t, total, p] = clickStart(content);
    if (cell && cell->materialModel()) {
        const Span s = spanOf(cell);
        if (p == EditViewShowTypeEdit || p == EditViewShowTypeText) {
            t = s.end - 1; // a second before the junction
            setSeekTime(t);
            postVideoConfigView(cell);
        } else if (p == EditViewShowTypeTailor || p == EditViewShowTypeMosaic) {
            // The tail is skipped on this path, so only the stored playhead moves and t can stay
            // as it is.
            setSeekTime(s.end - 1);
            postVideoConfigView(cell);
            return;
        } else if (p == EditViewShowTypeZoom) {
            return;
        }
    }
    // Passing false shows the crop box for text and subtitle clips even while a panel is open,
    // unlike a click on the clip itself.
    clickTail(cell, t, total, false);
}

// Opens the zoom panel only when some panel is open already. The playhead is settled before the
// notification, so whoever receives it finds a time within the clip: for a clip from 4 to 10 s, 10
// stays and 10.5 becomes 4.05.
void ZVTrackMainView::trackContentClickedOnZoomView(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    if (mDelegate_)
        mDelegate_->trackMainViewClickedOnZoomView(this, cell);
    if (openPanel() == EditViewShowTypeNone || !cell || !cell->materialModel())
        return;
    const double t = content->seekTime();
    setSeekTime(t);
    const Span s = spanOf(cell);
    if (t < s.origin || t > s.end)
        setSeekTime(s.origin + kInside);
    postZoomViewShowNotification(cell);
}

void ZVTrackMainView::trackContentEditMaterialView(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    if (!cell || !cell->materialModel())
        return;
    const double t = content->seekTime();
    const double total = content->maxSeekTime();
    setSeekTime(t);
    const Span s = spanOf(cell);
    // Judged once, from the time before any move; both ends of the clip count as inside.
    const bool outside = t < s.origin || t > s.end;
    // These kinds open their panel without moving the playhead, even when it stands outside the
    // clip.
    if (s.type == MaterialTypeFilter || s.type == MaterialTypeEffect || s.type == MaterialTypeOverlay) {
        postVideoConfigView(cell);
    } else if (isTextKind(s.type) || isSubtitleKind(s.type)) {
        if (outside)
            setSeekTime(s.origin + kInside);
        isTextKind(s.type) ? postShowTextSetsNotification(cell) : content->postAddSubtitleViewShowNotification();
        // Text and subtitle clips finish here, with the box hidden, instead of going through
        // cropBoxTail; currentSelectedView_ is therefore left unchanged.
        postTrackMaterialHiddenCropBoxNotification();
        postTrackMaterialClickedNotification(seekTime_, total);
        updateBottomToolStatus(content->currentDragView());
        return;
    } else if (cell->transitionSelected()) {
        // Looked at only after the kinds above, so a selected transition matters just for the
        // remaining kinds.
        postTransViewShowNotification(cell);
    } else {
        postVideoConfigView(cell);
        if (outside)
            setSeekTime(s.origin + kInside);
    }
    updateBottomToolStatus(content->currentDragView());
    // Sends seekTime_ rather than t, because the branch above may have moved the playhead into the
    // clip.
    postTrackMaterialClickedNotification(seekTime_, total);
    cropBoxTail(cell, t, total, false);
}

namespace {
enum class ClipTool { Tailor, Zoom, Mosaic };
}

// Common path of the three tool buttons: take over the content's time, pull it into the clip if it
// lies outside, then ask for the panel. The time has to be set before the notification goes out.
// Only zoom also tells the delegate.
static void openClipTool(ZVTrackMainView* panel, ZVTrackContent* content, ZVTrackMaterialView* cell, ClipTool tool) {
    if (!cell || !cell->materialModel())
        return;
    const double t = content->seekTime();
    panel->setSeekTime(t);
    const ZVTrackMaterialModelPtr& m = cell->materialModel();
    if (t < m->mediaOriginTime() || t > m->timelineEnd())
        panel->setSeekTime(m->mediaOriginTime() + kInside);
    switch (tool) {
    case ClipTool::Tailor:
        panel->postTailorViewShowNotification(cell);
        break;
    case ClipTool::Zoom:
        panel->postZoomViewShowNotification(cell);
        if (panel->mDelegate())
            panel->mDelegate()->trackMainViewZoomMaterialView(panel, cell);
        break;
    case ClipTool::Mosaic:
        panel->postMosaicViewShowNotification(cell);
        break;
    }
    panel->updateBottomToolStatus(content->currentDragView());
}

void ZVTrackMainView::trackContentTailorMaterialView(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    openClipTool(this, content, cell, ClipTool::Tailor);
}

void ZVTrackMainView::trackContentZoomMaterialView(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    openClipTool(this, content, cell, ClipTool::Zoom);
}

void ZVTrackMainView::trackContentMosaicMaterialView(ZVTrackContent* content, ZVTrackMaterialView* cell) {
    openClipTool(this, content, cell, ClipTool::Mosaic);
}

void ZVTrackMainView::trackRulerSeekTimeChanged(ZVTrackRuler*, double seekTime) {
    double t = seekTime;
    setSeekTime(t);
    ZVTrackContent* content = contentView();
    updateBottomToolStatus(content->currentDragView());
    const quint64 p = openPanel();
    ZVTrackMaterialView* s = content->currentDragView();
    const bool clipTool = p == EditViewShowTypeTailor || p == EditViewShowTypeZoom || p == EditViewShowTypeMosaic;
    if (s && s->materialModel() && clipTool) {
        // The clip tools show the selected clip alone: the playhead stays inside it.
        const Span span = spanOf(s);
        // A time before the clip goes just inside its start, a time after it just inside its end.
        // For a clip from 4 to 10 s, 3 becomes 4.05 and 12 becomes 9.95, so a drag past either end
        // rests at that end.
        if (t < span.origin) {
            t = span.origin + kInside;
            setSeekTime(t);
        }
        if (t > span.end) {
            t = span.end - kInside;
            setSeekTime(t);
        }
        // Runs after the limits, so the engine never gets a time outside the clip's span by way of
        // the ruler's raw value. The return below keeps the general timeline notification from
        // going out.
        engineSeek(t, true);
        p == EditViewShowTypeTailor ? postTailorTimeLineChangedNotification(s) : postZoomTimeLineChangedNotification(s);
        return;
    }
    engineSeek(t, true);
    postTimelinePointNotification(t);
    // Moves the crop box along with the playhead, but only when no panel is open and an earlier
    // click or edit left a selected cell.
    if (currentSelectedView_ && p == EditViewShowTypeNone)
        postTrackMaterialShowCropBoxNotification(currentSelectedView_, t, trackTotalTime_);
}
