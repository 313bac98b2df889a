// Scale benchmark in the editor's own case: N main-track clips (1 s each, cut from five 1080p
// sources), N/2 captions, N/4 picture-in-picture scenes and N/4 audio media (music and voice, half
// of them with a voice effect) that never overlap, previewed at 640x360 (the size of the view: every
// scene is scaled). Reports the time to add the Nth clip, the first picture and resident memory, an
// edit of one clip (and of an unrelated one) until its frame is shown, the longest C call made while
// the preview rebuilds, a resize of the preview, a ripple (the first scene deleted, every later one
// moved back), paused seeks and memory over 100 edits of distinct clips. "export" instead times 500
// frames at 320x240 with 1 caption, 200 captions, 1 PIP scene, 200 of them, 1 audio medium and 200 of
// them (three of each in turn, medians), and resident memory over 10 exports.
// Usage: bench_engine_scale <media dir> <N | export> [quick [ripples]]   (quick: first picture and ripples only,
//        the median of `ripples`, default 1)
//        bench_engine_scale <media dir> export-audio [rounds [count]]   (the audio case alone, medians;
//                                                            with a count: exports of that many alone)
//        bench_engine_scale <folder> files [N]   (edits onto other files: c0.mp4 .. c<N-1>.mp4 in the folder,
//                                               as bench/editor/run.sh keeps them; N defaults to 1000)
// ZV_BENCH_PHASES=1 also prints where memory lies after each step of the scale run.
// Media (made by run.sh): s0.mp4 .. s4.mp4 (1080p30, 20 s, with sound), copies of them under new
// names (new0..4.mp4, probe0..4.mp4), caption.png, music.m4a and voice.wav (20 s each).
#include "../common/bench_timeline.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/resident_memory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kSec = 1000000;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Processor time of the whole process (every thread), in ms: on a shared machine the wall time of
// a step also counts the time other processes held the cores.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// With ZV_BENCH_PHASES set, where memory lies after each step of the scale run: resident, in use
// and free in malloc's heaps, decoded pictures held and kept for reuse, open decoders.
void phase(const char* what) {
    if (!getenv("ZV_BENCH_PHASES"))
        return;
    const struct mallinfo2 mi = mallinfo2();
    int64_t held = 0, idle = 0;
    rdVEDiagPictureMemory(&held, &idle);
    printf("  [%s] RSS %.0f MB | malloc in use %.0f MB, free %.0f MB | pictures held %.0f MB, kept %.0f MB | "
           "decoders %lld (threads %lld)\n",
           what, zvtest::residentMb(), double(mi.uordblks + mi.hblkhd) / 1048576.0, double(mi.fordblks) / 1048576.0,
           double(held) / 1048576.0, double(idle) / 1048576.0, (long long)rdVEDiagOpenDecoders(),
           (long long)rdVEDiagDecoderThreads());
    fflush(stdout);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Sink {
    std::mutex m;
    std::condition_variable cv;
    int64_t frames = 0;
    int64_t pts = -1;
} g_sink;

void* makeView(void*) { return &g_sink; }
void sink(void*, const uint8_t*, int32_t, int32_t, int32_t, int64_t pts) {
    std::lock_guard<std::mutex> lk(g_sink.m);
    g_sink.pts = pts;
    ++g_sink.frames;
    g_sink.cv.notify_all();
}
int64_t framesShown() {
    std::lock_guard<std::mutex> lk(g_sink.m);
    return g_sink.frames;
}
bool waitFrameAfter(int64_t count, int ms) {
    std::unique_lock<std::mutex> lk(g_sink.m);
    return g_sink.cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return g_sink.frames > count; });
}

struct Project {
    RDVE_HANDLE vv = nullptr;
    std::vector<RDVE_SCENE> scenes;
    std::vector<RDVE_MEDIA> clips;
    double addLastMs = 0;
};

RDVE_MEDIA addClip(RDVE_HANDLE vv, const std::string& path, int64_t start, int64_t len, int64_t cutIn,
                   RDVE_SCENE* scene = nullptr) {
    RDVE_SCENE s = rdVECreateScene(start, start + len);
    RDVE_MEDIA m = rdVESceneAddMedia(s, path.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, cutIn, cutIn + len);
    rdVEAddScene(vv, s);
    if (scene)
        *scene = s;
    return m;
}

