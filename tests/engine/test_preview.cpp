// The preview: pictures reaching the view's sink, exact paused seeks, refresh after an edit, the
// play clock, the finish callback, two previews side by side and destroy while playing.
// Sound goes to SDL's dummy driver, whose clock paces playback like a real device.
#include "engine_test_util.h"
#include "preview_test_view.h"
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/engine_clips.h"
#include "support/test_paths.h"
#include "vv_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int W = 160, H = 120;

int lumaAt(const TestView::Shot& s, int x, int y) {
    const uint8_t* p = s.at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
}

std::atomic<void*> g_finishedVV{nullptr}; // the second argument of the last finish

int32_t onFinish(void* ctx, void* vv) {
    g_finishedVV.store(vv);
    static_cast<std::atomic<int>*>(ctx)->fetch_add(1);
    return 1;
}

class Preview : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    PreviewSet previews;

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rdVESetViewFactory(&makeView, &sink, nullptr);
    }

    RDVE_HANDLE newVV(TestView** view) { return previews.open(W, H, view); }

    RDVE_MEDIA addClip(RDVE_HANDLE vv, const std::string& path, int64_t s, int64_t e) {
        return zvtest::addFullFrameClip(vv, path, s, e);
    }

    std::string colourClip(const std::string& name, const std::string& colour, double seconds) {
        zvtest::VideoSpec s;
        s.color = colour;
        s.seconds = seconds;
        s.width = W;
        s.height = H;
        s.toneHz = 440;
        std::string p = dir.file(name);
        EXPECT_TRUE(zvtest::makeColorVideo(p, s));
        return p;
    }

    // A vv with a 2.5-s red clip whose finishes are counted in `finished`.
    RDVE_HANDLE redVV(TestView** view, std::atomic<int>* finished) {
        RDVE_HANDLE vv = newVV(view);
        addClip(vv, colourClip("red.mp4", "red", 2.5), 0, 2'500'000);
        rdVESetPreviewPlayFinishCallback(vv, &onFinish, finished);
        return vv;
    }

    // Position readings until it has moved by `us` (or the time-out); returns false on time-out.
    static bool waitPosition(RDVE_HANDLE vv, int64_t atLeast, std::chrono::milliseconds limit = std::chrono::milliseconds(zvtest::kHangMs)) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (rdVEGetCurrentPlaybackTime(vv) >= atLeast)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(Preview, PausedSeekShowsTheExactFrame) {
    // 100 frames at 25 fps with a single key frame: each seek decodes to the frame itself
    std::string clip = dir.file("indexed.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 100, 25, W, H, 2));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, clip, 0, 4'000'000);

    rdVEPreview(vv);
    rdVEPreviewPause(vv);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 0; })) << "frame 0 after play+pause";
    EXPECT_EQ(view->shot().w, W);
    EXPECT_EQ(view->shot().h, H);

    for (int n : {37, 10, 73, 74, 5, 99}) {
        int64_t t = int64_t(n * 1e6 / 25); // the frame's own start, as callers truncate it
        rdVEPreviewSeek(vv, t);
        EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), t);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == t; })) << "frame " << n;
        zvtest::Rgb want;
        ASSERT_TRUE(zvtest::frameAt(clip, (n + 0.5) / 25, want));
        int expect = (want.at(W / 2, H / 2)[0] + want.at(W / 2, H / 2)[1] + want.at(W / 2, H / 2)[2]) / 3;
        EXPECT_NEAR(lumaAt(view->shot(), W / 2, H / 2), expect, 3) << "frame " << n;
    }
    // Seek2 behaves the same; a position past the end shows the last frame at the length
    rdVEPreviewSeek2(vv, 2'000'000, 0);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 2'000'000; }));
    rdVEPreviewSeek(vv, 60'000'000);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), 4'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 3'960'000; }));
}

TEST_F(Preview, PausedSeeksAroundKeyFramesAreExact) {
    // Reordered pictures in GOPs of 24: seeks skip MLT's 2-s pre-roll only where the container
    // lands on a key frame at or before the target; an open GOP or an AVI keeps it.
    struct Case {
        const char* name;
        bool openGop;
        bool exactSeek;
        bool avi = false;
    } cases[] = {{"closed.mp4", false, true}, {"closed.mkv", false, true}, {"open.mp4", true, false},
                 {"closed.avi", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::IndexedSpec spec;
        spec.frames = 100;
        spec.gop = 24;
        spec.bframes = 3;
        spec.openGop = c.openGop;
        std::string clip = dir.file(c.name);
        ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
        zv::engine::SourceInfo info;
        ASSERT_TRUE(zv::engine::openSource(clip, info));
        EXPECT_EQ(zv::engine::keyframeSeekExact(info), c.exactSeek);
        if (c.avi)
            continue; // H.264 in AVI has no presentation times: MLT shows it a frame early anywhere

        TestView* view;
        RDVE_HANDLE vv = newVV(&view);
        addClip(vv, clip, 0, 4'000'000);
        // backwards and forwards over key frames 24, 48 and 72, and the B-frames just before them
        for (int n : {71, 25, 23, 72, 47, 22, 48, 70, 24, 46}) {
            int64_t t = int64_t(n * 1e6 / 25);
            rdVEPreviewSeek(vv, t);
            ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == t; })) << "frame " << n;
            zvtest::Rgb want;
            ASSERT_TRUE(zvtest::frameAt(clip, (n + 0.5) / 25, want));
            const uint8_t* w = want.at(W / 2, H / 2);
            EXPECT_NEAR(lumaAt(view->shot(), W / 2, H / 2), (w[0] + w[1] + w[2]) / 3, 3) << "frame " << n;
        }
    }
}

