#include "media_ff.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace zv::engine::ff {

OutputFile::~OutputFile() {
    if (created_ && !keep_)
        discard();
    else
        closeIo();
}

int OutputFile::open(const std::string& path, const char* formatName) {
    quietLogs();
    path_ = path;
    int err = avformat_alloc_output_context2(&ctx_, nullptr, formatName, path.c_str());
    if (err < 0 || !ctx_)
        return err < 0 ? err : AVERROR(ENOMEM);
    if (!(ctx_->oformat->flags & AVFMT_NOFILE)) {
        err = avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (err < 0) {
            avformat_free_context(ctx_);
            ctx_ = nullptr;
            return err;
        }
        created_ = true;
    }
    return 0;
}

int OutputFile::finish() {
    if (!ctx_)
        return AVERROR(EINVAL);
    int err = headerWritten ? av_write_trailer(ctx_) : AVERROR(EINVAL);
    if (err >= 0 && ctx_->pb && ctx_->pb->error < 0)
        err = ctx_->pb->error;
    if (err >= 0)
        keep_ = true;
    closeIo();
    return err;
}

void OutputFile::closeIo() {
    if (!ctx_)
        return;
    if (ctx_->pb && !(ctx_->oformat->flags & AVFMT_NOFILE))
        avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
    ctx_ = nullptr;
}

void OutputFile::discard() {
    closeIo();
    if (created_ && !path_.empty())
        std::remove(path_.c_str());
    created_ = false;
}

std::string errorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (const char* lvl = std::getenv("ZV_FFMPEG_LOG"))
            av_log_set_level(std::atoi(lvl));
        else if (av_log_get_level() == AV_LOG_INFO) // FFmpeg's default: nobody chose
            av_log_set_level(AV_LOG_ERROR);
    });
}

namespace {

// The open itself is bounded: a device or a stalled mount must not hold the caller forever.
constexpr auto kOpenLimit = std::chrono::seconds(20);

// Installed on every input for its whole life (its I/O keeps a copy of the callback): the
// caller's interrupt flag, and a deadline while the file is being opened.
struct OpenGuard {
    InterruptFlag* caller;
    std::atomic<std::chrono::steady_clock::rep> deadline;
    static int callback(void* opaque) {
        auto* g = static_cast<OpenGuard*>(opaque);
        return (g->caller && InterruptFlag::callback(g->caller)) ||
               std::chrono::steady_clock::now().time_since_epoch().count() > g->deadline.load();
    }
};

} // namespace

void InputCloser::operator()(AVFormatContext* c) const {
    void* guard = c && c->interrupt_callback.callback == &OpenGuard::callback ? c->interrupt_callback.opaque : nullptr;
    avformat_close_input(&c);
    delete static_cast<OpenGuard*>(guard);
}

bool indexBeyondFile(AVFormatContext* ic) {
    if (!ic->pb || (ic->pb->seekable & AVIO_SEEKABLE_NORMAL) == 0)
        return false;
    int64_t size = avio_size(ic->pb);
    if (size <= 0)
        return false;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        int n = avformat_index_get_entries_count(st);
        if (n <= 0)
            continue;
        const AVIndexEntry* e = avformat_index_get_entry(st, n - 1);
        if (e && e->size > 0 && e->pos >= 0 && e->pos + e->size > size)
            return true;
    }
    return false;
}

int64_t indexedKeyFrameAtOrBefore(AVStream* st, int64_t ts) {
    const int i = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* e = i >= 0 ? avformat_index_get_entry(st, i) : nullptr;
    return e ? e->timestamp : AV_NOPTS_VALUE;
}

int openInput(const char* path, InputPtr& out, InterruptFlag* interrupt) {
    quietLogs();
    if (!path || !*path)
        return AVERROR(EINVAL);
    // A pipe, a device or a directory would block the open (or read forever): only files.
    struct stat sb;
    if (stat(path, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size == 0)
        return AVERROR(EINVAL);
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic)
        return AVERROR(ENOMEM);
    auto* guard = new OpenGuard{interrupt, (std::chrono::steady_clock::now() + kOpenLimit).time_since_epoch().count()};
    ic->interrupt_callback.callback = &OpenGuard::callback;
    ic->interrupt_callback.opaque = guard;
    int err = avformat_open_input(&ic, path, nullptr, nullptr); // frees ic on failure
    if (err < 0) {
        delete guard;
        return err;
    }
    guard->deadline = std::chrono::steady_clock::time_point::max().time_since_epoch().count();
    out.reset(ic);
    // One verdict for every reader: a file cut short before the end of its index is refused.
    if (indexBeyondFile(ic)) {
        out.reset();
        return AVERROR_INVALIDDATA;
    }
    return 0;
}

