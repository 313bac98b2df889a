// Media files that go away under a running preview: the workers keep drawing (what they opened
// stays readable, what cannot be opened is black) and nothing crashes, neither while playing and
// seeking nor when the process ends with workers still busy.
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "preview_test_view.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int W = 160, H = 120;
constexpr int64_t kClipUs = 400'000;

class OfflineMedia : public ::testing::Test {
protected:
    // One clip with sound, made once; each test copies it into files of its own.
    static const std::string& original() {
        static zvtest::TempDir keep;
        static const std::string path = [] {
            zvtest::VideoSpec s;
            s.seconds = 0.5;
            s.width = W;
            s.height = H;
            s.toneHz = 440;
            std::string p = keep.file("red.mp4");
            EXPECT_TRUE(zvtest::makeColorVideo(p, s));
            return p;
        }();
        return path;
    }

    RDVE_MEDIA firstMedia = nullptr; // the second clip's medium
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rdVESetViewFactory(&makeView, &sink, nullptr);
    }

    // A vv with its view and `n` main-track clips, each from a file of its own (more files than
    // MLT keeps decoders open for, so it closes and reopens some while playing).
    RDVE_HANDLE project(zvtest::TempDir& dir, int n, TestView** view, std::vector<std::string>& files,
                        int64_t clipUs = kClipUs) {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
        EXPECT_GE(rdVESetFrameSize(vv, W, H), 0);
        EXPECT_GE(rdVEPreviewInit(vv), 0);
        *view = static_cast<TestView*>(rdVEGetPreview(vv));
        EXPECT_NE(*view, nullptr);
        for (int i = 0; i < n; ++i) {
            std::string p = dir.file("clip" + std::to_string(i) + ".mp4");
            std::filesystem::copy_file(original(), p);
            files.push_back(p);
            RDVE_SCENE sc = rdVECreateScene(i * clipUs, (i + 1) * clipUs);
            RDVE_MEDIA m = rdVESceneAddMedia(sc, p.c_str());
            EXPECT_NE(m, nullptr);
            rdVESetMediaTimeLine(m, 0, clipUs);
            if (i == 1)
                firstMedia = m;
            EXPECT_GE(rdVEAddScene(vv, sc), 0);
        }
        // a picture-in-picture of the first file over the whole project
        RDVE_SCENE pip = rdVECreatePIPScene(0, n * clipUs);
        RDVE_MEDIA pm = rdVESceneAddMedia(pip, files[0].c_str());
        EXPECT_NE(pm, nullptr);
        rdVESetMediaShowRect(pm, SLIDE_RECT{0.6f, 0.6f, 0.3f, 0.3f});
        EXPECT_GE(rdVEAddScene(vv, pip), 0);
        return vv;
    }
};

// Files removed while the preview plays, then seeks, an edit that needs a new source of a removed
// file and a refresh: pictures keep coming, and the graph still agrees with the model.
TEST_F(OfflineMedia, FilesRemovedWhilePlayingAndSeeking) {
    auto dir = std::make_unique<zvtest::TempDir>();
    TestView* view = nullptr;
    std::vector<std::string> files;
    const int n = 6;
    RDVE_HANDLE vv = project(*dir, n, &view, files);
    rdVEPreview(vv);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.frames > 3; }));
    dir.reset(); // every file and the folder go while it plays
    std::this_thread::sleep_for(300ms);
    for (int i = n - 1; i >= 0; --i) { // seeks while playing reach every clip
        rdVEPreviewSeek(vv, i * kClipUs + kClipUs / 2);
        std::this_thread::sleep_for(40ms);
    }
    rdVEPreviewPause(vv);
    // a new speed needs a source of a removed file that nobody opened yet
    ASSERT_GE(rdVESetMediaPlaySpeed(firstMedia, 2.0), 0);
    for (int i = 0; i < n; ++i) {
        const int before = view->shot().frames;
        rdVEPreviewSeek(vv, i * kClipUs + 100'000);
        EXPECT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > before; })) << i;
    }
    rdVEPreviewRefresh(vv);
    char* diff = rdVEDiagCheckGraph(vv, zvtest::kHangMs);
    EXPECT_EQ(diff, nullptr) << diff;
    free(diff);
    rdVEPreview(vv);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
    rdVEViewDetach(view);
    delete view;
}

