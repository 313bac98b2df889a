#pragma once

#include "data/VETypes.h"
#include "data/ZVProjectManager.h"
#include "platform/Json.h"

#include <QString>

#include <memory>

// The sound settings of an audio clip (music, sound effect, recording, generated voice).
class VEAudio {
public:
    VEAudio() { setDefaultValue(); }
    VEAudio(VEAudio&&) = default;
    VEAudio& operator=(VEAudio&&) = default;

    // Starts access to the path; creates no engine object.
    static std::shared_ptr<VEAudio> initWithPath(const QString& path);

    // Speed and volume 1, no effect, no noise reduction, no fades. Does not mark the project changed.
    void setDefaultValue();
    // A copy with no engine handle; leaves the unsaved-changes flag as it was.
    std::shared_ptr<VEAudio> copy() const;

    double effectiveAudioSpeed() const { return ZVSafeRate(audioSpeed_); }

    static const zv::json::Mapper<VEAudio>& jsonMapper();

    ZV_PROPERTY(RDVE_AUDIO, hAudio, setHAudio, nullptr);
    ZV_PROPERTY_RAISES(double, audioSpeed, setAudioSpeed, 1);
    ZV_PROPERTY_RAISES(float, audioFactor, setAudioFactor, 1);
    ZV_PROPERTY_RAISES(qint64, audioFadeIn, setAudioFadeIn, 0);
    ZV_PROPERTY_RAISES(qint64, audioFadeOut, setAudioFadeOut, 0);
    ZV_PROPERTY_RAISES(int, audioEffect, setAudioEffect, 0);
    ZV_PROPERTY_RAISES(int, audioNsLevel, setAudioNsLevel, 0);

private:
    VEAudio(const VEAudio&) = default;
};

using VEAudioPtr = std::shared_ptr<VEAudio>;
