/*
 * Blends two equally sized 4-byte-pixel frames, A and B, into a third buffer on the CPU, one
 * drawing rule per transition kind. A package file is first resolved to a kind number by way of
 * its name; the renderer then takes that number and a progress value for each frame. Kinds fall
 * into groups: a soft mask over pixel positions, whole-frame shifts, scaled copies, and per-block
 * or per-pixel mixes. No transition state is carried from one frame to the next: the thread-local
 * buffers are scratch space, refilled before each use.
 */
#include "effects/fx_transitions.h"
#include "effects/fx_image_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zvfx {

namespace {

// Indexed by TransitionKind, so the order must match the enum exactly. A kind inserted in one list
// but not at the same place in the other would make names select the wrong drawing.
const char* const kNames[TrKindCount] = {
    "dissolve",     "wipe_left", "wipe_right", "wipe_up", "wipe_down", "slide_left", "slide_right", "slide_up",
    "slide_down",   "push_left", "push_right", "push_up", "push_down", "zoom_in",    "zoom_out",    "circle_open",
    "circle_close", "blinds_h",  "blinds_v",   "squeeze", "pixelate",  "radial",     "diamond",     "fade_black"};

// Weight m256 runs from 0 (a) to 256 (b), and both ends are exact: at 256 the added 128 is lost in
// the shift. For example a=100, b=200, m256=128 gives 150. Each channel is read before it is
// written, so `o` may be the same pixel as `a` or `b`.
inline void mixPixel(const uint8_t* a, const uint8_t* b, uint8_t* o, int m256) {
    for (int c = 0; c < 4; ++c)
        o[c] = (uint8_t)(a[c] + (((b[c] - a[c]) * m256 + 128) >> 8));
}

// Soft edge width (fraction) of the mask-driven kinds; the ramp is arranged so that progress 0
// gives exactly A and progress 1 exactly B.
constexpr float kSoft = 0.04f;
// `pos` says when a pixel turns: low values show B first. At p=0.5 the ramp spans pos 0.48 (fully
// B) to 0.52 (still A), and pos 0.5 gives 128. The factor 1 + kSoft lets the ramp pass pos 1 by
// the time p reaches 1.
inline int edgeMask(float p, float pos) {
    const float m = (p * (1 + kSoft) - pos) / kSoft;
    return (int)(std::clamp(m, 0.f, 1.f) * 256.f + 0.5f);
}

// Copies a w x h region of `src` shifted by (dx, dy) pixels into `out`; pixels that fall
// outside are left as they are.
void blitShifted(const uint8_t* src, uint8_t* out, int w, int h, int dx, int dy) {
    const size_t stride = (size_t)w * 4;
    // Clips the destination columns so that the copy stays inside both pictures. With w=100 and
    // dx=-30, columns 0 to 69 are written from source columns 30 to 99.
    const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    if (x1 <= x0)
        return;
    for (int y = std::max(0, dy); y < std::min(h, h + dy); ++y)
        std::memcpy(out + y * stride + x0 * 4, src + (y - dy) * stride + (x0 - dx) * 4, (size_t)(x1 - x0) * 4);
}

// Draws `src` scaled by (sx, sy) about the point (cx, cy) (pixels), nearest-neighbour in x via
// a column table, into `out`; outside the scaled picture `out` is kept.
void blitScaled(const uint8_t* src, uint8_t* out, int w, int h, float sx, float sy, float cx, float cy,
                int mix256 = 256) {
    // The scales are divisors below, so a vanishing picture draws nothing.
    if (sx <= 1e-4f || sy <= 1e-4f)
        return;
    thread_local std::vector<int> cols;
    cols.resize(w);
    for (int x = 0; x < w; ++x) {
        // Maps the centre of each output column back to the source. With w=100, sx=2 and cx=50,
        // output column 0 gives 25.25, so source column 25. -1 marks columns outside the source;
        // the sign is tested before the cast, which would otherwise turn -0.5 into column 0.
        const float u = (x + 0.5f - cx) / sx + cx;
        cols[x] = u < 0 || u >= w ? -1 : (int)u;
    }
    const size_t stride = (size_t)w * 4;
    for (int y = 0; y < h; ++y) {
        const float v = (y + 0.5f - cy) / sy + cy;
        if (v < 0 || v >= h)
            continue;
        const uint8_t* row = src + (int)v * stride;
        uint8_t* o = out + y * stride;
        for (int x = 0; x < w; ++x) {
            if (cols[x] < 0)
                continue;
            if (mix256 >= 256)
                std::memcpy(o + x * 4, row + cols[x] * 4, 4);
            else
                mixPixel(o + x * 4, row + cols[x] * 4, o + x * 4, mix256);
        }
    }
}

} // namespace