int openDescriptors() {
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Sources away from the playhead let go of their files, decoders and sound readers: playing through
// a project of many files holds a few dozen descriptors at most, not one or two per clip, and a
// clip played again opens its file anew.
TEST_F(OfflineMedia, PlayingThroughManyFilesHoldsFewOfThem) {
    rdVEDiagSetDecoderIdleMs(300);
    const int before = openDescriptors();
    zvtest::TempDir dir;
    TestView* view = nullptr;
    std::vector<std::string> files;
    const int n = 100;
    const int64_t clipUs = 100'000;
    RDVE_HANDLE vv = project(dir, n, &view, files, clipUs);
    int most = 0;
    // Plays until the end is reached or the picture stops moving for the hang bound (only a hang does
    // that; a busy machine, the sanitizers above all, plays slower than real time).
    const auto playTo = [&](int64_t endUs) {
        rdVEPreview(vv);
        int64_t last = view->shot().pts;
        auto moved = std::chrono::steady_clock::now();
        while (view->shot().pts < endUs && std::chrono::steady_clock::now() - moved < std::chrono::milliseconds(zvtest::kHangMs)) {
            most = std::max(most, openDescriptors() - before);
            std::this_thread::sleep_for(25ms);
            if (view->shot().pts != last) {
                last = view->shot().pts;
                moved = std::chrono::steady_clock::now();
            }
        }
        rdVEPreviewPause(vv);
    };
    playTo((n - 2) * clipUs);
    EXPECT_GE(view->shot().pts, (n - 2) * clipUs) << "played through";
    EXPECT_LE(most, 60) << "descriptors held beyond those before the project, for " << n << " files";
    EXPECT_LE(rdVEDiagOpenDecoders(), 12);
    // from the start again: the first clips' files were let go of and open again
    rdVEPreviewSeek(vv, clipUs / 2);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts < clipUs; }));
    const TestView::Shot shot = view->shot();
    const uint8_t* px = shot.at(W / 2, H / 2);
    EXPECT_GT(px[0], 150) << "the first clip's red, from its file opened again";
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
    rdVEViewDetach(view);
    delete view;
    rdVEDiagSetDecoderIdleMs(0);
}