// FFmpeg's own VP8/VP9 decoders drop the alpha plane that WebM carries beside the picture
// (stickers and overlays); libvpx's decode it.
static const AVCodec* decoderFor(const AVStream* st) {
    const AVCodecID id = st->codecpar->codec_id;
    if (id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9) {
        const AVDictionaryEntry* e = av_dict_get(st->metadata, "alpha_mode", nullptr, 0);
        if (e && std::strcmp(e->value, "1") == 0) {
            if (const AVCodec* withAlpha =
                    avcodec_find_decoder_by_name(id == AV_CODEC_ID_VP9 ? "libvpx-vp9" : "libvpx"))
                return withAlpha;
        }
    }
    return avcodec_find_decoder(id);
}

namespace {

// Picture memory kept across decoders. Each decoder FFmpeg opens makes its own pool of picture
// buffers and zeroes every buffer it adds; those are fresh pages, each of which faults in. A paused
// seek into a source not shown before (a ripple brings one under the playhead) paid more for that
// than for decoding. Buffers come back here when their last picture goes; what waits unused is
// bounded, the oldest going first.
// Large buffers (the planes of an HD picture) are carved from slabs of transparent huge pages: on
// a virtual machine each 4-KB page touched for the first time costs 20-35 us, 16 ms for the planes
// of one 1080p picture (more than decoding it), where one 2-MB page costs about as much as one
// small one. A slab goes back to the system once every buffer carved from it waits unused and
// more than the store keeps waits.
class PictureBuffers {
public:
    static PictureBuffers& instance() {
        static auto* p = new PictureBuffers; // outlives every decoder, also those ended at exit
        return *p;
    }

    AVBufferRef* get(size_t size) {
        uint8_t* data = nullptr;
        {
            std::lock_guard<std::mutex> lk(m_);
            data = takeIdleLocked(size);
            if (!data && size >= kSlabFrom)
                data = carveLocked(size);
        }
        if (!data) {
            data = allocate(size);
            if (!data)
                return nullptr;
            ++made_;
        }
        held_ += int64_t(size);
        AVBufferRef* ref = av_buffer_create(data, size, &PictureBuffers::release,
                                            reinterpret_cast<void*>(static_cast<uintptr_t>(size)), 0);
        if (!ref)
            give(data, size);
        return ref;
    }

    int64_t made() const { return made_.load(); }
    int64_t held() const { return held_.load(); }
    int64_t idle() {
        std::lock_guard<std::mutex> lk(m_);
        return int64_t(idleBytes_);
    }

    static constexpr size_t kAlign = 64; // every SIMD width FFmpeg uses
    // About ten 1080p pictures: what a decoder opening on such a source takes (its frame threads,
    // references and the pictures it keeps). More kept the pictures of every decoder a run of
    // paused seeks had closed.
    static constexpr size_t kIdleMost = 32u << 20;

private:
    static constexpr size_t kSlabFrom = 256u << 10; // smaller buffers come from malloc
    static constexpr size_t kHugePage = 2u << 20;
    static constexpr size_t kSlabBytes = 16u << 20; // at least; rounded up to whole huge pages

    struct Slab {
        uint8_t* base = nullptr;
        size_t bytes = 0, stride = 0;
        int carved = 0, idle = 0; // buffers handed out so far, and of those the ones waiting here
    };

    static void release(void* opaque, uint8_t* data) {
        instance().give(data, static_cast<size_t>(reinterpret_cast<uintptr_t>(opaque)));
    }

    Slab* slabOf(const uint8_t* p) {
        for (Slab& s : slabs_)
            if (p >= s.base && p < s.base + s.bytes)
                return &s;
        return nullptr;
    }

