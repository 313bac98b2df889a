// Built-in transition kernels, their packages and the MLT transition service.
#include "effects/fx_transitions.h"
#include "fx_test_util.h"

#include "support/test_paths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using fxtest::Rgba;

// Pixels are packed RGBA with no row padding. A textured picture adds 0 to 15 to all three colours
// alike, so pixels differ by position while red minus blue stays the same.
Rgba solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool textured) {
    Rgba a;
    a.w = w;
    a.h = h;
    a.px.resize((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = a.at(x, y);
            const int t = textured ? ((x ^ y) & 15) : 0;
            // The sum is an int and is capped before the cast, because 250 + 15 would otherwise
            // wrap to 9 in a byte.
            p[0] = (uint8_t)std::min(255, r + t);
            p[1] = (uint8_t)std::min(255, g + t);
            p[2] = (uint8_t)std::min(255, b + t);
            p[3] = 255;
        }
    return a;
}

TEST(FxTransitions, EveryKindGivesAAtZeroBAtOneAndAMixBetween) {
    ASSERT_GE(zvfx::TrKindCount, 12);
    const int w = 96, h = 64;
    const Rgba a = solid(w, h, 200, 20, 20, true), b = solid(w, h, 20, 20, 200, true);
    // Copying A gives out its full buffer; the renderer gets bare pointers and cannot resize it.
    Rgba out = a;
    for (int k = 0; k < zvfx::TrKindCount; ++k) {
        SCOPED_TRACE(zvfx::transitionKindName(k));
        EXPECT_EQ(zvfx::transitionKindFromName(zvfx::transitionKindName(k)), k);
        zvfx::renderTransitionRgba(k, a.px.data(), b.px.data(), out.px.data(), w, h, 0.f);
        EXPECT_EQ(fxtest::maxDiff(out, a, 4), 0);
        zvfx::renderTransitionRgba(k, a.px.data(), b.px.data(), out.px.data(), w, h, 1.f);
        EXPECT_EQ(fxtest::maxDiff(out, b, 4), 0);
        // Between: neither picture alone, and red (A) and/or blue (B) both contribute.
        zvfx::renderTransitionRgba(k, a.px.data(), b.px.data(), out.px.data(), w, h, 0.5f);
        // A and B differ by 180 in red and in blue, so a plain copy of either one would give a
        // difference of 0 here.
        EXPECT_GT(fxtest::maxDiff(out, a), 40);
        EXPECT_GT(fxtest::maxDiff(out, b), 40);
        // Early and late frames lean towards A and B.
        zvfx::renderTransitionRgba(k, a.px.data(), b.px.data(), out.px.data(), w, h, 0.1f);
        // Red minus blue is +180 for a pixel of A and -180 for one of B. An even mix at 0.1 gives
        // 162 - 18 = 144 a pixel, and at 0.9 it gives -144.
        double early = 0;
        for (size_t i = 0; i < out.px.size(); i += 4)
            early += out.px[i] - out.px[i + 2];
        zvfx::renderTransitionRgba(k, a.px.data(), b.px.data(), out.px.data(), w, h, 0.9f);
        double late = 0;
        for (size_t i = 0; i < out.px.size(); i += 4)
            late += out.px[i] - out.px[i + 2];
        if (k != zvfx::TrFadeBlack) { // through black: both ends are dark, not reddish/bluish
            EXPECT_GT(early, late);
        }
    }
}

TEST(FxTransitions, PackagesNameAKindAndBrokenOnesFallBackToADissolve) {
    zvtest::TempDir dir;
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before its path is returned.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    };
    struct Case {
        std::string path;
        int kind;
        bool fellBack;
    };
    // The files are written while this array is initialised, so they are on disk before the loop
    // loads them. radial.frag names no kind in its text and is recognised by its file name.
    const Case cases[] = {
        {write("config.json", R"({"name":"Wipe","transition":"wipe_left"})"), zvfx::TrWipeLeft, false},
        {write("circle.frag", "// zv-transition: circle_open\nuniform float progress;\n"), zvfx::TrCircleOpen, false},
        {write("radial.frag", "void main(){}\n"), zvfx::TrRadial, false},
        {write("unknown.json", R"({"transition":"teleport"})"), zvfx::TrDissolve, true},
        {write("broken.json", "{ not json"), zvfx::TrDissolve, true},
        {write("empty.json", "{}"), zvfx::TrDissolve, true},
        {write("glsl.frag", "uniform sampler2D from; void main(){ gl_FragColor = texture2D(from, uv); }"),
         zvfx::TrDissolve, true},
        {dir.file("missing.json"), zvfx::TrDissolve, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto pkg = zvfx::loadTransitionPackage(c.path);
        EXPECT_EQ(pkg.kind, c.kind);
        EXPECT_EQ(pkg.fellBack, c.fellBack);
        // A warning must be present exactly when the package fell back.
        EXPECT_EQ(pkg.warning.empty(), !c.fellBack);
    }
}

class FxTransitionService : public ::testing::Test {
protected:
    static constexpr int W = 64, H = 48;
    void SetUp() override {
        // MLT must be initialised before a profile is made; a fatal failure here makes gtest skip
        // the test body.
        ASSERT_TRUE(fxtest::init());
        prof = fxtest::profile(W, H);
    }
    // Red on track 0, blue on track 1, the transition over frames 10..19.
    Rgba frameAt(const std::string& resource, int pos) {
        Mlt::Producer red(*prof, "color:0xff0000ff"), blue(*prof, "color:0x0000ffff");
        red.set("length", 50);
        blue.set("length", 50);
        red.set_in_and_out(0, 49);
        blue.set_in_and_out(0, 49);
        Mlt::Tractor tractor(*prof);
        tractor.set_track(red, 0);
        tractor.set_track(blue, 1);
        Mlt::Transition t(*prof, "zv_shader_transition");
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function
        // returns a picture.
        EXPECT_TRUE(t.is_valid());
        t.set("resource", resource.c_str());
        // Both ends are inclusive, so the transition covers ten frames.
        t.set_in_and_out(10, 19);
        tractor.plant_transition(t, 0, 1);
        return fxtest::frameRgba(tractor, pos, W, H);
    }
    zvtest::TempDir dir;
    std::unique_ptr<Mlt::Profile> prof;
};

TEST_F(FxTransitionService, WipeMovesAcrossAndABrokenPackageDissolves) {
    const std::string wipe = dir.file("config.json");
    std::ofstream(wipe) << R"({"transition":"wipe_right"})";
    const Rgba start = frameAt(wipe, 10), mid = frameAt(wipe, 14), end = frameAt(wipe, 19);
    ASSERT_EQ(mid.w, W);
    // wipe_right: B (blue) enters from the left edge.
    EXPECT_GT(start.at(W - 1, H / 2)[0], 200);
    EXPECT_GT(mid.at(2, H / 2)[2], 200);
    EXPECT_GT(mid.at(W - 3, H / 2)[0], 200);
    // If the wipe steps in elevenths like the dissolve below, its edge is near 64 * 10 / 11 = 58
    // on the last frame. Column 54 lies behind it, while the last column may still be red.
    EXPECT_GT(end.at(W - 10, H / 2)[2], 200);
    // Both values are the mean luma of a whole frame; pure red and pure blue differ in luma, so it
    // shifts as one covers the other.
    const double firstBlue = fxtest::meanLuma(start), lastBlue = fxtest::meanLuma(end);
    EXPECT_NE(firstBlue, lastBlue);

    const std::string broken = dir.file("broken.json");
    std::ofstream(broken) << "{ nope";
    const Rgba d = frameAt(broken, 14);
    ASSERT_EQ(d.w, W);
    // A dissolve: every pixel is the same purple mix.
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, H - 1}, {W / 2, H / 2}}) {
        // Frame 14 is the fifth of ten, and the expected progress is 5 / 11, so neither end frame
        // is a pure picture. Integer division gives red 139 and blue 115.
        EXPECT_NEAR(d.at(x, y)[0], 255 * 6 / 11, 12);
        EXPECT_NEAR(d.at(x, y)[2], 255 * 5 / 11, 12);
    }
}

} // namespace
