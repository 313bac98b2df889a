// The clip tools' single-clip preview: while the crop, zoom or mosaic panel is open the selected
// timeline clip plays alone from a copy of its media, and each change of a panel is made on the
// copy (what the user watches) and on the clip's own media (the timeline).
#include "data/VEVirualVideo.h"
#include "preview/BaseVideoView.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVPreviewGeometry.h"
#include "preview/ZVVideoContentView.h"

#include <cmath>

namespace pv = zv::preview;

namespace {

// Drops the part below a microsecond instead of rounding: 1.5 s gives 1,500,000.
int64_t us(double seconds) { return int64_t(std::trunc(seconds * 1'000'000.0)); }

// A zoom box given inside the crop, as fractions of the whole frame.
SLIDE_RECT zoomInsideCrop(const SLIDE_RECT& crop, const SLIDE_RECT& zoom) {
    // With a crop from 0.2 to 0.8 across, w is 0.6, and a zoom from 0.25 to 0.75 becomes 0.35 to
    // 0.65 of the whole frame.
    const float w = crop.right - crop.left, h = crop.bottom - crop.top;
    return makeSlideRect(crop.left + zoom.left * w, crop.top + zoom.top * h, crop.left + zoom.right * w,
                         crop.top + zoom.bottom * h);
}

// A box on a tool's still frame (in its points) as fractions of that frame.
SLIDE_RECT slideOfFrame(const QRectF& r, QSizeF still) {
    // A frame without a size would mean dividing by zero; the whole frame is taken instead.
    if (!(still.width() > 0 && still.height() > 0))
        return makeSlideRect(0, 0, 1, 1);
    // On a still 640 points wide, a box from 160 to 480 gives 0.25 to 0.75. Nothing is clamped
    // here: a box reaching past the still gives values outside 0 to 1.
    return makeSlideRect(float(r.left() / still.width()), float(r.top() / still.height()),
                         float(r.right() / still.width()), float(r.bottom() / still.height()));
}

// The selected record, or null when the index lies outside the list; -1 is what the deletion below
// stores for an empty list. The list keeps ownership, so the pointer is good only while the record
// stays in it.
template <typename T>
T* selectedIn(std::vector<std::shared_ptr<T>>& list, qint64 index) {
    return index >= 0 && index < qint64(list.size()) ? list[size_t(index)].get() : nullptr;
}

} // namespace

void ZVVideoContentView::refreshPreviewLater() {
    if (previewVirualVideo_)
        pv::refreshLater(previewVirualVideo_->hVirualVideo(), this);
}

void ZVVideoContentView::refreshPreviewNow() {
    if (previewVirualVideo_)
        rdVEPreviewRefresh(previewVirualVideo_->hVirualVideo());
}

void ZVVideoContentView::refreshTrackLater() { pv::refreshLater(trackVirualVideo().hVirualVideo(), this); }

