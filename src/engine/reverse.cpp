/*
 * Writes a copy of a media file that plays backwards, picture and sound. The C functions at the
 * end find a ReverseEncoder by its handle, and encode() runs it once, moving state_ from 0 (idle)
 * through 1 (running) to 2 (finished). run() first scans the packets for picture times and key
 * frames, then decodes short pieces forwards, from the last piece to the first, and encodes the
 * contents of each in reverse. Sound chunks are handled the same way and interleaved with the
 * picture. The result goes to a temporary file that encode() renames on success, and the loops
 * poll the stop flag and return 0 when it is set.
 */
#include "reverse.h"

#include "rdve.h"
#include "registry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace zv::engine {

namespace {

constexpr AVRational kUs{1, 1000000};
constexpr int64_t kAudioChunkUs = 2000000; // sound reversed 2 s at a time
constexpr int kAudioWarmUp = 4096;         // samples decoded before a chunk so the decoder has settled

// A run of pictures in presentation order that can be decoded from one key frame. prescan() builds
// these so that they cover vpts from start to end without gap or overlap.
struct Segment {
    int64_t seekTs; // where to seek (decode time of the key frame when known)
    size_t first;   // [first, last) indexes into the sorted presentation times
    size_t last;
};

// Sound of one chunk, planar float, one vector per channel.
using Planes = std::vector<std::vector<float>>;

} // namespace

// Working state of one encode, living on the stack of encode(). A stream index of -1 means that
// the stream is absent, and later steps test vsi and asi for this, so both must be settled before
// the encoders are opened. The packets and the frame are scratch objects shared by the picture and
// sound steps, which therefore have to leave them unreferenced.
struct ReverseEncoder::Job {
    ff::InterruptFlag* stop = nullptr;
    ff::InputPtr vin, ain;
    int vsi = -1, asi = -1;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    ff::CodecPtr vdec, adec;

    std::vector<int64_t> vpts; // presentation time of every picture, sorted (stream time base)
    std::vector<Segment> segs;
    int64_t vEndTs = 0; // end of the last picture (stream time base)
    // The longer of the two streams sets endUs, the point about which both are mirrored.
    int64_t vEndUs = 0, aStartUs = 0, aEndUs = 0, endUs = 0;
    int64_t endTsV = 0; // endUs in the video time base

    ff::OutputFile out;
    AVStream* vost = nullptr;
    AVStream* aost = nullptr;
    ff::CodecPtr venc, aenc;
    ff::SwsPtr sws;
    ff::SwrPtr swrFmt;  // decoded sound -> planar float in the output layout, same rate
    ff::SwrPtr swrRate; // reversed sound -> output rate (null when the rates agree)
    ff::FifoPtr fifo;
    AVChannelLayout outLayout{};
    int srcRate = 0;
    int64_t aOutSamples = 0; // samples handed to the encoder
    // Counted at the source rate and including leading silence; soundUntil() compares it with the
    // picture's output time.
    int64_t aQueuedUs = 0;   // output time covered by the sound reversed so far
    int64_t lastVideoPts = INT64_MIN;
    ff::PacketPtr pkt = ff::makePacket();
    ff::PacketPtr opkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();

    int64_t framesDone = 0;

    // A channel layout can own a heap-allocated channel map, which has no smart pointer here to
    // free it.
    ~Job() { av_channel_layout_uninit(&outLayout); }
    bool stopped() const { return stop->flag.load(std::memory_order_relaxed); }
};

