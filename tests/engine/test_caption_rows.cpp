// Captions on rows: a track of still captions is one producer whatever the number of its captions,
// and it shows, in the preview and in an export, exactly what an item per caption showed (placement,
// scaling, alpha, turn, every in-animation, overlapping captions, a video caption beside them).
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "media_readback.h"
#include "preview_test_view.h"
#include "rdve.h"
#include "rdve_caption.h"
#include "rdve_diag.h"
#include "rdve_view.h"
#include "support/engine_clips.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 320, H = 240;

// Pictures with a pattern of their own per key, with transparent and half-transparent parts, so
// that scaling and alpha show in the frame.
int32_t paint(void*, const char* key, uint8_t* rgba, int32_t w, int32_t h, int32_t stride) {
    if (!rgba)
        return 1;
    const int k = std::atoi(key);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba + size_t(y) * stride + size_t(x) * 4;
            p[0] = uint8_t(x * 7 + k * 40);
            p[1] = uint8_t(y * 11 + k * 13);
            p[2] = uint8_t(k * 60);
            p[3] = (x / 3 + y / 3) % 3 == 0 ? 0 : uint8_t(255 - (x % 64));
        }
    return 1;
}

int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t j = 0; j + 4 <= std::min(a.size(), b.size()); j += 4)
        n += std::memcmp(&a[j], &b[j], 4) != 0 ? 1 : 0;
    return n;
}

struct Counts {
    int64_t sources, items, playlists, rows;
    static Counts now() {
        return {rdVEDiagSourcesOpened(), rdVEDiagItemsMade(), rdVEDiagPlaylistsMade(), rdVEDiagCaptionRowsMade()};
    }
    Counts operator-(const Counts& o) const {
        return {sources - o.sources, items - o.items, playlists - o.playlists, rows - o.rows};
    }
};

class CaptionRows : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    PreviewSet previews;

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rdVESetViewFactory(&makeView, &sink, nullptr);
        rdVESetCaptionPainter(&paint, nullptr);
    }
    void TearDown() override { rdVEDiagSetCaptionRows(1); }

    // Pictures at whole 40-ms steps, for the preview and the export alike.
    RDVE_HANDLE newVV(TestView** view = nullptr) { return previews.open(W, H, view, 25); }

    static RDVE_CAPTION addPainted(RDVE_HANDLE vv, const std::string& key, int w, int h, int64_t s, int64_t e,
                                   SLIDE_RECT r, int motion = 0, int64_t motionUs = 0, int angle = 0, int level = 0) {
        RDVE_CAPTION c = rdVECreatePaintedCaption(vv, key.c_str(), w, h, s, e, r);
        EXPECT_NE(c, nullptr);
        finish(vv, c, motion, motionUs, angle, level);
        return c;
    }
    static RDVE_CAPTION addFile(RDVE_HANDLE vv, const std::string& path, int64_t s, int64_t e, SLIDE_RECT r,
                                int motion = 0, int angle = 0) {
        RDVE_CAPTION c = rdVECreateCaption(vv, path.c_str(), s, e, r);
        EXPECT_NE(c, nullptr) << path;
        finish(vv, c, motion, 0, angle, 0);
        return c;
    }
    static void finish(RDVE_HANDLE vv, RDVE_CAPTION c, int motion, int64_t motionUs, int angle, int level) {
        rdVEAddCaption(vv, level, c);
        rdVESetCaptionAnimation(vv, c, motion);
        rdVESetCaptionAnimationTime(vv, c, motionUs);
        rdVESetCaptionStatus(vv, c, 1);
        rdVESetCaptionAngle(vv, c, angle);
    }

    // A dark main picture under everything for `us`.
    void background(RDVE_HANDLE vv, int64_t us) {
        const std::string png = dir.file("back.png");
        ASSERT_TRUE(zvtest::makeColorImage(png, "0x203040", W, H));
        zvtest::addFullFrameClip(vv, png, 0, us);
    }

    // The consistency check on a fresh graph of `vv`; what it cost in engine objects.
    Counts checkedBuild(RDVE_HANDLE vv) {
        const Counts before = Counts::now();
        char* diff = rdVEDiagCheckGraph(vv, 120000);
        EXPECT_EQ(diff, nullptr) << diff;
        rdVEDiagFree(diff);
        return Counts::now() - before;
    }
};