    // An unused buffer of `size`; of several, the one whose slab is the busiest, so that the others
    // empty and can go.
    uint8_t* takeIdleLocked(size_t size) {
        auto best = idle_.end();
        int bestIdle = 0;
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (it->first != size)
                continue;
            const Slab* s = slabOf(it->second);
            const int idle = s ? s->idle : 0;
            if (best == idle_.end() || idle < bestIdle) {
                best = it;
                bestIdle = idle;
                if (idle <= 1)
                    break;
            }
        }
        if (best == idle_.end())
            return nullptr;
        uint8_t* data = best->second;
        if (Slab* s = slabOf(data))
            --s->idle;
        idleBytes_ -= size;
        idle_.erase(best);
        return data;
    }

    // A buffer never used before, from a slab of its size with room left or a new one; null when
    // the system gives no memory (malloc is tried then).
    uint8_t* carveLocked(size_t size) {
        const size_t stride = (size + 4095) & ~size_t(4095);
        Slab* slab = nullptr;
        for (Slab& s : slabs_)
            if (s.stride == stride && size_t(s.carved + 1) * stride <= s.bytes) {
                slab = &s;
                break;
            }
        if (!slab) {
            const size_t count = std::max<size_t>(1, kSlabBytes / stride);
            const size_t bytes = (count * stride + kHugePage - 1) & ~(kHugePage - 1);
            // mapped a huge page larger, then cut to a huge page's alignment
            void* m = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED)
                return nullptr;
            auto* raw = static_cast<uint8_t*>(m);
            auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) &
                                                    ~uintptr_t(kHugePage - 1));
            if (base > raw)
                munmap(raw, size_t(base - raw));
            if (raw + bytes + kHugePage > base + bytes)
                munmap(base + bytes, size_t(raw + bytes + kHugePage - (base + bytes)));
            madvise(base, bytes, MADV_HUGEPAGE); // where the kernel has none, small pages serve
            Slab s;
            s.base = base;
            s.bytes = bytes;
            s.stride = stride;
            slabs_.push_back(s);
            slab = &slabs_.back();
        }
        uint8_t* data = slab->base + size_t(slab->carved) * stride;
        ++slab->carved;
        ++made_;
        return data;
    }

    void give(uint8_t* data, size_t size) {
        held_ -= int64_t(size);
        std::vector<std::pair<size_t, uint8_t*>> drop;
        std::vector<std::pair<uint8_t*, size_t>> unmap;
        {
            std::lock_guard<std::mutex> lk(m_);
            idle_.emplace_back(size, data);
            idleBytes_ += size;
            if (Slab* s = slabOf(data))
                ++s->idle;
            // too much waits: the oldest buffers of their own go, and slabs none of whose buffers is in use
            for (size_t i = 0; idleBytes_ > kIdleMost && i < idle_.size();) {
                Slab* s = slabOf(idle_[i].second);
                if (!s) {
                    idleBytes_ -= idle_[i].first;
                    drop.push_back(idle_[i]);
                    idle_.erase(idle_.begin() + std::ptrdiff_t(i));
                } else if (s->idle == s->carved) {
                    const uint8_t *lo = s->base, *hi = s->base + s->bytes;
                    std::erase_if(idle_, [&](const std::pair<size_t, uint8_t*>& e) {
                        const bool in = e.second >= lo && e.second < hi;
                        if (in)
                            idleBytes_ -= e.first;
                        return in;
                    });
                    unmap.emplace_back(s->base, s->bytes);
                    slabs_.erase(slabs_.begin() + (s - slabs_.data()));
                    i = 0;
                } else {
                    ++i;
                }
            }
        }
        for (const auto& [bytes, d] : drop)
            deallocate(d, bytes);
        for (auto [p, n] : unmap)
            munmap(p, n);
    }

    // Planes past malloc's threshold that no slab holds are mappings of their own, not malloc's:
    // freed into malloc's heaps they stayed resident there (a thread's arena keeps what lies below
    // its top), so the process held the most pictures it ever had at once, more with every core
    // that decoded at the same time. A new mapping is filled in one call: the decoder writes all
    // of it, and fault by fault it cost more (on the build machine a 1080p plane took 10 ms of
    // processor time page by page, 3 ms at once).
    static uint8_t* allocate(size_t size) {
        if (size >= kMapFrom) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        }
        void* p = nullptr;
        return posix_memalign(&p, kAlign, size) == 0 ? static_cast<uint8_t*>(p) : nullptr;
    }
    static void deallocate(uint8_t* data, size_t size) {
        if (size >= kMapFrom)
            munmap(data, size);
        else
            free(data);
    }
    static constexpr size_t kMapFrom = 128u << 10; // malloc's own threshold before it moves

    std::mutex m_;
    std::vector<std::pair<size_t, uint8_t*>> idle_; // oldest first
    size_t idleBytes_ = 0;
    std::vector<Slab> slabs_;
    std::atomic<int64_t> made_{0};
    std::atomic<int64_t> held_{0}; // bytes in pictures not yet given back
};