namespace {

// Can still return AV_NOPTS_VALUE when neither field is set, so callers test the result.
int64_t framePts(const AVFrame* f) {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

// Succeeds when at least one of picture and sound is present, but a stream that was chosen and has
// no usable decoder fails the whole call.
int openInputs(ReverseEncoder::Job& j, const std::string& path) {
    if (ff::openInput(path.c_str(), j.vin, j.stop) < 0)
        return RDVE_E_IO;
    if (avformat_find_stream_info(j.vin.get(), nullptr) < 0)
        return RDVE_E_IO;
    j.vsi = ff::pickVideoStream(j.vin.get(), false);
    // A stream without a picture size cannot be encoded, so the file is treated as sound only.
    if (j.vsi >= 0 && j.vin->streams[j.vsi]->codecpar->width <= 0)
        j.vsi = -1;
    j.asi = av_find_best_stream(j.vin.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The search reports a missing stream with other negative codes; -1 is the single value used
    // for "none".
    if (j.asi < 0)
        j.asi = -1;
    if (j.vsi < 0 && j.asi < 0)
        return RDVE_E_IO;
    if (j.vsi >= 0) {
        j.vst = j.vin->streams[j.vsi];
        if (ff::openDecoder(j.vst, j.vdec, ff::decoderThreads(4)) < 0)
            return RDVE_E_UNSUPPORTED;
    }
    if (j.asi >= 0) {
        // The sound is read through its own demuxer so that both directions can seek freely.
        if (ff::openInput(path.c_str(), j.ain, j.stop) < 0 || avformat_find_stream_info(j.ain.get(), nullptr) < 0 ||
            j.asi >= int(j.ain->nb_streams))
            return RDVE_E_IO;
        j.ast = j.ain->streams[j.asi];
        if (ff::openDecoder(j.ast, j.adec, 1) < 0 || j.adec->sample_rate <= 0 || j.adec->ch_layout.nb_channels <= 0)
            return RDVE_E_UNSUPPORTED;
        // Makes the demuxer drop the packets of other streams, so reading a sound chunk doesn't
        // return picture data.
        for (unsigned i = 0; i < j.ain->nb_streams; ++i)
            j.ain->streams[i]->discard = int(i) == j.asi ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return RDVE_OK;
}

// One pass over the packets (no decoding): every picture's time, the key frames, the ends.
int prescan(ReverseEncoder::Job& j) {
    AVFormatContext* ic = j.vin.get();
    // Sound stays enabled on the picture's demuxer for this pass because its first and last times
    // are gathered here too; run() turns it off afterwards.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = (int(i) == j.vsi || int(i) == j.asi) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    struct Key {
        int64_t pts, dts;
    };
    std::vector<Key> keys;
    int64_t lastDur = 0, lastPts = INT64_MIN;
    int64_t aFirst = INT64_MAX, aLast = INT64_MIN;
    AVPacket* pkt = j.pkt.get();
    for (;;) {
        if (j.stopped())
            return 0;
        int err = av_read_frame(ic, pkt);
        if (err == AVERROR(EAGAIN))
            continue;
        // An error other than EAGAIN ends the scan like the end of the file, so a truncated file
        // is reversed as far as it could be read. An interrupted read also lands here, and run()
        // checks stopped() right after this function.
        if (err < 0)
            break;
        if (pkt->stream_index == j.vsi) {
            int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // Packets marked for discard are needed by the decoder but are not shown, so they must
            // not count as pictures.
            if (pts != AV_NOPTS_VALUE && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
                j.vpts.push_back(pts);
                if (pkt->flags & AV_PKT_FLAG_KEY)
                    keys.push_back({pts, pkt->dts});
                // Packets come in decode order, so with B-frames the last packet read need not be
                // the last picture shown. The duration kept is that of the picture with the latest
                // presentation time.
                if (pts >= lastPts) {
                    lastPts = pts;
                    lastDur = pkt->duration;
                }
            }
        } else if (pkt->stream_index == j.asi && pkt->pts != AV_NOPTS_VALUE) {
            AVRational tb = ic->streams[j.asi]->time_base;
            aFirst = std::min(aFirst, av_rescale_q(pkt->pts, tb, kUs));
            aLast = std::max(aLast, av_rescale_q(pkt->pts + std::max<int64_t>(pkt->duration, 0), tb, kUs));
        }
        av_packet_unref(pkt);
    }
    if (j.asi >= 0) {
        if (aLast == INT64_MIN) {
            j.asi = -1; // no readable sound: reverse the picture alone
            j.ast = nullptr;
        } else {
            // A first packet before time zero, as encoder priming often has, counts as starting at
            // 0.
            j.aStartUs = std::max<int64_t>(aFirst, 0);
            j.aEndUs = aLast;
        }
    }
    if (j.vsi >= 0) {
        // Sorting turns decode order into presentation order, and dropping duplicates gives each
        // time a single index. The binary searches below and the piece bounds in run() rely on
        // both.
        std::sort(j.vpts.begin(), j.vpts.end());
        j.vpts.erase(std::unique(j.vpts.begin(), j.vpts.end()), j.vpts.end());
        if (j.vpts.empty()) {
            j.vsi = -1;
            j.vst = nullptr;
        }
    }
    if (j.vsi < 0 && j.asi < 0)
        return RDVE_E_IO;

    if (j.vsi >= 0) {
        AVRational tb = j.vst->time_base;
        AVRational fr = j.vst->avg_frame_rate.num > 0 ? j.vst->avg_frame_rate : j.vst->r_frame_rate;
        // The last picture has no successor to measure against, so a missing duration is taken
        // from the frame rate, or set to 40 ms without one. At 25 fps in a 1/12800 time base this
        // gives 512 ticks.
        if (lastDur <= 0)
            lastDur =
                fr.num > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(fr), tb)) : av_rescale_q(40000, kUs, tb);
        j.vEndTs = j.vpts.back() + lastDur;
        j.vEndUs = av_rescale_q(j.vEndTs, tb, kUs);
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.pts < b.pts; });
        // With no packet flagged as a key frame, the whole stream becomes one segment that starts
        // at the first picture.
        if (keys.empty())
            keys.push_back({j.vpts.front(), AV_NOPTS_VALUE});
        for (size_t k = 0; k < keys.size(); ++k) {
            // Each segment runs from its key frame to the next one. With times 0 to 5 and key
            // frames at 0 and 3, the segments are [0, 3) and [3, 6). The first starts at index 0
            // even if its key frame is shown later, so that leading pictures are not lost.
            size_t first =
                k == 0 ? 0 : size_t(std::lower_bound(j.vpts.begin(), j.vpts.end(), keys[k].pts) - j.vpts.begin());
            size_t last = k + 1 < keys.size()
                              ? size_t(std::lower_bound(j.vpts.begin(), j.vpts.end(), keys[k + 1].pts) - j.vpts.begin())
                              : j.vpts.size();
            // Two key frames with the same time leave an empty range, which has nothing to encode.
            if (last <= first)
                continue;
            int64_t seek = keys[k].dts != AV_NOPTS_VALUE ? std::min(keys[k].dts, keys[k].pts) : keys[k].pts;
            j.segs.push_back({seek, first, last});
        }
    }
    j.endUs = std::max(j.vsi >= 0 ? j.vEndUs : 0, j.asi >= 0 ? j.aEndUs : 0);
    // When the picture ends last, its exact tick is used, which avoids the rounding of a trip
    // through microseconds.
    if (j.vsi >= 0)
        j.endTsV = j.vEndUs >= j.endUs ? j.vEndTs : av_rescale_q(j.endUs, kUs, j.vst->time_base);
    return RDVE_OK;
}

