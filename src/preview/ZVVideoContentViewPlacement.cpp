// The clip editor's placement commands on the picture: rotate, zoom about the centre, restore the
// stored position, centre, reset; and the box following a placement that undo or redo restored.
#include "data/VEVirualVideo.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/CropBoxView.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVPreviewGeometry.h"
#include "preview/ZVVideoContentView.h"
#include "timeline/ZVTrackMaterialView.h"

#include <cmath>

namespace pv = zv::preview;

namespace {

int64_t us(double seconds) { return int64_t(std::trunc(seconds * 1'000'000.0)); }

QSizeF croppedSize(const VEMedia& m) {
    const SLIDE_RECT c = m.originClipRect();
    return QSizeF(m.mediaSize().width() * (c.right - c.left), m.mediaSize().height() * (c.bottom - c.top));
}

} // namespace

// The notification brings a bare address, which is compared and not dereferenced. The caller gets
// the owning pointer of the selected media or of a clip on the timeline, or null when the address
// matches neither, as for a clip already removed.
VEMediaPtr ZVVideoContentView::liveMedia(const void* object) const {
    if (!object)
        return nullptr;
    if (media_.get() == object)
        return media_;
    if (materialViewDic_)
        for (const auto& row : *materialViewDic_)
            for (ZVTrackMaterialView* cell : row)
                if (cell && cell->materialModel() && cell->materialModel()->media().get() == object)
                    return cell->materialModel()->media();
    return nullptr;
}

void ZVVideoContentView::refreshAndSeekTrack(double seekTime) {
    const RDVE_HANDLE h = trackVirualVideo().hVirualVideo();
    rdVEPreviewRefresh(h);
    rdVEPreviewSeek(h, pv::toEngineTime(seekTime));
}

// Expects a non-null media. Sets the media, its handle and the cached placement together, since
// the drag and reset code use them as one set.
void ZVVideoContentView::selectPlacedMedia(const VEMediaPtr& m, const SLIDE_RECT& placement) {
    rtShow_ = placement;
    media_ = m;
    hMedia_ = m->hMedia();
}

// The new angle must already be in the media; this brings the box and the engine to it. Without an
// engine handle nothing is moved, the box included.
void ZVVideoContentView::videoRotateNotification(const VEMediaPtr& m) {
    if (!m || !m->hMedia())
        return;
    cropBoxView_->setClipRect(pv::boxOfSlideRect(m->showRect(), pictureSize()));
    cropBoxView_->setAngle(double(m->videoRotate()));
    rdVESetMediaAnimationAngle(m->hMedia(), int32_t(m->videoRotate()));
    // the preview draws only when asked: without this the turn showed only if another change
    // happened to ask for a picture after it
    rdVEPreviewRefresh(trackVirualVideo().hVirualVideo());
}

// Turns the media's scale into a box around the present centre, the reverse of
// postCropboxLocationNotification. A 1920 by 1080 crop in a 640 by 360 picture fits at 640 by 360;
// scale 0.5 gives 320 by 180, and with the centre at (320, 180) the box starts at (160, 90).
void ZVVideoContentView::videoZoomNotification(const VEMediaPtr& m) {
    if (!m)
        return;
    const QSizeF wh = pictureSize();
    const QSizeF crop = croppedSize(*m);
    if (wh.isEmpty() || crop.isEmpty())
        return;
    const double W = wh.width(), H = wh.height(), sw = crop.width(), sh = crop.height();
    const QSizeF fitted = sw / sh >= W / H ? QSizeF(W, W * sh / sw) : QSizeF(H * sw / sh, H);
    const QSizeF size = fitted * double(m->scale());
    const SLIDE_RECT s = m->showRect();
    const QPointF centre((s.left + s.right) / 2 * W, (s.top + s.bottom) / 2 * H);
    const QPointF origin = centre - QPointF(size.width() / 2, size.height() / 2);
    if (!placeBox(m, QRectF(origin, size)))
        return;
    // Top left corner in picture pixels, which videoLocationResetNotification reads back. It is
    // stored after placeBox succeeds, so a refused box leaves the old position.
    m->setPoint_x(float(origin.x()));
    m->setPoint_y(float(origin.y()));
    postCropboxLocationNotification();
}

// Returns false when the box has no placement; the box on screen has moved by then, but the clip
// and the selection have not.
bool ZVVideoContentView::placeBox(const VEMediaPtr& m, const QRectF& box) {
    cropBoxView_->setClipRect(box);
    const auto p = pv::placementOfBox(box, pictureSize());
    if (!p)
        return false;
    // A box placed where the clip already is (the editor showing a clip, a size asked for again)
    // leaves its placement as it is: recomputing it would move it by rounding at every opening.
    const SLIDE_RECT now = m->showRect();
    // A fraction of the picture: on a width of 1920 it is about 0.02 pixel.
    constexpr float kSame = 1e-5f;
    if (std::abs(p->left - now.left) < kSame && std::abs(p->top - now.top) < kSame &&
        std::abs(p->right - now.right) < kSame && std::abs(p->bottom - now.bottom) < kSame) {
        selectPlacedMedia(m, now);
        return true;
    }
    if (m->hMedia()) {
        rdVESetMediaShowRect(m->hMedia(), *p);
        refreshAndSeekTrack(trackVirualVideo().seekTime());
    }
    m->setShowRect(*p);
    selectPlacedMedia(m, *p);
    return true;
}

