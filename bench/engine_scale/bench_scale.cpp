// Scale benchmark: a project of N main-track clips (1 s each, from 5 sources), N/2 captions and N/4
// picture-in-picture scenes that never overlap, previewed at 1280x720. Reports the time to add the
// Nth clip, edit one clip + refresh until the frame is shown, the longest C call made while the
// preview rebuilds, paused seeks and resident memory. "export" instead times 500 frames at 320x240
// with 1 caption, 200 captions, 1 picture-in-picture scene and 200 of them.
// Usage: bench_engine_scale <media dir> <N | export>
// Media (made by run.sh): s0.mp4 .. s4.mp4 (720p30, 20 s, with sound), copies of them under new
// names (new0..4.mp4, probe0..4.mp4), caption.png.
#include "../common/bench_timeline.h"
#include "rdve.h"
#include "rdve_view.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kSec = 1000000;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double rssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
    std::vector<RDVE_MEDIA> clips;
    double addLastMs = 0;
};

RDVE_MEDIA addClip(RDVE_HANDLE vv, const std::string& path, int64_t start, int64_t len, int64_t cutIn) {
    RDVE_SCENE s = rdVECreateScene(start, start + len);
    RDVE_MEDIA m = rdVESceneAddMedia(s, path.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, cutIn, cutIn + len);
    rdVEAddScene(vv, s);
    return m;
}

Project build(const std::string& d, int n, int64_t clipLen, int captions, int pips) {
    Project p;
    p.vv = rdVEVirtualVideoCreate();
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        // clips repeat every 10 (source and in-point), so that seeks at any N can be paired
        p.clips.push_back(addClip(p.vv, d + "/s" + std::to_string(i % 5) + ".mp4", i * clipLen, clipLen,
                                  (int64_t(i % 10) * 1370000) % (15 * kSec)));
        if (i == n - 1)
            p.addLastMs = msSince(t0);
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

void scale(const std::string& d, int n) {
    Project p = build(d, n, kSec, n / 2, std::max(1, n / 4));
    RDVE_HANDLE vv = p.vv;
    rdVESetFrameSize(vv, 1280, 720);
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
    rdVEPreviewInit(vv);
    rdVEGetPreview(vv);
    int64_t mid = (n / 2) * kSec + kSec / 2;
    int64_t c0 = framesShown();
    auto t0 = Clock::now();
    rdVEPreviewSeek(vv, mid);
    waitFrameAfter(c0, 120000);
    double firstMs = msSince(t0);
    double rss0 = rssMb();

    // edit one clip + refresh until its frame is shown; meanwhile keep calling setters and getters
    std::vector<double> edits;
    double longestCall = 0;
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
        int64_t b2 = framesShown();
        rdVEPreviewRefresh(vv);
        waitFrameAfter(b2, 120000);
    }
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
    // memory over 50 more edits
    double rss1 = rssMb();
    for (int i = 0; i < 50; ++i) {
        int64_t before = framesShown();
        rdVESetMediaBright(p.clips[size_t(i % n)], i % 40);
        rdVEPreviewRefresh(vv);
        waitFrameAfter(before, 120000);
    }
    double rss2 = rssMb();
    printf("N=%4d  add Nth clip %.3f ms | new source %.2f ms, same file again %.3f ms (a probe: %.2f ms) | "
           "first frame %.0f ms | edit+refresh->frame median %.1f ms (max %.1f) | longest call while rebuilding "
           "%.3f ms | paused seek median %.1f ms | RSS %.0f MB, after 15 edits %.0f MB, after 50 more %.0f MB\n",
           n, p.addLastMs, newSourceMs, sameAgainMs, probeMs, firstMs, median(edits),
           *std::max_element(edits.begin(), edits.end()), longestCall, median(seeks), rss0, rss1, rss2);
    fflush(stdout);
    rdVEVirtualVideoDestory(vv);
}

double exportOnce(const std::string& d, int captions, int pips, const std::string& out) {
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
    printf("export 500 frames 320x240: 1 caption %.2f s | 200 captions %.2f s (x%.2f) | 1 PIP scene %.2f s | "
           "200 PIP scenes %.2f s (x%.2f of 1 PIP, x%.2f of 1 caption)\n",
           one, caps, caps / one, onePip, pips, pips / onePip, pips / one);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <media dir> <N | export>\n", argv[0]);
        return 2;
    }
    rdVESetViewFactory(&makeView, &sink, nullptr);
    std::string d = argv[1], what = argv[2];
    if (what == "export")
        exports(d);
    else
        scale(d, std::max(5, atoi(argv[2])));
    return 0;
}