// A decoder's picture buffers from PictureBuffers, laid out as FFmpeg's own (each plane of a
// line size every plane's alignment divides, with the padding its vector code reads past the end).
// Formats with a palette and hardware frames keep FFmpeg's.
int pooledGetBuffer(AVCodecContext* s, AVFrame* frame, int flags) {
    const auto fmt = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
        frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(s, frame, flags);
    int w = frame->width, h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(s, &w, &h, align);
    int linesize[4] = {};
    for (;;) {
        if (av_image_fill_linesizes(linesize, fmt, w) < 0)
            return avcodec_default_get_buffer2(s, frame, flags);
        bool aligned = true;
        for (int i = 0; i < 4; ++i) {
            const int a = std::max<int>(PictureBuffers::kAlign, align[i]);
            aligned = aligned && linesize[i] % a == 0;
        }
        if (aligned)
            break;
        w += w & ~(w - 1); // the next width with one more trailing zero bit
    }
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, fmt, h, strides) < 0)
        return avcodec_default_get_buffer2(s, frame, flags);
    for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        frame->buf[i] = PictureBuffers::instance().get(sizes[i] + 16 + PictureBuffers::kAlign - 1);
        if (!frame->buf[i]) {
            for (int j = 0; j < i; ++j)
                av_buffer_unref(&frame->buf[j]);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = linesize[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace

int64_t pictureBuffersMade() {
    return PictureBuffers::instance().made();
}
void pictureMemory(int64_t& held, int64_t& idle) {
    held = PictureBuffers::instance().held();
    idle = PictureBuffers::instance().idle();
}

namespace {
std::atomic<int64_t> g_decodersOpened{0};
}

int openDecoder(const AVStream* st, CodecPtr& out, int threads) {
    const AVCodec* codec = decoderFor(st);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c)
        return AVERROR(ENOMEM);
    int err = avcodec_parameters_to_context(c.get(), st->codecpar);
    if (err < 0)
        return err;
    c->pkt_timebase = st->time_base;
    c->thread_count = threads;
    c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (codec->capabilities & AV_CODEC_CAP_DR1))
        c->get_buffer2 = pooledGetBuffer;
    err = avcodec_open2(c.get(), codec, nullptr);
    if (err < 0)
        return err;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        ++g_decodersOpened;
    out = std::move(c);
    return 0;
}

namespace {

// Video decoders a file let go of, kept for another file coded the same way. A new H.264 decoder
// costs 3-5 ms to open and faults in about 1,000 pages of its tables and threads' state on its
// first pictures (20-35 us each on the virtual machines we run on): 25-60 ms before the picture
// a ripple brings under the playhead, where the coding is nearly always that of the files already
// shown (one camera, one encoder). Only H.264 and HEVC decoders are kept: a flush resets what
// their decoding depends on, and the parameter sets, the one thing carried from file to file,
// are given again with the next file's first packet (`extradataPacket`). Flushed, a kept decoder
// holds no picture.
class WarmDecoders {
public:
    static WarmDecoders& instance() {
        static auto* w = new WarmDecoders; // decoders may close while the process exits
        return *w;
    }

