// The effects through the engine's own functions: what the setters store reaches the exported
// picture and sound (the graph attaches the effect services; the compositor draws zoom, blend
// modes and animations).
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "media_readback.h"
#include "rdve.h"
#include "support/test_paths.h"

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr int W = 160, H = 120;

double meanLuma(const zvtest::Rgb& f, int x0, int y0, int x1, int y1) {
    double s = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = f.at(x, y);
            s += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        }
    return s / ((x1 - x0) * (y1 - y0));
}

// Mean absolute difference of two frames over a region (codec noise is a few levels).
double meanDiff(const zvtest::Rgb& a, const zvtest::Rgb& b, int x0, int y0, int x1, int y1) {
    double s = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                s += std::abs((int)a.at(x, y)[c] - (int)b.at(x, y)[c]);
    return s / (3.0 * (x1 - x0) * (y1 - y0));
}

class FxEngine : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    RDVE_HANDLE vv = nullptr;
    int exports = 0;

    void SetUp() override {
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
    }
    void TearDown() override { rdVEVirtualVideoDestory(vv); }
    void fresh() {
        rdVEVirtualVideoDestory(vv);
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
    }
    std::string lavfi(const std::string& name, const std::string& graph) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", graph, "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                       "-color_primaries", "bt709", "-color_trc", "bt709", p}));
        return p;
    }
    std::string pattern() { return lavfi("pattern.mp4", "testsrc2=s=160x120:d=3:r=25"); }
    std::string colour(const std::string& name, const std::string& c) {
        return lavfi(name, "color=c=" + c + ":s=160x120:d=3:r=25");
    }
    RDVE_MEDIA scene(const std::string& path, bool pip, SLIDE_RECT rect, RDVE_SCENE* out = nullptr) {
        RDVE_SCENE sc = pip ? rdVECreatePIPScene(0, 2000000) : rdVECreateScene(0, 2000000);
        EXPECT_NE(sc, nullptr);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
        EXPECT_NE(m, nullptr);
        rdVESetMediaShowRect(m, rect);
        rdVESetMediaTimeLine(m, 0, 2000000);
        EXPECT_GE(rdVEAddScene(vv, sc), 0);
        if (out)
            *out = sc;
        return m;
    }
    std::string exportVideo(bool withAudio = false) {
        const std::string out = dir.file("out" + std::to_string(++exports) + ".mp4");
        EXPECT_GE(rdVESetFrameSize(vv, W, H), 0);
        EXPECT_GE(rdVESetOutPath(vv, out.c_str()), 0);
        rdVESetVideoCodec(vv, "libx264");
        rdVESetFPS(vv, 25);
        rdVESetVideoBitrate(vv, 6000);
        if (withAudio) {
            rdVESetAudioCodec(vv, "aac");
            rdVESetAudioChannels(vv, 2);
            rdVESetAudioSamples(vv, 44100);
            rdVESetAudioBitrate(vv, 128);
        }
        rdVEEditMediaInit(vv);
        EXPECT_EQ(rdVEEditMedia(vv), 1);
        EXPECT_EQ(rdVEEditStop(vv), 1);
        return out;
    }
    zvtest::Rgb frame(const std::string& file, double t) {
        zvtest::Rgb f;
        EXPECT_TRUE(zvtest::frameAt(file, t, f));
        EXPECT_EQ(f.w, W);
        return f;
    }
};

TEST_F(FxEngine, ColourMosaicAndZoomReachTheExport) {
    const std::string src = pattern();
    scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    const std::string plainFile = exportVideo();
    const auto plain = frame(plainFile, 1.2);

    fresh();
    RDVE_MEDIA m = scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaBright(m, 60);
    const auto bright = frame(exportVideo(), 1.2);
    EXPECT_GT(meanLuma(bright, 0, 0, W, H), meanLuma(plain, 0, 0, W, H) + 15);

    fresh();
    m = scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    ASSERT_NE(rdVEMediaAddMosaic(m, SLIDE_RECT{0.5f, 0.5f, 1, 1}), nullptr);
    const auto mosaic = frame(exportVideo(), 1.2);
    EXPECT_LT(meanDiff(mosaic, plain, 0, 0, W / 2 - 4, H / 2 - 4), 4);
    EXPECT_GT(meanDiff(mosaic, plain, W / 2 + 4, H / 2 + 4, W, H), 8);

    // Zoom on the top-left quarter from 0.4 s to 1.6 s.
    fresh();
    m = scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    ASSERT_NE(rdVEMediaAddZoom(m, 400000, 1200000, SLIDE_RECT{0, 0, 0.5f, 0.5f}), nullptr);
    const std::string zoomed = exportVideo();
    const auto during = frame(zoomed, 1.0), after = frame(zoomed, 1.9);
    const auto plainDuring = frame(plainFile, 1.0);
    EXPECT_LT(meanDiff(after, frame(plainFile, 1.9), 0, 0, W, H), 4);
    // During the segment, frame pixel (2x, 2y) shows what plain shows at (x, y).
    double err = 0;
    int n = 0;
    for (int y = 4; y < H / 2 - 4; y += 4)
        for (int x = 4; x < W / 2 - 4; x += 4, ++n)
            err += std::abs(meanLuma(during, 2 * x, 2 * y, 2 * x + 2, 2 * y + 2) -
                            meanLuma(plainDuring, x, y, x + 1, y + 1));
    EXPECT_LT(err / n, 20);
}

