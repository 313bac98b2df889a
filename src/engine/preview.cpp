// The preview of a virtual video.
//
// Each vv with a preview has a Preview: the main thread only records what it wants (play or
// not, a position to go to, a refresh) and wakes the preview's worker thread, which owns the MLT
// graph and brings it to that state. Quick call sequences (play then pause, slider drags)
// therefore collapse into the last wish and the main thread never waits for decoding.
//
// Playing runs a Player: it takes frames with their sound in order, render threads render their
// pictures ahead, and its showing thread hands each picture to the view when it is due on the
// steady clock and its sound to the audio device. Paused pictures are rendered by the worker
// straight from the graph at an exact frame.
// Only one preview at a time holds the audio device; starting another pauses it.
//
// Pictures are composed in planar 4:2:0, the decoders' own format, and turned into RGBA once, at
// the preview size, by swscale's fast path: asking MLT for RGBA converted every 1080p source at
// full size with exact rounding first, which cost more than decoding and composing together.
#include "preview.h"

#include "effects/fx_image_io.h"
#include "effects/fx_look.h"
#include "media_ff.h"
#include "player.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "scaler_cache.h"
#include "services.h"
#include "vv_model.h"

#include <mlt++/Mlt.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zv::engine {
namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The view factory and sink registered by the application.
struct ViewHooks {
    std::mutex mutex;
    RDVE_VIEW_FACTORY factory = nullptr;
    RDVE_FRAME_SINK sink = nullptr;
    void* ctx = nullptr;
};
ViewHooks& hooks() {
    static auto* h = new ViewHooks; // outlives engine threads still running at exit
    return *h;
}

// Planar 4:2:0 (BT.709, limited range) to RGBA at the same size; one per rendering thread.
class RgbaConverter {
public:
    const uint8_t* convert(const uint8_t* yuv, int w, int h) {
        rgba_.resize(size_t(w) * h * 4 + 64); // swscale may write whole blocks past a row's end
        return convertInto(yuv, w, h, rgba_.data()) ? rgba_.data() : nullptr;
    }

    // Into a caller's buffer of w * h * 4 bytes.
    bool convertInto(const uint8_t* yuv, int w, int h, uint8_t* rgba) {
        const uint8_t* src[4];
        int srcStride[4];
        av_image_fill_arrays(const_cast<uint8_t**>(src), srcStride, yuv, AV_PIX_FMT_YUV420P, w, h, 1);
        uint8_t* const dst[4] = {rgba, nullptr, nullptr, nullptr};
        const int dstStride[4] = {w * 4, 0, 0, 0};
        return scalers_.scale({w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGBA, SWS_CS_ITU709, 0, SWS_CS_ITU709}, src,
                              srcStride, dst, dstStride);
    }

private:
    zv::engine::ThreadScalers scalers_;
    std::vector<uint8_t> rgba_;
};

class Preview;

std::atomic<int64_t> g_workers{0}; // preview workers running, released ones included
std::atomic<int64_t> g_builds{0};  // graphs previews have built
std::atomic<int64_t> g_aheadRuns{0}; // pictures decoded ahead to the end

// The audio device: one playing preview at a time.
struct Device {
    std::mutex mutex;
    std::condition_variable cv;
    Preview* owner = nullptr;
};
Device& device() {
    static auto* d = new Device;
    return *d;
}

class Preview : public std::enable_shared_from_this<Preview> {
public:
    explicit Preview(const void* vvh) : vvh_(const_cast<void*>(vvh)) {
        ++g_workers;
        worker_ = std::thread([this] { run(); });
    }
    ~Preview() { shutdown(); }

    // ---- main thread: wishes
    void play() {
        std::lock_guard<std::mutex> lk(m_);
        wish_.play = true;
        wish_.stopped = false;
        setPositionLocked(0);
        wish_.seek = true;
        wish_.seekUs = 0;
        wake();
    }
    void pause() {
        std::lock_guard<std::mutex> lk(m_);
        wish_.play = false;
        wish_.stopped = false;
        wake();
    }
    void resume() {
        std::lock_guard<std::mutex> lk(m_);
        wish_.play = true;
        wish_.stopped = false;
        wake();
    }
    void seek(int64_t us, int64_t lengthUs) {
        std::lock_guard<std::mutex> lk(m_);
        us = std::clamp<int64_t>(us, 0, std::max<int64_t>(0, lengthUs));
        setPositionLocked(us);
        wish_.seek = true;
        wish_.seekUs = us;
        wish_.stopped = false;
        wake();
    }
    void stop() {
        {
            std::lock_guard<std::recursive_mutex> fl(finishMutex_);
            ++finishEpoch_; // a finish already under way is not reported after a stop
        }
        std::lock_guard<std::mutex> lk(m_);
        wish_.play = false;
        wish_.stopped = true;
        wish_.seek = false;
        wake();
    }
    void refresh() {
        std::lock_guard<std::mutex> lk(m_);
        wish_.refresh = true;
        wish_.stopped = false;
        wake();
    }
    // The timeline's selection on the main track: deleting it brings the picture that stands its
    // length after the playhead under the playhead, which the worker decodes ahead while paused.
    void hintSelection(int64_t startUs, int64_t endUs) {
        std::lock_guard<std::mutex> lk(m_);
        if (endUs <= startUs)
            startUs = endUs = 0;
        if (startUs == hintStartUs_ && endUs == hintEndUs_)
            return;
        hintStartUs_ = startUs;
        hintEndUs_ = endUs;
        hintNew_ = true;
        aheadCancel_.store(true);
        cv_.notify_all();
    }
    // Asked by another preview that takes the audio device.
    void yieldDevice() {
        std::lock_guard<std::mutex> lk(m_);
        wish_.play = false;
        wake();
    }

    int64_t position() {
        int64_t base = posUs_.load();
        if (accept_.load() && frameWallNs_.load() > 0) {
            // between two pictures the clock runs on, by at most one frame
            int64_t since = (nowNs() - frameWallNs_.load()) / 1000;
            base += std::clamp<int64_t>(since, 0, frameUs_.load());
            base = std::min(base, lengthUs_.load());
            int64_t prev = reported_.load();
            if (base < prev)
                base = prev;
        }
        reported_.store(base);
        return base;
    }

    void setFinish(RDVE_PLAY_FINISH_CALLBACK fn, void* ctx) {
        std::lock_guard<std::recursive_mutex> fl(finishMutex_);
        finishFn_ = fn;
        finishCtx_ = ctx;
    }

    void* view() {
        std::lock_guard<std::mutex> lk(sinkMutex_);
        return view_;
    }
    void setView(void* v) {
        std::lock_guard<std::mutex> lk(sinkMutex_);
        view_ = v;
    }
    bool detachView(void* v) {
        std::lock_guard<std::mutex> lk(sinkMutex_);
        if (view_ != v)
            return false;
        view_ = nullptr;
        return true;
    }
    void stats(int64_t* shown, int64_t* dropped) const {
        if (shown)
            *shown = shown_.load();
        if (dropped)
            *dropped = dropped_.load();
    }

    void shutdown() {
        {
            std::lock_guard<std::recursive_mutex> fl(finishMutex_);
            finishFn_ = nullptr;
            ++finishEpoch_;
        }
        {
            std::lock_guard<std::mutex> lk(m_);
            if (quit_)
                return;
            quit_ = true;
            aheadCancel_.store(true);
            abandonBuild_.store(true);
            cv_.notify_all();
        }
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id()) {
                // released from its own finish callback: the worker ends by itself and keeps
                // this object alive until it has
                selfKeep_ = shared_from_this();
                worker_.detach();
            } else {
                // The caller (the main thread replacing a project) waits a moment only: a worker
                // inside a long build, a decode or a source that never ends (a pipe's reader) ends
                // on its own, with the object it runs in and exit waiting for it. It reads only its
                // own copy of the model, so the model may go meanwhile.
                std::unique_lock<std::mutex> lk(m_);
                std::shared_ptr<Preview> self = weak_from_this().lock(); // null inside the destructor
                if (!self || cv_.wait_for(lk, kReleaseWait, [&] { return workerEnded_; })) {
                    lk.unlock();
                    worker_.join();
                } else {
                    selfKeep_ = self;
                    lk.unlock();
                    worker_.detach();
                    leftBehind(self);
                }
            }
        }
        std::lock_guard<std::mutex> lk(sinkMutex_);
        view_ = nullptr;
    }

    // Waits at most `limit` for the worker to have ended; true when it has.
    bool waitEnded(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, limit, [&] { return workerEnded_; });
    }

