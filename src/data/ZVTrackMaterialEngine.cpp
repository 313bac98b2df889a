/*
 * Turns timeline clips into scenes, media, sounds and captions of the rdVE engine, and stores the
 * handles it gets back in the clip models. addMaterialToVirualVideo branches on the material kind
 * and remembers the clip in model_; removing, hiding, muting and backgrounds then act on that
 * remembered clip, so an add has to come first. Settings and regions are sent from the model to
 * the engine, not read back. Re-timing is split into writing the times and moving the preview.
 * While the preview is held, the seeks that follow adding or re-timing are skipped.
 */
#include "data/ZVTrackMaterialEngine.h"

#include "data/EMBookmark.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitlePicture.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace {

// Callers take constData() of the result inside the engine call itself: the temporary lives until
// that call returns, and a pointer kept longer would dangle.
QByteArray utf8(const QString& s) {
    return s.toUtf8();
}


// An exact compare, as placeMedia takes four zeros to mean that the clip has no placement yet. A
// box of no size elsewhere in the frame does not count.
bool isAllZero(const SLIDE_RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Asked both when a clip is added and when it is re-timed, so that a sticker keeps repeating over
// its new length.
bool repeatsMedium(quint64 kind) {
    return kind == MaterialTypeSticker || kind == MaterialTypePIPSticker;
}

// These kinds have captions to move when the clip is re-timed; see applySceneTimeline.
bool isCaptionKind(quint64 kind) {
    return kind == MaterialTypeTitle || kind == MaterialTypeText || kind == MaterialTypeSubtitle ||
           kind == MaterialTypeSpeechSubtitle;
}

// Narrows the model's 64-bit numbers to the engine's 32-bit parameters without a range check, so
// values have to fit before they come here.
int32_t asInt(qint64 v) {
    return static_cast<int32_t>(v);
}

} // namespace

// ---- Settings ---------------------------------------------------------------------------------

float ZVTrackMaterialEngine::mediaVolumeFactor(const VEMedia& media, double globalVolume) {
    // Muted sound and sound split off to its own clip give 0 whatever the volumes are. Otherwise
    // the two volumes multiply: a clip at 0.5 under a global 0.8 plays at 0.4.
    if (media.audioMute() || media.audioSplit()) {
        return 0.0f;
    }
    return static_cast<float>(media.audioFactor() * static_cast<float>(globalVolume));
}

QString ZVTrackMaterialEngine::maskResourcePath(const QString& name) {
    // The name comes from a project file: it may only name a resource, never walk out of the folder.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.startsWith('.')) {
        // An empty result means no mask; applyMediaLooks then leaves the medium without one.
        return {};
    }
    // The resource root goes before the masks folder: for "heart", heart.png is tried first, then
    // masks/heart.png, and the first that is a file wins.
    for (const QString& candidate :
         QStringList{zv::Paths::resourcePath(name + ".png"), zv::Paths::resourcePath("masks/" + name + ".png")}) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

// Packs red into bits 8 to 15, green into 16 to 23 and blue into 24 to 31; the low byte stays 0
// and alpha is not carried. Pure red gives 0x0000FF00, pure blue 0xFF000000. Channels are cut
// down, not rounded: 0.5 gives 127.
uint32_t ZVTrackMaterialEngine::packedBackgroundColor(const QColor& colour) {
    const QColor c = colour.toRgb();
    const auto channel = [](double v) { return static_cast<uint32_t>(static_cast<int>(v * 255)) & 0xFFu; };
    return (channel(c.redF()) << 8) | (channel(c.greenF()) << 16) | (channel(c.blueF()) << 24);
}

// Sends the looks, then the regions, and keeps the region handles in the models so that
// updateMediaRegions can move those regions later. A null medium is ignored.
void ZVTrackMaterialEngine::applyMediaSettings(RDVE_MEDIA m, VEMedia& media, double globalVolume) {
    if (!m) {
        return;
    }
    applyMediaLooks(m, media, globalVolume);
    applyMediaRegions(m, media, true);
}

