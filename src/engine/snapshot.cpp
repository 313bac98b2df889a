#include "snapshot.h"

#include "rdve.h"
#include "rdve_diag.h"
#include "registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace zv::engine {

namespace {

constexpr int kMaxSide = 16384;
std::atomic<int> g_liveReaders{0}; // readers open in the process
std::atomic<int64_t> g_picturesDecoded{0}; // packets readers have given their decoders

} // namespace

SnapshotReader::SnapshotReader() {
    g_liveReaders.fetch_add(1, std::memory_order_relaxed);
}

SnapshotReader::~SnapshotReader() {
    g_liveReaders.fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<SnapshotReader> SnapshotReader::open(const char* path) {
    std::shared_ptr<SnapshotReader> r(new SnapshotReader());
    if (ff::openInput(path, r->fmt_) < 0)
        return nullptr;
    AVFormatContext* ic = r->fmt_.get();
    bool stillFormat = ff::isPictureFormat(ic->iformat);
    int si = ff::pickVideoStream(ic, true);
    // Container headers usually give the decoder all it needs; only ask for stream info when not.
    if (stillFormat || si < 0 || ic->streams[si]->codecpar->width <= 0) {
        if (avformat_find_stream_info(ic, nullptr) < 0)
            return nullptr;
        si = ff::pickVideoStream(ic, true);
    }
    if (si < 0)
        return nullptr;
    AVStream* st = ic->streams[si];
    r->streamIndex_ = si;
    r->tb_ = st->time_base;
    r->startTs_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    r->still_ = (stillFormat && !ff::isAnimatedPicture(ic, st)) || ff::isAttachedPic(st);
    r->rotation_ = ff::streamRotation(st);
    // Only the chosen stream's packets are wanted: the demuxer skips the others cheaply.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = int(i) == si ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // Frame threads cost CPU (frames in flight past the target are thrown away after each seek):
    // a reader alone gets up to four for speed; readers that run together share the cores.
    int live = g_liveReaders.load(std::memory_order_relaxed);
    int threads = r->still_ ? 1 : std::max(1, std::min(4, ff::decoderThreads(64) / std::max(1, live)));
    if (ff::openDecoder(st, r->dec_, threads) < 0)
        return nullptr;
    r->pkt_ = ff::makePacket();
    r->cur_ = ff::makeFrame();
    r->next_ = ff::makeFrame();
    r->tmp_ = ff::makeFrame();
    if (!r->pkt_ || !r->cur_ || !r->next_ || !r->tmp_)
        return nullptr;
    int w = st->codecpar->width, h = st->codecpar->height;
    if (r->still_ && r->decodeStill() < 0) // frees the demuxer: st is gone after this
        return nullptr;
    if (r->still_) {
        w = r->cur_->width;
        h = r->cur_->height;
    }
    if (w <= 0 || h <= 0)
        return nullptr;
    bool quarter = r->rotation_ == 90 || r->rotation_ == 270;
    r->dispW_ = quarter ? h : w;
    r->dispH_ = quarter ? w : h;
    return r;
}

int SnapshotReader::decodeStill() {
    AVStream* st = fmt_->streams[streamIndex_];
    int err = 0;
    if (ff::isAttachedPic(st)) {
        if (st->attached_pic.size <= 0)
            return AVERROR_INVALIDDATA;
        err = avcodec_send_packet(dec_.get(), &st->attached_pic);
        if (err < 0)
            return err;
        avcodec_send_packet(dec_.get(), nullptr);
        err = avcodec_receive_frame(dec_.get(), cur_.get());
    } else {
        err = nextFrame(cur_.get(), INT64_MAX);
    }
    if (err < 0)
        return err;
    haveCur_ = true;
    // The picture stays decoded; the demuxer and decoder are not needed any more.
    dec_.reset();
    fmt_.reset();
    return 0;
}

int SnapshotReader::seekTo(int64_t ts) {
    ++seeks_;
    int err = av_seek_frame(fmt_.get(), streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    if (err < 0)
        err = avformat_seek_file(fmt_.get(), streamIndex_, INT64_MIN, ts, ts, 0);
    if (err < 0)
        return err;
    avcodec_flush_buffers(dec_.get());
    haveCur_ = haveNext_ = false;
    eof_ = false;
    lastPktDts_ = AV_NOPTS_VALUE;
    positioned_ = true;
    return 0;
}

int SnapshotReader::nextFrame(AVFrame* out, int64_t target, bool keyOnly) {
    AVCodecContext* dec = dec_.get();
    bool keySent = false;
    int err = ff::receiveFrame(fmt_.get(), dec, streamIndex_, pkt_.get(), out, eof_, [&](const AVPacket* p) {
        // A key frame's picture alone: once it is in, the decoder gives it out without the pictures
        // its frame threads would decode after it.
        if (keyOnly && keySent)
            return false;
        keySent = keySent || (p->flags & AV_PKT_FLAG_KEY) != 0;
        ff::skipIfEndsBefore(dec, p, target);
        if (p->dts != AV_NOPTS_VALUE)
            lastPktDts_ = p->dts;
        ++packetsDecoded_;
        g_picturesDecoded.fetch_add(1, std::memory_order_relaxed);
        return true;
    });
    if (err == 0)
        ++decoded_;
    return err;
}

static int64_t framePts(const AVFrame* f) {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

int SnapshotReader::frameAt(int64_t target, bool exact) {
    AVStream* st = fmt_->streams[streamIndex_];
    // The key frame asked for last time: thumbnails of one stretch of a long GOP share it.
    const int64_t key = exact ? AV_NOPTS_VALUE : ff::indexedKeyFrameAtOrBefore(st, target);
    if (!exact && haveCur_ && key != AV_NOPTS_VALUE && key == curKey_)
        return 0;
    curKey_ = AV_NOPTS_VALUE;
    // Already shown, or between the frame shown and the one decoded after it.
    if (haveCur_ && curPts_ != AV_NOPTS_VALUE && curPts_ <= target) {
        if (haveNext_ && framePts(next_.get()) > target)
            return 0;
        if (!haveNext_ && eof_) // the last frame of the file
            return 0;
    }
    if (haveCur_ && curPts_ == target)
        return 0;

    // Go on decoding from where we are when no key frame lies between here and the target.
    bool forward = false;
    if (exact && positioned_ && haveCur_ && curPts_ != AV_NOPTS_VALUE && target > curPts_) {
        const int64_t key = ff::indexedKeyFrameAtOrBefore(st, target);
        if (key != AV_NOPTS_VALUE) {
            int64_t here = lastPktDts_ != AV_NOPTS_VALUE ? lastPktDts_ : curPts_;
            forward = key <= here;
        } else {
            forward = av_rescale_q(target - curPts_, tb_, AVRational{1, 1000}) < 2000;
        }
    }

    int64_t seekTs = target;
    const int64_t oneSecond = av_rescale_q(1, AVRational{1, 1}, tb_);
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool sought = false;
        if (!forward) {
            int err = seekTo(seekTs);
            if (err < 0)
                return RDVE_E_IO;
            sought = true;
        }
        forward = false;
        int64_t firstPts = AV_NOPTS_VALUE;
        for (;;) {
            AVFrame* f;
            if (haveNext_) {
                f = next_.get();
            } else {
                int err = nextFrame(tmp_.get(), exact ? target : INT64_MAX, !exact);
                if (err == AVERROR_EOF)
                    break;
                if (err < 0)
                    return RDVE_E_IO;
                f = tmp_.get();
            }
            int64_t pts = framePts(f);
            if (pts == AV_NOPTS_VALUE)
                pts = haveCur_ && curPts_ != AV_NOPTS_VALUE ? curPts_ + 1 : startTs_;
            if (firstPts == AV_NOPTS_VALUE)
                firstPts = pts;
            if (!exact || pts <= target || !haveCur_) {
                av_frame_unref(cur_.get());
                av_frame_move_ref(cur_.get(), f);
                haveCur_ = true;
                haveNext_ = false;
                curPts_ = pts;
                if (!exact || pts > target)
                    break;
                continue;
            }
            // The first frame after the target: keep it for a later, later call.
            if (f != next_.get()) {
                av_frame_unref(next_.get());
                av_frame_move_ref(next_.get(), f);
            }
            haveNext_ = true;
            break;
        }
        if (!haveCur_)
            return RDVE_E_IO;
        if (!exact) {
            // The decoder was drained after the key frame: the next picture starts from a seek.
            positioned_ = false;
            eof_ = false;
            haveNext_ = false;
            curKey_ = key;
            return 0;
        }
        // A seek that landed after the target (key frame times are decode times in some
        // containers): go back further and decode again.
        if (exact && sought && firstPts > target && target > startTs_ && seekTs > startTs_) {
            seekTs = std::max(startTs_, std::min(seekTs, firstPts) - (oneSecond << attempt));
            continue;
        }
        return 0;
    }
    return 0;
}

namespace {

// An interlaced frame's two fields come from different moments: blend each line with its
// neighbours (1-2-1 down the column) so that moving edges show no combs. 8-bit planar only;
// false leaves the frame to be shown as it is.
bool blendFields(const AVFrame* f, AVFrame* out) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
        d->comp[0].depth != 8)
        return false;
    av_frame_unref(out);
    out->format = f->format;
    out->width = f->width;
    out->height = f->height;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_copy_props(out, f) < 0)
        return false;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const int h = p == 0 || p == 3 ? f->height : AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
        const int w = p == 0 || p == 3 ? f->width : AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
        for (int y = 0; y < h; ++y) {
            const uint8_t* up = f->data[p] + size_t(std::max(0, y - 1)) * f->linesize[p];
            const uint8_t* mid = f->data[p] + size_t(y) * f->linesize[p];
            const uint8_t* down = f->data[p] + size_t(std::min(h - 1, y + 1)) * f->linesize[p];
            uint8_t* o = out->data[p] + size_t(y) * out->linesize[p];
            for (int x = 0; x < w; ++x)
                o[x] = uint8_t((up[x] + 2 * mid[x] + down[x] + 2) >> 2);
        }
    }
    return true;
}

} // namespace

