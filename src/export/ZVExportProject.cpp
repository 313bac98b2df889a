/*
 * Builds the engine project an export renders from, one material at a time. The kind of a material
 * decides its route: clips, photos and stickers become scenes with a media inside, sounds become
 * audio media, effects, filters and overlays become scenes of their own, and texts become
 * captions. A clip's scene is created with t.E0 and gets its speed-dependent end after it has been
 * added to the project; its transition follows last. addpartExportMaterial stands apart: it puts a
 * single clip at time 0 of the project passed in.
 */
#include "export/ZVExportProject.h"

#include "data/EMBookmark.h"
#include "data/ZVSubtitlePicture.h"
#include "data/ZVTrackMaterialEngine.h"

#include <algorithm>
#include <cmath>

namespace {


// Where constData() is taken directly inside an engine call, the pointer is valid only until that
// full expression ends; a path needed by a later statement has to be kept in a named QByteArray,
// as addTransition does.
QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// The file a scene shows: the reversed copy once it has been made.
QString sceneFile(const ZVTrackMaterialModel& m) {
    const VEMedia* media = m.media().get();
    if (media && media->isReverse() && !media->reversePath().isEmpty()) {
        return media->reversePath();
    }
    return m.filePath();
}

void startAccessing(const QString& path) {
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
}

} // namespace

void ZVExportProject::addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& m) {
    if (!m) {
        return;
    }
    startAccessing(m->filePath());
    const ZVClipTimes t(*m);
    const quint64 kind = m->materialType();
    RDVE_SCENE scene = nullptr;
    // Cases that break leave a scene for the common part below to fill; those that return have
    // dealt with the material themselves.
    switch (kind) {
    case MaterialTypeVideo:
    case MaterialTypePhoto:
    case MaterialTypeSticker:
        scene = rdVECreateScene(t.S, t.E0);
        break;
    case MaterialTypePIPVideo:
    case MaterialTypePIPPhoto:
    case MaterialTypePIPSticker:
        scene = rdVECreatePIPScene(t.S, t.E0);
        break;
    case MaterialTypeTitle:
    case MaterialTypeText:
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
        if (hasVideo_) {
            addSubtitleToVirualEncoder(m);
        }
        return;
    case MaterialTypeEffect:
    case MaterialTypeFilter:
    case MaterialTypeOverlay: {
        if (!hasVideo_) {
            return;
        }
        const QByteArray path = utf8(m->filePath());
        RDVE_SCENE f = kind == MaterialTypeOverlay ? rdVEAddOverlay(project_, path.constData(), t.S, t.E0)
                                                   : rdVEAddFilter(project_, path.constData(), t.S, t.E0);
        if (!f || rdVEAddScene(project_, f) < 0) {
            return;
        }
        rdVEUpdateSceneTimeline(f, t.S, t.E0);
        addTransition(m, f);
        return;
    }
    case MaterialTypeMusic:
    case MaterialTypeVoice: {
        // Shared defaults for a material without an audio object, so the material itself is not
        // changed.
        static const VEAudio plain;
        const VEAudio& audio = m->audio() ? *m->audio() : plain;
        RDVE_AUDIO a = rdVEAddAudioMedia(project_, utf8(m->filePath()).constData(), t.L, t.R, t.S, t.E0, 1.0);
        if (!a) {
            return;
        }
        if (audio.audioFactor() != 1.0f) {
            rdVESetAudioMediaVolFactor(a, audio.audioFactor());
        }
        if (audio.audioFadeIn() != 0 || audio.audioFadeOut() != 0) {
            rdVESetAudioMediaFadeTime(a, audio.audioFadeIn(), audio.audioFadeOut());
        }
        if (audio.audioEffect() != 0) {
            rdVESetAudioMediaEffect(a, audio.audioEffect());
        }
        if (audio.audioNsLevel() != 0) {
            rdVESetAudioMediaNsLevel(a, audio.audioNsLevel());
        }
        // The media was added with t.E0. The timeline is set again through t.Es, and the play
        // speed below comes from the same audioSpeed; the two have to change together.
        rdVESetAudioMediaTimeline(a, t.S, t.Es(audio.audioSpeed()));
        rdVESetAudioMediaCutTime(a, t.L, t.R);
        rdVESetAudioMediaPlaySpeed(a, ZVSafeRate(audio.audioSpeed()));
        return;
    }
    default: // a transition travels with the clip before it
        return;
    }
    if (!scene) {
        return;
    }
    if (!m->media()) {
        // Unlike in the audio case, the default object is stored in the material, which keeps it
        // after the export.
        m->setMedia(std::make_shared<VEMedia>());
    }
    VEMedia& M = *m->media();
    // Without a media the scene is still added, timed and given its transition; only the media
    // settings are skipped.
    RDVE_MEDIA h = rdVESceneAddMedia(scene, utf8(sceneFile(*m)).constData());
    if (h) {
        rdVESetMediaShowRect(h, M.showRect());
        rdVESetMediaDisplayMode(h, 0);
        if (kind == MaterialTypeSticker || kind == MaterialTypePIPSticker) {
            rdVESetMediaRepeat(h, 1);
        }
        switch (M.backgroundType()) {
        case 0:
            rdVESetMediaDisplayMode(h, 0);
            rdVESetMediaBkColor(h, ZVTrackMaterialEngine::packedBackgroundColor(M.backgroundColor()));
            break;
        case 1:
            rdVESetMediaDisplayMode(h, 0);
            rdVESetMediaBkColor(h, 0);
            rdVESetMediaDisplayMode(h, M.displayMode());
            break;
        case 2:
            // This also sets the scene's timeline from t.E0, which the update after rdVEAddScene
            // replaces.
            addBackgroundImageInHMedia(h, scene, m);
            break;
        default:
            break;
        }
        // The preview's global volume is the preview's: the export mixes at the clips' own levels.
        ZVTrackMaterialEngine::applyMediaLooks(h, M, 1.0);
        ZVTrackMaterialEngine::applyMediaRegions(h, M, false);
    }
    if (rdVEAddScene(project_, scene) < 0) {
        return;
    }
    const double v = ZVSafeRate(M.videoSpeed());
    const int64_t Ev = t.Es(v);
    rdVEUpdateSceneTimeline(scene, t.S, Ev);
    if (h) {
        // Media times count from the scene's own start: with t.S = 2000000 and Ev = 5000000 the
        // scene spans 2000000 to 5000000 and the media 0 to 3000000.
        rdVESetMediaTimeLine(h, 0, Ev - t.S);
        rdVESetMediaCutTime(h, t.L, t.R);
        if (v != 1.0) {
            rdVESetMediaPlaySpeed(h, v);
        }
    }
    addTransition(m, scene);
}

