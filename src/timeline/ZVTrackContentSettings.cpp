// Bringing a clip's live medium or audio settings to a stored set (undo and redo of settings edits):
// only the values that differ reach the engine, except after a reverse toggle, which re-creates the
// engine medium and so re-applies everything. Also the background helpers and the notifications that
// tell the timeline panel and the preview what changed.
#include "timeline/ZVTrackContent.h"

#include "data/EMBookmark.h"
#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialEngine.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QVariant>

#include <cmath>

namespace {

// Floating-point fields differ when unequal or when either is not a number.
template <typename T>
bool differs(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) || std::isnan(b)) {
            return true;
        }
    }
    return a != b;
}

int32_t asInt(qint64 v) {
    return static_cast<int32_t>(v);
}

} // namespace

void ZVTrackContent::mirrorCutWindow(ZVTrackMaterialModel& clip) {
    const double T = clip.mediaTotalTime(), L = clip.mediaLeftTime(), R = clip.mediaRightTime();
    clip.setMediaLeftTime(std::max(0.0, T - R));
    clip.setMediaRightTime(std::max(0.0, T - L));
}

void ZVTrackContent::changeMaterial(ZVTrackMaterialView* cell, const VEMediaPtr& T, const VEMediaPtr& C) {
    const ZVTrackMaterialModelPtr clip = cell ? cell->materialModel() : nullptr;
    if (!clip || !clip->media() || !T || !C) {
        return;
    }
    const VEMediaPtr M = clip->media();
    VEVirualVideo& V = VEMediaManager::shareVirualVideo();
    RDVE_SCENE S = clip->hScene();

    // 1. Reverse: another file plays, so the engine medium is made again and every setting goes anew.
    const bool R = differs(T->isReverse(), C->isReverse());
    if (R) {
        mirrorCutWindow(*clip);
        M->setIsReverse(T->isReverse());
        const QString path = M->isReverse() && !M->reversePath().isEmpty() ? M->reversePath() : M->filePath();
        EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
        rdVESceneDeleteMedia(M->hMedia());
        RDVE_MEDIA fresh = S ? rdVESceneAddMedia(S, path.toUtf8().constData()) : nullptr;
        if (fresh) {
            rdVESetMediaShowRect(fresh, M->showRect());
            rdVESetMediaDisplayMode(fresh, 0);
            if (clip->materialType() == MaterialTypeSticker || clip->materialType() == MaterialTypePIPSticker) {
                rdVESetMediaRepeat(fresh, 1);
            }
        }
        M->setHMedia(fresh);
        // The regions went with the old medium: add them to the new one and keep the new handles (the
        // geometry step below then updates them). The chroma key is not compared, so it is put back here.
        for (const VEZoomModelPtr& z : M->zoomModelArray()) {
            if (z) {
                z->setHZoom(fresh ? rdVEMediaAddZoom(fresh, ZVSecondsToMicroseconds(z->startTime()),
                                                     ZVSecondsToMicroseconds(z->durationTime()), z->rtZoom())
                                  : nullptr);
            }
        }
        for (const VEMosaicModelPtr& m : M->mosaicModelArray()) {
            if (m) {
                m->setHMosaic(fresh ? rdVEMediaAddMosaic(fresh, m->rtMosaic()) : nullptr);
            }
        }
        for (const VEDeLogoModelPtr& d : M->deLogoModelArray()) {
            if (d) {
                d->setHDeLogo(fresh ? rdVEMediaAddDeLogo(fresh, d->rtDeLogo()) : nullptr);
            }
        }
        if (fresh && M->nEnable() != 0) {
            rdVESetMediaChromaKey(fresh, 1, asInt(M->clrR()), asInt(M->clrG()), asInt(M->clrB()),
                                  asInt(M->nAlphaLower()), asInt(M->nAlphaUpper()), asInt(M->nEdgeSize()));
        }
        removeBackgroundImageMedia(clip);
    }
    auto h = [&M] { return M->hMedia(); };

    // 2. Speed (the scene ends where the speed puts it).
    bool speedApplied = false;
    if (R || differs(T->videoSpeed(), C->videoSpeed())) {
        M->setVideoSpeed(T->videoSpeed());
        const double s = M->effectiveVideoSpeed();
        const ZVClipTimes t(*clip);
        rdVEUpdateSceneTimeline(S, t.S, t.Es(s));
        rdVESetMediaTimeLine(h(), 0, t.Es(s) - t.S);
        rdVESetMediaCutTime(h(), t.L, t.R);
        rdVESetMediaPlaySpeed(h(), s);
        speedApplied = true;
    }

    // 3, 4. Turn and flip.
    bool geometry = false;
    if (R || differs(T->videoRotate(), C->videoRotate())) {
        M->setVideoRotate(T->videoRotate());
        rdVESetMediaAnimationAngle(h(), asInt(M->videoRotate()));
        geometry = true;
    }
    if (R || differs(T->videoFlip(), C->videoFlip())) {
        M->setVideoFlip(T->videoFlip());
        rdVESetMediaFlip(h(), asInt(M->videoFlip()));
        geometry = true;
    }

    // 5. Placement values reach the engine through showRect (step 16).
    M->setScale(T->scale());
    M->setPoint_x(T->point_x());
    M->setPoint_y(T->point_y());

    // 6. Opacity.
    if (R || differs(T->alpha(), C->alpha())) {
        M->setAlpha(T->alpha());
        rdVESetMediaTransparency(h(), M->alpha());
    }

    // 7. Colour and beauty.
    struct Look {
        qint64 (VEMedia::*get)() const;
        void (VEMedia::*set)(qint64);
        int32_t (*apply)(RDVE_MEDIA, int32_t);
    };
    static const Look looks[] = {
        {&VEMedia::contrast, &VEMedia::setContrast, rdVESetMediaContrast},
        {&VEMedia::saturability, &VEMedia::setSaturability, rdVESetMediaSaturation},
        {&VEMedia::brightness, &VEMedia::setBrightness, rdVESetMediaBright},
        {&VEMedia::tonality, &VEMedia::setTonality, rdVESetMediaWhiteBalance},
        {&VEMedia::sharpen, &VEMedia::setSharpen, rdVESetMediaSharp},
        {&VEMedia::vignetting, &VEMedia::setVignetting, rdVESetMediaVignette},
        {&VEMedia::beautyBlurIntensity, &VEMedia::setBeautyBlurIntensity, rdVESetMediaBeautyBlurIntensity},
        {&VEMedia::beautyBrightIntensity, &VEMedia::setBeautyBrightIntensity, rdVESetMediaBeautyBrightIntensity},
        {&VEMedia::beautyToneIntensity, &VEMedia::setBeautyToneIntensity, rdVESetMediaBeautyToneIntensity},
        {&VEMedia::beautyThinFaceIntensity, &VEMedia::setBeautyThinFaceIntensity, rdVESetMediaThinFaceIntensity},
        {&VEMedia::beautyBigEyeIntensity, &VEMedia::setBeautyBigEyeIntensity, rdVESetMediaBigEyeIntensity},
    };
    for (const Look& look : looks) {
        if (R || differs((*T.*look.get)(), (*C.*look.get)())) {
            (*M.*look.set)((*T.*look.get)());
            look.apply(h(), asInt((*M.*look.get)()));
        }
    }

    // 8. Blend. "None" (-1) stays none in the record; the engine draws it as mode 0, normal, which
    // is what none looks like.
    if (R || differs(T->mediaBlend(), C->mediaBlend())) {
        M->setMediaBlend(T->mediaBlend());
        rdVESetMediaBlendMode(h(), asInt(std::max<qint64>(0, M->mediaBlend())));
    }

    // 9. Mask: no name (or one that names no resource) takes the mask off.
    if (R ? !T->mediaMask().isEmpty() || !C->mediaMask().isEmpty() : T->mediaMask() != C->mediaMask()) {
        M->setMediaMask(T->mediaMask());
        const QString path = ZVTrackMaterialEngine::maskResourcePath(M->mediaMask());
        rdVESetMediaMaskImg(h(), path.isEmpty() ? nullptr : path.toUtf8().constData());
    }

    // 10. Clip animation. After a reverse only a clip that has one is given it again.
    const bool animationDiffers = differs(T->maStartTime(), C->maStartTime()) ||
                                  differs(T->maDurationTime(), C->maDurationTime()) ||
                                  T->maConfig() != C->maConfig() ||
                                  differs(T->maEndAnimation(), C->maEndAnimation());
    if (animationDiffers || (R && !T->maConfig().isEmpty())) {
        M->setMaStartTime(T->maStartTime());
        M->setMaDurationTime(T->maDurationTime());
        M->setMaConfig(T->maConfig());
        M->setMaEndAnimation(T->maEndAnimation());
        const QByteArray config = M->maConfig().toUtf8();
        rdVESetMediaAnimation(h(), M->maConfig().isEmpty() ? nullptr : config.constData(),
                              asInt(M->maEndAnimation()), ZVSecondsToMicroseconds(M->maStartTime()),
                              ZVSecondsToMicroseconds(M->maDurationTime()));
        postEditDynamicClickedNotification(clip, clip->mediaOriginTime(), false);
    }

    // 11-13. Sound: a muted clip or one whose sound was split off stays silent.
    if (R || differs(T->audioFactor(), C->audioFactor()) || differs(T->audioMute(), C->audioMute())) {
        M->setAudioFactor(T->audioFactor());
        M->setAudioMute(T->audioMute());
        rdVESetMediaFactor(h(), ZVTrackMaterialEngine::mediaVolumeFactor(*M, V.globalVolume()));
    }
    if (R || differs(T->audioFadeOut(), C->audioFadeOut()) || differs(T->audioFadeIn(), C->audioFadeIn())) {
        M->setAudioFadeIn(T->audioFadeIn());
        M->setAudioFadeOut(T->audioFadeOut());
        rdVESetMediaFadeTime(h(), T->audioFadeIn(), T->audioFadeOut());
    }
    if (R || differs(T->audioEffect(), C->audioEffect())) {
        M->setAudioEffect(T->audioEffect());
        rdVESetMediaAudioEffect(h(), asInt(M->audioEffect()));
    }
    if (R || differs(T->audioNsLevel(), C->audioNsLevel())) {
        M->setAudioNsLevel(T->audioNsLevel());
        rdVESetMediaAudioNsLevel(h(), M->audioNsLevel());
    }

    // 14. The crop and the regions stay where they were drawn on the picture as shown; the engine
    // maps them through the new turn and flip.
    if (geometry) {
        ZVTrackMaterialEngine::updateMediaRegions(h(), *M);
    }

    // 15. Background.
    if (R || differs(T->backgroundType(), C->backgroundType()) || T->backgroundColor() != C->backgroundColor() ||
        differs(T->displayMode(), C->displayMode()) || T->backgroundImagePath() != C->backgroundImagePath()) {
        M->setBackgroundType(T->backgroundType());
        M->setBackgroundColor(T->backgroundColor());
        M->setDisplayMode(T->displayMode());
        M->setBackgroundImagePath(T->backgroundImagePath());
        configMediaBackground(clip);
    }

    // 16. Placement, always.
    M->setShowRect(T->showRect());
    rdVESetMediaShowRect(h(), M->showRect());

    queuePreviewRefresh();
    if (speedApplied) {
        // The timeline lays the clip (and the main track after it) out itself: the notification's
        // round trip through the timeline panel is not there in every window.
        videoSpeedMouseUp(M->videoSpeed(), clip->indexValue());
        postEditVideoSpeedChangedNotification(clip);
    }
    if (R) {
        postEditVideoRedrawPicturesNotification(clip);
    }
    postEditVideoChangeRtShowNotification(M);
}