int SnapshotReader::render(const AVFrame* f, int width, int height, uint8_t* buffer) {
    if (f->interlaced_frame) {
        if (!woven_)
            woven_ = ff::makeFrame();
        if (woven_ && blendFields(f, woven_.get()))
            f = woven_.get();
    }
    bool quarter = rotation_ == 90 || rotation_ == 270;
    int sw = quarter ? height : width;
    int sh = quarter ? width : height;
    AVPixelFormat srcFmt = ff::unJ(AVPixelFormat(f->format));
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFmt);
    // A video matrix belongs to YUV only: RGB pictures pass through (full range, no matrix).
    const bool rgb = desc && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
    int cs = rgb ? SWS_CS_DEFAULT : ff::swsColorspace(f);
    int full = rgb || ff::isFullRange(f) ? 1 : 0;
    int key[6] = {f->width, f->height, int(srcFmt), sw, sh, cs * 2 + full};
    if (!sws_ || std::memcmp(key, swsKey_, sizeof key) != 0) {
        sws_.reset(sws_getContext(f->width, f->height, srcFmt, sw, sh, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
        if (!sws_)
            return RDVE_E_UNSUPPORTED;
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(cs), full, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        std::memcpy(swsKey_, key, sizeof key);
    }
    uint8_t* dst = buffer;
    if (rotation_ != 0) {
        size_t need = size_t(sw) * sh * 4;
        if (rotBufSize_ < need) {
            rotBuf_.reset(new (std::nothrow) uint8_t[need]);
            rotBufSize_ = rotBuf_ ? need : 0;
            if (!rotBuf_)
                return RDVE_E_STATE;
        }
        dst = rotBuf_.get();
    }
    uint8_t* dstData[4] = {dst, nullptr, nullptr, nullptr};
    int dstLines[4] = {sw * 4, 0, 0, 0};
    if (sws_scale(sws_.get(), f->data, f->linesize, 0, f->height, dstData, dstLines) <= 0)
        return RDVE_E_UNSUPPORTED;

    const uint32_t* src = reinterpret_cast<const uint32_t*>(dst);
    uint32_t* out = reinterpret_cast<uint32_t*>(buffer);
    if (rotation_ == 90) { // out(x, y) = src(y, sh - 1 - x), src is sw = height wide
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[size_t(y) * width + x] = src[size_t(sh - 1 - x) * sw + y];
    } else if (rotation_ == 270) { // out(x, y) = src(sw - 1 - y, x)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[size_t(y) * width + x] = src[size_t(x) * sw + (sw - 1 - y)];
    } else if (rotation_ == 180) {
        size_t n = size_t(width) * height;
        for (size_t i = 0; i < n; ++i)
            out[i] = src[n - 1 - i];
    }
    // The source's own transparency; opaque for sources without it.
    if (!alpha) {
        size_t n = size_t(width) * height;
        for (size_t i = 0; i < n; ++i)
            buffer[i * 4 + 3] = 255;
    }
    return RDVE_OK;
}

int SnapshotReader::bgra(int mode, int64_t timeUs, int width, int height, uint8_t* buffer) {
    if (!buffer || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!still_) {
        if (timeUs < 0)
            timeUs = 0;
        int64_t target = startTs_ + av_rescale_q(timeUs, AVRational{1, 1000000}, tb_);
        int err = frameAt(target, mode != 0);
        if (err < 0)
            return err;
    }
    if (!haveCur_)
        return RDVE_E_IO;
    return render(cur_.get(), width, height, buffer);
}

} // namespace zv::engine

using zv::engine::Kind;
using zv::engine::Registry;
using zv::engine::SnapshotReader;

extern "C" RDVE_SNAPSHOT rdVEMediaSnapshotOpen(const char* path) {
    auto r = SnapshotReader::open(path);
    return r ? Registry::instance().add(Kind::Snapshot, r) : nullptr;
}

extern "C" int32_t rdVEMediaSnapshotBGRA(RDVE_SNAPSHOT s, int32_t mode, int64_t timeUs, int32_t width, int32_t height,
                                         uint8_t* buffer) {
    auto r = Registry::instance().get<SnapshotReader>(s, Kind::Snapshot);
    if (!r)
        return RDVE_E_HANDLE;
    return r->bgra(mode, timeUs, width, height, buffer);
}

extern "C" int64_t rdVEDiagSnapshotPicturesDecoded(void) {
    return zv::engine::g_picturesDecoded.load(std::memory_order_relaxed);
}

extern "C" int32_t rdVEMediaSnapshotClose(RDVE_SNAPSHOT s) {
    // A call still running on another thread keeps the reader alive until it returns.
    return Registry::instance().remove(s, Kind::Snapshot) ? RDVE_OK : RDVE_E_HANDLE;
}
