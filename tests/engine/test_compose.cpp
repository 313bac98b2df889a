// Pixels of exported frames: dissolve, PIP placement, rotation, flip, crop, opacity, captions,
// and timing (speed, cut).
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "media_readback.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int W = 320, H = 240;

struct Px {
    int r, g, b;
};
Px px(const zvtest::Rgb& f, int x, int y) {
    const uint8_t* p = f.at(x, y);
    return {p[0], p[1], p[2]};
}
bool near(Px p, int r, int g, int b, int tol = 24) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}
// The colour a generated clip really decodes to (lavfi's colours carry the BT.601 matrix while the
// clip is tagged BT.709: what the engine passes through is what the source shows).
Px colourOf(const std::string& path) {
    zvtest::Rgb f;
    EXPECT_TRUE(zvtest::frameAt(path, 0.0, f));
    const uint8_t* p = f.at(f.w / 2, f.h / 2);
    return {p[0], p[1], p[2]};
}
bool near(Px p, Px want, int tol = 24) { return near(p, want.r, want.g, want.b, tol); }
std::string str(Px p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

class Compose : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    RDVE_HANDLE vv = nullptr;

    void SetUp() override { vv = rdVEVirtualVideoCreate(); ASSERT_NE(vv, nullptr); }
    void TearDown() override { rdVEVirtualVideoDestory(vv); }

    std::string clip(const std::string& name, const std::string& colour, double seconds = 2, int w = W, int h = H) {
        std::string p = dir.file(name);
        zvtest::VideoSpec s;
        s.color = colour;
        s.seconds = seconds;
        s.width = w;
        s.height = h;
        EXPECT_TRUE(zvtest::makeColorVideo(p, s));
        return p;
    }

    // One main scene [s, e) holding `path` over the whole frame.
    RDVE_MEDIA mainScene(const std::string& path, int64_t s, int64_t e, RDVE_SCENE* sceneOut = nullptr) {
        RDVE_SCENE sc = rdVECreateScene(s, e);
        EXPECT_NE(sc, nullptr);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
        EXPECT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
        rdVESetMediaTimeLine(m, 0, e - s);
        EXPECT_GE(rdVEAddScene(vv, sc), 0);
        if (sceneOut)
            *sceneOut = sc;
        return m;
    }

    // Only black beneath a picture-in-picture of `pic` in a square box in the middle of the frame
    // (120 x 120 pixels), turned and flipped; its medium, or null.
    RDVE_MEDIA turnedSquare(const std::string& pic, int angle, int flip) {
        rdVEClearScenes(vv);
        mainScene(clip("black.mp4", "black", 1), 0, 1000000);
        RDVE_SCENE pip = rdVECreatePIPScene(0, 1000000);
        RDVE_MEDIA m = rdVESceneAddMedia(pip, pic.c_str());
        if (!m)
            return nullptr;
        rdVESetMediaShowRect(m, SLIDE_RECT{100.f / W, 60.f / H, 220.f / W, 180.f / H});
        rdVESetMediaAnimationAngle(m, angle);
        rdVESetMediaFlip(m, flip);
        return rdVEAddScene(vv, pip) >= 0 ? m : nullptr;
    }

    std::string exportVideo(const std::string& name = "out.mp4") {
        std::string out = dir.file(name);
        EXPECT_GE(rdVESetFrameSize(vv, W, H), 0);
        EXPECT_GE(rdVESetOutPath(vv, out.c_str()), 0);
        rdVESetVideoCodec(vv, "libx264");
        rdVESetFPS(vv, 25);
        rdVESetVideoBitrate(vv, 4000);
        rdVEEditMediaInit(vv);
        EXPECT_EQ(rdVEEditMedia(vv), 1);
        EXPECT_EQ(rdVEEditStop(vv), 1);
        return out;
    }

    zvtest::Rgb frame(const std::string& file, double t) {
        zvtest::Rgb f;
        EXPECT_TRUE(zvtest::frameAt(file, t, f));
        EXPECT_EQ(f.w, W);
        EXPECT_EQ(f.h, H);
        return f;
    }
};