void ZVTrackContent::changeMusic(ZVTrackMaterialView* cell, const VEAudioPtr& T, const VEAudioPtr& C) {
    const ZVTrackMaterialModelPtr clip = cell ? cell->materialModel() : nullptr;
    if (!clip || !clip->audio() || !T || !C) {
        return;
    }
    const VEAudioPtr A = clip->audio();
    const double g = VEMediaManager::shareVirualVideo().globalVolume();
    if (differs(T->audioSpeed(), C->audioSpeed())) {
        A->setAudioSpeed(T->audioSpeed());
        audioSpeedMouseUp(T->audioSpeed(), clip->indexValue());
        postAudioSpeedChangedNotification(clip, T->audioSpeed());
        postAudioSpeedMouseUpNotification(clip);
    }
    if (differs(T->audioFactor(), C->audioFactor())) {
        A->setAudioFactor(T->audioFactor());
        rdVESetAudioMediaVolFactor(A->hAudio(), g * T->audioFactor());
    }
    if (differs(T->audioFadeIn(), C->audioFadeIn()) || differs(T->audioFadeOut(), C->audioFadeOut())) {
        A->setAudioFadeIn(T->audioFadeIn());
        A->setAudioFadeOut(T->audioFadeOut());
        rdVESetAudioMediaFadeTime(A->hAudio(), T->audioFadeIn(), T->audioFadeOut());
    }
    if (differs(T->audioEffect(), C->audioEffect())) {
        A->setAudioEffect(T->audioEffect());
        rdVESetAudioMediaEffect(A->hAudio(), T->audioEffect());
    }
    if (differs(T->audioNsLevel(), C->audioNsLevel())) {
        A->setAudioNsLevel(T->audioNsLevel());
        rdVESetAudioMediaNsLevel(A->hAudio(), T->audioNsLevel());
    }
}

