/*
 * Builds the undo records for changes made to one clip in an editing panel or on the preview. Each
 * builder fills a fresh record with the clip's own record, the state before and the state after,
 * and returns it; handing it to the content view is left to the caller. A null clip is stored as
 * it comes. cropBoxMove starts from a single medium, so it makes the two states itself and passes
 * them to editMaterial.
 */
#include "timelineviews/ZVTrackMainViewRecords.h"

namespace ZVTrackMainViewRecords {

std::shared_ptr<ZVUndoEditMaterialModel> cropBoxMove(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& media,
                                                     const SLIDE_RECT& origin, const SLIDE_RECT& changed) {
    // Without a medium there is no state to store, so the result is null and not a half-filled
    // record.
    if (!media)
        return nullptr;
    VEMediaPtr before = media->copyKeepingSound();
    // Both sides start as copies of the same medium, so the placement is the only thing set
    // differently between them, and the medium passed in keeps its own.
    before->setShowRect(origin);
    VEMediaPtr after = media->copyKeepingSound();
    after->setShowRect(changed);
    return editMaterial(clip, before, after);
}

std::shared_ptr<ZVUndoEditMaterialModel> editMaterial(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                      const VEMediaPtr& after) {
    auto record = std::make_shared<ZVUndoEditMaterialModel>();
    record->setMaterialModel(clip);
    record->setOriginMedia(before);
    record->setChangedMedia(after);
    return record;
}

std::shared_ptr<ZVUndoEditMusicModel> editMusic(const ZVTrackMaterialModelPtr& clip, const VEAudioPtr& before,
                                                const VEAudioPtr& after) {
    auto record = std::make_shared<ZVUndoEditMusicModel>();
    record->setMaterialModel(clip);
    record->setOriginAudio(before);
    record->setChangedAudio(after);
    return record;
}

std::shared_ptr<ZVUndoTailorMediaModel> tailorMedia(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                    const VEMediaPtr& after) {
    auto record = std::make_shared<ZVUndoTailorMediaModel>();
    record->setMaterialModel(clip);
    // The record takes four values from each side, not the media themselves. Both media are
    // dereferenced at once, so the caller must have ruled out null.
    record->setShowRect(before->showRect());
    record->setOriginClipRect(before->originClipRect());
    record->setClipRect(before->clipRect());
    record->setIsAspectRatio(before->isAspectRatio());
    record->setChangedShowRect(after->showRect());
    record->setChangedOriginClipRect(after->originClipRect());
    record->setChangedClipRect(after->clipRect());
    record->setChangedIsAspectRatio(after->isAspectRatio());
    return record;
}

std::shared_ptr<ZVUndoChangeZoomModel> changeZoom(const ZVTrackMaterialModelPtr& clip, qint64 zoomIndex,
                                                  const VEZoomModelPtr& before, const VEZoomModelPtr& after) {
    auto record = std::make_shared<ZVUndoChangeZoomModel>();
    record->setMaterialModel(clip);
    record->setZoomIndex(zoomIndex);
    record->setOriginZoomModel(before); // the setters keep copies: the panel goes on editing its own
    record->setChangedZoomModel(after);
    return record;
}

std::shared_ptr<ZVUndoMosaicMediaModel> mosaicMedia(const ZVTrackMaterialModelPtr& clip, const VEMediaPtr& before,
                                                    const VEMediaPtr& after) {
    auto record = std::make_shared<ZVUndoMosaicMediaModel>();
    record->setMaterialModel(clip);
    // Needs two non-null media as well; mosaicDoneActionNotification returns early when one is
    // missing.
    record->setMosaicModelArray(before->mosaicModelArray());
    record->setSelectedMosaic(before->selectedMosaic());
    record->setDeLogoModelArray(before->deLogoModelArray());
    record->setSelectedDeLogo(before->selectedDeLogo());
    record->setChangedMosaicModelArray(after->mosaicModelArray());
    record->setChangedSelectedMosaic(after->selectedMosaic());
    record->setChangedDeLogoModelArray(after->deLogoModelArray());
    record->setChangedSelectedDeLogo(after->selectedDeLogo());
    return record;
}

} // namespace ZVTrackMainViewRecords