TEST_F(Preview, PicturesKeepTheClipsColours) {
    // mid-tones of every channel: a wrong matrix, range or chroma order shows here
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    std::string a = colourClip("a.mp4", "0x3080c0", 1), b = colourClip("b.mp4", "0xd0a040", 1);
    addClip(vv, a, 0, 1'000'000);
    addClip(vv, b, 1'000'000, 2'000'000);
    for (const auto& [clip, seekTo] : {std::pair{a, 400'000}, std::pair{b, 1'400'000}}) {
        const int at = seekTo;
        rdVEPreviewSeek(vv, at);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == at; }));
        zvtest::Rgb want;
        ASSERT_TRUE(zvtest::frameAt(clip, 0.4, want));
        TestView::Shot s = view->shot();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(s.at(W / 2, H / 2)[c], want.at(W / 2, H / 2)[c], 4) << clip << " channel " << c;
    }
}

TEST_F(Preview, OddPictureSizesShowTheirPixels) {
    // the sizes a view of 1.5 or 2 device pixels per point asks for (made even, as the engine
    // takes them), a source scaled up into them (at 664 wide swscale wrote past the end of an
    // unpadded picture) and a picture-in-picture box on no chroma grid
    std::string a = colourClip("a.mp4", "0x3080c0", 1), b = colourClip("b.mp4", "0xd0a040", 1);
    const std::string red = dir.file("red.png");
    ASSERT_TRUE(zvtest::makeColorImage(red, "0xE00000", 320, 180));
    zvtest::Rgb wantA, wantB;
    ASSERT_TRUE(zvtest::frameAt(a, 0.4, wantA));
    ASSERT_TRUE(zvtest::frameAt(b, 0.4, wantB));
    for (auto [w, h] : {std::pair{664, 374}, std::pair{996, 562}, std::pair{334, 188}, std::pair{610, 344}}) {
        TestView* view;
        RDVE_HANDLE vv = newVV(&view);
        ASSERT_GT(rdVESetFrameSize(vv, w, h), 0);
        ASSERT_GE(rdVESetDisplayRatio(vv, float(w) / h), 0);
        addClip(vv, a, 0, 1'000'000);
        RDVE_SCENE pip = rdVECreatePIPScene(0, 1'000'000);
        RDVE_MEDIA m = rdVESceneAddMedia(pip, b.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0.51f, 0.07f, 0.93f, 0.49f});
        ASSERT_GE(rdVEAddScene(vv, pip), 0);
        // fitted into the frame by their own aspect (no box given): widths and heights of any parity
        for (auto [path, at] : {std::pair{red, 1'000'000}, std::pair{a, 2'000'000}}) {
            RDVE_SCENE sc = rdVECreateScene(at, at + 1'000'000);
            RDVE_MEDIA fit = rdVESceneAddMedia(sc, path.c_str());
            ASSERT_NE(fit, nullptr);
            rdVESetMediaTimeLine(fit, 0, 1'000'000);
            ASSERT_GE(rdVEAddScene(vv, sc), 0);
        }
        rdVEPreviewSeek(vv, 400'000);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == 400'000; })) << w << "x" << h;
        TestView::Shot s = view->shot();
        EXPECT_GE(s.w, w - 1) << w << "x" << h;
        EXPECT_GE(s.h, h - 1) << w << "x" << h;
        const std::pair<int, int> main{s.w / 4, s.h * 3 / 4}, inPip{s.w * 72 / 100, s.h * 28 / 100};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(s.at(main.first, main.second)[c], wantA.at(W / 2, H / 2)[c], 6) << w << "x" << h << " c" << c;
            EXPECT_NEAR(s.at(inPip.first, inPip.second)[c], wantB.at(W / 2, H / 2)[c], 6) << w << "x" << h << " c" << c;
        }
        rdVEPreviewSeek(vv, 1'400'000);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == 1'400'000; })) << w << "x" << h;
        s = view->shot();
        EXPECT_GT(s.at(s.w / 2, s.h / 2)[0], 200) << w << "x" << h << ": the fitted picture";
        EXPECT_LT(s.at(s.w / 2, s.h / 2)[1], 40) << w << "x" << h << ": the fitted picture";
        // as wide as the frame, out to its last column (at 996 and 610 wide the fast conversion
        // to RGBA stopped short of it)
        for (int x : {s.w - 2, s.w - 1})
            for (int y : {s.h / 8, s.h / 2, s.h * 7 / 8}) {
                EXPECT_GT(s.at(x, y)[0], 200) << w << "x" << h << ": the fitted picture at " << x << "," << y;
                EXPECT_LT(s.at(x, y)[1], 40) << w << "x" << h << ": the fitted picture at " << x << "," << y;
            }
        rdVEPreviewSeek(vv, 2'400'000);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == 2'400'000; })) << w << "x" << h;
        s = view->shot();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(s.at(s.w / 2, s.h / 2)[c], wantA.at(W / 2, H / 2)[c], 6) << w << "x" << h << " fitted c" << c;
        // the 4:3 picture is pillarboxed: the bars stay black out to the frame's last column
        for (int x : {0, 1, s.w - 3, s.w - 2, s.w - 1})
            for (int y : {s.h / 8, s.h / 2, s.h * 7 / 8})
                for (int c = 0; c < 3; ++c)
                    EXPECT_LT(s.at(x, y)[c], 24) << w << "x" << h << " bar at " << x << "," << y << " c" << c;
    }
}

