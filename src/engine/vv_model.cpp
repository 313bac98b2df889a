// The model's look-ups, source opening and timing rules.
#include "vv_model.h"

#include "media_ff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace zv::engine {

// The mutex is heap-allocated and never freed, so it stays valid even while other statics are torn
// down at exit. Being recursive, it lets a thread that already holds it call snapshotOf, which
// locks it again.
std::recursive_mutex& modelMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex();
    return *m;
}

// Counting starts at 1, and the atomic increment gives concurrent callers distinct numbers without
// a lock.
uint64_t nextSequence() {
    static std::atomic<uint64_t> seq{1};
    return seq.fetch_add(1);
}

VirtualVideo::~VirtualVideo() = default;

std::shared_ptr<VirtualVideo> lookupVV(const void* h) {
    return Registry::instance().get<VirtualVideo>(h, Kind::VirtualVideo);
}
// Four kinds share the Scene type, so a handle of any of them resolves here; callers that need one
// particular kind must check the object's kind themselves, as vvLengthUs does.
std::shared_ptr<Scene> lookupScene(const void* h) {
    return Registry::instance().getAny<Scene>(h, {Kind::Scene, Kind::PipScene, Kind::Filter, Kind::Overlay});
}
std::shared_ptr<Media> lookupMedia(const void* h) { return Registry::instance().get<Media>(h, Kind::Media); }
std::shared_ptr<AudioMedia> lookupAudio(const void* h) { return Registry::instance().get<AudioMedia>(h, Kind::Audio); }
std::shared_ptr<Caption> lookupCaption(const void* h) { return Registry::instance().get<Caption>(h, Kind::Caption); }
std::shared_ptr<Region> lookupRegion(const void* h, Kind kind) { return Registry::instance().get<Region>(h, kind); }

namespace {
// MJPEG is also used for moving video, so a match alone does not make a source a picture:
// readSource also looks at the demuxer and the frame count.
bool isStillCodec(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_PNG:
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_BMP:
    case AV_CODEC_ID_TIFF:
    case AV_CODEC_ID_WEBP:
    case AV_CODEC_ID_JPEG2000:
    case AV_CODEC_ID_PAM:
    case AV_CODEC_ID_PPM:
    case AV_CODEC_ID_PGM:
        return true;
    default: return false;
    }
}
// Whether a backward seek to any frame's time lands on a key frame at or before that frame, so
// that decoding from it reaches the frame. MP4/MOV and Matroska seek by presentation time; the
// exception is an open GOP, whose leading pictures (after a key frame in decode order, before it
// in time) belong to the key frame's seek range but need the previous GOP. The first few GOPs
// stand for the file; within a bounded read, anything unproven counts as inexact.
bool keyframeSeekIsExact(AVFormatContext* fc, int vi) {
    // FFmpeg gives some demuxers a comma-separated list of names, hence the substring tests
    // instead of a whole-name comparison.
    const char* fmt = fc->iformat ? fc->iformat->name : "";
    if (!strstr(fmt, "mp4") && !strstr(fmt, "mov") && !strstr(fmt, "matroska"))
        return false;
    ff::PacketPtr packet = ff::makePacket();
    AVPacket* pkt = packet.get();
    if (!pkt)
        return false;
    // keys counts the key frames seen; sinceKey counts the video packets since the latest one and
    // restarts with each.
    int keys = 0, sinceKey = 0;
    int64_t keyPts = AV_NOPTS_VALUE, bytes = 0;
    bool exact = true;
    // three GOPs at most, and no more than a moment's reading
    for (int n = 0; n < 600 && keys < 4 && exact && bytes < (16 << 20); ++n) {
        if (av_read_frame(fc, pkt) < 0)
            break;
        // Packets of all streams count towards the byte and packet limits, so interleaved audio
        // also uses up the allowance.
        bytes += pkt->size;
        if (pkt->stream_index == vi) {
            if (pkt->flags & AV_PKT_FLAG_KEY) {
                ++keys;
                keyPts = pkt->pts;
                sinceKey = 0;
            } else if (keyPts != AV_NOPTS_VALUE && ++sinceKey <= 16) {
                // Packets arrive in decode order, so a time below the key frame's marks a leading
                // picture: with a key frame at 100, a following packet at 80 makes the file
                // inexact. Only the first 16 packets after a key frame are tested, and a missing
                // time counts against the file.
                if (pkt->pts == AV_NOPTS_VALUE || pkt->pts < keyPts)
                    exact = false;
            }
        }
        // The packet is reused, so its data must be released before the next read.
        av_packet_unref(pkt);
    }
    // At least two key frames must have been seen; with one, no boundary between GOPs was examined
    // and nothing is proven.
    return exact && keys >= 2;
}

} // namespace

