#pragma once

#include <cmath>

// Caption font sizes are kept in points of a picture 1080 lines high, whatever size the preview shows
// the picture at, so a piece's record does not depend on the window. A box over a picture
// `frameHeight` points high shows a kept size at that picture's scale, to 1/4096 point so that one
// kept size always lays out alike; without a frame height sizes are shown as kept.
namespace ZVCaptionFontScale {

inline constexpr double kFrameLines = 1080;

inline double shown(double kept, double frameHeight) {
    if (!(frameHeight > 0) || !std::isfinite(kept)) {
        return kept;
    }
    return std::round(kept * frameHeight / kFrameLines * 4096) / 4096;
}

inline double kept(double shown, double frameHeight) {
    return frameHeight > 0 && std::isfinite(shown) ? shown * kFrameLines / frameHeight : shown;
}

} // namespace ZVCaptionFontScale