const char* transitionKindName(int kind) {
    return kind >= 0 && kind < TrKindCount ? kNames[kind] : "dissolve";
}

// Case, hyphens and spaces don't matter: "Wipe-Left" becomes "wipe_left" and matches.
int transitionKindFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        n += (c == '-' || c == ' ') ? '_' : (char)std::tolower((unsigned char)c);
    for (int k = 0; k < TrKindCount; ++k)
        if (n == kNames[k])
            return k;
    return -1;
}

void renderTransitionRgba(int kind, const uint8_t* a, const uint8_t* b, uint8_t* out, int w, int h, float progress) {
    const float p = std::clamp(progress, 0.f, 1.f);
    const size_t bytes = (size_t)w * h * 4;
    // Exact copies at both ends, so the cases below only deal with progress strictly between 0 and
    // 1. `out` must not overlap `a` or `b`.
    if (p <= 0.f) {
        std::memcpy(out, a, bytes);
        return;
    }
    if (p >= 1.f) {
        std::memcpy(out, b, bytes);
        return;
    }
    const size_t stride = (size_t)w * 4;
    switch (kind) {
    case TrWipeLeft:
    case TrWipeRight:
    case TrWipeUp:
    case TrWipeDown:
    case TrCircleOpen:
    case TrCircleClose:
    case TrBlindsH:
    case TrBlindsV:
    case TrRadial:
    case TrDiamond: {
        // rmax is the distance from the centre to a corner, which keeps the circle kinds' position
        // within 0 to 1.
        const float cx = w * 0.5f, cy = h * 0.5f, rmax = std::sqrt(cx * cx + cy * cy);
        for (int y = 0; y < h; ++y) {
            const float fy = (y + 0.5f) / h;
            for (int x = 0; x < w; ++x) {
                const float fx = (x + 0.5f) / w;
                float pos = 0;
                switch (kind) {
                case TrWipeLeft:
                    pos = 1 - fx;
                    break; // B enters from the right edge, moving left
                case TrWipeRight:
                    pos = fx;
                    break;
                case TrWipeUp:
                    pos = 1 - fy;
                    break;
                case TrWipeDown:
                    pos = fy;
                    break;
                case TrCircleOpen:
                    pos = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / rmax;
                    break;
                case TrCircleClose:
                    pos = 1 - std::hypot(x + 0.5f - cx, y + 0.5f - cy) / rmax;
                    break;
                case TrBlindsH:
                    // Ten strips, each running its own small wipe: fy=0.37 lies in the fourth
                    // strip at position 0.7.
                    pos = std::fmod(fy * 10.f, 1.f);
                    break;
                case TrBlindsV:
                    pos = std::fmod(fx * 10.f, 1.f);
                    break;
                case TrRadial: {
                    float ang = std::atan2(x + 0.5f - cx, -(y + 0.5f - cy)); // clockwise from 12 o'clock
                    if (ang < 0)
                        ang += 2 * (float)M_PI;
                    pos = ang / (2 * (float)M_PI);
                    break;
                }
                case TrDiamond:
                    // The sum is 0 at the centre and approaches 1 at the corners, so B spreads
                    // outwards as a diamond.
                    pos = (std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f));
                    break;
                }
                const size_t i = y * stride + x * 4;
                mixPixel(a + i, b + i, out + i, edgeMask(p, std::clamp(pos, 0.f, 1.f)));
            }
        }
        break;
    }
    case TrSlideLeft:
    case TrSlideRight:
    case TrSlideUp:
    case TrSlideDown: {
        // A stays still and B moves over it. For a left slide with p=0.25 and w=100, dx is 75, so
        // B's first 25 columns cover the right quarter.
        std::memcpy(out, a, bytes);
        const int dx = kind == TrSlideLeft    ? (int)std::lround((1 - p) * w)
                       : kind == TrSlideRight ? -(int)std::lround((1 - p) * w)
                                              : 0;
        const int dy = kind == TrSlideUp     ? (int)std::lround((1 - p) * h)
                       : kind == TrSlideDown ? -(int)std::lround((1 - p) * h)
                                             : 0;
        blitShifted(b, out, w, h, dx, dy);
        break;
    }
    case TrPushLeft:
    case TrPushRight:
    case TrPushUp:
    case TrPushDown: {
        const int sx = kind == TrPushLeft ? -1 : kind == TrPushRight ? 1 : 0;
        const int sy = kind == TrPushUp ? -1 : kind == TrPushDown ? 1 : 0;
        // Both pictures use the same rounded offset, so they meet without a gap or overlap.
        // Pushing left at p=0.25 with w=100 puts A at -25 and B at 75.
        const int ox = (int)std::lround(p * w) * sx, oy = (int)std::lround(p * h) * sy;
        std::memset(out, 0, bytes);
        blitShifted(a, out, w, h, ox, oy);
        blitShifted(b, out, w, h, ox - sx * w, oy - sy * h);
        break;
    }
    case TrZoomIn: { // A grows towards the viewer and fades into B
        std::memcpy(out, b, bytes);
        // The scale stays above 1, so A covers the whole frame while its weight falls: at p=0.5 it
        // is drawn at twice its size with weight 128.
        blitScaled(a, out, w, h, 1 + 2 * p, 1 + 2 * p, w * 0.5f, h * 0.5f, (int)((1 - p) * 256.f));
        break;
    }
    case TrZoomOut: { // B grows from the centre over A
        std::memcpy(out, a, bytes);
        // B's weight reaches full at p=0.5, when it is half the frame's size; from then on it only
        // grows.
        blitScaled(b, out, w, h, p, p, w * 0.5f, h * 0.5f, (int)(std::min(1.f, p * 2) * 256.f));
        break;
    }
    case TrSqueeze: { // cube-like: A folds away to the left while B unfolds from the right
        std::memset(out, 0, bytes);
        const float split = (1 - p) * w;
        // A is anchored at the left edge and B at the right, so their widths meet at `split`. The
        // height dips to 0.9 at p=0.5, leaving cleared, transparent bands above and below.
        blitScaled(a, out, w, h, std::max(1e-3f, 1 - p), 1.f - 0.1f * std::sin(p * (float)M_PI), 0, h * 0.5f);
        thread_local std::vector<uint8_t> tmp;
        // B is drawn on a copy taken after A, and only the columns from `split` on come back. This
        // keeps B's pixels out of A's side.
        tmp.assign(out, out + bytes);
        blitScaled(b, tmp.data(), w, h, std::max(1e-3f, p), 1.f - 0.1f * std::sin(p * (float)M_PI), (float)w, h * 0.5f);
        for (int y = 0; y < h; ++y)
            std::memcpy(out + y * stride + (size_t)std::min(w, (int)split) * 4,
                        tmp.data() + y * stride + (size_t)std::min(w, (int)split) * 4,
                        (size_t)(w - std::min(w, (int)split)) * 4);
        break;
    }
    case TrPixelate: { // blocks grow to the middle and shrink again while A turns into B
        const int maxBlock = std::max(2, std::min(w, h) / 12);
        // Block size peaks at p=0.5. For a 1920x1080 frame maxBlock is 90, and p=0.25 gives 45.
        // The minimum of 1 keeps the loops advancing.
        const int block = std::max(1, (int)std::lround(maxBlock * (1 - std::fabs(2 * p - 1))));
        // The change from A to B happens only between p=0.4 and p=0.6, while the blocks are near
        // their largest.
        const int m = (int)(std::clamp((p - 0.4f) / 0.2f, 0.f, 1.f) * 256.f);
        for (int by = 0; by < h; by += block)
            for (int bx = 0; bx < w; bx += block) {
                // One sample from the block's middle colours the whole block; the clamp keeps it
                // inside the picture for blocks cut off at the right or bottom.
                const int cx = std::min(w - 1, bx + block / 2), cy = std::min(h - 1, by + block / 2);
                uint8_t px[4];
                mixPixel(a + cy * stride + cx * 4, b + cy * stride + cx * 4, px, m);
                for (int y = by; y < std::min(h, by + block); ++y)
                    for (int x = bx; x < std::min(w, bx + block); ++x) {
                        if (block == 1)
                            mixPixel(a + y * stride + x * 4, b + y * stride + x * 4, out + y * stride + x * 4, m);
                        else
                            std::memcpy(out + y * stride + x * 4, px, 4);
                    }
            }
        break;
    }
    case TrFadeBlack: {
        // Brightness falls to 0 at p=0.5 and rises again with B, so the switch of source happens
        // on black. At p=0.25 a channel of 200 becomes 100. Alpha is forced opaque whatever the
        // source holds.
        const float k = p < 0.5f ? 1 - 2 * p : 2 * p - 1;
        const uint8_t* src = p < 0.5f ? a : b;
        const int m = (int)(k * 256.f);
        for (size_t i = 0; i < bytes; i += 4) {
            out[i] = (uint8_t)((src[i] * m) >> 8);
            out[i + 1] = (uint8_t)((src[i + 1] * m) >> 8);
            out[i + 2] = (uint8_t)((src[i + 2] * m) >> 8);
            out[i + 3] = 255;
        }
        break;
    }
    // Draws the dissolve, and also any kind number without a case of its own.
    default: {
        const int m = (int)(p * 256.f + 0.5f);
        for (size_t i = 0; i < bytes; i += 4)
            mixPixel(a + i, b + i, out + i, m);
        break;
    }
    }
}

