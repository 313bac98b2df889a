#pragma once

#include <cmath>

// Caption font sizes are kept in points of a picture 1080 lines high, whatever size the preview shows
// the picture at, so a piece's record does not depend on the window. A box over a picture
// `frameHeight` points high shows a kept size at that picture's scale, to 1/4096 point so that one
// kept size always lays out alike; without a frame height sizes are shown as kept.
namespace ZVCaptionFontScale {

inline constexpr double kFrameLines = 1080;

// The key a project file, and each entry of the user's preset list, holds (with kFrameLines) to say its
// sizes are kept at this scale. Files without it were written when sizes were preview points.
inline constexpr const char* kMarkerKey = "CaptionFontLines";

inline double shown(double kept, double frameHeight) {
    if (!(frameHeight > 0) || !std::isfinite(kept)) {
        return kept;
    }
    return std::round(kept * frameHeight / kFrameLines * 4096) / 4096;
}

inline double kept(double shown, double frameHeight) {
    return frameHeight > 0 && std::isfinite(shown) ? shown * kFrameLines / frameHeight : shown;
}

// The whole size kept for a text whose box is `boxHeight` of its picture's height, a text laid out
// `heightPercentage` times its size tall (at least 1.2, as its picture takes it); 0 for a box without
// height. The box is kept in the picture's proportions, so it gives the size a file written in preview
// points showed its text at, whatever the preview's height was then.
inline double keptForBox(double boxHeight, double heightPercentage) {
    const double hp = heightPercentage > double(1.2f) ? heightPercentage : double(1.2f);
    const double k = std::round(kFrameLines * boxHeight / hp);
    return std::isfinite(k) && k > 0 ? k : 0;
}

// A text piece read from a file written in preview points takes the size its box shows its text at,
// so it looks over the preview as it did (its picture follows its box either way); a box without
// height leaves the size as it is.
template <typename TextPiece> void adoptSizeFromBox(TextPiece& text, double maxSize) {
    const auto box = text.rtShow();
    const double size = keptForBox(double(box.bottom) - double(box.top), text.heightPercentage());
    if (size > 0) {
        text.setFontSize(size < maxSize ? size : maxSize);
    }
}

} // namespace ZVCaptionFontScale
