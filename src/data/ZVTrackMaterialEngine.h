#pragma once

#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialModel.h"

#include <QSizeF>

// Puts one timeline clip into an engine virtual video (a scene, picture-in-picture scene,
// captions, filter, overlay or audio medium with every effect setting), keeps it in step with
// the record and takes it out again. The clip cell carries one of these for the timeline's
// shared virtual video; the export run and the speech mix make their own for theirs.
// Main thread only. The record's engine handles belong to the virtual video given here.
class ZVTrackMaterialEngine {
public:
    // Null: the timeline's shared virtual video.
    explicit ZVTrackMaterialEngine(VEVirualVideo* video = nullptr) : video_(video) {}

    VEVirualVideo& virualVideo() const { return video_ ? *video_ : VEMediaManager::shareVirualVideo(); }
    void setVirualVideo(VEVirualVideo* video) { video_ = video; }

    // The clip whose engine objects this holds (the cell's record).
    const ZVTrackMaterialModelPtr& materialModel() const { return model_; }
    void setMaterialModel(const ZVTrackMaterialModelPtr& model) { model_ = model; }

    // The background picture medium (null when none).
    RDVE_MEDIA hBackgroundMedia() const { return hBackgroundMedia_; }
    void setHBackgroundMedia(RDVE_MEDIA media) { hBackgroundMedia_ = media; }

    // Adding. A transition (kind 11) is set on the held record's scene; every other kind becomes
    // the held record first.
    void addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& model);
    // Captions of a title or text clip from its template description (kinds 3 and 9).
    void setUpText(const QString& templatePath, const ZVTrackMaterialModelPtr& model, float currentTime);
    // (Re)creates the engine caption of one piece over the clip's span; the time is not used.
    void addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& model, float currentTime);
    void addTranitionToMaterial(const ZVTrackMaterialModelPtr& transition);

    // Removing: every engine object of the clip goes and its handles become null; the record's
    // settings and caption pieces stay, so the clip can be added again (undo, paste, split).
    void removeMaterialOfVirualVideo();
    void removeTransitionMaterialOfVirualVideo();
    void removeTextMaterialOfVirualVideo();

    void isShowMaterialOfVirualVideo(bool show);

    // Re-timing after the record's times or speed changed; the preview is sought to `seekTime`.
    void updateSceneTimeline(const ZVTrackMaterialModelPtr& model, double seekTime);
    // What the preview needs once clips were re-timed: a seek, and for clips with pictures a
    // continue and pause as well, which makes the paused preview show the new frame.
    enum class PreviewRefresh { None, Seek, SeekAndShow };
    // The re-timing alone, for a run of clips that refreshes the preview once at its end (a seek
    // measures the whole video, so one per clip made re-timing a long main track quadratic).
    PreviewRefresh applySceneTimeline(const ZVTrackMaterialModelPtr& model, double seekTime);
    void refreshPreview(PreviewRefresh refresh, double seekTime) const;
    // Renders the clip's text pieces again and re-creates their captions.
    void updateSubtitleModel(const ZVTrackMaterialModelPtr& model);

    // Sound.
    void globalVolumeChanged(double volume);
    void changeVideoMuteState(bool mute);
    void splitAudioAtMaterial();

    // The fill behind the picture.
    void configMediaBackground(const VEMediaPtr& media);
    void removeBackgroundImageMedia();
    void addBackgroundImageMedia(const VEMediaPtr& media, const QString& filePath);

    // Pieces shared with the undo and panel code that re-applies settings.
    // Every setting of the medium that differs from its default, in the engine's order.
    static void applyMediaSettings(RDVE_MEDIA m, VEMedia& media, double globalVolume);
    // Its two halves: the looks and sound settings (nothing written back), then the committed crop,
    // the placement and the zoom, mosaic and de-logo regions. The current rectangles are reset to
    // the committed ones; the region handles are kept in the records only with `keepHandles` (a
    // second virtual video, such as the export's, must not take over the timeline's records).
    // The crop and the regions are drawn on the picture as shown and handed over as drawn, whatever
    // the clip's turn and flip: the engine maps them back to the source, so adding a clip and
    // turning it later give it the same rectangles.
    static void applyMediaLooks(RDVE_MEDIA m, const VEMedia& media, double globalVolume);
    static void applyMediaRegions(RDVE_MEDIA m, VEMedia& media, bool keepHandles);
    // The same rectangles for a medium already in the engine (after a turn, a flip or an undo):
    // the crop, and every region that has a handle, updated in place.
    static void updateMediaRegions(RDVE_MEDIA m, VEMedia& media);
    // A background colour as the engine takes it: red, green, blue (× 255, truncated) in bits
    // 8-15, 16-23 and 24-31; alpha is not used.
    static uint32_t packedBackgroundColor(const QColor& colour);
    // The medium's volume factor: 0 while muted or while its sound was split off.
    static float mediaVolumeFactor(const VEMedia& media, double globalVolume);
    // The placement of a picture-in-picture or main medium: first placement when showRect is all
    // zeros, otherwise recomputed from scale and crop around the old centre.
    static void placeMedia(VEMedia& media, bool pip, QSizeF frame);
    // A text piece's box after rendering, fitted to its picture's proportions.
    static void fitTextBox(ZVSubtitleTextModel& piece, double projectRatio);
    // "a resource of that name with the type png", or empty.
    static QString maskResourcePath(const QString& name);

private:
    void addSubtitleClip(const ZVTrackMaterialModelPtr& model);
    void addAudioClip(const ZVTrackMaterialModelPtr& model, const QString& path);
    void seekToStart(int64_t start);
    void clearRegionHandles(VEMedia& media);
    // Sets the current crop and region rectangles to the committed ones.
    static void commitMediaRegions(VEMedia& media);

    VEVirualVideo* video_ = nullptr;
    ZVTrackMaterialModelPtr model_;
    RDVE_MEDIA hBackgroundMedia_ = nullptr;
};