TEST_F(Compose, DissolveBetweenTwoScenesIsMixedOnlyInsideTheTransition) {
    std::string red = clip("red.mp4", "red", 3), blue = clip("blue.mp4", "blue", 3);
    RDVE_SCENE first = nullptr;
    mainScene(red, 0, 2000000, &first);
    mainScene(blue, 2000000, 4000000);
    rdVEDeleteSceneTransition(vv, first);
    rdVESetSceneTransitionMode(vv, first, 3);
    ASSERT_GE(rdVESetSceneTransitionWithGrayImage(vv, first, "", 1000000), 0);
    std::string out = exportVideo();
    zvtest::FileInfo fi = zvtest::readFileInfo(out);
    EXPECT_NEAR(fi.duration, 4.0, 0.08);
    Px before = px(frame(out, 1.0), W / 2, H / 2);
    Px mid = px(frame(out, 2.0), W / 2, H / 2);
    Px after = px(frame(out, 3.0), W / 2, H / 2);
    EXPECT_TRUE(near(before, 255, 0, 0)) << str(before);
    EXPECT_TRUE(near(after, 0, 0, 255)) << str(after);
    EXPECT_GT(mid.r, 70) << str(mid);
    EXPECT_GT(mid.b, 70) << str(mid);
    EXPECT_LT(mid.g, 40) << str(mid);
}

// The sound crosses over with the picture, over the transition's whole length: the first scene's
// tone falls from the transition's start, the next one's rises to its end, each over the part of
// the transition where its scene has sound (a handle beyond its cut sounds, a held first or last
// frame is silent), so that neither level steps anywhere, the junction included.
TEST_F(Compose, DissolveCrossFadesTheSoundOfBothScenesOverItsWholeLength) {
    auto toneClip = [&](const std::string& name, const std::string& colour, int hz) {
        std::string p = dir.file(name);
        zvtest::VideoSpec s;
        s.color = colour;
        s.seconds = 3;
        s.toneHz = hz;
        EXPECT_TRUE(zvtest::makeColorVideo(p, s));
        return p;
    };
    const std::string low = toneClip("low.mp4", "red", 400), high = toneClip("high.mp4", "blue", 1000);
    // 25 fps, a 1-s transition at 2 s: the next scene's head is its first 13 frames, the first
    // scene's tail its last 12, so the transition runs from 1.48 s to 2.48 s
    constexpr double kStart = 1.48, kLength = 1.0, kHeld = 13.0 / 25;
    struct Case {
        const char* name;
        int64_t firstIn, nextIn; // cut-in of each 2-s scene in its 3-s clip
        double aUntil, bFrom;    // where, in the transition, the first scene's sound ends and the next one's starts
    };
    const Case cases[] = {
        {"first has a handle, next held", 0, 0, 1.0, kHeld},
        {"both have handles", 0, 1000000, 1.0, 0.0},
        {"both held", 1000000, 0, kHeld, kHeld},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        rdVEClearScenes(vv);
        RDVE_SCENE first = nullptr;
        rdVESetMediaCutTime(mainScene(low, 0, 2000000, &first), k.firstIn, k.firstIn + 2000000);
        rdVESetMediaCutTime(mainScene(high, 2000000, 4000000), k.nextIn, k.nextIn + 2000000);
        ASSERT_GE(rdVESetSceneTransitionWithGrayImage(vv, first, "", 1000000), 0);
        rdVESetAudioCodec(vv, "aac");
        rdVESetAudioChannels(vv, 2);
        rdVESetAudioSamples(vv, 44100);
        rdVESetAudioBitrate(vv, 128);
        const std::string out = exportVideo("case" + std::to_string(&k - cases) + ".mp4");
        constexpr int kRate = 16000;
        const std::vector<float> s = zvtest::decodeMono(out, dir.file("out.f32"), kRate);
        ASSERT_GT(s.size(), size_t(3.8 * kRate));
        auto level = [&](double t, int hz, double span) { return zvtest::toneLevel(s, kRate, t, span, hz); };
        const double full400 = level(0.8, 400, 0.2), full1000 = level(3.2, 1000, 0.2);
        ASSERT_GT(full400, 0.05);
        ASSERT_GT(full1000, 0.05);
        // each tone's share of its full level in 40-ms windows from before the transition to after
        // it, against straight falls and rises over the parts where each scene sounds
        for (double t = 1.30; t < 2.70; t += 0.04) {
            const double p = (t - kStart) / kLength;
            const double wantA = std::clamp(1 - p / k.aUntil, 0.0, 1.0);
            const double wantB = std::clamp((p - k.bFrom) / (1 - k.bFrom), 0.0, 1.0);
            const double gotA = level(t, 400, 0.04) / full400, gotB = level(t, 1000, 0.04) / full1000;
            EXPECT_NEAR(gotA, wantA, 0.1) << "first scene at " << t << " s";
            EXPECT_NEAR(gotB, wantB, 0.1) << "next scene at " << t << " s";
        }
    }
}