    // One for `st` with `threads` threads, or with any count when `anyThreads` (then in `threads`).
    bool take(const AVStream* st, int& threads, bool anyThreads, CodecPtr& out) {
        std::lock_guard<std::mutex> lk(m_);
        auto pick = shelf_.end();
        for (auto it = shelf_.begin(); it != shelf_.end(); ++it)
            if ((it->threads == threads || (anyThreads && pick == shelf_.end())) &&
                sameCoding(it->par.get(), st->codecpar)) {
                pick = it;
                if (it->threads == threads)
                    break;
            }
        if (pick == shelf_.end())
            return false;
        out = std::move(pick->dec);
        out->pkt_timebase = st->time_base;
        threads = pick->threads;
        shelf_.erase(pick);
        return true;
    }

    void put(CodecPtr dec, const AVStream* st, int threads) {
        if (!dec || !keeps(st->codecpar->codec_id))
            return;
        avcodec_flush_buffers(dec.get()); // its pictures go back now, not when it is taken
        Entry e;
        e.dec = std::move(dec);
        e.threads = threads;
        e.sinceUs = nowUs();
        e.par.reset(avcodec_parameters_alloc());
        if (!e.par || avcodec_parameters_copy(e.par.get(), st->codecpar) < 0)
            return;
        CodecPtr old;
        std::lock_guard<std::mutex> lk(m_);
        shelf_.push_back(std::move(e));
        if (shelf_.size() > kMost) {
            old = std::move(shelf_.front().dec); // freed after the lock
            shelf_.pop_front();
        }
    }

    static bool keeps(AVCodecID id) { return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC; }

    size_t count() {
        std::lock_guard<std::mutex> lk(m_);
        return shelf_.size();
    }

    void dropKeptLongerThan(int64_t ms) {
        std::deque<Entry> old; // freed after the lock: their threads end
        {
            std::lock_guard<std::mutex> lk(m_);
            const int64_t before = nowUs() - ms * 1000;
            while (!shelf_.empty() && shelf_.front().sinceUs <= before) {
                old.push_back(std::move(shelf_.front()));
                shelf_.pop_front();
            }
        }
    }

    // Whether a decoder opened for `a` is what opening one for `b` would give.
    static bool sameCoding(const AVCodecParameters* a, const AVCodecParameters* b) {
        return a->codec_id == b->codec_id && a->codec_tag == b->codec_tag && a->format == b->format &&
               a->width == b->width && a->height == b->height && a->profile == b->profile && a->level == b->level &&
               a->bits_per_coded_sample == b->bits_per_coded_sample &&
               a->bits_per_raw_sample == b->bits_per_raw_sample && a->field_order == b->field_order &&
               a->color_range == b->color_range && a->color_primaries == b->color_primaries &&
               a->color_trc == b->color_trc && a->color_space == b->color_space &&
               a->chroma_location == b->chroma_location && a->video_delay == b->video_delay &&
               av_cmp_q(a->sample_aspect_ratio, b->sample_aspect_ratio) == 0 &&
               a->extradata_size == b->extradata_size &&
               (a->extradata_size == 0 || std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
    }

private:
    struct ParFree {
        void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    };
    struct Entry {
        CodecPtr dec;
        std::unique_ptr<AVCodecParameters, ParFree> par;
        int threads = 0;
        int64_t sinceUs = 0; // when it was kept
    };
    // Three hold what a ripple, a decode ahead and a picture-in-picture scene let go of in turn;
    // each is a few hundred kilobytes once flushed.
    static constexpr size_t kMost = 3;
    std::mutex m_;
    std::deque<Entry> shelf_; // oldest first
};

} // namespace

int takeWarmDecoder(const AVStream* st, CodecPtr& out, int& threads, bool anyThreads) {
    return WarmDecoders::instance().take(st, threads, anyThreads, out) ? 0 : AVERROR(EAGAIN);
}

void dropShelvedDecoders(int64_t keptMs) {
    WarmDecoders::instance().dropKeptLongerThan(keptMs);
}

size_t shelvedDecoders() {
    return WarmDecoders::instance().count();
}

bool keptForOthers(const AVCodecParameters* a, const AVCodecParameters* b) {
    return WarmDecoders::keeps(a->codec_id) && WarmDecoders::sameCoding(a, b);
}

void shelveDecoder(CodecPtr dec, const AVStream* st, int threads) {
    WarmDecoders::instance().put(std::move(dec), st, threads);
}

bool extradataPacket(AVPacket* pkt, const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (!WarmDecoders::keeps(par->codec_id) || par->extradata_size <= 0)
        return true;
    uint8_t* side = av_packet_new_side_data(pkt, AV_PKT_DATA_NEW_EXTRADATA, size_t(par->extradata_size));
    if (!side)
        return false;
    std::memcpy(side, par->extradata, size_t(par->extradata_size));
    return true;
}

int64_t decodersOpened() {
    return g_decodersOpened.load();
}

int receiveFrame(AVFormatContext* ic, AVCodecContext* dec, int stream, AVPacket* pkt, AVFrame* out, bool& eof,
                 const std::function<bool(AVPacket*)>& onPacket) {
    for (;;) {
        int err = avcodec_receive_frame(dec, out);
        if (err == AVERROR_INVALIDDATA)
            continue;
        if (err != AVERROR(EAGAIN))
            return err; // a frame, AVERROR_EOF once drained, or a failure
        if (eof)
            return AVERROR_EOF;
        err = av_read_frame(ic, pkt);
        if (err == AVERROR(EAGAIN))
            continue;
        if (err >= 0 && pkt->stream_index != stream) {
            av_packet_unref(pkt);
            continue;
        }
        if (err < 0 || (onPacket && !onPacket(pkt))) {
            // End of file, a read error, an interrupt or enough read: drain what the decoder holds.
            av_packet_unref(pkt);
            eof = true;
            avcodec_send_packet(dec, nullptr);
            continue;
        }
        err = avcodec_send_packet(dec, pkt);
        av_packet_unref(pkt);
        if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA)
            return err;
    }
}

