/*
 * Supplies the effect services of an MLT graph, picture and sound filters and one transition,
 * through factories that registerServices enters in the repository. For a frame, a process
 * function runs first and pushes the service and a callback onto the frame's stack; the callback
 * later pops them in reverse order, fetches the input from below and changes it. Zoom and
 * animation placement go another way, as frame properties written for the compositor before an
 * image is asked for. What is costly to load or build, such as masks, looks and audio chains,
 * stays in a state object owned by the service's properties.
 */
#include "effects/fx_services.h"

#include "effects/fx_animation.h"
#include "effects/fx_audio.h"
#include "effects/fx_beauty.h"
#include "effects/fx_image_io.h"
#include "effects/fx_kernels.h"
#include "effects/fx_look.h"
#include "effects/fx_transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zvfx {

namespace {

// ---- helpers ---------------------------------------------------------------------------

// Frames of one filter may be rendered on several threads at once: the lazily made state of a
// filter is created under one lock so that two threads never make (and free) two.
std::mutex gStateLock;

// Returns the state stored in the filter under the key and makes it on first use. The filter's
// properties own it and free it through the deleter given here. The stored pointer carries no
// type, so one key must stay with one T on a given filter. The lock covers the creation; the
// contents are guarded by the state's own lock.
template <class T> T* filterState(mlt_filter filter, const char* key = "_zv_state") {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    std::lock_guard<std::mutex> g(gStateLock);
    auto* s = static_cast<T*>(mlt_properties_get_data(p, key, nullptr));
    if (!s) {
        s = new T();
        mlt_properties_set_data(
            p, key, s, 0, [](void* v) { delete static_cast<T*>(v); }, nullptr);
    }
    return s;
}

// Falls back to 25 when there is no profile or its rate is not positive, so callers can divide by
// the result.
double profileFps(mlt_service service) {
    mlt_profile prof = mlt_service_profile(service);
    const double fps = prof ? mlt_profile_fps(prof) : 0;
    return fps > 0 ? fps : 25.0;
}

// Microseconds since the medium's start for the frame being processed.
int64_t mediumTimeUs(mlt_filter filter, mlt_frame frame) {
    // "origin" is the filter position at which the medium starts, and "time_scale" stretches the
    // time for a changed speed. Position 60 with origin 10 at 25 fps is 2,000,000 µs, or 4,000,000
    // with a scale of 2. A scale that is unset or not positive counts as 1.
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    const mlt_position pos = mlt_filter_get_position(filter, frame) - mlt_properties_get_position(p, "origin");
    double scale = mlt_properties_get_double(p, "time_scale");
    if (scale <= 0)
        scale = 1;
    return (int64_t)std::llround(pos * 1e6 / profileFps(MLT_FILTER_SERVICE(filter)) * scale);
}

// Splits text such as "0.1,0.2;0.3" into {0.1, 0.2} and {0.3}. Semicolons end a list and empty
// lists are dropped; null gives no lists. List lengths are not checked, so callers test the size
// before indexing.
std::vector<std::vector<float>> parseLists(const char* s) {
    std::vector<std::vector<float>> out;
    if (!s)
        return out;
    std::vector<float> cur;
    const char* p = s;
    while (*p) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // No number starts here. Whatever the character is, it is stepped over, so commas and
        // spaces both separate and the loop moves on.
        if (end == p) {
            if (*p == ';') {
                if (!cur.empty())
                    out.push_back(cur);
                cur.clear();
            }
            ++p;
            continue;
        }
        cur.push_back(v);
        p = end;
    }
    // The last list needs no closing semicolon.
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Hands the buffer to the frame, which frees it with mlt_pool_release, so data must come from
// mlt_pool_alloc and the caller must not free it.
void setImage(mlt_frame frame, uint8_t** image, uint8_t* data, int size) {
    mlt_frame_set_image(frame, data, size, mlt_pool_release);
    *image = data;
}

// ---- zv_colour -------------------------------------------------------------------------

int colourGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    // Takes off the filter that imageProcess pushed. This has to happen before the nested
    // mlt_frame_get_image, which reads the same stack.
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    ColourParams cp;
    // Values outside the ranges are pulled in rather than refused; an unset property reads as 0,
    // which is neutral.
    cp.contrast = std::clamp(mlt_properties_get_int(p, "contrast"), -100, 100);
    cp.saturation = std::clamp(mlt_properties_get_int(p, "saturation"), -100, 100);
    cp.brightness = std::clamp(mlt_properties_get_int(p, "brightness"), -100, 100);
    cp.whiteBalance = std::clamp(mlt_properties_get_int(p, "whitebalance"), -100, 100);
    cp.sharpen = std::clamp(mlt_properties_get_int(p, "sharpen"), -100, 100);
    cp.vignette = std::clamp(mlt_properties_get_int(p, "vignette"), 0, 100);
    // With nothing to change, the caller's format and writable flag go through untouched, which
    // avoids a conversion and a copy.
    if (cp.neutral())
        return mlt_frame_get_image(frame, image, format, width, height, writable);
    // Work in the YUV the caller wants when it is planar 4:2:0, else in packed 4:2:2.
    const bool planar = *format == mlt_image_yuv420p;
    *format = planar ? mlt_image_yuv420p : mlt_image_yuv422;
    const mlt_image_format want = *format;
    // Asks for a writable image, since the kernels below change it in place.
    const int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    // The input may come in another format than the one asked for. It is then passed on unchanged,
    // as the kernels would misread its layout.
    if (err || *format != want || !*image)
        return err;
    // One scratch per thread: frames rendered side by side do not share it, and its buffers can be
    // reused from frame to frame.
    thread_local ColourScratch scratch;
    if (planar)
        applyColourYuv420p(*image, *width, *height, cp, scratch);
    else
        applyColourYuv422(*image, *width, *height, cp, scratch);
    return 0;
}