TEST_F(Compose, PipAtBottomRightQuarterCoversExactlyThatQuarter) {
    std::string red = clip("red.mp4", "red"), green = clip("green.mp4", "lime");
    Px redC = colourOf(red), greenC = colourOf(green);
    mainScene(red, 0, 2000000);
    RDVE_SCENE pip = rdVECreatePIPScene(0, 2000000);
    RDVE_MEDIA m = rdVESceneAddMedia(pip, green.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{0.5f, 0.5f, 1, 1});
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    auto f = frame(exportVideo(), 1.0);
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            bool inQuarter = x >= W / 2 && y >= H / 2;
            bool edge = std::abs(x - W / 2) <= 2 || std::abs(y - H / 2) <= 2;
            if (edge)
                continue;
            Px p = px(f, x, y);
            if (inQuarter)
                ASSERT_TRUE(near(p, greenC, 8)) << x << "," << y << " " << str(p);
            else
                ASSERT_TRUE(near(p, redC, 8)) << x << "," << y << " " << str(p);
        }
}

// A picture whose left half is red and right half blue shows where rotation and flip put it.
TEST_F(Compose, RotationAndFlipMovePixelsAsExpected) {
    std::string pic = dir.file("halves.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x160,drawbox=x=80:y=0:w=80:h=160:c=blue:t=fill",
                                   "-frames:v", "1", pic}));
    struct Case {
        int angle, flip;
        Px left, right, top, bottom; // colours at the box's left/right/top/bottom middle
    };
    const Px R{255, 0, 0}, B{0, 0, 255};
    // 90 clockwise: the left half goes to the top
    Case cases[] = {{0, 0, R, B, {-1, 0, 0}, {-1, 0, 0}}, {90, 0, {-1, 0, 0}, {-1, 0, 0}, R, B},
                    {0, 1, B, R, {-1, 0, 0}, {-1, 0, 0}}, {180, 0, B, R, {-1, 0, 0}, {-1, 0, 0}},
                    {270, 0, {-1, 0, 0}, {-1, 0, 0}, B, R}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " flip " + std::to_string(c.flip));
        ASSERT_NE(turnedSquare(pic, c.angle, c.flip), nullptr);
        auto f = frame(exportVideo("rot" + std::to_string(c.angle) + std::to_string(c.flip) + ".mp4"), 0.5);
        auto check = [&](Px want, int x, int y) {
            if (want.r < 0)
                return;
            Px p = px(f, x, y);
            EXPECT_TRUE(near(p, want.r, want.g, want.b, 40)) << x << "," << y << " " << str(p);
        };
        check(c.left, 115, 120);
        check(c.right, 205, 120);
        check(c.top, 160, 75);
        check(c.bottom, 160, 165);
        // outside the box stays black
        EXPECT_TRUE(near(px(f, 40, 120), 0, 0, 0)) << str(px(f, 40, 120));
    }
}

TEST_F(Compose, CropShowsOnlyTheCroppedPart) {
    std::string pic = dir.file("halves.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x240,drawbox=x=160:y=0:w=160:h=240:c=blue:t=fill",
                                   "-frames:v", "1", pic}));
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, pic.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaClip(m, SLIDE_RECT{0.5f, 0, 1, 1}); // the blue half only
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    auto f = frame(exportVideo(), 0.5);
    for (int x : {10, 100, 160, 220, 310})
        EXPECT_TRUE(near(px(f, x, 120), 0, 0, 255)) << x << " " << str(px(f, x, 120));
}

