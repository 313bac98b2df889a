#include "scaler_cache.h"

#include <algorithm>
#include <atomic>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace zv::engine {

namespace {
std::atomic<int64_t> g_live{0}, g_made{0};

void release(SwsContext* ctx) {
    sws_freeContext(ctx);
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

// swscale's fast path from planar YUV with halved chroma columns to packed RGB at the same size
// converts whole blocks of pixels and can leave the last w % 16 of each row unwritten (1074 wide: 2),
// which then show whatever the buffer held.
constexpr int kStrip = 16;

bool blockwise(const ScaleKey& k) {
    if (k.w != k.ow || k.h != k.oh)
        return false;
    switch (AVPixelFormat(k.src)) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVA420P:
        break;
    default:
        return false;
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(k.dst));
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB) && !(d->flags & AV_PIX_FMT_FLAG_PLANAR);
}

// Too narrow for a strip of its own, or chroma columns that a strip cannot line up with: the exact path.
bool exactOnly(const ScaleKey& k) {
    return blockwise(k) && (k.w < kStrip || (k.w & 1));
}
} // namespace

ThreadScalers::~ThreadScalers() {
    for (Entry& e : entries_)
        release(e.ctx);
}

SwsContext* ThreadScalers::get(const ScaleKey& key) {
    for (Entry& e : entries_)
        if (e.key == key) {
            e.used = ++clock_;
            return e.ctx;
        }
    SwsContext* ctx = sws_getContext(key.w, key.h, AVPixelFormat(key.src), key.ow, key.oh, AVPixelFormat(key.dst),
                                     exactOnly(key) ? SWS_BILINEAR | SWS_ACCURATE_RND : SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    if (!ctx)
        return nullptr;
    if (key.srcCs >= 0 || key.dstCs >= 0 || key.srcFull) {
        int* inv = nullptr;
        int* tab = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(ctx, &inv, &srcRange, &tab, &dstRange, &brightness, &contrast, &saturation) >= 0) {
            const int* in = key.srcCs >= 0 ? sws_getCoefficients(key.srcCs) : inv;
            const int* out = key.dstCs >= 0 ? sws_getCoefficients(key.dstCs) : tab;
            // an RGB output keeps swscale's full range; a YUV one is limited
            sws_setColorspaceDetails(ctx, in, key.srcFull, out, dstRange, brightness, contrast, saturation);
        }
    }
    g_live.fetch_add(1, std::memory_order_relaxed);
    g_made.fetch_add(1, std::memory_order_relaxed);
    if (entries_.size() >= kMax) {
        auto old = std::min_element(entries_.begin(), entries_.end(),
                                    [](const Entry& a, const Entry& b) { return a.used < b.used; });
        release(old->ctx);
        entries_.erase(old);
    }
    entries_.push_back(Entry{key, ctx, ++clock_});
    return ctx;
}

bool ThreadScalers::scale(const ScaleKey& key, const uint8_t* const in[4], const int inLines[4], uint8_t* const out[4],
                          const int outLines[4]) {
    SwsContext* whole = get(key);
    if (!whole || sws_scale(whole, in, inLines, 0, key.h, out, outLines) <= 0)
        return false;
    if (!blockwise(key) || exactOnly(key) || key.w % kStrip == 0)
        return true;
    ScaleKey stripKey = key;
    stripKey.w = stripKey.ow = kStrip;
    SwsContext* strip = get(stripKey);
    if (!strip)
        return false;
    const int x = key.w - kStrip; // even: the chroma columns line up
    const int bytes = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(AVPixelFormat(key.dst))) / 8;
    const bool alpha = AVPixelFormat(key.src) == AV_PIX_FMT_YUVA420P;
    const uint8_t* inAt[4] = {in[0] + x, in[1] + x / 2, in[2] + x / 2, alpha ? in[3] + x : nullptr};
    uint8_t* outAt[4] = {out[0] + size_t(x) * bytes, nullptr, nullptr, nullptr};
    return sws_scale(strip, inAt, inLines, 0, key.h, outAt, outLines) > 0;
}

int64_t liveScalers() {
    return g_live.load(std::memory_order_relaxed);
}
int64_t scalersMade() {
    return g_made.load(std::memory_order_relaxed);
}

} // namespace zv::engine