// Audio medium k of a project: music and voice in turn, every other one with a voice effect.
void addAudio(RDVE_HANDLE vv, const std::string& d, int k, int64_t s, int64_t e) {
    const std::string path = d + (k % 2 ? "/voice.wav" : "/music.m4a");
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, path.c_str(), 0, e - s, s, e, 0.8);
    if (a && (k / 2) % 2 == 0)
        rdVESetAudioMediaEffect(a, 5 + k % 11);
}

Project build(const std::string& d, int n, int64_t clipLen, int captions, int pips, int audios) {
    Project p;
    p.vv = rdVEVirtualVideoCreate();
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        // clips repeat every 10 (source and in-point), so that seeks at any N can be paired
        RDVE_SCENE sc = nullptr;
        p.clips.push_back(addClip(p.vv, d + "/s" + std::to_string(i % 5) + ".mp4", i * clipLen, clipLen,
                                  (int64_t(i % 10) * 1370000) % (15 * kSec), &sc));
        p.scenes.push_back(sc);
        if (i == n - 1)
            p.addLastMs = msSince(t0);
    }
    for (int k = 0; k < audios; ++k) {
        int64_t slot = 4 * clipLen, s = k * slot + slot / 4, e = s + slot / 2;
        addAudio(p.vv, d, k, s, e);
    }
    const int64_t total = n * clipLen;
    for (int j = 0; j < captions; ++j) {
        int64_t slot = total / captions, s = j * slot + slot / 5, e = s + slot / 2;
        RDVE_CAPTION c = rdVECreateCaption(p.vv, (d + "/caption.png").c_str(), s, e, SLIDE_RECT{0.2f, 0.8f, 0.8f, 0.95f});
        rdVEAddCaption(p.vv, 0, c);
    }
    for (int k = 0; k < pips; ++k) {
        int64_t slot = 4 * clipLen, s = k * slot + slot / 8, e = s + slot / 2;
        RDVE_SCENE sc = rdVECreatePIPScene(s, e);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, (d + "/s" + std::to_string((k + 2) % 5) + ".mp4").c_str());
        rdVESetMediaShowRect(m, SLIDE_RECT{0.55f, 0.05f, 0.95f, 0.45f});
        rdVESetMediaFactor(m, 0.0f);
        rdVEAddScene(p.vv, sc);
    }
    return p;
}

// The first scene selected, as the user does before deleting it: the preview decodes ahead the
// picture the delete brings under the playhead while the user moves to the key. Waits (at most 5 s)
// until it has.
void selectFirstScene(RDVE_HANDLE vv) {
    const int64_t runs = rdVEDiagDecodeAheadRuns();
    rdVEPreviewHintSelection(vv, 0, kSec);
    for (int i = 0; i < 500 && rdVEDiagDecodeAheadRuns() == runs; ++i)
        usleep(10000);
}

// Runs `change` and waits for the frame it makes; longest C call made meanwhile through `poke`.
template <class Change, class Poke> double untilShown(Change change, Poke poke, double& longestCall) {
    int64_t before = framesShown();
    auto e0 = Clock::now();
    change();
    for (;;) {
        if (waitFrameAfter(before, 1))
            break;
        auto c = Clock::now();
        poke();
        longestCall = std::max(longestCall, msSince(c));
        if (msSince(e0) > 120000)
            break;
    }
    return msSince(e0);
}