// The background helpers act through the clip's cell, which holds the background picture medium.
void ZVTrackContent::configMediaBackground(const ZVTrackMaterialModelPtr& clip) {
    if (ZVTrackMaterialView* cell = clip ? cellOfMaterial(clip) : nullptr) {
        cell->configMediaBackground(clip->media());
    }
}

void ZVTrackContent::removeBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip) {
    if (ZVTrackMaterialView* cell = clip ? cellOfMaterial(clip) : nullptr) {
        cell->removeBackgroundImageMedia();
    }
}

void ZVTrackContent::addBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip, const QString& filePath) {
    if (ZVTrackMaterialView* cell = clip ? cellOfMaterial(clip) : nullptr) {
        cell->addBackgroundImageMedia(clip->media(), filePath);
    }
}

// ---- What changed, for the timeline panel and the preview ----

namespace {
void postClipNotification(const QString& name, const char* key, const QVariant& value, qint64 indexValue) {
    QVariantMap info;
    info.insert(QString::fromLatin1(key), value);
    info.insert(zv::NotificationKey::indexValue, indexValue);
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}
} // namespace

void ZVTrackContent::postEditVideoSpeedChangedNotification(const ZVTrackMaterialModelPtr& clip) {
    if (!clip) {
        return;
    }
    for (const QString& name : {zv::Notification::EditVideoSpeedChangedNotification,
                                zv::Notification::EditVideoSpeedMouseUpNotification}) {
        postClipNotification(name, "media", QVariant::fromValue(clip->media()), clip->indexValue());
    }
}

