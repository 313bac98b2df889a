// Export encoding: the avformat consumer
// on the vv's tractor, run on the caller's thread; progress and stop from the main thread.
#include "export_writer.h"
#include "media_ff.h"
#include "rdve.h"
#include "vv_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <mlt++/Mlt.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zv::engine {

struct ContainerInfo {
    const char* ext;
    const char* format; // libavformat muxer
    const char* vcodec; // default video encoder, "" = no video
    const char* acodec; // default audio encoder, "" = no audio
};

struct EncodeJob {
    std::mutex mutex;
    Mlt::Profile* profile = nullptr;
    Mlt::Tractor* tractor = nullptr;
    int totalFrames = 0;
    std::string outPath;
    std::atomic<int> state{0}; // 0 prepared, 1 running, 2 complete, 3 aborted, 4 failed
    std::atomic<bool> abort{false};
    std::atomic<double> progress{0.0};
    bool empty = false;
    ExportWriterConfig writer;

    ~EncodeJob() {
        delete tractor;
        delete profile;
    }
};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

const ContainerInfo kContainers[] = {
    {"mp4", "mp4", "libx264", "aac"},     {"mov", "mov", "libx264", "aac"},
    {"mkv", "matroska", "libx264", "aac"}, {"avi", "avi", "mpeg4", "libmp3lame"},
    {"wmv", "asf", "wmv2", "wmav2"},       {"gif", "gif", "gif", ""},
    {"mp3", "mp3", "", "libmp3lame"},      {"aac", "adts", "", "aac"},
    {"m4a", "ipod", "", "aac"},
};

const ContainerInfo* containerFor(const std::string& ext) {
    for (const auto& c : kContainers)
        if (strcasecmp(c.ext, ext.c_str()) == 0)
            return &c;
    return nullptr;
}

std::string extensionOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot + 1);
    for (auto& ch : e)
        ch = char(tolower(ch));
    return e;
}

// Encoder names the engine accepts (config.plist `vcodec` / `acodec`, and "mp3"): an FFmpeg
// encoder name, or one of these aliases.
std::string resolveEncoder(const std::string& name, bool video, const ContainerInfo& c) {
    std::string n = name;
    for (auto& ch : n)
        ch = char(tolower(ch));
    static const std::pair<const char*, const char*> aliases[] = {
        {"h264", "libx264"}, {"x264", "libx264"},   {"avc", "libx264"},       {"h.264", "libx264"},
        {"hevc", "libx265"}, {"h265", "libx265"},   {"x265", "libx265"},      {"mp3", "libmp3lame"},
        {"lame", "libmp3lame"}, {"wmv", "wmv2"},    {"wma", "wmav2"},         {"mpeg4", "mpeg4"},
        {"xvid", "mpeg4"},   {"aac", "aac"},        {"vp9", "libvpx-vp9"},    {"vp8", "libvpx"},
        {"opus", "libopus"}, {"vorbis", "libvorbis"}, {"pcm", "pcm_s16le"},
    };
    for (const auto& a : aliases)
        if (n == a.first) {
            n = a.second;
            break;
        }
    const AVCodec* codec = n.empty() ? nullptr : avcodec_find_encoder_by_name(n.c_str());
    if (codec && (codec->type == (video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO)))
        return n;
    return video ? c.vcodec : c.acodec; // unknown name: the container's default
}

void removeFile(const std::string& p) {
    if (!p.empty())
        ::unlink(p.c_str());
}

