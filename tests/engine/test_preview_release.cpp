// A preview released the way the editor replaces a project (scenes and captions cleared, then the
// vv destroyed) returns to the caller (the main thread) and its worker ends on its own, whatever it
// was doing: playing, rebuilding a long timeline after an edit, or handing a picture to a view that
// is slow to give it back; nothing is said on stderr. (How long a release takes is the preview
// benchmark's.)
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "preview_test_view.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/engine_clips.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int W = 160, H = 120;

// What the process writes to stderr while it lives.
class StderrCapture {
public:
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        fflush(stderr);
        saved_ = dup(2);
        FILE* f = fopen(path_.c_str(), "w");
        dup2(fileno(f), 2);
        fclose(f);
    }
    ~StderrCapture() { text(); }
    std::string text() {
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
    int saved_ = -1;
};

// A view that keeps each picture it is handed for a while when the gate is shut: the test knows the
// worker is inside the hand-over when it releases the preview.
struct SinkGate {
    std::mutex m;
    std::condition_variable cv;
    bool shut = false;
    int inside = 0; // workers held in the hand-over now
    static constexpr std::chrono::milliseconds kHold{300};
};
SinkGate g_gate;

void gatedSink(void* view, const uint8_t* rgba, int32_t w, int32_t h, int32_t stride, int64_t pts) {
    {
        std::unique_lock<std::mutex> lk(g_gate.m);
        if (g_gate.shut) {
            ++g_gate.inside;
            g_gate.cv.notify_all();
            g_gate.cv.wait_for(lk, SinkGate::kHold, [] { return !g_gate.shut; });
            --g_gate.inside;
        }
    }
    sink(view, rgba, w, h, stride, pts);
}

void openGate() {
    std::lock_guard<std::mutex> lk(g_gate.m);
    g_gate.shut = false;
    g_gate.cv.notify_all();
}


// A vv of the test's size with its preview and view.
void openPreview(RDVE_HANDLE* vv, TestView** view) {
    *vv = rdVEVirtualVideoCreate();
    ASSERT_NE(*vv, nullptr);
    rdVESetFrameSize(*vv, W, H);
    rdVESetDisplayRatio(*vv, float(W) / H);
    rdVEPreviewInit(*vv);
    *view = static_cast<TestView*>(rdVEGetPreview(*vv));
    ASSERT_NE(*view, nullptr);
}

class PreviewRelease : public ::testing::Test {
protected:
    zvtest::TempDir dir;

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rdVESetViewFactory(&makeView, &gatedSink, nullptr);
    }
    void TearDown() override { openGate(); }
};

TEST_F(PreviewRelease, ReplacingTheProjectEndsTheWorkerAtOnce) {
    zvtest::VideoSpec spec; // red, with a tone: sound keeps the player's device busy
    spec.width = W;
    spec.height = H;
    spec.toneHz = 440;
    const std::string red = dir.file("red.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(red, spec));
    // pictures far from their only key frame: a paused picture near the end decodes for a while
    const std::string far = dir.file("far.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=8", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-g", "300", "-pix_fmt", "yuv420p", far}));
    struct Case {
        const char* what;
        int clips;                                       // of 0.2 s each, back to back
        std::function<void(RDVE_HANDLE, TestView*)> set; // the state the release finds
    };
    const Case cases[] = {
        {"playing", 10,
         [](RDVE_HANDLE vv, TestView* view) {
             rdVEPreview(vv);
             ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.frames > 3; }));
         }},
        {"rebuilding a long timeline after an edit", 300,
         [&](RDVE_HANDLE vv, TestView*) {
             zvtest::addFullFrameClip(vv, red, 300 * 200'000, 301 * 200'000);
             rdVEPreviewRefresh(vv);
             std::this_thread::sleep_for(20ms); // the worker is most likely inside the build
         }},
        {"decoding a paused picture far from its key frame", 1,
         [&](RDVE_HANDLE vv, TestView*) {
             zvtest::addFullFrameClip(vv, far, 200'000, 8'200'000);
             rdVEPreviewSeek(vv, 8'100'000);
             std::this_thread::sleep_for(30ms); // the worker is most likely inside the decode
         }},
        {"handing a picture to a slow view", 10,
         [](RDVE_HANDLE vv, TestView* view) {
             rdVEPreview(vv);
             ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.frames > 1; }));
             std::unique_lock<std::mutex> lk(g_gate.m);
             g_gate.shut = true;
             ASSERT_TRUE(g_gate.cv.wait_for(lk, std::chrono::milliseconds(zvtest::kHangMs),
                                            [] { return g_gate.inside > 0; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RDVE_HANDLE vv = nullptr;
        TestView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(openPreview(&vv, &view));
        for (int i = 0; i < c.clips; ++i)
            zvtest::addFullFrameClip(vv, red, i * 200'000, (i + 1) * 200'000);
        ASSERT_TRUE(view->waitFor([](const TestView::Shot&) { return true; })) << "no first picture";

        StderrCapture err(dir.file("stderr.txt"));
        c.set(vv, view);
        rdVEClearScenes(vv);
        rdVEClearCaptions(vv);
        EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
        openGate();
        const auto end = Clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
        while (rdVEDiagPreviewWorkers() > 0 && Clock::now() < end)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(rdVEDiagPreviewWorkers(), 0) << "the worker still runs";
        const int shown = view->shot().frames;
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(view->shot().frames, shown) << "the released preview still hands pictures to its view";
        const std::string said = err.text();
        EXPECT_EQ(said, "");
        rdVEViewDetach(view);
        delete view;
    }
}

} // namespace

// A preview released in the middle of building a long timeline opens no further sources: the
// worker left behind would otherwise go on opening them past the wait at exit, while MLT is torn
// down around it.
TEST_F(PreviewRelease, AReleaseAbandonsTheGraphBeingBuilt) {
    zvtest::VideoSpec spec;
    spec.width = W;
    spec.height = H;
    const std::string red = dir.file("red.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(red, spec));
    constexpr int kFiles = 400; // each its own source
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(dir.file("clip" + std::to_string(i) + ".mp4"));
        std::filesystem::copy_file(red, files.back());
    }
    RDVE_HANDLE vv = nullptr;
    TestView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreview(&vv, &view));
    zvtest::addFullFrameClip(vv, red, 0, 200'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot&) { return true; })) << "no first picture";

    const int64_t before = rdVEDiagSourcesOpened();
    // the build waits at its third source until it is abandoned: the release always comes mid-build
    const StoppableWorkHeld hold(3);
    for (int i = 0; i < kFiles; ++i)
        zvtest::addFullFrameClip(vv, files[i], (i + 1) * 200'000, (i + 2) * 200'000);
    rdVEPreviewRefresh(vv);
    ASSERT_TRUE(hold.waitHeld()) << "the build never began";
    const auto end = Clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
    rdVEClearScenes(vv);
    rdVEClearCaptions(vv);
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
    while (rdVEDiagPreviewWorkers() > 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(rdVEDiagPreviewWorkers(), 0) << "the worker still runs";
    EXPECT_LT(rdVEDiagSourcesOpened() - before, kFiles) << "the released preview built its whole timeline";
    rdVEViewDetach(view);
    delete view;
}