// Builds the single video's scene in steps: make the scene and its medium, hand the scene to the
// video, copy the clip's record onto the new medium, then apply looks, sound and timing. It is the
// step that sets `previewMedia_`, and the tool methods that edit the copy do nothing while that is
// null, so it has to succeed before a panel's changes can show.
void ZVVideoContentView::addTrackMaterialToPreview(const ZVTrackMaterialModelPtr& m, double seekTime) {
    if (!m || !m->media())
        return;
    cropBoxView_->hide();
    QString path = m->filePath();
    if (path.isEmpty())
        return;
    // A reversed clip plays its reversed file once there is one; until then the ordinary file is
    // used.
    const VEMediaPtr& clip = m->media();
    if (clip->isReverse() && !clip->reversePath().isEmpty())
        path = clip->reversePath();
    previewVideoView_->show();
    trackVideoView_->hide();
    emptyPreviewVirualVideo();
    // the old copy's medium went with its scene; the tools must not edit it
    previewMedia_.reset();
    createPreViewVirualVideo(previewVideoView_);
    if (!previewVirualVideo_ || !previewVirualVideo_->hVirualVideo())
        return;
    VEVirualVideo& single = *previewVirualVideo_;
    const RDVE_HANDLE h = single.hVirualVideo();

    const double left = m->mediaLeftTime(), right = m->mediaRightTime();
    auto scene = VEScene::initWithStartTime(0, us(right) - us(left));
    // The size to fit is that of the cropped part: a 1920 by 1080 clip cropped from 0.25 to 0.75
    // across counts as 960 by 1080.
    const SLIDE_RECT c = clip->originClipRect();
    const SLIDE_RECT show = VEMedia::showMediaInVideo(
        QSizeF(m->width() * (c.right - c.left), m->height() * (c.bottom - c.top)), QSizeF(previewVideoView_->size()));
    const RDVE_MEDIA handle = rdVESceneAddMedia(scene->hScene(), path.toUtf8().constData());
    if (!handle) {
        // the engine refused the file: nothing to preview, and the scene is not left behind
        rdVEDeleteScene(scene->hScene());
        return;
    }
    rdVESetMediaShowRect(handle, show);
    rdVESetMediaDisplayMode(handle, 0);
    single.addScene(scene);
    // Whether the video took the scene is read from its scene set. A scene that is not there still
    // belongs to this method and is deleted here, and `previewMedia_` stays null.
    if (!single.hSceneSet().count(scene)) {
        rdVEDeleteScene(scene->hScene());
        return;
    }
    // The copy must carry the new handle: engine calls through `previewMedia_` then reach the
    // single video, while calls through the clip's own media reach the timeline.
    auto copy = clip->copyKeepingSound();
    copy->setHMedia(handle);
    previewMedia_ = copy;

    const VEMedia& p = *previewMedia_;
    // Each value is paired with the engine call that applies it. The medium has just been made, so
    // a value of 0 needs no call.
    const std::pair<qint64, int32_t (*)(RDVE_MEDIA, int32_t)> effects[] = {
        {p.videoRotate(), rdVESetMediaAnimationAngle},
        {p.videoFlip(), rdVESetMediaFlip},
        {p.contrast(), rdVESetMediaContrast},
        {p.saturability(), rdVESetMediaSaturation},
        {p.brightness(), rdVESetMediaBright},
        {p.tonality(), rdVESetMediaWhiteBalance},
        {p.sharpen(), rdVESetMediaSharp},
        {p.vignetting(), rdVESetMediaVignette},
        {p.beautyBlurIntensity(), rdVESetMediaBeautyBlurIntensity},
        {p.beautyBrightIntensity(), rdVESetMediaBeautyBrightIntensity},
        {p.beautyToneIntensity(), rdVESetMediaBeautyToneIntensity},
        {p.beautyThinFaceIntensity(), rdVESetMediaThinFaceIntensity},
        {p.beautyBigEyeIntensity(), rdVESetMediaBigEyeIntensity},
    };
    for (const auto& [value, setter] : effects)
        if (value != 0)
            setter(handle, int32_t(value));

    // The timeline's global volume scales the clip's own factor: 0.5 and 0.8 give 0.4. Muted or
    // split sound goes to 0 whatever the factors are, and with both at 1 no call is made.
    const double g = trackVirualVideo().globalVolume();
    if (p.audioMute() || p.audioSplit())
        rdVESetMediaFactor(handle, 0);
    else if (p.audioFactor() != 1 || g != 1)
        rdVESetMediaFactor(handle, float(g * p.audioFactor()));
    if (p.audioFadeIn() != 0 || p.audioFadeOut() != 0)
        rdVESetMediaFadeTime(handle, p.audioFadeIn(), p.audioFadeOut());
    if (p.audioEffect() != 0)
        rdVESetMediaAudioEffect(handle, int32_t(p.audioEffect()));
    if (p.audioNsLevel() != 0)
        rdVESetMediaAudioNsLevel(handle, p.audioNsLevel());

    // Speed shortens the time on the timeline but not the cut in the file: a cut from 2 to 8 s at
    // speed 2 lasts 3 s, while the cut stays 2 to 8 s. This length replaces the unscaled 6 s the
    // scene was made with.
    const double speed = clip->effectiveVideoSpeed();
    const int64_t length = us(right / speed - left / speed);
    rdVEUpdateSceneTimeline(scene->hScene(), 0, length);
    rdVESetMediaTimeLine(handle, 0, length);
    rdVESetMediaCutTime(handle, us(left), us(right));
    rdVESetMediaPlaySpeed(handle, speed);

    // The seek comes after timeline, cut and speed are set, because the time it is given is a
    // place in the finished scene.
    pv::showFirstFrame(h);
    rdVEPreviewSeek(h, pv::toEngineTime(seekTime));
    refreshPreviewLater();
}