TransitionPackage loadTransitionPackage(const std::string& path) {
    TransitionPackage pkg;
    // Every failure leaves a usable dissolve together with the reason, so callers can render
    // without checking first.
    auto fail = [&](const std::string& why) {
        pkg.kind = TrDissolve;
        pkg.fellBack = true;
        pkg.warning = "transition package '" + path + "': " + why + "; using a dissolve";
        return pkg;
    };
    if (!isRegularFile(path))
        return fail("cannot be read");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::string name;
    const bool isFrag = path.size() >= 5 && path.compare(path.size() - 5, 5, ".frag") == 0;
    if (isFrag) {
        const auto at = text.find("zv-transition:");
        if (at != std::string::npos) {
            // 14 is the length of the tag. The name runs to the next whitespace, and only the
            // first tag in the text counts.
            size_t s = at + 14;
            while (s < text.size() && (text[s] == ' ' || text[s] == '\t'))
                ++s;
            size_t e = s;
            while (e < text.size() && !std::isspace((unsigned char)text[e]))
                ++e;
            name = text.substr(s, e - s);
        } else {
            // Without a tag the file name decides: "fx/wipe-left.frag" gives "wipe-left".
            const auto slash = path.find_last_of('/');
            name = path.substr(slash == std::string::npos ? 0 : slash + 1);
            name = name.substr(0, name.size() - 5);
        }
    } else {
        // With exceptions switched off, a syntax error returns a discarded value, which the next
        // test catches.
        const auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            return fail("not a JSON object");
        // Keys are tried in this order and values that aren't strings are skipped. The first
        // string ends the search even if it is empty, and an empty one then fails.
        for (const char* key : {"transition", "kernel", "kind"})
            if (j.contains(key) && j[key].is_string()) {
                name = j[key].get<std::string>();
                break;
            }
        if (name.empty())
            return fail("names no transition");
    }
    const int k = transitionKindFromName(name);
    if (k < 0)
        return fail("unknown transition '" + name + "'");
    pkg.kind = k;
    return pkg;
}

} // namespace zvfx
