// Colour effects (zv_colour) and the background blur, on real frames read through MLT.
#include "fx_test_util.h"

#include "support/test_paths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using fxtest::Rgba;

constexpr int W = 160, H = 96;

// Whole-picture means, apart from lumaSd, which is the spread of luma. Chroma is the gap between a
// pixel's largest and smallest channel, so grey gives 0. Warm is red minus blue and may be
// negative. Detail is the green step between horizontal neighbours.
struct Stats {
    double luma = 0, lumaSd = 0, chroma = 0, warm = 0, detail = 0;
};

// Gathers all the measures in one pass. The picture must not be empty, since every sum is divided
// by its pixel count.
Stats stats(const Rgba& a) {
    Stats s;
    const double n = (double)a.w * a.h;
    double sum2 = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint8_t* p = a.at(x, y);
            const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            s.luma += l;
            sum2 += l * l;
            s.chroma += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            s.warm += (double)p[0] - p[2];
            // The last column has no right neighbour and adds nothing, yet the divisor counts it.
            // Detail therefore reads slightly low, equally so for pictures of one size.
            if (x + 1 < a.w)
                s.detail += std::abs((int)p[1] - (int)a.at(x + 1, y)[1]);
        }
    s.luma /= n;
    // The spread is the mean of squares minus the square of the mean. On a flat picture rounding
    // can push that just below 0, and the root would then be NaN; hence the clamp.
    s.lumaSd = std::sqrt(std::max(0.0, sum2 / n - s.luma * s.luma));
    s.chroma /= n;
    s.warm /= n;
    s.detail /= n;
    return s;
}

class FxColour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fxtest::init()) << zv::engine::initError();
        path = dir.file("pattern.ppm");
        ASSERT_TRUE(
            fxtest::writePpm(path, W, H, [](int x, int y, uint8_t* p) { fxtest::patternPixel(x, y, p, W, H); }));
        prof = fxtest::profile(W, H);
    }
    Rgba render(const char* prop, int value) {
        return fxtest::renderWith(
            *prof, path, prop ? "zv_colour" : nullptr, [&](Mlt::Filter& f) { f.set(prop, value); }, W, H);
    }
    zvtest::TempDir dir;
    std::string path;
    std::unique_ptr<Mlt::Profile> prof;
};

TEST_F(FxColour, ZeroLeavesPicturesUnchangedAndStrongValuesMoveTheExpectedMeasure) {
    const Rgba plain = render(nullptr, 0);
    ASSERT_EQ(plain.w, W);
    const Stats base = stats(plain);
    struct Case {
        const char* prop;
        int value;
        // A pointer to member lets each row name the measure its setting should move, so one loop
        // serves all the rows.
        double Stats::*measure;
        int direction; // +1 must rise, -1 must fall
        double minChange;
    };
    const Case cases[] = {
        {"contrast", 80, &Stats::lumaSd, +1, 8},    {"contrast", -80, &Stats::lumaSd, -1, 8},
        {"brightness", 60, &Stats::luma, +1, 15},   {"brightness", -60, &Stats::luma, -1, 15},
        {"saturation", 80, &Stats::chroma, +1, 10}, {"saturation", -100, &Stats::chroma, -1, 20},
        {"whitebalance", 80, &Stats::warm, +1, 10}, {"whitebalance", -80, &Stats::warm, -1, 10},
        {"sharpen", 80, &Stats::detail, +1, 3},     {"sharpen", -80, &Stats::detail, -1, 3},
        {"vignette", 100, &Stats::luma, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + std::to_string(c.value));
        // One level of slack, not an exact match, is allowed for a setting of 0.
        EXPECT_LE(fxtest::maxDiff(render(c.prop, 0), plain), 1);
        const Stats s = stats(render(c.prop, c.value));
        // Multiplying by the direction turns a wanted fall into a positive number: if luma goes
        // from 120 to 100 with direction -1, the result is 20, which passes a minimum of 15.
        EXPECT_GT((s.*c.measure - base.*c.measure) * c.direction, c.minChange)
            << "base " << base.*c.measure << " now " << s.*c.measure;
    }
}

TEST_F(FxColour, VignetteDarkensCornersOnly) {
    const Rgba plain = render(nullptr, 0);
    const Rgba vig = render("vignette", 100);
    ASSERT_EQ(vig.w, W);
    // Centre quarter unchanged (YUV round trip tolerance), corners clearly darker.
    const double c0 = fxtest::meanLuma(plain, W * 3 / 8, H * 3 / 8, W * 5 / 8, H * 5 / 8);
    const double c1 = fxtest::meanLuma(vig, W * 3 / 8, H * 3 / 8, W * 5 / 8, H * 5 / 8);
    EXPECT_NEAR(c0, c1, 1.5);
    // The first entry spells out std::pair because the element type is deduced from it; the plain
    // braces after it could not supply one.
    for (auto [x0, y0] : {std::pair{0, 0}, {W - 12, 0}, {0, H - 12}, {W - 12, H - 12}}) {
        const double before = fxtest::meanLuma(plain, x0, y0, x0 + 12, y0 + 12);
        const double after = fxtest::meanLuma(vig, x0, y0, x0 + 12, y0 + 12);
        EXPECT_LT(after, before * 0.6) << x0 << "," << y0;
    }
}

