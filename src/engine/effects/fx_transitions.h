// Built-in transition programs: one CPU kernel per kind, chosen by a transition package
// (a "config.json" or ".frag" file of ours naming the kind).
#pragma once

#include <cstdint>
#include <string>

namespace zvfx {

enum TransitionKind : int {
    TrDissolve = 0,
    TrWipeLeft,
    TrWipeRight,
    TrWipeUp,
    TrWipeDown,
    TrSlideLeft,
    TrSlideRight,
    TrSlideUp,
    TrSlideDown,
    TrPushLeft,
    TrPushRight,
    TrPushUp,
    TrPushDown,
    TrZoomIn,
    TrZoomOut,
    TrCircleOpen,
    TrCircleClose,
    TrBlindsH,
    TrBlindsV,
    TrSqueeze,
    TrPixelate,
    TrRadial,
    TrDiamond,
    TrFadeBlack,
    TrKindCount
};

const char* transitionKindName(int kind);
int transitionKindFromName(const std::string& name); // -1 when unknown

// Draws the transition at `progress` (0 = A only, 1 = B only) into `out`. All three are w x h
// 4-byte pixels with alpha last (RGBA or BGRA).
void renderTransitionRgba(int kind, const uint8_t* a, const uint8_t* b, uint8_t* out, int w, int h, float progress);

struct TransitionPackage {
    int kind = TrDissolve;
    bool fellBack = false; // the package was missing, unreadable or named no known kind
    std::string warning;
};

// Reads a package: a "config.json" whose "transition" (or "kernel") names a kind, or a ".frag"
// whose line "// zv-transition: <kind>" (or whose file name) names it. Anything else gives a
// dissolve with a warning; never throws.
TransitionPackage loadTransitionPackage(const std::string& path);

} // namespace zvfx