namespace {
thread_local const std::atomic<bool>* t_decodeCancel = nullptr;
thread_local int t_decodeChecks = 0; // checks made under the innermost DecodeCancel
std::atomic<int> g_workHold{0};
std::atomic<int> g_workHeld{0};
} // namespace

DecodeCancel::DecodeCancel(const std::atomic<bool>* flag) : previous_(t_decodeCancel), previousChecks_(t_decodeChecks) {
    t_decodeCancel = flag;
    t_decodeChecks = 0;
}

DecodeCancel::~DecodeCancel() {
    t_decodeCancel = previous_;
    t_decodeChecks = previousChecks_;
}

bool decodeCancelled() {
    return t_decodeCancel && stoppableStep(t_decodeChecks, *t_decodeCancel);
}

bool stoppableStep(int& steps, const std::atomic<bool>& stop) {
    const int hold = g_workHold.load(std::memory_order_relaxed);
    if (hold > 0 && ++steps == hold) {
        // a test's hold, bounded so that a test that never stops the work cannot stall it for good
        ++g_workHeld;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!stop.load() && g_workHold.load() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --g_workHeld;
    }
    return stop.load(std::memory_order_relaxed);
}

void holdStoppableWork(int steps) {
    g_workHold.store(std::max(0, steps));
}

int stoppableWorkHeld() {
    return g_workHeld.load();
}

void skipIfEndsBefore(AVCodecContext* dec, const AVPacket* p, int64_t target) {
    const bool before = target != AV_NOPTS_VALUE && target != INT64_MAX && p->pts != AV_NOPTS_VALUE &&
                        p->duration > 0 && p->pts + p->duration <= target;
    dec->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

int streamRotation(const AVStream* st) {
    size_t size = 0;
    const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!m || size < 9 * sizeof(int32_t))
        return 0;
    double theta = -av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
    if (std::isnan(theta))
        return 0;
    long q = std::lround(theta / 90.0) % 4;
    if (q < 0)
        q += 4;
    return int(q * 90);
}

int swsColorspace(const AVFrame* f) {
    switch (f->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        // untagged: what FFmpeg's own scaler (and so its players and tools) assumes at any size
        return SWS_CS_ITU601;
    }
}

bool isFullRange(const AVFrame* f) {
    if (f->color_range == AVCOL_RANGE_JPEG)
        return true;
    switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

AVPixelFormat unJ(AVPixelFormat fmt) {
    switch (fmt) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return fmt;
    }
}

