/*
 * Joins the picture, the tool bar and the volume slider and drives them from notifications and a
 * few direct calls. The bar plays one of two sources: the shared timeline, or a preview video
 * holding a library item or the clip a tool is editing. Handlers change the picture first and then
 * give the bar its source, time and length; when a clip tool ends they return to the timeline.
 * Clip tools work in clip time, so timeline times are shifted by the clip's origin. Three crop-box
 * rules decide whether the box shows after a selection, a playhead move or full screen.
 */
#include "preview/ZVVideoMainView.h"

#include "data/VEMediaHelper.h"
#include "kit/VideoSlider.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackMaterialView.h"

using zv::NotificationCenter;
using zv::NotificationEvent;
namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {

// A missing key reads as 0. Single precision is coarse on long timelines: near 10000 seconds the
// steps are about 1 ms.
double secondsOf(const QVariantMap& info, const QString& key) {
    // the editor reads these as single-precision numbers
    return double(info.value(key).toFloat());
}

// A missing key or a value that cannot be converted gives an empty T, so a pointer comes back
// null.
template <typename T>
T valueOf(const QVariantMap& info, const QString& key) {
    return info.value(key).value<T>();
}

VEVirualVideo& shared() { return VEMediaManager::shareVirualVideo(); }

} // namespace

// ---- volume slider ----

ZVVolumeSliderView::ZVVolumeSliderView(QWidget* parent) : QWidget(parent) {
    slider_ = new LADSlider(this);
    // The slider works in percent; the hub divides by 100 before passing the volume on.
    slider_->setMinValue(0);
    slider_->setMaxValue(100);
    slider_->setAction([this](ZVCellSlider*) { sliderAction(); });
}

void ZVVolumeSliderView::setMFloatValue(double v) {
    mFloatValue_ = v;
    slider_->setDoubleValue(float(v));
}

void ZVVolumeSliderView::sliderAction() {
    if (volumeBlock_)
        volumeBlock_(float(slider_->doubleValue()));
}

// ---- hub ----

ZVVideoMainView::ZVVideoMainView(QWidget* parent) : QWidget(parent) { initView(); }

// The observers capture this, so a notification after destruction would call into a dead object.
// They were all filed under this, which lets one call remove them.
ZVVideoMainView::~ZVVideoMainView() { NotificationCenter::defaultCenter().removeObserver(this); }

// The children come first because the layout and the notification handlers use them without a null
// test.
void ZVVideoMainView::initView() {
    NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification, [this](const auto&) {
        updateGeometry();
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->update();
        update();
    });
    ZVViewFrame::setBackgroundColor(this, QColor(25, 25, 25));
    contentView_ = new ZVVideoContentView(this);
    contentView_->setMDelegate(this);
    toolView_ = new ZVVideoToolView(this);
    toolView_->setMDelegate(this);
    volumeSlider_ = new ZVVolumeSliderView(this);
    volumeSlider_->setAttribute(Qt::WA_StyledBackground);
    volumeSlider_->setStyleSheet(QStringLiteral("border-radius: 2px;"));
    volumeSlider_->hide();
    toolView_->setVolumeSettingBlock([this] {
        volumeSlider_->show();
        volumeSlider_->raise();
    });
    // Set before the volume block is attached, so the starting value is not sent back as a change.
    // A global volume of 0.8 puts the slider at 80.
    volumeSlider_->setMFloatValue(shared().globalVolume() * 100);
    volumeSlider_->setVolumeBlock([this](float v) { contentView_->controlTheVolume(v / 100.0); });
    setMouseTracking(true);
    layoutCustomView();
    initNotification();
}

// Picture on top, a 100 pixel bar below, the slider over the lower right. At 1000 by 600 the
// picture is 964 by 482 at (18, 18), the bar starts at y 500 and the slider stands at (931, 405).
// The maxima keep positions and sizes from going negative in a tiny window.
void ZVVideoMainView::layoutCustomView() {
    const int w = width(), h = height();
    contentView_->setGeometry(18, 18, std::max(0, w - 36), std::max(0, h - 118));
    toolView_->setGeometry(18, std::max(0, h - 100), std::max(0, w - 36), 100);
    volumeSlider_->setGeometry(std::max(0, w - 55 - 14), std::max(0, h - 95 - 100), 14, 100);
    volumeSlider_->slider()->setGeometry(volumeSlider_->rect());
}

void ZVVideoMainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVVideoMainView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // the slider closes as soon as the pointer leaves the preview area
    if (volumeSlider_->isVisible())
        volumeSlider_->hide();
}

void ZVVideoMainView::switchToTimeline(double seekTime) {
    toolView_->setTrackVirualVideo(&shared(), seekTime, trackTotalTime_);
}

void ZVVideoMainView::pauseTimeline(double seekTime) {
    toolView_->pauseTrackVirualVideo(&shared(), seekTime, trackTotalTime_);
}

void ZVVideoMainView::previewAt(double seekTime, double totalTime) {
    toolView_->setPreviewVirualVideo(contentView_->previewVirualVideo(), seekTime, totalTime);
}

void ZVVideoMainView::previewToolClipAt(double timelineSeconds) {
    // the single video holds the clip alone: its own times and its own length
    if (!toolModel_)
        return;
    // A clip that starts at 10 with the playhead at 12.5 shows its 2.5 second mark; a playhead
    // before the clip shows 0.
    previewAt(std::max(0.0, timelineSeconds - toolModel_->mediaOriginTime()), toolModel_->timelineLength());
}

// Half open: a clip from 5 with length 3 covers 5 up to but not including 8, so a clip starting at
// 8 does not share that instant with it.
bool ZVVideoMainView::playheadInside(const ZVTrackMaterialModel& m, double t) {
    const double origin = m.mediaOriginTime();
    return origin <= t && t < origin + m.timelineLength();
}

// A clip tool ended (done or cancel): the picture goes back to the timeline at its playhead.
void ZVVideoMainView::toolEnded(void (ZVVideoContentView::*action)(const VEMediaPtr&), const QVariantMap& info) {
    // The library handler ignores a path equal to this one. Clearing it lets the same file be
    // previewed again after the tool.
    currentPreviewPath_ = QString(QLatin1String(""));
    (contentView_->*action)(valueOf<VEMediaPtr>(info, K::trackMedia));
    switchToTimeline(secondsOf(info, K::trackSeekTime));
}

// A mosaic or de-logo region changed on the tool's clip: show it at the clip-relative time.
void ZVVideoMainView::regionEdited(void (ZVVideoContentView::*action)(const VEMediaPtr&), const QVariantMap& info) {
    (contentView_->*action)(valueOf<VEMediaPtr>(info, K::trackMedia));
    previewToolClipAt(secondsOf(info, K::trackSeekTime));
}

