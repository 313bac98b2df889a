// The engine's own MLT services.
//
// "zv_composite": a transition that places the B frame's picture into a box of the A frame,
// with rotation about the box centre, flip, opacity and alpha, in the frame's own pixel format
// (yuv420p, yuv422 or rgba: no colour conversion of the background). MLT's `composite` does not
// rotate and `affine` is slow; this one asks the B clip's normalisers (swscale) for exactly
// the box size and blends in place, in slices across MLT's thread pool.
//
// Properties (all optional):
//   zv.left zv.top zv.right zv.bottom  box, fractions of the frame (default 0 0 1 1)
//   zv.angle      degrees clockwise about the box centre (default 0)
//   zv.flip       bit 0 mirrors left-right, bit 1 top-bottom (default 0)
//   zv.opacity    0..1 (default 1)
//   zv.srcw zv.srch  the size to ask of B (its own size; default the box size)
//   zv.crop.left/top/right/bottom  the part of B shown, fractions of B (default all)
//   blend_mode    0 normal; other codes are drawn by zvCompositeBlendHook
//   zv.fill       "#rrggbb": A is that plain colour (A's own picture is not rendered)
// A B frame marked "zv.placed" (by a "zv_place" filter on its item) carries the box, turn, flip,
// opacity, crop, source size and blend mode itself ("zv.blend_mode"): one compositor then serves a
// whole track of items, each placed its own way; "zv.skip" on it leaves A as it is.
// Frame properties of the B frame, set by effect filters in their process() (before any
// get_image): zv.zoom.left/top/right/bottom (the part of the cropped picture shown, for zoom
// segments), zv.anim.opacity (x), zv.anim.scale (x, about the box centre), zv.anim.dx/dy
// (+ fractions of the frame), zv.anim.angle (+ degrees).
#include "services.h"
#include "scaler_cache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <vector>

#include <framework/mlt.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zv::engine {

