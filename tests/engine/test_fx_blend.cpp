// Blend modes (the compositor's row API), masks and chroma key on real frames.
#include "effects/fx_blend.h"
#include "fx_test_util.h"
#include "fixtures/media_fixtures.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

using fxtest::Rgba;

TEST(FxBlend, ModesGiveTheirDefiningResults) {
    struct Case {
        int mode;
        uint8_t top, bottom, expect;
    };
    // Each expected value follows from the mode's formula on 0 to 255. Screen of 128 and 128 is
    // 255 - 127 * 127 / 255, about 192; exclusion of 255 and 100 is 255 + 100 - 2 * 100 = 155.
    // Overlay and hard light swap the roles of top and bottom, so their rows mirror each other.
    // The unknown mode -1 must act as normal.
    const Case cases[] = {
        {zvfx::BlendMultiply, 128, 255, 128},  {zvfx::BlendMultiply, 128, 0, 0},
        {zvfx::BlendScreen, 200, 0, 200},      {zvfx::BlendScreen, 128, 128, 192},
        {zvfx::BlendNormal, 77, 200, 77},      {-1, 77, 200, 77},
        {zvfx::BlendDarken, 90, 150, 90},      {zvfx::BlendLighten, 90, 150, 150},
        {zvfx::BlendDifference, 90, 150, 60},  {zvfx::BlendAdd, 200, 100, 255},
        {zvfx::BlendSubtract, 50, 100, 50},    {zvfx::BlendExclusion, 255, 100, 155},
        {zvfx::BlendOverlay, 255, 64, 128},    {zvfx::BlendHardLight, 64, 255, 128},
        {zvfx::BlendColorDodge, 128, 64, 128}, {zvfx::BlendColorBurn, 128, 192, 128},
        {zvfx::BlendSoftLight, 128, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Two pixels, so that the step from one to the next is tested too. The bottom row is both
        // input and output, and is therefore filled anew for each case.
        uint8_t top[8] = {c.top, c.top, c.top, 255, c.top, c.top, c.top, 255};
        uint8_t bottom[8] = {c.bottom, c.bottom, c.bottom, 255, c.bottom, c.bottom, c.bottom, 255};
        zvfx::blendRowRgba(c.mode, top, bottom, 2, 1.f);
        // Indices 3 and 7 are alpha and are left out of the colour check.
        for (int i : {0, 1, 2, 4, 5, 6})
            EXPECT_NEAR(bottom[i], c.expect, 1);
        EXPECT_EQ(bottom[3], 255);
    }
}

TEST(FxBlend, OpacityAndTopAlphaMixWithTheBottom) {
    uint8_t top[4] = {255, 0, 0, 255}, bottom[4] = {0, 0, 255, 255};
    zvfx::blendRowRgba(zvfx::BlendNormal, top, bottom, 1, 0.5f);
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(bottom[0], 128, 1);
    EXPECT_NEAR(bottom[2], 127, 1);
    // Screening with white would turn every channel to 255; a top alpha of 0 must keep the
    // bottom's own values instead.
    uint8_t clear[4] = {255, 255, 255, 0}, under[4] = {10, 20, 30, 255};
    zvfx::blendRowRgba(zvfx::BlendScreen, clear, under, 1, 1.f);
    EXPECT_EQ(under[0], 10);
    EXPECT_EQ(under[2], 30);
}

TEST(FxBlend, YuvRowsBlendInRgb) {
    // 50 % grey over white, multiply -> 50 % grey; screen of a colour over black -> that colour.
    const uint8_t grey = 16 + 219 / 2, white = 235;
    // The bytes run Y, U, Y, V for two pixels, with 128 as neutral chroma. Grey is 16 + 109 = 125,
    // midway between black at 16 and white at 235. The null alpha row stands for an opaque top.
    uint8_t top[4] = {grey, 128, grey, 128}, bottom[4] = {white, 128, white, 128};
    zvfx::blendRowYuv422(zvfx::BlendMultiply, top, nullptr, bottom, 2, 1.f);
    EXPECT_NEAR(bottom[0], grey, 2);
    EXPECT_NEAR(bottom[1], 128, 1);
    // Chroma shows whether the blend really happens in RGB: screening the raw bytes 102 and 128
    // would give about 179, while red over black must keep its 102.
    uint8_t red[4] = {63, 102, 63, 240}, black[4] = {16, 128, 16, 128}; // BT.709 red
    zvfx::blendRowYuv422(zvfx::BlendScreen, red, nullptr, black, 2, 1.f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(black[i], red[i], 3) << i;
    // One alpha value per pixel, not per byte: two entries cover the four bytes.
    const uint8_t alpha[2] = {0, 0};
    uint8_t keep[4] = {100, 90, 100, 170};
    zvfx::blendRowYuv422(zvfx::BlendNormal, red, alpha, keep, 2, 1.f);
    EXPECT_EQ(keep[0], 100);
    EXPECT_EQ(keep[3], 170);
}

// The tests below judge the filters by the alpha byte of the rendered picture: near 0 where it was
// removed, near 255 where it was kept.
class FxKeyMask : public ::testing::Test {
protected:
    static constexpr int W = 128, H = 64;
    void SetUp() override {
        ASSERT_TRUE(fxtest::init());
        prof = fxtest::profile(W, H);
    }
    Rgba render(const std::string& clip, const char* service, const std::function<void(Mlt::Filter&)>& setup) {
        return fxtest::renderWith(*prof, clip, service, setup, W, H);
    }
    zvtest::TempDir dir;
    std::unique_ptr<Mlt::Profile> prof;
};

TEST_F(FxKeyMask, MaskWithAHalfBlackPictureHidesThatHalf) {
    const std::string clip = dir.file("clip.ppm"), mask = dir.file("mask.ppm");
    ASSERT_TRUE(fxtest::writePpm(clip, W, H, [](int x, int y, uint8_t* p) { fxtest::patternPixel(x, y, p, W, H); }));
    // The mask is another size: it is scaled to the picture.
    ASSERT_TRUE(fxtest::writePpm(mask, 64, 32, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x < 32 ? 0 : 255; }));
    const Rgba out = render(clip, "zv_mask", [&](Mlt::Filter& f) { f.set("resource", mask.c_str()); });
    ASSERT_EQ(out.w, W);
    for (int y = 0; y < H; y += 5) {
        // The mask's edge at column 32 of 64 lands on column 64 of 128. Scaling may soften it, so
        // three columns on either side are skipped.
        for (int x = 0; x < W / 2 - 3; x += 3)
            ASSERT_LE(out.at(x, y)[3], 2) << x << "," << y;
        for (int x = W / 2 + 3; x < W; x += 3)
            ASSERT_GE(out.at(x, y)[3], 253) << x << "," << y;
    }
    // An unreadable mask leaves the picture opaque.
    const Rgba none = render(clip, "zv_mask", [&](Mlt::Filter& f) { f.set("resource", "/nonexistent/mask.png"); });
    EXPECT_EQ(none.at(5, 5)[3], 255);
}

TEST_F(FxKeyMask, AMaskOfThePicturesOwnSizeReachesItsLastColumn) {
    // a 4:2:0 JPEG 50 wide: swscale's fast conversion to RGBA left its last two columns unwritten
    constexpr int w = 50, h = 24;
    // The fixture's profile is 128 x 64; this one matches the clip and the mask, so that no
    // scaling hides the columns under test.
    const auto small = fxtest::profile(w, h);
    const std::string clip = dir.file("small.ppm"), mask = dir.file("white.jpg");
    ASSERT_TRUE(fxtest::writePpm(clip, w, h, [](int x, int y, uint8_t* p) { fxtest::patternPixel(x, y, p, w, h); }));
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=white:s=50x24", "-frames:v", "1", "-pix_fmt",
                                   "yuvj420p", mask}));
    const Rgba out = fxtest::renderWith(*small, clip, "zv_mask", [&](Mlt::Filter& f) { f.set("resource", mask.c_str()); },
                                        w, h);
    ASSERT_EQ(out.w, w);
    for (int y = 0; y < h; y += 3)
        for (int x : {0, w / 2, w - 2, w - 1})
            EXPECT_GE(out.at(x, y)[3], 253) << x << "," << y;
}

