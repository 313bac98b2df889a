// Mosaic boxes are drawn on the clip's picture as shown: on a turned, flipped or cropped clip they
// cover that part of the rendered picture, whether the clip came onto the
// timeline turned or was turned afterwards by a settings edit (the path undo and redo take).
// Checked on the timeline's own virtual video, rendered to a file and read back.
#include "timeline_test_support.h"

#include "rdve.h"
#include "support/file_readback.h"
#include "support/engine_clips.h"

#include <gtest/gtest.h>

#include <array>

using namespace tltest;

namespace {

const bool kPrivateTree = usePrivateCacheAndConfig();

constexpr int W = 320, H = 240;

// Mean luma step between neighbouring pixels: high on the one-pixel checkerboard, near zero where
// a mosaic flattened it.
double detail(const zvtest::Rgb& f, int x0, int y0, int x1, int y1) {
    auto luma = [&](int x, int y) {
        const uint8_t* p = f.at(x, y);
        return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    };
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            s += std::abs(luma(x + 1, y) - luma(x, y)) + std::abs(luma(x, y + 1) - luma(x, y));
    return n ? s / n : 0;
}

class TrackRegionPlacement : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        // A 240 x 240 grey checkerboard of single pixels: fills the 240-pixel-high frame 1:1, so
        // every part of it is fine detail that a mosaic wipes out. (A logo removal interpolates
        // from the box's border, which on this picture is a checkerboard again: the engine's own
        // suite places those.)
        ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i",
                                       "nullsrc=s=240x240,format=rgb24,geq=r='if(mod(X+Y,2),215,40)':"
                                       "g='if(mod(X+Y,2),215,40)':b='if(mod(X+Y,2),215,40)'",
                                       "-frames:v", "1", dir->file("checker.png")}));
    }

    static ZVTrackMaterialModelPtr photo() {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(QString::fromStdString(dir->file("checker.png")));
        m->setMaterialType(MaterialTypePhoto);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(1);
        return m;
    }

    // The timeline's picture at 0.5 s.
    zvtest::Rgb render() {
        RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
        const std::string out = dir->file("out" + std::to_string(++exports) + ".mp4");
        EXPECT_GE(rdVESetFrameSize(vv, W, H), 0);
        const zvtest::Rgb f = zvtest::exportedFrame(vv, out, 0.5);
        EXPECT_EQ(f.w, W);
        return f;
    }

    static inline zvtest::TempDir* dir = nullptr;
    int exports = 0;
};

TEST_F(TrackRegionPlacement, BoxesCoverThePartOfTheShownPictureTheyWereDrawnOn) {
    struct Case {
        int angle, flip;
        SLIDE_RECT crop; // drawn on the picture as shown
    };
    const SLIDE_RECT all = makeSlideRect(0, 0, 1, 1), topRight = makeSlideRect(0.5f, 0, 1, 0.5f);
    const Case cases[] = {
        {90, 0, all},  {180, 0, all},      {270, 0, all},      {90, 1, all},
        {0, 2, all},   {270, 2, all},      {90, 0, topRight},  {180, 1, topRight},
    };
    // Every box is drawn on the top-left quarter of the (cropped) picture as shown.
    const SLIDE_RECT drawn = makeSlideRect(0, 0, 0.5f, 0.5f);
    for (const Case& c : cases) {
        for (const bool turnedLater : {false, true}) {
            SCOPED_TRACE("angle " + std::to_string(c.angle) + " flip " + std::to_string(c.flip) + " crop " +
                         std::to_string(c.crop.left) +
                         (turnedLater ? ", turned by an edit" : ", added turned"));
            ZVTrackMaterialModelPtr clip = photo();
            VEMediaPtr M = clip->media();
            M->setOriginClipRect(c.crop);
            auto mosaic = std::make_shared<VEMosaicModel>();
            mosaic->setOriginRtMosaic(drawn);
            M->setMosaicModelArray({mosaic});
            if (!turnedLater) {
                M->setVideoRotate(c.angle);
                M->setVideoFlip(c.flip);
            }
            ZVTrackMaterialView* cell = content->addMaterialViewWithSeekTime(clip, 0);
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(M->hMedia(), nullptr);
            if (turnedLater) {
                auto edit = std::make_shared<ZVUndoEditMaterialModel>();
                edit->setMaterialModel(clip);
                edit->setOriginMedia(M);
                VEMediaPtr turned = ZVCopyMedia(M);
                turned->setVideoRotate(c.angle);
                turned->setVideoFlip(c.flip);
                edit->setChangedMedia(turned);
                content->redoActionWithModel(edit);
                ASSERT_EQ(M->videoRotate(), c.angle);
            }
            const zvtest::Rgb f = render();
            // The clip's box on the frame (a square: the picture and every crop here are square).
            const SLIDE_RECT s = M->showRect();
            const int bx = int(std::lround(s.left * W)), by = int(std::lround(s.top * H));
            const int half = int(std::lround((s.right - s.left) * W)) / 2;
            ASSERT_NEAR((s.bottom - s.top) * H, 2 * half, 2);
            std::array<double, 4> q{};
            for (int i = 0; i < 4; ++i) {
                const int x0 = bx + (i % 2) * half + 6, y0 = by + (i / 2) * half + 6;
                q[i] = detail(f, x0, y0, x0 + half - 12, y0 + half - 12);
            }
            EXPECT_LT(q[0], 12) << "the top-left quarter, drawn on, is flattened";
            for (int i = 1; i < 4; ++i)
                EXPECT_GT(q[i], 40) << "quarter " << i % 2 << "," << i / 2 << " keeps its detail";

            content->clearMaterialSelected();
            cell->setSelected(1);
            content->setCurrentDragView(cell);
            content->deleteSelectedMaterialView();
        }
    }
}

} // namespace