// ---- zv_regions ------------------------------------------------------------------------

// Zoom: the rectangle fills the picture during its segment, easing in and out over
// min(300 ms, duration / 4); overlapping segments: the later one wins.
bool zoomRectAt(const std::vector<std::vector<float>>& zooms, int64_t tUs, FRect& out) {
    bool any = false;
    for (const auto& z : zooms) {
        // A zoom is start and duration in µs, then left, top, right and bottom; shorter lists are
        // skipped.
        if (z.size() < 6)
            continue;
        const int64_t s = (int64_t)z[0], d = (int64_t)z[1];
        // The start belongs to the segment and the end does not, so two segments that touch do not
        // overlap.
        if (d <= 0 || tUs < s || tUs >= s + d)
            continue;
        const FRect target{z[2], z[3], z[4], z[5]};
        if (!target.valid())
            continue;
        const double ramp = std::min(300000.0, d / 4.0);
        double k = 1;
        if (ramp > 0) {
            // The smallest of full, time since the start and time to the end, then smoothed. With
            // a duration of 1,000,000 the ramp is 250,000; after 62,500 k is 0.25 and smooths to
            // about 0.156.
            k = std::min({1.0, (tUs - s) / ramp, (s + d - tUs) / ramp});
            k = k * k * (3 - 2 * k);
        }
        // Moves from the whole picture (0, 0, 1, 1) at k = 0 to the target at k = 1. A left of 0.4
        // and a right of 0.8 give 0.2 and 0.9 at k = 0.5.
        out = FRect{(float)(target.l * k), (float)(target.t * k), (float)(1 + (target.r - 1) * k),
                    (float)(1 + (target.b - 1) * k)};
        // No break here: a later match overwrites out, which makes the later segment win.
        any = true;
    }
    return any;
}

int regionsGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    // The lists are parsed anew for each frame, so a changed property shows at once.
    const auto mosaics = parseLists(mlt_properties_get(p, "mosaic"));
    const auto delogos = parseLists(mlt_properties_get(p, "delogo"));
    if (mosaics.empty() && delogos.empty())
        return mlt_frame_get_image(frame, image, format, width, height, writable);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    const int w = *width, h = *height;
    // Logo removal goes first, so a mosaic that overlaps it covers the repaired area. Rectangles
    // are fractions of the picture and are turned into pixels for the size actually delivered.
    for (const auto& d : delogos)
        if (d.size() >= 4)
            delogoRgba(*image, w, h, toPixels(FRect{d[0], d[1], d[2], d[3]}, w, h));
    // Blocks of about 1/40 of the picture's short side: clearly unreadable, still a mosaic.
    const int block = std::max(4, std::min(w, h) / 40);
    // At 1920x1080 the block is 1080 / 40 = 27 pixels; tiny pictures keep at least 4.
    for (const auto& m : mosaics)
        if (m.size() >= 4)
            mosaicRgba(*image, w, h, toPixels(FRect{m[0], m[1], m[2], m[3]}, w, h), block);
    return 0;
}