// Sends a setting when it differs from its neutral value and leaves the engine's own default
// otherwise. It therefore suits a medium just added: on one that already carries settings, a value
// gone back to neutral would not be sent.
void ZVTrackMaterialEngine::applyMediaLooks(RDVE_MEDIA m, const VEMedia& media, double globalVolume) {
    if (media.videoRotate() != 0) {
        rdVESetMediaAnimationAngle(m, asInt(media.videoRotate()));
    }
    if (media.videoFlip() != 0) {
        rdVESetMediaFlip(m, asInt(media.videoFlip()));
    }
    if (media.contrast() != 0) {
        rdVESetMediaContrast(m, asInt(media.contrast()));
    }
    if (media.saturability() != 0) {
        rdVESetMediaSaturation(m, asInt(media.saturability()));
    }
    if (media.brightness() != 0) {
        rdVESetMediaBright(m, asInt(media.brightness()));
    }
    if (media.tonality() != 0) {
        rdVESetMediaWhiteBalance(m, asInt(media.tonality()));
    }
    if (media.sharpen() != 0) {
        rdVESetMediaSharp(m, asInt(media.sharpen()));
    }
    if (media.vignetting() != 0) {
        rdVESetMediaVignette(m, asInt(media.vignetting()));
    }
    if (media.beautyBlurIntensity() != 0) {
        rdVESetMediaBeautyBlurIntensity(m, asInt(media.beautyBlurIntensity()));
    }
    if (media.beautyBrightIntensity() != 0) {
        rdVESetMediaBeautyBrightIntensity(m, asInt(media.beautyBrightIntensity()));
    }
    if (media.beautyToneIntensity() != 0) {
        rdVESetMediaBeautyToneIntensity(m, asInt(media.beautyToneIntensity()));
    }
    if (media.beautyThinFaceIntensity() != 0) {
        rdVESetMediaThinFaceIntensity(m, asInt(media.beautyThinFaceIntensity()));
    }
    if (media.beautyBigEyeIntensity() != 0) {
        rdVESetMediaBigEyeIntensity(m, asInt(media.beautyBigEyeIntensity()));
    }
    // Mode 0 is sent too, so it takes a negative number to mean that no blend mode is chosen.
    if (media.mediaBlend() >= 0) {
        rdVESetMediaBlendMode(m, asInt(media.mediaBlend()));
    }
    // A name that finds no resource is passed over silently, and the clip shows unmasked.
    if (!media.mediaMask().isEmpty()) {
        const QString mask = maskResourcePath(media.mediaMask());
        if (!mask.isEmpty()) {
            rdVESetMediaMaskImg(m, utf8(mask).constData());
        }
    }
    // The model holds the animation's start and length in seconds, the engine takes microseconds.
    if (!media.maConfig().isEmpty()) {
        rdVESetMediaAnimation(m, utf8(media.maConfig()).constData(), asInt(media.maEndAnimation()),
                              ZVSecondsToMicroseconds(media.maStartTime()),
                              ZVSecondsToMicroseconds(media.maDurationTime()));
    }
    // Silence needs its own branch: a muted clip with both volumes at 1.0 would fail the test
    // below, nothing would be sent, and the clip would be heard.
    if (media.audioMute() || media.audioSplit()) {
        rdVESetMediaFactor(m, 0.0f);
    } else if (media.audioFactor() != 1.0f || globalVolume != 1.0) {
        rdVESetMediaFactor(m, mediaVolumeFactor(media, globalVolume));
    }
    // Both fades travel in one call, so either one being set sends the pair, the other as 0.
    if (media.audioFadeIn() != 0 || media.audioFadeOut() != 0) {
        rdVESetMediaFadeTime(m, media.audioFadeIn(), media.audioFadeOut());
    }
    if (media.audioEffect() != 0) {
        rdVESetMediaAudioEffect(m, asInt(media.audioEffect()));
    }
    if (media.audioNsLevel() != 0) {
        rdVESetMediaAudioNsLevel(m, media.audioNsLevel());
    }
    // Opacity and chroma key are the clip's own settings too: what the panels show is what plays.
    if (media.alpha() != 1.0f) {
        rdVESetMediaTransparency(m, media.alpha());
    }
    if (media.nEnable() != 0) {
        rdVESetMediaChromaKey(m, 1, asInt(media.clrR()), asInt(media.clrG()), asInt(media.clrB()),
                              asInt(media.nAlphaLower()), asInt(media.nAlphaUpper()), asInt(media.nEdgeSize()));
    }
}

// Copies the origin rectangles of the crop, zooms, mosaics and delogos over the working ones,
// which are what the engine is given. A change written to a working rectangle alone is lost here,
// so edits belong in the origin ones. Null entries are skipped.
void ZVTrackMaterialEngine::commitMediaRegions(VEMedia& media) {
    media.setClipRect(media.originClipRect());
    for (const VEZoomModelPtr& zoom : media.zoomModelArray()) {
        if (zoom) {
            zoom->setRtZoom(zoom->originRtZoom());
        }
    }
    for (const VEMosaicModelPtr& mosaic : media.mosaicModelArray()) {
        if (mosaic) {
            mosaic->setRtMosaic(mosaic->originRtMosaic());
        }
    }
    for (const VEDeLogoModelPtr& delogo : media.deLogoModelArray()) {
        if (delogo) {
            delogo->setRtDeLogo(delogo->originRtDeLogo());
        }
    }
}

// Commits the rectangles first, then sends crop and placement and adds the regions. Each call adds
// the regions anew, so for a medium that already has them updateMediaRegions is the one to use.
// With keepHandles false the models keep whatever handles they had, which lets a medium be set up
// without disturbing them.
void ZVTrackMaterialEngine::applyMediaRegions(RDVE_MEDIA m, VEMedia& media, bool keepHandles) {
    commitMediaRegions(media);
    rdVESetMediaClip(m, media.clipRect());
    rdVESetMediaShowRect(m, media.showRect());
    for (const VEZoomModelPtr& zoom : media.zoomModelArray()) {
        if (!zoom) {
            continue;
        }
        RDVE_REGION h = rdVEMediaAddZoom(m, ZVSecondsToMicroseconds(zoom->startTime()),
                                         ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom());
        if (keepHandles) {
            // A null handle from a failed add is stored as well; updateMediaRegions then skips
            // that zoom.
            zoom->setHZoom(h);
        }
    }
    for (const VEMosaicModelPtr& mosaic : media.mosaicModelArray()) {
        if (!mosaic) {
            continue;
        }
        RDVE_REGION h = rdVEMediaAddMosaic(m, mosaic->rtMosaic());
        if (keepHandles) {
            mosaic->setHMosaic(h);
        }
    }
    for (const VEDeLogoModelPtr& delogo : media.deLogoModelArray()) {
        if (!delogo) {
            continue;
        }
        RDVE_REGION h = rdVEMediaAddDeLogo(m, delogo->rtDeLogo());
        if (keepHandles) {
            delogo->setHDeLogo(h);
        }
    }
}

// Moves regions that are already in the engine, found by their stored handles. It neither adds nor
// deletes: a region put into the model since the last applyMediaRegions has no handle yet and is
// passed over. The clip's placement is not sent here.
void ZVTrackMaterialEngine::updateMediaRegions(RDVE_MEDIA m, VEMedia& media) {
    commitMediaRegions(media);
    rdVESetMediaClip(m, media.clipRect());
    for (const VEZoomModelPtr& zoom : media.zoomModelArray()) {
        if (zoom && zoom->hZoom()) {
            rdVEMediaUpdateZoom(m, zoom->hZoom(), ZVSecondsToMicroseconds(zoom->startTime()),
                                ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom());
        }
    }
    for (const VEMosaicModelPtr& mosaic : media.mosaicModelArray()) {
        if (mosaic && mosaic->hMosaic()) {
            rdVEMediaUpdateMosaic(m, mosaic->hMosaic(), mosaic->rtMosaic());
        }
    }
    for (const VEDeLogoModelPtr& delogo : media.deLogoModelArray()) {
        if (delogo && delogo->hDeLogo()) {
            rdVEMediaUpdateDeLogo(m, delogo->hDeLogo(), delogo->rtDeLogo());
        }
    }
}