// The crop is drawn on the picture as shown: the top-left quarter of a turned or flipped picture
// is what a crop of that quarter keeps, over the whole box.
TEST_F(Compose, CropIsDrawnOnThePictureAsShown) {
    std::string pic = dir.file("quarters.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i",
                                   "color=c=red:s=160x160,drawbox=x=80:y=0:w=80:h=80:c=blue:t=fill,"
                                   "drawbox=x=0:y=80:w=80:h=80:c=green:t=fill,drawbox=x=80:y=80:w=80:h=80:c=white:t=fill",
                                   "-frames:v", "1", pic}));
    const Px R{255, 0, 0}, B{0, 0, 255}, G{0, 128, 0}, Wh{255, 255, 255};
    struct Case {
        int angle, flip;
        Px shownTopLeft; // the source quarter that a clockwise turn after the flip shows top left
    } cases[] = {{0, 0, R},  {90, 0, G},  {180, 0, Wh}, {270, 0, B},
                 {0, 1, B},  {90, 1, Wh}, {0, 2, G},    {270, 2, Wh}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " flip " + std::to_string(c.flip));
        RDVE_MEDIA m = turnedSquare(pic, c.angle, c.flip);
        ASSERT_NE(m, nullptr);
        rdVESetMediaClip(m, SLIDE_RECT{0, 0, 0.5f, 0.5f});
        auto f = frame(exportVideo("crop" + std::to_string(c.angle) + std::to_string(c.flip) + ".mp4"), 0.5);
        for (auto [x, y] : {std::pair{110, 70}, {210, 70}, {160, 120}, {110, 170}, {210, 170}})
            EXPECT_TRUE(near(px(f, x, y), c.shownTopLeft, 40)) << x << "," << y << " " << str(px(f, x, y));
    }
}