// The zoom is drawn by the compositor: this frame's part of the picture goes into the frame
// properties "zv.zoom.*" (fractions of the cropped picture).
mlt_frame regionsProcess(mlt_filter filter, mlt_frame frame) {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    const char* z = mlt_properties_get(p, "zoom");
    FRect zr;
    // A rectangle that covers the whole picture is not published, as at the very start of the
    // ease. The compositor then finds no zoom properties from this filter.
    if (z && *z && zoomRectAt(parseLists(z), mediumTimeUs(filter, frame), zr) &&
        !(zr.l <= 0 && zr.t <= 0 && zr.r >= 1 && zr.b >= 1)) {
        mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
        mlt_properties_set_double(fp, kZoomLeft, zr.l);
        mlt_properties_set_double(fp, kZoomTop, zr.t);
        mlt_properties_set_double(fp, kZoomRight, zr.r);
        mlt_properties_set_double(fp, kZoomBottom, zr.b);
    }
    // Pushed even when there is no region to draw; regionsGetImage then passes the request
    // through.
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, regionsGetImage);
    return frame;
}

// ---- zv_chromakey ----------------------------------------------------------------------

int chromaGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    *format = mlt_image_rgba;
    // Keying writes into the picture, so it asks for a writable RGBA copy, the format that carries
    // alpha.
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    chromaKeyRgba(*image, *width, *height, mlt_properties_get_int(p, "r"), mlt_properties_get_int(p, "g"),
                  mlt_properties_get_int(p, "b"), mlt_properties_get_int(p, "lower"),
                  mlt_properties_get_int(p, "upper"), mlt_properties_get_int(p, "edge"));
    return 0;
}

// ---- zv_mask ---------------------------------------------------------------------------

struct MaskState {
    // Guards the fields below, which hold the mask last loaded together with the path and size it
    // was made for.
    std::mutex lock;
    std::string path;
    int w = 0, h = 0;
    bool ok = false;
    std::vector<uint8_t> mask;
};

int maskGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    const char* res = mlt_properties_get(MLT_FILTER_PROPERTIES(filter), "resource");
    if (!res || !*res)
        return mlt_frame_get_image(frame, image, format, width, height, writable);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    // The state is locked after the input has been fetched, so rendering of the frames below does
    // not wait on this mask.
    auto* st = filterState<MaskState>(filter);
    std::lock_guard<std::mutex> g(st->lock);
    // The mask is made for one picture size, so a new size reloads it just as a new path does.
    // Path and size are noted before the result is known: a file that cannot be read is tried and
    // reported once, not on each frame.
    if (st->path != res || st->w != *width || st->h != *height) {
        st->path = res;
        st->w = *width;
        st->h = *height;
        st->ok = loadMask(res, *width, *height, st->mask);
        if (!st->ok)
            mlt_log_warning(MLT_FILTER_SERVICE(filter), "mask picture '%s' cannot be read\n", res);
    }
    // The lock is still held here, so another thread cannot replace the mask while it is being
    // applied. Without a usable mask the picture stays as it came.
    if (st->ok)
        applyMaskRgba(*image, *width, *height, st->mask.data());
    return 0;
}

// ---- zv_animation / zv_caption_anim ----------------------------------------------------

struct AnimFileState {
    std::mutex lock;
    std::string path;
    Animation anim;
};

// Declared ahead because publishAnimState pushes it.
int revealGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable);