// Chooses where the clip sits in the frame, as fractions of the frame's size. A placement marked
// as stored is kept as it is, an empty one gets the default for its kind, and any other is fitted
// again around its old centre, for instance when the crop or the frame has changed.
void ZVTrackMaterialEngine::placeMedia(VEMedia& media, bool pip, QSizeF frame) {
    const SLIDE_RECT old = media.showRect();
    if (media.placementStored()) {
        // The mark counts for one call: it is cleared here, so the next call fits the clip again.
        // A marked placement that is all zero still gets the default below.
        media.setPlacementStored(false);
        if (!isAllZero(old)) {
            return;
        }
    }
    if (isAllZero(old)) {
        // A picture-in-picture clip starts at scale 0.5, which later fits multiply into its size.
        if (pip) {
            media.setIsInPIP(true);
            media.setScale(0.5f);
            media.setShowRect(VEMedia::showMediaInPIPVideo(media.mediaSize(), frame));
        } else {
            media.setShowRect(VEMedia::showMediaInVideo(media.mediaSize(), frame));
        }
        return;
    }
    const double W = frame.width();
    const double H = frame.height();
    // The crop's edges are fractions of the picture: a 1920x1080 medium cropped from 0 to 0.5
    // across counts as 960x1080.
    const SLIDE_RECT crop = media.originClipRect();
    const double w = media.mediaSize().width() * static_cast<float>(crop.right - crop.left);
    const double h = media.mediaSize().height() * static_cast<float>(crop.bottom - crop.top);
    // Written as a negated test so that NaN sizes, which fail every comparison, stop here as well
    // and never reach the divisions.
    if (!(W > 0 && H > 0 && w > 0 && h > 0)) {
        return; // nothing to fit: keep the stored placement
    }
    // Fits the cropped picture inside the frame with its shape kept. 960x1080 in a 1920x1080 frame
    // is narrower than the frame, so the height stays 1080 and the width becomes 1080 * 960 / 1080
    // = 960; a scale of 0.5 then makes it 480x540.
    double width = W;
    double height = H;
    if (w / h >= W / H) {
        height = W * h / w;
    } else {
        width = H * w / h;
    }
    width *= media.scale();
    height *= media.scale();
    // The centre is the mean of the old edges, in frame pixels. For edges 0 and 1 both ways it is
    // (960, 540), so the 480x540 picture above gets left 0.375, right 0.625, top 0.25 and bottom
    // 0.75.
    const double cx = static_cast<float>(old.left + old.right) * W * 0.5;
    const double cy = static_cast<float>(old.top + old.bottom) * H * 0.5;
    media.setShowRect(makeSlideRect(static_cast<float>((cx - width / 2) / W), static_cast<float>((cy - height / 2) / H),
                                    static_cast<float>((cx - width / 2 + width) / W),
                                    static_cast<float>((cy - height / 2 + height) / H)));
}

// Gives a text box the shape of its picture by moving one edge; left and top stay where they are.
// The result is written back to the piece, and a box that cannot be measured is left alone.
void ZVTrackMaterialEngine::fitTextBox(ZVSubtitleTextModel& piece, double projectRatio) {
    SLIDE_RECT box = piece.rtShow();
    const float bw = box.right - box.left;
    const float bh = box.bottom - box.top;
    if (!(bw > 0 && bh > 0) || !(projectRatio > 0) || !std::isfinite(projectRatio)) {
        return; // an empty box or unknown frame ratio has nothing to fit to
    }
    const double q = static_cast<double>(bw) / bh;
    const double a = piece.aspectRatio() != 0 ? piece.aspectRatio() : q;
    // The box is in fractions of the frame, so the picture's ratio has to be divided by the
    // frame's. A picture of ratio 4 in a frame of ratio 16/9 needs a box whose width is 2.25 times
    // its height, both in fractions.
    const double r = a / projectRatio;
    if (!(r > 0) || !std::isfinite(r)) {
        return;
    }
    // A single line in a box too wide is narrowed: with ratio 2.25, a box of 0.9 by 0.2 becomes
    // 0.45 by 0.2. With several lines the width is kept and the height follows instead, 0.9 / 2.25
    // = 0.4.
    if (q > r && piece.multiLine() <= 1) {
        box.right = static_cast<float>(box.left + bh * r);
    } else {
        box.bottom = static_cast<float>(box.top + bw / r);
    }
    piece.setRtShow(box);
}

// ---- Adding -----------------------------------------------------------------------------------

void ZVTrackMaterialEngine::seekToStart(int64_t start) {
    // A held preview keeps its stored seek time as well, not just its picture.
    if (virualVideo().previewHeld()) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, start);
    // The seek time is kept in seconds while start is in microseconds: 2500000 is stored as 2.5.
    virualVideo().setSeekTime(static_cast<double>(start) / 1000000.0);
    if (start <= 0) {
        // Playing for a moment makes the first frame show.
        rdVEPreviewConintue(vv);
        rdVEPreviewPause(vv);
    }
}

