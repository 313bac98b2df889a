// The caption overlay's switches and the one-off preview of a text clip's animations in the single
// video. The preview's caption handles and times live here, not in the caption pieces: the pieces
// keep naming their timeline captions and their timeline times.
#include "data/VEVirualVideo.h"
#include "data/ZVSubtitlePicture.h"
#include "platform/Dispatch.h"
#include "preview/BaseVideoView.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVVideoContentView.h"

#include <cmath>

namespace pv = zv::preview;

// A null cell is allowed: the overlay then gets a null model and shows no clip. The crop box is
// hidden because the overlay takes its place on the picture.
void ZVVideoContentView::configText(ZVTrackMaterialView* cell) {
    materialView_ = cell;
    subtitleView_->show();
    subtitleView_->raise();
    subtitleView_->setMaterialModel(cell ? cell->materialModel() : nullptr);
    cropBoxView_->hide();
}

// The pointer leads into the map, so it holds only until that piece's entry is erased, as
// `addSubtitle` does when it is called again for the piece.
const ZVVideoContentView::PreviewCaption* ZVVideoContentView::previewCaption(const ZVSubtitleBaseModel* piece) const {
    auto it = previewCaptions_.find(piece);
    return it == previewCaptions_.end() ? nullptr : &it->second;
}

void ZVVideoContentView::addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr&) {
    if (!piece || !previewVirualVideo_)
        return;
    const RDVE_HANDLE v = previewVirualVideo_->hVirualVideo();
    auto it = previewCaptions_.find(piece.get());
    if (it != previewCaptions_.end()) {
        // A handle made in another engine video means nothing to this one, so such an entry is
        // only forgotten.
        if (it->second.vv == v)
            rdVEDeleteCaption(v, it->second.hCaption);
        previewCaptions_.erase(it);
    }
    double d = piece->motionTime();
    if (piece->motion() != 0 && d <= 0)
        d = 1; // an animation needs time to be seen
    // A motion with no time gives 1 s, so 1,000,000; no motion and no time gives 0.
    const int64_t length = int64_t(std::trunc(d * 1'000'000.0));
    auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get());
    const RDVE_CAPTION h =
        text && piece->filePath().isEmpty()
            ? ZVSubtitlePicture::createPaintedCaption(v, *text, previewVirualVideo_->videoFrameSize(), 0, length)
            : rdVECreateCaption(v, piece->filePath().toUtf8().constData(), 0, length, piece->rtShow());
    rdVEAddCaption(v, 0, h);
    rdVESetCaptionAnimation(v, h, piece->motion());
    rdVESetCaptionAnimationTime(v, h, length);
    rdVESetCaptionStatus(v, h, 1);
    rdVESetCaptionAngle(v, h, int32_t(piece->angle()));
    // The key is a bare address that does not keep the piece alive; the weak pointer beside it can
    // tell whether the piece still exists. A caption the engine did not make gets no entry.
    if (h)
        previewCaptions_[piece.get()] = PreviewCaption{v, h, 0, length, piece};
}

void ZVVideoContentView::subtitleChangeMotionInEdit(const ZVTrackMaterialModelPtr& m) {
    if (!m || m->filePath().isEmpty())
        return;
    previewVideoView_->show();
    trackVideoView_->hide();
    currentPreviewPath_ = m->filePath();
    emptyPreviewVirualVideo();
    createPreViewVirualVideo(previewVideoView_);
    if (!previewVirualVideo_ || !previewVirualVideo_->hVirualVideo())
        return;
    for (const auto& piece : m->subtitleArray())
        addSubtitle(piece, m);
    subtitleView_->hide();
    const RDVE_HANDLE h = previewVirualVideo_->hVirualVideo();
    // Set before the preview starts, so that the end of even a very short play is reported.
    pv::setPlayFinishCallback(h, this, [this] { doPlayComplete(); });
    rdVEPreview(h);
}

bool ZVVideoContentView::doPlayComplete() {
    zv::Dispatch::main(this, [this] {
        // Tested when the block runs, as the video may be gone by then. Playing stops before the
        // video's content is taken away.
        if (previewVirualVideo_)
            rdVEPreviewStop(previewVirualVideo_->hVirualVideo());
        deletePreviewVirualVideo(currentPreviewPath_);
        showTrackVirualVideo();
        subtitleView_->show();
    });
    return true;
}
