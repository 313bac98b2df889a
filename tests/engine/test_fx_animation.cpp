// Clip animations (files of ours under resources/animations) and caption animations.
#include "effects/fx_animation.h"
#include "effects/fx_services.h"
#include "fx_test_util.h"

#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using fxtest::Rgba;

std::string animFile(const std::string& name) {
    return zvtest::sourceResources() + "/animations/" + name + "/config.json";
}

TEST(FxAnimation, ShippedAnimationsLoadAndEndOrStartAtRest) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(zvtest::sourceResources() + "/animations")) {
        const std::string path = e.path().string() + "/config.json";
        SCOPED_TRACE(path);
        zvfx::Animation a;
        std::string why;
        ASSERT_TRUE(zvfx::loadAnimation(path, a, &why)) << why;
        ++count;
        // An entrance ends where the clip rests; an exit starts there; whole-clip ones do both.
        if (a.kind == "in" || a.kind == "whole") {
            EXPECT_TRUE(zvfx::evalAnimation(a, 1.f).identity());
        }
        if (a.kind == "out" || a.kind == "whole") {
            EXPECT_TRUE(zvfx::evalAnimation(a, 0.f).identity());
        }
        if (a.kind != "whole") {
            EXPECT_FALSE(zvfx::evalAnimation(a, a.kind == "in" ? 0.f : 1.f).identity());
        }
    }
    EXPECT_GE(count, 8);
}

TEST(FxAnimation, WindowsAnchorToTheClipStartOrEnd) {
    // 1-s animation in a 5-s clip.
    EXPECT_EQ(zvfx::animationTime(0, 0, 1000000, 5000000, 0), 0.f);
    EXPECT_NEAR(zvfx::animationTime(0, 0, 1000000, 5000000, 500000), 0.5f, 1e-6);
    EXPECT_EQ(zvfx::animationTime(0, 0, 1000000, 5000000, 3000000), 1.f);
    EXPECT_EQ(zvfx::animationTime(1, 0, 1000000, 5000000, 3000000), 0.f);
    EXPECT_NEAR(zvfx::animationTime(1, 0, 1000000, 5000000, 4500000), 0.5f, 1e-6);
    EXPECT_EQ(zvfx::animationTime(1, 0, 1000000, 5000000, 5000000), 1.f);
    zvfx::Animation bad;
    zvtest::TempDir dir;
    EXPECT_FALSE(zvfx::loadAnimation(dir.file("missing.json"), bad));
    std::ofstream(dir.file("nokeys.json")) << R"({"kind":"in"})";
    EXPECT_FALSE(zvfx::loadAnimation(dir.file("nokeys.json"), bad));
}

class FxAnimationService : public ::testing::Test {
protected:
    static constexpr int W = 96, H = 64;
    void SetUp() override {
        ASSERT_TRUE(fxtest::init());
        prof = fxtest::profile(W, H);
    }
    // The frame's animation properties at `pos` with the filter set up by `setup`.
    std::unique_ptr<Mlt::Frame> frameAt(const char* service, const std::function<void(Mlt::Filter&)>& setup, int pos,
                                        Rgba* img = nullptr) {
        producer = std::make_unique<Mlt::Producer>(*prof, "color:0x20c040ff");
        filter = std::make_unique<Mlt::Filter>(*prof, service);
        EXPECT_TRUE(filter->is_valid());
        setup(*filter);
        producer->attach(*filter);
        producer->seek(pos);
        std::unique_ptr<Mlt::Frame> f(producer->get_frame());
        mlt_image_format fmt = mlt_image_rgba;
        int w = W, h = H;
        const uint8_t* data = f->get_image(fmt, w, h, 0);
        if (img && data) {
            img->w = w;
            img->h = h;
            img->px.assign(data, data + (size_t)w * h * 4);
        }
        return f;
    }
    std::unique_ptr<Mlt::Profile> prof;
    std::unique_ptr<Mlt::Producer> producer;
    std::unique_ptr<Mlt::Filter> filter;
};

