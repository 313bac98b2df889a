/*
 * Makes the copies that undo records store, so later edits of a clip's own objects don't reach
 * them. Lists go through copyEach, single objects through their own copy call, and a null object
 * stays null.
 */
#include "timeline/ZVTrackUndoModel.h"

bool ZVTrackRowLayout::operator==(const ZVTrackRowLayout& o) const {
    // The clips are shared pointers, so they match by identity and order, not by content.
    return rows == o.rows && clips == o.clips;
}

template <typename T> static std::vector<std::shared_ptr<T>> copyEach(const std::vector<std::shared_ptr<T>>& models) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(models.size());
    // Null entries are dropped, which shifts later indexes: {a, null, b} gives two copies, with
    // b's at 1.
    for (const auto& m : models) {
        if (m) {
            out.push_back(m->copy());
        }
    }
    return out;
}

std::vector<VEZoomModelPtr> ZVCopyZoomModels(const std::vector<VEZoomModelPtr>& models) {
    return copyEach(models);
}

std::vector<VEMosaicModelPtr> ZVCopyMosaicModels(const std::vector<VEMosaicModelPtr>& models) {
    return copyEach(models);
}

std::vector<VEDeLogoModelPtr> ZVCopyDeLogoModels(const std::vector<VEDeLogoModelPtr>& models) {
    return copyEach(models);
}

VEZoomModelPtr ZVCopyZoomModel(const VEZoomModelPtr& model) {
    return model ? model->copy() : nullptr;
}

VEMediaPtr ZVCopyMedia(const VEMediaPtr& media) {
    // The clip's own mute and split-off state is part of what an undo puts back.
    return media ? media->copyKeepingSound() : nullptr;
}

VEAudioPtr ZVCopyAudio(const VEAudioPtr& audio) {
    return audio ? audio->copy() : nullptr;
}

std::shared_ptr<SubtitleParam> ZVCopySubtitleParam(const std::shared_ptr<SubtitleParam>& param) {
    return param ? param->copy() : nullptr;
}
