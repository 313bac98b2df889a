/*
 * Decodes the first picture of a file with FFmpeg and hands it on as packed RGBA bytes or as one
 * mask byte per pixel. The mask loader is built on the RGBA loader, which checks the file type and
 * then goes through demuxer, decoder and scaler in that order. Nothing is kept between calls: the
 * FFmpeg objects are made and freed within one load.
 */
#include "effects/fx_image_io.h"

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace zvfx {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes; an empty path or a failed
    // stat gives false.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool loadImageRgba(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    if (!isRegularFile(path))
        return false;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    // Runs once: each failure breaks out to the shared clean-up below, and ok turns true only
    // after the scaled pixels are written.
    do {
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const AVCodec* codec = nullptr;
        const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (si < 0 || !codec)
            break;
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, fmt->streams[si]->codecpar) < 0 ||
            avcodec_open2(dec, codec, nullptr) < 0)
            break;
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == si && avcodec_send_packet(dec, pkt) >= 0)
                got = avcodec_receive_frame(dec, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (!got) {
            // A null packet drains the decoder, which may hold its only frame back until it knows
            // that no more input follows.
            avcodec_send_packet(dec, nullptr);
            got = avcodec_receive_frame(dec, frame) >= 0;
        }
        if (!got)
            break;
        // One non-positive size replaces both: w = 0, h = 200 gives the native size, not a fit to
        // 200.
        if (w <= 0 || h <= 0) {
            w = frame->width;
            h = frame->height;
        }
        // exact: at the picture's own size swscale's fast 4:2:0 path can leave the last columns unwritten
        SwsContext* sws = sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format, w, h,
                                         AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!sws)
            break;
        rgba.resize((size_t)w * h * 4);
        uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        sws_freeContext(sws);
        ok = true;
    } while (false);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return ok;
}

bool loadMask(const std::string& path, int w, int h, std::vector<uint8_t>& mask) {
    std::vector<uint8_t> rgba;
    if (w <= 0 || h <= 0 || !loadImageRgba(path, w, h, rgba))
        return false;
    const size_t n = (size_t)w * h;
    bool hasAlpha = false;
    // Alpha from 250 to 255 still counts as opaque, so nearly solid pictures are read by
    // luminance.
    for (size_t i = 0; i < n && !hasAlpha; ++i)
        hasAlpha = rgba[i * 4 + 3] < 250;
    mask.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &rgba[i * 4];
        // The weights add up to 256, so white stays 255; pure red gives 54.
        mask[i] = hasAlpha ? p[3] : (uint8_t)((54 * p[0] + 183 * p[1] + 19 * p[2] + 128) >> 8);
    }
    return true;
}

} // namespace zvfx
