/*
 * Changes 8-bit pictures in memory: colour grading on YUV; pixelating, filling, resampling,
 * blurring, keying and alpha scaling on RGBA. Both YUV entry points describe their layout in one
 * view and share a single grading routine, which runs its tables, then the sharpening or
 * softening, then the vignette. Its row buffer and cached gain live in a scratch object passed in
 * by the caller, so concurrent calls need one each. The fill and the resampler keep thread-local
 * buffers instead. RGBA rows are taken as tightly packed, w * 4 bytes apart.
 */
#include "effects/fx_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvfx {

namespace {
inline uint8_t clamp8(int v) {
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}
inline uint8_t clamp8f(float v) {
    // Adding 0.5 before the cast rounds to nearest only because negatives are already cut off:
    // 99.5 gives 100.
    return (uint8_t)(v < 0.f ? 0 : v > 255.f ? 255 : (int)(v + 0.5f));
}
} // namespace

IRect toPixels(const FRect& r, int w, int h) {
    IRect p;
    // Each edge is rounded by itself, not the size, so two rectangles that share an edge meet
    // without gap or overlap: 0.5 of a width of 5 is pixel 3 for both. A rectangle beyond the
    // picture collapses onto its border and comes out empty.
    p.x0 = std::clamp((int)std::floor(r.l * w + 0.5f), 0, w);
    p.x1 = std::clamp((int)std::floor(r.r * w + 0.5f), 0, w);
    p.y0 = std::clamp((int)std::floor(r.t * h + 0.5f), 0, h);
    p.y1 = std::clamp((int)std::floor(r.b * h + 0.5f), 0, h);
    return p;
}

// ---- colour ----------------------------------------------------------------------------
//
// Mapping of the panel values (v in -100…100, vignette 0…100), chosen so that the ends are
// clearly visible but never destroy the picture:
//   contrast:    luma spread about mid grey x(1 + v/100) for v > 0 (x2 at 100), x(1 + 0.7 v/100)
//                for v < 0 (x0.3 at -100).
//   brightness:  luma offset of 0.5 v levels (±50 of 255).
//   saturation:  chroma x(1 + v/100): grey at -100, double at +100.
//   white bal.:  warm (v > 0) or cool (v < 0): Cr +0.2 v, Cb -0.2 v (±20 levels).
//   sharpen:     v > 0 unsharp mask of a 3x3 blur with amount 1.5 v/100; v < 0 blends towards
//                the 3x3 blur (fully blurred at -100).
//   vignette:    darkens towards the corners only: gain 1 - 0.75 v/100 * smoothstep(0.45, 1, d),
//                d the distance from the centre (1 at a corner); the centre keeps its pixels.
const uint16_t* vignetteGain(int w, int h, int vignette, ColourScratch& s) {
    // The table is rebuilt only when the size or the value changes. Anything new that the gain
    // depends on must join this key, or stale gains would be returned.
    if (s.gainW != w || s.gainH != h || s.gainV != vignette) {
        s.gain.resize((size_t)w * h);
        const float strength = 0.75f * std::clamp(vignette, 0, 100) / 100.f;
        for (int y = 0; y < h; ++y) {
            const float dy = ((y + 0.5f) / h - 0.5f) * 2.f;
            for (int x = 0; x < w; ++x) {
                const float dx = ((x + 0.5f) / w - 0.5f) * 2.f;
                // Halving the sum makes a corner about 1. The middle of a side lies at about 0.71,
                // which gives t = 0.47, smoothed to 0.45, and so a gain of about 169 of 256 at
                // vignette 100.
                const float d = std::sqrt((dx * dx + dy * dy) * 0.5f);
                float t = std::clamp((d - 0.45f) / 0.55f, 0.f, 1.f);
                t = t * t * (3 - 2 * t);
                s.gain[(size_t)y * w + x] = (uint16_t)std::lround((1.f - strength * t) * 256.f);
            }
        }
        s.gainW = w;
        s.gainH = h;
        s.gainV = vignette;
    }
    return s.gain.data();
}