// Builds the job from a snapshot of the vv (without the model lock: building takes time).
std::shared_ptr<EncodeJob> prepare(const ModelSnapshot& vv, int32_t& err) {
    err = RDVE_OK;
    const ExportSettings& o = vv.out;
    const ContainerInfo* ci = containerFor(o.container);
    if (o.outPath.empty() || !ci) {
        err = RDVE_E_STATE;
        return nullptr;
    }
    if (notAFile(o.outPath.c_str())) { // made a pipe or a device since it was set
        err = RDVE_E_IO;
        return nullptr;
    }
    bool wantVideo = ci->vcodec[0] && vv.width > 0 && vv.height > 0 && o.videoCodecSet && !o.videoCodec.empty();
    if (strcmp(ci->ext, "gif") == 0)
        wantVideo = vv.width > 0 && vv.height > 0;
    bool wantAudio = ci->acodec[0] && o.audioCodecSet && !o.audioCodec.empty();
    auto job = std::make_shared<EncodeJob>();
    job->outPath = o.outPath;
    int64_t lenUs = vv.lengthUs;
    if (lenUs <= 0 || (!wantVideo && !wantAudio)) {
        job->empty = true; // nothing to encode
        return job;
    }
    double fps = o.fps > 0 ? o.fps : 30.0;
    job->profile = makeProfile(wantVideo ? vv.width : 320, wantVideo ? vv.height : 240, fps);
    GraphOptions go;
    go.withVideo = wantVideo;
    go.withAudio = wantAudio;
    go.sampleRate = o.audioRate > 0 ? o.audioRate : 44100;
    go.channels = o.audioChannels > 0 ? o.audioChannels : 2;
    auto sources = makeSourceCache(); // one opened source per file and lane within the export
    job->tractor = buildTractor(vv, *job->profile, go, sources.get());
    if (!job->tractor || !job->tractor->is_valid()) {
        err = RDVE_E_STATE;
        return nullptr;
    }
    job->totalFrames = job->tractor->get_length();
    if (const char* dump = getenv("ZV_ENGINE_DUMP_XML")) { // the export graph as MLT XML, for melt
        Mlt::Consumer x(*job->profile, "xml", dump);
        x.connect(*job->tractor);
        x.run();
    }
    ExportWriterConfig& w = job->writer;
    w.path = o.outPath;
    w.format = ci->format;
    if (wantVideo) {
        w.videoCodec = strcmp(ci->ext, "gif") == 0 ? "gif" : resolveEncoder(o.videoCodec, true, *ci);
        w.width = vv.width;
        w.height = vv.height;
        w.fpsNum = job->profile->frame_rate_num();
        w.fpsDen = job->profile->frame_rate_den();
        w.videoKbps = o.videoKbps;
    }
    if (wantAudio) {
        w.audioCodec = resolveEncoder(o.audioCodec, false, *ci);
        w.audioKbps = o.audioKbps > 0 ? o.audioKbps : 128;
        w.sampleRate = go.sampleRate;
        w.channels = go.channels;
    }
    if ((!w.videoCodec.empty() && !avcodec_find_encoder_by_name(w.videoCodec.c_str())) ||
        (!w.audioCodec.empty() && !avcodec_find_encoder_by_name(w.audioCodec.c_str()))) {
        err = RDVE_E_UNSUPPORTED;
        return nullptr;
    }
    return job;
}

// Renders the job's frames and encodes them on this thread. MLT's workers render ahead in
// parallel in the decoders' 4:2:0; the writer takes them in order.
int32_t encodeJob(EncodeJob& job) {
    ExportWriter writer;
    if (int err = writer.open(job.writer); err < 0) {
        fprintf(stderr, "zvengine: export: cannot start %s: %s\n", job.outPath.c_str(), ff::errorText(err).c_str());
        writer.discard();
        return RDVE_E_IO;
    }
    mlt_consumer reader = mlt_consumer_new(job.profile->get_profile());
    if (!reader)
        return RDVE_E_IO;
    // A bare consumer's close releases what it holds but not the consumer itself (MLT's own
    // consumers free theirs in a close of their own): free it the same way.
    reader->close = [](mlt_consumer self) {
        self->close = nullptr;
        mlt_consumer_close(self);
        free(self);
    };
    mlt_properties rp = MLT_CONSUMER_PROPERTIES(reader);
    // frame threads beside the encoder's own: more than half the CPUs only adds contention
    mlt_properties_set_int(rp, "real_time", -std::max(1, std::min(4, ff::usableCores() / 2)));
    mlt_properties_set(rp, "mlt_image_format", "yuv420p");
    mlt_properties_set(rp, "rescale", "bilinear");
    mlt_properties_set_int(rp, "buffer", 8);
    mlt_properties_set_int(rp, "terminate_on_pause", 0);
    if (job.writer.videoCodec.empty())
        mlt_properties_set_int(rp, "video_off", 1);
    if (job.writer.audioCodec.empty())
        mlt_properties_set_int(rp, "audio_off", 1);
    job.tractor->seek(0);
    job.tractor->set_speed(1.0);
    mlt_consumer_connect(reader, job.tractor->get_service());
    mlt_consumer_start(reader);
    int32_t rc = RDVE_OK;
    int steps = 0;
    for (int i = 0; i < job.totalFrames && !ff::stoppableStep(steps, job.abort); ++i) {
        mlt_frame frame = mlt_consumer_rt_frame(reader);
        if (!frame) {
            rc = RDVE_E_IO;
            break;
        }
        int err = writer.write(frame, i);
        mlt_frame_close(frame);
        if (err < 0) {
            fprintf(stderr, "zvengine: export: encoding frame %d of %s failed: %s\n", i, job.outPath.c_str(),
                    ff::errorText(err).c_str());
            rc = RDVE_E_IO;
            break;
        }
        job.progress = std::min(99.0, 100.0 * (i + 1) / job.totalFrames);
    }
    mlt_consumer_stop(reader);
    mlt_consumer_close(reader);
    if (rc == RDVE_OK && !job.abort.load()) {
        if (int err = writer.finish(); err < 0) {
            fprintf(stderr, "zvengine: export: finishing %s failed: %s\n", job.outPath.c_str(),
                    ff::errorText(err).c_str());
            rc = RDVE_E_IO;
        }
    }
    if (rc != RDVE_OK || job.abort.load())
        writer.discard();
    return rc;
}

} // namespace
} // namespace zv::engine

