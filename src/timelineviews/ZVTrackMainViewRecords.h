#pragma once

#include "data/VEAudio.h"
#include "data/VEMedia.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackUndoModel.h"

#include <memory>

// The undo records the timeline panel registers for the editing panels' results. Each names the clip
// by its record and keeps copies of the states before and after, never the live objects.
namespace ZVTrackMainViewRecords {
// 12 for a move of the crop box on the preview: the medium with its placement before and after.
std::shared_ptr<ZVUndoEditMaterialModel> cropBoxMove(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& media,
                                                     const SLIDE_RECT& origin, const SLIDE_RECT& changed);
// 12 for the clip editor's result.
std::shared_ptr<ZVUndoEditMaterialModel> editMaterial(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                      const VEMediaPtr& after);
// 14 for the clip editor's sound settings.
std::shared_ptr<ZVUndoEditMusicModel> editMusic(const ZVTrackMaterialModelPtr& clip, const VEAudioPtr& before,
                                                const VEAudioPtr& after);
// 7 for the crop panel: placement, crop and aspect flag before and after.
std::shared_ptr<ZVUndoTailorMediaModel> tailorMedia(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                    const VEMediaPtr& after);
// 10 for a zoom segment that existed before the zoom panel changed it.
std::shared_ptr<ZVUndoChangeZoomModel> changeZoom(const ZVTrackMaterialModelPtr& clip, qint64 zoomIndex,
                                                  const VEZoomModelPtr& before, const VEZoomModelPtr& after);
// 11 for the mosaic panel: both box lists with their selections, before and after.
std::shared_ptr<ZVUndoMosaicMediaModel> mosaicMedia(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                    const VEMediaPtr& after);
} // namespace ZVTrackMainViewRecords