TEST_F(FxEngine, ColourSettersMoveThePictureTheirWay) {
    // Each colour setter against the plain export of the same pattern, measured where it acts.
    const std::string src = pattern();
    auto stats = [](const zvtest::Rgb& f, int x0, int y0, int x1, int y1) {
        struct S {
            double luma = 0, lumaSd = 0, chroma = 0, warm = 0, detail = 0;
        } s;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const uint8_t* p = f.at(x, y);
                const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
                s.luma += l;
                s.lumaSd += l * l;
                s.chroma += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
                s.warm += p[0] - p[2];
                if (x + 1 < x1)
                    s.detail += std::abs((int)p[1] - (int)f.at(x + 1, y)[1]);
            }
        s.luma /= n;
        s.lumaSd = std::sqrt(std::max(0.0, s.lumaSd / n - s.luma * s.luma));
        s.chroma /= n;
        s.warm /= n;
        s.detail /= n;
        return s;
    };
    scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    const auto plain = frame(exportVideo(), 1.0);
    const auto whole = stats(plain, 0, 0, W, H), corner = stats(plain, 0, 0, 16, 12),
               middle = stats(plain, W / 2 - 16, H / 2 - 12, W / 2 + 16, H / 2 + 12);
    struct Case {
        const char* name;
        int32_t (*set)(RDVE_MEDIA, int32_t);
        int value;
    };
    for (const Case& c : {Case{"contrast", rdVESetMediaContrast, 80}, Case{"saturation", rdVESetMediaSaturation, -100},
                          Case{"white balance", rdVESetMediaWhiteBalance, 100}, Case{"sharpen", rdVESetMediaSharp, 100},
                          Case{"vignette", rdVESetMediaVignette, 100}}) {
        SCOPED_TRACE(c.name);
        fresh();
        RDVE_MEDIA m = scene(src, false, SLIDE_RECT{0, 0, 1, 1});
        ASSERT_EQ(c.set(m, c.value), 1);
        const auto f = frame(exportVideo(), 1.0);
        const auto s = stats(f, 0, 0, W, H);
        const std::string n = c.name;
        if (n == "contrast") {
            EXPECT_GT(s.lumaSd, whole.lumaSd * 1.15);
        }
        if (n == "saturation") {
            EXPECT_LT(s.chroma, 12);
            EXPECT_GT(whole.chroma, 60);
        }
        if (n == "white balance") {
            EXPECT_GT(s.warm, whole.warm + 15);
        }
        if (n == "sharpen") {
            EXPECT_GT(s.detail, whole.detail * 1.1);
        }
        if (n == "vignette") {
            EXPECT_LT(stats(f, 0, 0, 16, 12).luma, corner.luma - 15);
            EXPECT_NEAR(stats(f, W / 2 - 16, H / 2 - 12, W / 2 + 16, H / 2 + 12).luma, middle.luma, 6);
        }
    }
}