namespace {

struct Plane {
    uint8_t* data = nullptr;
    int stride = 0; // bytes per row
    int step = 1;   // bytes between samples in a row
    int w = 0, h = 0;
};

struct Job {
    // destination
    Plane dst[3];
    int nplanes = 0;
    bool rgba = false;
    // source
    Plane src[3];
    const uint8_t* srcAlpha = nullptr; // sw x sh, may be null (opaque)
    int bw = 0, bh = 0;       // box size (dest pixels)
    int sw = 0, sh = 0;       // source size (luma pixels); equals the box in the aligned path
    int rx0 = 0, ry0 = 0, rw = 0, rh = 0; // the source region shown (crop), luma pixels
    double kx = 1, ky = 1;    // source pixels per box pixel
    // mapping (in luma pixels): dest (x + 0.5, y + 0.5) -> source
    double cx = 0, cy = 0;    // box centre in dest
    double cosA = 1, sinA = 0;
    bool flipX = false, flipY = false;
    bool axisAligned = true;  // no rotation and no flip
    int x0 = 0, y0 = 0;       // box top-left in dest (axis-aligned case)
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0; // dest bounding rect to visit (luma pixels)
    int opacity = 256;        // 0..256
    int blendMode = 0;
    int subX = 1, subY = 1;   // chroma subsampling of planes 1, 2
    int rows = 0;             // luma rows in [by0, by1)
};

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Axis-aligned blit of plane p; chroma planes use subsampled coordinates.
void blitPlaneAligned(const Job& j, int p, int rowStart, int rowEnd) {
    const Plane& d = j.dst[p];
    const Plane& s = j.src[p];
    int sx = (p == 0 || j.rgba) ? 1 : j.subX;
    int sy = (p == 0 || j.rgba) ? 1 : j.subY;
    // destination rect in this plane's samples
    int dx0 = std::max(0, j.bx0 / sx), dx1 = std::min(d.w, (j.bx1 + sx - 1) / sx);
    int dy0 = std::max(rowStart / sy, j.by0 / sy), dy1 = std::min(d.h, std::min((rowEnd + sy - 1) / sy, (j.by1 + sy - 1) / sy));
    if (sy > 1) {
        // rows of a chroma plane are owned by the slice holding their first luma row
        dy0 = (rowStart + sy - 1) / sy;
        dy1 = std::min(d.h, std::min((rowEnd + sy - 1) / sy, (j.by1 + sy - 1) / sy));
        dy0 = std::max(dy0, j.by0 / sy);
    }
    int ox = j.x0 / sx, oy = j.y0 / sy;
    int channels = j.rgba ? 4 : 1;
    for (int y = dy0; y < dy1; ++y) {
        int syy = y - oy;
        if (syy < 0 || syy >= s.h)
            continue;
        uint8_t* drow = d.data + size_t(y) * d.stride;
        const uint8_t* srow = s.data + size_t(syy) * s.stride;
        const uint8_t* arow = j.srcAlpha ? j.srcAlpha + size_t(std::min(j.bh - 1, syy * sy)) * j.bw : nullptr;
        int xs = std::max(dx0, ox), xe = std::min(dx1, ox + s.w);
        if (xs >= xe)
            continue;
        if (!arow && !j.rgba && j.opacity >= 256 && d.step == 1 && s.step == 1) {
            memcpy(drow + xs, srow + (xs - ox), size_t(xe - xs));
            continue;
        }
        for (int x = xs; x < xe; ++x) {
            int bxs = x - ox;
            int a;
            if (j.rgba)
                a = srow[bxs * 4 + 3];
            else if (arow)
                a = arow[std::min(j.bw - 1, bxs * sx)];
            else
                a = 255;
            a = (a * j.opacity) >> 8; // 0..255
            if (a <= 0)
                continue;
            uint8_t* dp = drow + size_t(x) * d.step;
            const uint8_t* sp = srow + size_t(bxs) * s.step;
            if (j.rgba) {
                int ia = 255 - a;
                for (int c = 0; c < 3; ++c)
                    dp[c] = uint8_t((sp[c] * a + dp[c] * ia + 127) / 255);
                dp[3] = uint8_t(std::min(255, a + (dp[3] * ia + 127) / 255));
            } else if (a >= 255) {
                dp[0] = sp[0];
            } else {
                dp[0] = uint8_t((sp[0] * a + dp[0] * (255 - a) + 127) / 255);
            }
            (void)channels;
        }
    }
}

// Rotated / flipped blit of plane p: inverse mapping, bilinear on the sample grid.
void blitPlaneMapped(const Job& j, int p, int rowStart, int rowEnd) {
    const Plane& d = j.dst[p];
    const Plane& s = j.src[p];
    int sx = (p == 0 || j.rgba) ? 1 : j.subX;
    int sy = (p == 0 || j.rgba) ? 1 : j.subY;
    int dx0 = std::max(0, j.bx0 / sx), dx1 = std::min(d.w, (j.bx1 + sx - 1) / sx);
    int dy0 = std::max((rowStart + sy - 1) / sy, j.by0 / sy);
    int dy1 = std::min(d.h, std::min((rowEnd + sy - 1) / sy, (j.by1 + sy - 1) / sy));
    double hw = j.bw * 0.5, hh = j.bh * 0.5;
    for (int y = dy0; y < dy1; ++y) {
        uint8_t* drow = d.data + size_t(y) * d.stride;
        double py = (y + 0.5) * sy - j.cy;
        for (int x = dx0; x < dx1; ++x) {
            double px = (x + 0.5) * sx - j.cx;
            // rotate by -angle (clockwise on screen with y down = positive angle)
            double u = px * j.cosA + py * j.sinA;
            double v = -px * j.sinA + py * j.cosA;
            if (j.flipX)
                u = -u;
            if (j.flipY)
                v = -v;
            u += hw;
            v += hh; // luma-pixel coordinates in the box
            if (u < 0 || v < 0 || u >= j.bw || v >= j.bh)
                continue;
            // alpha at (u, v), with soft edges
            int a;
            double edge = std::min(std::min(u, v), std::min(j.bw - u, j.bh - v));
            u = j.rx0 + u * j.kx;
            v = j.ry0 + v * j.ky; // source luma pixels
            int iu = clampi(int(u), j.rx0, j.rx0 + j.rw - 1), iv = clampi(int(v), j.ry0, j.ry0 + j.rh - 1);
            if (j.rgba)
                a = s.data[size_t(iv) * s.stride + size_t(iu) * 4 + 3];
            else if (j.srcAlpha)
                a = j.srcAlpha[size_t(iv) * j.sw + iu];
            else
                a = 255;
            if (edge < 1.0)
                a = int(a * edge);
            a = (a * j.opacity) >> 8;
            if (a <= 0)
                continue;
            // sample in plane coordinates
            double su = u / sx - 0.5, sv = v / sy - 0.5;
            int x0 = int(std::floor(su)), y0 = int(std::floor(sv));
            double fx = su - x0, fy = sv - y0;
            int lx = j.rx0 / sx, ly = j.ry0 / sy;
            int hx = std::min(s.w - 1, (j.rx0 + j.rw) / sx - 1), hy = std::min(s.h - 1, (j.ry0 + j.rh) / sy - 1);
            int xa = clampi(x0, lx, hx), xb = clampi(x0 + 1, lx, hx);
            int ya = clampi(y0, ly, hy), yb = clampi(y0 + 1, ly, hy);
            uint8_t* dp = drow + size_t(x) * d.step;
            int nch = j.rgba ? 3 : 1;
            int ia = 255 - a;
            for (int c = 0; c < nch; ++c) {
                const uint8_t* r0 = s.data + size_t(ya) * s.stride + c;
                const uint8_t* r1 = s.data + size_t(yb) * s.stride + c;
                double top = r0[size_t(xa) * s.step] * (1 - fx) + r0[size_t(xb) * s.step] * fx;
                double bot = r1[size_t(xa) * s.step] * (1 - fx) + r1[size_t(xb) * s.step] * fx;
                int val = int(top * (1 - fy) + bot * fy + 0.5);
                dp[c] = uint8_t((val * a + dp[c] * ia + 127) / 255);
            }
            if (j.rgba)
                dp[3] = uint8_t(std::min(255, a + (dp[3] * ia + 127) / 255));
        }
    }
}

AVPixelFormat avFormat(mlt_image_format f) {
    return f == mlt_image_yuv420p ? AV_PIX_FMT_YUV420P : f == mlt_image_yuv422 ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_RGBA;
}

constexpr size_t kScalePad = 64;

// Scales a plane of one byte per pixel (w x h, rows `stride` apart) to ow x oh into `out`.
bool scalePlane(const uint8_t* plane, int w, int h, int stride, int ow, int oh, std::vector<uint8_t>& out) {
    thread_local ThreadScalers scalers;
    SwsContext* ctx = scalers.get(ScaleKey{w, h, AV_PIX_FMT_GRAY8, ow, oh, AV_PIX_FMT_GRAY8});
    if (!ctx)
        return false;
    out.resize(size_t(ow) * oh + kScalePad);
    const uint8_t* in[4] = {plane, nullptr, nullptr, nullptr};
    int inStride[4] = {stride, 0, 0, 0};
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {ow, 0, 0, 0};
    sws_scale(ctx, in, inStride, 0, h, dst, dstStride);
    return true;
}

// Scales the region (rx, ry, w, h) of img (full size fw x fh) to ow x oh.
bool scaleImage(mlt_image_format f, const uint8_t* img, int fw, int fh, const uint8_t* alpha, int rx, int ry, int w,
                int h, int ow, int oh, std::vector<uint8_t>& out, std::vector<uint8_t>& outAlpha) {
    AVPixelFormat pf = avFormat(f);
    int size = av_image_get_buffer_size(pf, ow, oh, 1);
    if (size <= 0)
        return false;
    // swscale's vector code writes whole blocks past the end of a row: room for the last row's
    out.resize(size_t(size) + kScalePad);
    uint8_t* sd[4];
    int ss[4];
    uint8_t* dd[4];
    int ds[4];
    av_image_fill_arrays(sd, ss, img, pf, fw, fh, 1);
    if (f == mlt_image_yuv420p) {
        sd[0] += size_t(ry) * ss[0] + rx;
        sd[1] += size_t(ry / 2) * ss[1] + rx / 2;
        sd[2] += size_t(ry / 2) * ss[2] + rx / 2;
    } else {
        sd[0] += size_t(ry) * ss[0] + size_t(rx) * (f == mlt_image_rgba ? 4 : 2);
    }
    av_image_fill_arrays(dd, ds, out.data(), pf, ow, oh, 1);
    // contexts kept per thread, one per size and format
    thread_local ThreadScalers scaler;
    SwsContext* ctx = scaler.get(ScaleKey{w, h, int(pf), ow, oh, int(pf)});
    if (!ctx)
        return false;
    sws_scale(ctx, sd, ss, 0, h, dd, ds);
    return !alpha || scalePlane(alpha + size_t(ry) * fw + rx, w, h, fw, ow, oh, outAlpha);
}

int sliceProc(int id, int index, int jobs, void* cookie) {
    const Job& j = *static_cast<const Job*>(cookie);
    int start = 0;
    int count = mlt_slices_size_slice(jobs, index, j.rows, &start);
    int rs = j.by0 + start, re = rs + count;
    // align slice bounds to the chroma grid so that no chroma row is written twice
    if (j.subY > 1) {
        rs = (rs / j.subY) * j.subY;
        if (index == jobs - 1)
            re = j.by1;
        else
            re = ((j.by0 + start + count) / j.subY) * j.subY;
        if (index == 0)
            rs = j.by0;
    }
    if (re <= rs)
        return 0;
    for (int p = 0; p < j.nplanes; ++p) {
        if (j.axisAligned)
            blitPlaneAligned(j, p, rs, re);
        else
            blitPlaneMapped(j, p, rs, re);
    }
    return 0;
}

void setupPlanes(Plane* planes, int& n, mlt_image_format fmt, uint8_t* img, int w, int h) {
    if (fmt == mlt_image_yuv420p) {
        n = 3;
        planes[0] = {img, w, 1, w, h};
        planes[1] = {img + size_t(w) * h, w / 2, 1, w / 2, h / 2};
        planes[2] = {img + size_t(w) * h + size_t(w / 2) * (h / 2), w / 2, 1, w / 2, h / 2};
    } else if (fmt == mlt_image_yuv422) {
        // packed Y0 U Y1 V: three interleaved "planes"
        n = 3;
        planes[0] = {img, w * 2, 2, w, h};
        planes[1] = {img + 1, w * 2, 4, w / 2, h};
        planes[2] = {img + 3, w * 2, 4, w / 2, h};
    } else { // rgba: one plane of 4-byte pixels
        n = 1;
        planes[0] = {img, w * 4, 4, w, h};
    }
}

struct RGB8 {
    int r = 0, g = 0, b = 0;
};

RGB8 parseColour(const char* s) {
    RGB8 c;
    if (s && s[0] == '#' && strlen(s) >= 7) {
        unsigned v = unsigned(strtoul(s + 1, nullptr, 16));
        c.r = (v >> 16) & 0xff;
        c.g = (v >> 8) & 0xff;
        c.b = v & 0xff;
    }
    return c;
}

// Limited-range Y'CbCr of an RGB colour with the BT.709 or BT.601 matrix.
void toYuv(RGB8 c, int colorspace, int& y, int& u, int& v) {
    double kr = colorspace == 601 ? 0.299 : 0.2126, kb = colorspace == 601 ? 0.114 : 0.0722, kg = 1 - kr - kb;
    double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    double yy = kr * r + kg * g + kb * b;
    y = int(std::lround(16 + 219 * yy));
    u = int(std::lround(128 + 224 * (b - yy) / (2 * (1 - kb))));
    v = int(std::lround(128 + 224 * (r - yy) / (2 * (1 - kr))));
}

void fillColour(mlt_image_format f, uint8_t* buf, int w, int h, RGB8 c, int colorspace) {
    if (f == mlt_image_rgba) {
        for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
            buf[i * 4] = uint8_t(c.r);
            buf[i * 4 + 1] = uint8_t(c.g);
            buf[i * 4 + 2] = uint8_t(c.b);
            buf[i * 4 + 3] = 255;
        }
        return;
    }
    int y, u, v;
    toYuv(c, colorspace, y, u, v);
    if (f == mlt_image_yuv420p) {
        memset(buf, y, size_t(w) * h);
        memset(buf + size_t(w) * h, u, size_t(w / 2) * (h / 2));
        memset(buf + size_t(w) * h + size_t(w / 2) * (h / 2), v, size_t(w / 2) * (h / 2));
    } else {
        for (size_t i = 0, n = size_t(w) * h / 2; i < n; ++i) {
            buf[i * 4] = uint8_t(y);
            buf[i * 4 + 1] = uint8_t(u);
            buf[i * 4 + 2] = uint8_t(y);
            buf[i * 4 + 3] = uint8_t(v);
        }
    }
}