// Puts one clip into the engine. Texts, subtitles, transitions and sounds go to their own helpers
// and return from the switch. The other kinds get a scene, which is placed, filled with its
// medium, added to the timeline and then given its final times and speed.
void ZVTrackMaterialEngine::addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& model) {
    if (!model) {
        return;
    }
    // Access to the file is claimed before anything below makes the engine open it.
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(model->filePath());
    VEVirualVideo& V = virualVideo();
    RDVE_HANDLE vv = V.hVirualVideo();
    const QSizeF F = V.videoFrameSize();
    const quint64 kind = model->materialType();
    // A transition must leave model_ on the clip it belongs to, because addTranitionToMaterial
    // attaches it to that clip. So the clip has to be added just before its transition.
    if (kind != MaterialTypeTransition) {
        model_ = model;
    }
    if (!V.previewHeld()) {
        rdVEPreviewPause(vv);
    }

    // The helpers below dereference media and audio without asking, addAudioClip among them, so
    // both must exist from here on.
    if (!model->media()) {
        model->setMedia(std::make_shared<VEMedia>());
    }
    if (!model->audio()) {
        model->setAudio(std::make_shared<VEAudio>());
    }
    VEMedia& media = *model->media();
    QString P = model->filePath();
    // A reversed clip plays from its reversed file. Until such a file is named, the original path
    // is used.
    if (media.isReverse() && !media.reversePath().isEmpty()) {
        P = media.reversePath();
    }
    const ZVClipTimes t(*model);
    // placeMedia works from this size, so it has to be set before the placement.
    media.setMediaSize(QSizeF(model->width(), model->height()));

    RDVE_SCENE h = nullptr;
    bool pip = false;
    bool filterOrOverlay = false;
    switch (kind) {
    case MaterialTypeVideo:
    case MaterialTypePhoto:
    case MaterialTypeSticker:
        h = rdVECreateScene(t.S, t.E0);
        break;
    case MaterialTypePIPVideo:
    case MaterialTypePIPPhoto:
    case MaterialTypePIPSticker:
        h = rdVECreatePIPScene(t.S, t.E0);
        pip = true;
        break;
    case MaterialTypeTitle:
    case MaterialTypeText:
        setUpText(model->filePath(), model, static_cast<float>(t.S));
        return;
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
        addSubtitleClip(model);
        return;
    case MaterialTypeTransition:
        addTranitionToMaterial(model);
        return;
    // Filters and overlays take their file when they are made, so no medium is added to them
    // further down.
    case MaterialTypeEffect:
    case MaterialTypeFilter:
        h = rdVEAddFilter(vv, utf8(P).constData(), t.S, t.E0);
        filterOrOverlay = true;
        break;
    case MaterialTypeOverlay:
        h = rdVEAddOverlay(vv, utf8(P).constData(), t.S, t.E0);
        filterOrOverlay = true;
        break;
    case MaterialTypeMusic:
    case MaterialTypeVoice:
        addAudioClip(model, P);
        return;
    default:
        break;
    }
    // A kind the switch does not know and a scene the engine could not make both end here. model_
    // already points to the clip by then.
    if (!h) {
        return;
    }

    // The placement comes before the medium is added, since it is sent to the new medium straight
    // away.
    placeMedia(media, pip, F);
    model->setHScene(h);

    if (filterOrOverlay) {
        if (rdVEAddScene(vv, h) >= 0) {
            rdVEUpdateSceneTimeline(h, t.S, t.E0);
            seekToStart(t.S);
        }
        return;
    }

    // If no medium comes back, the settings are skipped but the scene is still added, and the
    // clip's hMedia becomes null.
    RDVE_MEDIA m = rdVESceneAddMedia(h, utf8(P).constData());
    if (m) {
        rdVESetMediaShowRect(m, media.showRect());
        rdVESetMediaDisplayMode(m, 0);
        if (repeatsMedium(kind)) {
            rdVESetMediaRepeat(m, 1);
        }
        applyMediaSettings(m, media, V.globalVolume());
    }
    // Records the file really opened, which for a reversed clip is the reversed one and not the
    // model's own path.
    media.setFilePath(P);
    media.setHMedia(m);

    // A negative result means the scene was refused. The handles stay in the model, but the times,
    // the speed and the seek are left out.
    if (rdVEAddScene(vv, h) < 0) {
        return;
    }
    // The scene was made with the unsped end and now gets the one for the clip's speed. The
    // medium's own timeline counts from the start of its scene, hence the subtraction: a scene
    // from 2000000 to 5000000 holds a medium from 0 to 3000000.
    const int64_t Es = t.Es(media.videoSpeed());
    rdVEUpdateSceneTimeline(h, t.S, Es);
    rdVESetMediaTimeLine(m, 0, Es - t.S);
    rdVESetMediaCutTime(m, t.L, t.R);
    rdVESetMediaPlaySpeed(m, media.effectiveVideoSpeed());
    seekToStart(t.S);
}

// Expects model->audio() to exist, as addMaterialToVirualVideo makes sure. As with scenes, the
// sound is created with the unsped end and then re-timed for its speed.
void ZVTrackMaterialEngine::addAudioClip(const ZVTrackMaterialModelPtr& model, const QString& path) {
    VEVirualVideo& V = virualVideo();
    RDVE_HANDLE vv = V.hVirualVideo();
    const ZVClipTimes t(*model);
    VEAudio& audio = *model->audio();
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, utf8(path).constData(), t.L, t.R, t.S, t.E0, 1.0);
    audio.setHAudio(a);
    rdVESetAudioMediaVolFactor(a, V.globalVolume());
    rdVESetAudioMediaTimeline(a, t.S, t.Es(audio.audioSpeed()));
    rdVESetAudioMediaCutTime(a, t.L, t.R);
    rdVESetAudioMediaPlaySpeed(a, audio.effectiveAudioSpeed());
    // With the preview held the sound is in place but the stored seek time does not move.
    if (V.previewHeld()) {
        return;
    }
    rdVEPreview(vv);
    rdVEPreviewSeek(vv, t.S);
    rdVEPreviewPause(vv);
    V.setSeekTime(static_cast<double>(t.S) / 1000000.0);
}

// Makes a caption for each piece of a subtitle clip. Pieces waiting in the document array replace
// the clip's own first; without them, the pieces the clip already has are used, with their
// pictures as they are.
void ZVTrackMaterialEngine::addSubtitleClip(const ZVTrackMaterialModelPtr& model) {
    const size_t n = model->subtitleDocArray() ? model->subtitleDocArray()->size() : 0;
    if (n > 0) {
        // Pieces read from a project file become the clip's pieces; once taken over they are the
        // clip's only truth (a later add must not bring back pieces deleted meanwhile).
        model->setSubtitleArray(*model->subtitleDocArray());
        model->setSubtitleDocArray(std::nullopt);
    }
    for (size_t i = 0; i < model->subtitleArray().size(); ++i) {
        const ZVSubtitleBaseModelPtr piece = model->subtitleArray()[i];
        if (!piece) {
            continue;
        }
        if (n > 0) {
            // The box stays as saved: fitting it to the new picture again moved it by rounding at
            // every reopening. The picture is drawn when shown (addSubtitle): a project of ten
            // thousand subtitles opens without making ten thousand pictures.
            if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
                // An empty path is what makes addSubtitle have the caption painted instead of
                // loading a picture from a file.
                text->setFilePath(QString());
            }
        }
        addSubtitle(piece, model, 0);
    }
}