// Hands the placement part of a state to the compositor (frame properties, set before any
// get_image) and keeps the reveal for the picture.
void publishAnimState(mlt_filter filter, mlt_frame frame, const AnimState& s, double boxW, double boxH) {
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    // Offsets are fractions of the box; a box size that is unset or not positive counts as 1,
    // which leaves the offset unscaled.
    if (boxW <= 0)
        boxW = 1;
    if (boxH <= 0)
        boxH = 1;
    // Combine with what an earlier filter on the same frame already set.
    auto getOr = [&](const char* k, double def) {
        // Tells an unset property from one set to 0: an opacity of 0 from an earlier filter must
        // stay 0 and not turn into the default 1.
        return mlt_properties_get(fp, k) ? mlt_properties_get_double(fp, k) : def;
    };
    // Opacity and scale multiply while offsets and angle add, so two filters at opacity 0.5 give
    // 0.25 together.
    mlt_properties_set_double(fp, kAnimOpacity, getOr(kAnimOpacity, 1) * s.opacity);
    mlt_properties_set_double(fp, kAnimScale, getOr(kAnimScale, 1) * s.scale);
    mlt_properties_set_double(fp, kAnimDx, getOr(kAnimDx, 0) + s.dx * boxW);
    mlt_properties_set_double(fp, kAnimDy, getOr(kAnimDy, 0) + s.dy * boxH);
    mlt_properties_set_double(fp, kAnimAngle, getOr(kAnimAngle, 0) + s.angle);
    // A full reveal needs no work on the picture, so the callback is pushed just for a partial
    // one.
    if (s.revealX < 1 || s.revealY < 1) {
        mlt_frame_push_service(frame, filter);
        // Fractions travel on the stack as whole ten-thousandths, 0.25 as 2500. The x value goes
        // on before y, so revealGetImage must pop y first.
        mlt_frame_push_service_int(frame, (int)std::lround(std::clamp(s.revealX, 0.f, 1.f) * 10000));
        mlt_frame_push_service_int(frame, (int)std::lround(std::clamp(s.revealY, 0.f, 1.f) * 10000));
        mlt_frame_push_get_image(frame, revealGetImage);
    }
}

int revealGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    const float ry = mlt_frame_pop_service_int(frame) / 10000.f;
    const float rx = mlt_frame_pop_service_int(frame) / 10000.f;
    // The filter itself is not needed, but it has to come off so that the next callback down finds
    // its own entries.
    mlt_frame_pop_service(frame);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    const int w = *width, h = *height;
    const int xr = (int)std::lround(rx * w), yr = (int)std::lround(ry * h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = *image + (size_t)y * w * 4;
        // Clears alpha right of xr in the rows above yr, and across the full width from yr down.
        // At 200x100 with rx 0.5 and ry 0.8, the top left 100x80 pixels stay visible.
        for (int x = (y < yr ? xr : 0); x < w; ++x)
            row[x * 4 + 3] = 0;
    }
    return 0;
}

// Works out the animation at this frame's time and publishes it. Without a resource, a positive
// duration or a usable animation the frame goes back as it came, with nothing pushed.
mlt_frame animationProcess(mlt_filter filter, mlt_frame frame) {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    const char* res = mlt_properties_get(p, "resource");
    const int64_t dur = mlt_properties_get_int64(p, "duration_us");
    if (!res || !*res || dur <= 0)
        return frame;
    auto* st = filterState<AnimFileState>(filter);
    AnimState s;
    {
        std::lock_guard<std::mutex> g(st->lock);
        // The path is noted before loading, so a bad file is read and reported once.
        if (st->path != res) {
            st->path = res;
            std::string why;
            if (!loadAnimation(res, st->anim, &why))
                mlt_log_warning(MLT_FILTER_SERVICE(filter), "animation '%s': %s\n", res, why.c_str());
        }
        if (st->anim.empty())
            return frame;
        const float t = animationTime(mlt_properties_get_int(p, "end"), mlt_properties_get_int64(p, "start_us"), dur,
                                      mlt_properties_get_int64(p, "span_us"), mediumTimeUs(filter, frame));
        // Evaluated under the lock into a local copy, so publishing can go on without it.
        s = evalAnimation(st->anim, t);
    }
    publishAnimState(filter, frame, s, mlt_properties_get_double(p, "box_w"), mlt_properties_get_double(p, "box_h"));
    return frame;
}