void ZVExportProject::addTransition(const ZVTrackMaterialModelPtr& m, RDVE_SCENE x) {
    const ZVTrackMaterialModelPtr& t = m->transitionModel();
    if (!t) {
        return;
    }
    rdVEDeleteSceneTransition(project_, x);
    // A right time of 0 or less falls back to 1000000 microseconds, one second; 0.5 gives 500000.
    const int64_t length = t->mediaRightTime() > 0 ? ZVSecondsToMicroseconds(t->mediaRightTime()) : 1000000;
    rdVESetSceneTransitionMode(project_, x, 3);
    const QByteArray path = utf8(t->filePath());
    if (t->filePath().contains(".frag") || t->filePath().contains("config.json")) {
        rdVESetSceneTransitionWithShader(project_, x, path.constData(), length);
    } else {
        rdVESetSceneTransitionWithGrayImage(project_, x, path.constData(), length);
    }
}

void ZVExportProject::addSubtitleToVirualEncoder(const ZVTrackMaterialModelPtr& m) {
    for (const ZVSubtitleBaseModelPtr& piece : m->subtitleArray()) {
        if (piece) {
            addSubtitle(piece, m);
        }
    }
}

void ZVExportProject::addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& m) {
    // The times come from the material and not from the piece, so all pieces of one material share
    // the same span.
    const ZVClipTimes t(*m);
    // Text is drawn at the export's size as each caption comes on screen: an export of thousands of
    // subtitles makes no picture files.
    auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get());
    RDVE_CAPTION c = text ? ZVSubtitlePicture::createPaintedCaption(project_, *text, QSizeF(frameSize_), t.S, t.E0)
                          : rdVECreateCaption(project_, utf8(piece->filePath()).constData(), t.S, t.E0, piece->rtShow());
    if (!c) {
        return;
    }
    rdVEAddCaption(project_, 0, c);
    rdVESetCaptionAnimation(project_, c, piece->motion());
    double length = piece->motionTime();
    // An animation without a positive duration gets one second; with motion 0 the stored time is
    // passed on as it is.
    if (piece->motion() != 0 && length <= 0) {
        length = 1.0;
    }
    rdVESetCaptionAnimationTime(project_, c, ZVSecondsToMicroseconds(length));
    rdVESetCaptionStatus(project_, c, 1);
    rdVESetCaptionAngle(project_, c, static_cast<int32_t>(piece->angle()));
}