// ---- crop ----

void ZVVideoContentView::tailorViewInitShow(const VEMediaPtr& t) {
    // The clip's media is only read here. The copy and the crop box both take its rectangle, so
    // that the box frames the picture the single video shows.
    if (!previewMedia_ || !t)
        return;
    rdVESetMediaClip(previewMedia_->hMedia(), t->clipRect());
    rdVESetMediaShowRect(previewMedia_->hMedia(), t->showRect());
    previewMedia_->setShowRect(t->showRect());
    refreshPreviewLater();
    cropBoxView_->setClipRect(pv::boxOfSlideRect(t->showRect(), pictureSize()));
}

void ZVVideoContentView::tailorCropBoxChanged(const VEMediaPtr& t, QSizeF still, const QRectF& frame) {
    if (!previewMedia_ || !t)
        return;
    // The one box serves twice: as fractions of the still it is the crop, and its size in points
    // is what is fitted to the picture below.
    const SLIDE_RECT crop = slideOfFrame(frame, still);
    previewMedia_->setOriginClipRect(crop);
    previewMedia_->setClipRect(crop);
    rdVESetMediaClip(previewMedia_->hMedia(), crop);
    const SLIDE_RECT s = VEMedia::showMediaInVideo(frame.size(), pictureSize());
    rdVESetMediaShowRect(previewMedia_->hMedia(), s);
    t->setOriginClipRect(previewMedia_->originClipRect());
    t->setClipRect(crop);
    rdVESetMediaClip(t->hMedia(), crop);
    // the clip keeps its centre and takes the new crop's fitted size times its scale
    const SLIDE_RECT r = t->showRect();
    // A clip shown from 0.2 to 0.6 has its centre at 0.4; with a fitted width of 1 and a scale of
    // 0.5 the half width is 0.25, so it now runs from 0.15 to 0.65. The copy takes the fitted size
    // without the scale.
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const float hw = t->scale() * (s.right - s.left) / 2, hh = t->scale() * (s.bottom - s.top) / 2;
    t->setShowRect(makeSlideRect(cx - hw, cy - hh, cx + hw, cy + hh));
    rdVESetMediaShowRect(t->hMedia(), t->showRect());
    refreshPreviewNow();
}

// Takes the clip's record as it stands and makes it the selection again, with the box drawn from
// it. No crop is put back here, so a crop that is to be undone must be restored in the record
// before this call.
void ZVVideoContentView::tailorCancelAction(const VEMediaPtr& t) {
    showTrackVirualVideo();
    if (!t)
        return;
    media_ = t;
    hMedia_ = t->hMedia();
    rtShow_ = t->showRect();
    cropBoxView_->setClipRect(pv::boxOfSlideRect(t->showRect(), pictureSize()));
    refreshTrackLater();
}

// There is nothing to store: `tailorCropBoxChanged` has written each step to the clip's own media
// already.
void ZVVideoContentView::tailorDoneAction(const VEMediaPtr&) { showTrackVirualVideo(); }