TEST_F(FxEngine, RegionsLandWhereTheyAreDrawnOnTurnedFlippedAndCroppedClips) {
    // A square box (80 x 80 at 40, 20) showing the pattern turned, flipped or cropped; a mosaic
    // and a de-logo box drawn on the shown picture's top-left quarter change that quarter only,
    // and a zoom on it fills the box with what that quarter showed.
    const std::string src = pattern();
    struct Case {
        int angle, flip;
        SLIDE_RECT crop;
        std::vector<int> regions; // 1 mosaic, 2 de-logo, 3 zoom
    };
    const SLIDE_RECT box{0.25f, 1 / 6.f, 0.75f, 5 / 6.f}, all{0, 0, 1, 1};
    const int bx = 40, by = 20, half = 40;
    auto quarter = [&](int qx, int qy) { return std::array<int, 4>{bx + qx * half + 3, by + qy * half + 3, bx + (qx + 1) * half - 3, by + (qy + 1) * half - 3}; };
    // (a mosaic on a quarter of a half-cropped picture changes it too little to tell from codec noise)
    for (const Case& c : {Case{90, 0, all, {1, 2, 3}}, Case{180, 0, all, {1}}, Case{270, 0, all, {1}},
                          Case{0, 1, all, {1}}, Case{90, 2, all, {1}}, Case{90, 0, SLIDE_RECT{0, 0, 1, 0.5f}, {2, 3}},
                          Case{180, 1, SLIDE_RECT{0, 0.5f, 1, 1}, {2, 3}}}) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " flip " + std::to_string(c.flip) + " crop " +
                     std::to_string(c.crop.bottom));
        auto render = [&](int region) {
            fresh();
            scene(colour("black.mp4", "black"), false, all);
            RDVE_MEDIA m = scene(src, true, box);
            rdVESetMediaAnimationAngle(m, c.angle);
            rdVESetMediaFlip(m, c.flip);
            rdVESetMediaClip(m, c.crop);
            const SLIDE_RECT tl{0, 0, 0.5f, 0.5f};
            if (region == 1) {
                EXPECT_NE(rdVEMediaAddMosaic(m, tl), nullptr);
            }
            if (region == 2) {
                EXPECT_NE(rdVEMediaAddDeLogo(m, tl), nullptr);
            }
            if (region == 3) {
                EXPECT_NE(rdVEMediaAddZoom(m, 0, 2000000, tl), nullptr);
            }
            return frame(exportVideo(), 1.0);
        };
        const auto plain = render(0);
        for (int region : c.regions) {
            if (region == 3)
                continue;
            SCOPED_TRACE(region == 1 ? "mosaic" : "de-logo");
            const auto out = render(region);
            for (int qy = 0; qy < 2; ++qy)
                for (int qx = 0; qx < 2; ++qx) {
                    const auto q = quarter(qx, qy);
                    const double d = meanDiff(out, plain, q[0], q[1], q[2], q[3]);
                    if (qx == 0 && qy == 0)
                        EXPECT_GT(d, 10) << "the quarter drawn on";
                    else
                        // codec noise on a busy picture, and the regions' RGBA stage: it resamples the
                        // whole clip's 4:2:0 chroma there and back (the drawn quarter moves by 15 or more)
                        EXPECT_LT(d, 7) << "quarter " << qx << "," << qy;
                }
        }
        if (c.regions.back() != 3)
            continue;
        // The zoom fills the box with what its top-left quarter showed.
        const auto zoomed = render(3);
        double err = 0;
        int n = 0;
        for (int y = 4; y < half - 4; y += 4)
            for (int x = 4; x < half - 4; x += 4, ++n)
                err += std::abs(meanLuma(zoomed, bx + 2 * x, by + 2 * y, bx + 2 * x + 2, by + 2 * y + 2) -
                                meanLuma(plain, bx + x, by + y, bx + x + 1, by + y + 1));
        EXPECT_LT(err / n, 25);
    }
}

