/*
 * Mixes a top picture into a bottom one under blend modes such as multiply or screen. Per-channel
 * results come from byte tables that the first call to blendTable fills from blendf; later calls
 * only read them. The row functions take pixels that already line up, while compositeBlend walks a
 * scaled, rotated or flipped box on the destination and asks Sampler for the matching source
 * pixel. YUV pixels are turned into RGB for the lookup and back again, and the pixels of a block
 * share one averaged chroma pair. Opacity and source alpha are folded into one 0…255 weight that
 * fades the result in over the bottom.
 */
#include "effects/fx_blend.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace zvfx {

namespace {

float blendf(int mode, float b, float t) { // b bottom, t top, both 0…1
    switch (mode) {
    case BlendMultiply:
        return b * t;
    case BlendScreen:
        return b + t - b * t;
    case BlendOverlay:
        return b <= 0.5f ? 2 * b * t : 1 - 2 * (1 - b) * (1 - t);
    case BlendDarken:
        return std::min(b, t);
    case BlendLighten:
        return std::max(b, t);
    case BlendColorDodge:
        // The test on b comes first so that black under a white top stays 0, and t >= 1 is caught
        // before it makes the divisor zero.
        return b <= 0 ? 0 : t >= 1 ? 1 : std::min(1.f, b / (1 - t));
    case BlendColorBurn:
        // Mirror of the dodge: b >= 1 wins over t <= 0, which in turn keeps the division away from
        // zero.
        return b >= 1 ? 1 : t <= 0 ? 0 : 1 - std::min(1.f, (1 - b) / t);
    case BlendHardLight:
        return t <= 0.5f ? 2 * b * t : 1 - 2 * (1 - b) * (1 - t);
    case BlendSoftLight: {
        const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return t <= 0.5f ? b - (1 - 2 * t) * b * (1 - b) : b + (2 * t - 1) * (d - b);
    }
    case BlendDifference:
        return std::fabs(b - t);
    case BlendExclusion:
        return b + t - 2 * b * t;
    case BlendAdd:
        return std::min(1.f, b + t);
    case BlendSubtract:
        return std::max(0.f, b - t);
    default:
        return t;
    }
}

std::once_flag gOnce;
// One 256x256 block per mode, indexed mode * 65536 + top * 256 + bottom. Top and bottom must not
// be swapped, since modes such as overlay or subtract are not symmetric.
std::vector<uint8_t> gTables;

inline uint8_t clamp8(int v) {
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

const uint8_t* blendTable(int mode) {
    // Callers arriving during the first build block here until it is done. The vector is not
    // resized afterwards, so returned pointers stay valid.
    std::call_once(gOnce, [] {
        gTables.resize((size_t)BlendModeCount * 65536);
        for (int m = 0; m < BlendModeCount; ++m)
            for (int t = 0; t < 256; ++t)
                for (int b = 0; b < 256; ++b)
                    gTables[(size_t)m * 65536 + t * 256 + b] =
                        (uint8_t)std::lround(std::clamp(blendf(m, b / 255.f, t / 255.f), 0.f, 1.f) * 255.f);
    });
    if (mode < 0 || mode >= BlendModeCount)
        mode = BlendNormal;
    return gTables.data() + (size_t)mode * 65536;
}

void blendRowRgba(int mode, const uint8_t* top, uint8_t* bottom, int pixels, float opacity) {
    const uint8_t* tab = blendTable(mode);
    const int op = (int)(std::clamp(opacity, 0.f, 1.f) * 255.f + 0.5f);
    for (int i = 0; i < pixels; ++i, top += 4, bottom += 4) {
        // Adding 127 before dividing by 255 rounds to nearest: alpha 128 at opacity 0.5 (op 128)
        // gives 16511 / 255 = 64.
        const int as = (top[3] * op + 127) / 255;
        if (as == 0)
            continue;
        const int ab = bottom[3];
        for (int c = 0; c < 3; ++c) {
            // Where the bottom is transparent the top shows as it is.
            const int mixed = (tab[top[c] * 256 + bottom[c]] * ab + top[c] * (255 - ab) + 127) / 255;
            bottom[c] = (uint8_t)((mixed * as + bottom[c] * (255 - as) + 127) / 255);
        }
        // Source-over coverage: as 128 on ab 128 gives 128 + 64 = 192. The second term is at most
        // 255 - as, so the sum fits a byte without a clamp.
        bottom[3] = (uint8_t)(as + (ab * (255 - as) + 127) / 255);
    }
}

namespace {
// BT.709 studio range, fixed point (1/1024).
inline void yuvToRgb(int y, int u, int v, int& r, int& g, int& b) {
    // Luma 16 maps to 0 and 235 to 255 (219 * 1192 >> 10, rounded). Many YUV triples lie outside
    // the RGB cube, so the results are clamped before they can serve as table indices.
    const int c = (y - 16) * 1192, d = u - 128, e = v - 128;
    r = clamp8((c + 1836 * e + 512) >> 10);
    g = clamp8((c - 218 * d - 546 * e + 512) >> 10);
    b = clamp8((c + 2163 * d + 512) >> 10);
}
inline int rgbToY(int r, int g, int b) {
    // Not clamped here: white comes out as 242316 >> 10 = 236, so callers limit the result to
    // 16…235.
    return (188 * r + 632 * g + 64 * b + 16 * 1024 + 512) >> 10;
}
inline int rgbToU(int r, int g, int b) {
    // The weights add up to zero, here and in rgbToV, so any grey gives exactly 128.
    return clamp8((-104 * r - 349 * g + 453 * b + 128 * 1024 + 512) >> 10);
}
inline int rgbToV(int r, int g, int b) {
    return clamp8((453 * r - 411 * g - 42 * b + 128 * 1024 + 512) >> 10);
}
} // namespace

void blendRowYuv422(int mode, const uint8_t* top, const uint8_t* topAlpha, uint8_t* bottom, int pixels, float opacity) {
    const uint8_t* tab = blendTable(mode);
    const int op = (int)(std::clamp(opacity, 0.f, 1.f) * 255.f + 0.5f);
    // Works on Y0 U Y1 V groups of four bytes, two pixels each. With an odd count the last pixel
    // is left as it was.
    for (int i = 0; i + 1 < pixels; i += 2, top += 4, bottom += 4) {
        // Without an alpha row the top counts as opaque and opacity alone is the weight.
        const int a0 = topAlpha ? (topAlpha[i] * op + 127) / 255 : op;
        const int a1 = topAlpha ? (topAlpha[i + 1] * op + 127) / 255 : op;
        if (a0 == 0 && a1 == 0)
            continue;
        int out[2][3];
        // Both pixels are decoded with the old bottom chroma before anything is written back;
        // storing inside this loop would decode the second pixel with changed values.
        for (int k = 0; k < 2; ++k) {
            int tr, tg, tb, br, bg, bb;
            yuvToRgb(top[2 * k], top[1], top[3], tr, tg, tb);
            yuvToRgb(bottom[2 * k], bottom[1], bottom[3], br, bg, bb);
            const int a = k ? a1 : a0;
            out[k][0] = (tab[tr * 256 + br] * a + br * (255 - a) + 127) / 255;
            out[k][1] = (tab[tg * 256 + bg] * a + bg * (255 - a) + 127) / 255;
            out[k][2] = (tab[tb * 256 + bb] * a + bb * (255 - a) + 127) / 255;
        }
        bottom[0] = (uint8_t)std::clamp(rgbToY(out[0][0], out[0][1], out[0][2]), 16, 235);
        bottom[2] = (uint8_t)std::clamp(rgbToY(out[1][0], out[1][1], out[1][2]), 16, 235);
        // The pair has one U and V, so chroma is taken from the mean colour of both pixels,
        // including one whose own weight is 0.
        const int r = (out[0][0] + out[1][0] + 1) / 2, g = (out[0][1] + out[1][1] + 1) / 2,
                  b = (out[0][2] + out[1][2] + 1) / 2;
        bottom[1] = (uint8_t)rgbToU(r, g, b);
        bottom[3] = (uint8_t)rgbToV(r, g, b);
    }
}

} // namespace zvfx

// ---- the compositor's blend hook -------------------------------------------------------

namespace zvfx {

namespace {

// Maps destination pixels back into the source. It keeps a reference to the box, which must
// outlive it, and its initialisers rely on the declaration order: rw needs rx, and kx needs rw. A
// region is cut at the source edge: sw 100, rx 80, rw 50 leaves rw 20. Source and box sizes must
// be at least 1, which compositeBlend checks first.
struct Sampler {
    const BlendBox& r;
    int rx, ry, rw, rh; // the region of the source that fills the box
    double cx, cy, kx, ky, hw, hh;
    explicit Sampler(const BlendBox& box)
        : r(box), rx(std::clamp(box.rx, 0, box.sw - 1)), ry(std::clamp(box.ry, 0, box.sh - 1)),
          rw(box.rw > 0 ? std::min(box.rw, box.sw - rx) : box.sw - rx),
          rh(box.rh > 0 ? std::min(box.rh, box.sh - ry) : box.sh - ry), cx(box.x0 + box.bw * 0.5),
          cy(box.y0 + box.bh * 0.5), kx((double)rw / box.bw), ky((double)rh / box.bh), hw(box.bw * 0.5),
          hh(box.bh * 0.5) {}
    // Source pixel for destination pixel (x, y); false outside the box.
    bool map(int x, int y, int& su, int& sv) const {
        const double px = x + 0.5 - cx, py = y + 0.5 - cy;
        // Rotates by the inverse angle, from the pixel's centre about the box's centre. With cosA
        // 0 and sinA 1, a pixel 10 below the centre reads 10 to the right of it in the unrotated
        // box. Flips come after this, so they mirror along the box's own axes.
        double u = px * r.cosA + py * r.sinA, v = -px * r.sinA + py * r.cosA;
        if (r.flipX)
            u = -u;
        if (r.flipY)
            v = -v;
        u += hw;
        v += hh;
        if (u < 0 || v < 0 || u >= r.bw || v >= r.bh)
            return false;
        // Nearest source pixel; the min guards against rounding up to rw at the far edge. Box
        // width 200 over region width 100 takes u 199.5 to column 99.
        su = rx + std::min(rw - 1, (int)(u * kx));
        sv = ry + std::min(rh - 1, (int)(v * ky));
        return true;
    }
};

} // namespace

bool compositeBlend(const BlendBox& r) {
    // False means the box was unusable and the destination is untouched; a box lying wholly off
    // the frame still returns true below.
    if (!r.dst || !r.src || r.bw < 1 || r.bh < 1 || r.sw < 1 || r.sh < 1 || r.W < 2 || r.H < 2)
        return false;
    const uint8_t* tab = blendTable(r.mode);
    const int op = (int)std::lround(std::clamp(r.opacity, 0.0, 1.0) * 255.0);
    const Sampler S(r);
    // Half extents of the rotated box's bounding rectangle: 100x40 turned by 90 degrees gives ex
    // 20 and ey 50. Clipping that rectangle to the frame bounds the loops, and map() rejects its
    // corners.
    const double ex = std::fabs(r.cosA) * r.bw * 0.5 + std::fabs(r.sinA) * r.bh * 0.5;
    const double ey = std::fabs(r.sinA) * r.bw * 0.5 + std::fabs(r.cosA) * r.bh * 0.5;
    int bx0 = std::max(0, (int)std::floor(S.cx - ex)), bx1 = std::min(r.W, (int)std::ceil(S.cx + ex));
    int by0 = std::max(0, (int)std::floor(S.cy - ey)), by1 = std::min(r.H, (int)std::ceil(S.cy + ey));
    if (bx1 <= bx0 || by1 <= by0)
        return true;
    auto mix = [&](int top, int bottom, int a) {
        return (tab[top * 256 + bottom] * a + bottom * (255 - a) + 127) / 255;
    };
    if (r.layout == BlendBox::Rgba) {
        for (int y = by0; y < by1; ++y) {
            uint8_t* d = r.dst + ((size_t)y * r.W + bx0) * 4;
            for (int x = bx0; x < bx1; ++x, d += 4) {
                int su, sv;
                if (!S.map(x, y, su, sv))
                    continue;
                const uint8_t* s = r.src + ((size_t)sv * r.sw + su) * 4;
                const int a = (s[3] * op + 127) / 255;
                if (a <= 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = (uint8_t)mix(s[c], d[c], a);
                d[3] = (uint8_t)std::min(255, a + (d[3] * (255 - a) + 127) / 255);
            }
        }
        return true;
    }
    // YUV: work on chroma blocks (2x1 for 4:2:2, 2x2 for 4:2:0), blending in RGB.
    const bool p420 = r.layout == BlendBox::Yuv420p;
    const int bh = p420 ? 2 : 1;
    // Start on a chroma boundary, so 5 becomes 4; the extra pixels gained are still tested by
    // map().
    bx0 &= ~1;
    if (p420)
        by0 &= ~1;
    auto srcYuv = [&](int su, int sv, int& Y, int& U, int& V) {
        if (p420) {
            Y = r.src[(size_t)sv * r.sw + su];
            // The chroma column is capped for odd widths: sw 5 has 2 chroma columns, so column 4
            // uses 1 instead of 2.
            const size_t cw = r.sw / 2, co = (size_t)(sv / 2) * cw + std::min<size_t>(su / 2, cw - 1);
            U = r.src[(size_t)r.sw * r.sh + co];
            V = r.src[(size_t)r.sw * r.sh + cw * (r.sh / 2) + co];
        } else {
            const uint8_t* row = r.src + (size_t)sv * r.sw * 2;
            Y = row[su * 2];
            const int pair = std::min(su / 2, r.sw / 2 - 1) * 4;
            U = row[pair + 1];
            V = row[pair + 3];
        }
    };
    const size_t cwD = r.W / 2, chD = r.H / 2;
    for (int y = by0; y < by1; y += bh) {
        // Stops at the last block whose second pixel is still inside the frame; with an odd W the
        // final column is not touched.
        for (int x = bx0; x + 1 < bx1 + 1 && x + 1 < r.W; x += 2) {
            // destination chroma of the block
            int dU, dV;
            uint8_t* pU;
            uint8_t* pV;
            if (p420) {
                // With an odd H the last luma row has no chroma row of its own and is skipped: H 5
                // gives chD 2, and y 4 asks for row 2.
                if (y / 2 >= (int)chD)
                    continue;
                pU = r.dst + (size_t)r.W * r.H + (size_t)(y / 2) * cwD + x / 2;
                pV = r.dst + (size_t)r.W * r.H + cwD * chD + (size_t)(y / 2) * cwD + x / 2;
            } else {
                pU = r.dst + (size_t)y * r.W * 2 + x * 2 + 1;
                pV = pU + 2;
            }
            // Read once, before any write, so that each pixel of the block is decoded with the
            // original chroma.
            dU = *pU;
            dV = *pV;
            int sumR = 0, sumG = 0, sumB = 0, n = 0;
            bool any = false;
            for (int dy = 0; dy < bh && y + dy < r.H; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int px = x + dx, py = y + dy;
                    uint8_t* pY = p420 ? r.dst + (size_t)py * r.W + px : r.dst + (size_t)py * r.W * 2 + px * 2;
                    int br, bg, bb;
                    // Pixels outside the box are decoded too, because their colour belongs in the
                    // block's chroma mean; their luma is not rewritten.
                    yuvToRgb(*pY, dU, dV, br, bg, bb);
                    int su, sv;
                    int a = 0;
                    if (S.map(px, py, su, sv)) {
                        const int sa = r.srcAlpha ? r.srcAlpha[(size_t)sv * r.sw + su] : 255;
                        a = (sa * op + 127) / 255;
                    }
                    if (a > 0) {
                        int Y, U, V, tr, tg, tb;
                        srcYuv(su, sv, Y, U, V);
                        yuvToRgb(Y, U, V, tr, tg, tb);
                        br = mix(tr, br, a);
                        bg = mix(tg, bg, a);
                        bb = mix(tb, bb, a);
                        *pY = (uint8_t)std::clamp(rgbToY(br, bg, bb), 16, 235);
                        any = true;
                    }
                    sumR += br;
                    sumG += bg;
                    sumB += bb;
                    ++n;
                }
            // A block with no blended pixel keeps its chroma bytes exactly, without rounding from
            // a trip through RGB.
            if (any && n) {
                const int R = (sumR + n / 2) / n, G = (sumG + n / 2) / n, B = (sumB + n / 2) / n;
                *pU = (uint8_t)rgbToU(R, G, B);
                *pV = (uint8_t)rgbToV(R, G, B);
            }
        }
    }
    return true;
}

} // namespace zvfx