private:
    static void leftBehind(const std::shared_ptr<Preview>& p);

    struct Wish {
        bool play = false;
        bool stopped = true;
        bool seek = false;
        int64_t seekUs = 0;
        bool refresh = false;
        int64_t posUs = 0; // where the preview stood when the wish was taken
    };

public:
    // Brings the graph up to date (while paused) and compares it with the model it was built
    // from and with the vv's current version; "" when they agree. Waits at most timeoutMs.
    std::string check(int timeoutMs) {
        auto job = std::make_shared<CheckJob>();
        {
            std::lock_guard<std::mutex> lk(m_);
            checks_.push_back(job);
            aheadCancel_.store(true);
            cv_.notify_all();
        }
        std::unique_lock<std::mutex> lk(job->m);
        if (!job->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return job->done; }))
            return "timeout";
        return job->result;
    }

private:
    struct CheckJob {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::string result;
    };
    std::vector<std::shared_ptr<CheckJob>> checks_; // guarded by m_

    void runChecks(std::vector<std::shared_ptr<CheckJob>> jobs) {
        if (jobs.empty())
            return;
        if (!player_)
            updateGraph();
        std::string r = compareGraph();
        for (auto& j : jobs) {
            std::lock_guard<std::mutex> lk(j->m);
            j->result = r;
            j->done = true;
            j->cv.notify_all();
        }
    }

    // What the running graph holds, as the consistency check compares it with the model.
    struct GraphFacts {
        std::map<std::string, std::vector<std::pair<int, int>>> have; // frames per item
        std::set<std::string> heard;                                  // items whose sound reaches the top
        std::map<std::string, int> depth;                             // drawing order: the track it is first on
        int tracks = 0;
        struct Mix {
            std::string left, right, service, resource;
        };
        std::vector<Mix> mixes; // main-track transitions
        struct Look {
            std::string resource;
            int in, out;
        };
        std::vector<Look> looks; // filter layers
        struct Placed {
            double opacity;
            int blend, angle, flip;
        };
        std::map<std::string, Placed> placed; // an item's placement settings
    };

    // Where the running graph and the model disagree ("" when nowhere): every item of the model
    // that the graph draws or sounds is there once, at its frames, and nothing else is.
    std::string compareGraph() {
        // the model as it is now, not as the graph was built from: a change that failed to mark
        // the vv as changed shows here
        std::shared_ptr<const ModelSnapshot> now = snapshotOf(vvh_);
        if (!now)
            return "no vv";
        if (!tractor_)
            return "no graph";
        std::string out;
        if (builtVersion_ != now->version)
            out += "graph built from version " + std::to_string(builtVersion_) + ", model at " +
                   std::to_string(now->version) + "\n";
        const ModelSnapshot& vv = *now;
        auto fr = [&](int64_t us) { return int(std::llround(double(us) * fps_ / 1e6)); };
        // the model's items: first frame, length, and how exactly the graph must match
        enum Match { Exact, AtMost, Main };
        struct Want {
            int at, len;
            Match match;
            bool audible = false; // its track must be mixed into the sound
        };
        std::map<std::string, Want> want;
        int slack = 0; // transition handles reach past a main scene's own frames
        for (void* h : vv.scenes) {
            const Scene* s = vv.scene(h);
            if (!s || !s->added)
                continue;
            int f0 = fr(s->startUs), len = fr(s->endUs) - f0;
            if (s->kind == Kind::Scene && len > 0) {
                want[tagText(h)] = {f0, len, Main};
                if (s->transition.type != Transition::None)
                    slack = std::max(slack, fr(s->transition.durationUs) / 2 + 1);
            } else if (s->kind == Kind::Overlay && s->status != 0 && len > 0) {
                want[tagText(h)] = {f0, len, Exact};
            } else if (s->kind == Kind::PipScene) {
                for (void* mh : s->media) {
                    const Media* m = vv.media(mh);
                    if (!m)
                        continue;
                    MediaTiming t = mediaTiming(*m, *s);
                    bool visible = s->status != 0 && (m->src.hasVideo || m->src.isPicture);
                    bool audible = m->src.hasAudio && m->factor > 0;
                    if (t.spanUs > 0 && fr(t.spanUs) > 0 && (visible || audible))
                        want[tagText(mh)] = {fr(t.startUs), fr(t.spanUs), AtMost, audible};
                }
            }
        }
        for (void* h : vv.captions)
            if (const Caption* c = vv.caption(h); c && c->added && c->status && fr(c->endUs) > fr(c->startUs))
                want[tagText(h)] = {fr(c->startUs), fr(c->endUs) - fr(c->startUs), Exact};
        for (void* h : vv.audios)
            if (const AudioMedia* a = vv.audio(h); a && a->factor > 0 && fr(a->endUs) > fr(a->startUs))
                want[tagText(h)] = {fr(a->startUs), fr(a->endUs) - fr(a->startUs), AtMost, a->src.hasAudio};
        // the graph's items: frames covered per tag
        GraphFacts g;
        collectItems(tractor_->get_service(), g, true);
        const auto& have = g.have;
        const auto& heard = g.heard;
        for (auto& [tag, w] : want) {
            auto it = have.find(tag);
            if (it == have.end()) {
                out += tag + " missing from the graph\n";
                continue;
            }
            if (w.audible && !heard.count(tag))
                out += tag + " not mixed into the sound\n";
            int lo = INT32_MAX, hi = INT32_MIN;
            for (auto& [a, b] : it->second) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
            bool ok = w.match == Exact ? (lo == w.at && hi == w.at + w.len)
                      : w.match == AtMost
                          ? (lo == w.at && hi <= w.at + w.len && hi > lo)
                          : (lo <= w.at && hi >= w.at + w.len && lo >= w.at - slack && hi <= w.at + w.len + slack);
            if (!ok)
                out += tag + " at " + std::to_string(lo) + ".." + std::to_string(hi) + ", model " +
                       std::to_string(w.at) + ".." + std::to_string(w.at + w.len) + "\n";
        }
        for (auto& [tag, r] : have)
            if (!want.count(tag))
                out += tag + " in the graph, not in the model\n";
        out += compareSettings(vv, g, fr);
        int wantLen = std::max(1, fr(vv.lengthUs));
        if (tractor_->get_playtime() != wantLen)
            out += "length " + std::to_string(tractor_->get_playtime()) + ", model " + std::to_string(wantLen) + "\n";
        return out;
    }

    // Transitions, drawing order, filter layers and items' placement settings.
    template <class Fr> static std::string compareSettings(const ModelSnapshot& vv, const GraphFacts& g, Fr fr) {
        std::string out;
        // transitions: every mix joins a scene that has one of its kind; a scene with room on
        // both sides for its transition into the scene right after it has its mix
        std::map<std::string, const Scene*> mains;
        std::map<int, std::vector<const Scene*>> startingAt;
        for (void* h : vv.scenes)
            if (const Scene* s = vv.scene(h); s && s->added && s->kind == Kind::Scene && fr(s->endUs) > fr(s->startUs)) {
                mains[tagText(h)] = s;
                startingAt[fr(s->startUs)].push_back(s);
            }
        std::set<std::string> mixedFrom;
        for (const GraphFacts::Mix& m : g.mixes) {
            mixedFrom.insert(m.left);
            auto it = mains.find(m.left);
            const Transition* tx = it == mains.end() ? nullptr : &it->second->transition;
            std::string want = !tx || tx->type == Transition::None ? "none"
                               : tx->type == Transition::Shader     ? "zv_shader_transition " + tx->path
                               : tx->type == Transition::GrayImage && zvfx::isRegularFile(tx->path) ? "luma " + tx->path
                                                                                                      : "luma ";
            if (m.service + " " + m.resource != want)
                out += m.left + " to " + m.right + " joined by " + m.service + " " + m.resource + ", model " + want + "\n";
        }
        // (only between scenes that overlap no other: an overlapping one may take another lane)
        auto alone = [&](const Scene* s) {
            for (auto& [t, o] : mains)
                if (o != s && s->startUs < o->endUs && o->startUs < s->endUs)
                    return false;
            return true;
        };
        for (auto& [tag, s] : mains) {
            if (s->transition.type == Transition::None || mixedFrom.count(tag))
                continue;
            const int d = fr(s->transition.durationUs), f1 = fr(s->endUs);
            auto next = startingAt.find(f1);
            if (d < 2 || next == startingAt.end() || next->second.size() != 1 || !alone(s) ||
                !alone(next->second.front()))
                continue;
            const Scene* n = next->second.front();
            if (f1 - fr(s->startUs) >= d + 2 && fr(n->endUs) - f1 >= d + 2)
                out += "transition of " + tag + " missing from the graph\n";
        }
        // drawing order: picture-in-picture media (scenes in add order, media bottom to top), then
        // captions by level and add order; of two that overlap in time the later is drawn above
        std::vector<const Scene*> pips;
        for (void* h : vv.scenes)
            if (const Scene* s = vv.scene(h); s && s->added && s->kind == Kind::PipScene && s->status != 0)
                pips.push_back(s);
        std::stable_sort(pips.begin(), pips.end(), [](const Scene* a, const Scene* b) { return a->addSeq < b->addSeq; });
        struct Drawn {
            std::string tag;
            int at, end;
        };
        std::vector<Drawn> order;
        for (const Scene* s : pips)
            for (void* mh : s->media)
                if (const Media* m = vv.media(mh); m && (m->src.hasVideo || m->src.isPicture)) {
                    MediaTiming t = mediaTiming(*m, *s);
                    order.push_back({tagText(mh), fr(t.startUs), fr(t.startUs) + fr(t.spanUs)});
                }
        std::vector<const Caption*> caps;
        for (void* h : vv.captions)
            if (const Caption* c = vv.caption(h); c && c->added && c->status)
                caps.push_back(c);
        std::stable_sort(caps.begin(), caps.end(), [](const Caption* a, const Caption* b) {
            return a->level != b->level ? a->level < b->level : a->seq < b->seq;
        });
        for (const Caption* c : caps)
            order.push_back({tagText(c->self), fr(c->startUs), fr(c->endUs)});
        for (size_t i = 0; i < order.size(); ++i)
            for (size_t j = i + 1; j < order.size(); ++j) {
                const Drawn &a = order[i], &b = order[j];
                auto da = g.depth.find(a.tag), db = g.depth.find(b.tag);
                if (a.at < b.end && b.at < a.end && da != g.depth.end() && db != g.depth.end() &&
                    da->second >= db->second)
                    out += a.tag + " drawn above " + b.tag + "\n";
            }
        // filter layers: each usable one at its frames, nothing else
        std::multiset<std::string> wantLooks, haveLooks;
        for (void* h : vv.scenes)
            if (const Scene* s = vv.scene(h); s && s->added && s->kind == Kind::Filter && s->status != 0 &&
                                              fr(s->endUs) > fr(s->startUs)) {
                zvfx::Look look;
                if (zvfx::loadLook(s->path, look))
                    wantLooks.insert(s->path + " " + std::to_string(fr(s->startUs)) + ".." +
                                     std::to_string(fr(s->endUs) - 1));
            }
        for (const GraphFacts::Look& l : g.looks)
            haveLooks.insert(l.resource + " " + std::to_string(l.in) + ".." + std::to_string(l.out));
        if (wantLooks != haveLooks) {
            out += "filter layers in the graph:";
            for (const std::string& l : haveLooks)
                out += " [" + l + "]";
            out += ", model:";
            for (const std::string& l : wantLooks)
                out += " [" + l + "]";
            out += "\n";
        }
        // an item's placement settings are the medium's
        for (void* h : vv.scenes)
            if (const Scene* s = vv.scene(h); s && s->added && s->kind == Kind::PipScene)
                for (void* mh : s->media) {
                    const Media* m = vv.media(mh);
                    auto it = g.placed.find(tagText(mh));
                    if (!m || it == g.placed.end())
                        continue;
                    const GraphFacts::Placed& p = it->second;
                    if (std::fabs(p.opacity - m->fx.opacity) > 1e-3 || p.blend != m->fx.blendMode ||
                        p.angle != m->fx.angle || p.flip != m->fx.flip)
                        out += tagText(mh) + " placed with opacity " + std::to_string(p.opacity) + ", blend " +
                               std::to_string(p.blend) + ", angle " + std::to_string(p.angle) + ", flip " +
                               std::to_string(p.flip) + "; model " + std::to_string(m->fx.opacity) + ", " +
                               std::to_string(m->fx.blendMode) + ", " + std::to_string(m->fx.angle) + ", " +
                               std::to_string(m->fx.flip) + "\n";
                }
        return out;
    }

    static std::string tagText(const void* h) {
        char b[32];
        snprintf(b, sizeof b, "0x%llx", (unsigned long long)reinterpret_cast<uintptr_t>(h));
        return b;
    }
    static const char* tagOfProducer(mlt_producer p) {
        if (!p)
            return nullptr;
        // a plain clip's cut carries its own tag; other entries are cuts of a tagged item
        if (const char* own = mlt_properties_get(MLT_PRODUCER_PROPERTIES(p), "zv.item"))
            return own;
        mlt_producer parent = mlt_producer_cut_parent(p);
        return mlt_properties_get(MLT_PRODUCER_PROPERTIES(parent ? parent : p), "zv.item");
    }

    // Whether track `b` of a tractor is mixed into its track 0 by a "zv_mix" transition.
    static bool mixedInto0(mlt_tractor tractor, int b) {
        // the tractor's chain: its transitions and filters, down to its own tracks
        for (mlt_service s = mlt_service_producer(MLT_TRACTOR_SERVICE(tractor)); s; s = mlt_service_producer(s)) {
            const mlt_service_type type = mlt_service_identify(s);
            if (type == mlt_service_multitrack_type)
                break;
            if (type != mlt_service_transition_type)
                continue;
            mlt_transition t = MLT_TRANSITION(s);
            const char* name = mlt_properties_get(MLT_TRANSITION_PROPERTIES(t), "mlt_service");
            if (name && std::string(name) == "zv_mix" && mlt_transition_get_a_track(t) == 0 &&
                mlt_transition_get_b_track(t) == b)
                return true;
        }
        return false;
    }

    // Walks tracks (through nested tractors that are not items themselves) and records the
    // frames of every tagged entry; a mix entry counts for both scenes it joins. `heard` gets the
    // tags on tracks whose sound reaches the top: MLT takes a tractor's sound from track 0 and
    // from tracks mixed into it, so a track hidden from sound or not mixed is silent.
    static void collectItems(mlt_service svc, GraphFacts& g, bool audible, int offset = 0) {
        mlt_service_type type = mlt_service_identify(svc);
        if (type == mlt_service_tractor_type) {
            mlt_multitrack mt = mlt_tractor_multitrack(MLT_TRACTOR(svc));
            for (int i = 0; i < mlt_multitrack_count(mt); ++i)
                if (mlt_producer t = mlt_multitrack_track(mt, i)) {
                    // filter layers act on a whole track (the graph so far, nested)
                    for (int k = 0; mlt_filter f = mlt_service_filter(MLT_PRODUCER_SERVICE(t), k); ++k)
                        if (const char* name = mlt_properties_get(MLT_FILTER_PROPERTIES(f), "mlt_service");
                            name && std::string(name) == "zv_look") {
                            const char* res = mlt_properties_get(MLT_FILTER_PROPERTIES(f), "resource");
                            g.looks.push_back({res ? res : "", mlt_filter_get_in(f), mlt_filter_get_out(f)});
                        }
                    const bool hidden = mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(t), "hide") & 2;
                    ++g.tracks;
                    collectItems(MLT_PRODUCER_SERVICE(t), g,
                                 audible && !hidden && (i == 0 || mixedInto0(MLT_TRACTOR(svc), i)));
                }
            return;
        }
        if (type == mlt_service_producer_type) {
            // a row of captions: each caption at its frames
            forEachCaptionRowEntry(MLT_PRODUCER(svc), [&](const CaptionRowEntry& e) {
                g.have[e.tag].push_back({offset + e.at, offset + e.at + e.len});
                g.depth.emplace(e.tag, g.tracks);
                if (audible)
                    g.heard.insert(e.tag);
            });
            return;
        }
        if (type != mlt_service_playlist_type)
            return;
        mlt_playlist pl = MLT_PLAYLIST(svc);
        const char* own = mlt_properties_get(MLT_PLAYLIST_PROPERTIES(pl), "zv.item"); // a track that is one item
        auto seen = [&](const char* tag, std::pair<int, int> range, mlt_producer item) {
            g.have[tag].push_back(range);
            g.depth.emplace(tag, g.tracks);
            if (audible)
                g.heard.insert(tag);
            if (item && !g.placed.count(tag))
                if (mlt_properties place = placementOf(item))
                    g.placed[tag] = {mlt_properties_get_double(place, "zv.opacity"),
                                     mlt_properties_get_int(place, "blend_mode"),
                                     mlt_properties_get_int(place, "zv.angle"), mlt_properties_get_int(place, "zv.flip")};
        };
        mlt_playlist_clip_info info;
        for (int i = 0; i < mlt_playlist_count(pl); ++i) {
            if (mlt_playlist_get_clip_info(pl, &info, i) != 0 || mlt_playlist_is_blank(pl, i))
                continue;
            // a kept track is a playlist of chunks, each a playlist of the track's entries
            if (mlt_producer chunk = mlt_producer_cut_parent(info.cut);
                chunk && mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(chunk), "zv.chunk")) {
                collectItems(MLT_PRODUCER_SERVICE(chunk), g, audible, offset + info.start - info.frame_in);
                continue;
            }
            std::pair<int, int> range{offset + info.start, offset + info.start + info.frame_count};
            if (own) {
                seen(own, range, nullptr);
                continue;
            }
            if (const char* tag = tagOfProducer(info.cut)) {
                // the item is the cut where it carries its own tag (and its placement filter)
                mlt_producer parent = mlt_producer_cut_parent(info.cut);
                const bool tagged = mlt_properties_get(MLT_PRODUCER_PROPERTIES(info.cut), "zv.item");
                seen(tag, range, tagged || !parent ? info.cut : parent);
                continue;
            }
            // a mix: a tractor of cuts of its two neighbours, joined by a transition
            mlt_producer parent = mlt_producer_cut_parent(info.cut);
            if (parent && mlt_service_identify(MLT_PRODUCER_SERVICE(parent)) == mlt_service_tractor_type) {
                mlt_multitrack mt = mlt_tractor_multitrack(MLT_TRACTOR(parent));
                GraphFacts::Mix mix;
                for (int k = 0; k < mlt_multitrack_count(mt); ++k)
                    if (const char* tag = tagOfProducer(mlt_multitrack_track(mt, k))) {
                        g.have[tag].push_back(range);
                        (k == 0 ? mix.left : mix.right) = tag;
                    }
                for (mlt_service t = mlt_service_producer(MLT_TRACTOR_SERVICE(MLT_TRACTOR(parent))); t;
                     t = mlt_service_producer(t)) {
                    if (mlt_service_identify(t) == mlt_service_multitrack_type)
                        break;
                    const char* name = mlt_properties_get(MLT_SERVICE_PROPERTIES(t), "mlt_service");
                    if (mlt_service_identify(t) != mlt_service_transition_type || !name || std::string(name) == "zv_xfade")
                        continue;
                    const char* res = mlt_properties_get(MLT_SERVICE_PROPERTIES(t), "resource");
                    mix.service = name;
                    mix.resource = res ? res : "";
                }
                g.mixes.push_back(mix);
            }
        }
    }

    // The properties of an item's "zv_place" filter (its placement and blending), or null.
    static mlt_properties placementOf(mlt_producer item) {
        for (int k = 0; mlt_filter f = mlt_service_filter(MLT_PRODUCER_SERVICE(item), k); ++k)
            if (const char* name = mlt_properties_get(MLT_FILTER_PROPERTIES(f), "mlt_service");
                name && std::string(name) == "zv_place")
                return mlt_properties_get_int(MLT_FILTER_PROPERTIES(f), "zv.skip") ? nullptr : MLT_FILTER_PROPERTIES(f);
        return nullptr;
    }

    bool quitting() {
        std::lock_guard<std::mutex> lk(m_);
        return quit_;
    }

    void wake() {
        dirty_ = true;
        wished_.store(true);
        aheadCancel_.store(true); // a real wish does not wait for a picture decoded ahead
        cv_.notify_all();
    }
    void setPositionLocked(int64_t us) {
        accept_.store(false); // pictures of a running player no longer say where we are
        frameWallNs_.store(0);
        posUs_.store(us);
        reported_.store(us);
    }

    // ---- worker thread
    void run() {
        std::unique_lock<std::mutex> lk(m_);
        const auto asked = [&] { return quit_ || dirty_ || endSession_ != 0 || !checks_.empty() || hintNew_; };
        for (;;) {
            if (warmDue_ && !player_) {
                // paused and left alone a moment (not while a slider drags): ready the playback
                if (!cv_.wait_for(lk, kWarmAfter, asked)) {
                    lk.unlock();
                    warmUp();
                    lk.lock();
                    continue;
                }
            } else if (aheadDue_ && !player_ && !asked()) {
                // still left alone, with playback ready: the picture a delete of the selection shows
                lk.unlock();
                decodeAhead();
                lk.lock();
                continue;
            } else {
                cv_.wait(lk, asked);
            }
            if (hintNew_) {
                hintNew_ = false;
                aheadDue_ = true;
            }
            if (quit_) {
                for (auto& j : checks_) { // nobody will check any more
                    std::lock_guard<std::mutex> jl(j->m);
                    j->result = "preview released";
                    j->done = true;
                    j->cv.notify_all();
                }
                checks_.clear();
                break;
            }
            // a check alone renders nothing: it only brings the graph up to date
            const bool work = dirty_ || endSession_ != 0;
            Wish w = wish_;
            // a seek that comes while this wish is applied is the next wish: this one must not
            // draw at its position with a graph that may predate the seek's edits
            w.posUs = posUs_.load();
            dirty_ = false;
            wished_.store(false);
            wish_.seek = false;
            wish_.refresh = false;
            bool ended = endSession_ != 0 && endSession_ == session_;
            endSession_ = 0;
            std::vector<std::shared_ptr<CheckJob>> checks;
            checks.swap(checks_);
            lk.unlock();
            if (!work)
                ;
            else if (ended && player_ && w.play && !w.seek && !w.stopped)
                reachedEnd(w.refresh);
            else
                apply(w);
            runChecks(std::move(checks));
            lk.lock();
        }
        lk.unlock();
        stopPlaying();
        delete tractor_;
        tractor_ = nullptr;
        sources_.reset();
        delete profile_;
        profile_ = nullptr;
        --g_workers;
        std::shared_ptr<Preview> keep; // may be the last owner: nothing after this
        std::lock_guard<std::mutex> end(m_);
        workerEnded_ = true;
        keep = std::move(selfKeep_);
        cv_.notify_all();
    }

    void apply(const Wish& w) {
        if (w.stopped) {
            stopPlaying();
            return;
        }
        // a refresh of an unchanged model shows its picture again and builds nothing
        bool rebuilt = updateGraph();
        if (!tractor_)
            return;
        int64_t at = w.seek ? w.seekUs : w.posUs;
        if (!w.play) {
            bool wasPlaying = player_ != nullptr;
            if (wasPlaying) {
                stopPlaying();
                lastStill_ = lastShownFrame_; // the view holds that picture
                if (!w.seek) {
                    // halt on the picture last shown
                    posUs_.store(lastShownUs_);
                    reported_.store(lastShownUs_);
                    at = lastShownUs_;
                }
            }
            int f = frameOf(at);
            // a seek to the picture already shown (refresh then seek, frame steps at the ends) draws nothing new
            if (w.refresh || rebuilt || f != lastStill_) {
                if (sources_)
                    setSourcesStill(*sources_, true);
                renderStill(f);
            }
            warmDue_ = true;
            aheadDue_ = true;
            return;
        }
        if (player_ && !w.seek && !rebuilt)
            return; // already playing from where it is
        stopPlaying();
        // playing on from where its pictures had got to (a seek meanwhile is the next wish)
        startPlaying(frameOf(w.seek ? w.seekUs : posUs_.load()));
    }

    // Rebuilds the graph when the vv changed since the last build; true when rebuilt. The model lock
    // is held only to compare the version and copy the model: the graph is built from the copy,
    // reusing the sources already opened.
    bool updateGraph() {
        std::shared_ptr<const ModelSnapshot> snap;
        if (quitting())
            return false; // released meanwhile: a graph nobody will see (builds are long at scale)
        {
            std::lock_guard<std::recursive_mutex> model(modelMutex());
            auto vv = lookupVV(vvh_);
            if (!vv)
                return false; // the vv is going away
            if (tractor_ && vv->version == builtVersion_)
                return false;
            snap = takeSnapshot(*vv);
        }
        ++g_builds;
        // the player's threads use the old graph: stop them before it goes (the caller restarts
        // playback from the position kept)
        stopPlaying();
        delete tractor_;
        tractor_ = nullptr;
        const ModelSnapshot& vv = *snap;
        // compose at the frame size, fitted to the display ratio when they differ
        int w = vv.width > 0 ? vv.width : 640, h = vv.height > 0 ? vv.height : 360;
        if (vv.ratio > 0 && std::fabs(double(w) / h - vv.ratio) > 0.01) {
            if (double(w) / h > vv.ratio)
                w = std::max(2, int(std::lround(h * vv.ratio)));
            else
                h = std::max(2, int(std::lround(w / vv.ratio)));
        }
        double fps = previewFps(vv);
        if (!profile_ || std::fabs(profile_->fps() - fps) > 1e-6) {
            sources_.reset(); // its producers count their lengths in the old rate's frames
            delete profile_;
            profile_ = makeProfile(w, h, fps);
        } else if (profile_->width() != w + (w & 1) || profile_->height() != h + (h & 1)) {
            // a resize re-scales: the sources and the items stay (they give pictures of the size
            // asked) on the same profile, given its new size; items whose making takes the frame's
            // size have it in their keys, so the build re-makes those alone
            std::unique_ptr<Mlt::Profile> sized(makeProfile(w, h, fps));
            profile_->set_width(sized->width());
            profile_->set_height(sized->height());
            profile_->set_display_aspect(sized->display_aspect_num(), sized->display_aspect_den());
        }
        if (!sources_)
            sources_ = makeSourceCache();
        GraphOptions opt;
        opt.abandoned = &abandonBuild_;
        tractor_ = buildTractor(vv, *profile_, opt, sources_.get());
        if (tractor_ && !tractor_->is_valid()) {
            delete tractor_;
            tractor_ = nullptr;
        }
        builtVersion_ = vv.version;
        mainSpans_.clear();
        for (void* h : vv.scenes)
            if (auto sc = vv.scene(h); sc && sc->added && sc->kind == Kind::Scene && sc->endUs > sc->startUs)
                mainSpans_.emplace_back(sc->startUs, sc->endUs);
        std::sort(mainSpans_.begin(), mainSpans_.end());
        lengthUs_.store(vv.lengthUs);
        fps_ = profile_->fps();
        frameUs_.store(int64_t(1e6 / fps_));
        lastFrame_ = tractor_ ? std::max(0, tractor_->get_length() - 1) : 0;
        lastStill_ = -1;
        if (tractor_)
            tractor_->set_speed(0);
        return tractor_ != nullptr;
    }

    // The preview runs at the rate of the first video on the main track, else at the export rate or 30.
    static double previewFps(const ModelSnapshot& vv) {
        if (vv.out.fps > 0)
            return vv.out.fps;
        const Scene* first = nullptr;
        for (void* h : vv.scenes) {
            auto s = vv.scene(h);
            if (s && s->added && s->kind == Kind::Scene && (!first || s->startUs < first->startUs))
                first = s;
        }
        if (first)
            for (void* mh : first->media)
                if (auto m = vv.media(mh);
                    m && m->src.hasVideo && !m->src.isPicture && m->src.fps >= 10 && m->src.fps <= 60)
                    return m->src.fps;
        return 30.0;
    }

    // The frame shown at t: the frame the graph places t on (the nearest one), so that an item
    // that starts at the playhead is in the picture there. Flooring instead showed the frame before
    // an item whose start lies in a frame's second half: a text dropped at the playhead stayed
    // invisible until the playhead moved.
    int frameOf(int64_t us) const {
        int f = int(std::llround(double(us) * fps_ / 1e6));
        return std::clamp(f, 0, lastFrame_);
    }
    int64_t timeOf(int f) const { return int64_t(std::llround(f * 1e6 / fps_)); }

    void prepareFrame(mlt_frame frame) {
        mlt_properties p = MLT_FRAME_PROPERTIES(frame);
        mlt_properties_set_int(p, "consumer_deinterlace", 1);
        mlt_properties_set(p, "consumer.rescale", "bilinear");
        mlt_properties_set(p, "rescale.interp", "bilinear");
    }

    // The paused graph's frame f (null without one).
    mlt_frame stillFrame(int f) {
        if (!tractor_)
            return nullptr;
        tractor_->set_speed(0);
        tractor_->seek(f);
        mlt_frame frame = nullptr;
        if (mlt_service_get_frame(tractor_->get_service(), &frame, 0) != 0 || !frame)
            return nullptr;
        prepareFrame(frame);
        return frame;
    }

    void renderStill(int f) {
        const StillPictureScope still;
        mlt_frame frame = stillFrame(f);
        if (!frame)
            return;
        deliverFrame(frame, stillRgba_, timeOf(f));
        mlt_frame_close(frame);
        lastStill_ = f;
        stillDecoded_ = true;
    }

    // Readies playback from the paused picture, as Play would find it otherwise: the sources'
    // decoders hold that picture (after a pause they had decoded past it) and every source under
    // it has its sound open and read there (a video's sound reader opens on the first request).
    void warmUp() {
        warmDue_ = false;
        if (!tractor_ || player_)
            return;
        const int f = frameOf(posUs_.load());
        if (sources_)
            setSourcesStill(*sources_, true); // before the frame: its sources read it when it is made
        mlt_frame frame = stillFrame(f);
        if (!frame)
            return;
        // A wish that comes meanwhile (a click elsewhere) stops the decoding: it would wait for a
        // picture nobody asked for (up to half a second far from a key frame), and is readied after it.
        const ff::DecodeCancel cancel(&wished_);
        if (!stillDecoded_) {
            mlt_image_format fmt = mlt_image_yuv420p;
            int w = profile_->width(), h = profile_->height();
            uint8_t* img = nullptr;
            mlt_frame_get_image(frame, &img, &fmt, &w, &h, 0);
            stillDecoded_ = !wished_.load();
        }
        if (wished_.load()) {
            mlt_frame_close(frame);
            return;
        }
        mlt_audio_format afmt = mlt_audio_s16;
        int freq = kSampleRate, channels = kChannels;
        int samples = mlt_audio_calculate_frame_samples(float(fps_), freq, f);
        void* pcm = nullptr;
        mlt_frame_get_audio(frame, &pcm, &afmt, &freq, &channels, &samples);
        mlt_frame_close(frame);
    }

    // Decodes ahead, on each source's second decoder, the picture a delete of the hinted selection
    // would show at the playhead: what stands the selection's length after it, when the selection
    // starts at or before it; with no such selection, what a delete of the main-track clip under the
    // playhead would show (at a thousand files, a run from another file's key frame took longer than
    // the 100 ms an edit may). Any wish stops it (the real ask then decodes on from where it got).
    void decodeAhead() {
        aheadDue_ = false;
        int64_t s, e;
        {
            std::lock_guard<std::mutex> lk(m_);
            if (dirty_ || quit_ || hintNew_)
                return;
            s = hintStartUs_;
            e = hintEndUs_;
            aheadCancel_.store(false);
        }
        if (!tractor_ || player_ || !sources_)
            return;
        const int at = frameOf(posUs_.load());
        const auto targetOf = [&](int64_t from, int64_t to, int& target) {
            const int f0 = int(std::llround(double(from) * fps_ / 1e6)),
                      f1 = int(std::llround(double(to) * fps_ / 1e6));
            target = at + f1 - f0;
            return to > from && f0 <= at && f1 > f0 && target <= lastFrame_;
        };
        int target = -1;
        // Without a selection that moves the picture, the likeliest edit that brings another clip
        // under the playhead: the delete (or a ripple by its length) of the clip under it.
        bool wanted = targetOf(s, e, target);
        if (!wanted) {
            const int64_t pos = posUs_.load();
            auto it = std::upper_bound(mainSpans_.begin(), mainSpans_.end(), std::make_pair(pos, INT64_MAX));
            if (it != mainSpans_.begin() && pos < std::prev(it)->second)
                wanted = targetOf(std::prev(it)->first, std::prev(it)->second, target);
        }
        if (!wanted || target != aheadFrame_) {
            if (aheadFrame_ >= 0)
                dropSourcesAhead(*sources_); // decoded for another picture
            aheadFrame_ = -1;
        }
        // (a graph built since may draw other sources there; those decoded already decode nothing)
        if (!wanted || (aheadFrame_ == target && aheadVersion_ == builtVersion_))
            return;
        setSourcesStill(*sources_, true);
        mlt_frame frame = stillFrame(target);
        if (!frame)
            return;
        {
            const ff::DecodeCancel cancel(&aheadCancel_);
            const DecodeAheadScope ahead;
            mlt_image_format fmt = mlt_image_yuv420p;
            int w = profile_->width(), h = profile_->height();
            uint8_t* img = nullptr;
            mlt_frame_get_image(frame, &img, &fmt, &w, &h, 0);
        }
        mlt_frame_close(frame);
        aheadFrame_ = target; // what it got to stays, cancelled or not
        aheadVersion_ = builtVersion_;
        if (!aheadCancel_.load())
            ++g_aheadRuns;
    }

    // Renders (or takes the rendered) picture of a frame and hands it to the view as RGBA.
    void deliverFrame(mlt_frame frame, RgbaConverter& conv, int64_t ptsUs) {
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = profile_->width(), h = profile_->height();
        uint8_t* img = nullptr;
        if (mlt_frame_get_image(frame, &img, &fmt, &w, &h, 0) != 0 || !img)
            return;
        if (fmt == mlt_image_yuv420p) {
            if (const uint8_t* rgba = conv.convert(img, w, h))
                deliver(rgba, w, h, ptsUs);
            return;
        }
        // a graph that could not give 4:2:0: let MLT convert
        fmt = mlt_image_rgba;
        if (mlt_frame_get_image(frame, &img, &fmt, &w, &h, 0) == 0 && img && fmt == mlt_image_rgba)
            deliver(img, w, h, ptsUs);
    }

    void deliver(const uint8_t* img, int w, int h, int64_t ptsUs) {
        RDVE_FRAME_SINK sink;
        {
            std::lock_guard<std::mutex> hl(hooks().mutex);
            sink = hooks().sink;
        }
        std::lock_guard<std::mutex> lk(sinkMutex_);
        if (view_ && sink)
            sink(view_, img, w, h, w * 4, ptsUs);
    }

    // ---- playing
    // The last stage before the player: the composed 4:2:0 picture is also converted
    // to RGBA on the render thread and kept on the frame ("zv.rgba") for the showing thread.
    mlt_filter makeRgbaFilter() {
        mlt_filter f = mlt_filter_new();
        if (!f)
            return nullptr;
        f->process = [](mlt_filter self, mlt_frame frame) {
            mlt_frame_push_service(frame, self);
            mlt_frame_push_get_image(frame, rgbaGetImage);
            return frame;
        };
        return f;
    }

    static int rgbaGetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* w, int* h, int writable) {
        mlt_frame_pop_service(frame);
        *format = mlt_image_yuv420p;
        int err = mlt_frame_get_image(frame, image, format, w, h, writable);
        if (err || !*image || *format != mlt_image_yuv420p)
            return err;
        const int size = *w * *h * 4;
        auto* rgba = static_cast<uint8_t*>(mlt_pool_alloc(size));
        if (!rgba)
            return 0;
        thread_local RgbaConverter conv; // render threads run side by side
        if (!conv.convertInto(*image, *w, *h, rgba)) {
            mlt_pool_release(rgba);
            return 0;
        }
        mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
        mlt_properties_set_data(fp, "zv.rgba", rgba, size, mlt_pool_release, nullptr);
        mlt_properties_set_int(fp, "zv.rgba.width", *w);
        mlt_properties_set_int(fp, "zv.rgba.height", *h);
        return 0;
    }

    void frameShown(mlt_frame frame) {
        if (!frame || !accept_.load())
            return;
        int pos = mlt_frame_get_position(frame);
        mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
        int size = 0;
        if (auto* rgba = static_cast<const uint8_t*>(mlt_properties_get_data(fp, "zv.rgba", &size)))
            deliver(rgba, mlt_properties_get_int(fp, "zv.rgba.width"), mlt_properties_get_int(fp, "zv.rgba.height"),
                    timeOf(pos));
        else
            deliverFrame(frame, playRgba_, timeOf(pos));
        if (lastShownFrame_ >= 0 && pos > lastShownFrame_ + 1)
            dropped_ += pos - lastShownFrame_ - 1;
        if (pos != lastShownFrame_)
            ++shown_;
        lastShownFrame_ = pos;
        lastShownUs_ = timeOf(pos);
        if (!accept_.load())
            return; // a seek or pause came in while this picture was drawn
        int64_t t = std::max(lastShownUs_, posUs_.load());
        posUs_.store(t);
        frameWallNs_.store(nowNs());
        if (pos >= lastFrame_) {
            std::lock_guard<std::mutex> lk(m_);
            endSession_ = session_;
            cv_.notify_all();
        }
    }

    void startPlaying(int f) {
        if (!tractor_)
            return;
        takeDevice();
        toRgba_ = makeRgbaFilter();
        if (toRgba_)
            mlt_filter_connect(toRgba_, tractor_->get_service(), 0);
        tractor_->seek(f);
        tractor_->set_speed(1);
        if (sources_)
            setSourcesStill(*sources_, false);
        warmDue_ = false;
        stillDecoded_ = false;
        ++session_;
        lastStill_ = -1;
        lastShownFrame_ = -1;
        lastShownUs_ = timeOf(f);
        shown_ = 0;
        dropped_ = 0;
        frameWallNs_.store(0);
        accept_.store(true);
        // Every picture is rendered ahead and turned into RGBA on a render thread, so the showing
        // thread only hands pictures over. It skips a picture only when it is a frame late with
        // the next one due too.
        Player::Setup setup;
        setup.source = toRgba_ ? MLT_FILTER_SERVICE(toRgba_) : tractor_->get_service();
        setup.fps = fps_;
        setup.firstFrame = f;
        setup.lastFrame = lastFrame_;
        setup.width = profile_->width();
        setup.height = profile_->height();
        // a second of pictures where memory allows: a clip that comes in (its decoder opened,
        // decoding from its key frame) takes a few hundred milliseconds on a busy machine
        const double frameBytes = double(setup.width) * setup.height * (4 + 1.5);
        setup.ahead = std::clamp(int(kPlayAheadBytes / std::max(1.0, frameBytes)), 10, 30);
        setup.renderThreads = ff::decoderThreads(2);
        setup.sampleRate = kSampleRate;
        setup.channels = kChannels;
        setup.prepare = [this](mlt_frame frame) { prepareFrame(frame); };
        setup.show = [this](mlt_frame frame) { frameShown(frame); };
        player_ = new Player(std::move(setup));
        player_->start();
    }

    void stopPlaying() {
        if (!player_)
            return;
        accept_.store(false);
        frameWallNs_.store(0);
        Player* p = player_;
        player_ = nullptr;
        if (p->stop(kStopLimit)) { // joins its threads; a picture it still shows now is ignored
            delete p;
            if (toRgba_)
                mlt_filter_close(toRgba_);
        } else {
            // its render thread is still inside the graph: leave it the filter and the graph
            fprintf(stderr, "zvengine: preview: playback did not stop in time; left behind\n");
            delete p; // its threads keep what they use
            if (tractor_)
                mlt_properties_inc_ref(tractor_->get_properties());
        }
        toRgba_ = nullptr;
        if (tractor_)
            tractor_->set_speed(0);
        releaseDevice();
    }

    // Playback reached the last frame: the player stops, the position is the length and the
    // finish function hears of it once.
    void reachedEnd(bool refresh) {
        uint64_t epoch;
        {
            std::lock_guard<std::recursive_mutex> fl(finishMutex_);
            epoch = finishEpoch_;
        }
        stopPlaying();
        int64_t len = lengthUs_.load();
        bool report = false;
        {
            std::lock_guard<std::mutex> lk(m_);
            if (wish_.play && !wish_.seek) { // a seek asked meanwhile wins over the end
                wish_.play = false;
                posUs_.store(len);
                reported_.store(len);
                report = true;
            } else {
                dirty_ = true;
            }
        }
        if (refresh)
            renderStill(frameOf(posUs_.load()));
        if (!report)
            return;
        std::lock_guard<std::recursive_mutex> fl(finishMutex_);
        if (finishFn_ && epoch == finishEpoch_)
            finishFn_(finishCtx_, vvh_);
    }

    void takeDevice() {
        Device& d = device();
        std::unique_lock<std::mutex> lk(d.mutex);
        while (d.owner && d.owner != this) {
            Preview* other = d.owner;
            other->yieldDevice();
            if (!d.cv.wait_for(lk, std::chrono::seconds(3), [&] { return d.owner != other; }))
                break; // it is stuck: share rather than hang
        }
        d.owner = this;
    }
    void releaseDevice() {
        Device& d = device();
        std::lock_guard<std::mutex> lk(d.mutex);
        if (d.owner == this) {
            d.owner = nullptr;
            d.cv.notify_all();
        }
    }

    void* vvh_;
    std::thread worker_;
    std::shared_ptr<Preview> selfKeep_;

    // wishes, guarded by m_
    std::mutex m_;
    std::condition_variable cv_;
    Wish wish_;
    bool dirty_ = false;
    bool quit_ = false;
    bool workerEnded_ = false;
    uint64_t endSession_ = 0;

    // position, read on the main thread, written by the API, the worker and the player
    std::atomic<int64_t> posUs_{0};
    std::atomic<int64_t> reported_{0};
    std::atomic<int64_t> frameWallNs_{0};
    std::atomic<int64_t> frameUs_{33333};
    std::atomic<int64_t> lengthUs_{0};
    std::atomic<bool> accept_{false};

    // graph: the worker's own (the player's threads use it only while it runs)
    Mlt::Profile* profile_ = nullptr;
    Mlt::Tractor* tractor_ = nullptr;
    Player* player_ = nullptr;
    std::shared_ptr<SourceCache> sources_; // sources opened for the graph, kept across rebuilds
    uint64_t builtVersion_ = 0;            // the vv's version the graph was built from
    double fps_ = 30;
    int lastFrame_ = 0;
    int lastStill_ = -1;
    uint64_t session_ = 0;
    // RGBA pictures for the view: paused ones (worker) and playing ones (the player's thread)
    RgbaConverter stillRgba_, playRgba_;
    mlt_filter toRgba_ = nullptr; // between the tractor and the player
    static constexpr std::chrono::milliseconds kStopLimit{5000};
    static constexpr std::chrono::milliseconds kReleaseWait{50};
    static constexpr double kPlayAheadBytes = 160.0 * 1024 * 1024; // pictures rendered ahead, at most
    static constexpr int kSampleRate = 48000, kChannels = 2;       // the sound played
    static constexpr std::chrono::milliseconds kWarmAfter{200};    // paused this long: playback is readied
    bool warmDue_ = false;                                         // paused with playback not readied yet
    std::atomic<bool> wished_{false}; // a wish waits for the worker (read while readying playback)
    // Decoding ahead: due while paused; the frame decoded ahead, of the graph of aheadVersion_;
    // the selection hinted and whether it is news to the worker (both guarded by m_); set by any
    // wish to stop it.
    bool aheadDue_ = false;
    int aheadFrame_ = -1;
    uint64_t aheadVersion_ = 0;
    int64_t hintStartUs_ = 0, hintEndUs_ = 0;
    bool hintNew_ = false;
    // the main track's scenes of the graph built (start, end), by start: what stands under the playhead
    std::vector<std::pair<int64_t, int64_t>> mainSpans_;
    std::atomic<bool> aheadCancel_{false};
    std::atomic<bool> abandonBuild_{false}; // set once, when the preview ends
    bool stillDecoded_ = false; // the sources were last asked for the paused picture itself
    // written by the player's showing thread while it runs, read by the worker after it stopped
    int lastShownFrame_ = -1;
    int64_t lastShownUs_ = 0;
    std::atomic<int64_t> shown_{0}, dropped_{0};

    // the view
    std::mutex sinkMutex_;
    void* view_ = nullptr;

    // finish callback
    std::recursive_mutex finishMutex_;
    RDVE_PLAY_FINISH_CALLBACK finishFn_ = nullptr;
    void* finishCtx_ = nullptr;
    uint64_t finishEpoch_ = 0;
};