TEST_F(FxColour, BlurFillSoftensThePicture) {
    const Rgba out = fxtest::renderWith(*prof, path, "zv_blurfill", {}, W, H);
    ASSERT_EQ(out.w, W);
    const Stats blurred = stats(out);
    const Stats base = stats(render(nullptr, 0));
    EXPECT_LT(blurred.detail, base.detail * 0.3);
    // A blur spreads light around without adding or removing much, so the mean brightness has to
    // stay close while the detail drops.
    EXPECT_NEAR(blurred.luma, base.luma, 12);
}

} // namespace

namespace {

TEST_F(FxColour, LooksFromACubeOrAConfigChangeTheColours) {
    // A 2-point cube that inverts, and a look of ours that takes the colour out.
    const std::string cube = dir.file("invert.cube"), look = dir.file("config.json"), bad = dir.file("bad.json");
    {
        // The inner block closes this stream, so the cube is fully on disk before a filter reads
        // it.
        std::ofstream c(cube);
        c << "TITLE \"invert\"\nLUT_3D_SIZE 2\n";
        // The cube format lists red fastest, then green, then blue, so red has to be the innermost
        // loop. The first entry, for black, is written as 1 1 1.
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    c << 1 - r << " " << 1 - g << " " << 1 - b << "\n";
        std::ofstream(look) << R"({"saturation": -100, "vignette": 0})";
        std::ofstream(bad) << R"({"nothing": true})";
    }
    const Rgba plain = render(nullptr, 0);
    const Rgba inverted = fxtest::renderWith(
        *prof, path, "zv_look", [&](Mlt::Filter& f) { f.set("resource", cube.c_str()); }, W, H);
    ASSERT_EQ(inverted.w, W);
    // Between the cube's two points the values are interpolated in a straight line, so every level
    // is mirrored and not just the ends: 200 becomes 55.
    for (auto [x, y] : {std::pair{3, 3}, {W / 2, H / 2}, {W - 4, H - 4}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inverted.at(x, y)[c], 255 - plain.at(x, y)[c], 2);
    const Stats grey = stats(fxtest::renderWith(
        *prof, path, "zv_look", [&](Mlt::Filter& f) { f.set("resource", look.c_str()); }, W, H));
    EXPECT_LT(grey.chroma, 3);
    // A look that names nothing leaves the picture alone.
    EXPECT_EQ(
        fxtest::maxDiff(fxtest::renderWith(
                            *prof, path, "zv_look", [&](Mlt::Filter& f) { f.set("resource", bad.c_str()); }, W, H),
                        plain),
        0);
}

} // namespace

namespace {

TEST_F(FxColour, PlanarAndPackedYuvGiveTheSamePicture) {
    // The compositor may ask for 4:2:0; the result must match the 4:2:2 path (same mapping).
    for (const char* prop : {"contrast", "saturation", "brightness", "whitebalance", "sharpen", "vignette"}) {
        SCOPED_TRACE(prop);
        // Renders the filtered picture in the requested format and returns its luma. The values
        // are copied out because the image belongs to the frame, which is freed when the lambda
        // returns.
        auto get = [&](mlt_image_format fmt) {
            Mlt::Producer prod(*prof, path.c_str());
            Mlt::Filter f(*prof, "zv_colour");
            f.set(prop, 70);
            prod.attach(f);
            std::unique_ptr<Mlt::Frame> fr(prod.get_frame());
            int w = W, h = H;
            // get_image may change the format and the size it is given. The check on the format
            // matters because the luma is read below according to the requested one.
            mlt_image_format got = fmt;
            const uint8_t* img = fr->get_image(got, w, h, 0);
            EXPECT_EQ(got, fmt);
            // Back to the luma plane only: enough to compare the paths.
            std::vector<int> y((size_t)w * h);
            // In 4:2:0 the luma plane comes first, one byte per pixel. In packed 4:2:2 luma is
            // every second byte, so pixel 5 is at byte 10.
            for (int i = 0; i < w * h; ++i)
                y[i] = fmt == mlt_image_yuv420p ? img[i] : img[2 * i];
            return y;
        };
        const auto planar = get(mlt_image_yuv420p), packed = get(mlt_image_yuv422);
        ASSERT_EQ(planar.size(), packed.size());
        double diff = 0;
        for (size_t i = 0; i < planar.size(); ++i)
            diff += std::abs(planar[i] - packed[i]);
        // The mean may differ by less than one level, which leaves room for rounding in single
        // pixels but not for a different mapping.
        EXPECT_LT(diff / planar.size(), 1.0);
    }
}

} // namespace
