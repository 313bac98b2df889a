#include "scaler_cache.h"

#include <algorithm>
#include <atomic>

namespace zv::engine {

namespace {
std::atomic<int64_t> g_live{0}, g_made{0};

void release(SwsContext* ctx) {
    sws_freeContext(ctx);
    g_live.fetch_sub(1, std::memory_order_relaxed);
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
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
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

int64_t liveScalers() {
    return g_live.load(std::memory_order_relaxed);
}
int64_t scalersMade() {
    return g_made.load(std::memory_order_relaxed);
}

} // namespace zv::engine