void ZVTrackContent::postEditVideoRedrawPicturesNotification(const ZVTrackMaterialModelPtr& clip) {
    if (clip) {
        postClipNotification(zv::Notification::EditVideoRedrawPicturesNotification, "media",
                             QVariant::fromValue(clip->media()), clip->indexValue());
    }
}

void ZVTrackContent::postEditVideoChangeRtShowNotification(const VEMediaPtr& media) {
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::EditVideoChangeRtShowNotification,
                                                             media.get());
}

void ZVTrackContent::postEditDynamicClickedNotification(const ZVTrackMaterialModelPtr& clip, double seekTime,
                                                        bool isNeedPlay) {
    VEMediaManager::shareVirualVideo().setSeekTime(seekTime);
    QVariantMap info;
    info.insert(zv::NotificationKey::materialModel, QVariant::fromValue(clip));
    info.insert(zv::NotificationKey::seekTime, seekTime);
    info.insert(zv::NotificationKey::isNeedPlay, isNeedPlay);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::EditDynamicClickedNotification,
                                                             nullptr, info);
}

void ZVTrackContent::postAudioSpeedChangedNotification(const ZVTrackMaterialModelPtr& clip, double audioSpeed) {
    if (!clip || !clip->audio()) {
        return;
    }
    clip->audio()->setAudioSpeed(audioSpeed);
    postClipNotification(zv::Notification::EditAudioSpeedChangedNotification, "audio",
                         QVariant::fromValue(clip->audio()), clip->indexValue());
}

void ZVTrackContent::postAudioSpeedMouseUpNotification(const ZVTrackMaterialModelPtr& clip) {
    if (!clip || !clip->audio()) {
        return;
    }
    postClipNotification(zv::Notification::EditAudioSpeedMouseUpNotification, "audio",
                         QVariant::fromValue(clip->audio()), clip->indexValue());
}