TEST_F(Compose, HalfOpacityBlendsWithWhatIsBeneath) {
    mainScene(clip("red.mp4", "red", 1), 0, 1000000);
    RDVE_SCENE pip = rdVECreatePIPScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(pip, clip("blue.mp4", "blue", 1).c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaTransparency(m, 0.5);
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    Px p = px(frame(exportVideo(), 0.5), W / 2, H / 2);
    EXPECT_TRUE(near(p, 128, 0, 128, 30)) << str(p);
}

TEST_F(Compose, CaptionAppearsOnlyInsideItsTimeAndRectangle) {
    mainScene(clip("black.mp4", "black", 3), 0, 3000000);
    std::string png = dir.file("caption.png");
    ASSERT_TRUE(zvtest::makeColorImage(png, "white", 64, 32));
    RDVE_CAPTION c = rdVECreateCaption(vv, png.c_str(), 1000000, 2000000, SLIDE_RECT{0.25f, 0.75f, 0.75f, 1});
    ASSERT_NE(c, nullptr);
    rdVEAddCaption(vv, 0, c);
    std::string out = exportVideo();
    auto inside = frame(out, 1.5);
    EXPECT_TRUE(near(px(inside, W / 2, 220), 255, 255, 255)) << str(px(inside, W / 2, 220));
    EXPECT_TRUE(near(px(inside, W / 2, 100), 0, 0, 0)) << str(px(inside, W / 2, 100));
    EXPECT_TRUE(near(px(inside, 20, 220), 0, 0, 0)) << str(px(inside, 20, 220));
    for (double t : {0.5, 2.5}) {
        auto outside = frame(out, t);
        EXPECT_TRUE(near(px(outside, W / 2, 220), 0, 0, 0)) << t << " " << str(px(outside, W / 2, 220));
    }
}

// The indexed clip shows frame n as luma n*8 (limited range): the grey read back gives the frame.
int sourceFrameShown(const zvtest::Rgb& f) {
    double y = f.at(W / 2, H / 2)[0] * 219.0 / 255.0 + 16.0;
    return int(std::lround(y / 8.0));
}

TEST_F(Compose, SpeedTwoHalvesTheSpanAndShowsFrameTwoT) {
    std::string idx = dir.file("idx.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(idx, 30, 25));
    RDVE_SCENE sc = rdVECreateScene(0, 600000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, idx.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, 0, 1200000);
    rdVESetMediaPlaySpeed(m, 2.0);
    rdVESetMediaTimeLine(m, 0, 600000);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    std::string out = exportVideo();
    EXPECT_NEAR(zvtest::readFileInfo(out).duration, 0.6, 0.05);
    for (int n : {2, 5, 10}) { // output frame n shows source frame 2n
        auto f = frame(out, n / 25.0);
        EXPECT_NEAR(sourceFrameShown(f), 2 * n, 1) << "output frame " << n;
    }
}

TEST_F(Compose, CutInIsRespected) {
    std::string idx = dir.file("idx.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(idx, 30, 25));
    RDVE_SCENE sc = rdVECreateScene(0, 400000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, idx.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaCutTime(m, 400000, 800000); // source frames 10..19
    rdVESetMediaTimeLine(m, 0, 400000);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    std::string out = exportVideo();
    EXPECT_NEAR(sourceFrameShown(frame(out, 0.0)), 10, 1);
    EXPECT_NEAR(sourceFrameShown(frame(out, 0.2)), 15, 1);
    EXPECT_NEAR(zvtest::readFileInfo(out).duration, 0.4, 0.05);
}


TEST_F(Compose, GreyImageWipeRevealsTheNextSceneWhereTheImageIsDark) {
    std::string red = clip("red.mp4", "red", 3), blue = clip("blue.mp4", "blue", 3);
    // dark on the left, bright on the right: the left is revealed first
    std::string wipe = dir.file("wipe.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240,geq=lum='X*255/W':cb=128:cr=128",
                                   "-frames:v", "1", "-pix_fmt", "gray", wipe}));
    RDVE_SCENE first = nullptr;
    mainScene(red, 0, 2000000, &first);
    mainScene(blue, 2000000, 4000000);
    rdVEDeleteSceneTransition(vv, first);
    rdVESetSceneTransitionMode(vv, first, 3);
    ASSERT_GE(rdVESetSceneTransitionWithGrayImage(vv, first, wipe.c_str(), 1000000), 0);
    std::string out = exportVideo();
    auto mid = frame(out, 2.0);
    Px left = px(mid, 20, H / 2), right = px(mid, W - 20, H / 2);
    EXPECT_TRUE(near(left, 0, 0, 255, 40)) << str(left);
    EXPECT_TRUE(near(right, 255, 0, 0, 40)) << str(right);
    EXPECT_TRUE(near(px(frame(out, 1.2), 20, H / 2), 255, 0, 0));
    EXPECT_TRUE(near(px(frame(out, 2.8), W - 20, H / 2), 0, 0, 255));
}

TEST_F(Compose, BackgroundColourFillsAroundAMainMediumButNotAroundAPip) {
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, clip("blue.mp4", "blue", 1).c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0.25f, 0.25f, 0.75f, 0.75f});
    rdVESetMediaDisplayMode(m, 0);
    rdVESetMediaBkColor(m, 0xFF00); // red
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    RDVE_SCENE pip = rdVECreatePIPScene(0, 1000000);
    std::string green = clip("green.mp4", "lime", 1);
    RDVE_MEDIA p = rdVESceneAddMedia(pip, green.c_str());
    rdVESetMediaShowRect(p, SLIDE_RECT{0, 0, 0.2f, 0.2f});
    rdVESetMediaBkColor(p, 0xFF000000u); // blue: ignored on a PIP
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    auto f = frame(exportVideo(), 0.5);
    EXPECT_TRUE(near(px(f, W / 2, H / 2), 0, 0, 255)) << str(px(f, W / 2, H / 2));
    EXPECT_TRUE(near(px(f, W - 10, H - 10), 255, 0, 0, 8)) << str(px(f, W - 10, H - 10));
    EXPECT_TRUE(near(px(f, 20, 20), colourOf(green), 8)) << str(px(f, 20, 20));
    EXPECT_TRUE(near(px(f, 100, 20), 255, 0, 0, 8)) << str(px(f, 100, 20)); // the engine's own red
}