// Builds the captions of a text clip from one of three sources: the clip's own edited pieces, the
// template with the saved edits laid over it, or the plain template. The pieces chosen then become
// the clip's and the last of them is selected.
void ZVTrackMaterialEngine::setUpText(const QString& templatePath, const ZVTrackMaterialModelPtr& model,
                                      float currentTime) {
    if (!model) {
        return;
    }
    VEVirualVideo& V = virualVideo();
    RDVE_HANDLE vv = V.hVirualVideo();
    const QSizeF F = V.videoFrameSize();
    const ZVClipTimes t(*model);

    std::vector<ZVSubtitleBaseModelPtr> pieces;
    const bool fromFile = model->subtitleDocArray() && !model->subtitleDocArray()->empty();
    if (!fromFile && !model->subtitleArray().empty()) {
        // A clip already translated in this run (undo, paste, split, freeze) keeps its edited
        // pieces: the template would bring back its default texts.
        pieces = model->subtitleArray();
    } else {
        pieces = ZVSubtitlePicture::convertSubtitleJsonToArray(templatePath, F);
        const size_t k = pieces.size();
        // Saved and template pieces are paired by position, which makes sense only when both lists
        // are equally long. With different counts the template's pieces stay as they were read.
        if (fromFile && model->subtitleDocArray()->size() == k) {
            for (size_t i = 0; i < k; ++i) {
                const ZVSubtitleBaseModelPtr& piece = pieces[i];
                const ZVSubtitleBaseModelPtr& stored = (*model->subtitleDocArray())[i];
                if (!piece || !stored) {
                    continue;
                }
                piece->setRtShow(stored->rtShow());
                // The template's own animation and turn are defaults: the clip's are the saved ones.
                piece->setMotion(stored->motion());
                piece->setMotionTime(stored->motionTime());
                piece->setAngle(stored->angle());
                // The casts give null for another kind of piece. A pair of unlike kinds thus
                // shares its box, motion and angle, and nothing more.
                auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get());
                auto* storedText = dynamic_cast<ZVSubtitleTextModel*>(stored.get());
                auto* colour = dynamic_cast<ZVSubtitleColorModel*>(piece.get());
                auto* storedColour = dynamic_cast<ZVSubtitleColorModel*>(stored.get());
                if (text && storedText) {
                    // An empty font name, an empty text, an invalid colour and a size of 0 count
                    // as not saved, and the template's value stays.
                    if (!storedText->fontName().isEmpty()) {
                        text->setFontName(storedText->fontName());
                    }
                    if (!storedText->textContent().isEmpty()) {
                        text->setTextContent(storedText->textContent());
                    }
                    if (storedText->textColor().isValid()) {
                        text->setTextColor(storedText->textColor());
                    }
                    if (storedText->fontSize() != 0) {
                        text->setFontSize(storedText->fontSize());
                    }
                    // From here on the saved values are taken as they stand: false or 0 is a
                    // proper choice for them and could not be told from a missing one.
                    text->setBold(storedText->bold());
                    text->setItalic(storedText->italic());
                    text->setUnderline(storedText->underline());
                    text->setTextAlignment(storedText->textAlignment());
                    text->setVertical(storedText->vertical());
                    text->setAlpha(storedText->alpha());
                    text->setStrokeWidth(storedText->strokeWidth());
                    text->setBorderColor(storedText->borderColor());
                    text->setShadow(storedText->shadow());
                    text->setShadowColor(storedText->shadowColor());
                    // The saved box as it stands, as for subtitles.
                    text->setFilePath(ZVSubtitlePicture::convertSubtitleText(*text, F));
                } else if (colour && storedColour) {
                    colour->setRgbColor(storedColour->rgbColor());
                    // The picture is drawn from the colour just set, so the two steps cannot
                    // change places.
                    colour->setFilePath(ZVSubtitlePicture::convertSubtitleColor(*colour, F));
                }
            }
        }
        // The saved pieces are used once. With them gone, the next add of this clip takes the
        // branch above that keeps its edited pieces.
        if (fromFile) {
            model->setSubtitleDocArray(std::nullopt);
        }
        if (pieces.empty() && fromFile) {
            // An unreadable template must not wipe out the texts stored in the project.
            pieces = model->subtitleArray();
        }
    }
    for (const ZVSubtitleBaseModelPtr& piece : pieces) {
        if (piece) {
            addSubtitle(piece, model, currentTime);
        }
    }
    model->setSubtitleArray(pieces);
    // With no pieces this gives -1, nothing selected.
    model->setSelectedSubtitle(static_cast<qint64>(pieces.size()) - 1);
    if (virualVideo().previewHeld()) {
        return;
    }
    rdVEPreviewConintue(vv);
    rdVEPreviewSeek(vv, t.S);
    rdVEPreviewPause(vv);
}

// Gives a piece a fresh caption over the whole time of its clip, taking the place of the one it
// had. Both the first add and later redraws come through here.
void ZVTrackMaterialEngine::addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& model,
                                        float) {
    if (!piece || !model) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    // The old caption goes first; otherwise its handle would be overwritten and the caption would
    // stay in the engine with nothing left to delete it by. Clearing the handle also keeps it from
    // dangling if the new caption cannot be made.
    if (piece->hCaption()) {
        rdVEDeleteCaption(vv, piece->hCaption());
        piece->setHCaption(nullptr);
    }
    const ZVClipTimes t(*model);
    piece->setNTimelineStart(t.S);
    piece->setNTimelineEnd(t.E0);
    auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get());
    // A text piece without a picture file is painted now. Any other piece is loaded from its file
    // and shown in its box.
    RDVE_CAPTION h = text && piece->filePath().isEmpty()
                         ? ZVSubtitlePicture::createPaintedCaption(vv, *text, virualVideo().videoFrameSize(), t.S, t.E0)
                         : rdVECreateCaption(vv, utf8(piece->filePath()).constData(), t.S, t.E0, piece->rtShow());
    if (!h) {
        return; // nothing to set up on a caption the engine could not make
    }
    rdVEAddCaption(vv, 0, h);
    rdVESetCaptionAnimation(vv, h, piece->motion());
    // An animation without a length would have no time to play, so it gets one second, sent as
    // 1000000. With motion 0 the stored time passes unchanged.
    double d = piece->motionTime();
    if (piece->motion() != 0 && d <= 0) {
        d = 1.0;
    }
    rdVESetCaptionAnimationTime(vv, h, ZVSecondsToMicroseconds(d));
    rdVESetCaptionStatus(vv, h, 1);
    rdVESetCaptionAngle(vv, h, static_cast<int32_t>(piece->angle()));
    piece->setHCaption(h);
}