std::mutex g_previewsMutex;
std::map<const void*, std::shared_ptr<Preview>>& previews() {
    // never destroyed: previews still open at exit must not be torn down after MLT is gone
    static auto* m = new std::map<const void*, std::shared_ptr<Preview>>;
    return *m;
}

// Workers a bounded shutdown left behind (one still building a large graph, say): they go on
// alone, and exit waits for them.
std::vector<std::weak_ptr<Preview>>& stragglers() {
    static auto* v = new std::vector<std::weak_ptr<Preview>>;
    return *v;
}

void Preview::leftBehind(const std::shared_ptr<Preview>& p) {
    std::lock_guard<std::mutex> lk(g_previewsMutex);
    auto& all = stragglers();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.expired(); }), all.end());
    all.push_back(p);
}

// Workers still running at exit would render, or free their sources, while MLT's own exit
// handlers tear it down. Registered after MLT started, so it runs before those handlers; a worker
// left behind earlier gets a longer wait here (it only has its own work to finish), and one that
// still runs after it is reported.
void shutdownAllPreviews() {
    std::map<const void*, std::shared_ptr<Preview>> all;
    {
        std::lock_guard<std::mutex> lk(g_previewsMutex);
        all.swap(previews());
    }
    for (auto& [h, p] : all)
        p->shutdown(); // may leave one behind too
    std::vector<std::weak_ptr<Preview>> behind;
    {
        std::lock_guard<std::mutex> lk(g_previewsMutex);
        behind.swap(stragglers());
    }
    for (auto& w : behind)
        if (auto p = w.lock(); p && !p->waitEnded(std::chrono::seconds(60)))
            fprintf(stderr, "zvengine: preview: a worker left behind still runs at exit\n");
}

