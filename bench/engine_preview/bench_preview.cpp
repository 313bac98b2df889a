// Preview benchmark: (1) plays the export benchmark's timeline at a 1280x720 frame and counts the
// pictures shown and skipped; (2) paused seeks to random frames of a 1080p H.264 clip with 2-s GOPs,
// timing each from the seek call to its picture reaching the view's sink; (3) the release the editor
// makes when it replaces a project, timed from the call to its return, whatever the worker is doing.
// Usage: bench_engine_preview <media dir> [play seconds (play only) | "seek" (seeks only) | "release"]
// Media (made by run.sh): a.mp4, b.mp4, pip.mp4, caption.png, music.m4a, gop2.mp4.
#include "../common/bench_timeline.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Sink {
    std::mutex m;
    std::condition_variable cv;
    int64_t pts = -1;
    int64_t frames = 0;
} g_sink;

void* makeView(void*) {
    return &g_sink;
}
void sink(void* view, const uint8_t*, int32_t, int32_t, int32_t, int64_t pts) {
    auto* s = static_cast<Sink*>(view);
    std::lock_guard<std::mutex> lk(s->m);
    s->pts = pts;
    ++s->frames;
    s->cv.notify_all();
}

RDVE_HANDLE timeline(const std::string& d, int w, int h) {
    RDVE_HANDLE vv = makeBenchTimeline(d);
    rdVESetFrameSize(vv, w, h);
    rdVESetDisplayRatio(vv, float(w) / h);
    rdVEPreviewInit(vv);
    rdVEGetPreview(vv);
    return vv;
}

bool waitPts(int64_t pts, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lk(g_sink.m);
    return g_sink.cv.wait_for(lk, limit, [&] { return g_sink.pts == pts; });
}

void playBench(const std::string& d, double seconds) {
    RDVE_HANDLE vv = timeline(d, 1280, 720);
    const int64_t from = 3000000; // caption, picture-in-picture and the dissolve all play
    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, from);
    waitPts(from, std::chrono::seconds(10));
    // the cost of one picture: paused steps through consecutive frames (one render thread)
    auto s0 = Clock::now();
    const int steps = 60;
    for (int i = 1; i <= steps; ++i) {
        int64_t t = from + int64_t(i * 1e6 / 30);
        rdVEPreviewSeek(vv, t);
        waitPts(int64_t(std::llround((90 + i) * 1e6 / 30)), std::chrono::seconds(10));
    }
    printf("render 1280x720: %.1f ms per picture (paused frame steps, one thread)\n",
           std::chrono::duration<double, std::milli>(Clock::now() - s0).count() / steps);
    rdVEPreviewSeek(vv, from);
    waitPts(from, std::chrono::seconds(10));
    int64_t f0;
    {
        std::lock_guard<std::mutex> lk(g_sink.m);
        f0 = g_sink.frames;
    }
    auto t0 = Clock::now();
    double c0 = cpuSeconds();
    rdVEPreviewConintue(vv);
    double startMs = -1; // from the call to the first picture played
    Clock::time_point first = t0;
    {
        std::unique_lock<std::mutex> lk(g_sink.m);
        if (g_sink.cv.wait_for(lk, std::chrono::seconds(10), [&] { return g_sink.frames > f0; })) {
            first = Clock::now();
            startMs = std::chrono::duration<double, std::milli>(first - t0).count();
        }
    }
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(int(seconds * 1000)));
    int64_t pos = rdVEGetCurrentPlaybackTime(vv);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double sinceFirst = std::chrono::duration<double>(Clock::now() - first).count();
    double cpu = cpuSeconds() - c0;
    int64_t shown = 0, dropped = 0;
    rdVEPreviewStats(vv, &shown, &dropped);
    rdVEPreviewPause(vv);
    int64_t f1;
    {
        std::lock_guard<std::mutex> lk(g_sink.m);
        f1 = g_sink.frames;
    }
    printf("play 1280x720: %.2f s wall, %.2f s played, %lld pictures shown (%.1f fps; %.1f from the first), %lld "
           "skipped, sink %lld, %.2f CPU-s (%.2f cores busy), first picture after %.0f ms\n",
           wall, (pos - from) / 1e6, (long long)shown, shown / wall, (shown - 1) / sinceFirst, (long long)dropped,
           (long long)(f1 - f0), cpu, cpu / wall, startMs);
    rdVEVirtualVideoDestory(vv);
}

