// Blend modes for the compositor: blend a top row over a bottom row with a mode and an opacity.
// Plain C++; safe to call from any thread.
#pragma once

#include <cstdint>

namespace zvfx {

// Mode numbers as the blend list uses them; -1 (none) and unknown values act as normal.
enum BlendMode : int {
    BlendNormal = 0,
    BlendMultiply = 1,
    BlendScreen = 2,
    BlendOverlay = 3,
    BlendDarken = 4,
    BlendLighten = 5,
    BlendColorDodge = 6,
    BlendColorBurn = 7,
    BlendHardLight = 8,
    BlendSoftLight = 9,
    BlendDifference = 10,
    BlendExclusion = 11,
    BlendAdd = 12,
    BlendSubtract = 13,
    BlendModeCount = 14
};

// B(bottom, top) for one 8-bit channel: a 256 x 256 table indexed [top * 256 + bottom].
const uint8_t* blendTable(int mode);

// 4-byte pixels with alpha last: RGBA and BGRA alike (every mode is per channel).
// out = over(top blended with bottom, bottom), top alpha scaled by opacity (0…1).
void blendRowRgba(int mode, const uint8_t* top, uint8_t* bottom, int pixels, float opacity);

// Packed YUV 4:2:2 (Y0 U Y1 V, BT.709 studio range). `topAlpha` may be null (opaque); one byte
// per pixel. The pixels are blended in RGB and written back as YUV.
void blendRowYuv422(int mode, const uint8_t* top, const uint8_t* topAlpha, uint8_t* bottom, int pixels, float opacity);

// A box of the compositor drawn with a blend mode: `src` (sw x sh, the same layout as `dst`;
// `srcAlpha` one byte per pixel or null for YUV) scaled into the box (x0, y0, bw, bh) of `dst`
// (W x H), turned clockwise by the angle (cosA, sinA) about the box centre, mirrored by flipX /
// flipY, with `opacity`. Nearest sampling: the compositor hands the picture at the box size.
struct BlendBox {
    enum Layout { Rgba, Yuv422, Yuv420p } layout = Rgba;
    uint8_t* dst = nullptr;
    int W = 0, H = 0;
    const uint8_t* src = nullptr;
    const uint8_t* srcAlpha = nullptr;
    int sw = 0, sh = 0;
    int rx = 0, ry = 0, rw = 0, rh = 0; // the part of src shown; an empty one is all of it
    int x0 = 0, y0 = 0, bw = 0, bh = 0;
    double cosA = 1, sinA = 0;
    bool flipX = false, flipY = false;
    double opacity = 1;
    int mode = BlendNormal;
};
bool compositeBlend(const BlendBox& box);

} // namespace zvfx