// The preview of a vv if it has one (getters make none).
std::shared_ptr<Preview> existingPreview(const void* vvh) {
    std::lock_guard<std::mutex> lk(g_previewsMutex);
    auto it = previews().find(vvh);
    return it == previews().end() ? nullptr : it->second;
}

// The preview of a live vv, made on first use.
std::shared_ptr<Preview> previewOf(const void* vvh) {
    if (!ensureInit() || !lookupVV(vvh))
        return nullptr;
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(shutdownAllPreviews); });
    std::lock_guard<std::mutex> lk(g_previewsMutex);
    auto& p = previews()[vvh];
    if (!p)
        p = std::make_shared<Preview>(vvh);
    return p;
}

int64_t lengthOf(const void* vvh) {
    std::lock_guard<std::recursive_mutex> lk(modelMutex());
    auto vv = lookupVV(vvh);
    return vv ? vvLengthUs(*vv) : 0;
}

} // namespace

void previewRelease(const void* vvh) {
    std::shared_ptr<Preview> p;
    {
        std::lock_guard<std::mutex> lk(g_previewsMutex);
        auto it = previews().find(vvh);
        if (it == previews().end())
            return;
        p = it->second;
        previews().erase(it);
    }
    p->shutdown();
}

} // namespace zv::engine