int zvcGetImage(mlt_frame aFrame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    mlt_frame bFrame = mlt_frame_pop_frame(aFrame);
    mlt_transition tr = (mlt_transition)mlt_frame_pop_service(aFrame);
    mlt_properties tp = MLT_TRANSITION_PROPERTIES(tr);
    mlt_properties bp = MLT_FRAME_PROPERTIES(bFrame);

    mlt_image_format wf = *format;
    if (wf != mlt_image_yuv420p && wf != mlt_image_yuv422 && wf != mlt_image_rgba)
        wf = mlt_image_yuv422;
    int W = *width, H = *height;
    if (W <= 0 || H <= 0) {
        mlt_profile p0 = mlt_service_profile(MLT_TRANSITION_SERVICE(tr));
        W = p0 ? p0->width : 320;
        H = p0 ? p0->height : 240;
    }
    mlt_profile prof = mlt_service_profile(MLT_TRANSITION_SERVICE(tr));
    int colorspace = prof && prof->colorspace ? prof->colorspace : 709;
    int err = 0;
    if (const char* fill = mlt_properties_get(tp, "zv.fill")) {
        // A is a plain colour: paint it here instead of rendering A
        int size = mlt_image_format_size(wf, W, H, nullptr);
        auto* buf = static_cast<uint8_t*>(mlt_pool_alloc(size));
        if (!buf)
            return 1;
        fillColour(wf, buf, W, H, parseColour(fill), colorspace);
        mlt_frame_set_image(aFrame, buf, size, mlt_pool_release);
        mlt_properties_set_int(MLT_FRAME_PROPERTIES(aFrame), "format", wf);
        mlt_properties_set_int(MLT_FRAME_PROPERTIES(aFrame), "width", W);
        mlt_properties_set_int(MLT_FRAME_PROPERTIES(aFrame), "height", H);
        *image = buf;
    } else {
        err = mlt_frame_get_image(aFrame, image, &wf, &W, &H, 1);
    }
    *format = wf;
    *width = W;
    *height = H;
    if (err || !*image)
        return err;
    // what we draw is in the profile's colourspace; a colour producer's frame says 601
    if (wf != mlt_image_rgba)
        mlt_properties_set_int(MLT_FRAME_PROPERTIES(aFrame), "colorspace", colorspace);
    if (wf != mlt_image_yuv420p && wf != mlt_image_yuv422 && wf != mlt_image_rgba)
        return 0; // unexpected background format: leave it untouched
    const bool placed = mlt_properties_get_int(bp, "zv.placed") != 0;
    if (placed) {
        if (mlt_properties_get_int(bp, "zv.skip"))
            return 0;
        tp = bp; // the item's own placement
    }

    double l = mlt_properties_get(tp, "zv.left") ? mlt_properties_get_double(tp, "zv.left") : 0.0;
    double t = mlt_properties_get(tp, "zv.top") ? mlt_properties_get_double(tp, "zv.top") : 0.0;
    double r = mlt_properties_get(tp, "zv.right") ? mlt_properties_get_double(tp, "zv.right") : 1.0;
    double b = mlt_properties_get(tp, "zv.bottom") ? mlt_properties_get_double(tp, "zv.bottom") : 1.0;
    double angle = mlt_properties_get_double(tp, "zv.angle");
    int flip = mlt_properties_get_int(tp, "zv.flip");
    double opacity = mlt_properties_get(tp, "zv.opacity") ? mlt_properties_get_double(tp, "zv.opacity") : 1.0;
    int blendMode = mlt_properties_get_int(tp, placed ? "zv.blend_mode" : "blend_mode");
    // animation (frame properties of B)
    if (mlt_properties_get(bp, "zv.anim.opacity"))
        opacity *= mlt_properties_get_double(bp, "zv.anim.opacity");
    double scale = mlt_properties_get(bp, "zv.anim.scale") ? mlt_properties_get_double(bp, "zv.anim.scale") : 1.0;
    double dxa = mlt_properties_get_double(bp, "zv.anim.dx"), dya = mlt_properties_get_double(bp, "zv.anim.dy");
    angle += mlt_properties_get_double(bp, "zv.anim.angle");
    double mcx = (l + r) * 0.5 + dxa, mcy = (t + b) * 0.5 + dya;
    double hwF = (r - l) * 0.5 * scale, hhF = (b - t) * 0.5 * scale;
    l = mcx - hwF;
    r = mcx + hwF;
    t = mcy - hhF;
    b = mcy + hhF;
    if (!(opacity > 0.0) || r <= l || b <= t)
        return 0;
    opacity = std::min(1.0, opacity);

    double fx0 = l * W, fy0 = t * H, fx1 = r * W, fy1 = b * H;
    int bw = int(std::lround(fx1 - fx0)), bh = int(std::lround(fy1 - fy0));
    int x0 = int(std::lround(fx0)), y0 = int(std::lround(fy0));
    bool subsampled = wf != mlt_image_rgba;
    if (subsampled) { // keep the box on the chroma grid
        x0 &= ~1;
        bw = (bw + 1) & ~1;
        if (wf == mlt_image_yuv420p) {
            y0 &= ~1;
            bh = (bh + 1) & ~1;
        }
    }
    if (bw < 2 || bh < 2 || bw > 16384 || bh > 16384)
        return 0;

    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360.0;
    bool axisAligned = a == 0.0 && flip == 0;
    // Off-screen boxes cost nothing.
    double cx = x0 + bw * 0.5, cy = y0 + bh * 0.5;
    double rad = a * M_PI / 180.0;
    double cosA = std::cos(rad), sinA = std::sin(rad);
    double ex = std::fabs(cosA) * bw * 0.5 + std::fabs(sinA) * bh * 0.5;
    double ey = std::fabs(sinA) * bw * 0.5 + std::fabs(cosA) * bh * 0.5;
    int bx0 = std::max(0, int(std::floor(cx - ex))), bx1 = std::min(W, int(std::ceil(cx + ex)));
    int by0 = std::max(0, int(std::floor(cy - ey))), by1 = std::min(H, int(std::ceil(cy + ey)));
    if (bx1 <= bx0 || by1 <= by0)
        return 0;

    // B at exactly the box size, stretched (the engine has chosen the box's aspect).
    mlt_properties_set_int(bp, "distort", 1);
    if (!mlt_properties_get(bp, "rescale.interp"))
        mlt_properties_set(bp, "rescale.interp", "bilinear");
    mlt_properties_set_int(bp, "consumer_deinterlace", 1);
    // decode B into the colourspace we compose in (the producer converts to "consumer.colorspace")
    mlt_properties_set_int(bp, "consumer.colorspace", colorspace);
    mlt_properties_set(bp, "consumer.color_range", "mpeg");
    uint8_t* bimg = nullptr;
    mlt_image_format bf = wf;
    // The region of B shown: the crop (fractions of the source), refined by a zoom (fractions of
    // the cropped picture) that effect filters may set on the frame.
    double cl = 0, ct = 0, cr = 1, cb = 1;
    if (mlt_properties_get(tp, "zv.crop.left")) {
        cl = mlt_properties_get_double(tp, "zv.crop.left");
        ct = mlt_properties_get_double(tp, "zv.crop.top");
        cr = mlt_properties_get_double(tp, "zv.crop.right");
        cb = mlt_properties_get_double(tp, "zv.crop.bottom");
    }
    if (mlt_properties_get(bp, "zv.zoom.left")) {
        double zl = mlt_properties_get_double(bp, "zv.zoom.left"), zt = mlt_properties_get_double(bp, "zv.zoom.top");
        double zr = mlt_properties_get_double(bp, "zv.zoom.right"),
               zb = mlt_properties_get_double(bp, "zv.zoom.bottom");
        double w0 = cr - cl, h0 = cb - ct;
        double nl = cl + zl * w0, nr = cl + zr * w0, nt = ct + zt * h0, nb = ct + zb * h0;
        cl = nl;
        cr = nr;
        ct = nt;
        cb = nb;
    }
    cl = std::clamp(cl, 0.0, 1.0);
    cr = std::clamp(cr, 0.0, 1.0);
    ct = std::clamp(ct, 0.0, 1.0);
    cb = std::clamp(cb, 0.0, 1.0);
    // Ask B for the size at which its shown region is exactly the box: its producer then scales
    // while converting (one pass). Never more than its own size (known to the engine): past
    // that the region is scaled here.
    int srcW = mlt_properties_get_int(tp, "zv.srcw"), srcH = mlt_properties_get_int(tp, "zv.srch");
    int gw = int(std::lround(bw / std::max(1e-3, cr - cl))), gh = int(std::lround(bh / std::max(1e-3, cb - ct)));
    if (srcW > 0 && srcH > 0 && (gw > srcW || gh > srcH)) {
        gw = srcW;
        gh = srcH;
    }
    gw = std::clamp(gw, 2, 16384);
    gh = std::clamp(gh, 2, 16384);
    if (subsampled)
        gw += gw & 1;
    const int askedW = gw, askedH = gh;
    if (mlt_frame_get_image(bFrame, &bimg, &bf, &gw, &gh, 0) || !bimg)
        return 0;
    if (bf != wf || gw < 2 || gh < 2)
        return 0; // the normalisers did not honour the request: leave A untouched
    int alphaSize = 0;
    uint8_t* alpha = (wf == mlt_image_rgba) ? nullptr : mlt_frame_get_alpha_size(bFrame, &alphaSize);
    std::vector<uint8_t> fittedAlpha;
    if (alpha && alphaSize < gw * gh && alphaSize >= askedW * askedH) {
        // MLT's rescale scales the alpha plane to the size asked even where it leaves the picture
        // at its own size (it cannot scale planar 4:2:0): give the plane the picture's size again,
        // or a sticker smaller than its box is drawn opaque
        alpha = scalePlane(alpha, askedW, askedH, askedW, gw, gh, fittedAlpha) ? fittedAlpha.data() : nullptr;
    } else if (alpha && alphaSize < gw * gh) {
        alpha = nullptr;
    }
    int rx0 = int(std::lround(cl * gw)), ry0 = int(std::lround(ct * gh));
    int rx1 = int(std::lround(cr * gw)), ry1 = int(std::lround(cb * gh));
    if (subsampled) {
        rx0 &= ~1;
        if (wf == mlt_image_yuv420p)
            ry0 &= ~1;
    }
    int rw = rx1 - rx0, rh = ry1 - ry0;
    if (subsampled) {
        rw &= ~1;
        if (wf == mlt_image_yuv420p)
            rh &= ~1;
    }
    if (rw < 2 || rh < 2)
        return 0;
    // MLT cannot rescale yuv420p (its swscale filter handles packed formats only): an
    // axis-aligned box gets B cropped and scaled here with swscale; a rotated one samples B.
    std::vector<uint8_t> scaled, scaledAlpha;
    if (axisAligned && (rw != bw || rh != bh || rx0 != 0 || ry0 != 0 || gw != bw)) {
        if (!scaleImage(wf, bimg, gw, gh, alpha, rx0, ry0, rw, rh, bw, bh, scaled, scaledAlpha))
            return 0;
        bimg = scaled.data();
        alpha = scaledAlpha.empty() ? nullptr : scaledAlpha.data();
        gw = rw = bw;
        gh = rh = bh;
        rx0 = ry0 = 0;
    }

    Job j;
    j.rgba = wf == mlt_image_rgba;
    setupPlanes(j.dst, j.nplanes, wf, *image, W, H);
    int ns = 0;
    setupPlanes(j.src, ns, wf, bimg, gw, gh);
    j.srcAlpha = alpha;
    j.bw = bw;
    j.bh = bh;
    j.sw = gw;
    j.sh = gh;
    j.rx0 = rx0;
    j.ry0 = ry0;
    j.rw = rw;
    j.rh = rh;
    j.kx = double(rw) / bw;
    j.ky = double(rh) / bh;
    j.cx = cx;
    j.cy = cy;
    j.cosA = cosA;
    j.sinA = sinA;
    j.flipX = flip & 1;
    j.flipY = flip & 2;
    j.axisAligned = axisAligned;
    j.x0 = x0;
    j.y0 = y0;
    j.bx0 = bx0;
    j.bx1 = bx1;
    j.by0 = by0;
    j.by1 = by1;
    j.opacity = int(std::lround(opacity * 256));
    j.blendMode = blendMode;
    j.subX = subsampled ? 2 : 1;
    j.subY = wf == mlt_image_yuv420p ? 2 : 1;
    j.rows = by1 - by0;
    if (blendMode != 0 && zvCompositeBlendHook) {
        BlendRequest req{wf, *image, W, H, bimg, alpha, gw, gh, bw, bh, x0, y0, cosA, sinA, (flip & 1) != 0,
                         (flip & 2) != 0, opacity, blendMode, rx0, ry0, rw, rh};
        if (zvCompositeBlendHook(req))
            return 0;
    }
    // Slices only pay off for large mapped areas: exports already render frames in parallel.
    long area = long(bx1 - bx0) * (by1 - by0);
    int jobs = (!axisAligned && area > 1000000) ? std::min(mlt_slices_count_normal(), std::max(1, j.rows / 32)) : 1;
    if (jobs > 1)
        mlt_slices_run_normal(jobs, sliceProc, &j);
    else
        sliceProc(0, 0, 1, &j);
    return 0;
}