int openVideoEncoder(ReverseEncoder::Job& j) {
    const AVCodec* vc = avcodec_find_encoder_by_name("libx264");
    if (!vc)
        vc = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!vc)
        vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!vc)
        return RDVE_E_UNSUPPORTED;
    j.venc.reset(avcodec_alloc_context3(vc));
    AVCodecContext* e = j.venc.get();
    const AVCodecContext* d = j.vdec.get();
    AVRational fr = j.vst->avg_frame_rate.num > 0 ? j.vst->avg_frame_rate : j.vst->r_frame_rate;
    if (fr.num <= 0 || fr.den <= 0)
        fr = AVRational{25, 1};
    // Clearing the lowest bit rounds down, so 1079 becomes 1078; a size of 1 would become 0 and is
    // raised to 2. run() scales frames that don't match the result.
    e->width = std::max(2, d->width & ~1); // 4:2:0 needs even sizes
    e->height = std::max(2, d->height & ~1);
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->time_base = j.vst->time_base;
    e->framerate = fr;
    e->sample_aspect_ratio = d->sample_aspect_ratio;
    // The "J" pixel formats imply full range even if the decoder doesn't say so, and the plain
    // format used here would lose that fact.
    e->color_range =
        (d->color_range == AVCOL_RANGE_JPEG || ff::unJ(d->pix_fmt) != d->pix_fmt) ? AVCOL_RANGE_JPEG : d->color_range;
    e->colorspace = d->colorspace;
    e->color_primaries = d->color_primaries;
    e->color_trc = d->color_trc;
    // A key frame about every two seconds: 50 pictures at 25 fps.
    e->gop_size = int(std::clamp<double>(av_q2d(fr) * 2.0, 1, 600));
    // Each encoder thread holds frames of its own: bounded so that 1080p stays well under 500 MB.
    e->thread_count = ff::decoderThreads(6);
    // Must be set before avcodec_open2(), because containers such as MP4 keep the codec's
    // parameter sets in the file header and not in the packets.
    if (j.out.ctx()->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (!std::strcmp(vc->name, "libx264")) {
        av_dict_set(&opts, "preset", "veryfast", 0);
        av_dict_set(&opts, "crf", "18", 0);
    } else {
        e->bit_rate = int64_t(e->width) * e->height * 6; // about 12 Mbit/s at 1080p
    }
    int err = avcodec_open2(e, vc, &opts);
    // avcodec_open2() leaves the options it did not recognise in the dictionary, so it has to be
    // freed on success and on failure alike.
    av_dict_free(&opts);
    if (err < 0)
        return RDVE_E_UNSUPPORTED;
    j.vost = avformat_new_stream(j.out.ctx(), nullptr);
    if (!j.vost || avcodec_parameters_from_context(j.vost->codecpar, e) < 0)
        return RDVE_E_STATE;
    j.vost->time_base = e->time_base;
    j.vost->avg_frame_rate = fr;
    size_t size = 0;
    // Pictures are encoded in their stored orientation, so the rotation matrix has to be carried
    // over or a phone video would play on its side.
    const uint8_t* m = av_stream_get_side_data(j.vst, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (m && size) {
        uint8_t* dst = av_stream_new_side_data(j.vost, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (dst)
            std::memcpy(dst, m, size);
    }
    return RDVE_OK;
}

// Sets up the sound path in two stages: swrFmt converts decoded samples to planar float before
// they are reversed, and swrRate, created only when the rates differ, resamples them afterwards.
int openAudioEncoder(ReverseEncoder::Job& j) {
    const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!ac)
        return RDVE_E_UNSUPPORTED;
    j.srcRate = j.adec->sample_rate;
    int rate = j.srcRate;
    if (ac->supported_samplerates) {
        bool ok = false;
        for (const int* r = ac->supported_samplerates; *r; ++r)
            ok = ok || *r == rate;
        // A rate the encoder doesn't list is replaced: 192000 becomes 48000, while an unlisted
        // rate up to 48000 becomes 44100.
        if (!ok)
            rate = rate > 48000 ? 48000 : 44100;
    }
    // Mono stays mono; anything wider is mixed to stereo by swrFmt.
    const int channels = j.adec->ch_layout.nb_channels == 1 ? 1 : 2;
    // The FIFO, both converters and the reversing buffers work in planar float, so an encoder with
    // another sample format is refused.
    if (ff::openAudioEncoder(ac, j.out.ctx(), rate, channels, channels == 1 ? 96000 : 160000, j.aenc, j.aost) < 0 ||
        j.aenc->sample_fmt != AV_SAMPLE_FMT_FLTP)
        return RDVE_E_UNSUPPORTED;
    av_channel_layout_copy(&j.outLayout, &j.aenc->ch_layout);

    AVChannelLayout inLayout{};
    ff::channelLayoutOf(j.adec.get(), &inLayout);
    SwrContext* s = nullptr;
    // Input and output rates are equal, so no samples are held back between calls. That lets
    // chunks be converted out of time order.
    int err = swr_alloc_set_opts2(&s, &j.outLayout, AV_SAMPLE_FMT_FLTP, j.srcRate, &inLayout, j.adec->sample_fmt,
                                  j.srcRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    // Takes ownership before the error check, so the context is freed on the failing path too.
    j.swrFmt.reset(s);
    if (err < 0 || swr_init(s) < 0)
        return RDVE_E_UNSUPPORTED;
    // Resampling comes after reversal, where the chunks form one continuous stream. The filter
    // history then runs across the chunk joins.
    if (rate != j.srcRate) {
        SwrContext* r = nullptr;
        if (swr_alloc_set_opts2(&r, &j.outLayout, AV_SAMPLE_FMT_FLTP, rate, &j.outLayout, AV_SAMPLE_FMT_FLTP, j.srcRate,
                                0, nullptr) < 0)
            return RDVE_E_UNSUPPORTED;
        j.swrRate.reset(r);
        if (swr_init(r) < 0)
            return RDVE_E_UNSUPPORTED;
    }
    // 8192 samples is just the starting capacity; the FIFO grows when a larger block is written.
    j.fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, j.outLayout.nb_channels, 8192));
    return j.fifo ? RDVE_OK : RDVE_E_STATE;
}