void scale(const std::string& d, int n, int ripples) {
    const int quarter = std::max(1, n / 4);
    auto b0 = Clock::now();
    Project p = build(d, n, kSec, n / 2, quarter, quarter);
    RDVE_HANDLE vv = p.vv;
    rdVESetFrameSize(vv, 640, 360);
    rdVESetDisplayRatio(vv, 16.f / 9);
    // Media of files not used before, against probes of other files not read before (copies of
    // the sources under new names): medians of five of each, taken in turn.
    std::vector<double> newSource, probes, sameAgain;
    for (int k = 0; k < 5; ++k) {
        auto t0 = Clock::now();
        RDVE_SCENE ns = rdVECreateScene(0, kSec);
        RDVE_MEDIA nm = rdVESceneAddMedia(ns, (d + "/new" + std::to_string(k) + ".mp4").c_str());
        newSource.push_back(msSince(t0));
        t0 = Clock::now();
        RDVE_MEDIA again = rdVESceneAddMedia(ns, (d + "/new" + std::to_string(k) + ".mp4").c_str());
        sameAgain.push_back(msSince(t0));
        rdVESceneDeleteMedia(again);
        rdVESceneDeleteMedia(nm);
        rdVEDeleteScene(ns);
        t0 = Clock::now();
        int64_t dur = 0;
        rdVEGetMediaInfoLite((d + "/probe" + std::to_string(k) + ".mp4").c_str(), &dur, nullptr, nullptr);
        probes.push_back(msSince(t0));
    }
    const double newSourceMs = median(newSource), sameAgainMs = median(sameAgain), probeMs = median(probes);
    const double buildMs = msSince(b0);
    rdVEPreviewInit(vv);
    rdVEGetPreview(vv);
    int64_t mid = (n / 2) * kSec + kSec / 2;
    int64_t c0 = framesShown();
    auto t0 = Clock::now();
    const double firstCpu0 = cpuMs();
    rdVEPreviewSeek(vv, mid);
    waitFrameAfter(c0, 120000);
    double firstMs = msSince(t0);
    const double firstCpu = cpuMs() - firstCpu0;
    double rss0 = zvtest::residentMb();
    phase("first frame");
    auto poke = [&, i = 0]() mutable {
        rdVESetMediaContrast(p.clips[0], ++i % 10);
        (void)rdVEGetCurrentPlaybackTime(vv);
    };
    auto settle = [&] {
        int64_t b = framesShown();
        rdVEPreviewRefresh(vv);
        waitFrameAfter(b, 120000);
    };

    // edit one clip + refresh until its frame is shown; meanwhile keep calling setters and getters
    std::vector<double> edits;
    double longestCall = 0;
    if (ripples > 0) { // build, first picture and ripples alone (for profiling), in turn with and
                       // without the deleted scene selected a moment before
        std::vector<double> wall[2], cpu[2];
        for (int r = 0; r < 2 * ripples; ++r) {
            const bool hinted = r % 2 == 0;
            settle();
            if (hinted)
                selectFirstScene(vv);
            auto r0 = Clock::now();
            const double rippleCpu0 = cpuMs();
            int64_t before = framesShown();
            rdVEDeleteScene(p.scenes[0]);
            p.scenes.erase(p.scenes.begin());
            for (size_t i = 0; i < p.scenes.size(); ++i)
                rdVEUpdateSceneTimeline(p.scenes[i], int64_t(i) * kSec, int64_t(i + 1) * kSec);
            rdVEPreviewRefresh(vv);
            waitFrameAfter(before, 120000);
            wall[hinted].push_back(msSince(r0));
            cpu[hinted].push_back(cpuMs() - rippleCpu0);
            rdVEPreviewHintSelection(vv, 0, 0); // the selection went with the scene
        }
        printf("N=%4d  first frame %.0f ms (processor %.0f ms) | ripple->frame median %.1f ms (processor %.1f ms, max "
               "%.1f ms), with the scene selected a moment before %.1f ms (processor %.1f ms, max %.1f ms), %d "
               "ripples each | RSS %.0f MB\n",
               n, firstMs, firstCpu, median(wall[0]), median(cpu[0]), *std::max_element(wall[0].begin(), wall[0].end()),
               median(wall[1]), median(cpu[1]), *std::max_element(wall[1].begin(), wall[1].end()), ripples, rss0);
        rdVEVirtualVideoDestory(vv);
        return;
    }
    RDVE_MEDIA target = p.clips[size_t(n / 2)];
    RDVE_MEDIA other = p.clips[0];
    for (int i = 0; i < 15; ++i) {
        int64_t before = framesShown();
        auto e0 = Clock::now();
        rdVESetMediaBright(target, (i % 2) ? 20 : -20);
        rdVEPreviewRefresh(vv);
        for (;;) {
            if (waitFrameAfter(before, 1))
                break;
            auto c = Clock::now();
            rdVESetMediaContrast(other, i);
            longestCall = std::max(longestCall, msSince(c));
            c = Clock::now();
            (void)rdVEGetCurrentPlaybackTime(vv);
            longestCall = std::max(longestCall, msSince(c));
            if (msSince(e0) > 120000)
                break;
        }
        edits.push_back(msSince(e0));
        // the contrast edits above changed the model again: settle before the next round
        settle();
    }
    phase("15 edits of one clip");
    // an edit of a clip far from the frame shown (with every audio medium in the graph)
    std::vector<double> unrelated;
    for (int i = 0; i < 9; ++i) {
        unrelated.push_back(untilShown(
            [&] {
                rdVESetMediaBright(p.clips[size_t(n - 1 - i)], (i % 2) ? 15 : -15);
                rdVEPreviewRefresh(vv);
            },
            [] {}, longestCall));
    }
    phase("9 unrelated edits");
    // refreshes with nothing changed (the editor refreshes after many commands), each until its frame is shown
    std::vector<double> refreshes;
    for (int i = 0; i < 9; ++i)
        refreshes.push_back(untilShown([&] { rdVEPreviewRefresh(vv); }, [] {}, longestCall));
    // resizes of the preview (the view's size changes), each until its frame is shown
    std::vector<double> resizes;
    const std::pair<int, int> sizes[] = {{618, 348}, {640, 360}, {1280, 720}, {640, 360}};
    for (auto [w, h] : sizes)
        resizes.push_back(untilShown(
            [&] {
                rdVESetFrameSize(vv, w, h);
                rdVEPreviewRefresh(vv);
            },
            poke, longestCall));
    settle();
    phase("4 resizes");
    // a ripple: the first scene goes and every later one moves back by its length; first with the
    // scene selected a moment before (as the user deletes it), then without
    double rippleCall = 0, rippleMs[2] = {};
    for (int unhinted = 0; unhinted < 2; ++unhinted) {
        if (!unhinted)
            selectFirstScene(vv);
        rippleMs[unhinted] = untilShown(
            [&] {
                rdVEDeleteScene(p.scenes[0]);
                for (size_t i = 1; i < p.scenes.size(); ++i)
                    rdVEUpdateSceneTimeline(p.scenes[i], int64_t(i - 1) * kSec, int64_t(i) * kSec);
                rdVEPreviewRefresh(vv);
            },
            [&] { (void)rdVEGetCurrentPlaybackTime(vv); }, rippleCall);
        rdVEPreviewHintSelection(vv, 0, 0);
        p.scenes.erase(p.scenes.begin());
        p.clips.erase(p.clips.begin());
        settle();
    }
    phase("2 ripples");
    // Paused seeks, paired across N: what is shown repeats every 20 s (clip sources and in-points
    // every 10 clips, a PIP scene every 4 s from one of five sources, a caption every 2 s), so a
    // seek lands in the first 8 s and then in a random 20-s stretch of the timeline: every N
    // decodes the same pictures, and only where they lie differs.
    std::mt19937 rng(7), where(11);
    std::vector<double> seeks;
    for (int i = 0; i < 120; ++i) {
        int64_t in8 = int64_t(std::uniform_int_distribution<int>(0, 8 * 30 - 1)(rng)) * kSec / 30;
        int64_t t = in8 + int64_t(std::uniform_int_distribution<int>(0, std::max(0, n / 20 - 1))(where)) * 20 * kSec;
        int64_t before = framesShown();
        auto s0 = Clock::now();
        rdVEPreviewSeek(vv, t);
        if (waitFrameAfter(before, 60000))
            seeks.push_back(msSince(s0));
    }
    phase("120 paused seeks");
    // memory over 100 edits of distinct clips
    double rss1 = zvtest::residentMb();
    const size_t clips = p.clips.size();
    for (int i = 0; i < 100; ++i) {
        int64_t before = framesShown();
        rdVESetMediaBright(p.clips[size_t(i) * 7 % clips], 1 + i % 40);
        rdVEPreviewRefresh(vv);
        waitFrameAfter(before, 120000);
    }
    double rss2 = zvtest::residentMb();
    phase("100 distinct edits");
    if (getenv("ZV_BENCH_PHASES")) {
        sleep(4); // idle decoders close
        phase("4 s later");
    }
    printf("N=%4d  build %.0f ms (add Nth clip %.3f ms) | new source %.2f ms, same file again %.3f ms (a probe: "
           "%.2f ms) | first frame %.0f ms | edit->frame median %.1f ms (max %.1f), unrelated clip median %.1f ms "
           "(max %.1f) | longest call while rebuilding %.3f ms | unchanged refresh->frame median %.1f ms | "
           "resize->frame median %.1f ms (max %.1f) | "
           "ripple->frame %.1f ms, not selected before %.1f ms (longest call %.3f ms) | paused seek median %.1f ms | "
           "RSS %.0f MB, after edits, "
           "resizes and a ripple %.0f MB, after 100 distinct edits %.0f MB\n",
           n, buildMs, p.addLastMs, newSourceMs, sameAgainMs, probeMs, firstMs, median(edits),
           *std::max_element(edits.begin(), edits.end()), median(unrelated),
           *std::max_element(unrelated.begin(), unrelated.end()), longestCall, median(refreshes), median(resizes),
           *std::max_element(resizes.begin(), resizes.end()), rippleMs[0], rippleMs[1], rippleCall, median(seeks), rss0,
           rss1, rss2);
    fflush(stdout);
    rdVEVirtualVideoDestory(vv);
}