void ZVVideoContentView::tailorTimeLineChanged(double seekTime) {
    if (previewVirualVideo_)
        rdVEPreviewSeek(previewVirualVideo_->hVirualVideo(), pv::toEngineTime(seekTime));
}

// ---- zoom ----

void ZVVideoContentView::zoomViewInitShow(const VEMediaPtr& t) {
    if (!previewMedia_)
        return;
    VEZoomModel* z = selectedIn(previewMedia_->zoomModelArrayRef(), previewMedia_->selectedZoom());
    if (!z)
        return;
    // The copy gets no timed zoom from the engine. Its crop is narrowed to the zoom box instead,
    // so the zoomed area is seen at any moment; the timeline gets the real zoom with its start and
    // duration.
    rdVESetMediaClip(previewMedia_->hMedia(), zoomInsideCrop(previewMedia_->clipRect(), z->rtZoom()));
    rdVESetMediaShowRect(previewMedia_->hMedia(), previewMedia_->showRect());
    zoomAddToTrackVideo(t);
    refreshTrackLater();
}

void ZVVideoContentView::zoomCropBoxChanged(const VEMediaPtr& t, QSizeF still, const QRectF& frame) {
    if (!previewMedia_)
        return;
    VEZoomModel* z = selectedIn(previewMedia_->zoomModelArrayRef(), previewMedia_->selectedZoom());
    if (!z)
        return;
    const SLIDE_RECT zoom = slideOfFrame(frame, still);
    // The copy's record has to change first, since `zoomAddToTrackVideo` below takes the
    // rectangles from it.
    z->setOriginRtZoom(zoom);
    z->setRtZoom(zoom);
    rdVESetMediaClip(previewMedia_->hMedia(), zoomInsideCrop(previewMedia_->clipRect(), zoom));
    const QSizeF wh = pictureSize();
    const SLIDE_RECT s = VEMedia::showMediaInVideo(frame.size(), wh);
    rdVESetMediaShowRect(previewMedia_->hMedia(), s);
    cropBoxView_->setClipRect(pv::boxOfSlideRect(s, wh));
    previewMedia_->setShowRect(s);
    // The place in points: a left edge of 0.25 in a picture 640 points wide is 160.
    previewMedia_->setPoint_x(float(s.left * wh.width()));
    previewMedia_->setPoint_y(float(s.top * wh.height()));
    refreshTrackLater();
    zoomAddToTrackVideo(t);
    refreshPreviewNow();
}

void ZVVideoContentView::zoomCancelAction(const VEMediaPtr& t) {
    showTrackVirualVideo();
    if (!previewMedia_ || !t)
        return;
    VEZoomModel* zt = selectedIn(t->zoomModelArrayRef(), t->selectedZoom());
    VEZoomModel* zp = selectedIn(previewMedia_->zoomModelArrayRef(), previewMedia_->selectedZoom());
    // Here the values go the other way, from the clip to the copy. `zoomAddToTrackVideo` writes
    // the copy's rectangles into the clip, so without this step it would put the panel's last box
    // back. The clip's record must already hold the zoom to keep.
    if (zt && zp) {
        zp->setOriginRtZoom(zt->originRtZoom());
        zp->setRtZoom(zt->rtZoom());
    }
    zoomAddToTrackVideo(t);
}

// The timeline's picture was last drawn before the panel's edits: draw it again.
void ZVVideoContentView::zoomDoneAction(const VEMediaPtr&) {
    showTrackVirualVideo();
    refreshTrackLater();
}