namespace {
// What a file read gave, per path; valid while its size and modification time stay.
struct SourceCacheEntry {
    bool ok = false;
    SourceInfo info;
};
std::mutex& sourceInfoMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_map<std::string, SourceCacheEntry>& sourceInfos() {
    static auto* m = new std::unordered_map<std::string, SourceCacheEntry>;
    return *m;
}
bool readSource(const std::string& path, SourceInfo& info);
} // namespace

// True only for a path that exists and is something else, such as a directory; a null, empty or
// missing path gives false, so false does not mean the file can be opened.
bool notAFile(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// Fills info from the cache or by reading the file. A path that is missing, empty or not a regular
// file fails before the cache is consulted, leaving info with only its path set.
bool openSource(const std::string& path, SourceInfo& info) {
    info = SourceInfo();
    info.path = path;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    const int64_t size = st.st_size;
    // Whole nanoseconds tell apart two writes within one second: 2 s and 5 ns become 2000000005.
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        // The lock covers only the look-up, not the slow read below, so other files are not held
        // up. Two threads may therefore read the same new file at once; the later store simply
        // replaces the earlier.
        std::lock_guard<std::mutex> lk(sourceInfoMutex());
        auto it = sourceInfos().find(path);
        if (it != sourceInfos().end() && it->second.info.fileSize == size && it->second.info.fileMtimeNs == mtime) {
            info = it->second.info;
            // Failures are remembered too, so a file that could not be read is not tried again
            // until its size or time changes.
            return it->second.ok;
        }
    }
    bool ok = readSource(path, info);
    // The stamp was taken before the read, so a file that changes size or time meanwhile no longer
    // matches on the next call and is read afresh.
    info.fileSize = size;
    info.fileMtimeNs = mtime;
    std::lock_guard<std::mutex> lk(sourceInfoMutex());
    auto& cache = sourceInfos();
    if (cache.size() > 4096) // a bound for sessions that touch very many files
        cache.clear();
    cache[path] = SourceCacheEntry{ok, info};
    return ok;
}

bool keyframeSeekExact(const SourceInfo& src, const std::string& readPath) {
    if (!src.hasVideo || src.isPicture)
        return false;
    struct Verdict {
        int64_t size, mtime;
        bool exact;
    };
    static auto* mutex = new std::mutex;
    static auto* verdicts = new std::unordered_map<std::string, Verdict>;
    {
        std::lock_guard<std::mutex> lk(*mutex);
        auto it = verdicts->find(src.path);
        if (it != verdicts->end() && it->second.size == src.fileSize && it->second.mtime == src.fileMtimeNs)
            return it->second.exact;
    }
    // False also stands when the file cannot be opened or probed, and that outcome is cached like
    // any other.
    bool exact = false;
    ff::InputPtr input;
    // readPath changes only where the bytes are read from; the verdict is still filed under
    // src.path.
    const std::string& at = readPath.empty() ? src.path : readPath;
    if (ff::openInput(at.c_str(), input) >= 0 && avformat_find_stream_info(input.get(), nullptr) >= 0) {
        AVFormatContext* fc = input.get();
        int vi = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Only a stream that reports a reordering delay is scanned; with a delay of 0 the verdict
        // stays false.
        if (vi >= 0 && fc->streams[vi]->codecpar->video_delay > 0)
            exact = keyframeSeekIsExact(fc, vi);
    }
    std::lock_guard<std::mutex> lk(*mutex);
    if (verdicts->size() > 4096) // a bound for sessions that touch very many files
        verdicts->clear();
    (*verdicts)[src.path] = Verdict{src.fileSize, src.fileMtimeNs, exact};
    return exact;
}

namespace {
// Codecs whose pictures never carry alpha in what FFmpeg decodes (VP8/VP9 say so in the
// container): their pixel format, unknown until a picture is decoded, is not needed.
bool neverAlpha(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_AV1:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_THEORA:
        return true;
    default: return false;
    }
}