TEST_F(CaptionRows, ATrackOfStillCaptionsCostsTheSameEngineObjectsForTenOrTwoThousandCaptions) {
    Counts at[2];
    const int counts[2] = {10, 2000};
    for (int k = 0; k < 2; ++k) {
        RDVE_HANDLE vv = newVV();
        const int n = counts[k];
        background(vv, int64_t(n) * 160000 + 1000000);
        for (int i = 0; i < n; ++i)
            addPainted(vv, std::to_string(i + 1), 120, 30, int64_t(i) * 160000, int64_t(i) * 160000 + 80000,
                       SLIDE_RECT{0.1f, 0.7f, 0.9f, 0.9f}, i % 7 == 3 ? 1 + i % 12 : 0, 400000);
        // two more at once over the first: drawn above it, on tracks of their own
        addPainted(vv, "900001", 60, 30, 0, 80000, SLIDE_RECT{0.2f, 0.1f, 0.5f, 0.3f});
        addPainted(vv, "900002", 60, 30, 0, 80000, SLIDE_RECT{0.3f, 0.2f, 0.6f, 0.4f});
        at[k] = checkedBuild(vv);
    }
    EXPECT_EQ(at[0].rows, 3) << "one row per track of captions";
    EXPECT_EQ(at[1].rows, at[0].rows);
    EXPECT_EQ(at[1].sources, at[0].sources) << "sources opened do not grow with the captions";
    EXPECT_EQ(at[1].items, at[0].items) << "items made do not grow with the captions";
    EXPECT_EQ(at[1].playlists, at[0].playlists) << "playlists made do not grow with the captions";
}