void ZVVideoContentView::zoomAddToTrackVideo(const VEMediaPtr& t) {
    if (!previewMedia_ || !t)
        return;
    VEZoomModel* zp = selectedIn(previewMedia_->zoomModelArrayRef(), previewMedia_->selectedZoom());
    VEZoomModel* zt = selectedIn(t->zoomModelArrayRef(), t->selectedZoom());
    if (!zp || !zt)
        return;
    // Only the rectangles come from the copy; start and duration are read from the clip's own
    // record.
    zt->setOriginRtZoom(zp->originRtZoom());
    zt->setRtZoom(zp->rtZoom());
    // The first call adds the zoom and keeps its handle, and later calls update that one. Adding
    // at each step would pile up zooms on the clip.
    if (zt->hZoom())
        rdVEMediaUpdateZoom(t->hMedia(), zt->hZoom(), us(zt->startTime()), us(zt->durationTime()), zt->rtZoom());
    else
        zt->setHZoom(rdVEMediaAddZoom(t->hMedia(), us(zt->startTime()), us(zt->durationTime()), zt->rtZoom()));
}

// ---- mosaic and de-logo ----

void ZVVideoContentView::mosaicViewInitShow(const VEMediaPtr& t) {
    if (!previewMedia_)
        return;
    const RDVE_MEDIA p = previewMedia_->hMedia();
    rdVESetMediaClip(p, previewMedia_->clipRect());
    const SLIDE_RECT c = previewMedia_->originClipRect();
    const QSizeF size = previewMedia_->mediaSize();
    rdVESetMediaShowRect(p, VEMedia::showMediaInVideo(
                                QSizeF(size.width() * (c.right - c.left), size.height() * (c.bottom - c.top)),
                                pictureSize()));
    // Takes the regions off both engine media but leaves the clip's records alone. The handles in
    // those records are void from here on, until the add methods or `mosaicCancelAction` store new
    // ones.
    rdVEMediaClearMosaic(p);
    rdVEMediaClearDeLogo(p);
    if (t) {
        rdVEMediaClearMosaic(t->hMedia());
        rdVEMediaClearDeLogo(t->hMedia());
    }
    refreshTrackLater();
}

void ZVVideoContentView::mosaicAddToPreviewVideo(const VEMediaPtr& t) {
    if (!previewMedia_ || !t)
        return;
    VEMosaicModel* m = selectedIn(t->mosaicModelArrayRef(), t->selectedMosaic());
    if (!m)
        return;
    // One record holds two handles, `preMosaic` for the single video and `hMosaic` for the
    // timeline; moving or deleting the region needs both. Each call adds a new region, so a record
    // already on the media must not be added again.
    m->setPreMosaic(rdVEMediaAddMosaic(previewMedia_->hMedia(), m->rtMosaic()));
    refreshTrackLater();
    m->setHMosaic(rdVEMediaAddMosaic(t->hMedia(), m->rtMosaic()));
    refreshPreviewNow(); // the still picture shows a new box at once, as it shows each drag step
}

void ZVVideoContentView::deLogoAddToPreviewVideo(const VEMediaPtr& t) {
    if (!previewMedia_ || !t)
        return;
    VEDeLogoModel* d = selectedIn(t->deLogoModelArrayRef(), t->selectedDeLogo());
    if (!d)
        return;
    // The same pair of handles as for a mosaic: `preDeLogo` in the single video, `hDeLogo` on the
    // timeline.
    d->setPreDeLogo(rdVEMediaAddDeLogo(previewMedia_->hMedia(), d->rtDeLogo()));
    refreshTrackLater();
    d->setHDeLogo(rdVEMediaAddDeLogo(t->hMedia(), d->rtDeLogo()));
    refreshPreviewNow();
}

