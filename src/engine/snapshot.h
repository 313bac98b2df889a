#pragma once
// Still frames of a media file as BGRA pictures at any size: a video's frame at a time (seek to
// the key frame before it, then decode up to the exact frame), a picture, or an audio file's
// cover art. One reader serves many calls; memory stays bounded (one decoder, the frame last
// shown and the one after it). A reader is used by one thread at a time (an internal lock makes
// concurrent calls wait); separate readers run concurrently.

#include "media_ff.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zv::engine {

class SnapshotReader {
public:
    // Null when the file cannot be opened or has no picture (an audio file without cover art).
    static std::shared_ptr<SnapshotReader> open(const char* path);

    // Renders the frame shown at `timeUs` (source time; past the end: the last frame; pictures
    // and cover art ignore the time) scaled to exactly width x height into `buffer`
    // (width * height * 4 bytes, B G R A, top-down, alpha 255). mode 1 = exact frame, 0 = the
    // key frame at or before the time. Returns 1, or a negative RDVE_E_* code.
    int bgra(int mode, int64_t timeUs, int width, int height, uint8_t* buffer);

    // Source size in display orientation.
    int width() const { return dispW_; }
    int height() const { return dispH_; }
    bool isStill() const { return still_; }

    // Counters for tests and benchmarks: seeks done, frames decoded.
    int seeks() const { return seeks_; }
    int64_t framesDecoded() const { return decoded_; }
    // Packets given to the decoder (each a picture it decodes, shown or not).
    int64_t packetsDecoded() const { return packetsDecoded_; }

    ~SnapshotReader();

private:
    SnapshotReader();
    int decodeStill();
    int frameAt(int64_t target, bool exact);
    int seekTo(int64_t ts);
    // Reads and decodes until a frame comes out. 0 = got one in `out`, AVERROR_EOF at the end.
    // `keyOnly`: reads no further than the first key frame (the decoder is drained after it).
    int nextFrame(AVFrame* out, int64_t target, bool keyOnly = false);
    int render(const AVFrame* f, int width, int height, uint8_t* buffer);

    std::mutex mutex_;
    ff::InputPtr fmt_;
    ff::CodecPtr dec_;
    ff::PacketPtr pkt_;
    ff::FramePtr cur_;  // the frame last answered (or the still picture)
    ff::FramePtr next_; // a frame already decoded after cur_ (not yet shown)
    ff::FramePtr tmp_;
    ff::SwsPtr sws_;
    std::unique_ptr<uint8_t[]> rotBuf_;
    size_t rotBufSize_ = 0;
    int swsKey_[6] = {0};
    ff::FramePtr woven_; // an interlaced frame with its fields blended
    int streamIndex_ = -1;
    AVRational tb_{1, 1};
    int64_t startTs_ = 0;
    int rotation_ = 0;
    int dispW_ = 0, dispH_ = 0;
    bool still_ = false;
    bool haveCur_ = false;
    bool haveNext_ = false;
    bool eof_ = false; // the demuxer is drained since the last seek
    int64_t curPts_ = AV_NOPTS_VALUE;
    int64_t lastPktDts_ = AV_NOPTS_VALUE; // position of the demuxer since the last seek
    bool positioned_ = false;             // decoding continues from a known seek
    int seeks_ = 0;
    int64_t decoded_ = 0;
    int64_t packetsDecoded_ = 0;
    int64_t curKey_ = AV_NOPTS_VALUE; // the indexed key frame that cur_ is, after a key-frame ask
};

} // namespace zv::engine