TEST_F(Preview, RefreshShowsAnEditWithoutMoving) {
    std::string red = colourClip("red.mp4", "red", 3);
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    RDVE_MEDIA m = addClip(vv, red, 0, 3'000'000);
    rdVEPreviewSeek(vv, 1'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 1'000'000; }));
    TestView::Shot before = view->shot();
    EXPECT_GT(before.at(W - 10, H / 2)[0], 150); // red on the right

    // a refresh with nothing changed shows the picture again and builds nothing
    const int64_t builds = rdVEDiagPreviewBuilds();
    rdVEPreviewRefresh(vv);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > before.frames; }));
    EXPECT_EQ(view->shot().rgba, before.rgba);
    EXPECT_EQ(rdVEDiagPreviewBuilds(), builds) << "a refresh of an unchanged model built the graph";

    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 0.5f, 1}); // the clip moves to the left half
    rdVEPreviewRefresh(vv);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) {
        const uint8_t* right = s.at(W - 10, H / 2);
        return right[0] < 40;
    })) << "the edit is drawn";
    TestView::Shot after = view->shot();
    EXPECT_GT(after.at(10, H / 2)[0], 150);
    EXPECT_EQ(after.pts, 1'000'000);
    EXPECT_EQ(rdVEDiagPreviewBuilds(), builds + 1);
    // not started by the refresh
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), 1'000'000);
    EXPECT_EQ(view->shot().pts, 1'000'000);
}

// A new speed of a clip cut from its second second, applied as the timeline applies it (span,
// cut, speed) and refreshed while paused: the picture at 0.4 s into the clip is the source's at
// in + 0.4 x speed, in the preview and in the export alike. Reordered pictures, key frame every 24.
TEST_F(Preview, ASpeedChangeShowsTheSourceTimeOfTheNewSpeed) {
    zvtest::IndexedSpec spec;
    spec.frames = 100;
    spec.step = 5; // a frame's neighbours differ by more than the tolerance
    spec.gop = 24;
    std::string clip = dir.file("indexed.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    RDVE_SCENE sc = rdVECreateScene(0, 2'000'000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, clip.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, 1'000'000, 3'000'000);
    rdVESetMediaTimeLine(m, 0, 2'000'000);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    constexpr int64_t kAt = 400'000;
    const auto lumaOfFrame = [&](int n) {
        zvtest::Rgb want;
        EXPECT_TRUE(zvtest::frameAt(clip, (n + 0.5) / 25, want));
        const uint8_t* w = want.at(W / 2, H / 2);
        return (w[0] + w[1] + w[2]) / 3;
    };
    rdVEPreviewSeek(vv, kAt);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == kAt; }));
    EXPECT_NEAR(lumaAt(view->shot(), W / 2, H / 2), lumaOfFrame(35), 3) << "speed 1";

    struct Case {
        double speed;
        int frame; // source frame at 0.4 s: 25 + 10 x speed
        bool exported;
    } cases[] = {{0.5, 30, true}, {2.0, 45, true}, {1.5, 40, false}, {1.0, 35, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        const int64_t span = int64_t(2'000'000 / c.speed);
        rdVEUpdateSceneTimeline(sc, 0, span);
        rdVESetMediaTimeLine(m, 0, span);
        rdVESetMediaCutTime(m, 1'000'000, 3'000'000);
        ASSERT_GE(rdVESetMediaPlaySpeed(m, c.speed), 0);
        rdVEPreviewRefresh(vv);
        const int want = lumaOfFrame(c.frame);
        EXPECT_TRUE(view->waitFor([&](const TestView::Shot& s) {
            return s.pts == kAt && std::abs(lumaAt(s, W / 2, H / 2) - want) <= 3;
        })) << "shown luma "
            << lumaAt(view->shot(), W / 2, H / 2) << ", frame " << c.frame << "'s is " << want;
        if (c.exported) {
            const zvtest::Rgb f = zvtest::exportedFrame(vv, dir.file("speed.mp4"), kAt / 1e6);
            const uint8_t* p = f.at(f.w / 2, f.h / 2);
            EXPECT_NEAR((p[0] + p[1] + p[2]) / 3, want, 4) << "exported";
        }
    }
}

// A main-track clip of `path` (cut from `cutInUs`) on [startUs, endUs); its scene (and medium).
RDVE_SCENE addCutClip(RDVE_HANDLE vv, const std::string& path, int64_t startUs, int64_t endUs, int64_t cutInUs,
                      RDVE_MEDIA* media = nullptr) {
    RDVE_SCENE sc = rdVECreateScene(startUs, endUs);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
    EXPECT_NE(m, nullptr) << path;
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, cutInUs, cutInUs + endUs - startUs);
    EXPECT_GE(rdVEAddScene(vv, sc), 0);
    if (media)
        *media = m;
    return sc;
}

// 80 greys 3 apart at 25 fps in one key frame: every picture is a run from it.
zvtest::IndexedSpec oneKeyFrame(int width = 320, int height = 240) {
    zvtest::IndexedSpec spec;
    spec.frames = 80;
    spec.step = 3;
    spec.gop = 100;
    spec.bframes = 0;
    spec.width = width;
    spec.height = height;
    return spec;
}

// The picture shown is the file's own at `seconds`, as FFmpeg decodes it (the middle's grey).
void expectFilesPicture(const TestView::Shot& shot, const std::string& path, double seconds) {
    zvtest::Rgb want;
    ASSERT_TRUE(zvtest::frameAt(path, seconds + 0.02, want));
    const uint8_t* w = want.at(W / 2, H / 2);
    EXPECT_NEAR(lumaAt(shot, W / 2, H / 2), (w[0] + w[1] + w[2]) / 3, 3);
}

