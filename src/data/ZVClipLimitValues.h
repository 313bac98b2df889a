#pragma once

// The numbers of the clip limits alone, for headers that cannot include the clip record
// (ZVClipLimits.h holds the rule that applies them).
#include <QtGlobal>

namespace ZVClipLimits {

// Play speeds the speed panels offer (the engine takes a little more).
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 10;
// Any time on the timeline or in a source, seconds: one day.
constexpr double kMaxTime = 24 * 3600;
// Volume factors (1 = unchanged) and fades.
constexpr double kMaxVolumeFactor = 4;
constexpr qint64 kMaxFadeUs = 5'000'000;
// The timeline scale, points per second.
constexpr double kMinSecondWidth = 1;
constexpr double kMaxSecondWidth = 240;

} // namespace ZVClipLimits
