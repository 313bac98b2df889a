/*
 * Three independent readers open a finished file by path, pull out what a test wants to compare
 * and close it again, so no state passes from one call to the next. The first takes stream
 * parameters from the container without decoding frames itself; the other two decode one chosen
 * stream packet by packet, then drain the decoder. Failure comes back as a value: a false flag in
 * the struct, a false return or a negative level.
 */
#pragma once
// Reading back what the engine wrote: streams and durations of a file, the RGB pixels of the
// frame shown at a time, and the RMS level of the sound over a window. FFmpeg directly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zvtest {

// The defaults double as the answer for a file that could not be read, so check ok before trusting
// a zero.
struct FileInfo {
    bool ok = false;
    double duration = 0;       // seconds (container)
    double streamDuration = 0; // seconds, the longest stream's own duration (container when unknown)
    double videoDuration = 0, audioDuration = 0; // each stream's own (container when unknown)
    bool hasVideo = false, hasAudio = false;
    int width = 0, height = 0;
    double fps = 0;
    std::string vcodec, acodec, format;
    int sampleRate = 0, channels = 0;
    int64_t videoBitRate = 0, audioBitRate = 0; // bit/s as the streams declare them (0 unknown)
};

inline FileInfo readFileInfo(const std::string& path) {
    FileInfo fi;
    AVFormatContext* fc = nullptr;
    // When opening fails FFmpeg frees the context itself, so returning here leaks nothing.
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return fi;
    if (avformat_find_stream_info(fc, nullptr) >= 0) {
        fi.ok = true;
        fi.format = fc->iformat->name;
        // The container counts in microseconds: 2500000 becomes 2.5. An unknown duration is a
        // negative value and ends as 0.
        fi.duration = fc->duration > 0 ? fc->duration / 1e6 : 0;
        for (unsigned i = 0; i < fc->nb_streams; ++i) {
            AVStream* st = fc->streams[i];
            // A stream counts in ticks of its own time base: 51200 ticks of 1/12800 s are 4 s.
            if (st->duration > 0)
                fi.streamDuration = std::max(fi.streamDuration, st->duration * av_q2d(st->time_base));
            AVCodecParameters* cp = fc->streams[i]->codecpar;
            double d = st->duration > 0 ? st->duration * av_q2d(st->time_base) : fi.duration;
            // Both duration tests must run before the block below sets hasVideo or hasAudio; after
            // it, the first stream's duration would not be stored. Later streams of the same kind
            // leave these fields alone.
            if (cp->codec_type == AVMEDIA_TYPE_VIDEO && !fi.hasVideo)
                fi.videoDuration = d;
            if (cp->codec_type == AVMEDIA_TYPE_AUDIO && !fi.hasAudio)
                fi.audioDuration = d;
            if (cp->codec_type == AVMEDIA_TYPE_VIDEO && !fi.hasVideo) {
                fi.hasVideo = true;
                fi.width = cp->width;
                fi.height = cp->height;
                fi.vcodec = avcodec_get_name(cp->codec_id);
                fi.videoBitRate = cp->bit_rate;
                AVRational r = fc->streams[i]->avg_frame_rate;
                // A zero denominator means the rate is unknown, and dividing by it would not give
                // a usable number.
                fi.fps = r.den ? av_q2d(r) : 0;
            } else if (cp->codec_type == AVMEDIA_TYPE_AUDIO && !fi.hasAudio) {
                fi.hasAudio = true;
                fi.acodec = avcodec_get_name(cp->codec_id);
                fi.audioBitRate = cp->bit_rate;
                fi.sampleRate = cp->sample_rate;
                fi.channels = cp->ch_layout.nb_channels;
            }
        }
    }
    if (fi.streamDuration <= 0)
        fi.streamDuration = fi.duration;
    avformat_close_input(&fc);
    return fi;
}

struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // RGB24, rows top-down
    // Points at the R, G and B bytes of one pixel, without a bounds check: x must be in [0, w) and
    // y in [0, h). With w = 640, pixel (10, 2) starts at byte (2 * 640 + 10) * 3 = 3870. The
    // pointer is good until px is reassigned.
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 3]; }
};