namespace {

// One YUV picture as three sample grids: luma w x h, chroma cw x ch (subsampled by sx, sy).
struct YuvView {
    // A step is the distance in bytes between neighbouring samples of one kind, a stride that
    // between rows. With both given, the same loops serve interleaved and planar pictures. The
    // pointers are borrowed.
    uint8_t* y;
    int yStride, yStep;
    uint8_t *u, *v;
    int cStride, cStep;
    int w, h, cw, ch, sx, sy;
};

void applyColour(const YuvView& f, const ColourParams& p, ColourScratch& s) {
    const int w = f.w, h = f.h;
    if (p.contrast || p.brightness || p.saturation || p.whiteBalance) {
        uint8_t ly[256], lu[256], lv[256];
        const float kc = p.contrast >= 0 ? 1.f + p.contrast / 100.f : 1.f + 0.7f * p.contrast / 100.f;
        const float off = 0.5f * p.brightness;
        const float ks = 1.f + p.saturation / 100.f;
        const float wb = 0.2f * p.whiteBalance;
        for (int i = 0; i < 256; ++i) {
            // Contrast turns about 128 before the offset is added: luma 168 at contrast 50 becomes
            // 40 * 1.5 + 128 = 188, and at -100 it becomes 140.
            ly[i] = clamp8f((i - 128) * kc + 128 + off);
            // White balance is added after the saturation factor, so a tint survives full
            // desaturation: saturation -100 with white balance 100 sets every U to 108 and every V
            // to 148.
            lu[i] = clamp8f((i - 128) * ks + 128 - wb);
            lv[i] = clamp8f((i - 128) * ks + 128 + wb);
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* q = f.y + (size_t)y * f.yStride;
            for (int x = 0; x < w; ++x, q += f.yStep)
                *q = ly[*q];
        }
        for (int y = 0; y < f.ch; ++y) {
            uint8_t* qu = f.u + (size_t)y * f.cStride;
            uint8_t* qv = f.v + (size_t)y * f.cStride;
            for (int x = 0; x < f.cw; ++x, qu += f.cStep, qv += f.cStep) {
                *qu = lu[*qu];
                *qv = lv[*qv];
            }
        }
    }
    // Softening runs the blur twice (a 5x5 binomial) so that -100 is a clear soft focus.
    for (int pass = 0; p.sharpen && h >= 3 && w >= 3 && pass < (p.sharpen < 0 ? 2 : 1); ++pass) {
        // The picture is overwritten row by row while its neighbours still need the old values, so
        // three rows of unfiltered luma are kept here. Only luma is filtered; chroma stays as it
        // is.
        s.rows.resize((size_t)w * 3);
        uint8_t* prev = s.rows.data();
        uint8_t* cur = prev + w;
        uint8_t* next = cur + w;
        auto loadRow = [&](uint8_t* dst, int y) {
            const uint8_t* src = f.y + (size_t)y * f.yStride;
            for (int x = 0; x < w; ++x)
                dst[x] = src[x * f.yStep];
        };
        // amount in 1/256: positive sharpens (up to 1.5), negative blends to the blur.
        const int amt = p.sharpen > 0 ? p.sharpen * 384 / 100 : p.sharpen * 256 / 100;
        // The row above the first is taken to be the first row itself, and further down the row
        // below the last is the last, so the border needs no special weights.
        loadRow(cur, 0);
        std::memcpy(prev, cur, w);
        for (int y = 0; y < h; ++y) {
            if (y + 1 < h)
                loadRow(next, y + 1);
            else
                std::memcpy(next, cur, w);
            uint8_t* dst = f.y + (size_t)y * f.yStride;
            for (int x = 0; x < w; ++x) {
                const int xl = x > 0 ? x - 1 : 0, xr = x + 1 < w ? x + 1 : w - 1;
                // The weights 1 2 1, 2 4 2, 1 2 1 add up to 16; the 8 rounds the shift by 4.
                const int blur = (prev[xl] + 2 * prev[x] + prev[xr] + 2 * (cur[xl] + 2 * cur[x] + cur[xr]) + next[xl] +
                                  2 * next[x] + next[xr] + 8) >>
                                 4;
                const int c = cur[x];
                // With c = 100 and blur = 80, sharpen 100 (amt 384) adds 20 * 1.5 and gives 130,
                // while -100 (amt -256) lands on the blur, 80.
                const int v = p.sharpen > 0 ? c + (((c - blur) * amt) >> 8) : c + (((blur - c) * -amt) >> 8);
                dst[x * f.yStep] = clamp8(v);
            }
            // The two swaps rotate the rows without copying: prev becomes row y, cur row y + 1,
            // and next gets the oldest buffer, which the coming turn overwrites.
            std::swap(prev, cur);
            std::swap(cur, next);
        }
    }
    if (p.vignette > 0) {
        // The pointer leads into the scratch object and holds until a call with another size or
        // value rebuilds the table.
        const uint16_t* g = vignetteGain(w, h, p.vignette, s);
        for (int y = 0; y < h; ++y) {
            // Luma shrinks towards 16, black in studio range, rather than 0: a gain of 128 takes
            // 116 to 66.
            uint8_t* q = f.y + (size_t)y * f.yStride;
            const uint16_t* gr = g + (size_t)y * w;
            for (int x = 0; x < w; ++x, q += f.yStep)
                if (gr[x] != 256) // the centre keeps its pixels
                    *q = (uint8_t)(16 + (((*q - 16) * gr[x]) >> 8));
        }
        for (int y = 0; y < f.ch; ++y) {
            const uint16_t* gr = g + (size_t)std::min(h - 1, y * f.sy) * w;
            uint8_t* qu = f.u + (size_t)y * f.cStride;
            uint8_t* qv = f.v + (size_t)y * f.cStride;
            for (int x = 0; x < f.cw; ++x, qu += f.cStep, qv += f.cStep) {
                // Chroma takes the gain of the luma position it starts at: in 4:2:0, sample (3, 5)
                // reads gain (6, 10). It shrinks towards 128, so colour fades along with the
                // light.
                const int k = gr[std::min(w - 1, x * f.sx)];
                *qu = (uint8_t)(128 + (((*qu - 128) * k) >> 8));
                *qv = (uint8_t)(128 + (((*qv - 128) * k) >> 8));
            }
        }
    }
}

} // namespace