// Runs once, from initView; a second run would register the handlers again. They capture copies or
// this, since they outlive the method.
void ZVVideoMainView::initNotification() {
    auto& nc = NotificationCenter::defaultCenter();
    // Passes on the user info alone, so a handler registered this way does not see the event's
    // object.
    auto on = [this, &nc](const QString& name, std::function<void(const QVariantMap&)> fn) {
        nc.addObserver(this, name, [fn = std::move(fn)](const NotificationEvent& e) { fn(e.userInfo); });
    };

    // ---- the library ----
    on(N::sourceAddToPreview, [this](const QVariantMap& info) {
        const QString path = info.value(K::filePath).toString();
        // Choosing the item already shown must not load it again and send it back to the start.
        if (path == currentPreviewPath_)
            return;
        currentPreviewPath_ = path;
        auto m = VEMediaHelper::getLocalMediaInfo(path);
        if (!m)
            return;
        contentView_->addMaterialToPreviewVirualVideo(m);
        // Length of the used part: left 3 and right 10 give 7 seconds.
        previewAt(0, m->mediaRightTime() - m->mediaLeftTime());
    });
    on(N::sourceDeletePreview, [this](const QVariantMap& info) {
        contentView_->deletePreviewVirualVideo(info.value(K::filePath).toString());
        toolView_->deletePreviewVirualVideo();
        currentPreviewPath_ = QString(QLatin1String(""));
    });
    on(N::sourcePreview, [this](const QVariantMap&) {
        // playPauseAction toggles and state 1 is playing, so calling it during playback would
        // pause instead.
        if (toolView_->previewPlayState() != 1)
            toolView_->playPauseAction();
    });

    // ---- the timeline ----
    on(N::timelinePoint, [this](const QVariantMap& info) {
        currentPreviewPath_ = QString(QLatin1String(""));
        contentView_->showTrackVirualVideo();
        switchToTimeline(secondsOf(info, K::trackSeekTime));
    });
    on(N::timelineSlider, [this](const QVariantMap& info) {
        trackTotalTime_ = secondsOf(info, K::trackTotalTime);
        // The picture is given the total as well, because showCropBoxWithMedia refuses to show a
        // box while it is 0.
        contentView_->setTotalTime(trackTotalTime_);
        toolView_->setTotalTime(trackTotalTime_);
        if (trackTotalTime_ == 0)
            contentView_->hiddenCropBox();
    });
    on(N::TrackMaterialClicked, [this](const QVariantMap& info) {
        currentPreviewPath_ = QString(QLatin1String(""));
        trackTotalTime_ = secondsOf(info, K::trackTotalTime);
        contentView_->showTrackVirualVideo();
        toolView_->pauseTrackVirualVideo(&shared(), secondsOf(info, K::trackSeekTime), trackTotalTime_);
    });
    on(N::TrackMaterialShowCropBox, [this](const QVariantMap& info) {
        // The cell may travel as a QObject pointer or under its own type, so both are tried.
        auto* cell = qobject_cast<ZVTrackMaterialView*>(info.value(K::materialView).value<QObject*>());
        if (!cell)
            cell = valueOf<ZVTrackMaterialView*>(info, K::materialView);
        cropBoxRuleA(cell, secondsOf(info, K::trackSeekTime));
    });
    on(N::TrackMaterialHiddenCropBox, [this](const QVariantMap&) {
        // Dropping the cell keeps cropBoxRuleB from showing the box again at the next playhead
        // move.
        contentView_->setMaterialView(nullptr);
        contentView_->hiddenCropBox();
    });
    // ---- captions ----
    auto cellOf = [](const QVariant& v) {
        auto* cell = qobject_cast<ZVTrackMaterialView*>(v.value<QObject*>());
        return cell ? cell : v.value<ZVTrackMaterialView*>();
    };
    on(N::ShowTextSetsNotification,
       [this, cellOf](const QVariantMap& info) { contentView_->configText(cellOf(info.value(K::materialView))); });
    // A missing index reads as 0 and so picks the first cell; one outside the list is ignored.
    auto subtitleCell = [this, cellOf](const QVariantMap& info) {
        const QVariantList cells = info.value(K::materialViewArray).toList();
        const int index = info.value(K::subtitleIndex).toInt();
        if (index >= 0 && index < cells.size())
            contentView_->configText(cellOf(cells[index]));
    };
    on(N::AddSubtitleViewShowedNotification, subtitleCell);
    on(N::AddSubtitleBeginEditingNotification, subtitleCell);
    on(N::SubtitleChangeMotionInEditNotification, [this](const QVariantMap& info) {
        if (!info.contains(K::subtitleModel))
            return;
        // The clip whose pieces the overlay edits: the clip cell may have been let go meanwhile (a
        // double click on the cell opens the text page and then drops the crop box's cell).
        ZVTrackMaterialModelPtr clip = contentView_->subtitleView()->editedClip();
        if (!clip && contentView_->materialView())
            clip = contentView_->materialView()->materialModel();
        // clip can still be null here, when the overlay edits nothing and no cell is selected.
        contentView_->subtitleChangeMotionInEdit(clip);
    });
    on(N::EditDynamicClickedNotification, [this](const QVariantMap& info) {
        toolView_->editDynamicPlayAction(secondsOf(info, K::seekTime), info.value(K::isNeedPlay).toBool());
    });

    // ---- crop ----
    on(N::TailorCropBoxChangedNotification, [this](const QVariantMap& info) {
        contentView_->tailorCropBoxChanged(valueOf<VEMediaPtr>(info, K::trackMedia),
                                           info.value(K::mediaSize).toSizeF(), info.value(K::clipFrame).toRectF());
    });
    on(N::TailorCancelActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::tailorCancelAction, info); });
    on(N::TailorDoneActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::tailorDoneAction, info); });
    // Serves crop and zoom alike. The time is already counted from the clip's start, so unlike
    // previewToolClipAt nothing is subtracted.
    auto toolTimeChanged = [this](const QVariantMap& info) {
        auto m = valueOf<ZVTrackMaterialModelPtr>(info, K::materialModel);
        const double t = secondsOf(info, K::seekTime);
        contentView_->tailorTimeLineChanged(t);
        if (m)
            previewAt(t, m->timelineLength());
    };
    on(N::TailorTimeLineChangedNotification, toolTimeChanged);

    // ---- zoom ----
    on(N::ZoomCropBoxChangedNotification, [this](const QVariantMap& info) {
        contentView_->zoomCropBoxChanged(valueOf<VEMediaPtr>(info, K::trackMedia), info.value(K::mediaSize).toSizeF(),
                                         info.value(K::clipFrame).toRectF());
    });
    on(N::ZoomCancelActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::zoomCancelAction, info); });
    on(N::ZoomDoneActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::zoomDoneAction, info); });
    on(N::ZoomAddToVideoNotification, [this](const QVariantMap& info) {
        currentPreviewPath_ = QString(QLatin1String(""));
        // The zoom goes into the video first, then the bar is moved to the clip time that shows
        // it.
        contentView_->zoomAddToTrackVideo(valueOf<VEMediaPtr>(info, K::trackMedia));
        previewToolClipAt(secondsOf(info, K::trackSeekTime));
    });
    on(N::ZoomTimeLineChangedNotification, toolTimeChanged);

    // ---- mosaic and de-logo ----
    on(N::MosaicAddActionNotification,
       [this](const QVariantMap& info) { regionEdited(&ZVVideoContentView::mosaicAddToPreviewVideo, info); });
    on(N::DeLogoAddActionNotification,
       [this](const QVariantMap& info) { regionEdited(&ZVVideoContentView::deLogoAddToPreviewVideo, info); });
    on(N::MosaicDeleteActionNotification,
       [this](const QVariantMap& info) { regionEdited(&ZVVideoContentView::deleteMosicAtPreviewView, info); });
    on(N::MosaicCropBoxChangedNotification, [this](const QVariantMap& info) {
        contentView_->mosaicCropBoxChanged(info.value(K::mediaSize).toSizeF(), info.value(K::clipFrame).toRectF(),
                                           valueOf<VEMediaPtr>(info, K::trackMedia));
    });
    on(N::MosaicCancelActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::mosaicCancelAction, info); });
    on(N::MosaicDoneActionNotification,
       [this](const QVariantMap& info) { toolEnded(&ZVVideoContentView::mosaicDoneAction, info); });

    // ---- the recorder ----
    on(N::RecordViewStartNotification, [this](const QVariantMap&) {
        // a recording runs over the timeline: leave a single item first
        if (!toolView_->isTrack()) {
            currentPreviewPath_ = QString(QLatin1String(""));
            contentView_->showTrackVirualVideo();
            switchToTimeline(shared().seekTime());
        }
        // Toggling a timeline that already plays would stop it just as the recording starts.
        if (toolView_->trackPlayState() != 1)
            toolView_->playPauseAction();
        toolView_->setIsRecording(true);
    });
    on(N::RecordViewStopNotification, [this](const QVariantMap&) {
        toolView_->setIsRecording(false);
        toolView_->stopAction();
    });
}