// The frame shown at time t (the last frame whose pts <= t), as RGB with BT.709 coefficients.
inline bool frameAt(const std::string& path, double t, Rgb& out) {
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext* cc = nullptr;
    AVFrame* f = av_frame_alloc();
    AVFrame* keep = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool have = false;
    // The loop runs once; it exists so that a break at any step lands on the shared cleanup, whose
    // free calls accept what is still null.
    do {
        if (avformat_find_stream_info(fc, nullptr) < 0)
            break;
        int vi = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (vi < 0)
            break;
        AVStream* st = fc->streams[vi];
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        cc = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(cc, st->codecpar);
        if (avcodec_open2(cc, dec, nullptr) < 0)
            break;
        // Seconds become ticks counted from the stream's start: t = 2 with a 1/12800 time base and
        // a start of 1024 gives about 26624.
        int64_t target = int64_t(t / av_q2d(st->time_base)) + (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
        bool done = false;
        auto take = [&]() {
            while (avcodec_receive_frame(cc, f) == 0) {
                int64_t pts = f->best_effort_timestamp;
                // The one-tick slack absorbs the truncation of target. Requiring have means the
                // first frame is kept even when it lies after t, so an early t still yields a
                // picture.
                if (pts != AV_NOPTS_VALUE && pts > target + 1 && have) {
                    done = true;
                    av_frame_unref(f);
                    return;
                }
                // The kept frame must be released before the move, which overwrites its references
                // without freeing them.
                av_frame_unref(keep);
                av_frame_move_ref(keep, f);
                have = true;
            }
        };
        while (!done && av_read_frame(fc, pkt) >= 0) {
            if (pkt->stream_index == vi && avcodec_send_packet(cc, pkt) >= 0)
                take();
            av_packet_unref(pkt);
        }
        if (!done) {
            // A null packet makes the decoder hand over frames it still holds back for reordering;
            // without it a t near the end would get too early a frame. A t past the end gets the
            // last one.
            avcodec_send_packet(cc, nullptr);
            take();
        }
        if (!have)
            break;
        out.w = keep->width;
        out.h = keep->height;
        out.px.assign(size_t(out.w) * out.h * 3, 0);
        SwsContext* sws = sws_getContext(out.w, out.h, AVPixelFormat(keep->format), out.w, out.h, AV_PIX_FMT_RGB24,
                                         SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        const int* coefs = sws_getCoefficients(SWS_CS_ITU709);
        int* inv;
        int* tbl;
        int srcRange, dstRange, b, c, s;
        sws_getColorspaceDetails(sws, &inv, &srcRange, &tbl, &dstRange, &b, &c, &s);
        // The source keeps the range detected for it; only the matrix is replaced, since swscale
        // would otherwise assume BT.601 and shift the colours.
        sws_setColorspaceDetails(sws, coefs, srcRange, coefs, dstRange, b, c, s);
        uint8_t* dst[4] = {out.px.data(), nullptr, nullptr, nullptr};
        // Rows are packed without padding, as Rgb::at expects.
        int ds[4] = {out.w * 3, 0, 0, 0};
        sws_scale(sws, keep->data, keep->linesize, 0, out.h, dst, ds);
        sws_freeContext(sws);
        ok = true;
    } while (false);
    av_packet_free(&pkt);
    av_frame_free(&f);
    av_frame_free(&keep);
    avcodec_free_context(&cc);
    avformat_close_input(&fc);
    return ok;
}

// RMS (0..1) of the first channel over [t0, t1) seconds; optionally the frequency from its zero
// crossings.
inline double rmsBetween(const std::string& path, double t0, double t1, double* hz = nullptr) {
    // A result of -1 means no sample was measured, which differs from 0 for silence. If the file
    // cannot be opened, *hz is left as it was.
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    double sum = 0;
    long n = 0;
    long crossings = 0;
    double prev = 0;
    int rate = 1;
    AVCodecContext* cc = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    do {
        if (avformat_find_stream_info(fc, nullptr) < 0)
            break;
        int ai = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (ai < 0)
            break;
        AVStream* st = fc->streams[ai];
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        cc = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(cc, st->codecpar);
        if (avcodec_open2(cc, dec, nullptr) < 0)
            break;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        // Input and output rates are equal, so sample positions still convert directly to seconds;
        // just the format and channel layout change.
        swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_DBL, cc->sample_rate, &cc->ch_layout, cc->sample_fmt,
                            cc->sample_rate, 0, nullptr);
        // take the first channel only: a mono downmix of identical channels is the same
        if (!swr || swr_init(swr) < 0)
            break;
        long pos = 0; // samples decoded so far (from the stream start)
        // At 48000 Hz, 0.5 s is sample 24000. The end is exclusive, so adjoining windows share no
        // sample.
        long s0 = long(t0 * cc->sample_rate), s1 = long(t1 * cc->sample_rate);
        rate = cc->sample_rate;
        auto take = [&]() {
            while (avcodec_receive_frame(cc, f) == 0) {
                std::vector<double> buf(size_t(f->nb_samples) + 64);
                uint8_t* o[1] = {reinterpret_cast<uint8_t*>(buf.data())};
                int got = swr_convert(swr, o, f->nb_samples + 64, (const uint8_t**)f->extended_data, f->nb_samples);
                // pos also advances over samples outside the window, because it is the sole clock
                // here; packet timestamps are not consulted.
                for (int i = 0; i < got; ++i, ++pos)
                    if (pos >= s0 && pos < s1) {
                        double v = buf[size_t(i)];
                        sum += v * v;
                        // The window's first sample has no predecessor to compare with. Zero
                        // counts as positive, so a wave resting on zero is not counted twice.
                        if (n > 0 && ((prev < 0) != (v < 0)))
                            ++crossings;
                        prev = v;
                        ++n;
                    }
                av_frame_unref(f);
            }
        };
        while (av_read_frame(fc, pkt) >= 0) {
            if (pkt->stream_index == ai && avcodec_send_packet(cc, pkt) >= 0)
                take();
            av_packet_unref(pkt);
        }
        avcodec_send_packet(cc, nullptr);
        take();
    } while (false);
    av_packet_free(&pkt);
    av_frame_free(&f);
    swr_free(&swr);
    avcodec_free_context(&cc);
    avformat_close_input(&fc);
    // A cycle crosses zero twice: 880 crossings in 48000 samples at 48000 Hz give 440 Hz.
    if (hz)
        *hz = n ? crossings / 2.0 / (double(n) / rate) : 0;
    return n ? std::sqrt(sum / n) : -1;
}

} // namespace zvtest