void applyColourYuv422(uint8_t* img, int w, int h, const ColourParams& p, ColourScratch& s) {
    if (p.neutral() || w < 2 || h < 1)
        return;
    // Luma is every second byte from 0; U and V are every fourth byte from 1 and 3. Chroma is
    // halved across only, hence sx = 2 and sy = 1.
    applyColour(YuvView{img, w * 2, 2, img + 1, img + 3, w * 2, 4, w, h, w / 2, h, 2, 1}, p, s);
}

void applyColourYuv420p(uint8_t* img, int w, int h, const ColourParams& p, ColourScratch& s) {
    if (p.neutral() || w < 2 || h < 2)
        return;
    const int cw = w / 2, ch = h / 2;
    // The planes follow each other without padding: at 640 x 480, U starts at byte 307200 and V
    // 76800 bytes later.
    uint8_t* u = img + (size_t)w * h;
    applyColour(YuvView{img, w, 1, u, u + (size_t)cw * ch, cw, 1, w, h, cw, ch, 2, 2}, p, s);
}

// ---- regions ---------------------------------------------------------------------------

void mosaicRgba(uint8_t* img, int w, int h, IRect box, int block) {
    // The box must already lie within the picture, as toPixels returns it; the loops don't check
    // it against w and h.
    if (box.empty() || block < 2)
        return;
    const size_t stride = (size_t)w * 4;
    for (int by = box.y0; by < box.y1; by += block) {
        // Blocks are counted from the box's corner, and the last ones are cut short: a box 100
        // wide with blocks of 16 ends in a column 4 wide.
        const int ey = std::min(by + block, box.y1);
        for (int bx = box.x0; bx < box.x1; bx += block) {
            const int ex = std::min(bx + block, box.x1);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int y = by; y < ey; ++y) {
                const uint8_t* q = img + y * stride + bx * 4;
                for (int x = bx; x < ex; ++x, q += 4) {
                    sum[0] += q[0];
                    sum[1] += q[1];
                    sum[2] += q[2];
                    sum[3] += q[3];
                }
            }
            // Divides by the pixels really covered, so cut blocks keep their true mean; n / 2
            // rounds to nearest.
            const uint32_t n = (uint32_t)(ey - by) * (ex - bx);
            const uint8_t avg[4] = {(uint8_t)((sum[0] + n / 2) / n), (uint8_t)((sum[1] + n / 2) / n),
                                    (uint8_t)((sum[2] + n / 2) / n), (uint8_t)((sum[3] + n / 2) / n)};
            for (int y = by; y < ey; ++y) {
                uint8_t* q = img + y * stride + bx * 4;
                for (int x = bx; x < ex; ++x, q += 4)
                    std::memcpy(q, avg, 4);
            }
        }
    }
}

