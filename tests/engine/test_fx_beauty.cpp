// Beauty (zv_beauty): detection, the face model, and effects limited to the face.
#include "effects/fx_beauty.h"
#include "fx_test_util.h"
#include "rdve.h"

#include "support/test_paths.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using fxtest::Rgba;

constexpr int W = 200, H = 150;
// Face box in fractions (x, y, w, h) and in pixels.
constexpr float FX = 0.35f, FY = 0.25f, FW = 0.3f, FH = 0.45f;

// Draws a skin-coloured ellipse that fills the face box, with two dark eyes and a mouth, on a
// striped background. The generator is static, so the grain follows the order of calls and not x
// and y: writing the picture twice in one process gives different grain. Compare renders of one
// written file only.
void facePixel(int x, int y, uint8_t* p) {
    static std::mt19937 rng(3);
    std::uniform_int_distribution<int> grain(-14, 14);
    const float cx = (FX + FW / 2) * W, cy = (FY + FH / 2) * H;
    // nx and ny run from -1 to 1 across the face box. The box is 60 pixels wide around x = 100, so
    // x = 130 gives nx = 30 / 30 = 1, the ellipse's edge.
    const float nx = (x - cx) / (FW * W / 2), ny = (y - cy) / (FH * H / 2);
    if (nx * nx + ny * ny <= 1.f) {
        // One grain value serves all three channels, so it moves brightness but leaves red minus
        // green at 205 - 150 = 55, which the tone check relies on. The largest sum is 219, so
        // nothing wraps in a byte.
        const int g = grain(rng);
        p[0] = (uint8_t)(205 + g);
        p[1] = (uint8_t)(150 + g);
        p[2] = (uint8_t)(120 + g);
        // eyes and mouth
        const bool eye =
            ((std::abs(nx + 0.35f) < 0.15f || std::abs(nx - 0.35f) < 0.15f) && std::abs(ny + 0.25f) < 0.08f);
        const bool mouth = std::abs(nx) < 0.35f && std::abs(ny - 0.5f) < 0.05f;
        if (eye || mouth)
            p[0] = p[1] = p[2] = 40;
    } else {
        p[0] = 40;
        p[1] = 70;
        // Ramps from 120 to 180 that restart every 16 columns, so a warp that reaches the
        // background shows up as changed pixels.
        p[2] = (uint8_t)(120 + (x % 16) * 4);
    }
}

class FxBeauty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fxtest::init());
        prof = fxtest::profile(W, H);
        face = dir.file("face.ppm");
        plain = dir.file("plain.ppm");
        ASSERT_TRUE(fxtest::writePpm(face, W, H, facePixel));
        ASSERT_TRUE(
            fxtest::writePpm(plain, W, H, [](int x, int y, uint8_t* p) { fxtest::patternPixel(x, y, p, W, H); }));
    }
    Rgba render(const std::string& path, const std::function<void(Mlt::Filter&)>& setup) {
        // An empty setup means no filter at all, which is how the tests get their reference
        // picture.
        return fxtest::renderWith(*prof, path, setup ? "zv_beauty" : nullptr, setup, W, H);
    }
    // Mean step in green between horizontal neighbours: grain raises it, smoothing lowers it. The
    // rectangle must not be empty, as its area is the divisor.
    static double texture(const Rgba& a, int x0, int y0, int x1, int y1) {
        double s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x + 1 < x1; ++x)
                s += std::abs((int)a.at(x, y)[1] - (int)a.at(x + 1, y)[1]);
        return s / ((x1 - x0) * (y1 - y0));
    }
    zvtest::TempDir dir;
    std::unique_ptr<Mlt::Profile> prof;
    std::string face, plain;
};

TEST_F(FxBeauty, FaceModelInitAcceptsTheShippedNameAndRefusesMissingFiles) {
    EXPECT_EQ(rdVEDlibFaceInit2(nullptr), -3);
    EXPECT_EQ(rdVEDlibFaceInit2(dir.file("none.dat").c_str()), -3);
    const std::string shipped = zvtest::sourceResources() + "/face_small.dat";
    EXPECT_EQ(rdVEDlibFaceInit2(shipped.c_str()), 1);
    EXPECT_EQ(rdVEDlibFaceInit2(shipped.c_str()), 1); // again: no reload
    // The init call's 1 does not show that the model can be used yet; this wait does.
    EXPECT_TRUE(zvfx::faceModelWait(60000));
}