// flush is true once, at the end of run(), to push out the final partial frame. Before that,
// samples that don't fill an encoder frame wait in the FIFO.
int encodeQueued(ReverseEncoder::Job& j, bool flush) {
    return ff::encodeFifo(j.aenc.get(), j.fifo.get(), flush, j.aOutSamples, j.out.ctx(), j.aost, j.opkt.get()) < 0
               ? RDVE_E_IO
               : RDVE_OK;
}

// Queues reversed (or silent, when `planes` is null) sound for the encoder.
int queueSound(ReverseEncoder::Job& j, const Planes* planes, int64_t silentSamples) {
    int ch = j.outLayout.nb_channels;
    int64_t n = planes ? int64_t((*planes)[0].size()) : silentSamples;
    // A chunk may decode to nothing. aQueuedUs then stands still, but soundUntil() still moves its
    // cursor back and so comes to an end.
    if (n <= 0)
        return RDVE_OK;
    std::vector<std::vector<float>> zeros;
    std::vector<const uint8_t*> in(static_cast<size_t>(ch));
    if (!planes)
        zeros.assign(size_t(ch), std::vector<float>(size_t(n), 0.0f));
    for (int c = 0; c < ch; ++c)
        in[size_t(c)] =
            reinterpret_cast<const uint8_t*>(planes ? (*planes)[size_t(c)].data() : zeros[size_t(c)].data());
    // n counts samples before rate conversion, hence the source rate.
    j.aQueuedUs += av_rescale(n, 1000000, j.srcRate);
    if (!j.swrRate)
        return av_audio_fifo_write(j.fifo.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(in.data())), int(n)) ==
                       n
                   ? encodeQueued(j, false)
                   : RDVE_E_STATE;
    if (ff::convertToFifo(j.swrRate.get(), j.aenc.get(), j.fifo.get(), in.data(), int(n)) < 0)
        return RDVE_E_STATE;
    return encodeQueued(j, false);
}