using namespace zv::engine;

extern "C" {

int32_t rdVEPreviewInit(RDVE_HANDLE vv) {
    traceCall("rdVEPreviewInit", "%p", vv);
    return previewOf(vv) ? RDVE_OK : RDVE_E_HANDLE;
}

RDVE_VIEW rdVEGetPreview(RDVE_HANDLE vv) {
    traceCall("rdVEGetPreview", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return nullptr;
    if (void* v = p->view())
        return v;
    RDVE_VIEW_FACTORY factory;
    void* ctx;
    {
        std::lock_guard<std::mutex> lk(hooks().mutex);
        factory = hooks().factory;
        ctx = hooks().ctx;
    }
    if (!factory)
        return nullptr;
    void* v = factory(ctx);
    p->setView(v);
    if (v)
        p->refresh(); // the new view gets the current picture
    return v;
}

int32_t rdVEPreview(RDVE_HANDLE vv) {
    traceCall("rdVEPreview", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->play();
    return RDVE_OK;
}

int32_t rdVEPreviewPause(RDVE_HANDLE vv) {
    traceCall("rdVEPreviewPause", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->pause();
    return RDVE_OK;
}

int32_t rdVEPreviewConintue(RDVE_HANDLE vv) {
    traceCall("rdVEPreviewConintue", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->resume();
    return RDVE_OK;
}

int32_t rdVEPreviewSeek(RDVE_HANDLE vv, int64_t positionUs) {
    traceCall("rdVEPreviewSeek", "%p %lld", vv, (long long)positionUs);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->seek(positionUs, lengthOf(vv));
    return RDVE_OK;
}

int32_t rdVEPreviewSeek2(RDVE_HANDLE vv, int64_t positionUs, int32_t flags) {
    (void)flags; // every seek is frame-accurate: a key-frame seek would show the wrong picture
    return rdVEPreviewSeek(vv, positionUs);
}

int32_t rdVEPreviewStop(RDVE_HANDLE vv) {
    traceCall("rdVEPreviewStop", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->stop();
    return RDVE_OK;
}

int32_t rdVEPreviewRefresh(RDVE_HANDLE vv) {
    traceCall("rdVEPreviewRefresh", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->refresh();
    return RDVE_OK;
}

int64_t rdVEGetCurrentPlaybackTime(RDVE_HANDLE vv) {
    auto p = existingPreview(vv);
    return p ? p->position() : 0;
}

int32_t rdVESetPreviewPlayFinishCallback(RDVE_HANDLE vv, RDVE_PLAY_FINISH_CALLBACK fn, void* context) {
    traceCall("rdVESetPreviewPlayFinishCallback", "%p", vv);
    auto p = previewOf(vv);
    if (!p)
        return RDVE_E_HANDLE;
    p->setFinish(fn, context);
    return RDVE_OK;
}

int32_t rdVESetViewFactory(RDVE_VIEW_FACTORY factory, RDVE_FRAME_SINK sink, void* ctx) {
    std::lock_guard<std::mutex> lk(hooks().mutex);
    hooks().factory = factory;
    hooks().sink = sink;
    hooks().ctx = ctx;
    return RDVE_OK;
}

void rdVEViewDetach(void* view) {
    if (!view)
        return;
    std::lock_guard<std::mutex> lk(g_previewsMutex);
    for (auto& [h, p] : previews())
        p->detachView(view);
}

char* rdVEDiagCheckGraph(RDVE_HANDLE vv, int32_t timeoutMs) {
    auto p = previewOf(vv);
    std::string r = p ? p->check(std::max(1, timeoutMs)) : "no preview";
    if (r.empty())
        return nullptr;
    char* out = static_cast<char*>(malloc(r.size() + 1));
    if (out)
        memcpy(out, r.c_str(), r.size() + 1);
    return out;
}

int64_t rdVEDiagPreviewWorkers(void) {
    return g_workers.load();
}

int64_t rdVEDiagPreviewBuilds(void) {
    return g_builds.load();
}

int64_t rdVEDiagDecodeAheadRuns(void) {
    return g_aheadRuns.load();
}

int64_t rdVEDiagPicturesDecoded(void) {
    return picturesDecoded();
}

void rdVEDiagHoldStoppableWork(int32_t steps) {
    ff::holdStoppableWork(steps);
}

int32_t rdVEDiagStoppableWorkHeld(void) {
    return ff::stoppableWorkHeld();
}

int32_t rdVEPreviewHintSelection(RDVE_HANDLE vv, int64_t startUs, int64_t endUs) {
    traceCall("rdVEPreviewHintSelection", "%p %lld %lld", vv, (long long)startUs, (long long)endUs);
    if (!lookupVV(vv))
        return RDVE_E_HANDLE;
    if (auto p = existingPreview(vv)) // a hint makes no preview
        p->hintSelection(startUs, endUs);
    return RDVE_OK;
}

int32_t rdVEPreviewStats(RDVE_HANDLE vv, int64_t* shown, int64_t* dropped) {
    auto p = existingPreview(vv);
    if (!p) {
        if (!lookupVV(vv))
            return RDVE_E_HANDLE;
        // no preview yet: nothing shown
        if (shown)
            *shown = 0;
        if (dropped)
            *dropped = 0;
        return RDVE_OK;
    }
    p->stats(shown, dropped);
    return RDVE_OK;
}

} // extern "C"
