#pragma once
// The recording encoder behind apiEncoder…: captured PCM in (44.1 kHz stereo signed 32-bit
// interleaved by default), an MP3 file out (libmp3lame); for a non-.mp3 path an MP4 with AAC
// sound and, when an image size is set, H.264 pictures pushed as BGRA.
//
// Every call takes the recorder's lock, so pushes from the capture thread and the trailers or
// Close from the main thread never overlap. Encoding happens inside the push: there is no
// thread of its own, and the file is complete when the last trailer returns.

#include "media_ff.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zv::engine {

class MediaRecorder {
public:
    MediaRecorder() = default;
    ~MediaRecorder();
    MediaRecorder(const MediaRecorder&) = delete;
    MediaRecorder& operator=(const MediaRecorder&) = delete;

    // Setup, before start(). Return 1 or RDVE_E_ARG / RDVE_E_STATE (after start()).
    int setOutputPath(const char* path);
    // sampleFormat: 1 = s16, 2 = s32, 3 = float32, all interleaved.
    int setAudioSource(int channels, int sampleRate, int sampleFormat);
    // In hundredths of kbit/s (12800 = 128 kbit/s); clamped to 32..320 kbit/s.
    int setAudioBitrate(double hundredthsKbps);
    int setAudioEncode(int channels, int sampleRate);
    int setLimitTime(int64_t ms);    // 0 = none: sound past the limit is dropped
    int setLimitSize(int64_t bytes); // 0 = none: sound is dropped once the file reaches it
    int setImageSize(int w, int h);  // BGRA pictures of this size will be pushed
    int setImageFormat(int format);  // 1000 = BGRA 8-bit
    int setOutputSize(int w, int h); // encoded picture size (default: the image size)
    int setFps(double fps);
    int setVideoBitrate(double value); // bit/s (values below 10000 are read as kbit/s)

    // Opens the file and the encoders. 1, or negative with no file left behind.
    int start();
    // Copies and encodes one buffer of interleaved samples (any byte count: a partial sample
    // frame is kept for the next push). RDVE_E_STATE when not encoding (before start, after the
    // audio trailer, after close).
    int pushAudio(const uint8_t* data, int size);
    // One BGRA picture of the image size; pts in milliseconds, increasing.
    int pushVideo(const uint8_t* frame, int64_t ptsMs);
    int videoTrailer();
    int audioTrailer();
    // 1 when the file is complete and closed; 0 while not yet; negative when the encode failed.
    int isDone();
    int64_t fileSize();
    int64_t encodedMs();
    // Completes the file if the trailers never came, then releases everything; the file stays.
    void close();

    int audioBitrateKbps() const { return kbps_; }

private:
    int openAudio();
    int openVideo();
    int writeAudio(bool flush); // FIFO -> encoder -> file

    int finishIfEnded();
    void fail();

    std::mutex mutex_;
    enum class State { Setup, Encoding, Done, Failed, Closed } state_ = State::Setup;
    std::string path_;
    int srcChannels_ = 2, srcRate_ = 44100, srcFormat_ = 2;
    int encChannels_ = 2, encRate_ = 44100;
    int kbps_ = 128;
    int64_t limitMs_ = 0, limitBytes_ = 0;
    int imgW_ = 0, imgH_ = 0, outW_ = 0, outH_ = 0;
    double fps_ = 25;
    int64_t videoBps_ = 4000000;

    ff::OutputFile out_;
    ff::CodecPtr aenc_, venc_;
    AVStream* ast_ = nullptr;
    AVStream* vst_ = nullptr;
    ff::SwrPtr swr_;
    ff::SwsPtr sws_;
    ff::FifoPtr fifo_;
    ff::PacketPtr pkt_;
    std::vector<uint8_t> carry_; // bytes of an incomplete sample frame
    int64_t samplesIn_ = 0;      // source samples accepted
    int64_t samplesEncoded_ = 0; // encoder samples handed to the encoder
    int64_t lastVideoPts_ = -1;
    int64_t finalSize_ = 0;
    bool audioEnded_ = false, videoEnded_ = false;
};

} // namespace zv::engine