// Decodes the sound of source samples [a0, a1) (INT64_MIN / INT64_MAX: open ends), reverses it
// and queues it for the encoder.
int reverseSoundChunk(ReverseEncoder::Job& j, int64_t a0, int64_t a1) {
    AVRational sr{1, j.srcRate};
    AVRational tb = j.ast->time_base;
    // Seeks 4096 samples early because a decoder's first output after a seek may be inaccurate.
    // The extra samples are cut off below by their position.
    int64_t seekSample = (a0 == INT64_MIN ? av_rescale_q(j.aStartUs, kUs, sr) : a0) - kAudioWarmUp;
    int64_t seekTs = av_rescale_q(seekSample, sr, tb);
    if (av_seek_frame(j.ain.get(), j.asi, seekTs, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(j.ain.get(), j.asi, INT64_MIN, INT64_MIN, seekTs, 0) < 0)
        return RDVE_E_IO;
    // Drops what the decoder holds from the chunk handled before, which lies later in the source,
    // and clears its end-of-stream state.
    avcodec_flush_buffers(j.adec.get());
    int ch = j.outLayout.nb_channels;
    Planes planes(static_cast<size_t>(ch));
    std::vector<float> tmp;
    int64_t nextPos = INT64_MIN;
    bool eof = false;
    AVFrame* f = j.frame.get();
    auto beforeEnd = [&](const AVPacket* p) { // well past the chunk: what it needs is decoded
        return a1 == INT64_MAX || p->pts == AV_NOPTS_VALUE || av_rescale_q(p->pts, tb, sr) < a1 + 4096;
    };
    for (;;) {
        if (j.stopped())
            return 0;
        int err = ff::receiveFrame(j.ain.get(), j.adec.get(), j.asi, j.pkt.get(), f, eof, beforeEnd);
        if (err == AVERROR_EOF)
            break;
        if (err < 0)
            return RDVE_E_IO;
        // A frame without a timestamp is placed directly after the one before it, and the first
        // such frame at 0.
        int64_t pos = framePts(f) != AV_NOPTS_VALUE ? av_rescale_q(framePts(f), tb, sr) : nextPos;
        if (pos == INT64_MIN)
            pos = 0;
        nextPos = pos + f->nb_samples;
        // Frames arrive in time order, so the first one at or past the end finishes the chunk.
        if (pos >= a1) {
            av_frame_unref(f);
            break;
        }
        if (nextPos > a0) {
            // Planar float, output layout, same rate: a stateless conversion.
            tmp.resize(size_t(f->nb_samples) * ch);
            std::vector<uint8_t*> outPtr(static_cast<size_t>(ch));
            for (int c = 0; c < ch; ++c)
                outPtr[size_t(c)] = reinterpret_cast<uint8_t*>(tmp.data() + size_t(c) * f->nb_samples);
            int got = swr_convert(j.swrFmt.get(), outPtr.data(), f->nb_samples,
                                  const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            if (got < 0) {
                av_frame_unref(f);
                return RDVE_E_STATE;
            }
            // Keeps the part of the frame inside [a0, a1). A frame at 1000 with 1024 samples and a
            // chunk of [1500, 1800) gives from = 500 and to = 800. Open ends are handled apart
            // because subtracting from INT64_MIN would overflow. As the end is exclusive,
            // neighbouring chunks share no sample.
            int64_t from = std::max<int64_t>(0, (a0 == INT64_MIN ? pos : a0) - pos);
            int64_t to = std::min<int64_t>(got, a1 == INT64_MAX ? got : a1 - pos);
            for (int c = 0; c < ch; ++c) {
                const float* src = tmp.data() + size_t(c) * f->nb_samples;
                if (to > from)
                    planes[size_t(c)].insert(planes[size_t(c)].end(), src + from, src + to);
            }
        }
        av_frame_unref(f);
    }
    // Each channel is reversed on its own, so left and right stay aligned.
    for (auto& p : planes)
        std::reverse(p.begin(), p.end());
    return queueSound(j, &planes, 0);
}

} // namespace

// encode() copies the path when it starts, so changing it later does not affect a run in progress.
int ReverseEncoder::setInputFile(const char* path) {
    if (!path || !*path)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    input_ = path;
    return RDVE_OK;
}

int ReverseEncoder::setOutputPath(const char* path) {
    if (!path || !*path)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    output_ = path;
    return RDVE_OK;
}

// Returns without waiting for a running encode, which notices the flag at its next check. Once
// state_ is 2 the call does nothing.
void ReverseEncoder::stop() {
    int expected = 0;
    // Before the encode started: it will never run.
    if (state_.compare_exchange_strong(expected, 2)) {
        stop_.flag = true;
        return;
    }
    // The failed exchange has loaded the current state into expected.
    if (expected == 1)
        stop_.flag = true;
}

// Works once per object. A second or concurrent call gets RDVE_E_STATE, or 0 if the encoder was
// stopped.
int ReverseEncoder::encode() {
    int expected = 0;
    if (!state_.compare_exchange_strong(expected, 1))
        return stop_.flag.load() ? 0 : RDVE_E_STATE;
    std::string in, outPath;
    {
        // The lock covers just the copy, so the setters don't wait for the whole encode.
        std::lock_guard<std::mutex> lock(mutex_);
        in = input_;
        outPath = output_;
    }
    // This value stands if a path is missing or if input and output are the same file.
    int r = RDVE_E_ARG;
    if (!in.empty() && !outPath.empty()) {
        // Resolves links and relative parts, so "a.mp4" and "./a.mp4" are seen as one file.
        // realpath() returns null for an output that doesn't exist yet, and then the plain string
        // comparison decides.
        char* a = realpath(in.c_str(), nullptr);
        char* b = realpath(outPath.c_str(), nullptr);
        bool same = in == outPath || (a && b && !std::strcmp(a, b));
        std::free(a);
        std::free(b);
        if (!same) {
            Job job;
            job.stop = &stop_;
            r = run(job, in, outPath);
            // The temporary file is in the output's folder, so this is a rename within one file
            // system that replaces an older output in one step. An existing output is left alone
            // until the new one is complete.
            if (r == RDVE_OK && std::rename(job.out.path().c_str(), outPath.c_str()) != 0) {
                std::remove(job.out.path().c_str());
                r = RDVE_E_IO;
            }
        }
    }
    if (r == RDVE_OK && stop_.flag.load()) {
        // Stopped just as the file was finished: the caller asked for no file.
        std::remove(outPath.c_str());
        r = 0;
    }
    if (r == RDVE_OK)
        progress_.store(100.0, std::memory_order_release);
    state_.store(2);
    return r;
}

// Beside the copy, under the name the editor gives all its temporaries
// (".zvedit-tmp-<process>-<6 letters>-<name>.zvpart"): a copy cut off by a kill is then known
// to the start-up clean-up as the editor's, and removed.
std::string ReverseEncoder::partialPathFor(const std::string& outPath) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t slash = outPath.rfind('/');
    // For "/a.mp4" the folder is empty, and the "/" added below makes the path start at the root
    // again.
    const std::string folder = slash == std::string::npos ? std::string(".") : outPath.substr(0, slash);
    // Cutting the name at 80 bytes leaves room for the prefix and suffix within the usual 255-byte
    // limit on file names.
    const std::string name = (slash == std::string::npos ? outPath : outPath.substr(slash + 1)).substr(0, 80);
    std::string tag;
    std::random_device random;
    for (int i = 0; i < 6; ++i) {
        // The size of the array includes the terminating zero, which must not be picked.
        tag += letters[random() % (sizeof letters - 1)];
    }
    return folder + "/.zvedit-tmp-" + std::to_string(::getpid()) + "-" + tag + "-" + name + ".zvpart";
}