// Waits until the preview has decoded ahead once more than `runs` times.
bool waitDecodedAhead(int64_t runs, std::chrono::milliseconds limit = std::chrono::milliseconds(zvtest::kHangMs)) {
    const auto end = Clock::now() + limit;
    while (rdVEDiagDecodeAheadRuns() <= runs && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return rdVEDiagDecodeAheadRuns() > runs;
}

// A paused step of a clip's speed far from its file's key frame: the clip at the new speed is a new
// source of its file, which takes over the decoder that held the paused picture (its source goes
// with the old speed) and decodes on from there instead of from the key frame; the picture is the
// source's at t x speed. Faster then slower: a step back decodes from the key frame.
TEST_F(Preview, ASpeedStepDecodesOnFromThePausedPicture) {
    const std::string clip = dir.file("speed-step.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, oneKeyFrame()));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    RDVE_MEDIA m = nullptr;
    RDVE_SCENE sc = addCutClip(vv, clip, 0, 3'000'000, 0, &m);
    constexpr int64_t kAt = 2'000'000; // picture 50, a run of 51 from the only key frame
    rdVEPreviewSeek(vv, kAt);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == kAt; }));
    struct Case {
        double speed;
        bool onward; // the picture lies after the one shown
    } cases[] = {{1.04, true}, {1.08, true}, {1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        std::this_thread::sleep_for(100ms); // the picture shown a moment ago, as a slider's release comes
        const int shown = view->shot().frames;
        const int64_t decoded = rdVEDiagPicturesDecoded();
        const int64_t span = int64_t(3'000'000 / c.speed);
        ASSERT_GE(rdVEUpdateSceneTimeline(sc, 0, span), 0);
        ASSERT_GE(rdVESetMediaTimeLine(m, 0, span), 0);
        ASSERT_GE(rdVESetMediaPlaySpeed(m, c.speed), 0);
        rdVEPreviewRefresh(vv);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > shown; }));
        const int64_t run = rdVEDiagPicturesDecoded() - decoded;
        if (c.onward)
            EXPECT_LE(run, 4) << "pictures decoded for the step";
        else
            EXPECT_GE(run, 40) << "a step back is a run from the key frame";
        expectFilesPicture(view->shot(), clip, kAt / 1e6 * c.speed);
    }
}

// While paused, the picture a delete of the first clip brings under the playhead is decoded ahead,
// with that clip selected or with nothing selected (it is the clip under the playhead): the delete
// then shows its exact picture without decoding from a key frame, and the paused picture is neither
// replaced nor moved off its decoder meanwhile (also where both clips cut one file).
TEST_F(Preview, ThePictureADeleteBringsUnderThePlayheadIsDecodedAhead) {
    const std::string ahead = dir.file("ahead.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(ahead, oneKeyFrame()));
    const std::string red = colourClip("red.mp4", "red", 2);
    struct Case {
        const char* name;
        bool sameFile; // the two clips are cuts of the indexed file (a split clip)
        bool selected;
    } cases[] = {{"another file", false, true}, {"a split clip", true, true}, {"nothing selected", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a file of its own: decoders of the cases before, resting, would hand over their pictures
        const std::string indexed = dir.file(std::string(c.name) + ".mp4");
        std::filesystem::copy_file(ahead, indexed);
        TestView* view;
        RDVE_HANDLE vv = newVV(&view);
        // first clip [0, 1.6 s), then the indexed file from `cutIn` for 1.6 s
        const int64_t len = 1'600'000, cutIn = c.sameFile ? len : 0, playhead = 800'000;
        const int64_t runs = rdVEDiagDecodeAheadRuns();
        RDVE_SCENE first = addCutClip(vv, c.sameFile ? indexed : red, 0, len, 0);
        RDVE_SCENE second = addCutClip(vv, indexed, len, 2 * len, cutIn);
        rdVEPreviewSeek(vv, playhead);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == playhead; }));
        const TestView::Shot paused = view->shot();

        if (c.selected)
            rdVEPreviewHintSelection(vv, 0, len);
        ASSERT_TRUE(waitDecodedAhead(runs));
        EXPECT_EQ(view->shot().frames, paused.frames) << "a picture decoded ahead was shown";
        // the paused picture's decoder still holds it
        int64_t decoded = rdVEDiagPicturesDecoded();
        rdVEPreviewRefresh(vv);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > paused.frames; }));
        EXPECT_EQ(view->shot().rgba, paused.rgba);
        EXPECT_EQ(rdVEDiagPicturesDecoded(), decoded);

        const int shown = view->shot().frames;
        decoded = rdVEDiagPicturesDecoded();
        ASSERT_GE(rdVEDeleteScene(first), 0);
        ASSERT_GE(rdVEUpdateSceneTimeline(second, 0, len), 0);
        rdVEPreviewRefresh(vv);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > shown; }));
        EXPECT_LE(rdVEDiagPicturesDecoded() - decoded, 1) << "pictures decoded after the delete";
        EXPECT_EQ(view->shot().pts, playhead);
        expectFilesPicture(view->shot(), indexed, (cutIn + playhead) / 1e6);
        rdVEPreviewHintSelection(vv, 0, 0);
    }
}

