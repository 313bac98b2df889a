// Mosaic, de-logo and zoom regions (zv_regions) on real frames.
#include "fx_test_util.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using fxtest::Rgba;
constexpr int W = 160, H = 96;

class FxRegions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fxtest::init());
        path = dir.file("pattern.ppm");
        ASSERT_TRUE(
            fxtest::writePpm(path, W, H, [](int x, int y, uint8_t* p) { fxtest::patternPixel(x, y, p, W, H); }));
        prof = fxtest::profile(W, H);
    }
    Rgba render(const char* prop, const char* value, int pos = 0) {
        return fxtest::renderWith(
            *prof, path, "zv_regions",
            [&](Mlt::Filter& f) {
                if (prop)
                    f.set(prop, value);
            },
            W, H, pos);
    }
    // Pixels that differ from `plain` lie inside [x0,x1)x[y0,y1) only.
    static void expectChangesOnlyInside(const Rgba& plain, const Rgba& out, int x0, int y0, int x1, int y1,
                                        int* changedInside) {
        int inside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool diff = std::memcmp(plain.at(x, y), out.at(x, y), 3) != 0;
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                if (diff && !in)
                    ADD_FAILURE() << "pixel outside the box changed at " << x << "," << y;
                inside += diff && in;
                if (::testing::Test::HasFailure())
                    return;
            }
        *changedInside = inside;
    }
    zvtest::TempDir dir;
    std::string path;
    std::unique_ptr<Mlt::Profile> prof;
};

TEST_F(FxRegions, MosaicChangesOnlyItsBoxInBlocks) {
    const Rgba plain = render(nullptr, nullptr);
    // Two boxes, as a medium may hold several.
    const Rgba out = render("mosaic", "0.25,0.25,0.5,0.75;0.75,0,1,0.25");
    ASSERT_EQ(out.w, W);
    int changed = 0;
    // The union's bounding region; check each box separately below.
    expectChangesOnlyInside(plain, out, 40, 0, 160, 72, &changed);
    EXPECT_GT(changed, 500);
    // Inside a box, pixels are constant over blocks of 4 (min(W,H)/40 clamped to 4).
    const int block = 4;
    for (int by = 24; by + block <= 72; by += block)
        for (int bx = 40; bx + block <= 80; bx += block)
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    ASSERT_EQ(0, std::memcmp(out.at(x, y), out.at(bx, by), 3)) << x << "," << y;
    // Between the two boxes nothing changed.
    for (int y = 0; y < H; ++y)
        for (int x = 80; x < 120; ++x)
            ASSERT_EQ(0, std::memcmp(plain.at(x, y), out.at(x, y), 3));
}

TEST_F(FxRegions, DelogoChangesOnlyItsBoxAndLowersItsEdgeContrast) {
    // A bright logo on the pattern.
    const std::string logo = dir.file("logo.ppm");
    ASSERT_TRUE(fxtest::writePpm(logo, W, H, [](int x, int y, uint8_t* p) {
        fxtest::patternPixel(x, y, p, W, H);
        if (x >= 60 && x < 100 && y >= 30 && y < 60)
            p[0] = p[1] = p[2] = 255;
    }));
    path = logo;
    const Rgba plain = render(nullptr, nullptr);
    const Rgba out = render("delogo", "0.35,0.28125,0.65,0.65625"); // x 56..104, y 27..63
    ASSERT_EQ(out.w, W);
    int changed = 0;
    expectChangesOnlyInside(plain, out, 56, 27, 104, 63, &changed);
    EXPECT_GT(changed, 1000);
    // The logo is gone: the box's inside is close to its surroundings now.
    auto edgeContrast = [](const Rgba& a) {
        double s = 0;
        for (int y = 28; y < 62; ++y)
            s += std::abs(fxtest::meanLuma(a, 55, y, 56, y + 1) - fxtest::meanLuma(a, 58, y, 59, y + 1));
        return s / 34;
    };
    EXPECT_LT(edgeContrast(out), edgeContrast(plain) * 0.5);
    EXPECT_LT(fxtest::meanLuma(out, 60, 30, 100, 60), 200);
}

TEST_F(FxRegions, ZoomPublishesItsRectangleDuringItsTimeOnlyWithSmoothEdges) {
    // Segment from 0.4 s for 2 s (frames 10..59 at 25 fps), rectangle = the top-left quarter;
    // a later segment overlapping its end wins there.
    Mlt::Producer prod(*prof, path.c_str());
    Mlt::Filter f(*prof, "zv_regions");
    ASSERT_TRUE(f.is_valid());
    f.set("zoom", "400000,2000000,0,0,0.5,0.5;2000000,1000000,0.5,0.5,1,1");
    prod.attach(f);
    auto rectAt = [&](int pos, double* r) {
        prod.seek(pos);
        std::unique_ptr<Mlt::Frame> fr(prod.get_frame());
        if (!fr->get("zv.zoom.left"))
            return false;
        r[0] = fr->get_double("zv.zoom.left");
        r[1] = fr->get_double("zv.zoom.top");
        r[2] = fr->get_double("zv.zoom.right");
        r[3] = fr->get_double("zv.zoom.bottom");
        return true;
    };
    double r[4];
    EXPECT_FALSE(rectAt(5, r));
    EXPECT_FALSE(rectAt(9, r));
    ASSERT_TRUE(rectAt(30, r)); // 1.2 s: fully zoomed
    EXPECT_NEAR(r[0], 0, 1e-6);
    EXPECT_NEAR(r[2], 0.5, 1e-6);
    EXPECT_NEAR(r[3], 0.5, 1e-6);
    ASSERT_TRUE(rectAt(12, r)); // 0.48 s: easing in, between the whole picture and the rectangle
    EXPECT_GT(r[2], 0.55);
    EXPECT_LT(r[2], 0.99);
    ASSERT_TRUE(rectAt(55, r)); // 2.2 s: the later segment
    EXPECT_GT(r[0], 0.3);
    EXPECT_FALSE(rectAt(80, r));
    // The picture itself is left to the compositor.
    EXPECT_EQ(fxtest::maxDiff(fxtest::frameRgba(prod, 30, W, H), render(nullptr, nullptr)), 0);
}

} // namespace