// Whether the header tells everything readSource asks: a new file then costs what a probe does
// (find_stream_info opens decoders and decodes pictures, several times a probe's time).
bool headerAnswers(const AVFormatContext* fc) {
    // Passing this test lets readSource skip avformat_find_stream_info; any doubt returns false
    // and costs only time.
    if (!ff::headerIsEnough(fc, ff::isPictureFormat(fc->iformat)))
        return false;
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        const AVCodecParameters* cp = fc->streams[i]->codecpar;
        if (cp->codec_type != AVMEDIA_TYPE_VIDEO || ff::isAttachedPic(fc->streams[i]))
            continue;
        // A negative format means the pixel format is not yet known. H.264 passes anyway because
        // its alpha answer is settled, while a codec outside neverAlpha needs the full probe.
        if (isStillCodec(cp->codec_id) || (cp->format < 0 && !neverAlpha(cp->codec_id)))
            return false;
    }
    return true;
}

bool readSource(const std::string& path, SourceInfo& info) {
    ff::InputPtr input; // the readers' own verdict on the file (cut-short files refused)
    if (ff::openInput(path.c_str(), input) < 0)
        return false;
    AVFormatContext* fc = input.get();
    bool ok = false;
    if (headerAnswers(fc) || avformat_find_stream_info(fc, nullptr) >= 0) {
        int vi = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        int ai = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const char* fmtName = fc->iformat ? fc->iformat->name : "";
        if (vi >= 0) {
            AVStream* s = fc->streams[vi];
            AVCodecParameters* cp = s->codecpar;
            // An attached cover still supplies width and height, but does not set hasVideo, so a
            // song with artwork remains an audio source.
            bool cover = (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
            if (cp->width > 0 && cp->height > 0) {
                info.width = cp->width;
                info.height = cp->height;
                // display orientation
                const uint8_t* sd = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
                if (sd) {
                    double rot = av_display_rotation_get(reinterpret_cast<const int32_t*>(sd));
                    // Only quarter turns swap the sides: -90 and 270 both give 90, while 180 gives
                    // 0 and keeps them.
                    long q = std::lround(std::fabs(rot)) % 180;
                    if (q == 90)
                        std::swap(info.width, info.height);
                }
                if (!cover) {
                    info.hasVideo = true;
                    AVRational fr = s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate;
                    info.fps = fr.den ? av_q2d(fr) : 0;
                    // The descriptor is null while the pixel format is unknown, which leaves
                    // hasAlpha false here.
                    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(cp->format));
                    info.hasAlpha = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
                    if (cp->codec_id == AV_CODEC_ID_VP8 || cp->codec_id == AV_CODEC_ID_VP9) {
                        // VP8 and VP9 keep alpha apart from the main picture, so the decoded
                        // format does not show it and the container's tag decides.
                        AVDictionaryEntry* e = av_dict_get(s->metadata, "alpha_mode", nullptr, 0);
                        if (e && strcmp(e->value, "1") == 0)
                            info.hasAlpha = true;
                    }
                    bool imageDemuxer = strstr(fmtName, "image2") || strstr(fmtName, "_pipe");
                    // An MJPEG film in MP4 with 300 frames stays video, while the same codec from
                    // an image demuxer, or with at most one counted frame, is a picture.
                    if (isStillCodec(cp->codec_id) && (imageDemuxer || s->nb_frames <= 1)) {
                        info.isPicture = true;
                        info.hasAlpha = info.hasAlpha || cp->codec_id == AV_CODEC_ID_PNG ||
                                        cp->codec_id == AV_CODEC_ID_WEBP;
                    }
                }
            }
        }
        if (ai >= 0 && fc->streams[ai]->codecpar->ch_layout.nb_channels > 0)
            info.hasAudio = true;
        // FFmpeg's container duration is already in microseconds; an unknown one is negative and
        // fails the test.
        if (!info.isPicture && fc->duration > 0)
            info.durationUs = fc->duration;
        if (!info.isPicture && info.durationUs <= 0) {
            // streams' own durations
            for (unsigned i = 0; i < fc->nb_streams; ++i) {
                AVStream* s = fc->streams[i];
                // The longest stream wins; 90000 ticks of 1/90000 s become 1000000 µs.
                if (s->duration > 0)
                    info.durationUs = std::max<int64_t>(info.durationUs, av_rescale_q(s->duration, s->time_base, {1, 1000000}));
            }
        }
        // A picture needs no duration, but anything else must have video or audio and a positive
        // length.
        ok = info.isPicture || ((info.hasVideo || info.hasAudio) && info.durationUs > 0);
        if (info.isPicture)
            info.hasAudio = false;
    }
    info.service = info.isPicture ? "pixbuf" : "avformat";
    return ok;
}
} // namespace