// A ripple the preview did not foresee (the first clip shortened, where a delete of it was decoded
// ahead) brings under the playhead a clip whose file has no decoder open: its source takes the codec
// of the picture it replaces (another file coded the same way) instead of opening one, whose first
// pictures fault in a thousand pages, and shows its own picture.
TEST_F(Preview, AnUnforeseenRippleTakesTheCodecOfThePictureItReplaces) {
    const std::string first = dir.file("first.mp4"), second = dir.file("second.mp4");
    // a coding of its own: no codec other tests let go of is taken
    ASSERT_TRUE(zvtest::makeIndexedVideo(first, oneKeyFrame(352, 192)));
    std::filesystem::copy_file(first, second); // another file (no hand-over between its sources)
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    const int64_t len = 1'600'000, cutIn = 400'000, playhead = 800'000, trimmed = 400'000;
    const int64_t runs = rdVEDiagDecodeAheadRuns();
    RDVE_MEDIA am = nullptr;
    RDVE_SCENE a = addCutClip(vv, first, 0, len, 0, &am);
    RDVE_SCENE b = addCutClip(vv, second, len, 2 * len, cutIn);
    rdVEPreviewSeek(vv, playhead);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts == playhead; }));
    ASSERT_TRUE(waitDecodedAhead(runs)); // paused and idle: playback readied, a delete's picture decoded

    const int shown = view->shot().frames;
    const int64_t opened = rdVEDiagCodecsOpened(), decoded = rdVEDiagPicturesDecoded();
    ASSERT_GE(rdVEUpdateSceneTimeline(a, 0, trimmed), 0);
    ASSERT_GE(rdVESetMediaTimeLine(am, 0, trimmed), 0);
    ASSERT_GE(rdVESetMediaCutTime(am, 0, trimmed), 0);
    ASSERT_GE(rdVEUpdateSceneTimeline(b, trimmed, trimmed + len), 0);
    rdVEPreviewRefresh(vv);
    ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > shown; }));
    EXPECT_EQ(rdVEDiagCodecsOpened(), opened);
    EXPECT_GE(rdVEDiagPicturesDecoded() - decoded, 15) << "the picture is a run from its key frame";
    EXPECT_EQ(view->shot().pts, playhead);
    expectFilesPicture(view->shot(), second, (cutIn + playhead - trimmed) / 1e6);
}

// Decoding ahead gives way to any wish at once: a seek while it decodes a long run shows its own
// picture before the run is through.
TEST_F(Preview, DecodingAheadStopsForASeek) {
    const std::string clip = dir.file("long.mp4"); // one key frame: the picture 61 s in is a run of 1525
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=80", "-c:v", "libx264"};
    args.insert(args.end(),
                {"-preset", "ultrafast", "-g", "2000", "-x264-params", "scenecut=0", "-pix_fmt", "yuv420p"});
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", clip});
    ASSERT_TRUE(zvtest::runFfmpeg(args));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addCutClip(vv, clip, 0, 60'000'000, 0);
    addCutClip(vv, clip, 60'000'000, 80'000'000, 60'000'000);
    rdVEPreviewSeek(vv, 1'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 1'000'000; }));
    const int64_t runs = rdVEDiagDecodeAheadRuns(), decoded = rdVEDiagPicturesDecoded();
    // the run waits at its 50th picture until a wish stops it, so the seek comes while it runs
    const StoppableWorkHeld hold(50);
    rdVEPreviewHintSelection(vv, 0, 60'000'000);
    ASSERT_TRUE(hold.waitHeld()) << "nothing was decoded ahead";
    rdVEPreviewSeek(vv, 400'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 400'000; }));
    EXPECT_EQ(rdVEDiagDecodeAheadRuns(), runs) << "the run ended before the seek was shown";
    EXPECT_LT(rdVEDiagPicturesDecoded(), decoded + 1400);
    zvtest::Rgb want;
    ASSERT_TRUE(zvtest::frameAt(clip, 0.42, want));
    const TestView::Shot shot = view->shot();
    for (auto [x, y] : {std::pair{W / 4, H / 4}, std::pair{W / 2, H / 2}, std::pair{3 * W / 4, 3 * H / 4}})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shot.at(x, y)[k], want.at(x, y)[k], 12) << x << "," << y;
    rdVEPreviewHintSelection(vv, 0, 0);
}

// An item that starts at the playhead is in the picture there, also when its start lies in the
// second half of a frame (a text dropped at the playhead showed only once the playhead moved).
TEST_F(Preview, AnItemStartingAtThePausedPositionIsInItsPicture) {
    std::string red = colourClip("red.mp4", "red", 3), white = dir.file("white.png");
    ASSERT_TRUE(zvtest::makeColorImage(white, "white", 40, 30));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, red, 0, 3'000'000);
    for (int64_t start : {int64_t(1'140'000), int64_t(1'130'000), int64_t(2'000'000)}) {
        RDVE_CAPTION c =
            rdVECreateCaption(vv, white.c_str(), start, start + 500'000, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
        ASSERT_NE(c, nullptr);
        ASSERT_GE(rdVEAddCaption(vv, 0, c), 0);
        rdVESetCaptionStatus(vv, c, 1);
        rdVEPreviewSeek(vv, start);
        rdVEPreviewPause(vv);
        EXPECT_TRUE(view->waitFor([](const TestView::Shot& s) {
            const uint8_t* p = s.at(W / 2, H / 2);
            return p[0] > 200 && p[1] > 200 && p[2] > 200;
        })) << "no caption at its own start "
            << start;
        rdVEDeleteCaption(vv, c);
        rdVEPreviewRefresh(vv);
        ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.at(W / 2, H / 2)[1] < 60; }));
    }
}