mlt_frame zvcProcess(mlt_transition tr, mlt_frame a, mlt_frame b) {
    mlt_frame_push_service(a, tr);
    mlt_frame_push_frame(a, b);
    mlt_frame_push_get_image(a, zvcGetImage);
    return a;
}

// "zv_place": puts its item's placement on each of the item's frames for the track's compositor.
mlt_frame zvpProcess(mlt_filter f, mlt_frame frame) {
    mlt_properties fp = MLT_FILTER_PROPERTIES(f), bp = MLT_FRAME_PROPERTIES(frame);
    for (const PlacementKey& k : kPlacementKeys)
        if (const char* v = mlt_properties_get(fp, k.name))
            mlt_properties_set(bp, std::strcmp(k.name, "blend_mode") ? k.name : "zv.blend_mode", v);
    mlt_properties_set_int(bp, "zv.placed", 1);
    return frame;
}

void* zvpInit(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_filter f = mlt_filter_new();
    if (f)
        f->process = zvpProcess;
    return f;
}

// "zv_mix": the sound of the B frame added to the A frame's (float, clipped to full scale). MLT's
// own "mix" keeps two buffers of several megabytes per transition for its latency smoothing, made
// (and zeroed) on every graph build, and copies every frame's sound through them; a track summed
// into track 0 needs neither. A B frame from a track's blank adds nothing and is not asked for sound.
// "zv_xfade": the sound of a transition, A fading out as B fades in over the transition's whole
// length, each in straight lines over the part where its side has sound: A's falls from full at the
// start to nothing where its sound ends ("zv.a_until", a fraction of the length), B's rises from
// where its sound starts ("zv.b_from") to full at the end. A side's held first or last frame has no
// sound, and MLT calls no sound transition where one side has none ("accepts_blanks" makes it), so
// that a crossfade that waited for both would start halfway, with a step at the junction. The
// transition's progress over the frame ("zv.xfade.from" to "zv.xfade.to") and the two spans are set
// on B. It replaces MLT's "mix" there for the same reason as "zv_mix": a transition's edit waited for
// those buffers.
int mixSound(mlt_frame a, void** buffer, mlt_audio_format* format, int* frequency, int* channels, int* samples,
             bool crossFade) {
    auto b = static_cast<mlt_frame>(mlt_frame_pop_audio(a));
    mlt_properties ap = MLT_FRAME_PROPERTIES(a), bp = MLT_FRAME_PROPERTIES(b);
    const double p0 = crossFade ? mlt_properties_get_double(bp, "zv.xfade.from") : 1.0;
    const double p1 = crossFade ? mlt_properties_get_double(bp, "zv.xfade.to") : 1.0;
    const double aUntil = crossFade ? mlt_properties_get_double(bp, "zv.xfade.a_until") : 1.0;
    const double bFrom = crossFade ? mlt_properties_get_double(bp, "zv.xfade.b_from") : 0.0;
    *format = mlt_audio_f32le;
    int err = mlt_frame_get_audio(a, buffer, format, frequency, channels, samples);
    if (err || !*buffer || *format != mlt_audio_f32le || *samples <= 0 || *channels <= 0)
        return err;
    if (!crossFade && mlt_properties_get_int(bp, "test_audio"))
        return 0;
    void* bb = nullptr;
    mlt_audio_format bf = mlt_audio_f32le;
    int bfreq = *frequency, bch = *channels, bn = *samples;
    const bool haveB = (crossFade || !mlt_properties_get_int(bp, "test_audio")) &&
                       mlt_frame_get_audio(b, &bb, &bf, &bfreq, &bch, &bn) == 0 && bb && bf == mlt_audio_f32le &&
                       bn > 0 && bch > 0 && !mlt_properties_get_int(bp, "silent_audio");
    if (!haveB && !crossFade) // a sum with nothing: A as it is
        return 0;
    const int n = *samples, ch = *channels, nb = haveB ? std::min(n, bn) : 0, cb = haveB ? std::min(ch, bch) : 0;
    const bool aSilent = mlt_properties_get_int(ap, "silent_audio") != 0;
    const size_t bytes = size_t(n) * size_t(ch) * sizeof(float);
    auto* out = static_cast<float*>(mlt_pool_alloc(int(bytes)));
    if (!out)
        return 0;
    const auto* pa = static_cast<const float*>(*buffer);
    const auto* pb = static_cast<const float*>(bb);
    for (int i = 0; i < n; ++i) {
        float wa = 1.f, wb = 1.f;
        if (crossFade) {
            const double p = p0 + (p1 - p0) * i / n;
            wa = aUntil > 0 ? float(std::clamp(1 - p / aUntil, 0.0, 1.0)) : 0.f;
            wb = bFrom < 1 ? float(std::clamp((p - bFrom) / (1 - bFrom), 0.0, 1.0)) : 0.f;
        }
        for (int j = 0; j < ch; ++j) {
            float v = aSilent ? 0.f : pa[size_t(i) * ch + j] * wa;
            if (i < nb && j < cb)
                v += pb[size_t(i) * bch + j] * wb;
            out[size_t(i) * ch + j] = std::clamp(v, -1.f, 1.f);
        }
    }
    mlt_frame_set_audio(a, out, *format, int(bytes), mlt_pool_release);
    mlt_properties_set_int(ap, "silent_audio", 0);
    *buffer = out;
    return 0;
}