TEST_F(FxBeauty, APictureWithoutAFaceStaysUnchanged) {
    const Rgba before = render(plain, nullptr);
    // No face_rect is set here, so it is left to detection to find nothing. All the effects run at
    // full strength together, and the limit of 0 leaves no room even for a colour conversion's
    // rounding.
    const Rgba after = render(plain, [](Mlt::Filter& f) {
        f.set("blur", 100);
        f.set("bright", 100);
        f.set("tone", 100);
        f.set("thin", 100);
        f.set("eye", 100);
    });
    ASSERT_EQ(after.w, W);
    EXPECT_EQ(fxtest::maxDiff(before, after), 0);
}

TEST_F(FxBeauty, EachSettingChangesOnlyTheFaceInItsDirection) {
    ASSERT_TRUE(zvfx::faceModelWait(60000)) << "the dlib landmark model is needed";
    const Rgba before = render(face, nullptr);
    char rect[64];
    // The drawn box goes in as fractions x, y, w, h, so the area allowed to change is known and
    // does not hang on what a detector finds.
    std::snprintf(rect, sizeof rect, "%f,%f,%f,%f", FX, FY, FW, FH);
    auto with = [&](const char* prop, int v) {
        return render(face, [&](Mlt::Filter& f) {
            f.set("face_rect", rect);
            f.set(prop, v);
        });
    };
    // The area the effects may touch: the face box widened by half its size.
    const int ax0 = (int)((FX - FW * 0.5f) * W), ax1 = (int)((FX + FW * 1.5f) * W) + 1;
    // Truncating the start and adding 1 to the end rounds outwards: 3.75 becomes 3 and 138.75
    // becomes 139, so rows 3 to 138 count as inside.
    const int ay0 = (int)((FY - FH * 0.5f) * H), ay1 = (int)((FY + FH * 1.5f) * H) + 1;
    // Compares three bytes per pixel, so a difference in alpha alone is not counted.
    auto changedOutside = [&](const Rgba& a) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if ((x < ax0 || x >= ax1 || y < ay0 || y >= ay1) && std::memcmp(a.at(x, y), before.at(x, y), 3))
                    ++n;
        return n;
    };
    const int cx0 = (int)((FX + 0.1f) * W), cx1 = (int)((FX + FW - 0.1f) * W);
    const int cy0 = (int)((FY + 0.25f) * H), cy1 = (int)((FY + 0.35f) * H); // cheeks, below the eyes
    const double tex0 = texture(before, cx0, cy0, cx1, cy1), luma0 = fxtest::meanLuma(before, cx0, cy0, cx1, cy1);
    struct Case {
        const char* prop;
        int value;
    };
    // Thin and eye work in both directions, so they are tried with both signs.
    for (const Case& c : {Case{"blur", 100}, Case{"bright", 100}, Case{"tone", 100}, Case{"thin", 100},
                          Case{"thin", -100}, Case{"eye", 100}, Case{"eye", -100}}) {
        SCOPED_TRACE(std::string(c.prop) + " " + std::to_string(c.value));
        // Zero must be an exact pass-through even with a face box set.
        EXPECT_EQ(fxtest::maxDiff(with(c.prop, 0), before), 0);
        const Rgba out = with(c.prop, c.value);
        ASSERT_EQ(out.w, W);
        EXPECT_EQ(changedOutside(out), 0);
        // Without this, an effect that did nothing would pass the check on the outside.
        EXPECT_GT(fxtest::maxDiff(out, before), 10);
        if (std::string(c.prop) == "blur") {
            EXPECT_LT(texture(out, cx0, cy0, cx1, cy1), tex0 * 0.6);
        }
        if (std::string(c.prop) == "bright") {
            EXPECT_GT(fxtest::meanLuma(out, cx0, cy0, cx1, cy1), luma0 + 10);
        }
        if (std::string(c.prop) == "tone") {
            double warm0 = 0, warm1 = 0;
            for (int y = cy0; y < cy1; ++y)
                for (int x = cx0; x < cx1; ++x) {
                    warm0 += before.at(x, y)[0] - before.at(x, y)[1];
                    warm1 += out.at(x, y)[0] - out.at(x, y)[1];
                }
            // Skin starts at 55 per pixel for red minus green, so a 5 % rise asks for about 57.75.
            EXPECT_GT(warm1, warm0 * 1.05);
        }
    }
}