TEST_F(FxKeyMask, ChromaKeyRemovesTheKeyColourAndKeepsOthers) {
    const std::string clip = dir.file("green.ppm");
    // Left half green screen, right half red, blue, grey, skin in bands.
    ASSERT_TRUE(fxtest::writePpm(clip, W, H, [](int x, int y, uint8_t* p) {
        // The bands are 16 rows high: row 40 gives 40 * 4 / 64 = 2, the grey one.
        static const uint8_t others[4][3] = {{220, 30, 30}, {30, 40, 220}, {128, 128, 128}, {224, 172, 140}};
        if (x < W / 2) {
            p[0] = 20 + (y % 7);
            p[1] = 200 + (x % 9); // a slightly uneven screen
            p[2] = 30;
        } else {
            const auto* c = others[(y * 4) / H];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }));
    // The key lies within the screen's spread, which is 20 to 26 in red and 200 to 208 in green,
    // so the whole uneven half must go, not just pixels of the exact colour.
    const Rgba out = render(clip, "zv_chromakey", [](Mlt::Filter& f) {
        f.set("r", 20);
        f.set("g", 204);
        f.set("b", 30);
        f.set("lower", 50);
        f.set("upper", 25);
        f.set("edge", 50);
    });
    ASSERT_EQ(out.w, W);
    for (int y = 0; y < H; y += 3) {
        // Two columns on each side of the seam are skipped, where the key's edge may be soft.
        for (int x = 0; x < W / 2 - 2; x += 3)
            ASSERT_LE(out.at(x, y)[3], 5) << x << "," << y;
        for (int x = W / 2 + 2; x < W; x += 3)
            ASSERT_GE(out.at(x, y)[3], 250) << x << "," << y;
    }
}

} // namespace