// Animates a caption by one of the built-in motions. The settings come from the filter or, with
// "per_frame" on, from the frame, so that one filter can serve a whole row of captions.
mlt_frame captionAnimProcess(mlt_filter filter, mlt_frame frame) {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    // a row of captions: the settings of the caption the frame shows are on the frame
    const bool perFrame = mlt_properties_get_int(p, "per_frame") != 0;
    mlt_properties from = perFrame ? MLT_FRAME_PROPERTIES(frame) : p;
    const int motion = mlt_properties_get_int(from, perFrame ? kCaptionMotion : "motion");
    const int64_t dur = mlt_properties_get_int64(from, perFrame ? kCaptionDurationUs : "duration_us");
    // Motion 0 means none, and numbers past the known range are ignored rather than passed on.
    if (motion <= 0 || motion >= CaptionMotionCount)
        return frame;
    // The frame's offset counts frames since its caption began: 10 at 25 fps is 400,000 µs.
    const int64_t t = perFrame ? (int64_t)std::llround(mlt_properties_get_int(from, kCaptionOffset) * 1e6 /
                                                       profileFps(MLT_FILTER_SERVICE(filter)) * 1.0)
                               : mediumTimeUs(filter, frame);
    // Progress is held to 0…1, so the motion rests at its end once the duration is over. A
    // duration that is not positive goes straight to the end.
    const float u = dur > 0 ? std::clamp((float)((double)t / (double)dur), 0.f, 1.f) : 1.f;
    publishAnimState(filter, frame, captionAnimation(motion, u),
                     mlt_properties_get_double(from, perFrame ? kCaptionBoxW : "box_w"),
                     mlt_properties_get_double(from, perFrame ? kCaptionBoxH : "box_h"));
    return frame;
}

// ---- zv_blurfill -----------------------------------------------------------------------

int blurFillGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height,
                     int writable) {
    // The filter has no settings to read, but its stack entry must still be removed.
    mlt_frame_pop_service(frame);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    // Blur at 1/8 size and scale back up: a soft backdrop for a few milliseconds per frame.
    const int w = *width, h = *height;
    // 1920x1080 is blurred at 240x135 with a radius of 240 / 40 = 6. The lower limits keep very
    // small pictures from reaching a size or radius of 0.
    const int sw = std::max(2, w / 8), sh = std::max(2, h / 8);
    thread_local std::vector<uint8_t> small, tmp;
    small.resize((size_t)sw * sh * 4);
    resampleRgba(*image, w, h, 0, 0, (float)w, (float)h, small.data(), sw, sh);
    // Blurring the small copy costs about 1/64 of the pixels, and a radius of 6 there spans about
    // 48 in the full picture.
    boxBlurRgba(small.data(), sw, sh, std::max(1, sw / 40), 3, tmp);
    // Scales back into the frame's own image, so no new buffer has to be handed over.
    resampleRgba(small.data(), sw, sh, 0, 0, (float)sw, (float)sh, *image, w, h);
    return 0;
}

// ---- zv_look ---------------------------------------------------------------------------

struct LookState {
    std::mutex lock;
    std::string path;
    Look look;
    bool ok = false;
};

int lookGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    const char* res = mlt_properties_get(MLT_FILTER_PROPERTIES(filter), "resource");
    auto* st = filterState<LookState>(filter);
    {
        std::lock_guard<std::mutex> g(st->lock);
        // Loads when the resource differs from the one last tried. A look that fails is noted too,
        // so it is reported once and not on each frame.
        if (res && st->path != res) {
            st->path = res;
            std::string why;
            st->ok = loadLook(res, st->look, &why);
            if (!st->ok)
                mlt_log_warning(MLT_FILTER_SERVICE(filter), "look '%s': %s\n", res, why.c_str());
        }
    }
    // Without a usable look the request goes through in the caller's own format, with no
    // conversion to RGBA.
    if (!res || !st->ok)
        return mlt_frame_get_image(frame, image, format, width, height, writable);
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    applyLookRgba(st->look, *image, *width, *height);
    return 0;
}

// ---- zv_audiofx ------------------------------------------------------------------------

struct AudioState {
    std::mutex lock;
    AudioFxChain chain;
    // Position last filtered. -2 makes the next expected one -1, so a first frame at 0 or later
    // counts as a seek and starts the chain clean.
    mlt_position last = -2;
    mlt_position feed = 0;   // next position of the twin to feed the chain
    std::string warned; // the chain last reported as unusable
};