void seekBench(const std::string& d, int w, int h) {
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    RDVE_SCENE s = rdVECreateScene(0, 20000000);
    RDVE_MEDIA m = rdVESceneAddMedia(s, (d + "/gop2.mp4").c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaTimeLine(m, 0, 20000000);
    rdVEAddScene(vv, s);
    rdVESetFrameSize(vv, w, h);
    rdVESetDisplayRatio(vv, float(w) / h);
    rdVEPreviewInit(vv);
    rdVEGetPreview(vv);
    rdVEPreview(vv);
    rdVEPreviewPause(vv);
    waitPts(0, std::chrono::seconds(10));
    std::mt19937 rng(7);
    std::vector<double> ms;
    std::string list;
    for (int i = 0; i < 40; ++i) {
        int frame = int(rng() % 600);
        if (frame == 0)
            frame = 1;
        int64_t t = int64_t(frame * 1e6 / 30);
        list += " " + std::to_string(frame);
        auto t0 = Clock::now();
        rdVEPreviewSeek(vv, t);
        int64_t want = int64_t(frame * 1e6 / 30 + 0.5);
        if (!waitPts(want, std::chrono::seconds(5))) {
            printf("seek to frame %d: no picture\n", frame);
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty())
        printf("paused seek %dx%d canvas, 1080p 2-s GOP source: median %.1f ms, p90 %.1f ms, max %.1f ms (%zu seeks)\n",
               w, h, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
    printf("seek frames:%s\n", list.c_str());
    rdVEVirtualVideoDestory(vv);
}

int64_t framesShown() {
    std::lock_guard<std::mutex> lk(g_sink.m);
    return g_sink.frames;
}

bool waitFrames(int64_t atLeast) {
    std::unique_lock<std::mutex> lk(g_sink.m);
    return g_sink.cv.wait_for(lk, std::chrono::seconds(60), [&] { return g_sink.frames >= atLeast; });
}

// The release the editor makes when it replaces a project (scenes and captions cleared, then the vv
// destroyed), from the call to its return on the calling thread, with the preview's worker playing,
// rebuilding a timeline of 300 clips just edited, or decoding a paused 1080p picture far from its key
// frame. Median and worst of 5 each; the worker ends on its own afterwards (not timed).
void releaseBench(const std::string& d) {
    const SLIDE_RECT full{0, 0, 1, 1};
    const auto addClip = [&](RDVE_HANDLE vv, const std::string& file, int64_t start, int64_t end) {
        RDVE_SCENE s = rdVECreateScene(start, end);
        RDVE_MEDIA m = rdVESceneAddMedia(s, (d + "/" + file).c_str());
        rdVESetMediaShowRect(m, full);
        rdVESetMediaTimeLine(m, 0, end - start);
        rdVEAddScene(vv, s);
    };
    const auto previewed = [](RDVE_HANDLE vv) {
        rdVESetFrameSize(vv, 1280, 720);
        rdVESetDisplayRatio(vv, 1280.f / 720);
        rdVEPreviewInit(vv);
        const int64_t before = framesShown();
        rdVEGetPreview(vv);
        waitFrames(before + 1);
        return vv;
    };
    struct State {
        const char* what;
        std::function<RDVE_HANDLE()> make; // a vv whose worker is busy in that state
    };
    const State states[] = {
        {"playing",
         [&] {
             const int64_t shown = framesShown();
             RDVE_HANDLE vv = timeline(d, 1280, 720);
             waitFrames(shown + 1);
             const int64_t before = framesShown();
             rdVEPreview(vv);
             waitFrames(before + 3);
             return vv;
         }},
        {"rebuilding 300 clips after an edit",
         [&] {
             RDVE_HANDLE vv = rdVEVirtualVideoCreate();
             for (int i = 0; i < 300; ++i)
                 addClip(vv, "a.mp4", i * 200000, (i + 1) * 200000);
             previewed(vv);
             addClip(vv, "a.mp4", 300 * 200000, 301 * 200000);
             rdVEPreviewRefresh(vv);
             return vv;
         }},
        {"decoding a paused picture far from its key frame",
         [&] {
             RDVE_HANDLE vv = rdVEVirtualVideoCreate();
             addClip(vv, "gop2.mp4", 0, 20000000);
             previewed(vv);
             rdVEPreviewSeek(vv, 19900000);
             return vv;
         }},
    };
    for (const State& st : states) {
        std::vector<double> ms;
        for (int round = 0; round < 5; ++round) {
            RDVE_HANDLE vv = st.make();
            const auto t0 = Clock::now();
            rdVEClearScenes(vv);
            rdVEClearCaptions(vv);
            rdVEVirtualVideoDestory(vv);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (rdVEDiagPreviewWorkers() > 0 && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::sort(ms.begin(), ms.end());
        printf("release while %s: median %.1f ms, max %.1f ms\n", st.what, ms[ms.size() / 2], ms.back());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <media dir> [play seconds | seek | release]\n", argv[0]);
        return 2;
    }
    setenv("SDL_AUDIODRIVER", getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "dummy", 1);
    rdVESetViewFactory(&makeView, &sink, nullptr);
    std::string d = argv[1];
    // no mode: all; a number of seconds: play only; "seek": seeks only; "release": releases only
    std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "release") {
        releaseBench(d);
        return 0;
    }
    if (mode != "seek")
        playBench(d, mode.empty() ? 8.0 : atof(mode.c_str()));
    if (mode.empty() || mode == "seek") {
        seekBench(d, 1280, 720);
        seekBench(d, 1920, 1080);
    }
    if (mode.empty())
        releaseBench(d);
    return 0;
}