TEST_F(FxEngine, DelogoErasesTheDetailInsideItsBoxOnly) {
    // A sharp black and white checkerboard of 4-pixel squares: the box must leave no trace of it,
    // also where the box touches the picture's edges (nothing lies outside it there to borrow from).
    const std::string src = lavfi("checker.mp4", "color=c=black:s=160x120:d=3:r=25,"
                                                 "geq=lum='if(mod(floor(X/4)+floor(Y/4),2),235,16)':cb=128:cr=128");
    const SLIDE_RECT all{0, 0, 1, 1};
    scene(src, false, all);
    const auto plain = frame(exportVideo(), 1.0);
    auto spread = [](const zvtest::Rgb& f, int x0, int y0, int x1, int y1) {
        const double m = meanLuma(f, x0, y0, x1, y1);
        double s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double d = meanLuma(f, x, y, x + 1, y + 1) - m;
                s += d * d;
            }
        return std::sqrt(s / ((x1 - x0) * (y1 - y0)));
    };
    struct Case {
        const char* name;
        SLIDE_RECT box;
    };
    for (const Case& c : {Case{"top left", {0, 0, 0.4f, 0.4f}}, Case{"middle", {0.3f, 0.3f, 0.7f, 0.7f}},
                          Case{"bottom right", {0.6f, 0.6f, 1, 1}}}) {
        SCOPED_TRACE(c.name);
        fresh();
        RDVE_MEDIA m = scene(src, false, all);
        ASSERT_NE(rdVEMediaAddDeLogo(m, c.box), nullptr);
        const auto out = frame(exportVideo(), 1.0);
        const int x0 = int(c.box.left * W), y0 = int(c.box.top * H), x1 = int(c.box.right * W),
                  y1 = int(c.box.bottom * H);
        // Inside, a few pixels from its edges (the codec blurs the borders by a little).
        const double before = spread(plain, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        const double after = spread(out, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        EXPECT_GT(before, 80) << "the checkerboard is not sharp in the plain export";
        EXPECT_LT(after, before * 0.15) << "the detail shows through the box: " << after << " against " << before;
        // Outside, the picture is the plain one: every pixel row beside and every column below or above.
        const int gap = 4;
        if (x1 + gap < W) {
            EXPECT_LT(meanDiff(out, plain, x1 + gap, 0, W, H), 4);
        }
        if (x0 - gap > 0) {
            EXPECT_LT(meanDiff(out, plain, 0, 0, x0 - gap, H), 4);
        }
        if (y1 + gap < H) {
            EXPECT_LT(meanDiff(out, plain, 0, y1 + gap, W, H), 4);
        }
        if (y0 - gap > 0) {
            EXPECT_LT(meanDiff(out, plain, 0, 0, W, y0 - gap), 4);
        }
    }
}

TEST_F(FxEngine, BackgroundFillAndFilterLayers) {
    const std::string src = pattern();
    // A narrow picture on the main track: colour fill, then the blurred copy behind it.
    RDVE_MEDIA m = scene(src, false, SLIDE_RECT{0.3f, 0, 0.7f, 1});
    rdVESetMediaDisplayMode(m, 0);
    rdVESetMediaBkColor(m, 0xFF00u); // red
    const auto filled = frame(exportVideo(), 1.0);
    EXPECT_GT(filled.at(8, H / 2)[0], 200);
    EXPECT_LT(filled.at(8, H / 2)[1], 40);
    fresh();
    m = scene(src, false, SLIDE_RECT{0.3f, 0, 0.7f, 1});
    rdVESetMediaDisplayMode(m, 0);
    rdVESetMediaBkColor(m, 0);
    rdVESetMediaDisplayMode(m, 1);
    const auto blurred = frame(exportVideo(), 1.0);
    EXPECT_GT(meanLuma(blurred, 0, 0, W / 5, H), 20); // the side is not black: the picture, blurred
    double detail = 0;
    for (int y = 10; y < H - 10; ++y)
        for (int x = 2; x < W / 5; ++x)
            detail += std::abs((int)blurred.at(x, y)[1] - (int)blurred.at(x + 1, y)[1]);
    EXPECT_LT(detail / ((H - 20) * (W / 5 - 2)), 3.0);

    // A look as a filter layer over the first second only.
    fresh();
    scene(src, false, SLIDE_RECT{0, 0, 1, 1});
    const std::string look = dir.file("grey.json");
    std::ofstream(look) << R"({"saturation": -100})";
    EXPECT_EQ(rdVEAddFilter(vv, dir.file("missing.json").c_str(), 0, 1000000), nullptr);
    EXPECT_EQ(rdVEAddFilter(vv, dir.path().c_str(), 0, 1000000), nullptr);
    RDVE_SCENE layer = rdVEAddFilter(vv, look.c_str(), 0, 1000000);
    ASSERT_NE(layer, nullptr);
    ASSERT_GE(rdVEAddScene(vv, layer), 0);
    const std::string out = exportVideo();
    auto chroma = [](const zvtest::Rgb& f) {
        double s = 0;
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 2) {
                const uint8_t* p = f.at(x, y);
                s += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            }
        return s / (W * H / 4);
    };
    EXPECT_LT(chroma(frame(out, 0.5)), 8);
    EXPECT_GT(chroma(frame(out, 1.5)), 40);
}