namespace {

// One side of a de-logo box: the mean of up to `depth` lines of picture just outside it, smoothed
// along the side by two box-filter passes. A side taken pixel for pixel carries the texture
// around the box into it as stripes; averaged, only its slow changes of colour remain.
struct DelogoSide {
    std::vector<float> v; // 4 channels per position along the whole side of the picture
    // Reads n positions, step bytes apart, from each listed line; swapping step and lineStep turns
    // a row reader into a column reader. The count must be at least 1 because the sums are divided
    // by it, which holds as the caller asks only for sides with picture beyond them.
    void take(const uint8_t* img, size_t step, int n, const int* lines, int count, size_t lineStep, int radius) {
        v.assign((size_t)n * 4, 0.f);
        for (int k = 0; k < count; ++k) {
            const uint8_t* p = img + (size_t)lines[k] * lineStep;
            for (int i = 0; i < n; ++i, p += step)
                for (int c = 0; c < 4; ++c)
                    v[(size_t)i * 4 + c] += p[c];
        }
        for (float& x : v)
            x /= (float)count;
        thread_local std::vector<float> sum;
        for (int pass = 0; pass < 2; ++pass) {
            // Running totals: entry i + 1 holds the sum of positions 0 to i, so a window costs one
            // subtraction whatever its radius. They are complete before v changes, which lets the
            // pass write in place.
            sum.assign((size_t)(n + 1) * 4, 0.f);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    sum[(size_t)(i + 1) * 4 + c] = sum[(size_t)i * 4 + c] + v[(size_t)i * 4 + c];
            for (int i = 0; i < n; ++i) {
                // The window is cut at the ends and divided by its real length: with radius 2,
                // position 0 averages positions 0 to 2 and divides by 3.
                const int a = std::max(0, i - radius), b = std::min(n, i + radius + 1);
                for (int c = 0; c < 4; ++c)
                    v[(size_t)i * 4 + c] = (sum[(size_t)b * 4 + c] - sum[(size_t)a * 4 + c]) / (float)(b - a);
            }
        }
    }
};

} // namespace

void delogoRgba(uint8_t* img, int w, int h, IRect box) {
    if (box.empty())
        return;
    const size_t stride = (size_t)w * 4;
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    // A side on the picture's edge has nothing outside it: the box's own edge would keep the logo.
    const bool hasL = box.x0 > 0, hasR = box.x1<w, hasT = box.y0> 0, hasB = box.y1 < h;
    // Smoothing grows with the box, a quarter of its shorter side but at least 2: a 200 x 60 box
    // gets 15.
    const int depth = 3, radius = std::max(2, std::min(bw, bh) / 4);
    thread_local DelogoSide L, R, T, B;
    int lines[depth];
    // Lists up to three line numbers going away from the box and stops at the picture's border: a
    // box starting at row 2 gets rows 1 and 0, and a count of 2.
    auto outside = [&](int first, int dir, int limit) {
        int n = 0;
        for (int k = 0; k < depth; ++k) {
            const int at = first + dir * k;
            if (at < 0 || at >= limit)
                break;
            lines[n++] = at;
        }
        return n;
    };
    // Rows run along x (lines are rows), columns along y (lines are columns).
    if (hasT)
        T.take(img, 4, w, lines, outside(box.y0 - 1, -1, h), stride, radius);
    if (hasB)
        B.take(img, 4, w, lines, outside(box.y1, 1, h), stride, radius);
    if (hasL)
        L.take(img, stride, h, lines, outside(box.x0 - 1, -1, w), 4, radius);
    if (hasR)
        R.take(img, stride, h, lines, outside(box.x1, 1, w), 4, radius);
    if (!hasL && !hasR && !hasT && !hasB) {
        // The whole picture: nothing to borrow from, its mean colour hides it.
        double mean[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < (size_t)w * h; ++i)
            for (int c = 0; c < 4; ++c)
                mean[c] += img[i * 4 + c];
        for (size_t i = 0; i < (size_t)w * h; ++i)
            for (int c = 0; c < 4; ++c)
                img[i * 4 + c] = clamp8f((float)(mean[c] / ((double)w * h)));
        return;
    }
    for (int y = box.y0; y < box.y1; ++y) {
        const int iy = y - box.y0;
        // Distances count from 1 at the row next to a side, so no division by zero can occur.
        const float wt = hasT ? 1.f / (iy + 1) : 0.f, wb = hasB ? 1.f / (bh - iy) : 0.f;
        uint8_t* q = img + y * stride + (size_t)box.x0 * 4;
        for (int x = box.x0; x < box.x1; ++x, q += 4) {
            const int ix = x - box.x0;
            // Each side counts by the inverse of its distance: near a side its colour holds.
            const float wl = hasL ? 1.f / (ix + 1) : 0.f, wr = hasR ? 1.f / (bw - ix) : 0.f;
            // At least one side exists here, so the sum is positive. In a box 10 wide with only
            // left and right sides, the first column weighs them 1 and 0.1, about 91% left. The
            // sides are indexed by picture position, not by position in the box.
            const float inv = 1.f / (wl + wr + wt + wb);
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                if (hasL)
                    s += wl * L.v[(size_t)y * 4 + c];
                if (hasR)
                    s += wr * R.v[(size_t)y * 4 + c];
                if (hasT)
                    s += wt * T.v[(size_t)x * 4 + c];
                if (hasB)
                    s += wb * B.v[(size_t)x * 4 + c];
                q[c] = clamp8f(s * inv);
            }
        }
    }
}