void ZVExportProject::addBackgroundImageInHMedia(RDVE_MEDIA h, RDVE_SCENE scene, const ZVTrackMaterialModelPtr& m) {
    if (!m || !m->media()) {
        return;
    }
    const QString picture = m->media()->backgroundImagePath();
    startAccessing(picture);
    rdVESetMediaDisplayMode(h, 0);
    rdVESetMediaBkColor(h, 0);
    rdVESetMediaDisplayMode(h, 0);
    RDVE_MEDIA b = rdVESceneAddMedia(scene, utf8(picture).constData());
    if (!b) {
        return;
    }
    rdVESetMediaShowRect(b, makeSlideRect(0, 0, 1, 1));
    rdVESetMediaDisplayMode(b, 3);
    // Moved to the bottom so that the picture lies behind the clip, although it was added after
    // it.
    rdSetMediaScenceBottomMost(scene, b);
    const ZVClipTimes t(*m);
    rdVEUpdateSceneTimeline(scene, t.S, t.E0);
    rdVESetMediaTimeLine(b, 0, t.E0 - t.S);
    rdVESetMediaCutTime(b, t.L, t.R);
}

bool ZVExportProject::addpartExportMaterial(const ZVTrackMaterialModelPtr& m, RDVE_HANDLE project) {
    if (!m) {
        return false;
    }
    startAccessing(m->filePath());
    const quint64 kind = m->materialType();
    // The range relies on the order of the enum values: a kind inserted between MaterialTypeVideo
    // and MaterialTypePIPSticker would be accepted here, since only the title is excluded.
    if (!(MaterialTypeVideo <= kind && kind <= MaterialTypePIPSticker && kind != MaterialTypeTitle)) {
        return false;
    }
    const ZVClipTimes t(*m);
    // The clip is moved to time 0: t.S = 3000000 and t.E0 = 8000000 give a scene from 0 to
    // 5000000.
    RDVE_SCENE scene = rdVECreateScene(0, t.E0 - t.S);
    if (!scene) {
        return false;
    }
    static const VEMedia plain;
    const VEMedia& M = m->media() ? *m->media() : plain;
    RDVE_MEDIA h = rdVESceneAddMedia(scene, utf8(sceneFile(*m)).constData());
    if (h) {
        rdVESetMediaShowRect(h, makeSlideRect(0, 0, 1, 1));
        rdVESetMediaDisplayMode(h, 0);
        // Muted or split-off sound wins over the volume factor, so a muted clip with factor 1.5
        // still gets 0.
        if (M.audioMute() || M.audioSplit()) {
            rdVESetMediaFactor(h, 0.0f);
        } else if (M.audioFactor() != 1.0f) {
            rdVESetMediaFactor(h, M.audioFactor());
        }
    }
    if (rdVEAddScene(project, scene) < 0) {
        return false;
    }
    const double v = ZVSafeRate(M.videoSpeed());
    // T replaces the length given at creation; scene and media share it, since both start at 0.
    const int64_t T = t.Es(v) - t.S;
    rdVEUpdateSceneTimeline(scene, 0, T);
    if (h) {
        rdVESetMediaTimeLine(h, 0, T);
        rdVESetMediaCutTime(h, t.L, t.R);
        if (v != 1.0) {
            rdVESetMediaPlaySpeed(h, v);
        }
    }
    return true;
}