double exportOnce(const std::string& d, int captions, int pips, const std::string& out, int audios = 0) {
    const int64_t total = 500 * kSec / 30; // 500 frames
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    addClip(vv, d + "/s0.mp4", 0, total / 2, 0);
    addClip(vv, d + "/s1.mp4", total / 2, total - total / 2, 0);
    for (int j = 0; j < captions; ++j) {
        int64_t slot = total / captions, s = j * slot, e = s + slot * 3 / 4;
        RDVE_CAPTION c = rdVECreateCaption(vv, (d + "/caption.png").c_str(), s, e, SLIDE_RECT{0.2f, 0.8f, 0.8f, 0.95f});
        rdVEAddCaption(vv, 0, c);
    }
    for (int k = 0; k < pips; ++k) {
        int64_t slot = total / pips, s = k * slot, e = s + slot * 3 / 4;
        RDVE_SCENE sc = rdVECreatePIPScene(s, e);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, (d + "/s" + std::to_string(2 + k % 3) + ".mp4").c_str());
        rdVESetMediaShowRect(m, SLIDE_RECT{0.55f, 0.05f, 0.95f, 0.45f});
        rdVESetMediaFactor(m, 0.0f);
        rdVEAddScene(vv, sc);
    }
    for (int k = 0; k < audios; ++k) {
        int64_t slot = total / audios, s = k * slot, e = s + slot * 3 / 4;
        addAudio(vv, d, k, s, e);
    }
    setBenchExportSettings(vv, out, 320, 240);
    auto t0 = Clock::now();
    rdVEEditMediaInit(vv);
    int rc = rdVEEditMedia(vv);
    double s = msSince(t0) / 1000;
    rdVEEditStop(vv);
    rdVEVirtualVideoDestory(vv);
    return rc == 1 ? s : -1;
}