void resampleRgba(const uint8_t* in, int iw, int ih, float sx0, float sy0, float sx1, float sy1, uint8_t* out, int dw,
                  int dh) {
    if (dw <= 0 || dh <= 0 || iw <= 0 || ih <= 0)
        return;
    thread_local std::vector<int> xi;
    thread_local std::vector<uint16_t> xf;
    xi.resize(dw);
    xf.resize(dw);
    const float scx = (sx1 - sx0) / dw, scy = (sy1 - sy0) / dh;
    // Columns and their weights are the same for every row, so they are worked out once.
    for (int x = 0; x < dw; ++x) {
        // Maps pixel centre to pixel centre. Doubling a width of 2 puts output 0 at -0.25, clamped
        // to 0, and output 1 at 0.25. The clamp also repeats the border where the source rectangle
        // reaches outside the picture.
        float fx = sx0 + (x + 0.5f) * scx - 0.5f;
        fx = std::clamp(fx, 0.f, (float)(iw - 1));
        int i = (int)fx;
        // The last pixel is reached as the right neighbour of the one before it, with weight 256,
        // so reading one pixel further stays in the row: width 5 at position 4 gives index 3.
        if (i >= iw - 1)
            i = std::max(iw - 2, 0);
        xi[x] = i;
        xf[x] = (uint16_t)std::clamp((int)((fx - i) * 256.f), 0, 256);
    }
    const size_t istride = (size_t)iw * 4;
    // A picture one pixel wide has no right neighbour, so the pixel is blended with itself.
    const int x1off = iw > 1 ? 4 : 0;
    for (int y = 0; y < dh; ++y) {
        float fy = sy0 + (y + 0.5f) * scy - 0.5f;
        fy = std::clamp(fy, 0.f, (float)(ih - 1));
        int j = (int)fy;
        if (j >= ih - 1)
            j = std::max(ih - 2, 0);
        const int wy = std::clamp((int)((fy - j) * 256.f), 0, 256);
        const uint8_t* r0 = in + j * istride;
        const uint8_t* r1 = ih > 1 ? r0 + istride : r0;
        uint8_t* o = out + (size_t)y * dw * 4;
        for (int x = 0; x < dw; ++x, o += 4) {
            const uint8_t* a = r0 + xi[x] * 4;
            const uint8_t* b = r1 + xi[x] * 4;
            const int wx = xf[x];
            for (int c = 0; c < 4; ++c) {
                const int top = a[c] * (256 - wx) + a[c + x1off] * wx;
                const int bot = b[c] * (256 - wx) + b[c + x1off] * wx;
                // The two weight pairs multiply to 65536, so the shift by 16 restores the scale
                // and 32768 rounds.
                o[c] = (uint8_t)((top * (256 - wy) + bot * wy + 32768) >> 16);
            }
        }
    }
}