// Feeds the chain the sound of the twin's frame at `pos` (silence where it has none), in the
// channel count and rate of the frames being filtered.
void feedTwin(AudioFxChain& chain, mlt_producer twin, mlt_position pos, double fps, int frequency, int channels) {
    // Sample counts differ between positions when the rate does not divide evenly: 48000 Hz at
    // 29.97 fps gives 1601 or 1602. Silence must be just as long to keep the timing.
    int n = mlt_audio_calculate_frame_samples(float(fps), frequency, pos);
    const float* data = nullptr;
    int have = 0; // channels in data
    mlt_frame f = nullptr;
    mlt_producer_seek(twin, pos);
    if (mlt_service_get_frame(MLT_PRODUCER_SERVICE(twin), &f, 0) == 0 && f) {
        mlt_audio_format fmt = mlt_audio_float;
        int freq = frequency, got = n;
        have = channels;
        void* buf = nullptr;
        // Any failure leaves data null, and silence is pushed instead. On success n follows the
        // count delivered, since that is also the distance between the channel planes.
        if (mlt_frame_get_audio(f, &buf, &fmt, &freq, &have, &got) == 0 && buf && fmt == mlt_audio_float &&
            have > 0 && got > 0) {
            data = static_cast<const float*>(buf);
            n = got;
        }
    }
    std::vector<float> silence;
    std::vector<const float*> planes(static_cast<size_t>(channels));
    if (!data)
        silence.assign(size_t(std::max(n, 1)), 0.f);
    // The float format stores one channel after the other. When the twin has fewer channels, its
    // last one is repeated: mono feeds both sides of a stereo chain.
    for (int c = 0; c < channels; ++c)
        planes[size_t(c)] = data ? data + size_t(std::min(c, have - 1)) * size_t(n) : silence.data();
    chain.push(planes.data(), n);
    // Closed after the push, because the planes point into the frame's own buffer.
    if (f)
        mlt_frame_close(f);
}

int audioGet(mlt_frame frame, void** buffer, mlt_audio_format* format, int* frequency, int* channels, int* samples) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_audio(frame));
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    const std::string chain = audioFilterChain(mlt_properties_get_int(p, "effect"), mlt_properties_get_int(p, "noise"));
    // No effect and no noise setting: the sound goes through in the caller's format.
    if (chain.empty())
        return mlt_frame_get_audio(frame, buffer, format, frequency, channels, samples);
    *format = mlt_audio_float;
    int err = mlt_frame_get_audio(frame, buffer, format, frequency, channels, samples);
    if (err || *format != mlt_audio_float || !*buffer || *samples <= 0 || *channels <= 0)
        return err;
    auto* st = filterState<AudioState>(filter);
    std::lock_guard<std::mutex> g(st->lock);
    // The position noted by audioProcess, not the frame's current one, which may have been
    // renumbered by now.
    const mlt_position pos = mlt_properties_get_position(MLT_FRAME_PROPERTIES(frame), "_zv_afx_pos");
    const bool configured = st->chain.configure(chain, *frequency, *channels);
    if (!configured) {
        // Reported once for a given chain text. The sound is returned unfiltered and without an
        // error, so playback goes on.
        if (st->warned != chain)
            mlt_log_warning(MLT_FILTER_SERVICE(filter), "audio chain '%s' cannot be built\n", chain.c_str());
        st->warned = chain;
        return 0;
    }
    std::vector<float*> planes(*channels);
    // One pointer per channel into the frame's buffer, so the results are written in place.
    for (int c = 0; c < *channels; ++c)
        planes[c] = static_cast<float*>(*buffer) + (size_t)c * *samples;
    auto twin = static_cast<mlt_producer>(mlt_properties_get_data(p, "_zv_twin", nullptr));
    // Reading ahead needs the twin, a second producer kept on the filter. Without it the latency
    // counts as 0 and the chain runs directly on this frame's sound.
    const int latency = twin ? st->chain.latency() : 0;
    // After frame 41, frame 42 carries on. Any other position, the same one again included, resets
    // the chain and starts the twin's feed at that position.
    if (pos != st->last + 1) {
        st->chain.reset(); // a seek: the old tail must not leak into the new place
        st->chain.dropLeading(latency);
        st->feed = pos;
    }
    st->last = pos;
    if (!twin || latency == 0) {
        st->chain.process(planes.data(), *samples);
    } else {
        // The chain's output lags its input: feed it the sound read ahead from the twin, so that
        // what comes out for this frame is this frame's own sound.
        const double fps = mlt_profile_fps(mlt_service_profile(MLT_FILTER_SERVICE(filter)));
        // Feeds as many twin frames as it takes to cover this frame's samples. feed runs ahead of
        // pos and keeps its place between calls. The guard ends the loop after 256 frames if the
        // chain yields too little.
        for (int guard = 0; st->chain.available() < *samples && guard < 256; ++guard)
            feedTwin(st->chain, twin, st->feed++, fps, *frequency, *channels);
        st->chain.pull(planes.data(), *samples);
    }
    // The clip's last frame: nothing follows in order, and a seek back starts the chain afresh
    // anyway, so its graph (delay lines of up to seconds) goes now, not when the graph is closed.
    if (mlt_properties_get(p, "last") && pos >= mlt_properties_get_position(p, "last")) {
        st->chain.release();
        // Marks the next frame as a seek, so a released chain is not continued.
        st->last = -2;
    }
    return 0;
}