// Keeps the current box size, so the box has to be showing this clip already.
void ZVVideoContentView::placeBoxAt(const VEMediaPtr& m, QPointF origin) {
    placeBox(m, QRectF(origin, cropBoxView_->clipRect().size()));
}

void ZVVideoContentView::videoLocationResetNotification(const VEMediaPtr& m) {
    if (m)
        placeBoxAt(m, QPointF(m->point_x(), m->point_y()));
}

void ZVVideoContentView::videoResetCenterNotification(const VEMediaPtr& m) {
    if (!m)
        return;
    const QSizeF wh = pictureSize();
    const QSizeF box = cropBoxView_->clipRect().size();
    // Half the picture less half the box: widths of 640 and 320 give a left edge of 160.
    placeBoxAt(m, QPointF(wh.width() / 2 - box.width() / 2, wh.height() / 2 - box.height() / 2));
    postCropboxLocationNotification();
}

void ZVVideoContentView::videoResetNotification(const VEMediaPtr& m) {
    if (!m)
        return;
    const RDVE_MEDIA h = m->hMedia();
    // Read before the engine calls, so both seeks return to the playhead the user had.
    const double position = trackVirualVideo().seekTime();
    if (h) {
        rdVESetMediaAnimationAngle(h, 0);
        refreshAndSeekTrack(position);
    }
    const QSizeF wh = pictureSize();
    // Computed from the original crop, which is also the crop restored below, so the placement and
    // the visible part match.
    m->setShowRect(m->isInPIP() ? VEMedia::showMediaInPIPVideo(croppedSize(*m), wh)
                                : VEMedia::showMediaInVideo(croppedSize(*m), wh));
    m->setClipRect(m->originClipRect());
    if (h)
        rdVESetMediaClip(h, m->clipRect());
    // Zooms, mosaics and de-logo areas go back to their original rectangles in the model in any
    // case; the engine is told just for those it holds a handle for.
    for (auto& z : m->zoomModelArrayRef()) {
        z->setRtZoom(z->originRtZoom());
        if (h && z->hZoom())
            rdVEMediaUpdateZoom(h, z->hZoom(), us(z->startTime()), us(z->durationTime()), z->originRtZoom());
    }
    for (auto& r : m->mosaicModelArrayRef()) {
        r->setRtMosaic(r->originRtMosaic());
        if (h && r->hMosaic())
            rdVEMediaUpdateMosaic(h, r->hMosaic(), r->rtMosaic());
    }
    for (auto& r : m->deLogoModelArrayRef()) {
        r->setRtDeLogo(r->originRtDeLogo());
        if (h && r->hDeLogo())
            rdVEMediaUpdateDeLogo(h, r->hDeLogo(), r->rtDeLogo());
    }
    selectPlacedMedia(m, m->showRect());
    if (h)
        rdVESetMediaShowRect(h, rtShow_);
    showCropBoxWithMedia(m);
    // The refresh at the top came before the crop and the regions were restored; this one shows
    // them.
    if (h)
        refreshAndSeekTrack(position);
}

// The media already carries the restored placement, so the box alone has to follow.
void ZVVideoContentView::editVideoChangeRtShowNotification(const VEMediaPtr& m) {
    if (m)
        cropBoxView_->setClipRect(pv::boxOfSlideRect(m->showRect(), pictureSize()));
}

void ZVVideoContentView::observePlacementCommands() {
    namespace N = zv::Notification;
    auto& center = zv::NotificationCenter::defaultCenter();
    const std::pair<QString, void (ZVVideoContentView::*)(const VEMediaPtr&)> routes[] = {
        {N::EditVideoRotateNotification, &ZVVideoContentView::videoRotateNotification},
        {N::EditVideoZoomNotification, &ZVVideoContentView::videoZoomNotification},
        {N::EditVideoLocationResetNotification, &ZVVideoContentView::videoLocationResetNotification},
        {N::EditVideoResetCenterNotification, &ZVVideoContentView::videoResetCenterNotification},
        {N::EditVideoResetNotification, &ZVVideoContentView::videoResetNotification},
        {N::EditVideoChangeRtShowNotification, &ZVVideoContentView::editVideoChangeRtShowNotification},
    };
    // The handler is copied into the observer because the table is gone when this method returns.
    // Observers are filed under the address of observing_, not under this.
    for (const auto& route : routes)
        center.addObserver(&observing_, route.first, [this, handler = route.second](const zv::NotificationEvent& e) {
            // the object is the clip's live media; only a media the picture knows is edited
            if (VEMediaPtr m = liveMedia(e.object))
                (this->*handler)(m);
        });
}