// Filters whose package is a fragment program run as CPU kernels; one naming a kernel we do not
// have draws the documented default (mono) instead of nothing.
TEST_F(FxEngine, ProgrammableFilterLayersDrawOnTheCpu) {
    const std::string src = colour("blue.mp4", "0x2060c0");
    std::ofstream(dir.file("sepia.frag")) << "// zv-filter: sepia\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    std::ofstream(dir.file("invert.frag")) << "void main() { gl_FragColor = vec4(1.0) - texture2D(t, uv); }\n";
    std::ofstream(dir.file("odd.frag")) << "/* zv-filter: kaleidoscope */ void main() {}\n";
    std::ofstream(dir.file("warmth.json")) << R"({"type": "fragment", "kernel": "warm"})";
    std::ofstream(dir.file("named.json")) << R"({"shader": "invert.frag"})";
    struct Case {
        const char* file;
        std::function<void(const uint8_t*)> check;
    };
    const Case cases[] = {
        {"sepia.frag", [](const uint8_t* p) { EXPECT_TRUE(p[0] > p[1] + 8 && p[1] > p[2] + 8); }},
        {"invert.frag", [](const uint8_t* p) { EXPECT_TRUE(p[0] > 190 && p[2] < 80); }},
        {"odd.frag", [](const uint8_t* p) { EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 8); }},
        {"warmth.json",
         // The source is (32, 96, 192): warmer means clearly more red and less blue.
         [](const uint8_t* p) { EXPECT_TRUE(p[0] > 40 && p[2] < 170) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]); }},
        {"named.json", [](const uint8_t* p) { EXPECT_TRUE(p[0] > 190 && p[2] < 80); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fresh();
        scene(src, false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_SCENE layer = rdVEAddFilter(vv, dir.file(c.file).c_str(), 0, 1000000);
        ASSERT_NE(layer, nullptr);
        ASSERT_GE(rdVEAddScene(vv, layer), 0);
        const std::string out = exportVideo();
        const auto filtered = frame(out, 0.5), after = frame(out, 1.5);
        // After the layer's span the source colour is back.
        EXPECT_NEAR(after.at(W / 2, H / 2)[0], 0x20, 12);
        EXPECT_NEAR(after.at(W / 2, H / 2)[2], 0xc0, 12);
        c.check(filtered.at(W / 2, H / 2));
    }
}

TEST_F(FxEngine, BlendModesMultiplyAndScreen) {
    // The PIP drawn normally over the same background is the reference: multiply of 50 % grey
    // over white and screen over black both give the top colour; multiply over a colour darkens it.
    auto render = [&](const char* under, const char* over, int mode) {
        fresh();
        scene(colour(std::string("u") + under + ".mp4", under), false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_MEDIA top =
            scene(colour(std::string("o") + over + ".mp4", over), true, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
        rdVESetMediaBlendMode(top, mode);
        return frame(exportVideo(), 1.0);
    };
    auto expectSame = [](const zvtest::Rgb& a, const zvtest::Rgb& b, int x, int y) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.at(x, y)[c], b.at(x, y)[c], 6) << x << "," << y << " channel " << c;
    };
    const auto greyNormal = render("white", "0x808080", 0), greyMultiply = render("white", "0x808080", 1);
    expectSame(greyMultiply, greyNormal, W / 2, H / 2);
    expectSame(greyMultiply, greyNormal, 4, 4); // outside the box: the white beneath
    EXPECT_NEAR(greyMultiply.at(W / 2, H / 2)[1], 128, 14);
    const auto redNormal = render("black", "0xd02020", 0), redScreen = render("black", "0xd02020", 2);
    expectSame(redScreen, redNormal, W / 2, H / 2);
    const auto onOrange = render("0xff8000", "0x808080", 1);
    const uint8_t* p = onOrange.at(W / 2, H / 2);
    EXPECT_NEAR(p[0], 128, 16);
    EXPECT_LT(p[1], 90);
    EXPECT_GT(onOrange.at(4, 4)[0], 220);
}

TEST_F(FxEngine, KeyAndMaskMakeAFullFrameMainClipTransparent) {
    // A main-track clip filling the frame at the canvas size: what the key or the mask takes away
    // shows the black beneath, exactly as on a box 0.1 % smaller.
    const std::string green = colour("green.mp4", "0x00ff00");
    const std::string mask = dir.file("mask.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=160x120,drawbox=x=80:y=0:w=80:h=120:c=white:t=fill",
                                   "-frames:v", "1", mask}));
    for (SLIDE_RECT box : {SLIDE_RECT{0, 0, 1, 1}, SLIDE_RECT{0, 0, 0.999f, 0.999f}}) {
        SCOPED_TRACE(box.right);
        fresh();
        RDVE_MEDIA m = scene(green, false, box);
        ASSERT_GE(rdVESetMediaChromaKey(m, 1, 0, 255, 0, 50, 25, 50), 0);
        const auto keyed = frame(exportVideo(), 1.0);
        EXPECT_LT(keyed.at(W / 2, H / 2)[1], 40) << "the keyed green is gone";
        fresh();
        m = scene(green, false, box);
        ASSERT_GE(rdVESetMediaMaskImg(m, mask.c_str()), 0);
        const auto masked = frame(exportVideo(), 1.0);
        EXPECT_LT(masked.at(W / 4, H / 2)[1], 40) << "black half of the mask";
        EXPECT_GT(masked.at(W * 3 / 4, H / 2)[1], 200) << "white half of the mask";
    }
}