TEST_F(FxAnimationService, SlideInMovesTheBoxFromOutsideToItsPlace) {
    // A box of the right half; a 1-s slide from the left at the clip's start (25 fps). The
    // compositor moves the box by the published offset (pixels: FxEngine.SlideIn…).
    auto setup = [&](Mlt::Filter& f) {
        f.set("resource", animFile("slide_in_left").c_str());
        f.set("end", 0);
        f.set("start_us", 0);
        f.set("duration_us", 1000000);
        f.set("span_us", 4000000);
        f.set("box_w", 0.5);
        f.set("box_h", 0.5);
    };
    // First frame: moved left by a whole box width, so the box is entirely outside its place.
    EXPECT_NEAR(frameAt("zv_animation", setup, 0)->get_double(zvfx::kAnimDx), -0.5, 1e-6);
    const double mid = frameAt("zv_animation", setup, 12)->get_double(zvfx::kAnimDx);
    EXPECT_GT(mid, -0.5);
    EXPECT_LT(mid, -0.01);
    EXPECT_NEAR(frameAt("zv_animation", setup, 25)->get_double(zvfx::kAnimDx), 0.0, 1e-6);
    EXPECT_NEAR(frameAt("zv_animation", setup, 90)->get_double(zvfx::kAnimDx), 0.0, 1e-6);
}

TEST_F(FxAnimationService, ExitAnimationsRunAtTheClipEnd) {
    auto setup = [&](Mlt::Filter& f) {
        f.set("resource", animFile("fade_out").c_str());
        f.set("end", 1);
        f.set("duration_us", 1000000);
        f.set("span_us", 4000000);
    };
    EXPECT_NEAR(frameAt("zv_animation", setup, 10)->get_double(zvfx::kAnimOpacity), 1.0, 1e-6);
    EXPECT_NEAR(frameAt("zv_animation", setup, 88)->get_double(zvfx::kAnimOpacity), 0.48, 0.01);
    EXPECT_NEAR(frameAt("zv_animation", setup, 100)->get_double(zvfx::kAnimOpacity), 0.0, 1e-6);
}

TEST_F(FxAnimationService, CaptionMotionsPlayInOverTheirTime) {
    auto setup = [](int motion) {
        return [motion](Mlt::Filter& f) {
            f.set("motion", motion);
            f.set("duration_us", 1000000);
            f.set("box_w", 0.5);
            f.set("box_h", 0.2);
        };
    };
    // Fade: half opacity half-way, full afterwards.
    EXPECT_NEAR(frameAt("zv_caption_anim", setup(1), 12)->get_double(zvfx::kAnimOpacity), 0.48, 0.01);
    EXPECT_NEAR(frameAt("zv_caption_anim", setup(1), 40)->get_double(zvfx::kAnimOpacity), 1.0, 1e-6);
    // Slides start off their box and land on it.
    EXPECT_LT(frameAt("zv_caption_anim", setup(2), 0)->get_double(zvfx::kAnimDx), -0.5);
    EXPECT_NEAR(frameAt("zv_caption_anim", setup(2), 25)->get_double(zvfx::kAnimDx), 0.0, 1e-6);
    EXPECT_GT(frameAt("zv_caption_anim", setup(5), 0)->get_double(zvfx::kAnimDy), 0.2);
    // Zoom grows from nothing; rotate turns in.
    EXPECT_LT(frameAt("zv_caption_anim", setup(6), 2)->get_double(zvfx::kAnimScale), 0.3);
    EXPECT_LT(frameAt("zv_caption_anim", setup(9), 2)->get_double(zvfx::kAnimAngle), -100);
    // Typewriter: the right part is still hidden half-way, all shown at the end.
    Rgba half, full;
    frameAt("zv_caption_anim", setup(8), 12, &half);
    frameAt("zv_caption_anim", setup(8), 30, &full);
    ASSERT_EQ(half.w, W);
    EXPECT_EQ(half.at(W - 5, H / 2)[3], 0);
    EXPECT_EQ(half.at(5, H / 2)[3], 255);
    EXPECT_EQ(full.at(W - 5, H / 2)[3], 255);
    // Every code from 1 on is a different motion at some point of its time.
    for (int a = 1; a < zvfx::CaptionMotionCount; ++a)
        for (int b = a + 1; b < zvfx::CaptionMotionCount; ++b) {
            bool differ = false;
            for (float t : {0.f, 0.3f, 0.6f}) {
                const auto sa = zvfx::captionAnimation(a, t), sb = zvfx::captionAnimation(b, t);
                differ |= sa.dx != sb.dx || sa.dy != sb.dy || sa.scale != sb.scale || sa.angle != sb.angle ||
                          sa.opacity != sb.opacity || sa.revealX != sb.revealX || sa.revealY != sb.revealY;
            }
            EXPECT_TRUE(differ) << a << " " << b;
        }
}

} // namespace