// The order of the steps matters: the scan decides which streams exist, the encoders need the open
// output context and add their streams to it, and the header can be written only when all streams
// are in place.
int ReverseEncoder::run(Job& j, const std::string& in, const std::string& outPath) {
    int r = openInputs(j, in);
    if (r != RDVE_OK)
        return r;
    r = prescan(j);
    if (r != RDVE_OK || j.stopped())
        return j.stopped() ? 0 : r;
    if (j.asi >= 0) // the picture's demuxer need not hand over the sound any more
        j.vin->streams[j.asi]->discard = AVDISCARD_ALL;

    if (j.out.open(partialPathFor(outPath), "mp4") < 0)
        return RDVE_E_IO;
    if (j.vsi >= 0 && (r = openVideoEncoder(j)) != RDVE_OK)
        return r;
    if (j.asi >= 0 && (r = openAudioEncoder(j)) != RDVE_OK)
        return r;
    if (avformat_write_header(j.out.ctx(), nullptr) < 0)
        return RDVE_E_IO;
    j.out.headerWritten = true;

    // With both streams, the picture counts for 85% of the progress. All pictures done and 40% of
    // the sound gives 98 * (0.85 + 0.15 * 0.4), about 89. The last points are left for encode(),
    // which sets 100 once the file has its final name.
    const double vShare = j.vsi >= 0 ? (j.asi >= 0 ? 0.85 : 1.0) : 0.0;
    auto report = [&]() {
        double v = j.vsi >= 0 ? double(j.framesDone) / double(j.vpts.size()) : 0.0;
        double span = double(std::max<int64_t>(1, j.endUs - (j.asi >= 0 ? std::min(j.aStartUs, j.endUs) : 0)));
        double a = j.asi >= 0 ? std::min(1.0, double(j.aQueuedUs) / span) : 0.0;
        double p = 98.0 * (vShare * v + (1.0 - vShare) * a);
        progress_.store(std::min(p, 98.5), std::memory_order_release);
    };

    // Sound: silence first when the picture outlasts it, then chunks from the end backwards.
    int64_t aCursor = INT64_MAX; // source sample where the next (earlier) chunk ends
    bool aDone = j.asi < 0;
    int64_t aStartSample = 0;
    if (!aDone) {
        aStartSample = av_rescale_q(j.aStartUs, kUs, AVRational{1, j.srcRate});
        // If the picture ends at 10 s and the sound at 9 s, the reversed copy opens with 1 s of
        // silence, 48000 samples at 48 kHz.
        int64_t pad = av_rescale_q(j.endUs - j.aEndUs, kUs, AVRational{1, j.srcRate});
        if (pad > 0 && (r = queueSound(j, nullptr, pad)) != RDVE_OK)
            return r;
    }
    // Queues chunks until the sound reaches outUs or runs out. For 5 s at 48 kHz, the chunks start
    // at samples 144000 and 48000, and the third, whose start would be -48000, is the last and has
    // an open start.
    auto soundUntil = [&](int64_t outUs) -> int {
        while (!aDone && j.aQueuedUs < outUs) {
            if (j.stopped())
                return 0;
            // The first chunk keeps an open end, so samples past the end estimated from the
            // packets are still included; the estimate just places its start.
            int64_t end = aCursor == INT64_MAX ? av_rescale_q(j.aEndUs, kUs, AVRational{1, j.srcRate}) : aCursor;
            int64_t a0 = end - av_rescale_q(kAudioChunkUs, kUs, AVRational{1, j.srcRate});
            bool last = a0 <= aStartSample;
            int rr = reverseSoundChunk(j, last ? INT64_MIN : a0, aCursor);
            if (rr != RDVE_OK)
                return rr;
            aCursor = a0;
            aDone = last;
            report();
        }
        return RDVE_OK;
    };

    if (j.vsi >= 0) {
        const AVRational tb = j.vst->time_base;
        // A failed size calculation returns a negative number, which must not become the divisor
        // below.
        const int frameBytes = std::max(
            1, av_image_get_buffer_size(j.vdec->pix_fmt == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : j.vdec->pix_fmt,
                                        j.vdec->width, j.vdec->height, 1));
        // How many decoded pictures may be held at once. A 1080p 4:2:0 picture takes 3110400
        // bytes, so a budget of 100 MB would allow 32. At least 2 are allowed whatever the budget.
        const size_t maxFrames = std::clamp<size_t>(budget_ / size_t(frameBytes), 2, 4096);
        const int64_t oneSecond = av_rescale_q(1, AVRational{1, 1}, tb);
        std::vector<ff::FramePtr> held;
        for (size_t s = j.segs.size(); s-- > 0;) {
            const Segment& seg = j.segs[s];
            // Split a long group of pictures into pieces that fit the budget, last piece first.
            for (size_t hi = seg.last; hi > seg.first;) {
                // With a limit of 100, a segment of 250 pictures is taken as [150, 250), [50, 150)
                // and [0, 50). Each piece seeks to the same key frame and decodes from there
                // again, trading time for memory.
                size_t lo = hi - std::min(hi - seg.first, maxFrames);
                int64_t startPts = j.vpts[lo];
                int64_t endBound = hi < j.vpts.size() ? j.vpts[hi] : INT64_MAX;
                int64_t seekTs = seg.seekTs;
                // Each retry seeks further back, by 1, 2, 4 and then 8 seconds, for files where
                // the seek lands too late.
                for (int attempt = 0; attempt < 5; ++attempt) {
                    // Pictures kept by a failed attempt would otherwise be encoded twice.
                    held.clear();
                    if (av_seek_frame(j.vin.get(), j.vsi, seekTs, AVSEEK_FLAG_BACKWARD) < 0 &&
                        avformat_seek_file(j.vin.get(), j.vsi, INT64_MIN, seekTs, seekTs, 0) < 0)
                        return j.stopped() ? 0 : RDVE_E_IO;
                    avcodec_flush_buffers(j.vdec.get());
                    bool eof = false;
                    int64_t firstPts = AV_NOPTS_VALUE;
                    // Pictures before the piece are decoded only when others refer to them.
                    auto skipBefore = [&](const AVPacket* p) {
                        ff::skipIfEndsBefore(j.vdec.get(), p, startPts);
                        return true;
                    };
                    for (;;) {
                        if (j.stopped())
                            return 0;
                        AVFrame* f = j.frame.get();
                        int err = ff::receiveFrame(j.vin.get(), j.vdec.get(), j.vsi, j.pkt.get(), f, eof, skipBefore);
                        if (err == AVERROR_EOF)
                            break;
                        if (err < 0)
                            return j.stopped() ? 0 : RDVE_E_IO;
                        int64_t pts = framePts(f);
                        if (firstPts == AV_NOPTS_VALUE)
                            firstPts = pts;
                        // The decoder outputs pictures in presentation order, so the first one
                        // past the piece ends the decoding.
                        if (pts != AV_NOPTS_VALUE && pts >= endBound) {
                            av_frame_unref(f);
                            break;
                        }
                        if (pts != AV_NOPTS_VALUE && pts >= startPts && held.size() < hi - lo) {
                            ff::FramePtr keep = ff::makeFrame();
                            // Moves the buffers without copying pixels and leaves f empty for the
                            // next picture.
                            av_frame_move_ref(keep.get(), f);
                            keep->pts = pts;
                            held.push_back(std::move(keep));
                        }
                        av_frame_unref(f);
                    }
                    // Landed after the piece's start (a key frame's decode time misled the seek).
                    if (firstPts != AV_NOPTS_VALUE && firstPts > startPts && seekTs > j.vpts.front()) {
                        seekTs = std::min(seekTs, firstPts) - (oneSecond << attempt);
                        continue;
                    }
                    break;
                }
                // Restores normal decoding in case skipBefore left a higher skip level on the
                // decoder.
                j.vdec->skip_frame = AVDISCARD_DEFAULT;
                stats_.videoChunks++;
                stats_.maxFramesHeld = std::max(stats_.maxFramesHeld, int(held.size()));

                // Encode last-first: a picture shown over [p, next) lands at [end - next, end - p).
                int64_t next = hi < j.vpts.size() ? j.vpts[hi] : j.vEndTs; // start of the picture after
                for (size_t i = held.size(); i-- > 0;) {
                    if (j.stopped())
                        return 0;
                    AVFrame* f = held[i].get();
                    // With pictures at 0, 40 and 80 and an end of 120, the picture at 80 goes to
                    // 0, the one at 40 to 40 and the one at 0 to 80. Each one keeps its own
                    // display time, even at an uneven frame rate.
                    int64_t outPts = j.endTsV - next;
                    // Has to be read before f->pts is overwritten with the output time below.
                    next = f->pts;
                    // Encoder and muxer need strictly rising times, so a collision is moved on by
                    // one tick.
                    if (outPts <= j.lastVideoPts)
                        outPts = j.lastVideoPts + 1;
                    j.lastVideoPts = outPts;
                    ff::FramePtr conv;
                    AVPixelFormat fmt = ff::unJ(AVPixelFormat(f->format));
                    if (fmt == AV_PIX_FMT_YUV420P && f->width == j.venc->width && f->height == j.venc->height) {
                        f->format = AV_PIX_FMT_YUV420P; // a "J" frame is the same layout
                    } else {
                        conv = ff::makeFrame();
                        conv->format = AV_PIX_FMT_YUV420P;
                        conv->width = j.venc->width;
                        conv->height = j.venc->height;
                        if (av_frame_get_buffer(conv.get(), 0) < 0)
                            return RDVE_E_STATE;
                        // sws_getCachedContext() either returns the context it is given or frees
                        // it and makes a new one. Ownership is therefore released first, to avoid
                        // a double free.
                        j.sws.reset(sws_getCachedContext(j.sws.release(), f->width, f->height, fmt, conv->width,
                                                         conv->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                                         nullptr, nullptr));
                        if (!j.sws)
                            return RDVE_E_UNSUPPORTED;
                        sws_scale(j.sws.get(), f->data, f->linesize, 0, f->height, conv->data, conv->linesize);
                        av_frame_copy_props(conv.get(), f);
                        f = conv.get();
                    }
                    // Set after the properties are copied, since that copy brings along the source
                    // time.
                    f->pts = outPts;
                    // Clears the source's picture type, so the encoder places its own key frames
                    // and doesn't repeat the old pattern.
                    f->pict_type = AV_PICTURE_TYPE_NONE;
                    f->key_frame = 0;
                    if (avcodec_send_frame(j.venc.get(), f) < 0 ||
                        ff::writePackets(j.venc.get(), j.out.ctx(), j.vost, j.opkt.get()) < 0)
                        return j.stopped() ? 0 : RDVE_E_IO;
                    // Gives the picture back as soon as the encoder has it, so memory falls while
                    // the piece is written.
                    held[i].reset();
                    ++j.framesDone;
                    stats_.framesWritten++;
                    report();
                }
                held.clear();
                // Keep the sound level with the picture written so far.
                int64_t outUs = j.endUs - av_rescale_q(startPts, tb, kUs);
                if ((r = soundUntil(outUs)) != RDVE_OK)
                    return r;
                hi = lo;
            }
        }
        // A null frame makes the encoder hand over the pictures it still holds for reordering and
        // lookahead.
        if (avcodec_send_frame(j.venc.get(), nullptr) < 0 ||
            ff::writePackets(j.venc.get(), j.out.ctx(), j.vost, j.opkt.get()) < 0)
            return RDVE_E_IO;
    }
    // Queues the sound that is left, which for a file without picture is all of it. No output time
    // reaches INT64_MAX, so the loop ends when the first chunk of the source is done.
    if ((r = soundUntil(INT64_MAX)) != RDVE_OK)
        return r;
    if (j.asi >= 0) {
        // What the rate converter still holds, the last partial frame, the encoder's delay.
        if (j.swrRate && ff::convertToFifo(j.swrRate.get(), j.aenc.get(), j.fifo.get(), nullptr, 0) < 0)
            return RDVE_E_STATE;
        if ((r = encodeQueued(j, true)) != RDVE_OK)
            return r;
        stats_.samplesWritten = j.aOutSamples;
    }
    // Last check before the file is completed; a stop that arrives later is handled in encode(),
    // which deletes the output.
    if (j.stopped())
        return 0;
    if (j.out.finish() < 0)
        return RDVE_E_IO;
    return RDVE_OK;
}

} // namespace zv::engine

