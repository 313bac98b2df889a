/*
 * Wraps the engine's scenes and the video that plays them. Media are added to a VEScene, scenes to
 * a VEVirualVideo, and createPreviewWithDisplayRatio then brings up the view. Adding or removing a
 * single item changes the wrapper's set only if the engine call did not return a negative result.
 * A destroyed video leaves a null handle, which the next preview request replaces with a new one.
 */
#include "data/VEVirualVideo.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <cmath>
#include <limits>

// ---- VEScene ---------------------------------------------------------------------------------------------------

void VEScene::setupStartTime(int64_t startTime, int64_t endTime) {
    // The old engine scene would otherwise be left behind in the engine, unreachable.
    if (hScene_) {
        rdVEDeleteScene(hScene_);
        hScene_ = nullptr;
    }
    hScene_ = rdVECreateScene(startTime, endTime);
    startTime_ = startTime;
    endTime_ = endTime;
}

// The engine takes a scene's times at creation, so a new start means a new engine scene, built
// once the end is above 0. A handle read from hScene() earlier is then no longer valid.
void VEScene::setStartTime(int64_t startTime) {
    startTime_ = startTime;
    if (endTime_ > 0) {
        setupStartTime(startTime_, endTime_);
    }
}

// Rebuilds as setStartTime does, but a start of 0 is enough. Calling setupStartTime with both
// times avoids building the scene twice.
void VEScene::setEndTime(int64_t endTime) {
    endTime_ = endTime;
    if (startTime_ >= 0) {
        setupStartTime(startTime_, endTime_);
    }
}

void VEScene::addMedia(const VEMediaPtr& media) {
    if (!media) {
        return;
    }
    if (rdVESceneAddMediaHandle(hScene_, media->hMedia()) >= 0) {
        hmediaSet_.insert(media);
    }
}

void VEScene::removeMedia(const VEMediaPtr& media) {
    if (!media) {
        return;
    }
    // When the engine refuses, the medium stays in the set.
    if (rdVESceneDeleteMedia(media->hMedia()) >= 0) {
        hmediaSet_.erase(media);
    }
}

// ---- VEVirualVideo ---------------------------------------------------------------------------------------------

VEVirualVideo::VEVirualVideo() : hVirualVideo_(rdVEVirtualVideoCreate()) {}

// The handle may already be null here, after virtualVideoDestory or a failed preview setup.
VEVirualVideo::~VEVirualVideo() {
    if (hVirualVideo_) {
        rdVEVirtualVideoDestory(hVirualVideo_);
        hVirualVideo_ = nullptr;
    }
}

namespace {
// Converting a double that does not fit into an integer is undefined in C++, hence the clamping:
// 1919.9 gives 1919, and 3e9 gives 2147483647.
int32_t toInt32(double v) {
    if (!std::isfinite(v)) {
        return -1; // refused by the engine like any other bad size
    }
    v = std::trunc(v);
    if (v > double(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v < double(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(v);
}
} // namespace

// The steps run in a fixed order: frame size, display ratio, preview start, view. If one fails,
// the whole video is destroyed and null returned, so a later call starts from a new handle. The
// size and ratio are remembered only after the engine has accepted them.
RDVE_VIEW VEVirualVideo::createPreviewWithDisplayRatio(double ratio, QSizeF videoFrameSize) {
    if (!hVirualVideo_) {
        hVirualVideo_ = rdVEVirtualVideoCreate();
    }
    if (!hVirualVideo_) {
        return nullptr;
    }
    auto fail = [this]() -> RDVE_VIEW {
        rdVEVirtualVideoDestory(hVirualVideo_);
        hVirualVideo_ = nullptr;
        return nullptr;
    };
    if (rdVESetFrameSize(hVirualVideo_, toInt32(videoFrameSize.width()), toInt32(videoFrameSize.height())) < 0) {
        return fail();
    }
    videoFrameSize_ = videoFrameSize;
    if (rdVESetDisplayRatio(hVirualVideo_, float(ratio)) < 0) {
        return fail();
    }
    displayRatio_ = ratio;
    if (rdVEPreviewInit(hVirualVideo_) < 0) {
        return fail();
    }
    RDVE_VIEW view = rdVEGetPreview(hVirualVideo_);
    if (!view) {
        return fail();
    }
    return view;
}

bool VEVirualVideo::virtualVideoDestory() {
    return virtualVideoDestory(hVirualVideo_);
}

bool VEVirualVideo::virtualVideoDestory(RDVE_HANDLE handle) {
    // whoever still drives this video (the playback clock) lets it go first
    if (handle)
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::VirualVideoWillDestroyNotification,
                                                                 handle);
    // Success here means a result above 0, whereas the scene calls also accept 0.
    const bool ok = rdVEVirtualVideoDestory(handle) > 0;
    // The engine object is gone either way for this wrapper: a kept handle would dangle.
    if (handle && handle == hVirualVideo_) {
        hVirualVideo_ = nullptr;
    }
    return ok;
}

void VEVirualVideo::addScene(const VEScenePtr& scene) {
    if (!scene) {
        return;
    }
    if (rdVEAddScene(hVirualVideo_, scene->hScene()) >= 0) {
        hSceneSet_.insert(scene);
    }
}

void VEVirualVideo::removeScene(const VEScenePtr& scene) {
    if (!scene) {
        return;
    }
    if (rdVEDeleteScene(scene->hScene()) >= 0) {
        hSceneSet_.erase(scene);
    }
}

void VEVirualVideo::removeAllScene() {
    if (!hVirualVideo_) {
        return;
    }
    rdVEClearScenes(hVirualVideo_);
    hSceneSet_.clear();
}

// ---- shared instances ------------------------------------------------------------------------------------------

VEVirualVideo& VEMediaManager::shareVirualVideo() {
    // As a heap object that is never deleted, it has no destructor run at exit, so references to
    // it stay valid through static teardown.
    static VEVirualVideo* shared = new VEVirualVideo(); // created once, never released
    return *shared;
}

VECodeParam& VECodeParam::sharedSingleton() {
    static VECodeParam* shared = new VECodeParam();
    return *shared;
}

// A separate object from the one sharedSingleton returns: each function has its own static, so a
// change to one set of parameters does not reach the other.
VECodeParam& VECodeParam::previewSharedSingleton() {
    static VECodeParam* shared = new VECodeParam();
    return *shared;
}