int zvmGetAudio(mlt_frame a, void** buffer, mlt_audio_format* format, int* frequency, int* channels, int* samples) {
    return mixSound(a, buffer, format, frequency, channels, samples, false);
}

int zvxGetAudio(mlt_frame a, void** buffer, mlt_audio_format* format, int* frequency, int* channels, int* samples) {
    return mixSound(a, buffer, format, frequency, channels, samples, true);
}

mlt_frame zvxProcess(mlt_transition t, mlt_frame a, mlt_frame b) {
    mlt_properties tp = MLT_TRANSITION_PROPERTIES(t), bp = MLT_FRAME_PROPERTIES(b);
    const double from = std::clamp(mlt_transition_get_progress(t, a), 0.0, 1.0);
    // one frame's step of the progress, so that the weights of one frame end where the next begin
    const mlt_position in = mlt_transition_get_in(t), out = mlt_transition_get_out(t);
    const double step = out > in ? 1.0 / double(out - in + 1) : 0.0;
    mlt_properties_set_double(bp, "zv.xfade.from", from);
    mlt_properties_set_double(bp, "zv.xfade.to", std::clamp(from + step, 0.0, 1.0));
    auto fraction = [tp](const char* name, double unset) {
        return mlt_properties_get(tp, name) ? std::clamp(mlt_properties_get_double(tp, name), 0.0, 1.0) : unset;
    };
    mlt_properties_set_double(bp, "zv.xfade.a_until", fraction("zv.a_until", 1.0));
    mlt_properties_set_double(bp, "zv.xfade.b_from", fraction("zv.b_from", 0.0));
    // the tractor takes its sound from a frame that has some: A carries the crossfade even where
    // its own side is silent
    mlt_properties_set_int(MLT_FRAME_PROPERTIES(a), "test_audio", 0);
    mlt_frame_push_audio(a, b);
    mlt_frame_push_audio(a, reinterpret_cast<void*>(zvxGetAudio));
    return a;
}

