/*
 * Reads a media file's container and codec parameters through libavformat and reduces them to one
 * plain record, which the exported C entry point then copies into the caller's structures.
 * probeMedia opens the input, reads further into it only when the header is not enough, picks one
 * picture and one sound stream, and derives duration, orientation, aspect and rates from them. It
 * keeps no state between calls, and the input is held by a local owner, so each early return
 * releases it.
 */
#include "probe.h"

#include "media_ff.h"
#include "rdve.h"

#include <algorithm>
#include <cstring>

namespace zv::engine {

namespace {

double rationalOr0(AVRational r) {
    // FFmpeg marks an unknown rate as 0/0 or 0/1; testing both terms avoids a division by zero.
    return (r.num > 0 && r.den > 0) ? av_q2d(r) : 0.0;
}

} // namespace

int probeMedia(const char* path, ProbeInfo& out) {
    out = ProbeInfo{};
    if (!path || !*path)
        return RDVE_E_ARG;
    ff::InputPtr ic;
    if (ff::openInput(path, ic) < 0)
        return RDVE_E_IO;
    bool picture = ff::isPictureFormat(ic->iformat);
    // FFmpeg's tty demuxer accepts plain text and presents it as video, so without this check a
    // text file would probe as a clip.
    if (!std::strcmp(ic->iformat->name, "tty"))
        return RDVE_E_IO;
    if (!ff::headerIsEnough(ic.get(), picture)) {
        if (avformat_find_stream_info(ic.get(), nullptr) < 0)
            return RDVE_E_IO;
    }

    // The picture stream: a real video stream first, cover art only when there is none.
    int vi = ff::pickVideoStream(ic.get(), true);
    // A stream without dimensions counts as no picture, which also keeps the aspect divisions
    // below away from zero.
    const AVStream* vs = vi >= 0 && ic->streams[vi]->codecpar->width > 0 && ic->streams[vi]->codecpar->height > 0
                             ? ic->streams[vi]
                             : nullptr;
    const AVStream* as = nullptr;
    for (unsigned i = 0; i < ic->nb_streams && !as; ++i) {
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id != AV_CODEC_ID_NONE &&
            par->ch_layout.nb_channels > 0)
            as = ic->streams[i];
    }
    if (!vs && !as)
        return RDVE_E_IO;
    if (picture && ff::isAnimatedPicture(ic.get(), vs))
        picture = false; // played as a clip, as the graph does

    // Past the last error return: on failure the caller's record holds only its defaults.
    out.streams = int(ic->nb_streams);
    out.isPicture = picture;
    if (!picture) {
        int64_t d = ic->duration;
        if (d == AV_NOPTS_VALUE || d <= 0) {
            d = 0;
            for (unsigned i = 0; i < ic->nb_streams; ++i) {
                const AVStream* st = ic->streams[i];
                // With no container duration the longest stream decides: 900000 ticks at 1/90000
                // become 10000000 microseconds.
                if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                    d = std::max(d, av_rescale_q(st->duration, st->time_base, AVRational{1, 1000000}));
            }
        }
        out.durationUs = d;
    }

    if (as) {
        const AVCodecParameters* par = as->codecpar;
        out.audio.codec = avcodec_get_name(par->codec_id);
        out.audio.channels = par->ch_layout.nb_channels;
        out.audio.sampleRate = par->sample_rate;
        out.audio.bitRate = int(std::clamp<int64_t>(par->bit_rate, 0, INT32_MAX));
    }
    if (vs) {
        const AVCodecParameters* par = vs->codecpar;
        auto& v = out.video;
        v.codec = avcodec_get_name(par->codec_id);
        v.coverArt = ff::isAttachedPic(vs);
        v.codedWidth = par->width;
        v.codedHeight = par->height;
        v.rotation = ff::streamRotation(vs);
        AVRational sar = av_guess_sample_aspect_ratio(ic.get(), const_cast<AVStream*>(vs), nullptr);
        // An unknown sample aspect is taken as square pixels. For 720x576 at 16:15, dar is
        // 768/576, about 1.333.
        double sarv = (sar.num > 0 && sar.den > 0) ? av_q2d(sar) : 1.0;
        double dar = par->width * sarv / par->height;
        // A quarter turn swaps the sides and inverts the aspect: 1920x1080 with square pixels
        // becomes 1080x1920, dar 0.5625.
        if (v.rotation == 90 || v.rotation == 270) {
            v.width = par->height;
            v.height = par->width;
            dar = 1.0 / dar;
        } else {
            v.width = par->width;
            v.height = par->height;
        }
        v.dar = dar;
        if (!picture && !v.coverArt) {
            v.fps = rationalOr0(vs->avg_frame_rate);
            // An average rate that is missing or above 1000 gives way to r_frame_rate; if that is
            // above 1000 too, fps is reported as 0, meaning unknown.
            if (v.fps <= 0 || v.fps > 1000)
                v.fps = rationalOr0(vs->r_frame_rate);
            if (v.fps > 1000)
                v.fps = 0;
        }
        int64_t br = par->bit_rate;
        // Estimates a missing video rate as the container total less the chosen sound stream:
        // 5000000 - 128000 gives 4872000. Other streams and container overhead stay in the figure.
        if (br <= 0 && !picture && !v.coverArt && ic->bit_rate > 0)
            br = std::max<int64_t>(0, ic->bit_rate - (as ? as->codecpar->bit_rate : 0));
        v.bitRate = int(std::clamp<int64_t>(br, 0, INT32_MAX));
    }
    return RDVE_OK;
}

} // namespace zv::engine

using zv::engine::ProbeInfo;

void zv::engine::copyCodecName(char (&dst)[64], const std::string& src) {
    size_t n = std::min(src.size(), sizeof dst - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Each output pointer may be null to skip that part. On an error code none of them is written.
extern "C" int32_t rdVEGetMediaInfoLite(const char* path, int64_t* durationUs, RDVE_AUDIO_INFO* audio,
                                        RDVE_VIDEO_INFO* video) {
    ProbeInfo info;
    int r = zv::engine::probeMedia(path, info);
    if (r != RDVE_OK)
        return r;
    if (durationUs)
        *durationUs = info.durationUs;
    if (audio) {
        *audio = RDVE_AUDIO_INFO{};
        // Zero channels means no sound was found, so the record stays cleared; width plays the
        // same role for video below.
        if (info.audio.channels > 0) {
            zv::engine::copyCodecName(audio->codecName, info.audio.codec);
            audio->channels = info.audio.channels;
            audio->bitRate = info.audio.bitRate;
            audio->sampleRate = info.audio.sampleRate;
        }
    }
    if (video) {
        *video = RDVE_VIDEO_INFO{};
        if (info.video.width > 0) {
            zv::engine::copyCodecName(video->codecName, info.video.codec);
            video->width = info.video.width;
            video->height = info.video.height;
            video->bitRate = info.video.bitRate;
            video->fps = info.video.fps;
            video->dar = info.video.dar;
        }
    }
    return RDVE_OK;
}
