#pragma once
// The export's encoder: takes the graph's rendered frames (planar 4:2:0 pictures and their sound)
// and writes them with libavcodec/libavformat. MLT's avformat consumer is not used: it converts
// every picture through 4:2:2 with a scaler made per frame, and its 4:2:0 input path loses V.

#include "media_ff.h"

#include <framework/mlt.h> // (declares the C API inside extern "C")
#include <string>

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
    int writeVideo(mlt_frame frame, int index);
    int writeAudio(mlt_frame frame, int index);

    ExportWriterConfig cfg_;
    ff::OutputFile out_;
    ff::CodecPtr venc_, aenc_;
    AVStream* vst_ = nullptr;
    AVStream* ast_ = nullptr;
    ff::FramePtr picture_;
    ff::PacketPtr pkt_;
    ff::SwsPtr sws_;
    int swsKey_[3] = {0, 0, -1}; // width, height, source AVPixelFormat of sws_
    ff::SwrPtr swr_;
    int swrKey_[3] = {0, 0, -1}; // rate, channels, source AVSampleFormat of swr_
    ff::FifoPtr fifo_;
    int64_t audioPts_ = 0;
    double fps_ = 30.0;
};

} // namespace zv::engine