// A sticker dropped on its row while paused shows at once, with the clip around its shape: the
// preview (160 x 120 here) is far smaller than the sticker's own pictures, so each is scaled.
TEST_F(Preview, AStickerAddedWhilePausedShowsAtOnceWithItsTransparency) {
    std::string red = colourClip("red.mp4", "red", 2), sticker = dir.file("sticker.webm");
    ASSERT_TRUE(zvtest::makeHalfTransparentSticker(sticker, 200, 200));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, red, 0, 2'000'000);
    rdVEPreviewSeek(vv, 1'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 1'000'000; }));
    const int shown = view->shot().frames;

    // the box: x 40-120 (its opaque half 40-80), y 30-90
    RDVE_SCENE pip = rdVECreatePIPScene(0, 2'000'000);
    RDVE_MEDIA m = rdVESceneAddMedia(pip, sticker.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
    rdVESetMediaRepeat(m, 1);
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    rdVEPreviewRefresh(vv);
    const bool drawn = view->waitFor([&](const TestView::Shot& s) {
        const uint8_t* p = s.at(60, H / 2);
        return s.frames > shown && p[0] > 200 && p[1] > 200 && p[2] > 200;
    });
    TestView::Shot after = view->shot();
    ASSERT_TRUE(drawn) << "the sticker's opaque half is not shown";
    const uint8_t* clear = after.at(100, H / 2);
    EXPECT_TRUE(clear[0] > 150 && clear[1] < 60 && clear[2] < 60)
        << "its transparent half shows (" << int(clear[0]) << "," << int(clear[1]) << "," << int(clear[2]) << ")";
    EXPECT_EQ(after.pts, 1'000'000);
}

// Playing shows the pictures in order while its clock moves on, never ahead of the wall clock, and
// finishes once at the end with every picture shown or counted as dropped. How close to real time a
// machine plays is the preview benchmark's measure: a loaded machine plays slower, in order.
TEST_F(Preview, PlayingShowsPicturesInOrderAndFinishesOnce) {
    TestView* view;
    std::atomic<int> finished{0};
    RDVE_HANDLE vv = redVV(&view, &finished);

    rdVEPreviewPause(vv);
    rdVEPreviewSeek(vv, 0);
    rdVEPreviewConintue(vv);
    ASSERT_TRUE(waitPosition(vv, 200'000)) << "playback starts";
    // the clock and the pictures over about a second, read every 10 ms
    int64_t p0 = rdVEGetCurrentPlaybackTime(vv), last = p0;
    TestView::Shot lastShot = view->shot();
    auto t0 = Clock::now();
    bool monotonic = true, inOrder = true;
    while (Clock::now() - t0 < 1200ms) {
        std::this_thread::sleep_for(10ms);
        int64_t p = rdVEGetCurrentPlaybackTime(vv);
        monotonic = monotonic && p >= last;
        last = p;
        const TestView::Shot shot = view->shot();
        inOrder = inOrder && shot.frames >= lastShot.frames && shot.pts >= lastShot.pts;
        lastShot = shot;
    }
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double played = (rdVEGetCurrentPlaybackTime(vv) - p0) / 1e6;
    EXPECT_TRUE(monotonic);
    EXPECT_TRUE(inOrder) << "a picture came before one already shown";
    EXPECT_GT(played, 0.0) << "the clock stood still while playing";
    EXPECT_LE(played / wall, 1.1) << played << " s played in " << wall << " s";

    auto end = Clock::now() + 60s;
    while (finished.load() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(finished.load(), 1);
    EXPECT_EQ(g_finishedVV.load(), vv) << "the finish names the virtual video that ended";
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), 2'500'000);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(finished.load(), 1) << "once per end";
    int64_t shown = 0, dropped = -1;
    ASSERT_EQ(rdVEPreviewStats(vv, &shown, &dropped), 1);
    EXPECT_GT(shown, 0);
    EXPECT_GE(shown + dropped, 60) << shown << " shown and " << dropped << " dropped of the clip's 62 pictures";

    // playing again from the start ends again; a stop before the end reports nothing
    rdVEPreview(vv);
    ASSERT_TRUE(waitPosition(vv, 100'000));
    rdVEPreviewStop(vv);
    // the clock stays for 300 ms once the stop has taken hold, however long a busy machine took
    const auto stands = [&] {
        const int64_t at = rdVEGetCurrentPlaybackTime(vv);
        std::this_thread::sleep_for(300ms);
        return rdVEGetCurrentPlaybackTime(vv) == at;
    };
    const auto standLimit = Clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
    bool stood = false;
    while (!(stood = stands()) && Clock::now() < standLimit) {
    }
    EXPECT_TRUE(stood) << "the clock ran on after the stop";
    EXPECT_LT(rdVEGetCurrentPlaybackTime(vv), 2'500'000) << "the stop let the clip play to its end";
    EXPECT_EQ(finished.load(), 1);
}

// Paused and left alone, the preview readies Play: the paused picture's decoders stay open past
// their idle time (also after a pause, where they had decoded past the picture) and the sound
// under it is open; playing on from there shows each picture at its own time.
TEST_F(Preview, APausedPreviewStaysReadyToPlayOnWithTheRightPictures) {
    zvtest::IndexedSpec spec;
    spec.frames = 100;
    spec.audio = "sin(2*PI*440*t):s=48000:c=stereo:d=4";
    std::string clip = dir.file("indexed_sound.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, clip, 0, 4'000'000);
    rdVEDiagSetDecoderIdleMs(150); // a short rest stands for a long look at the picture
    struct IdleBack {
        ~IdleBack() { rdVEDiagSetDecoderIdleMs(0); }
    } idleBack;
    const int64_t soundReaders = rdVEDiagSoundReadersOpened();

    auto expectOwnPicture = [&](const TestView::Shot& s, const char* when) {
        const int n = int(std::llround(s.pts * 25 / 1e6));
        zvtest::Rgb want;
        ASSERT_TRUE(zvtest::frameAt(clip, (n + 0.5) / 25, want));
        const uint8_t* w = want.at(W / 2, H / 2);
        EXPECT_NEAR(lumaAt(s, W / 2, H / 2), (w[0] + w[1] + w[2]) / 3, 3) << when << ": frame " << n;
    };
    auto playOnFrom = [&](int64_t pts, const char* when) {
        rdVEPreviewConintue(vv);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts > pts; })) << when;
        expectOwnPicture(view->shot(), when);
        ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.pts > pts + 200'000; })) << when;
        expectOwnPicture(view->shot(), when);
        rdVEPreviewPause(vv);
    };

    rdVEPreviewSeek(vv, 1'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 1'000'000; }));
    std::this_thread::sleep_for(700ms);
    EXPECT_GE(rdVEDiagOpenDecoders(), 1) << "the paused picture's decoder closed while it rested";
    // The readying runs once the rest begins; a loaded machine (or the sanitizer build) takes longer.
    for (int i = 0; i < 100 && rdVEDiagSoundReadersOpened() == soundReaders; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(rdVEDiagSoundReadersOpened(), soundReaders) << "the sound under the paused picture is not open";
    playOnFrom(1'000'000, "from a paused seek");

    // paused after playing: the picture it stopped on is held, and playing goes on from it
    std::this_thread::sleep_for(300ms);
    const int64_t held = view->shot().pts;
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), held);
    std::this_thread::sleep_for(700ms);
    EXPECT_GE(rdVEDiagOpenDecoders(), 1) << "the decoder closed after a pause";
    EXPECT_EQ(view->shot().pts, held) << "readying playback showed another picture";
    playOnFrom(held, "after a pause");
}

// After a pause from playing, readying playback decodes the paused picture again, from its key
// frame: far from one that is hundreds of pictures. A click elsewhere meanwhile must not wait for
// them: the new wish stops that decoding, and its own picture comes.
TEST_F(Preview, AWishWhilePlaybackIsReadiedStopsItsDecoding) {
    // One key frame for 8 s; frame n is grey n × 3 under noise, which makes each picture cost a
    // decode worth interrupting. The paused picture at 6.3 s is about 160 pictures from the key frame.
    std::string clip = dir.file("one-gop.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=640x360:r=25:d=8", "-vf",
                                   "geq=lum='mod(N*3,256)':cb=128:cr=128,noise=alls=24:allf=t", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-g", "300", "-bf", "0", "-pix_fmt", "yuv420p",
                                   "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", clip}));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, clip, 0, 8'000'000);
    rdVEPreviewSeek(vv, 6'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 6'000'000; }));
    // The readying waits at its third picture until a wish stops it: whichever thread is faster,
    // the click comes while it runs.
    const StoppableWorkHeld hold(3);
    rdVEPreviewConintue(vv);
    ASSERT_TRUE(waitPosition(vv, 6'300'000));
    rdVEPreviewPause(vv);
    ASSERT_TRUE(hold.waitHeld()) << "nothing readied the paused picture";
    const int64_t atClick = rdVEDiagPicturesDecoded();
    rdVEPreviewSeek(vv, 2'000'000);
    ASSERT_TRUE(view->waitFor([](const TestView::Shot& s) { return s.pts == 2'000'000; }));
    // The readying stopped, then the 50 up to 2 s: not the rest of the 160 up to the paused picture first.
    EXPECT_LT(rdVEDiagPicturesDecoded() - atClick, 120) << "the click waited for the paused picture's decoding";
    // And the picture is frame 50's (grey 150), the decoder's state after the stop notwithstanding.
    const TestView::Shot shot = view->shot();
    int sum = 0, n = 0;
    for (int y = H / 2 - 10; y < H / 2 + 10; ++y)
        for (int x = W / 2 - 20; x < W / 2 + 20; ++x, ++n)
            sum += lumaAt(shot, x, y);
    EXPECT_NEAR(sum / n, std::clamp(int((150 - 16) * 255 / 219), 0, 255), 10);
}

