#pragma once

#include <memory>

class ZVSubtitleTextModel;

// Start-up of the text module: installs the caption renderer the data layer and the export call, the
// caption overlay the preview lays over its picture, and hands the timeline what new subtitles and
// "apply to all" need from the styles.
namespace ZVTextServices {
void install();
// A copy of the default style's text piece for a new subtitle (the localised placeholder text when
// the style has none); null without a style.
std::shared_ptr<ZVSubtitleTextModel> defaultSubtitlePiece();
} // namespace ZVTextServices