// Every kind of still caption, in the preview and in a lossless export, with rows and with an item
// per caption: the same pixels at every frame asked.
TEST_F(CaptionRows, RowsShowExactlyWhatAnItemPerCaptionShowed) {
    const std::string alphaPng = dir.file("alpha.png"), opaquePng = dir.file("opaque.png"), clip = dir.file("v.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=s=90x36,format=rgba,colorchannelmixer=aa=0.6", "-frames:v", "1", alphaPng}));
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=70x50", "-frames:v", "1", opaquePng}));
    zvtest::VideoSpec spec;
    spec.color = "green";
    spec.seconds = 1;
    spec.width = 64;
    spec.height = 48;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));
    const int64_t total = 6'000'000;
    const auto build = [&](RDVE_HANDLE vv) {
        background(vv, total);
        const SLIDE_RECT band{0.1f, 0.65f, 0.9f, 0.9f};
        // one after another on the first track: every in-animation, plain, turned, and pictures
        for (int motion = 1; motion <= 12; ++motion)
            addPainted(vv, std::to_string(motion), 150, 40, (motion - 1) * 320000, (motion - 1) * 320000 + 280000, band,
                       motion, 200000);
        addPainted(vv, "13", 151, 39, 3'900'000, 4'300'000, SLIDE_RECT{0.05f, 0.1f, 0.55f, 0.3f}, 0, 0, 30);
        addFile(vv, alphaPng, 4'400'000, 4'800'000, SLIDE_RECT{0.3f, 0.3f, 0.7f, 0.5f});
        addFile(vv, opaquePng, 4'900'000, 5'300'000, SLIDE_RECT{0.25f, 0.2f, 0.6f, 0.7f}, 3, -20);
        // over them: a caption on a higher level and a video caption at the same time
        addPainted(vv, "14", 80, 80, 100'000, 700'000, SLIDE_RECT{0.6f, 0.05f, 0.95f, 0.5f}, 0, 0, 0, 1);
        addFile(vv, clip, 200'000, 900'000, SLIDE_RECT{0.0f, 0.0f, 0.3f, 0.3f});
    };
    std::vector<int64_t> times;
    for (int64_t t = 0; t < 5'400'000; t += 40'000 * 3)
        times.push_back(t);
    for (int64_t t : {40'000, 80'000, 360'000, 3'960'000, 4'440'000, 4'960'000, 5'000'000})
        times.push_back(t);

    std::vector<std::vector<uint8_t>> shots[2];
    std::string exports[2];
    for (int rows = 1; rows >= 0; --rows) {
        rdVEDiagSetCaptionRows(rows);
        TestView* view = nullptr;
        RDVE_HANDLE vv = newVV(&view);
        build(vv);
        const int64_t rowsBefore = rdVEDiagCaptionRowsMade();
        char* diff = rdVEDiagCheckGraph(vv, 60000);
        EXPECT_EQ(diff, nullptr) << diff;
        rdVEDiagFree(diff);
        EXPECT_EQ(rdVEDiagCaptionRowsMade() > rowsBefore, rows == 1);
        rdVEPreviewSeek(vv, total - 40'000); // away from the first time asked: each picture below is a new one
        ASSERT_TRUE(
            view->waitFor([&](const TestView::Shot& s) { return s.pts == total - 40'000; }, std::chrono::seconds(60)));
        for (int64_t t : times) {
            const int before = view->shot().frames;
            rdVEPreviewSeek(vv, t);
            ASSERT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > before && s.pts == t; },
                                      std::chrono::seconds(60)))
                << "picture at " << t;
            shots[rows].push_back(view->shot().rgba);
        }
        exports[rows] = dir.file(rows ? "rows.mkv" : "items.mkv");
        ASSERT_GE(rdVESetOutPath(vv, exports[rows].c_str()), 0);
        rdVESetVideoCodec(vv, "ffv1");
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        ASSERT_EQ(rdVEEditStop(vv), 1);
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_TRUE(shots[1][i] == shots[0][i]) << "preview picture at " << times[i] << " us differs";
        if (shots[1][i] != shots[0][i]) // where, to tell a shifted box from a changed picture
            std::fprintf(stderr, "  %d pixels differ\n", differingPixels(shots[1][i], shots[0][i]));
    }
    int differing = 0;
    bool captionSeen = false;
    for (int64_t t : times) {
        zvtest::Rgb a, b;
        ASSERT_TRUE(zvtest::frameAt(exports[1], (t + 20'000) / 1e6, a));
        ASSERT_TRUE(zvtest::frameAt(exports[0], (t + 20'000) / 1e6, b));
        differing += a.px == b.px ? 0 : 1;
        // the captions really are in the picture: the background alone is one colour
        for (int y = 0; y < a.h && !captionSeen; y += 4)
            captionSeen = std::abs(int(a.at(W / 2, y)[0]) - int(a.at(2, 2)[0])) > 40;
    }
    EXPECT_EQ(differing, 0) << "exported frames differ";
    EXPECT_TRUE(captionSeen);
}

// A lone caption shown smaller than its picture on a small frame (a subtitle in a small preview):
// painted or a picture file, a row shows it exactly as its own item does. A picture file's item
// scales it in its picture producer, not in the normalisers after it, and the two differ.
TEST_F(CaptionRows, ACaptionShownSmallerThanItsPictureLooksTheSameOnARow) {
    const std::string png = dir.file("words.png");
    ASSERT_TRUE(zvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=s=94x61,format=rgba,colorchannelmixer=aa=0.7", "-frames:v", "1", png}));
    const SLIDE_RECT box{0.455323189f, 0.84763515f, 0.544676781f, 0.952364862f}; // 48x32 of 526x296
    for (const bool file : {false, true}) {
        std::vector<uint8_t> shot[2];
        for (int rows = 1; rows >= 0; --rows) {
            rdVEDiagSetCaptionRows(rows);
            TestView* view = nullptr;
            RDVE_HANDLE vv = newVV(&view);
            EXPECT_GE(rdVESetFrameSize(vv, 526, 296), 0);
            EXPECT_GE(rdVESetDisplayRatio(vv, 526.f / 296), 0);
            background(vv, 2'000'000);
            if (file)
                addFile(vv, png, 500'000, 1'500'000, box);
            else
                addPainted(vv, "5", 94, 61, 500'000, 1'500'000, box);
            const int before = view->shot().frames;
            rdVEPreviewSeek(vv, 1'000'000);
            ASSERT_TRUE(
                view->waitFor([&](const TestView::Shot& s) { return s.frames > before && s.pts == 1'000'000; }));
            shot[rows] = view->shot().rgba;
            // the caption is in the picture: the background alone is one colour
            EXPECT_NE(shot[rows][(size_t(296 * 9 / 10) * 526 + 263) * 4], shot[rows][0]) << (file ? "file" : "painted");
        }
        EXPECT_EQ(differingPixels(shot[1], shot[0]), 0) << (file ? "picture file" : "painted caption");
    }
}

// A picture file written anew under the same name is another picture: a caption made from it
// afterwards shows what the file holds now, not the picture kept from before.
TEST_F(CaptionRows, APictureWrittenAgainUnderItsNameShowsItsNewContent) {
    const std::string png = dir.file("caption.png");
    ASSERT_TRUE(zvtest::makeColorImage(png, "red", 64, 32));
    TestView* view = nullptr;
    RDVE_HANDLE vv = newVV(&view);
    background(vv, 2'000'000);
    const SLIDE_RECT box{0.25f, 0.25f, 0.75f, 0.75f};
    RDVE_CAPTION c = addFile(vv, png, 0, 2'000'000, box);
    const auto centreAt = [&](int64_t t) {
        const int before = view->shot().frames;
        rdVEPreviewSeek(vv, t);
        EXPECT_TRUE(view->waitFor([&](const TestView::Shot& s) { return s.frames > before && s.pts == t; },
                                  std::chrono::seconds(60)));
        const TestView::Shot s = view->shot();
        return std::vector<int>{s.at(W / 2, H / 2)[0], s.at(W / 2, H / 2)[1], s.at(W / 2, H / 2)[2]};
    };
    std::vector<int> red = centreAt(400'000);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    // another second on the clock, so the file's time says it changed whatever its size
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(zvtest::makeColorImage(png, "blue", 64, 32));
    rdVEDeleteCaption(vv, c);
    addFile(vv, png, 0, 2'000'000, box);
    std::vector<int> blue = centreAt(800'000);
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(blue[2], 200);
}

} // namespace