// ---- the shell's direct calls ----

void ZVVideoMainView::showClipForTool(const QVariantMap& info,
                                      void (ZVVideoContentView::*initShow)(const VEMediaPtr&)) {
    auto m = valueOf<ZVTrackMaterialModelPtr>(info, K::materialModel);
    if (!m)
        return;
    // Kept for previewToolClipAt, which needs the clip's origin and length while the tool is open.
    toolModel_ = m;
    const double t = secondsOf(info, K::seekTime) - m->mediaOriginTime();
    // The clip goes into the preview video before the tool's own setup runs on its media, and the
    // bar takes that video last.
    contentView_->addTrackMaterialToPreview(m, t);
    (contentView_->*initShow)(m->media());
    previewAt(t, m->timelineLength());
}

void ZVVideoMainView::tailorViewShowNotification(const QVariantMap& info) {
    showClipForTool(info, &ZVVideoContentView::tailorViewInitShow);
}

void ZVVideoMainView::zoomViewShowNotification(const QVariantMap& info) {
    showClipForTool(info, &ZVVideoContentView::zoomViewInitShow);
}

void ZVVideoMainView::mosaicViewShowNotification(const QVariantMap& info) {
    showClipForTool(info, &ZVVideoContentView::mosaicViewInitShow);
}