void exports(const std::string& d) {
    std::string out = d + "/out.mp4";
    double one = exportOnce(d, 1, 0, out);
    double caps = exportOnce(d, 200, 0, out);
    // one scene over three quarters of the time decodes as many pictures as 200 short ones
    double onePip = exportOnce(d, 0, 1, out);
    double pips = exportOnce(d, 0, 200, out);
    // the audio pair, interleaved three times: one export of each swings by a third on a busy machine
    std::vector<double> oneAudios, manyAudios;
    for (int r = 0; r < 3; ++r) {
        oneAudios.push_back(exportOnce(d, 0, 0, out, 1));
        manyAudios.push_back(exportOnce(d, 0, 0, out, 200));
    }
    const double oneAudio = median(oneAudios), audios = median(manyAudios);
    const double rss0 = zvtest::residentMb();
    for (int i = 0; i < 10; ++i) {
        exportOnce(d, 20, 20, out, 20);
        phase(("export " + std::to_string(i + 1) + " of 10").c_str());
    }
    const double rss1 = zvtest::residentMb();
    printf("export 500 frames 320x240: 1 caption %.2f s | 200 captions %.2f s (x%.2f) | 1 PIP scene %.2f s | "
           "200 PIP scenes %.2f s (x%.2f of 1 PIP, x%.2f of 1 caption) | 1 audio medium %.2f s | 200 audio media "
           "%.2f s (x%.2f, medians of 3) | RSS before 10 exports %.0f MB, after %.0f MB\n",
           one, caps, caps / one, onePip, pips, pips / onePip, pips / one, oneAudio, audios, audios / oneAudio, rss0,
           rss1);
}