// Places a media on the vv's timeline and picks the part of its source to play. The media's
// timeline is relative to its scene: in a scene from 10 s to 16 s, a timeline of 2 s to 9 s starts
// at 12 s and spans 4 s, cut off at the scene's end.
MediaTiming mediaTiming(const Media& m, const Scene& s) {
    MediaTiming t{};
    int64_t sceneLen = std::max<int64_t>(0, s.endUs - s.startUs);
    int64_t tlStart = m.timelineSet ? m.tlStartUs : 0;
    int64_t tlEnd = m.timelineSet ? m.tlEndUs : sceneLen;
    if (tlEnd <= tlStart)
        tlEnd = sceneLen; // an empty timeline means "the whole scene"
    t.startUs = s.startUs + tlStart;
    t.spanUs = std::max<int64_t>(0, std::min(tlEnd, sceneLen) - tlStart);
    // A picture has no end of its own; a quarter of the maximum leaves room for later additions
    // without overflow.
    int64_t srcDur = m.src.isPicture ? INT64_MAX / 4 : m.src.durationUs;
    int64_t in = m.cutSet ? std::max<int64_t>(0, m.cutInUs) : 0;
    int64_t out = m.cutSet ? m.cutOutUs : srcDur;
    // An out point at or before the in point means "to the end of the source".
    if (out <= in)
        out = srcDur;
    out = std::min(out, srcDur);
    // An in point past the end is pulled back to the last microsecond: a 5 s source cut from 7 s
    // to 9 s gives 4.999999 s to 5 s.
    if (in >= out)
        in = std::max<int64_t>(0, out - 1);
    t.cutInUs = in;
    t.cutOutUs = out;
    return t;
}

// Raises the revision of the changed object and of the scene holding it, then the version of the
// owning vv. takeSnapshot relies on these revisions to know which copies are stale, so a change
// that skips this call can leave an old copy in use.
void touchOwner(const void* h) {
    Registry& r = Registry::instance();
    const void* vvh = nullptr;
    switch (r.kindOf(h)) {
    case Kind::VirtualVideo: vvh = h; break;
    case Kind::Scene:
    case Kind::PipScene:
    case Kind::Filter:
    case Kind::Overlay:
        if (auto s = lookupScene(h)) {
            ++s->rev;
            vvh = s->vv;
        }
        break;
    case Kind::Zoom:
    case Kind::Mosaic:
    case Kind::DeLogo:
        // A region has no revision step of its own here: h is switched to its media and the Media
        // case does the rest.
        if (auto g = r.getAny<Region>(h, {Kind::Zoom, Kind::Mosaic, Kind::DeLogo}))
            h = g->media;
        [[fallthrough]];
    case Kind::Media:
        if (auto m = lookupMedia(h)) {
            ++m->rev;
            if (auto s = lookupScene(m->scene)) {
                ++s->rev; // the scene's list of media, and its look, may change with it
                vvh = s->vv;
            }
        }
        break;
    case Kind::Caption:
        if (auto c = lookupCaption(h)) {
            ++c->rev;
            vvh = c->vv;
        }
        break;
    case Kind::Audio:
        if (auto a = lookupAudio(h)) {
            ++a->rev;
            vvh = a->vv;
        }
        break;
    default: break;
    }
    if (auto vv = lookupVV(vvh))
        ++vv->version;
}

// Setters pass their result through here. An unchanged value is reported as success without
// raising any revision, so existing copies stay shared; errors pass through untouched.
int32_t settle(const void* h, int32_t rc) {
    if (rc == kUnchanged)
        return RDVE_OK;
    if (rc == RDVE_OK)
        touchOwner(h); // a setter's object stays in its vv: one touch after the change does
    return rc;
}

