#pragma once
// Scaler and converter contexts kept per thread, one per size, format and colour setup. Making a
// swscale context costs far more than one small conversion, and the render threads alternate
// between a few sizes and formats within a frame; a context is never made per frame or per slice.
// MLT's render threads end with each export or preview run: the holder frees its contexts then.

#include <cstdint>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace zv::engine {

struct ScaleKey {
    int w, h, src;   // input size and AVPixelFormat
    int ow, oh, dst; // output size and AVPixelFormat
    int srcCs = -1;  // SWS_CS_* of the input (-1: swscale's default)
    int srcFull = 0; // full-range input
    int dstCs = -1;  // SWS_CS_* of the output
    bool operator==(const ScaleKey&) const = default;
};

class ThreadScalers {
public:
    ThreadScalers() = default;
    ThreadScalers(const ThreadScalers&) = delete;
    ThreadScalers& operator=(const ThreadScalers&) = delete;
    ~ThreadScalers();
    // The context for `key` (bilinear), made on first use; null when swscale refuses it.
    SwsContext* get(const ScaleKey& key);
    // Converts a whole picture of `key`'s input into its output; false when swscale refuses it.
    bool scale(const ScaleKey& key, const uint8_t* const in[4], const int inLines[4], uint8_t* const out[4],
               const int outLines[4]);

private:
    struct Entry {
        ScaleKey key;
        SwsContext* ctx;
        uint64_t used;
    };
    static constexpr size_t kMax = 8; // the least recently used goes beyond this
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

// Scalers the engine's threads hold now and made since the start (none should be made per frame).
int64_t liveScalers();
int64_t scalersMade();

} // namespace zv::engine