// Puts the transition on the scene of model_, the clip added last, and records it there. Without
// such a scene nothing happens. A transition already on the scene is deleted first, so the new one
// replaces it.
void ZVTrackMaterialEngine::addTranitionToMaterial(const ZVTrackMaterialModelPtr& transition) {
    if (!model_ || !transition || !model_->hScene()) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    RDVE_SCENE scene = model_->hScene();
    rdVEDeleteSceneTransition(vv, scene);
    rdVESetSceneTransitionMode(vv, scene, 3);
    const QString& path = transition->filePath();
    // The transition's length is the right time of its own material, in seconds.
    const int64_t D = ZVSecondsToMicroseconds(transition->mediaRightTime());
    // The path decides the kind: ".frag" or "config.json" anywhere in it means a shader, anything
    // else is taken as a gray image.
    if (path.contains(".frag") || path.contains("config.json")) {
        rdVESetSceneTransitionWithShader(vv, scene, utf8(path).constData(), D);
    } else {
        rdVESetSceneTransitionWithGrayImage(vv, scene, utf8(path).constData(), D);
    }
    model_->setTransitionModel(transition);
}

// ---- Removing ---------------------------------------------------------------------------------

void ZVTrackMaterialEngine::clearRegionHandles(VEMedia& media) {
    // Clears the handles alone. The regions keep their times and rectangles, so the next add can
    // create them again from the model.
    for (const auto& zoom : media.zoomModelArray()) {
        if (zoom) {
            zoom->setHZoom(nullptr);
        }
    }
    for (const auto& mosaic : media.mosaicModelArray()) {
        if (mosaic) {
            mosaic->setHMosaic(nullptr);
            mosaic->setPreMosaic(nullptr);
        }
    }
    for (const auto& delogo : media.deLogoModelArray()) {
        if (delogo) {
            delogo->setHDeLogo(nullptr);
            delogo->setPreDeLogo(nullptr);
        }
    }
}

// Takes the clip's sound, scene and captions out of the engine. The model keeps its content and
// model_ still points to it, so the same clip can be added again later.
void ZVTrackMaterialEngine::removeMaterialOfVirualVideo() {
    if (!model_) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    // Each handle is set to null right after its delete, so a second call finds nothing left to
    // delete.
    if (model_->audio() && model_->audio()->hAudio()) {
        rdVEDeleteAudioMedia(model_->audio()->hAudio());
        model_->audio()->setHAudio(nullptr);
    }
    if (model_->hScene()) {
        rdVEDeleteScene(model_->hScene());
        model_->setHScene(nullptr);
    }
    // The medium, its regions and the background went with the scene: no handle may outlive it.
    if (model_->media()) {
        model_->media()->setHMedia(nullptr);
        model_->media()->setHBackgroundMedia(nullptr);
        clearRegionHandles(*model_->media());
    }
    hBackgroundMedia_ = nullptr;
    // Captions hang on the engine itself and not on the clip's scene, so deleting the scene does
    // not cover them and they are looked for separately.
    bool hasCaption = !model_->textParamFields().isEmpty();
    for (const auto& piece : model_->subtitleArray()) {
        hasCaption = hasCaption || (piece && piece->hCaption());
    }
    if (hasCaption) {
        removeTextMaterialOfVirualVideo();
    }
    rdVEPreviewRefresh(vv);
}

// The model forgets its transition even when there is no scene to take it from.
void ZVTrackMaterialEngine::removeTransitionMaterialOfVirualVideo() {
    if (!model_) {
        return;
    }
    if (model_->hScene()) {
        rdVEDeleteSceneTransition(virualVideo().hVirualVideo(), model_->hScene());
    }
    model_->setTransitionModel(nullptr);
}

void ZVTrackMaterialEngine::removeTextMaterialOfVirualVideo() {
    if (!model_) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    // Only the engine captions go: the pieces are the clip's content (undo, paste, split, freeze).
    for (const auto& piece : model_->subtitleArray()) {
        if (piece && piece->hCaption()) {
            rdVEDeleteCaption(vv, piece->hCaption());
            // Without this, addSubtitle would find the old handle and delete the same caption
            // again.
            piece->setHCaption(nullptr);
        }
    }
}

// Hides or shows the clip without removing it: the scene is switched off and the sound turned down
// to 0, while all handles stay valid. Captions are not touched here.
void ZVTrackMaterialEngine::isShowMaterialOfVirualVideo(bool show) {
    if (!model_) {
        return;
    }
    const double g = virualVideo().globalVolume();
    RDVE_SCENE h = model_->hScene();
    RDVE_MEDIA m = model_->media() ? model_->media()->hMedia() : nullptr;
    RDVE_AUDIO a = model_->audio() ? model_->audio()->hAudio() : nullptr;
    if (h) {
        rdVESetSceneStatus(h, show ? 1 : 0);
    }
    if (m) {
        // Showing works the volume out anew, so a clip that is muted or has its sound split off
        // comes back silent.
        rdVESetMediaFactor(m, show ? mediaVolumeFactor(*model_->media(), g) : 0.0f);
    }
    if (a) {
        rdVESetAudioMediaVolFactor(a, show ? g * model_->audio()->audioFactor() : 0.0);
    }
}

// ---- Re-timing --------------------------------------------------------------------------------

