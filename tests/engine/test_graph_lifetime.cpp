// Graph lifetime: every graph the engine builds (per export, per preview refresh) is released with
// its tractor, so decoders and their open files do not pile up while the user edits.
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "support/test_paths.h"

#include <dirent.h>
#include <gtest/gtest.h>

namespace {

int openFileCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

class GraphLifetime : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    std::string clip, tone;

    void SetUp() override {
        clip = dir.file("clip.mp4");
        zvtest::VideoSpec s;
        s.seconds = 1;
        s.width = 160;
        s.height = 120;
        s.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(clip, s));
        tone = dir.file("tone.wav");
        ASSERT_TRUE(zvtest::makeTone(tone, 660, 1));
    }

    // A vv whose graph has every kind of producer: a black gap, a composited scene (colour
    // background, two media), a plain full-frame scene and an audio track.
    RDVE_HANDLE makeVV() {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
        EXPECT_GE(rdVESetFrameSize(vv, 160, 120), 0);
        RDVE_SCENE a = rdVECreateScene(200000, 700000);
        RDVE_MEDIA m1 = rdVESceneAddMedia(a, clip.c_str());
        RDVE_MEDIA m2 = rdVESceneAddMedia(a, clip.c_str());
        EXPECT_NE(m1, nullptr);
        EXPECT_NE(m2, nullptr);
        rdVESetMediaShowRect(m2, SLIDE_RECT{0.5f, 0.5f, 1, 1});
        EXPECT_GE(rdVEAddScene(vv, a), 0);
        RDVE_SCENE b = rdVECreateScene(700000, 1000000);
        EXPECT_NE(rdVESceneAddMedia(b, clip.c_str()), nullptr);
        EXPECT_GE(rdVEAddScene(vv, b), 0);
        EXPECT_NE(rdVEAddAudioMedia(vv, tone.c_str(), 0, 1000000, 0, 1000000, 1.0), nullptr);
        return vv;
    }
};

TEST_F(GraphLifetime, RepeatedExportsKeepOpenFilesLevel) {
    RDVE_HANDLE vv = makeVV();
    std::string out = dir.file("out.mp4");
    ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVESetAudioCodec(vv, "aac");
    auto exportOnce = [&] {
        ASSERT_EQ(rdVEEditMediaInit(vv), 1);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        ASSERT_EQ(rdVEEditStop(vv), 1); // releases the export's graph
        zvtest::FileInfo fi = zvtest::readFileInfo(out);
        ASSERT_TRUE(fi.hasVideo && fi.hasAudio);
        EXPECT_NEAR(fi.videoDuration, 1.0, 0.1);
    };
    for (int i = 0; i < 2; ++i) // warm-up: caches and libraries that open files once
        exportOnce();
    int before = openFileCount();
    for (int i = 0; i < 8 && !HasFailure(); ++i)
        exportOnce();
    // each leaked graph holds at least the four decoders of its sources open
    EXPECT_LE(openFileCount(), before + 2);
    rdVEVirtualVideoDestory(vv);
}

} // namespace