namespace {
// The previous snapshot's copy of h when the object is still the same (its revision, and the
// fields that calls on its owner change, checked by same()), else a new copy.
template <class T, class Same>
std::shared_ptr<const T> shareOrCopy(const std::unordered_map<const void*, std::shared_ptr<const T>>* before,
                                     const void* h, const T& now, Same same) {
    if (before) {
        auto it = before->find(h);
        if (it != before->end() && it->second->rev == now.rev && same(*it->second))
            return it->second;
    }
    // A separate copy keeps later edits of the live object out of the snapshot.
    return std::make_shared<const T>(now);
}
} // namespace

// Builds a view of the vv that later edits do not alter, copying only what changed since the last
// one. The caller must hold modelMutex, as snapshotOf does, because live objects are read and
// lastSnapshot is replaced.
std::shared_ptr<const ModelSnapshot> takeSnapshot(const VirtualVideo& vv) {
    auto s = std::make_shared<ModelSnapshot>();
    const ModelSnapshot* prev = vv.lastSnapshot.get();
    s->self = vv.self;
    s->version = vv.version;
    s->width = vv.width;
    s->height = vv.height;
    s->ratio = vv.ratio;
    s->out = vv.out;
    s->lengthUs = vvLengthUs(vv);
    s->scenes = vv.scenes;
    s->captions = vv.captions;
    s->audios = vv.audios;
    s->sceneMap.reserve(vv.scenes.size());
    s->mediaMap.reserve(vv.scenes.size());
    for (void* h : vv.scenes) {
        auto sc = lookupScene(h);
        // A handle that no longer resolves stays in the scenes list but gets no map entry, so
        // readers must allow for a failed find.
        if (!sc)
            continue;
        s->sceneMap.emplace(h, shareOrCopy<Scene>(prev ? &prev->sceneMap : nullptr, h, *sc, [&](const Scene& o) {
            // These fields are compared besides the revision because calls on the vv can change
            // them without raising the scene's own revision.
            return o.added == sc->added && o.addSeq == sc->addSeq && o.vv == sc->vv && o.media == sc->media;
        }));
        for (void* mh : sc->media)
            if (auto m = lookupMedia(mh))
                s->mediaMap.emplace(mh, shareOrCopy<Media>(prev ? &prev->mediaMap : nullptr, mh, *m, [&](const Media& o) {
                    return o.scene == m->scene && o.bottomMost == m->bottomMost;
                }));
    }
    for (void* h : vv.captions)
        if (auto c = lookupCaption(h))
            s->captionMap.emplace(h, shareOrCopy<Caption>(prev ? &prev->captionMap : nullptr, h, *c, [&](const Caption& o) {
                return o.added == c->added && o.level == c->level && o.seq == c->seq && o.vv == c->vv;
            }));
    for (void* h : vv.audios)
        if (auto a = lookupAudio(h))
            s->audioMap.emplace(h, shareOrCopy<AudioMedia>(prev ? &prev->audioMap : nullptr, h, *a,
                                                           [&](const AudioMedia& o) { return o.vv == a->vv; }));
    // This has to come last: prev points into the old snapshot, which this assignment may free.
    const_cast<VirtualVideo&>(vv).lastSnapshot = s;
    return s;
}

std::shared_ptr<const ModelSnapshot> snapshotOf(const void* vvh) {
    std::lock_guard<std::recursive_mutex> lk(modelMutex());
    auto vv = lookupVV(vvh);
    return vv ? takeSnapshot(*vv) : nullptr;
}

// The length is the latest end among the items, not a sum: scenes ending at 8 s, a caption at 10 s
// and audio at 12 s give 12 s. An empty vv gives 0.
int64_t vvLengthUs(const VirtualVideo& vv) {
    int64_t len = 0;
    for (void* h : vv.scenes) {
        auto s = lookupScene(h);
        if (!s || !s->added)
            continue;
        int64_t e = s->endUs;
        // a transition into nothing fades to black over its second half
        if (s->kind == Kind::Scene && s->transition.type != Transition::None && s->transition.durationUs > 0)
            e += 0; // centred transitions do not lengthen the timeline
        len = std::max(len, e);
    }
    for (void* h : vv.captions) {
        auto c = lookupCaption(h);
        // Captions, like scenes, count only once added; audio below counts as soon as it is
        // listed.
        if (c && c->added)
            len = std::max(len, c->endUs);
    }
    for (void* h : vv.audios) {
        auto a = lookupAudio(h);
        if (a)
            len = std::max(len, a->endUs);
    }
    return len;
}

} // namespace zv::engine