void ZVTrackMaterialEngine::updateSceneTimeline(const ZVTrackMaterialModelPtr& model, double seekTime) {
    // The times are written while the arguments are worked out, so the preview seeks on the new
    // timeline.
    refreshPreview(applySceneTimeline(model, seekTime), seekTime);
}

// Kept apart from writing the times, so that several clips can be re-timed with applySceneTimeline
// and the preview moved once at the end. A held preview is left alone.
void ZVTrackMaterialEngine::refreshPreview(PreviewRefresh refresh, double seekTime) const {
    if (refresh == PreviewRefresh::None || virualVideo().previewHeld()) {
        return;
    }
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    rdVEPreviewSeek(vv, ZVSecondsToMicroseconds(seekTime));
    // Seeking alone is not enough after a picture's times have changed; playing for a moment makes
    // the frame show.
    if (refresh == PreviewRefresh::SeekAndShow) {
        rdVEPreviewConintue(vv);
        rdVEPreviewPause(vv);
    }
}

// Writes the model's times and speeds to the engine and returns how much the preview has to do:
// nothing without a model, a seek and a moment of playing when a scene's medium was re-timed, a
// plain seek otherwise.
ZVTrackMaterialEngine::PreviewRefresh ZVTrackMaterialEngine::applySceneTimeline(const ZVTrackMaterialModelPtr& model,
                                                                                double seekTime) {
    if (!model) {
        return PreviewRefresh::None;
    }
    PreviewRefresh refresh = PreviewRefresh::Seek;
    // The handles come from the clip last added when there is one, the times from the argument. So
    // model can bring new times without having handles of its own.
    const ZVTrackMaterialModelPtr& C = model_ ? model_ : model;
    RDVE_HANDLE vv = virualVideo().hVirualVideo();
    const ZVClipTimes t(*model);
    // Starts as the unsped end and becomes the sped-up one when there is a sound. A scene without
    // a medium uses it further down.
    int64_t E = t.E0;
    RDVE_AUDIO a = C->audio() ? C->audio()->hAudio() : nullptr;
    if (a) {
        const double s = C->audio()->audioSpeed();
        E = t.Es(s);
        rdVESetAudioMediaTimeline(a, t.S, E);
        rdVESetAudioMediaCutTime(a, t.L, t.R);
        rdVESetAudioMediaPlaySpeed(a, ZVSafeRate(s));
    }
    RDVE_MEDIA m = C->media() ? C->media()->hMedia() : nullptr;
    RDVE_SCENE h = C->hScene();
    // Picture and scene are re-timed together, in the same way as on adding, so the medium again
    // counts from the start of its scene.
    if (m && h) {
        const double s = C->media()->videoSpeed();
        const int64_t Ev = t.Es(s);
        rdVEUpdateSceneTimeline(h, t.S, Ev);
        rdVESetMediaTimeLine(m, 0, Ev - t.S);
        rdVESetMediaCutTime(m, t.L, t.R);
        rdVESetMediaPlaySpeed(m, ZVSafeRate(s));
        // Repeating is asked for again together with the new length of a sticker.
        if (repeatsMedium(model->materialType())) {
            rdVESetMediaRepeat(m, 1);
        }
        refresh = PreviewRefresh::SeekAndShow;
    } else {
        // Reached by scenes without a medium, such as filters and overlays, and by captions.
        if (h) {
            rdVEUpdateSceneTimeline(h, t.S, E);
        }
        // The captions are taken from the argument, not from model_, and run to the unsped end.
        if (isCaptionKind(model->materialType())) {
            const int64_t D = t.E0 - t.S;
            for (const auto& piece : model->subtitleArray()) {
                if (!piece) {
                    continue;
                }
                piece->setNTimelineStart(t.S);
                piece->setNTimelineEnd(t.S + D);
                // A piece without a caption still gets its new times in the model.
                if (piece->hCaption()) {
                    rdVESetCaptionTimeLine(vv, piece->hCaption(), t.S, t.S + D);
                }
            }
        }
    }
    // Stored even while the preview is held, although the preview itself does not move then.
    virualVideo().setSeekTime(seekTime);
    return refresh;
}

// Redraws the clip's texts after an edit and replaces their captions. Pieces that are not texts
// keep their picture and box but get a new caption too.
void ZVTrackMaterialEngine::updateSubtitleModel(const ZVTrackMaterialModelPtr& model) {
    if (!model) {
        return;
    }
    const QSizeF F = virualVideo().videoFrameSize();
    for (size_t i = 0; i < model->subtitleArray().size(); ++i) {
        const ZVSubtitleBaseModelPtr piece = model->subtitleArray()[i];
        if (!piece) {
            continue;
        }
        if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
            text->setFilePath(ZVSubtitlePicture::convertSubtitleText(*text, F));
            // Reads the picture's size without decoding it whole. A file that cannot be read gives
            // an invalid size, and the box then stays as it was.
            const QSize picture = QImageReader(text->filePath()).size();
            if (picture.width() > 0 && picture.height() > 0 && F.width() > 0) {
                SLIDE_RECT box = text->rtShow();
                const float cx = box.left + (box.right - box.left) * 0.5f;
                // Keeps the box's height and centre and gives it the picture's shape. A box 0.1
                // high in a 1920x1080 frame is 108 pixels; a 400x100 picture makes it 432 wide,
                // 0.225 of the frame, so half is 0.1125 and a centre of 0.5 gives 0.3875 to
                // 0.6125.
                const float half =
                    static_cast<float>((box.bottom - box.top) * F.height() *
                                       (static_cast<double>(picture.width()) / picture.height()) / F.width() * 0.5);
                box.left = cx - half;
                box.right = cx + half;
                text->setRtShow(box);
            }
        }
        // The caption was made from the old picture and box, so a new one has to take its place.
        addSubtitle(piece, model, 0);
    }
}

// ---- Sound ------------------------------------------------------------------------------------