TEST_F(Compose, HiddenSceneDrawsNothingAndGapsAreBlack) {
    RDVE_SCENE a = nullptr;
    mainScene(clip("red.mp4", "red", 1), 0, 1000000, &a);
    mainScene(clip("blue.mp4", "blue", 1), 2000000, 3000000);
    RDVE_SCENE pip = rdVECreatePIPScene(0, 3000000);
    // with sound, so that its track is kept: the track must still give no picture
    zvtest::VideoSpec green;
    green.color = "lime";
    green.seconds = 3;
    green.width = W;
    green.height = H;
    green.toneHz = 440;
    const std::string greenClip = dir.file("green.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(greenClip, green));
    RDVE_MEDIA p = rdVESceneAddMedia(pip, greenClip.c_str());
    rdVESetMediaShowRect(p, SLIDE_RECT{0, 0, 0.5f, 0.5f});
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    rdVESetSceneStatus(pip, 0);
    std::string out = exportVideo();
    EXPECT_NEAR(zvtest::readFileInfo(out).videoDuration, 3.0, 0.05);
    EXPECT_TRUE(near(px(frame(out, 0.5), 20, 20), 255, 0, 0));
    EXPECT_TRUE(near(px(frame(out, 1.5), W / 2, H / 2), 0, 0, 0));
    EXPECT_TRUE(near(px(frame(out, 2.5), 20, 20), 0, 0, 255));
}

TEST_F(Compose, RepeatLoopsTheSourceOverTheSpan) {
    std::string idx = dir.file("idx.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(idx, 10, 25)); // 0.4 s
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, idx.c_str());
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaRepeat(m, 1);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    std::string out = exportVideo();
    EXPECT_NEAR(sourceFrameShown(frame(out, 0.12)), 3, 1);
    EXPECT_NEAR(sourceFrameShown(frame(out, 0.52)), 3, 1); // frame 13 shows source frame 3 again
    EXPECT_NEAR(sourceFrameShown(frame(out, 0.92)), 3, 1);
}


TEST_F(Compose, TransitionWithNoNextSceneFadesToBlack) {
    std::string red = clip("red.mp4", "red", 2);
    RDVE_SCENE only = nullptr;
    mainScene(red, 0, 2000000, &only);
    rdVESetSceneTransitionMode(vv, only, 3);
    // a shader that the effects do not draw falls back to a dissolve; here: into black
    ASSERT_GE(rdVESetSceneTransitionWithShader(vv, only, "/no/such/transition.frag", 1000000), 0);
    std::string out = exportVideo();
    Px early = px(frame(out, 1.0), W / 2, H / 2), late = px(frame(out, 1.96), W / 2, H / 2);
    Px mid = px(frame(out, 1.75), W / 2, H / 2);
    EXPECT_TRUE(near(early, colourOf(red), 8)) << str(early);
    EXPECT_LT(late.r, 40) << str(late);
    EXPECT_GT(mid.r, 60) << str(mid);
    EXPECT_LT(mid.r, early.r - 40) << str(mid);
}


TEST_F(Compose, OverlayCoversTheFrameWithItsAlphaInsideItsTime) {
    std::string red = clip("red.mp4", "red", 2);
    mainScene(red, 0, 2000000);
    // white on the left half, transparent on the right
    std::string png = dir.file("overlay.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i",
                                   "color=c=white:s=64x48,format=rgba,geq=r=255:g=255:b=255:a='if(lt(X,32),255,0)'",
                                   "-frames:v", "1", png}));
    RDVE_SCENE ov = rdVEAddOverlay(vv, png.c_str(), 500000, 1500000);
    ASSERT_NE(ov, nullptr);
    ASSERT_GE(rdVEAddScene(vv, ov), 0);
    std::string out = exportVideo();
    auto in = frame(out, 1.0);
    EXPECT_TRUE(near(px(in, 40, H / 2), 255, 255, 255, 16)) << str(px(in, 40, H / 2));
    EXPECT_TRUE(near(px(in, W - 40, H / 2), colourOf(red), 8)) << str(px(in, W - 40, H / 2));
    EXPECT_TRUE(near(px(frame(out, 1.8), 40, H / 2), colourOf(red), 8));
}

