#pragma once

#include "data/ZVTrackMaterialModel.h"

#include <QSize>

// Builds an export's own engine project from the timeline's clip records. Unlike the timeline's
// translation it writes no engine handle back into the records (they keep pointing at the
// timeline's objects), applies no preview volume and takes placements as stored. The only values
// it writes are the current crop and region rectangles, reset to their committed ones, and the
// picture path of a text caption rendered at the export's frame size. Main thread.
class ZVExportProject {
public:
    // `frameSize` is the parameter set's width × height; `hasVideo` NO keeps only sound.
    ZVExportProject(RDVE_HANDLE project, bool hasVideo, QSize frameSize)
        : project_(project), hasVideo_(hasVideo), frameSize_(frameSize) {}

    // One clip of the whole-timeline export: a scene with its media and settings, a filter, an
    // overlay, an audio medium or captions, then the transition to the next clip.
    void addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& m);
    // The captions of a text, title or subtitle clip; text pieces are rendered first.
    void addSubtitleToVirualEncoder(const ZVTrackMaterialModelPtr& m);
    void addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& m);
    // The clip's background picture, beneath its medium in the scene.
    void addBackgroundImageInHMedia(RDVE_MEDIA h, RDVE_SCENE scene, const ZVTrackMaterialModelPtr& m);

    // One clip of a per-clip export: a single full-frame scene from 0 with only the clip's cut,
    // speed, reversal and sound switches. False when the clip is of a kind that has no scene or
    // the project refused it.
    static bool addpartExportMaterial(const ZVTrackMaterialModelPtr& m, RDVE_HANDLE project);

private:
    void addTransition(const ZVTrackMaterialModelPtr& m, RDVE_SCENE x);

    RDVE_HANDLE project_;
    bool hasVideo_;
    QSize frameSize_;
};
