#pragma once

#include "data/VETypes.h"
#include "data/ZVClipLimitValues.h"
#include "data/ZVTrackMaterialModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The one rule for how far a clip's numbers may go, whoever hands them over (a project file, a
// panel, a paste). Everything the timeline derives (widths, positions, engine times) stays finite
// and within what widgets and 64-bit microseconds can hold when its inputs keep to these limits.
namespace ZVClipLimits {

// A value that is not a finite number takes the fallback, then the range.
inline double clampFinite(double v, double lo, double hi, double fallback) {
    return std::clamp(std::isfinite(v) ? v : fallback, lo, hi);
}

// A speed that cannot divide (zero, negative, not a number) plays at 1, as everywhere else.
inline double clampSpeed(double speed) {
    return ZVSafeRate(speed) == speed ? std::clamp(speed, kMinSpeed, kMaxSpeed) : 1.0;
}
inline double clampTime(double seconds) {
    return clampFinite(seconds, 0, kMaxTime, 0);
}
inline double clampVolumeFactor(double factor) {
    return clampFinite(factor, 0, kMaxVolumeFactor, 1);
}
inline qint64 clampFade(qint64 us) {
    return std::clamp<qint64>(us, 0, kMaxFadeUs);
}
inline double clampSecondWidth(double secondWidth) {
    return clampFinite(secondWidth, kMinSecondWidth, kMaxSecondWidth, kMinSecondWidth);
}

// Brings a clip's times (start, cut in and out, source length), its medium's and audio's speed,
// volume and fades into range; the cut out never precedes the cut in. Only values that change are
// written (the setters mark the project changed). True when anything changed.
inline bool clampClip(ZVTrackMaterialModel& clip) {
    bool changed = false;
    auto fix = [&changed](auto current, auto wanted, auto&& set) {
        if (!(current == wanted)) {
            set(wanted);
            changed = true;
        }
    };
    fix(clip.mediaOriginTime(), clampTime(clip.mediaOriginTime()), [&](double v) { clip.setMediaOriginTime(v); });
    fix(clip.mediaTotalTime(), clampTime(clip.mediaTotalTime()), [&](double v) { clip.setMediaTotalTime(v); });
    fix(clip.mediaLeftTime(), clampTime(clip.mediaLeftTime()), [&](double v) { clip.setMediaLeftTime(v); });
    fix(clip.mediaRightTime(), std::max(clip.mediaLeftTime(), clampTime(clip.mediaRightTime())),
        [&](double v) { clip.setMediaRightTime(v); });
    // Media and audio records carry the same sound settings.
    auto fixSound = [&fix](auto& sound) {
        fix(sound.audioFactor(), static_cast<float>(clampVolumeFactor(sound.audioFactor())),
            [&](float v) { sound.setAudioFactor(v); });
        fix(sound.audioFadeIn(), clampFade(sound.audioFadeIn()), [&](qint64 v) { sound.setAudioFadeIn(v); });
        fix(sound.audioFadeOut(), clampFade(sound.audioFadeOut()), [&](qint64 v) { sound.setAudioFadeOut(v); });
    };
    if (const VEMediaPtr& media = clip.media()) {
        fix(media->videoSpeed(), clampSpeed(media->videoSpeed()), [&](double v) { media->setVideoSpeed(v); });
        fixSound(*media);
    }
    if (const VEAudioPtr& audio = clip.audio()) {
        fix(audio->audioSpeed(), clampSpeed(audio->audioSpeed()), [&](double v) { audio->setAudioSpeed(v); });
        fixSound(*audio);
    }
    return changed;
}

} // namespace ZVClipLimits