mlt_frame zvmProcess(mlt_transition, mlt_frame a, mlt_frame b) {
    mlt_frame_push_audio(a, b);
    mlt_frame_push_audio(a, reinterpret_cast<void*>(zvmGetAudio));
    return a;
}

// A transition of ours: `type` 1 for pictures only, 2 for sound only.
mlt_transition newTransition(mlt_frame (*process)(mlt_transition, mlt_frame, mlt_frame), int type) {
    mlt_transition tr = mlt_transition_new();
    if (!tr)
        return nullptr;
    tr->process = process;
    mlt_properties_set_int(MLT_TRANSITION_PROPERTIES(tr), "_transition_type", type);
    return tr;
}

void* zvmInit(mlt_profile, mlt_service_type, const char*, const void*) {
    return newTransition(zvmProcess, 2);
}

void* zvxInit(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_transition t = newTransition(zvxProcess, 2);
    if (t) // called where a side has no sound too: that side's weight is then nothing
        mlt_properties_set_int(MLT_TRANSITION_PROPERTIES(t), "accepts_blanks", 1);
    return t;
}

void* zvcInit(mlt_profile, mlt_service_type, const char*, const void*) {
    return newTransition(zvcProcess, 1);
}

} // namespace

BlendHook zvCompositeBlendHook = nullptr;

