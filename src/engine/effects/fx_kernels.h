// Pixel kernels of the engine's effects. Plain C++ on 8-bit buffers, no MLT and no
// allocation per pixel: the MLT services in fx_services.cpp and the compositor call these.
#pragma once

#include <cstdint>
#include <vector>

namespace zvfx {

// A rectangle in fractions of a picture (left, top, right, bottom; y down).
struct FRect {
    float l = 0, t = 0, r = 1, b = 1;
    bool valid() const { return r > l && b > t; }
};

// Pixel rectangle clamped to a w x h picture; empty when nothing is inside.
struct IRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
IRect toPixels(const FRect& r, int w, int h);

// ---- colour (packed YUV 4:2:2, Y0 U Y1 V) ----------------------------------------------

// Values as the colour page sends them: -100…100 (vignette 0…100); 0 is neutral.
struct ColourParams {
    int contrast = 0, saturation = 0, brightness = 0, whiteBalance = 0, sharpen = 0, vignette = 0;
    bool neutral() const { return !contrast && !saturation && !brightness && !whiteBalance && !sharpen && !vignette; }
};

// Applies contrast, brightness, saturation and white balance (one table pass), then sharpen or
// soften, then vignette. `scratch` is reused between calls to avoid allocations.
struct ColourScratch {
    std::vector<uint8_t> rows;  // three rows of luma for the sharpen pass
    std::vector<uint16_t> gain; // vignette gain per pixel (8.8 fixed point)
    int gainW = 0, gainH = 0, gainV = -1;
};
void applyColourYuv422(uint8_t* img, int w, int h, const ColourParams& p, ColourScratch& scratch);
// The same on planar YUV 4:2:0 (the compositor's usual format: no conversion needed).
void applyColourYuv420p(uint8_t* img, int w, int h, const ColourParams& p, ColourScratch& scratch);
// The vignette's gain per pixel (8.8 fixed point), cached in `scratch` for the size and value.
const uint16_t* vignetteGain(int w, int h, int vignette, ColourScratch& scratch);

// ---- RGBA helpers ----------------------------------------------------------------------

// Pixelates `box` of an RGBA picture in square blocks of `block` pixels (block means inside the box).
void mosaicRgba(uint8_t* img, int w, int h, IRect box, int block);
// Fills `box` from the picture around it: each side outside the box, averaged and smoothed along
// it, weighted by the inverse distance (sides on the picture's edge take no part).
void delogoRgba(uint8_t* img, int w, int h, IRect box);
// Bilinear resample of an RGBA rectangle `src` of `in` (fractional pixels) into a dw x dh RGBA picture.
void resampleRgba(const uint8_t* in, int iw, int ih, float sx0, float sy0, float sx1, float sy1, uint8_t* out, int dw,
                  int dh);
// Box blur of an RGBA picture, `radius` pixels, `passes` times (3 passes ~ gaussian).
void boxBlurRgba(uint8_t* img, int w, int h, int radius, int passes, std::vector<uint8_t>& tmp);

// Chroma key on RGBA: alpha falls where the colour is near the key. `lower` 0…100: distance
// (percent of the largest chroma distance) under which a pixel is fully transparent; `edge` 0…100
// widens the soft edge; `upper` (percent) if above `lower` sets where full opacity starts.
void chromaKeyRgba(uint8_t* img, int w, int h, int r, int g, int b, int lower, int upper, int edge);

// Multiplies the alpha of an RGBA picture by a w x h 8-bit mask.
void applyMaskRgba(uint8_t* img, int w, int h, const uint8_t* mask);

// Multiplies alpha by `opacity` (0…1).
void scaleAlphaRgba(uint8_t* img, int w, int h, float opacity);

} // namespace zvfx