using zv::engine::Kind;
using zv::engine::Registry;
using zv::engine::ReverseEncoder;

// The returned pointer shares ownership, so the encoder outlives the call even if its handle is
// closed meanwhile. It is null for a dead handle or one of another kind, and the callers test for
// that.
static std::shared_ptr<ReverseEncoder> reverseOf(RDVE_REVERSE r) {
    return Registry::instance().get<ReverseEncoder>(r, Kind::Reverse);
}

extern "C" RDVE_REVERSE rdVEMediaReverseCreate(void) {
    return Registry::instance().add(Kind::Reverse, std::make_shared<ReverseEncoder>());
}

extern "C" int32_t rdVEMediaReverseSetInputFile(RDVE_REVERSE r, const char* path) {
    auto e = reverseOf(r);
    return e ? e->setInputFile(path) : RDVE_E_HANDLE;
}

extern "C" int32_t rdVEMediaReverseSetOutputPath(RDVE_REVERSE r, const char* path) {
    auto e = reverseOf(r);
    return e ? e->setOutputPath(path) : RDVE_E_HANDLE;
}

extern "C" int32_t rdVEMediaReverseEncode(RDVE_REVERSE r) {
    // The shared pointer keeps the encoder alive while Close runs on another thread.
    auto e = reverseOf(r);
    return e ? e->encode() : RDVE_E_HANDLE;
}

// May be polled from another thread while Encode blocks its own. A dead handle reads as 0.0, the
// same as an encode that has not advanced.
extern "C" double rdVEMediaReverseGetProgress(RDVE_REVERSE r) {
    auto e = reverseOf(r);
    return e ? e->progress() : 0.0;
}

extern "C" int32_t rdVEMediaReverseStop(RDVE_REVERSE r) {
    auto e = reverseOf(r);
    if (!e)
        return RDVE_E_HANDLE;
    e->stop();
    return RDVE_OK;
}

extern "C" int32_t rdVEMediaReverseClose(RDVE_REVERSE r) {
    // Frees the handle at once; a running encode is told to stop and frees the encoder when it
    // returns, so Close never waits for it.
    auto obj = Registry::instance().remove(r, Kind::Reverse);
    if (!obj)
        return RDVE_E_HANDLE;
    // The handle is already gone, so no new call can reach the encoder through it. An encode that
    // has not started is marked finished and will not run.
    std::static_pointer_cast<ReverseEncoder>(obj)->stop();
    return RDVE_OK;
}