// The model (65 MB) is let go of once no beauty filter that drew is alive and it rested, and read
// again by the next beauty frame.
TEST_F(FxBeauty, TheFaceModelIsLetGoOfWhenUnusedAndReadAgainWhenAFilterDraws) {
    // A destructor puts the idle time back even when a failed ASSERT leaves the test early;
    // otherwise later tests in the process would run with 200 ms.
    struct IdleBack {
        ~IdleBack() { zvfx::setFaceModelIdleMs(30000); }
    } idleBack;
    char rect[64];
    std::snprintf(rect, sizeof rect, "%f,%f,%f,%f", FX, FY, FW, FH);
    const auto thin = [&](Mlt::Filter& f) {
        f.set("face_rect", rect);
        f.set("thin", 100);
    };
    const Rgba before = render(face, nullptr);
    ASSERT_TRUE(zvfx::faceModelWait(60000));
    zvfx::setFaceModelIdleMs(200);
    {
        // Built by hand instead of through render(), so that the filter outlives its frame. The
        // producer also holds the attached filter, so it is gone only when this block ends.
        Mlt::Producer prod(*prof, face.c_str());
        Mlt::Filter f(*prof, "zv_beauty");
        thin(f);
        prod.attach(f);
        ASSERT_GT(fxtest::maxDiff(fxtest::frameRgba(prod, 0, W, H), before), 10);
        // a filter that drew and still exists keeps it, however long it rests
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_TRUE(zvfx::faceModelLoaded());
    }
    // The release is polled, with 30 s as the limit. The loop also ends on a timeout, so the check
    // after it decides.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (zvfx::faceModelLoaded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(zvfx::faceModelLoaded());
    // With 200 ms still set, the model could be dropped again between the renders and the wait
    // below.
    zvfx::setFaceModelIdleMs(30000);
    // the next beauty frame asks for it again (its read may outlast that frame's wait under a
    // sanitizer: the next frames have it)
    render(face, thin);
    ASSERT_TRUE(zvfx::faceModelWait(180000));
    EXPECT_GT(fxtest::maxDiff(render(face, thin), before), 10);
}

// No face_rect is passed here, so the filter has to find the face itself; the box from detectFaces
// only says where changes are allowed.
TEST(FxBeautyDetection, ADrawnFaceIsFoundAndOnlyItsAreaChanges) {
    ASSERT_TRUE(fxtest::init());
    ASSERT_TRUE(zvfx::faceModelWait(60000));
    constexpr int S = 320;
    zvtest::TempDir dir;
    const std::string path = dir.file("drawn.ppm");
    ASSERT_TRUE(fxtest::writePpm(path, S, S, fxtest::drawnFacePixel));
    auto prof = fxtest::profile(S, S);
    const Rgba before = fxtest::renderWith(*prof, path, nullptr, {}, S, S);
    ASSERT_EQ(before.w, S);
    const auto faces = zvfx::detectFaces(before.px.data(), S, S);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(faces[0].x + faces[0].w / 2, 160, 25);
    EXPECT_NEAR(faces[0].y + faces[0].h / 2, 165, 40);
    for (const char* prop : {"blur", "thin", "eye"}) {
        SCOPED_TRACE(prop);
        const Rgba out = fxtest::renderWith(
            *prof, path, "zv_beauty", [&](Mlt::Filter& f) { f.set(prop, 100); }, S, S);
        ASSERT_EQ(out.w, S);
        int inside = 0, outside = 0;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                const bool changed = std::memcmp(out.at(x, y), before.at(x, y), 3) != 0;
                // near the face: its box widened by half its size on every side
                const auto& f = faces[0];
                // A box at x = 100 with w = 120 allows x from 40 up to, but not including, 280.
                const bool near =
                    x >= f.x - f.w / 2 && x < f.x + f.w * 1.5f && y >= f.y - f.h / 2 && y < f.y + f.h * 1.5f;
                (near ? inside : outside) += changed;
            }
        EXPECT_GT(inside, 300);
        EXPECT_EQ(outside, 0);
        if (std::string(prop) == "thin") { // a narrower jaw, cheeks as they were
            EXPECT_LT(fxtest::skinWidth(out, fxtest::kJawRow), fxtest::skinWidth(before, fxtest::kJawRow) - 4);
        }
        if (std::string(prop) == "eye") {
            EXPECT_GT(fxtest::darkEyeArea(out), fxtest::darkEyeArea(before) * 1.15);
        }
    }
}

} // namespace