// A source whose file was removed before any worker opened it is black where it stands.
TEST_F(OfflineMedia, SourceRemovedBeforeItIsOpenedIsBlack) {
    zvtest::TempDir dir;
    TestView* view = nullptr;
    std::vector<std::string> files;
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_GE(rdVESetFrameSize(vv, W, H), 0);
    std::string p = dir.file("red.mp4");
    std::filesystem::copy_file(original(), p);
    RDVE_SCENE sc = rdVECreateScene(0, kClipUs);
    ASSERT_NE(rdVESceneAddMedia(sc, p.c_str()), nullptr);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    ASSERT_EQ(std::remove(p.c_str()), 0);
    ASSERT_GE(rdVEPreviewInit(vv), 0);
    view = static_cast<TestView*>(rdVEGetPreview(vv));
    ASSERT_NE(view, nullptr);
    rdVEPreviewSeek(vv, 100'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.w > 0; }));
    const TestView::Shot shot = view->shot();
    const uint8_t* px = shot.at(W / 2, H / 2);
    EXPECT_LT(px[0] + px[1] + px[2], 60) << "offline: black";
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
    rdVEViewDetach(view);
    delete view;
}

// Runs fn on a thread of its own; false when it has not returned within the limit (the thread is
// then left blocked, so that the test fails instead of hanging).
bool returnsWithin(std::chrono::milliseconds limit, std::function<void()> fn) {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto st = std::make_shared<State>();
    std::thread([st, fn] {
        fn();
        std::lock_guard<std::mutex> lk(st->m);
        st->done = true;
        st->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lk(st->m);
    return st->cv.wait_for(lk, limit, [&] { return st->done; });
}

// A pipe where the engine reads or writes a named file would block its reader (or the muxer)
// until someone opened the other end: every setter that takes such a path refuses one, and a file
// that became a pipe after it was set is passed over by the preview and the export.
TEST_F(OfflineMedia, PipesInPlaceOfFilesAreRefusedAndNeverBlock) {
    zvtest::TempDir dir;
    const std::string pipe = dir.file("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string clip = dir.file("red.mp4");
    std::filesystem::copy_file(original(), clip);
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    ASSERT_GE(rdVESetFrameSize(vv, W, H), 0);
    RDVE_SCENE a = rdVECreateScene(0, kClipUs), b = rdVECreateScene(kClipUs, 2 * kClipUs);
    RDVE_MEDIA m = rdVESceneAddMedia(a, clip.c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(rdVESceneAddMedia(b, clip.c_str()), nullptr);
    ASSERT_GE(rdVEAddScene(vv, a), 0);
    ASSERT_GE(rdVEAddScene(vv, b), 0);

    EXPECT_EQ(rdVESetMediaMaskImg(m, pipe.c_str()), RDVE_E_IO);
    EXPECT_EQ(rdVESetMediaAnimation(m, pipe.c_str(), 0, 0, 200'000), RDVE_E_IO);
    EXPECT_EQ(rdVESetSceneTransitionWithGrayImage(vv, a, pipe.c_str(), 200'000), RDVE_E_IO);
    EXPECT_EQ(rdVESetSceneTransitionWithShader(vv, a, pipe.c_str(), 200'000), RDVE_E_IO);
    EXPECT_EQ(rdVEAddFilter(vv, pipe.c_str(), 0, kClipUs), nullptr);
    const std::string pipeOut = dir.file("pipe.mp4");
    ASSERT_EQ(mkfifo(pipeOut.c_str(), 0600), 0);
    EXPECT_EQ(rdVESetOutPath(vv, pipeOut.c_str()), RDVE_E_IO);
    EXPECT_EQ(rdVESetOutPath(vv, dir.path().c_str()), RDVE_E_UNSUPPORTED) << "a folder";

    // real files first, each replaced by a pipe once the engine has taken it
    const std::string mask = dir.file("mask.png"), grey = dir.file("grey.png"), out = dir.file("out.mp4");
    ASSERT_TRUE(zvtest::makeColorImage(mask, "0xFFFFFF", W, H));
    ASSERT_TRUE(zvtest::makeColorImage(grey, "0x808080", W, H));
    ASSERT_EQ(rdVESetMediaMaskImg(m, mask.c_str()), 1);
    ASSERT_EQ(rdVESetSceneTransitionWithGrayImage(vv, a, grey.c_str(), 200'000), 1);
    ASSERT_EQ(rdVESetOutPath(vv, out.c_str()), 1);
    rdVESetVideoCodec(vv, "libx264");
    for (const std::string& p : {mask, grey, out}) {
        std::remove(p.c_str());
        ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    }
    ASSERT_GE(rdVEPreviewInit(vv), 0);
    auto* view = static_cast<TestView*>(rdVEGetPreview(vv));
    ASSERT_NE(view, nullptr);
    for (int64_t at : {100'000, 350'000, 450'000}) { // the masked picture, then within the transition
        const int before = view->shot().frames;
        rdVEPreviewSeek(vv, at);
        EXPECT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > before; })) << at;
    }
    auto rc = std::make_shared<std::atomic<int32_t>>(1);
    EXPECT_TRUE(returnsWithin(std::chrono::milliseconds(zvtest::kHangMs), [vv, rc] {
        rdVEEditMediaInit(vv);
        *rc = rdVEEditMedia(vv);
    })) << "the export waits for a reader of the pipe";
    EXPECT_LT(rc->load(), 0);
    EXPECT_TRUE(returnsWithin(std::chrono::milliseconds(zvtest::kHangMs), [vv] { rdVEVirtualVideoDestory(vv); }));
    rdVEViewDetach(view);
    delete view;
}

// The process ends while a preview plays media whose folder has just gone: the exit handler stops
// the workers before MLT closes (run last: it ends the process).
TEST_F(OfflineMedia, ZZExitWhilePlayingRemovedMedia) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no engine threads forked
    EXPECT_EXIT(
        {
            auto dir = std::make_unique<zvtest::TempDir>();
            TestView* view = nullptr;
            std::vector<std::string> files;
            RDVE_HANDLE vv = project(*dir, 6, &view, files);
            rdVEPreview(vv);
            view->waitFor([](const TestView::Shot& s) { return s.frames > 2; });
            dir.reset();
            rdVEPreviewSeek(vv, 5 * kClipUs);
            std::this_thread::sleep_for(100ms);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