void keepPitchOfWarpedSound(mlt_producer producer, double speed) {
    if (!producer) {
        return;
    }
    mlt_properties props = MLT_PRODUCER_PROPERTIES(producer);
    // 4 x 48 kHz is the highest rate the pitch keeper takes.
    constexpr double kWarpPitchFastest = 4.0;
    if (std::fabs(speed) <= kWarpPitchFastest) {
        mlt_properties_set_int(props, "warp_pitch", 1);
        return;
    }
    // The pitch keeper reads past its buffers below an eighth of the pitch, and what it reads there
    // can come out as NaN samples that fail the whole encode: a larger change is made in equal
    // steps, none of them beyond what the speeds up to 4x already use.
    constexpr double kSmallestStep = 1.0 / kWarpPitchFastest;
    const double scale = 1.0 / std::fabs(speed);
    const int steps = std::max(1, int(std::ceil(std::log(scale) / std::log(kSmallestStep) - 1e-9)));
    const double stepScale = std::pow(scale, 1.0 / steps);
    mlt_profile profile = mlt_service_profile(MLT_PRODUCER_SERVICE(producer));
    mlt_filter resample = mlt_factory_filter(profile, "resample", nullptr);
    std::vector<mlt_filter> pitches;
    for (int i = 0; i < steps; ++i)
        if (mlt_filter pitch = mlt_factory_filter(profile, "rbpitch", nullptr)) {
            mlt_properties_set_double(MLT_FILTER_PROPERTIES(pitch), "pitchscale", stepScale);
            pitches.push_back(pitch);
        }
    if (resample && int(pitches.size()) == steps) {
        // The last attached runs first on the sound: the pitch keepers ask the resampler, which
        // asks the warped source.
        mlt_producer_attach(producer, resample);
        for (mlt_filter pitch : pitches)
            mlt_producer_attach(producer, pitch);
        mlt_properties_set_int(props, "warp_pitch", 0);
    } else {
        mlt_properties_set_int(props, "warp_pitch", 1);
    }
    if (resample) {
        mlt_filter_close(resample);
    }
    for (mlt_filter pitch : pitches)
        mlt_filter_close(pitch);
}

void registerEngineServices(mlt_repository repo) {
    mlt_repository_register(repo, mlt_service_transition_type, "zv_composite", (mlt_register_callback)zvcInit);
    mlt_repository_register(repo, mlt_service_filter_type, "zv_place", (mlt_register_callback)zvpInit);
    mlt_repository_register(repo, mlt_service_transition_type, "zv_mix", (mlt_register_callback)zvmInit);
    mlt_repository_register(repo, mlt_service_transition_type, "zv_xfade", (mlt_register_callback)zvxInit);
    registerVideoProducer(repo);
    registerCaptionProducer(repo);
    registerCaptionRowProducer(repo);
}

} // namespace zv::engine