// Threads of this process that keep cores busy for as long as they live.
struct CpuHogs {
    std::atomic<bool> on{true};
    std::vector<std::thread> threads;
    explicit CpuHogs(int n) {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (on.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~CpuHogs() {
        on = false;
        for (auto& t : threads)
            t.join();
    }
};

// Other work on the cores: every start plays however the render and sound threads are scheduled (a
// start used to wait for itself now and then), pauses and stops in between return, and a play to
// the end accounts for every picture (shown or skipped when late) and ends once. How many are
// skipped depends on the machine: the preview benchmark counts them.
TEST_F(Preview, StartsAndPlaysWhileOtherWorkKeepsTheCoresBusy) {
    TestView* view;
    std::atomic<int> finished{0};
    RDVE_HANDLE vv = redVV(&view, &finished);
    CpuHogs hogs(2);
    for (int round = 0; round < 12; ++round) {
        rdVEPreview(vv); // from the start
        ASSERT_TRUE(waitPosition(vv, 60'000)) << "start " << round << " played nothing";
        if (round % 2)
            rdVEPreviewPause(vv);
        else
            rdVEPreviewStop(vv);
    }
    rdVEPreview(vv);
    auto end = Clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
    while (finished.load() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(finished.load(), 1) << "played to the end";
    int64_t shown = 0, skipped = -1;
    ASSERT_EQ(rdVEPreviewStats(vv, &shown, &skipped), 1);
    // 62 pictures at 25 fps
    EXPECT_GT(shown, 0);
    EXPECT_GE(shown + skipped, 60) << skipped << " skipped, " << shown << " shown";
}

TEST_F(Preview, SeekWhilePlayingAndPauseHoldThePicture) {
    std::string clip = dir.file("indexed.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 75, 25, W, H, 3));
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, clip, 0, 3'000'000);
    rdVEPreview(vv);
    ASSERT_TRUE(waitPosition(vv, 300'000));
    // a seek while playing moves there and plays on
    rdVEPreviewSeek(vv, 2'000'000);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), 2'000'000);
    ASSERT_TRUE(waitPosition(vv, 2'200'000));
    EXPECT_GE(view->shot().pts, 2'000'000);
    rdVEPreviewPause(vv);
    std::this_thread::sleep_for(300ms);
    int64_t at = rdVEGetCurrentPlaybackTime(vv);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), at) << "halted";
    TestView::Shot s = view->shot();
    EXPECT_EQ(s.pts, at) << "the picture is the one of the position";
    int n = int(at * 25 / 1'000'000);
    zvtest::Rgb want;
    ASSERT_TRUE(zvtest::frameAt(clip, (n + 0.5) / 25, want));
    EXPECT_NEAR(lumaAt(s, W / 2, H / 2),
                (want.at(W / 2, H / 2)[0] + want.at(W / 2, H / 2)[1] + want.at(W / 2, H / 2)[2]) / 3, 3);
}

TEST_F(Preview, TwoVirtualVideosStayApart) {
    std::string red = colourClip("red.mp4", "red", 3), blue = colourClip("blue.mp4", "blue", 3);
    TestView *va, *vb;
    RDVE_HANDLE a = newVV(&va), b = newVV(&vb);
    addClip(a, red, 0, 3'000'000);
    addClip(b, blue, 0, 3'000'000);
    rdVEPreviewSeek(a, 480'000);
    rdVEPreviewSeek(b, 1'480'000);
    ASSERT_TRUE(va->waitFor([](const TestView::Shot& s) { return s.pts == 480'000; }));
    ASSERT_TRUE(vb->waitFor([](const TestView::Shot& s) { return s.pts == 1'480'000; }));
    EXPECT_GT(va->shot().at(W / 2, H / 2)[0], 150);
    EXPECT_GT(vb->shot().at(W / 2, H / 2)[2], 150);

    // a plays: b neither moves nor gets pictures
    int bFrames = vb->shot().frames;
    rdVEPreviewConintue(a);
    ASSERT_TRUE(waitPosition(a, 900'000));
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(b), 1'480'000);
    EXPECT_EQ(vb->shot().frames, bFrames);
    EXPECT_GT(va->shot().at(W / 2, H / 2)[0], 150);

    // b plays: it takes the sound device, so a halts
    rdVEPreviewConintue(b);
    ASSERT_TRUE(waitPosition(b, 1'900'000));
    int64_t aAt = rdVEGetCurrentPlaybackTime(a);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(a), aAt);
    EXPECT_GT(rdVEGetCurrentPlaybackTime(b), 1'900'000);
    EXPECT_GT(vb->shot().at(W / 2, H / 2)[2], 150);
    EXPECT_GT(va->shot().at(W / 2, H / 2)[0], 150);
}

TEST_F(Preview, DestroyWhilePlayingIsClean) {
    std::string red = colourClip("red.mp4", "red", 3);
    TestView* view;
    RDVE_HANDLE vv = newVV(&view);
    addClip(vv, red, 0, 3'000'000);
    std::atomic<int> finished{0};
    rdVESetPreviewPlayFinishCallback(vv, &onFinish, &finished);
    rdVEPreview(vv);
    ASSERT_TRUE(waitPosition(vv, 300'000));
    EXPECT_EQ(rdVEVirtualVideoDestory(vv), 1);
    previews.vvs.clear();
    int frames = view->shot().frames;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(view->shot().frames, frames) << "no picture after destroy";
    EXPECT_EQ(finished.load(), 0);
    // the handle is dead for every preview call
    EXPECT_LT(rdVEPreview(vv), 0);
    EXPECT_EQ(rdVEGetCurrentPlaybackTime(vv), 0);

    // a view detached while its vv plays gets nothing more, and the vv still plays
    TestView* view2;
    RDVE_HANDLE vv2 = newVV(&view2);
    addClip(vv2, red, 0, 3'000'000);
    rdVEPreview(vv2);
    ASSERT_TRUE(view2->waitFor([](const TestView::Shot& s) { return s.frames > 3; }));
    rdVEViewDetach(view2);
    int f2 = view2->shot().frames;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(view2->shot().frames, f2);
    EXPECT_GT(rdVEGetCurrentPlaybackTime(vv2), 0);

    // a finish function that destroys its vv right there, on the engine's thread
    std::string shortClip = colourClip("short.mp4", "red", 0.4);
    TestView* view3;
    RDVE_HANDLE vv3 = newVV(&view3);
    addClip(vv3, shortClip, 0, 400'000);
    static std::atomic<int> destroyed{0};
    rdVESetPreviewPlayFinishCallback(
        vv3,
        [](void* h, void*) -> int32_t {
            destroyed += rdVEVirtualVideoDestory(h) == 1;
            return 1;
        },
        vv3);
    rdVEPreview(vv3);
    auto end = Clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
    while (destroyed.load() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_LT(rdVEPreview(vv3), 0);
    previews.vvs.pop_back();
}

} // namespace