TEST_F(FxEngine, SubtractBlendIsReachable) {
    // 0x404040 subtracted from white leaves 0xbfbfbf; the normal mode draws the grey itself.
    auto render = [&](int mode) {
        fresh();
        scene(colour("white.mp4", "white"), false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_MEDIA top = scene(colour("grey.mp4", "0x404040"), true, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
        EXPECT_EQ(rdVESetMediaBlendMode(top, mode), 1);
        return frame(exportVideo(), 1.0);
    };
    const auto sub = render(13), normal = render(0);
    EXPECT_NEAR(normal.at(W / 2, H / 2)[1], 64, 14);
    EXPECT_NEAR(sub.at(W / 2, H / 2)[1], 191, 14);
    EXPECT_GT(sub.at(4, 4)[1], 230);
}

TEST_F(FxEngine, ARotatedBlendedBoxShowsOnlyItsCrop) {
    // left half red, right half blue; the crop keeps the red half (it is given in the turned
    // picture, whose top half that is). Multiply over white draws the top colour, so every pixel
    // of the turned box must be red.
    scene(colour("white.mp4", "white"), false, SLIDE_RECT{0, 0, 1, 1});
    const std::string split = lavfi("split.mp4", "color=c=red:s=160x120:d=3:r=25,drawbox=x=80:y=0:w=80:h=120:c=blue:t=fill");
    RDVE_MEDIA top = scene(split, true, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
    rdVESetMediaClip(top, SLIDE_RECT{0, 0, 1, 0.5f});
    rdVESetMediaAnimationAngle(top, 90);
    rdVESetMediaBlendMode(top, 1);
    const auto f = frame(exportVideo(), 1.0);
    // the turned 80x60 box spans x 50..110, y 20..100
    for (int y = 28; y <= 92; y += 8)
        for (int x = 58; x <= 102; x += 8) {
            const uint8_t* p = f.at(x, y);
            EXPECT_GT(p[0], 160) << x << "," << y;
            EXPECT_LT(p[2], 90) << x << "," << y;
        }
    EXPECT_GT(f.at(20, 60)[2], 200) << "white beside the box";
}

TEST_F(FxEngine, SlideInStartsOutsideItsBoxAndEndsInsideAndShaderWipesMove) {
    scene(colour("red.mp4", "red"), false, SLIDE_RECT{0, 0, 1, 1});
    RDVE_MEDIA pip = scene(colour("blue.mp4", "blue"), true, SLIDE_RECT{0.5f, 0, 1, 1});
    const std::string anim = zvtest::sourceResources() + "/animations/slide_in_left/config.json";
    rdVESetMediaAnimation(pip, anim.c_str(), 0, 0, 1000000);
    const std::string out = exportVideo();
    const auto first = frame(out, 0.0), last = frame(out, 1.5);
    // First frame: the box's own place shows the red beneath; the clip is left of it.
    EXPECT_GT(first.at(W * 3 / 4, H / 2)[0], 200);
    EXPECT_GT(first.at(W / 4, H / 2)[2], 200);
    EXPECT_GT(last.at(W * 3 / 4, H / 2)[2], 200);
    EXPECT_GT(last.at(W / 4, H / 2)[0], 200);

    // A shader package naming a wipe: half-way, B has come in from the left.
    fresh();
    RDVE_SCENE first1 = rdVECreateScene(0, 2000000), second = rdVECreateScene(2000000, 4000000);
    RDVE_MEDIA a = rdVESceneAddMedia(first1, colour("ra.mp4", "red").c_str());
    RDVE_MEDIA b = rdVESceneAddMedia(second, colour("bb.mp4", "blue").c_str());
    ASSERT_TRUE(a && b);
    rdVESetMediaShowRect(a, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaShowRect(b, SLIDE_RECT{0, 0, 1, 1});
    ASSERT_GE(rdVEAddScene(vv, first1), 0);
    ASSERT_GE(rdVEAddScene(vv, second), 0);
    const std::string pkg = zvtest::sourceResources() + "/transitions/wipe_right/config.json";
    rdVEDeleteSceneTransition(vv, first1);
    rdVESetSceneTransitionMode(vv, first1, 3);
    ASSERT_GE(rdVESetSceneTransitionWithShader(vv, first1, pkg.c_str(), 1000000), 0);
    const auto mid = frame(exportVideo(), 2.0);
    EXPECT_GT(mid.at(8, H / 2)[2], 180);
    EXPECT_GT(mid.at(W - 8, H / 2)[0], 180);
}

TEST_F(FxEngine, CaptionMotionsPlayInAtTheCaptionStart) {
    const std::string white = dir.file("white.png");
    ASSERT_TRUE(zvtest::makeColorImage(white, "white", 64, 32));
    struct Case {
        int motion;
        double t;
        bool leftLit, rightLit; // caption box's left and right quarter brighter than the black beneath
    };
    // Typewriter (8): half-way only the left part shows; later all of it.
    for (const Case& c : {Case{8, 0.5, true, false}, Case{8, 1.5, true, true}, Case{2, 0.0, false, false}}) {
        SCOPED_TRACE(std::to_string(c.motion) + " at " + std::to_string(c.t));
        fresh();
        scene(colour("black.mp4", "black"), false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_CAPTION cap = rdVECreateCaption(vv, white.c_str(), 0, 2000000, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
        ASSERT_NE(cap, nullptr);
        rdVEAddCaption(vv, 0, cap);
        rdVESetCaptionAnimation(vv, cap, c.motion);
        rdVESetCaptionAnimationTime(vv, cap, 1000000);
        const auto f = frame(exportVideo(), c.t);
        EXPECT_EQ(meanLuma(f, W * 5 / 16, H * 3 / 8, W * 3 / 8, H * 5 / 8) > 128, c.leftLit);
        EXPECT_EQ(meanLuma(f, W * 5 / 8, H * 3 / 8, W * 11 / 16, H * 5 / 8) > 128, c.rightLit);
    }
}

TEST_F(FxEngine, VoiceEffectsAndNoiseReductionKeepTheSoundInPlace) {
    // A click at 0.5 s and a tone over the last half second: the processed click comes out where
    // the dry one does, to the millisecond, and the tone lasts to the clip's end.
    const std::string src = dir.file("click.wav");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i",
                                   "aevalsrc='if(between(t,0.5,0.5002),0.9,0)+if(gte(t,1.5),0.3*sin(2*PI*330*t),0)':"
                                   "s=44100:d=2",
                                   "-ac", "2", src}));
    const std::string raw = dir.file("raw.f32");
    enum Kind { AudioMedium, OwnSound, PipSound }; // the sound of an audio medium, a scene's, a PIP clip's
    struct Case {
        int effect, noise;
        Kind kind;
    };
    const std::string clipWithSound = dir.file("clicky.mkv");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=gray:s=160x120:d=2:r=25", "-i", src, "-c:v",
                                   "libx264", "-c:a", "pcm_s16le", "-shortest", clipWithSound}));
    auto render = [&](const Case& c) {
        fresh();
        if (c.kind != AudioMedium) {
            if (c.kind == PipSound) // over a silent scene
                rdVESetMediaFactor(scene(colour("grey.mp4", "gray"), false, SLIDE_RECT{0, 0, 1, 1}), 0);
            RDVE_MEDIA m = scene(clipWithSound, c.kind == PipSound,
                                 c.kind == PipSound ? SLIDE_RECT{0.5f, 0.5f, 1, 1} : SLIDE_RECT{0, 0, 1, 1});
            rdVESetMediaAudioEffect(m, c.effect);
            rdVESetMediaAudioNsLevel(m, c.noise);
        } else {
            RDVE_MEDIA m = scene(colour("grey.mp4", "gray"), false, SLIDE_RECT{0, 0, 1, 1});
            rdVESetMediaFactor(m, 0);
            RDVE_AUDIO a = rdVEAddAudioMedia(vv, src.c_str(), 0, 2000000, 0, 2000000, 1.0);
            EXPECT_NE(a, nullptr);
            rdVESetAudioMediaEffect(a, c.effect);
            rdVESetAudioMediaNsLevel(a, c.noise);
        }
        return zvtest::decodeMono(exportVideo(true), raw, 44100);
    };
    auto peakAt = [](const std::vector<float>& s) {
        size_t best = 0;
        for (size_t i = 0; i < std::min<size_t>(s.size(), 44100); ++i)
            if (std::fabs(s[i]) > std::fabs(s[best]))
                best = i;
        return best / 44100.0;
    };
    auto rms = [](const std::vector<float>& s, double t0, double t1) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t(t0 * 44100); i < size_t(t1 * 44100) && i < s.size(); ++i, ++n)
            sum += double(s[i]) * s[i];
        return n ? std::sqrt(sum / n) : 0.0;
    };
    for (const Case& c : {Case{1, 0, AudioMedium}, Case{2, 0, AudioMedium}, Case{4, 0, AudioMedium},
                          Case{0, 2, AudioMedium}, Case{1, 0, OwnSound}, Case{0, 3, OwnSound}, Case{1, 0, PipSound},
                          Case{15, 0, PipSound}, Case{0, 2, PipSound}}) {
        SCOPED_TRACE("effect " + std::to_string(c.effect) + " noise " + std::to_string(c.noise) +
                     (c.kind == OwnSound ? " own sound" : c.kind == PipSound ? " picture-in-picture" : " audio medium"));
        static std::map<Kind, std::vector<float>> drys; // one dry render per kind of sound
        if (!drys.count(c.kind))
            drys[c.kind] = render({0, 0, c.kind});
        const auto& dry = drys[c.kind];
        ASSERT_GT(dry.size(), size_t(44100 * 19 / 10));
        const double dryClick = peakAt(dry), dryEnd = rms(dry, 1.8, 1.95);
        EXPECT_NEAR(dryClick, 0.5, 0.003);
        const auto wet = render(c);
        // a pitch shifter smears a click over a few milliseconds, differently at each phase of
        // its blocks; the other chains keep it to the sample
        EXPECT_NEAR(peakAt(wet), dryClick, c.effect ? 0.004 : 0.001);
        EXPECT_GT(rms(wet, 1.8, 1.95), 0.4 * dryEnd) << "the end of the clip is kept";
    }
}