mlt_frame audioProcess(mlt_filter filter, mlt_frame frame) {
    // the position in the producer the filter is attached to (upper layers renumber the frame)
    mlt_properties_set_position(MLT_FRAME_PROPERTIES(frame), "_zv_afx_pos", mlt_frame_get_position(frame));
    // The filter goes on before the callback: MLT pops audioGet to call it, and audioGet then pops
    // the filter.
    mlt_frame_push_audio(frame, filter);
    mlt_frame_push_audio(frame, (void*)audioGet);
    return frame;
}

// ---- zv_shader_transition --------------------------------------------------------------

struct TransitionState {
    // Guards the path and the kind read from its package, so the package is loaded once per
    // resource.
    std::mutex lock;
    std::string path;
    int kind = TrDissolve;
};

int transitionGetImage(mlt_frame a, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
    // Frame b was pushed after the transition, so it comes off first.
    mlt_frame b = mlt_frame_pop_frame(a);
    auto tr = static_cast<mlt_transition>(mlt_frame_pop_service(a));
    mlt_properties p = MLT_TRANSITION_PROPERTIES(tr);
    int kind = TrDissolve;
    {
        auto* st = static_cast<TransitionState*>(mlt_properties_get_data(p, "_zv_state", nullptr));
        const char* res = mlt_properties_get(p, "resource");
        const char* kindName = mlt_properties_get(p, "kind");
        // A resource goes before a "kind" name. If neither is set, the dissolve stays.
        if (st && res && *res) {
            std::lock_guard<std::mutex> g(st->lock);
            if (st->path != res) {
                st->path = res;
                const TransitionPackage pkg = loadTransitionPackage(res);
                if (pkg.fellBack)
                    mlt_log_warning(MLT_TRANSITION_SERVICE(tr), "%s\n", pkg.warning.c_str());
                st->kind = pkg.kind;
            }
            kind = st->kind;
        } else if (kindName) {
            // A negative result from the name lookup becomes kind 0.
            kind = std::max(0, transitionKindFromName(kindName));
        }
    }
    double progress;
    // An explicit "progress" property overrides the position, 0 included, since the test is
    // whether it is set.
    if (mlt_properties_get(p, "progress")) {
        progress = mlt_properties_get_double(p, "progress");
    } else {
        // Steps centred in the transition so that the frames just outside it are pure A and B.
        const mlt_position in = mlt_transition_get_in(tr), out = mlt_transition_get_out(tr);
        const mlt_position pos = mlt_frame_get_position(a);
        // From 0 to 9, the first frame gets 1/11 and the last 10/11. A transition of a single
        // frame sits at 0.5.
        progress = out > in ? (double)(pos - in + 1) / (double)(out - in + 2) : 0.5;
    }
    *format = mlt_image_rgba;
    int err = mlt_frame_get_image(a, image, format, width, height, 1);
    if (err || *format != mlt_image_rgba || !*image)
        return err;
    uint8_t* bimg = nullptr;
    mlt_image_format bf = mlt_image_rgba;
    int bw = *width, bh = *height;
    // Without a usable second picture the first one is shown as it is, and no error is returned.
    if (mlt_frame_get_image(b, &bimg, &bf, &bw, &bh, 0) || bf != mlt_image_rgba || !bimg)
        return 0;
    const int w = *width, h = *height, size = w * h * 4;
    thread_local std::vector<uint8_t> scaled;
    // The producer of b may deliver another size than the one asked for; the renderer takes a
    // single size, so b is scaled to match a.
    if (bw != w || bh != h) {
        scaled.resize((size_t)size);
        resampleRgba(bimg, bw, bh, 0, 0, (float)bw, (float)bh, scaled.data(), w, h);
        bimg = scaled.data();
    }
    // The result gets its own buffer, because both input pictures are still being read while it is
    // written.
    auto* out = static_cast<uint8_t*>(mlt_pool_alloc(size));
    renderTransitionRgba(kind, *image, bimg, out, w, h, (float)progress);
    setImage(a, image, out, size);
    return 0;
}