void boxBlurRgba(uint8_t* img, int w, int h, int radius, int passes, std::vector<uint8_t>& tmp) {
    if (radius < 1 || w < 1 || h < 1)
        return;
    tmp.resize((size_t)w * h * 4);
    const int win = 2 * radius + 1;
    for (int pass = 0; pass < passes; ++pass) {
        // horizontal: img -> tmp
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = img + (size_t)y * w * 4;
            uint8_t* dst = tmp.data() + (size_t)y * w * 4;
            int sum[4] = {0, 0, 0, 0};
            // Sums the window for the first pixel, repeating the border: with radius 2 it covers
            // columns 0, 0, 0, 1, 2.
            for (int k = -radius; k <= radius; ++k) {
                const int xx = std::clamp(k, 0, w - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += src[xx * 4 + c];
            }
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c)
                    dst[x * 4 + c] = (uint8_t)(sum[c] / win);
                // Sliding the window drops one pixel and adds one, so the cost doesn't grow with
                // the radius. Both indices are clamped like those of the first window, which keeps
                // the sum exact.
                const int xo = std::clamp(x - radius, 0, w - 1), xn = std::clamp(x + radius + 1, 0, w - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += src[xn * 4 + c] - src[xo * 4 + c];
            }
        }
        // vertical: tmp -> img
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const int yy = std::clamp(k, 0, h - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += tmp[((size_t)yy * w + x) * 4 + c];
            }
            // Sums come from tmp while results go to img, so finished rows don't feed later ones,
            // and each pass ends with its result in img.
            for (int y = 0; y < h; ++y) {
                for (int c = 0; c < 4; ++c)
                    img[((size_t)y * w + x) * 4 + c] = (uint8_t)(sum[c] / win);
                const int yo = std::clamp(y - radius, 0, h - 1), yn = std::clamp(y + radius + 1, 0, h - 1);
                for (int c = 0; c < 4; ++c)
                    sum[c] += tmp[((size_t)yn * w + x) * 4 + c] - tmp[((size_t)yo * w + x) * 4 + c];
            }
        }
    }
}

// ---- keying and masks ------------------------------------------------------------------

void chromaKeyRgba(uint8_t* img, int w, int h, int r, int g, int b, int lower, int upper, int edge) {
    auto cbcr = [](int R, int G, int B, float& y, float& cb, float& cr) {
        y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
        // The divisors are 2 * (1 - 0.0722) and, for cr, 2 * (1 - 0.2126), which bring both
        // differences to -127.5 to 127.5.
        cb = (B - y) / 1.8556f;
        cr = (R - y) / 1.5748f;
    };
    float ky, kcb, kcr;
    cbcr(r, g, b, ky, kcb, kcr);
    // Panel values to chroma distances (0…255 scale): lower 100 -> 102, edge 100 -> 77.
    const float d0 = std::clamp(lower, 0, 100) / 100.f * 102.f;
    // The ramp is at least 1 wide, which keeps its inverse finite. Lower 20 with edge 10 gives
    // 20.4 to 28.1; an upper of 50 replaces the edge and ends the ramp at 51.
    float d1 = d0 + std::max(1.f, std::clamp(edge, 0, 100) / 100.f * 77.f);
    if (upper > lower)
        d1 = std::max(d0 + 1.f, std::clamp(upper, 0, 100) / 100.f * 102.f);
    const float inv = 1.f / (d1 - d0);
    const size_t n = (size_t)w * h;
    for (size_t i = 0; i < n; ++i, img += 4) {
        float y, cb, cr;
        cbcr(img[0], img[1], img[2], y, cb, cr);
        // Luma counts only a quarter, so an unevenly lit backdrop still matches: 40 levels of luma
        // alone make a distance of 10.
        const float dcb = cb - kcb, dcr = cr - kcr, dy = (y - ky) * 0.25f;
        const float d = std::sqrt(dcb * dcb + dcr * dcr + dy * dy);
        if (d >= d1)
            continue;
        const float a = d <= d0 ? 0.f : (d - d0) * inv;
        img[3] = (uint8_t)(img[3] * a + 0.5f);
        // The closer to the key, the more colour goes: at a = 0.25 each channel moves 75% of the
        // way to the pixel's luma. Fully transparent pixels keep their colour.
        if (a > 0.f) { // soft edge: pull the key colour's spill towards grey
            const float k = 1.f - a;
            for (int c = 0; c < 3; ++c)
                img[c] = clamp8f(img[c] + (y - img[c]) * k);
        }
    }
}

void applyMaskRgba(uint8_t* img, int w, int h, const uint8_t* mask) {
    const size_t n = (size_t)w * h;
    // The mask needs w * h bytes in row order. 255 leaves alpha as it was and 0 clears it; 127
    // rounds the division.
    for (size_t i = 0; i < n; ++i)
        img[i * 4 + 3] = (uint8_t)((img[i * 4 + 3] * mask[i] + 127) / 255);
}

void scaleAlphaRgba(uint8_t* img, int w, int h, float opacity) {
    if (opacity >= 1.f)
        return;
    // Opacity becomes 0 to 256 so that a shift can replace the division: 0.5 gives 128, and alpha
    // 255 becomes 127.
    const int k = (int)(std::clamp(opacity, 0.f, 1.f) * 256.f + 0.5f);
    const size_t n = (size_t)w * h;
    for (size_t i = 0; i < n; ++i)
        img[i * 4 + 3] = (uint8_t)((img[i * 4 + 3] * k) >> 8);
}

} // namespace zvfx
