// Beauty in a process where the landmark model has not been loaded yet: an export's first
// frames already carry the warps (the filter waits for the model's background load).
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "fx_test_util.h"
#include "rdve.h"
#include "support/engine_clips.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

constexpr int S = 320;

fxtest::Rgba asRgba(const zvtest::Rgb& f) {
    fxtest::Rgba a;
    a.w = f.w;
    a.h = f.h;
    a.px.resize(size_t(f.w) * f.h * 4);
    for (int i = 0; i < f.w * f.h; ++i) {
        std::memcpy(&a.px[size_t(i) * 4], &f.px[size_t(i) * 3], 3);
        a.px[size_t(i) * 4 + 3] = 255;
    }
    return a;
}

TEST(FxBeautyCold, TheFirstExportedFrameIsAlreadyWarped) {
    zvtest::TempDir dir;
    const std::string ppm = dir.file("face.ppm"), png = dir.file("face.png");
    ASSERT_TRUE(fxtest::writePpm(ppm, S, S, fxtest::drawnFacePixel));
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", ppm, png}));
    auto exportWith = [&](int thin, int eye, const std::string& name) {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        RDVE_SCENE sc = rdVECreateScene(0, 400000);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, png.c_str());
        EXPECT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
        rdVESetMediaThinFaceIntensity(m, thin);
        rdVESetMediaBigEyeIntensity(m, eye);
        EXPECT_GE(rdVEAddScene(vv, sc), 0);
        const std::string out = dir.file(name);
        rdVESetFrameSize(vv, S, S);
        const zvtest::Rgb f = zvtest::exportedFrame(vv, out, 0.0);
        rdVEVirtualVideoDestory(vv);
        return asRgba(f);
    };
    // the first export in this process asks for the warps: nothing has loaded the model yet
    const fxtest::Rgba thin = exportWith(100, 100, "thin.mp4"), plain = exportWith(0, 0, "plain.mp4");
    ASSERT_EQ(thin.w, S);
    ASSERT_EQ(plain.w, S);
    EXPECT_LT(fxtest::skinWidth(thin, fxtest::kJawRow), fxtest::skinWidth(plain, fxtest::kJawRow) - 4);
    EXPECT_GT(fxtest::darkEyeArea(thin), fxtest::darkEyeArea(plain) * 1.15);
}

} // namespace