using namespace zv::engine;

extern "C" {

int32_t rdVESetOutPath(RDVE_HANDLE vvh, const char* path) {
    if (!ensureInit())
        return RDVE_E_STATE;
    Lock lock(modelMutex());
    traceCall("rdVESetOutPath", "%p %s", vvh, path ? path : "(null)");
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    if (!path || !*path)
        return RDVE_E_ARG;
    std::string p = path;
    std::string ext = extensionOf(p);
    if (!containerFor(ext))
        return RDVE_E_UNSUPPORTED;
    if (notAFile(path))
        return RDVE_E_IO; // the muxer's open would wait for a reader of a pipe
    std::string dir = p.find('/') == std::string::npos ? "." : p.substr(0, p.find_last_of('/'));
    if (dir.empty())
        dir = "/";
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK) != 0)
        return RDVE_E_IO;
    vv->out.outPath = p;
    vv->out.container = ext;
    return RDVE_OK;
}

int32_t rdVESetVideoCodec(RDVE_HANDLE vvh, const char* name) {
    traceCall("rdVESetVideoCodec", "%p %s", vvh, name ? name : "(null)");
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        return store(std::tie(v.out.videoCodec, v.out.videoCodecSet), name ? name : "", true);
    });
}

int32_t rdVESetFPS(RDVE_HANDLE vvh, double fps) {
    traceCall("rdVESetFPS", "%p %f", vvh, fps);
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        if (!std::isfinite(fps) || fps < 1 || fps > 240)
            return RDVE_E_ARG;
        return store(std::tie(v.out.fps), fps);
    });
}

int32_t rdVESetVideoBitrate(RDVE_HANDLE vvh, int32_t kbps) {
    traceCall("rdVESetVideoBitrate", "%p %d", vvh, kbps);
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        if (kbps < 0)
            return RDVE_E_ARG;
        return store(std::tie(v.out.videoKbps), kbps);
    });
}

int32_t rdVESetAudioCodec(RDVE_HANDLE vvh, const char* name) {
    traceCall("rdVESetAudioCodec", "%p %s", vvh, name ? name : "(null)");
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        return store(std::tie(v.out.audioCodec, v.out.audioCodecSet), name ? name : "", true);
    });
}

int32_t rdVESetAudioChannels(RDVE_HANDLE vvh, int32_t ch) {
    traceCall("rdVESetAudioChannels", "%p %d", vvh, ch);
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        if (ch < 1 || ch > 8)
            return RDVE_E_ARG;
        return store(std::tie(v.out.audioChannels), ch);
    });
}

int32_t rdVESetAudioSamples(RDVE_HANDLE vvh, int32_t hz) {
    traceCall("rdVESetAudioSamples", "%p %d", vvh, hz);
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        if (hz < 8000 || hz > 192000)
            return RDVE_E_ARG;
        return store(std::tie(v.out.audioRate), hz);
    });
}

int32_t rdVESetAudioBitrate(RDVE_HANDLE vvh, int32_t kbps) {
    traceCall("rdVESetAudioBitrate", "%p %d", vvh, kbps);
    return editObject(lookupVV, vvh, [&](VirtualVideo& v) {
        if (kbps < 0)
            return RDVE_E_ARG;
        return store(std::tie(v.out.audioKbps), kbps);
    });
}

int32_t rdVEEditStopInternal(RDVE_HANDLE vvh);

int32_t rdVEEditMediaInit(RDVE_HANDLE vvh) {
    if (!ensureInit())
        return RDVE_E_STATE;
    traceCall("rdVEEditMediaInit", "%p", vvh);
    std::shared_ptr<const ModelSnapshot> snap;
    {
        Lock lock(modelMutex());
        auto vv = lookupVV(vvh);
        if (!vv)
            return RDVE_E_HANDLE;
        if (vv->encode && vv->encode->state.load() == 1)
            return RDVE_E_STATE; // running
        snap = takeSnapshot(*vv);
    }
    int32_t err = RDVE_OK;
    auto job = prepare(*snap, err);
    Lock lock(modelMutex());
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    if (vv->encode && vv->encode->state.load() == 1)
        return RDVE_E_STATE; // one started meanwhile
    vv->encode = job;
    return job ? RDVE_OK : err;
}