int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int usableCores() {
    // taskset and cgroups' cpusets, not all the machine's
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (n <= 0)
        n = int(std::thread::hardware_concurrency());
    return n > 0 ? n : 2;
}

int decoderThreads(int most) {
    return std::min(usableCores(), std::max(1, most));
}

namespace {
std::atomic<double> g_spareForTests{-1};
}

void setSpareCoresForTests(double cores) {
    g_spareForTests = cores;
}

double spareCores() {
    if (const double fixed = g_spareForTests.load(); fixed >= 0)
        return fixed;
    struct State {
        std::mutex m;
        int64_t lastUs = 0;
        double lastOwn = 0, spare = -1;
        std::vector<std::pair<long long, long long>> lastTicks; // per CPU of the set: busy, all
    };
    static auto* state = new State; // never destroyed: decoders may seek while the process exits
    State& s = *state;
    std::lock_guard<std::mutex> lock(s.m);
    const int64_t now = nowUs();
    if (s.spare >= 0 && now - s.lastUs < 250000)
        return s.spare; // too short a time for the kernel's 10-ms ticks to tell
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return usableCores();
    std::vector<std::pair<long long, long long>> ticks;
    if (FILE* f = std::fopen("/proc/stat", "re")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            int cpu = -1;
            long long v[8] = {};
            if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7]) < 5 ||
                cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set))
                continue;
            long long all = 0;
            for (long long x : v)
                all += x;
            ticks.emplace_back(all - v[3] - v[4], all); // idle and I/O wait are spare
        }
        std::fclose(f);
    }
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    const double own = double(ts.tv_sec) + ts.tv_nsec / 1e9;
    if (ticks.empty())
        return CPU_COUNT(&set); // no /proc: nothing known of other work
    if (s.lastTicks.size() == ticks.size() && s.spare >= 0) {
        long long busy = 0, all = 0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            busy += ticks[i].first - s.lastTicks[i].first;
            all += ticks[i].second - s.lastTicks[i].second;
        }
        if (all > 0) {
            // the share of the set's time others took: its busy time less this process's own
            const double wall = double(all) / double(ticks.size()); // ticks per CPU
            const double ownTicks = (own - s.lastOwn) * double(sysconf(_SC_CLK_TCK));
            const double others = std::max(0.0, double(busy) - ownTicks) / wall;
            s.spare = std::clamp(double(ticks.size()) - others, 0.0, double(ticks.size()));
        }
    } else {
        s.spare = double(ticks.size()); // the first call: a baseline
    }
    s.lastTicks = std::move(ticks);
    s.lastOwn = own;
    s.lastUs = now;
    return s.spare;
}

bool isPictureFormat(const AVInputFormat* f) {
    const char* n = f->name;
    if (!std::strcmp(n, "image2") || !std::strcmp(n, "image2pipe") || !std::strcmp(n, "gif") || !std::strcmp(n, "apng"))
        return true;
    size_t len = std::strlen(n); // png_pipe, jpeg_pipe, bmp_pipe, tiff_pipe, webp_pipe, ...
    return len > 5 && !std::strcmp(n + len - 5, "_pipe");
}

bool isAnimatedPicture(const AVFormatContext* ic, const AVStream* st) {
    if (!st || (std::strcmp(ic->iformat->name, "gif") && std::strcmp(ic->iformat->name, "apng")))
        return false;
    if (st->nb_frames > 1)
        return true;
    const double fps = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : 0;
    return fps > 0 && ic->duration != AV_NOPTS_VALUE && ic->duration > int64_t(1.5e6 / fps);
}

bool isAttachedPic(const AVStream* st) {
    return (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

bool headerIsEnough(const AVFormatContext* ic, bool picture) {
    if (picture)
        return false; // image demuxers learn the size only by decoding the header
    if (ic->duration == AV_NOPTS_VALUE || ic->duration <= 0)
        return false;
    bool any = false;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (par->codec_id == AV_CODEC_ID_NONE || par->width <= 0 || par->height <= 0)
                return false;
            if (!isAttachedPic(st) && st->avg_frame_rate.num <= 0 && st->r_frame_rate.num <= 0)
                return false;
            any = true;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (par->codec_id == AV_CODEC_ID_NONE || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
                return false;
            any = true;
        }
    }
    return any;
}

int pickVideoStream(const AVFormatContext* ic, bool coverArt) {
    int best = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->codec_id == AV_CODEC_ID_NONE ||
            par->codec_id == AV_CODEC_ID_ANSI || (!coverArt && isAttachedPic(st)))
            continue;
        if (best < 0 || (isAttachedPic(ic->streams[best]) && !isAttachedPic(st)))
            best = int(i);
    }
    return best;
}