// Only the audio case, `rounds` times interleaved (one medium, then 200), medians: the figure to
// watch when working on the export's sound.
void audioExports(const std::string& d, int rounds, int only) {
    std::string out = d + "/out.mp4";
    if (only > 0) { // one case alone, for a profiler
        for (int r = 0; r < rounds; ++r)
            printf("%d audio media: %.2f s\n", only, exportOnce(d, 0, 0, out, only));
        return;
    }
    // processor time too: on a shared machine the wall time also counts what other processes took
    std::vector<double> one, many, oneCpu, manyCpu;
    for (int r = 0; r < rounds; ++r) {
        double c0 = cpuMs();
        one.push_back(exportOnce(d, 0, 0, out, 1));
        oneCpu.push_back((cpuMs() - c0) / 1000);
        c0 = cpuMs();
        many.push_back(exportOnce(d, 0, 0, out, 200));
        manyCpu.push_back((cpuMs() - c0) / 1000);
    }
    printf("export 500 frames 320x240: 1 audio medium %.2f s | 200 audio media %.2f s (x%.2f) | processor %.2f s, "
           "%.2f s (x%.2f) | median of %d\n",
           median(one), median(many), median(many) / median(one), median(oneCpu), median(manyCpu),
           median(manyCpu) / median(oneCpu), rounds);
}

} // namespace

