#pragma once
// The export's encoder: takes the graph's rendered frames (planar 4:2:0 pictures and their sound)
// and writes them with libavcodec/libavformat. MLT's avformat consumer is not used: it converts
// every picture through 4:2:2 with a scaler made per frame, and its 4:2:0 input path loses V.
// The sound is encoded on a thread of its own beside the caller's: an AAC encoder working on busy
// sound (many short clips) costs as much as composing the pictures, and the two need not wait for
// each other.

#include "media_ff.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <framework/mlt.h> // (declares the C API inside extern "C")
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::engine {

struct ExportWriterConfig {
    std::string path;
    const char* format = nullptr; // libavformat muxer
    std::string videoCodec;       // FFmpeg encoder name, "" = no picture
    std::string audioCodec;       // FFmpeg encoder name, "" = no sound
    int width = 0, height = 0;
    int fpsNum = 30, fpsDen = 1;
    int videoKbps = 0; // 0: constant quality where the encoder has it
    int audioKbps = 128;
    int sampleRate = 44100, channels = 2;
};

class ExportWriter {
public:
    ~ExportWriter();
    // Opens the encoders and the file. 0 or a negative AVERROR.
    int open(const ExportWriterConfig& cfg);
    // Encodes frame number `index` (from 0) of the graph. 0 or a negative AVERROR.
    int write(mlt_frame frame, int index);
    // Drains the encoders and writes the trailer; the file is kept. 0 or a negative AVERROR.
    int finish();
    // Closes and deletes the file.
    void discard();

private:
    // One frame's sound as the graph gave it, queued for the sound thread.
    struct Sound {
        std::vector<uint8_t> pcm; // empty: `samples` of silence
        int samples = 0, rate = 0, channels = 0;
        AVSampleFormat format = AV_SAMPLE_FMT_NONE;
        bool end = false; // nothing follows: the thread ends
    };
    int writeVideo(mlt_frame frame, int index);
    int writeAudio(mlt_frame frame, int index);
    void queueSound(Sound s);
    void soundLoop();
    int encodeSound(const Sound& s);
    int flushSound();
    // Queues the end of the sound: the thread flushes the encoder and ends.
    void endSound();
    // Waits for the sound thread: after the end queued (`drain`), or ending it at once. Idempotent.
    void stopSound(bool drain);

    ExportWriterConfig cfg_;
    ff::OutputFile out_;
    ff::CodecPtr venc_, aenc_;
    AVStream* vst_ = nullptr;
    AVStream* ast_ = nullptr;
    ff::FramePtr picture_;
    ff::PacketPtr pkt_, soundPkt_; // the picture's and the sound thread's
    ff::SwsPtr sws_;
    int swsKey_[3] = {0, 0, -1}; // width, height, source AVPixelFormat of sws_
    ff::SwrPtr swr_;
    int swrKey_[3] = {0, 0, -1}; // rate, channels, source AVSampleFormat of swr_
    ff::FifoPtr fifo_;
    int64_t audioPts_ = 0;
    double fps_ = 30.0;
    std::mutex mux_; // the muxer, fed from both threads
    std::thread soundThread_;
    std::mutex soundLock_;
    std::condition_variable soundReady_, soundTaken_;
    std::deque<Sound> sounds_;
    bool soundAbort_ = false;
    std::atomic<int> soundErr_{0}; // the sound thread's first error
};

} // namespace zv::engine
