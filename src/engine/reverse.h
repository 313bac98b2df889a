#pragma once
// Writes a media file reversed in time, picture and sound, as an MP4 (H.264 + AAC).
//
// Memory stays bounded whatever the length: the picture is reversed one group of pictures at a
// time (seek to its key frame, decode its frames, encode them last-first), split further when a
// group would exceed the frame budget; the sound is reversed in chunks of a few seconds the same
// way. The output is written to "<out>.part" and renamed over <out> only once complete, so the
// output path never holds a partial file; progress reaches 100 only after that rename.
//
// encode() blocks; progress(), stop() may be called from any other thread meanwhile.

#include "media_ff.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace zv::engine {

class ReverseEncoder {
public:
    ReverseEncoder() = default;
    ReverseEncoder(const ReverseEncoder&) = delete;
    ReverseEncoder& operator=(const ReverseEncoder&) = delete;

    int setInputFile(const char* path);
    int setOutputPath(const char* path);

    // 1 = the output is complete; 0 = stopped (no file left); negative RDVE_E_* on failure (no
    // file left). A second call after the first has run returns RDVE_E_STATE.
    int encode();

    // 0..100; below 99 until the output is complete and closed, then 100.
    double progress() const { return progress_.load(std::memory_order_acquire); }

    // Aborts a running encode (it returns 0 promptly and removes its partial output); before
    // encode() it makes encode() do nothing; after a finished encode it does nothing.
    void stop();

    // Memory budget of the decoded frames held at once (default 96 MB); for tests.
    void setFrameBudgetBytes(size_t bytes) { budget_ = bytes; }

    struct Stats {
        int videoChunks = 0;
        int maxFramesHeld = 0;
        int64_t framesWritten = 0;
        int64_t samplesWritten = 0;
    };
    Stats stats() const { return stats_; }

    struct Job; // the state of one run (reverse.cpp)

private:
    int run(Job& job, const std::string& in, const std::string& out);
    static std::string partialPathFor(const std::string& outPath);

    mutable std::mutex mutex_;
    std::string input_;
    std::string output_;
    std::atomic<double> progress_{0.0};
    ff::InterruptFlag stop_;
    std::atomic<int> state_{0}; // 0 idle, 1 running, 2 finished (any outcome)
    size_t budget_ = size_t(96) << 20;
    Stats stats_;
};

} // namespace zv::engine