// Stickers ship as VP9 with alpha. One smaller than its box's source size (every sticker in a
// preview, most in an export) was drawn as an opaque square: MLT's normalisers scaled its alpha
// plane but not its picture, and the compositor then dropped the plane.
TEST_F(Compose, StickerAndOverlayWithAlphaShowTheClipAroundTheirShape) {
    std::string red = clip("red.mp4", "red", 2, 640, 480);
    const Px redC = colourOf(red), white{255, 255, 255};
    std::string sticker = dir.file("sticker.webm");
    ASSERT_TRUE(zvtest::makeHalfTransparentSticker(sticker, 200, 200));
    mainScene(red, 0, 2000000);
    // looped over [0, 2 s) in a box of 200 x 120 pixels, as the timeline adds a sticker
    RDVE_SCENE pip = rdVECreatePIPScene(0, 2000000);
    RDVE_MEDIA m = rdVESceneAddMedia(pip, sticker.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{60.f / W, 60.f / H, 260.f / W, 180.f / H});
    rdVESetMediaRepeat(m, 1);
    ASSERT_GE(rdVEAddScene(vv, pip), 0);
    // an overlay over the whole frame in [0, 1 s)
    RDVE_SCENE ov = rdVEAddOverlay(vv, sticker.c_str(), 0, 1000000);
    ASSERT_NE(ov, nullptr);
    ASSERT_GE(rdVEAddScene(vv, ov), 0);
    const std::string out = exportVideo();

    auto alone = frame(out, 1.5);
    EXPECT_TRUE(near(px(alone, 110, H / 2), white, 24)) << "opaque half " << str(px(alone, 110, H / 2));
    EXPECT_TRUE(near(px(alone, 210, H / 2), redC, 24)) << "transparent half " << str(px(alone, 210, H / 2));
    EXPECT_TRUE(near(px(alone, 110, 30), redC, 24)) << "above the box " << str(px(alone, 110, 30));
    EXPECT_TRUE(near(px(alone, 290, H / 2), redC, 24)) << "beside the box " << str(px(alone, 290, H / 2));
    auto both = frame(out, 0.5);
    EXPECT_TRUE(near(px(both, 30, 30), white, 24)) << "overlay's opaque half " << str(px(both, 30, 30));
    EXPECT_TRUE(near(px(both, W - 30, 30), redC, 24)) << "overlay's transparent half " << str(px(both, W - 30, 30));
    EXPECT_TRUE(near(px(both, 210, H / 2), redC, 24)) << "both transparent " << str(px(both, 210, H / 2));
}

TEST_F(Compose, BackgroundPictureModeCoversTheFrameKeepingItsAspect) {
    // a 4:3 picture: blue top third, red below; covering a 16:9 frame crops top and bottom
    std::string pic = dir.file("bg.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=400x300,drawbox=x=0:y=100:w=400:h=200:c=red:t=fill",
                                   "-frames:v", "1", pic}));
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, pic.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaDisplayMode(m, 3);
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    // a 16:9 canvas
    std::string out = dir.file("wide.mp4");
    ASSERT_GE(rdVESetFrameSize(vv, 320, 180), 0);
    ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    zvtest::Rgb f;
    ASSERT_TRUE(zvtest::frameAt(out, 0.5, f));
    // the picture's middle band (rows 37.5..262.5 of 300) fills the frame: the split at row 100
    // lands on frame row 50 (a plain stretch would put it on row 60)
    EXPECT_TRUE(near(px(f, 160, 10), 0, 0, 255, 30)) << str(px(f, 160, 10));
    EXPECT_TRUE(near(px(f, 160, 44), 0, 0, 255, 30)) << str(px(f, 160, 44));
    EXPECT_TRUE(near(px(f, 160, 56), 255, 0, 0, 30)) << str(px(f, 160, 56));
    EXPECT_TRUE(near(px(f, 160, 170), 255, 0, 0, 30)) << str(px(f, 160, 170));
    EXPECT_TRUE(near(px(f, 5, 80), 255, 0, 0, 30)) << str(px(f, 5, 80)); // no side bars
    EXPECT_TRUE(near(px(f, 5, 20), 0, 0, 255, 30)) << str(px(f, 5, 20));
}

} // namespace
