#include "timeline/ZVTrackUndoModel.h"

#include "timeline/ZVTrackMaterialView.h"

struct ZVTrackMaterialViewRef::Holder {
    explicit Holder(ZVTrackMaterialView* v) : view(v), address(v) {}
    ~Holder();
    QPointer<ZVTrackMaterialView> view;
    ZVTrackMaterialView* address;
};

namespace {
// One holder per live cell, so that every record of a cell shares it (main thread only).
QHash<ZVTrackMaterialView*, std::weak_ptr<ZVTrackMaterialViewRef::Holder>>& holders() {
    static auto* map = new QHash<ZVTrackMaterialView*, std::weak_ptr<ZVTrackMaterialViewRef::Holder>>();
    return *map;
}
} // namespace

ZVTrackMaterialViewRef::Holder::~Holder() {
    auto it = holders().find(address);
    if (it != holders().end() && it->expired()) {
        holders().erase(it);
    }
    // A cell still on screen belongs to its view tree; one taken off screen goes with its last record.
    if (view && !view->parentWidget()) {
        delete view.data();
    }
}

ZVTrackMaterialViewRef::ZVTrackMaterialViewRef(ZVTrackMaterialView* view) {
    if (!view) {
        return;
    }
    auto& map = holders();
    if (auto existing = map.value(view).lock(); existing && existing->view == view) {
        holder_ = std::move(existing);
        return;
    }
    holder_ = std::make_shared<Holder>(view);
    map.insert(view, holder_);
}

bool ZVTrackMaterialViewRef::isHeld(const ZVTrackMaterialView* view) {
    const auto holder = holders().value(const_cast<ZVTrackMaterialView*>(view)).lock();
    return holder && holder->view == view;
}

ZVTrackMaterialView* ZVTrackMaterialViewRef::get() const {
    return holder_ ? holder_->view.data() : nullptr;
}

template <typename T> static std::vector<std::shared_ptr<T>> copyEach(const std::vector<std::shared_ptr<T>>& models) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(models.size());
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