// ---- crop-box rules ----

void ZVVideoMainView::cropBoxRuleA(ZVTrackMaterialView* cell, double t) {
    // Applies when a clip is selected. During playback it returns at once, leaving the earlier
    // cell and media selected.
    if (toolView_->trackPlayState() == 1)
        return;
    contentView_->setMaterialView(cell);
    const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
    contentView_->setMedia(m ? m->media() : nullptr);
    if (!cell || !m) {
        contentView_->hiddenCropBox();
        return;
    }
    // A selected caption piece wins over the clip's picture. With a transition selected and no
    // piece, neither call runs and the box stays as it was.
    const auto& pieces = m->subtitleArray();
    if (!pieces.empty() && m->selectedSubtitle() >= 0 && m->selectedSubtitle() < qint64(pieces.size()))
        contentView_->showCropBoxWithSubtitleModel(pieces[size_t(m->selectedSubtitle())]);
    else if (!cell->transitionSelected())
        contentView_->showCropBoxWithMedia(m->media());
    // Checked last, because the calls above show the box whatever the time. The cell stays
    // selected, so cropBoxRuleB can show the box when the playhead comes back.
    if (!playheadInside(*m, t))
        contentView_->hiddenCropBox();
}

// Rechecks the remembered cell after a playhead move or a change of play state. The box stays for
// a clip whose piece list is empty or whose index is past its end; with three pieces and index 1
// the code runs on to the hide below.
void ZVVideoMainView::cropBoxRuleB(double t) {
    ZVTrackMaterialView* cell = contentView_->materialView();
    const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
    if (m && !cell->transitionSelected() && playheadInside(*m, t)) {
        if (m->media() && m->media()->hMedia())
            contentView_->showCropBoxWithMedia(m->media());
        const auto& pieces = m->subtitleArray();
        if (pieces.empty() || m->selectedSubtitle() >= qint64(pieces.size()))
            return;
    }
    contentView_->hiddenCropBox();
}

// Used on leaving full screen. It looks neither at a selected transition nor at caption pieces,
// and a clip without media still ends with a hidden box, since showCropBoxWithMedia hides it for
// null.
void ZVVideoMainView::cropBoxRuleC(double t) {
    ZVTrackMaterialView* cell = contentView_->materialView();
    const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
    if (m && playheadInside(*m, t))
        contentView_->showCropBoxWithMedia(m->media());
    else
        contentView_->hiddenCropBox();
}

// ---- delegates ----

void ZVVideoMainView::videoContentViewMouseDown(ZVVideoContentView*, QMouseEvent*) { pauseTimeline(shared().seekTime()); }

void ZVVideoMainView::videoToolViewTrackPlayStateChanged(ZVVideoToolView* bar, PlayState s) {
    if (s == 1)
        contentView_->hiddenCropBox();
    else
        cropBoxRuleB(bar->seekTime());
}

// A moving playhead can leave or enter the selected clip, so the box is judged again at the new
// time.
void ZVVideoMainView::videoToolViewSeekTimeChanged(ZVVideoToolView*, double t) { cropBoxRuleB(t); }

void ZVVideoMainView::videoToolViewIsEnterFullScreen(ZVVideoToolView* bar, bool entering) {
    if (entering)
        contentView_->hiddenCropBox();
    else
        cropBoxRuleC(bar->seekTime());
}