// Pushes the transition, then b, then the callback. transitionGetImage relies on this order, and a
// carries the result onwards.
mlt_frame transitionProcess(mlt_transition tr, mlt_frame a, mlt_frame b) {
    mlt_frame_push_service(a, tr);
    mlt_frame_push_frame(a, b);
    mlt_frame_push_get_image(a, transitionGetImage);
    return a;
}

// ---- registration ----------------------------------------------------------------------

template <mlt_get_image GetImage> mlt_frame imageProcess(mlt_filter filter, mlt_frame frame) {
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, GetImage);
    return frame;
}

// Factory for such a filter. If MLT cannot make one, the null pointer is returned to the caller.
template <mlt_get_image GetImage> void* makeImageFilter(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_filter f = mlt_filter_new();
    if (f)
        f->process = imageProcess<GetImage>;
    return f;
}

// Factory for filters with a process function of their own, needed where frame properties must be
// set before the image is fetched.
template <mlt_frame (*Process)(mlt_filter, mlt_frame)>
void* makeFilter(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_filter f = mlt_filter_new();
    if (f)
        f->process = Process;
    return f;
}

void* makeAudioFilter(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_filter f = mlt_filter_new();
    if (f)
        f->process = audioProcess;
    return f;
}

// Unlike the filters, whose state is made on first use, a transition gets its state here, so
// transitionGetImage just looks it up. The properties own it and delete it with the transition.
void* makeTransition(mlt_profile, mlt_service_type, const char*, const void* arg) {
    mlt_transition t = mlt_transition_new();
    if (!t)
        return nullptr;
    t->process = transitionProcess;
    mlt_properties p = MLT_TRANSITION_PROPERTIES(t);
    mlt_properties_set_int(p, "_transition_type", 1); // video only
    mlt_properties_set_data(
        p, "_zv_state", new TransitionState(), 0, [](void* v) { delete static_cast<TransitionState*>(v); }, nullptr);
    // The argument given with the service name, if there is one, becomes the resource: the
    // transition package to load.
    if (arg)
        mlt_properties_set(p, "resource", static_cast<const char*>(arg));
    return t;
}

} // namespace

// Enters the services under the names by which a graph asks for them. Renaming one breaks graphs
// that use the old name. The casts fit the factories to MLT's general callback type.
void registerServices(mlt_repository repo) {
    auto reg = [repo](mlt_service_type type, const char* name, mlt_register_callback fn) {
        mlt_repository_register(repo, type, name, fn);
    };
    reg(mlt_service_filter_type, "zv_colour", (mlt_register_callback)makeImageFilter<colourGetImage>);
    reg(mlt_service_filter_type, "zv_regions", (mlt_register_callback)makeFilter<regionsProcess>);
    reg(mlt_service_filter_type, "zv_chromakey", (mlt_register_callback)makeImageFilter<chromaGetImage>);
    reg(mlt_service_filter_type, "zv_mask", (mlt_register_callback)makeImageFilter<maskGetImage>);
    reg(mlt_service_filter_type, "zv_animation", (mlt_register_callback)makeFilter<animationProcess>);
    reg(mlt_service_filter_type, "zv_caption_anim", (mlt_register_callback)makeFilter<captionAnimProcess>);
    reg(mlt_service_filter_type, "zv_blurfill", (mlt_register_callback)makeImageFilter<blurFillGetImage>);
    reg(mlt_service_filter_type, "zv_look", (mlt_register_callback)makeImageFilter<lookGetImage>);
    reg(mlt_service_filter_type, "zv_beauty", (mlt_register_callback)makeImageFilter<beautyGetImage>);
    reg(mlt_service_filter_type, "zv_audiofx", (mlt_register_callback)makeAudioFilter);
    reg(mlt_service_transition_type, "zv_shader_transition", (mlt_register_callback)makeTransition);
}

} // namespace zvfx