void ZVVideoContentView::mosaicCropBoxChanged(QSizeF still, const QRectF& frame, const VEMediaPtr& t) {
    if (!previewMedia_ || !t)
        return;
    auto& mosaics = t->mosaicModelArrayRef();
    auto& delogos = t->deLogoModelArrayRef();
    // Each list is asked for its own selection, and one without a valid index is passed over; the
    // method gives up only when neither has one.
    VEMosaicModel* m = selectedIn(mosaics, t->selectedMosaic());
    VEDeLogoModel* d = selectedIn(delogos, t->selectedDeLogo());
    if (!m && !d)
        return;
    const SLIDE_RECT r = slideOfFrame(frame, still);
    if (m) {
        m->setOriginRtMosaic(r);
        m->setRtMosaic(r);
        rdVEMediaUpdateMosaic(previewMedia_->hMedia(), m->preMosaic(), r);
        rdVEMediaUpdateMosaic(t->hMedia(), m->hMosaic(), r);
    }
    if (d) {
        d->setOriginRtDeLogo(r);
        d->setRtDeLogo(r);
        rdVEMediaUpdateDeLogo(previewMedia_->hMedia(), d->preDeLogo(), r);
        rdVEMediaUpdateDeLogo(t->hMedia(), d->hDeLogo(), r);
    }
    // The timeline's medium has changed as well, but its picture is not redrawn at each step;
    // `mosaicDoneAction` asks for that when the panel closes.
    refreshPreviewNow();
}

void ZVVideoContentView::deleteMosicAtPreviewView(const VEMediaPtr& t) {
    if (!previewMedia_ || !t)
        return;
    auto& mosaics = t->mosaicModelArrayRef();
    auto& delogos = t->deLogoModelArrayRef();
    // One record is selected; deciding after the mosaic was deleted would find the de-logo
    // selected next and delete it too.
    VEMosaicModel* m = selectedIn(mosaics, t->selectedMosaic());
    VEDeLogoModel* d = m ? nullptr : selectedIn(delogos, t->selectedDeLogo());
    if (m) {
        // The engine's regions go first, because their handles are kept in the record and erasing
        // it may free the record.
        rdVEMediaDeleteMosaic(previewMedia_->hMedia(), m->preMosaic());
        rdVEMediaDeleteMosaic(t->hMedia(), m->hMosaic());
        mosaics.erase(mosaics.begin() + t->selectedMosaic());
        // The last record left becomes the selection: deleting the first of three selects index 1,
        // and an empty list gives -1. When no mosaic is left, the selection passes to the last
        // de-logo, or to -1 if there is none either.
        t->setSelectedMosaic(qint64(mosaics.size()) - 1);
        if (mosaics.empty())
            t->setSelectedDeLogo(qint64(delogos.size()) - 1);
    } else if (d) {
        // The mirror of the branch above: once the last de-logo is gone, the selection passes to
        // the last mosaic.
        rdVEMediaDeleteDeLogo(previewMedia_->hMedia(), d->preDeLogo());
        rdVEMediaDeleteDeLogo(t->hMedia(), d->hDeLogo());
        delogos.erase(delogos.begin() + t->selectedDeLogo());
        t->setSelectedDeLogo(qint64(delogos.size()) - 1);
        if (delogos.empty())
            t->setSelectedMosaic(qint64(mosaics.size()) - 1);
    }
    refreshPreviewNow(); // and a deleted box leaves the still picture at once
}

void ZVVideoContentView::mosaicCancelAction(const VEMediaPtr& t) {
    showTrackVirualVideo();
    if (!previewMedia_ || !t)
        return;
    // Rebuilds the timeline's regions from the clip's records instead of undoing single steps, so
    // the records must already hold the state to return to. Clearing voids the old handles, which
    // is why each record gets a new one. The single video's regions and handles are left as they
    // are.
    rdVEMediaClearMosaic(t->hMedia());
    rdVEMediaClearDeLogo(t->hMedia());
    for (auto& r : t->mosaicModelArrayRef())
        r->setHMosaic(rdVEMediaAddMosaic(t->hMedia(), r->rtMosaic()));
    for (auto& r : t->deLogoModelArrayRef())
        r->setHDeLogo(rdVEMediaAddDeLogo(t->hMedia(), r->rtDeLogo()));
}

void ZVVideoContentView::mosaicDoneAction(const VEMediaPtr&) {
    showTrackVirualVideo();
    refreshTrackLater(); // as for zoom: the regions moved since the timeline was drawn
}