int32_t rdVEEditMedia(RDVE_HANDLE vvh) {
    if (!ensureInit())
        return RDVE_E_STATE;
    std::shared_ptr<EncodeJob> job;
    traceCall("rdVEEditMedia", "%p", vvh);
    for (int attempt = 0;; ++attempt) {
        std::shared_ptr<const ModelSnapshot> snap;
        {
            Lock lock(modelMutex());
            auto vv = lookupVV(vvh);
            if (!vv)
                return RDVE_E_HANDLE;
            if (vv->encode && vv->encode->state.load() == 0) {
                job = vv->encode;
                if (job->empty)
                    return RDVE_E_STATE; // nothing to encode, progress stays 0
                job->state = 1;
                break;
            }
            if (attempt > 0)
                return RDVE_E_STATE;
            snap = takeSnapshot(*vv);
        }
        // built without the lock, then installed as a prepared job (unless one appeared meanwhile)
        int32_t err = RDVE_OK;
        auto fresh = prepare(*snap, err);
        if (!fresh)
            return err;
        Lock lock(modelMutex());
        auto vv = lookupVV(vvh);
        if (!vv)
            return RDVE_E_HANDLE;
        if (!vv->encode || vv->encode->state.load() != 0)
            vv->encode = fresh;
    }
    std::unique_lock<std::mutex> jl(job->mutex);
    if (job->abort.load()) {
        // stopped before it began: its graph goes on this thread too, not with the caller's next stop
        delete job->tractor;
        job->tractor = nullptr;
        job->state = 3;
        return 0;
    }
    jl.unlock();
    int32_t rc = encodeJob(*job);
    // The graph is done with: its sources, decoders and pictures go now rather than with the next
    // export or the video, and the heap they held goes back to the system (a 1080p export leaves
    // over a hundred megabytes of freed pictures in it).
    delete job->tractor;
    job->tractor = nullptr;
    ff::dropShelvedDecoders(0); // the codecs its decoders let go of, kept for other files
    malloc_trim(0);
    jl.lock();
    if (job->abort.load()) {
        job->state = 3;
        removeFile(job->outPath);
        job->progress = 0.0;
        return 0;
    }
    if (rc != RDVE_OK) {
        job->state = 4;
        removeFile(job->outPath);
        job->progress = 0.0;
        return rc;
    }
    job->state = 2;
    job->progress = 100.0;
    return RDVE_OK;
}

// Aborts a running encode (used by rdVEEditStop and by the vv's destruction).
int32_t rdVEEditStopInternal(RDVE_HANDLE vvh) {
    std::shared_ptr<EncodeJob> job;
    {
        Lock lock(modelMutex());
        auto vv = lookupVV(vvh);
        if (!vv)
            return RDVE_E_HANDLE;
        job = vv->encode;
    }
    if (!job)
        return RDVE_OK;
    int st = job->state.load();
    if (st == 0 || st == 1) {
        job->abort = true;
        if (st == 1) {
            // wait (bounded) for rdVEEditMedia to notice and unwind
            for (int i = 0; i < 500 && job->state.load() == 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return RDVE_OK;
}

int32_t rdVEEditStop(RDVE_HANDLE vvh) {
    if (!ensureInit())
        return RDVE_E_STATE;
    traceCall("rdVEEditStop", "%p", vvh);
    int32_t rc = rdVEEditStopInternal(vvh);
    if (rc != RDVE_OK)
        return rc;
    Lock lock(modelMutex());
    auto vv = lookupVV(vvh);
    if (!vv)
        return RDVE_E_HANDLE;
    // after a finished encode: release the graph, keep the result readable
    if (vv->encode && vv->encode->state.load() != 1) {
        double p = vv->encode->progress.load();
        auto done = std::make_shared<EncodeJob>();
        done->state = vv->encode->state.load();
        done->progress = p;
        done->empty = true;
        vv->encode = done;
    }
    return RDVE_OK;
}

double rdVEEditProgressEx(RDVE_HANDLE vvh) {
    if (!ensureInit())
        return 0.0;
    Lock lock(modelMutex());
    auto vv = lookupVV(vvh);
    if (!vv || !vv->encode)
        return 0.0;
    return vv->encode->progress.load();
}

} // extern "C"