// Edits that bring a clip of another file under the playhead, far from its key frame: N main-track
// clips of as many files (2 s of 1080p at 30 fps with a key frame each second), previewed at 640x360.
// Each try puts the playhead on a clip not shown before and waits a moment, as a user stops there,
// then either deletes that clip (the next one comes under the playhead 0.9 s in: 27 pictures from its
// key frame) or shortens the clip before it by 0.93 s (the playhead, 1.9 s into its clip, lands 0.83 s
// into the next clip's file; the span it takes out hinted before, as the timeline hints it while the
// edge is dragged), with every later clip moved back and one seek, as the timeline does; the time
// until the preview takes its picture. Worst of 20 beside the goal.
void files(const std::string& d, int n) {
    constexpr int64_t len = 2 * kSec;
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    std::vector<RDVE_SCENE> scenes;
    std::vector<RDVE_MEDIA> media;
    std::vector<int64_t> lengths;
    for (int i = 0; i < n; ++i) {
        RDVE_SCENE sc = nullptr;
        media.push_back(addClip(vv, d + "/c" + std::to_string(i) + ".mp4", i * len, len, 0, &sc));
        scenes.push_back(sc);
        lengths.push_back(len);
    }
    rdVESetFrameSize(vv, 640, 360);
    rdVESetDisplayRatio(vv, 16.f / 9);
    rdVEPreviewInit(vv);
    rdVEGetPreview(vv);
    int64_t c0 = framesShown();
    rdVEPreviewSeek(vv, len / 2);
    waitFrameAfter(c0, 120000);
    // every later scene after a change at `from`, then one seek where the playhead stands
    const auto retime = [&](size_t from, int64_t at) {
        int64_t start = 0;
        for (size_t i = 0; i < from; ++i)
            start += lengths[i];
        for (size_t i = from; i < scenes.size(); ++i) {
            rdVEUpdateSceneTimeline(scenes[i], start, start + lengths[i]);
            start += lengths[i];
        }
        rdVEPreviewSeek(vv, at);
    };
    std::vector<double> wall[2], cpu[2];
    const int tries = 20;
    for (int k = 0; k < tries; ++k) {
        const bool trim = k % 2 == 1;
        const size_t i = size_t(std::min(int(scenes.size()) - 3, 20 + k * std::max(1, (n - 40) / tries)));
        int64_t start = 0;
        for (size_t j = 0; j < i; ++j)
            start += lengths[j];
        const int64_t at = start + (trim ? 1900000 : 900000);
        int64_t b = framesShown();
        rdVEPreviewSeek(vv, at);
        waitFrameAfter(b, 120000);
        if (trim) // the span the trim takes out, as the timeline hints it while the edge is dragged
            rdVEPreviewHintSelection(vv, start - 930000, start);
        usleep(400000);
        const auto t0 = Clock::now();
        const double cpu0 = cpuMs();
        b = framesShown();
        if (trim) {
            lengths[i - 1] = len - 930000;
            rdVESetMediaCutTime(media[i - 1], 0, lengths[i - 1]);
            retime(i - 1, at);
        } else {
            rdVEDeleteScene(scenes[i]);
            scenes.erase(scenes.begin() + long(i));
            media.erase(media.begin() + long(i));
            lengths.erase(lengths.begin() + long(i));
            retime(i, at);
        }
        waitFrameAfter(b, 120000);
        wall[trim].push_back(msSince(t0));
        cpu[trim].push_back(cpuMs() - cpu0);
        rdVEPreviewHintSelection(vv, 0, 0);
    }
    // A step of a clip's speed with the playhead half a second into it, as the clip editor's speed
    // slider sets it when let go: its speed and length, every later clip moved, one seek.
    std::vector<double> speeds;
    {
        const size_t i = scenes.size() / 2;
        int64_t start = 0;
        for (size_t j = 0; j < i; ++j)
            start += lengths[j];
        const int64_t at = start + kSec / 2;
        int64_t b = framesShown();
        rdVEPreviewSeek(vv, at);
        waitFrameAfter(b, 120000);
        for (int k = 0; k < 5; ++k) {
            usleep(400000);
            const double speed = 0.6 + 0.2 * k;
            const auto t0 = Clock::now();
            b = framesShown();
            lengths[i] = int64_t(len / speed);
            rdVESetMediaPlaySpeed(media[i], speed);
            rdVESetMediaTimeLine(media[i], 0, lengths[i]);
            retime(i, at);
            const int64_t decoded = rdVEDiagPicturesDecoded(), opened = rdVEDiagSourcesOpened(),
                          codecs = rdVEDiagCodecsOpened();
            waitFrameAfter(b, 120000);
            speeds.push_back(msSince(t0));
            if (getenv("ZV_BENCH_PHASES"))
                printf("  speed %.1f: %.0f ms, %lld pictures decoded, %lld sources and %lld codecs opened\n", speed,
                       speeds.back(), (long long)(rdVEDiagPicturesDecoded() - decoded),
                       (long long)(rdVEDiagSourcesOpened() - opened), (long long)(rdVEDiagCodecsOpened() - codecs));
        }
    }
    printf("N=%4d clips of distinct files: speed step median %.0f ms, worst %.0f ms (goal <= 50 ms)%s\n", n,
           median(speeds), *std::max_element(speeds.begin(), speeds.end()),
           *std::max_element(speeds.begin(), speeds.end()) <= 50 ? "" : " [missed]");
    const double worstMs = std::max(*std::max_element(wall[0].begin(), wall[0].end()),
                                    *std::max_element(wall[1].begin(), wall[1].end()));
    printf("N=%4d clips of distinct files: ripple onto another file median %.0f ms (processor %.0f ms), worst %.0f ms; "
           "trim onto another file median %.0f ms (processor %.0f ms), worst %.0f ms | worst of %d: %.0f ms (goal "
           "<= 100 ms)%s\n",
           n, median(wall[0]), median(cpu[0]), *std::max_element(wall[0].begin(), wall[0].end()), median(wall[1]),
           median(cpu[1]), *std::max_element(wall[1].begin(), wall[1].end()), tries, worstMs,
           worstMs <= 100 ? "" : " [missed]");
    fflush(stdout);
    rdVEVirtualVideoDestory(vv);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <media dir> <N | export>\n", argv[0]);
        return 2;
    }
    rdVESetViewFactory(&makeView, &sink, nullptr);
    std::string d = argv[1], what = argv[2];
    if (what == "export")
        exports(d);
    else if (what == "files")
        files(d, argc > 3 ? std::max(50, atoi(argv[3])) : 1000);
    else if (what == "export-audio")
        audioExports(d, argc > 3 ? std::max(1, atoi(argv[3])) : 3, argc > 4 ? atoi(argv[4]) : 0);
    else
        scale(d, std::max(5, atoi(argv[2])),
              argc > 3 && std::string(argv[3]) == "quick" ? (argc > 4 ? std::max(1, atoi(argv[4])) : 1) : 0);
    return 0;
}