TEST_F(FxEngine, CaptionPlacementTimeStatusDeleteAndLevels) {
    const std::string red = dir.file("red.png"), blue = dir.file("blue.png");
    ASSERT_TRUE(zvtest::makeColorImage(red, "red", 64, 32));
    ASSERT_TRUE(zvtest::makeColorImage(blue, "blue", 64, 32));
    const SLIDE_RECT mid{0.25f, 0.25f, 0.75f, 0.75f};
    struct Probe {
        double t;
        int x, y;
        char colour; // 'r' red, 'b' blue, 'k' the black beneath
    };
    struct Case {
        const char* name;
        std::function<void(RDVE_CAPTION, RDVE_CAPTION)> edit; // the red caption, the blue one (or null)
        bool withBlue;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"placed", [](RDVE_CAPTION, RDVE_CAPTION) {}, false, {{1.0, 80, 60, 'r'}, {1.0, 10, 10, 'k'}}},
        {"moved", [&](RDVE_CAPTION r, RDVE_CAPTION) { rdVESetCaptionShowRect(vv, r, SLIDE_RECT{0, 0, 0.25f, 0.25f}); },
         false, {{1.0, 10, 10, 'r'}, {1.0, 80, 60, 'k'}}},
        // a wide strip turned a quarter stands upright about its centre
        {"turned",
         [&](RDVE_CAPTION r, RDVE_CAPTION) {
             rdVESetCaptionShowRect(vv, r, SLIDE_RECT{0.25f, 0.45f, 0.75f, 0.55f});
             rdVESetCaptionAngle(vv, r, 90);
         },
         false, {{1.0, 80, 30, 'r'}, {1.0, 50, 60, 'k'}}},
        {"hidden", [&](RDVE_CAPTION r, RDVE_CAPTION) { rdVESetCaptionStatus(vv, r, 0); }, false, {{1.0, 80, 60, 'k'}}},
        {"retimed", [&](RDVE_CAPTION r, RDVE_CAPTION) { rdVESetCaptionTimeLine(vv, r, 1000000, 2000000); }, false,
         {{0.5, 80, 60, 'k'}, {1.5, 80, 60, 'r'}}},
        {"deleted", [&](RDVE_CAPTION r, RDVE_CAPTION) { rdVEDeleteCaption(vv, r); }, false, {{1.0, 80, 60, 'k'}}},
        {"higher level on top", [](RDVE_CAPTION, RDVE_CAPTION) {}, true, {{1.0, 80, 60, 'b'}}},
        {"levels swapped",
         [&](RDVE_CAPTION r, RDVE_CAPTION b) {
             rdVEAddCaption(vv, 5, r);
             rdVEAddCaption(vv, 1, b);
         },
         true, {{1.0, 80, 60, 'r'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        scene(colour("black.mp4", "black"), false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_CAPTION r = rdVECreateCaption(vv, red.c_str(), 0, 2000000, mid);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(rdVEAddCaption(vv, 1, r), 1);
        RDVE_CAPTION b = nullptr;
        if (c.withBlue) {
            b = rdVECreateCaption(vv, blue.c_str(), 0, 2000000, mid);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(rdVEAddCaption(vv, 2, b), 1);
        }
        c.edit(r, b);
        const std::string out = exportVideo();
        for (const Probe& p : c.probes) {
            const zvtest::Rgb shown = frame(out, p.t);
            const uint8_t* px = shown.at(p.x, p.y);
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + " at " + std::to_string(p.t));
            EXPECT_EQ(px[0] > 150, p.colour == 'r');
            EXPECT_EQ(px[2] > 150, p.colour == 'b');
        }
    }
}

TEST_F(FxEngine, EchoOnAnAudioMediumAddsSoundAfterABurst) {
    const std::string burst = dir.file("burst.wav");
    ASSERT_TRUE(
        zvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=f=600:d=0.15:sample_rate=44100,apad=whole_dur=2", burst}));
    auto run = [&](int effect) {
        fresh();
        scene(colour("grey" + std::to_string(effect) + ".mp4", "gray"), false, SLIDE_RECT{0, 0, 1, 1});
        RDVE_AUDIO a = rdVEAddAudioMedia(vv, burst.c_str(), 0, 2000000, 0, 2000000, 1.0);
        EXPECT_NE(a, nullptr);
        rdVESetAudioMediaEffect(a, effect);
        return exportVideo(true);
    };
    const std::string dry = run(0), wet = run(7);
    const double burstRms = zvtest::rmsBetween(dry, 0.0, 0.15), dryLate = zvtest::rmsBetween(dry, 0.35, 0.9);
    const double wetLate = zvtest::rmsBetween(wet, 0.35, 0.9);
    EXPECT_GT(burstRms, 0.03);
    EXPECT_LT(dryLate, 0.002);
    EXPECT_GT(wetLate, 0.05 * burstRms);
    EXPECT_GT(wetLate, 4 * dryLate);
}

} // namespace