void ZVTrackMaterialEngine::globalVolumeChanged(double volume) {
    // Uses the volume passed in and not the one virualVideo() holds, so the result does not depend
    // on which of the two is changed first.
    if (!model_) {
        return;
    }
    // A clip without a sound track has no factor to change. For the others, mute and split still
    // win over the new volume.
    if (model_->media() && model_->hasAudioTrack()) {
        rdVESetMediaFactor(model_->media()->hMedia(), mediaVolumeFactor(*model_->media(), volume));
    }
    if (model_->audio() && model_->audio()->hAudio()) {
        rdVESetAudioMediaVolFactor(model_->audio()->hAudio(), model_->audio()->audioFactor() * volume);
    }
}

void ZVTrackMaterialEngine::changeVideoMuteState(bool mute) {
    if (!model_ || !model_->media()) {
        return;
    }
    VEMedia& media = *model_->media();
    // The state is stored first because mediaVolumeFactor reads it below. It is kept for clips
    // without a sound track as well.
    media.setAudioMute(mute);
    if (model_->hasAudioTrack()) {
        // Sound split off to its own clip stays silent here whatever the mute state.
        rdVESetMediaFactor(media.hMedia(), mediaVolumeFactor(media, virualVideo().globalVolume()));
    }
}

void ZVTrackMaterialEngine::splitAudioAtMaterial() {
    if (!model_ || !model_->media()) {
        return;
    }
    // The flag outlasts the 0 sent below: mediaVolumeFactor reads it, so unmuting or a change of
    // the global volume does not bring the sound back here.
    model_->media()->setAudioSplit(true);
    if (model_->hasAudioTrack()) {
        rdVESetMediaFactor(model_->media()->hMedia(), 0.0f);
    }
}

// ---- Background -------------------------------------------------------------------------------

void ZVTrackMaterialEngine::configMediaBackground(const VEMediaPtr& media) {
    // media should be the one of model_: the colour and mode go to its own medium, but the
    // background picture is put into or taken out of the scene of model_.
    if (!media) {
        return;
    }
    RDVE_MEDIA m = media->hMedia();
    switch (media->backgroundType()) {
    // A plain colour. A background picture left from before would still lie in the scene, so it is
    // removed first.
    case 0: {
        const uint32_t word = packedBackgroundColor(media->backgroundColor());
        removeBackgroundImageMedia();
        media->setDisplayMode(0);
        rdVESetMediaDisplayMode(m, 0);
        rdVESetMediaBkColor(m, word);
        break;
    }
    case 1:
        removeBackgroundImageMedia();
        media->setDisplayMode(1);
        rdVESetMediaDisplayMode(m, 0);
        rdVESetMediaBkColor(m, 0);
        rdVESetMediaDisplayMode(m, 1);
        break;
    // The old picture goes before the new one is added. With an empty image path the add does
    // nothing, and the clip ends up without a background picture.
    case 2:
        rdVESetMediaDisplayMode(m, 0);
        removeBackgroundImageMedia();
        addBackgroundImageMedia(media, media->backgroundImagePath());
        break;
    // An unknown type leaves the present background as it is.
    default:
        break;
    }
}

// Deletes the background picture from the scene, if there is one, and then sets the times of the
// scene and of the clip's medium again.
void ZVTrackMaterialEngine::removeBackgroundImageMedia() {
    if (!hBackgroundMedia_) {
        return;
    }
    rdVESceneDeleteMedia(hBackgroundMedia_);
    hBackgroundMedia_ = nullptr;
    if (!model_) {
        return;
    }
    if (model_->media()) {
        model_->media()->setHBackgroundMedia(nullptr);
    }
    // The scene keeps the sped-up length it got when added or re-timed.
    const ZVClipTimes t(*model_);
    RDVE_MEDIA m = model_->media() ? model_->media()->hMedia() : nullptr;
    // Without a medium the speed counts as 1.
    const int64_t E = t.Es(model_->media() ? model_->media()->videoSpeed() : 1.0);
    rdVEUpdateSceneTimeline(model_->hScene(), t.S, E);
    rdVESetMediaTimeLine(m, 0, E - t.S);
    rdVESetMediaCutTime(m, t.L, t.R);
}

// Puts a picture behind the clip's medium in the same scene. Without a path, a medium or a current
// clip it does nothing, not even remove the picture already there.
void ZVTrackMaterialEngine::addBackgroundImageMedia(const VEMediaPtr& media, const QString& filePath) {
    if (filePath.isEmpty() || !media || !model_) {
        return;
    }
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(filePath);
    // One background handle is kept at a time, so the previous picture has to be deleted before
    // its handle is replaced.
    if (hBackgroundMedia_) {
        rdVESceneDeleteMedia(hBackgroundMedia_);
        hBackgroundMedia_ = nullptr;
    }
    RDVE_MEDIA m = media->hMedia();
    rdVESetMediaDisplayMode(m, 0);
    rdVESetMediaBkColor(m, 0);
    rdVESetMediaDisplayMode(m, 0);
    RDVE_SCENE scene = model_->hScene();
    RDVE_MEDIA b = rdVESceneAddMedia(scene, utf8(filePath).constData());
    if (b) {
        // Fractions again: the picture covers the whole frame, whatever the placement of the clip.
        rdVESetMediaShowRect(b, makeSlideRect(0, 0, 1, 1));
        rdVESetMediaDisplayMode(b, 3);
    }
    // Media are added on top of the ones before; sent to the bottom, the picture lies behind the
    // clip's own medium instead of hiding it.
    rdSetMediaScenceBottomMost(scene, b);
    const ZVClipTimes t(*model_);
    const int64_t E = t.Es(model_->media() ? model_->media()->videoSpeed() : 1.0);
    rdVEUpdateSceneTimeline(scene, t.S, E);
    rdVESetMediaTimeLine(b, 0, E - t.S);
    rdVESetMediaCutTime(b, t.L, t.R);
    // The picture spans the sped-up length with the clip's cut: it plays at the clip's speed.
    rdVESetMediaPlaySpeed(b, ZVSafeRate(model_->media() ? model_->media()->videoSpeed() : 1.0));
    // Kept in two places: the engine object deletes the picture by its own handle, the clip's
    // medium carries the same one for its users. Both have to be cleared together.
    hBackgroundMedia_ = b;
    media->setHBackgroundMedia(b);
}