AVSampleFormat preferredSampleFormat(const AVCodec* c) {
    if (!c->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP)
            return *f;
    return c->sample_fmts[0];
}

int openAudioEncoder(const AVCodec* c, AVFormatContext* oc, int rate, int channels, int64_t bitRate, CodecPtr& enc,
                     AVStream*& st) {
    enc.reset(avcodec_alloc_context3(c));
    AVCodecContext* e = enc.get();
    if (!e)
        return AVERROR(ENOMEM);
    e->sample_fmt = preferredSampleFormat(c);
    e->sample_rate = rate;
    av_channel_layout_default(&e->ch_layout, channels);
    if (bitRate > 0)
        e->bit_rate = bitRate;
    e->time_base = AVRational{1, rate};
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int err = avcodec_open2(e, c, nullptr);
    if (err < 0)
        return err;
    st = avformat_new_stream(oc, nullptr);
    if (!st)
        return AVERROR(ENOMEM);
    if ((err = avcodec_parameters_from_context(st->codecpar, e)) < 0)
        return err;
    st->time_base = e->time_base;
    return 0;
}

void channelLayoutOf(const AVCodecContext* dec, AVChannelLayout* out) {
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(out, dec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(out, &dec->ch_layout);
}

FramePtr audioFrame(const AVCodecContext* enc, int samples) {
    FramePtr f = makeFrame();
    if (!f)
        return f;
    f->nb_samples = std::max(samples, 1);
    f->format = enc->sample_fmt;
    f->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&f->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(f.get(), 0) < 0)
        f.reset();
    return f;
}

int convertToFifo(SwrContext* swr, const AVCodecContext* enc, AVAudioFifo* fifo, const uint8_t** in, int samples) {
    int cap = swr_get_out_samples(swr, in ? samples : 0);
    if (cap <= 0)
        return 0;
    FramePtr tmp = audioFrame(enc, cap);
    if (!tmp)
        return AVERROR(ENOMEM);
    int got = swr_convert(swr, tmp->data, cap, in, in ? samples : 0);
    if (got < 0)
        return got;
    if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(tmp->data), got) != got)
        return AVERROR(ENOMEM);
    return 0;
}

int writePackets(AVCodecContext* enc, AVFormatContext* oc, AVStream* st, AVPacket* pkt, std::mutex* mux) {
    for (;;) {
        int err = avcodec_receive_packet(enc, pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return 0;
        if (err < 0)
            return err;
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        std::unique_lock<std::mutex> held;
        if (mux)
            held = std::unique_lock<std::mutex>(*mux);
        if ((err = av_interleaved_write_frame(oc, pkt)) < 0)
            return err;
    }
}

int encodeFifo(AVCodecContext* enc, AVAudioFifo* fifo, bool flush, int64_t& nextPts, AVFormatContext* oc, AVStream* st,
               AVPacket* pkt, std::mutex* mux) {
    const int fs = enc->frame_size > 0 ? enc->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= fs || (flush && av_audio_fifo_size(fifo) > 0)) {
        int n = std::min(fs, av_audio_fifo_size(fifo));
        FramePtr f = audioFrame(enc, n);
        if (!f || av_audio_fifo_read(fifo, reinterpret_cast<void**>(f->data), n) != n)
            return AVERROR(ENOMEM);
        f->pts = nextPts;
        nextPts += n;
        int err = avcodec_send_frame(enc, f.get());
        if (err < 0 || (err = writePackets(enc, oc, st, pkt, mux)) < 0)
            return err;
    }
    if (flush) {
        int err = avcodec_send_frame(enc, nullptr);
        if (err < 0 || (err = writePackets(enc, oc, st, pkt, mux)) < 0)
            return err;
    }
    return 0;
}

} // namespace zv::engine::ff
