// Snapshots on generated clips whose frame n is a grey of luma n * step, so every picture shows
// which frame it is; plus pictures, cover art, rotation, threads and bad handles.

#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include "rdve.h"
#include "registry.h"
#include "reverse.h"
#include "snapshot.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kStep = 4;
constexpr double kFps = 25;

// The grey a frame of luma y (limited range, BT.709 tagged) has in BGRA.
int greyOfLuma(int y) {
    return std::clamp(int(std::lround((y - 16) * 255.0 / 219.0)), 0, 255);
}

// The frame index a BGRA grey shows (frames whose luma is below 16 all look black).
int frameOfGrey(int grey) {
    return int(std::lround((grey * 219.0 / 255.0 + 16) / kStep));
}

std::vector<uint8_t> snap(RDVE_SNAPSHOT s, int64_t t, int w, int h, int mode = 1, int32_t* result = nullptr) {
    std::vector<uint8_t> buf(size_t(w) * h * 4, 0x11);
    int32_t r = rdVEMediaSnapshotBGRA(s, mode, t, w, h, buf.data());
    if (result)
        *result = r;
    else
        EXPECT_GT(r, 0) << "t=" << t;
    return buf;
}

int centreGrey(const std::vector<uint8_t>& buf, int w, int h) {
    size_t i = (size_t(h / 2) * w + w / 2) * 4;
    return buf[i + 1]; // green channel of a grey
}

int64_t timeOfFrame(int n) {
    return int64_t(std::llround(n * 1e6 / kFps)) + 1000;
}

class SnapshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new zvtest::TempDir();
        indexed = dir->file("indexed.mp4");
        ASSERT_TRUE(zvtest::makeIndexedVideo(indexed, 60, kFps, 320, 240, kStep));
        // The same frames with B-frames and 30-frame key frame spacing: presentation differs from
        // decode order, and key frames carry a later time than their decode time.
        bframes = dir->file("bframes.mp4");
        zvtest::IndexedSpec spec;
        spec.frames = 60;
        spec.step = kStep;
        spec.gop = 30;
        ASSERT_TRUE(zvtest::makeIndexedVideo(bframes, spec));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static zvtest::TempDir* dir;
    static std::string indexed;
    static std::string bframes;
};
zvtest::TempDir* SnapshotTest::dir = nullptr;
std::string SnapshotTest::indexed;
std::string SnapshotTest::bframes;

TEST_F(SnapshotTest, ExactFrameAtAnyTimeInAnyOrder) {
    for (const std::string& clip : {indexed, bframes}) {
        RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(clip.c_str());
        ASSERT_NE(s, nullptr);
        // Forwards, backwards, repeated, inside one GOP and across GOPs.
        std::vector<int> frames = {5, 6, 7, 12, 29, 30, 31, 59, 58, 40, 10, 10, 45, 46, 25, 24, 55};
        for (int n : frames) {
            auto buf = snap(s, timeOfFrame(n), 160, 120);
            EXPECT_NEAR(centreGrey(buf, 160, 120), greyOfLuma(n * kStep), 2) << clip << " frame " << n;
        }
        // First frame at 1 us: black; past the end: the last frame.
        EXPECT_LE(centreGrey(snap(s, 1, 160, 120), 160, 120), 1);
        EXPECT_EQ(frameOfGrey(centreGrey(snap(s, 60000000, 160, 120), 160, 120)), 59);
        rdVEMediaSnapshotClose(s);
    }
}

TEST_F(SnapshotTest, SequentialTimesSeekOnlyAtNewKeyFrames) {
    auto r = zv::engine::SnapshotReader::open(indexed.c_str()); // key frame every 25 frames
    ASSERT_TRUE(r);
    std::vector<uint8_t> buf(64 * 48 * 4);
    for (int n = 5; n < 25; n += 3)
        ASSERT_GT(r->bgra(1, timeOfFrame(n), 64, 48, buf.data()), 0);
    EXPECT_EQ(r->seeks(), 1);
    EXPECT_LE(r->framesDecoded(), 26);
    ASSERT_GT(r->bgra(1, timeOfFrame(55), 64, 48, buf.data()), 0);
    EXPECT_EQ(r->seeks(), 2); // jumped to the key frame of frame 50 instead of decoding 25..54
    EXPECT_EQ(frameOfGrey(buf[(24 * 64 + 32) * 4 + 1]), 55);
}

TEST_F(SnapshotTest, KeyFrameModeGivesTheKeyFrameBefore) {
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(indexed.c_str());
    ASSERT_NE(s, nullptr);
    auto buf = snap(s, timeOfFrame(37), 80, 60, 0);
    EXPECT_EQ(frameOfGrey(centreGrey(buf, 80, 60)), 25);
    rdVEMediaSnapshotClose(s);
}

TEST_F(SnapshotTest, RequestedSizeAndExactColour) {
    // Red encoded with the BT.709 matrix it is tagged with (the colour source alone would encode
    // with BT.601 and only tag BT.709, which every BT.709 reader shows as orange-red).
    std::string red = dir->file("red1080.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=1920x1080:r=25:d=1", "-vf",
                                   "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-colorspace", "bt709", "-color_primaries", "bt709",
                                   "-color_trc", "bt709", red}));
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(red.c_str());
    ASSERT_NE(s, nullptr);
    // 533 x 300 (the thumbnail of a 1080p clip at height 300): 00 00 FF FF everywhere, give or take
    // the encoder's rounding of red's luma (62 for 62.9).
    std::vector<uint8_t> buf(533 * 300 * 4 + 16, 0x5a);
    ASSERT_GT(rdVEMediaSnapshotBGRA(s, 1, 500000, 533, 300, buf.data()), 0);
    int off = 0;
    for (size_t i = 0; i < size_t(533) * 300; ++i) {
        const uint8_t* p = &buf[i * 4];
        off += (p[0] > 1 || p[1] > 1 || p[2] < 252 || p[3] != 255) ? 1 : 0;
    }
    EXPECT_EQ(off, 0) << "first pixel " << int(buf[0]) << " " << int(buf[1]) << " " << int(buf[2]) << " "
                      << int(buf[3]);
    EXPECT_EQ(buf[533 * 300 * 4], 0x5a) << "wrote past width x height x 4";
    rdVEMediaSnapshotClose(s);
}

TEST_F(SnapshotTest, RgbPicturesKeepTheirColoursAndTransparency) {
    // RGB pictures tall enough for the video matrix guess (720 lines), scaled: pure colours stay
    // pure; transparent pixels stay transparent, opaque ones opaque.
    struct Case {
        const char* colour;
        int b, g, r;
    };
    for (const Case& c : {Case{"0x00ff00", 0, 255, 0}, Case{"0xff0000", 0, 0, 255}, Case{"0x0000ff", 255, 0, 0}}) {
        SCOPED_TRACE(c.colour);
        const std::string png = dir->file(std::string("rgb") + c.colour + ".png");
        ASSERT_TRUE(zvtest::runFfmpeg(
            {"-f", "lavfi", "-i", std::string("color=c=") + c.colour + ":s=1280x720", "-frames:v", "1", "-pix_fmt", "rgb24", png}));
        RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(png.c_str());
        ASSERT_NE(s, nullptr);
        const auto buf = snap(s, 0, 320, 180);
        const uint8_t* p = &buf[(90 * 320 + 160) * 4];
        EXPECT_NEAR(p[0], c.b, 2);
        EXPECT_NEAR(p[1], c.g, 2);
        EXPECT_NEAR(p[2], c.r, 2);
        rdVEMediaSnapshotClose(s);
    }
    // left half transparent, right half opaque white
    const std::string rgba = dir->file("half.png");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=white:s=64x32,format=rgba,geq=r=255:g=255:b=255:a='if(gte(X,32),255,0)'",
                                   "-frames:v", "1", rgba}));
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(rgba.c_str());
    ASSERT_NE(s, nullptr);
    const auto buf = snap(s, 0, 64, 32);
    EXPECT_LT(buf[(16 * 64 + 8) * 4 + 3], 5);
    EXPECT_EQ(buf[(16 * 64 + 56) * 4 + 3], 255);
    rdVEMediaSnapshotClose(s);
}

TEST_F(SnapshotTest, InterlacedFootageShowsNoCombs) {
    // Fields a frame apart that differ completely (black, then white): shown as they are, the
    // lines alternate; blended, neighbouring lines agree.
    const std::string clip = dir->file("interlaced.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=160x120:r=50:d=1,geq=lum='if(mod(N,2),235,16)':cb=128:cr=128",
                                   "-vf", "tinterlace=mode=interleave_top,setfield=tff", "-c:v", "libx264", "-flags",
                                   "+ildct+ilme", "-x264-params", "interlaced=1:tff=1", "-pix_fmt", "yuv420p", clip}));
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(clip.c_str());
    ASSERT_NE(s, nullptr);
    const auto buf = snap(s, 200000, 160, 120);
    double comb = 0;
    for (int y = 20; y < 100; ++y)
        comb += std::abs(int(buf[(size_t(y) * 160 + 80) * 4 + 1]) - int(buf[(size_t(y + 1) * 160 + 80) * 4 + 1]));
    EXPECT_LT(comb / 80, 40);
    EXPECT_GT(buf[(60 * 160 + 80) * 4 + 1], 60) << "both fields show";
    EXPECT_LT(buf[(60 * 160 + 80) * 4 + 1], 200);
    rdVEMediaSnapshotClose(s);
}

TEST_F(SnapshotTest, PicturesAndCoverArtIgnoreTheTime) {
    std::string png = dir->file("blue.png");
    ASSERT_TRUE(zvtest::makeColorImage(png, "blue", 200, 100));
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(png.c_str());
    ASSERT_NE(s, nullptr);
    for (int64_t t : {int64_t(1), int64_t(3000000), int64_t(999000000)}) {
        auto buf = snap(s, t, 50, 25);
        EXPECT_GE(buf[0], 250);
        EXPECT_LE(buf[2], 5);
        EXPECT_EQ(buf[3], 255);
    }
    rdVEMediaSnapshotClose(s);

    std::string mp3 = dir->file("tone.mp3");
    std::string cover = dir->file("cover.png");
    std::string song = dir->file("song.mp3");
    ASSERT_TRUE(zvtest::makeTone(mp3, 440, 1.0));
    ASSERT_TRUE(zvtest::makeColorImage(cover, "red", 64, 64));
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", mp3, "-i", cover, "-map", "0", "-map", "1", "-c", "copy", "-id3v2_version",
                                   "3", "-disposition:v", "attached_pic", song}));
    RDVE_SNAPSHOT c = rdVEMediaSnapshotOpen(song.c_str());
    ASSERT_NE(c, nullptr);
    auto buf = snap(c, 1, 32, 32);
    EXPECT_GE(buf[2], 250);
    EXPECT_LE(buf[0], 5);
    rdVEMediaSnapshotClose(c);

    // Sound without a picture, text pretending to be a clip, a missing file: no reader.
    std::string text = dir->file("fake.mp4");
    ASSERT_TRUE(zvtest::writeBytes(text, "not a video at all\n"));
    EXPECT_EQ(rdVEMediaSnapshotOpen(mp3.c_str()), nullptr);
    EXPECT_EQ(rdVEMediaSnapshotOpen(text.c_str()), nullptr);
    EXPECT_EQ(rdVEMediaSnapshotOpen(dir->file("missing.mp4").c_str()), nullptr);
    EXPECT_EQ(rdVEMediaSnapshotOpen(nullptr), nullptr);
}

TEST_F(SnapshotTest, RotatedClipMatchesWhatFfmpegShows) {
    std::string plain = dir->file("halves.mp4");
    std::string rotated = dir->file("halves_rot.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i",
                                   "color=black:s=320x180:d=1,drawbox=x=0:y=0:w=320:h=90:color=white:t=fill", "-c:v",
                                   "libx264", "-pix_fmt", "yuv420p", plain}));
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated}));
    auto r = zv::engine::SnapshotReader::open(rotated.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), 180);
    EXPECT_EQ(r->height(), 320);
    std::vector<uint8_t> buf(90 * 160 * 4);
    ASSERT_GT(r->bgra(1, 1, 90, 160, buf.data()), 0);
    // FFmpeg's own player shows the top (white) half on the left for this file.
    auto at = [&](int x, int y) { return buf[(size_t(y) * 90 + x) * 4 + 1]; };
    EXPECT_GE(at(10, 80), 240);
    EXPECT_LE(at(80, 80), 15);
    EXPECT_GE(at(10, 5), 240);
    EXPECT_GE(at(10, 155), 240);
}

TEST_F(SnapshotTest, HandlesOnManyThreads) {
    // Several readers at once, each on its own thread, plus one reader shared by two threads.
    std::atomic<int> wrong{0};
    RDVE_SNAPSHOT shared = rdVEMediaSnapshotOpen(bframes.c_str());
    ASSERT_NE(shared, nullptr);
    auto job = [&](int seed, RDVE_SNAPSHOT use) {
        RDVE_SNAPSHOT s = use ? use : rdVEMediaSnapshotOpen(seed % 2 ? indexed.c_str() : bframes.c_str());
        if (!s) {
            ++wrong;
            return;
        }
        std::mt19937 rng(seed);
        std::vector<uint8_t> buf(48 * 36 * 4);
        for (int i = 0; i < 12; ++i) {
            int n = 5 + int(rng() % 55);
            if (rdVEMediaSnapshotBGRA(s, 1, timeOfFrame(n), 48, 36, buf.data()) <= 0 ||
                std::abs(buf[(18 * 48 + 24) * 4 + 1] - greyOfLuma(n * kStep)) > 2)
                ++wrong;
        }
        if (!use)
            rdVEMediaSnapshotClose(s);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(job, i + 1, nullptr);
    threads.emplace_back(job, 11, shared);
    threads.emplace_back(job, 12, shared);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    rdVEMediaSnapshotClose(shared);
}

TEST_F(SnapshotTest, NullStaleWrongKindAndBadArguments) {
    std::vector<uint8_t> buf(16 * 16 * 4);
    EXPECT_EQ(rdVEMediaSnapshotBGRA(nullptr, 1, 0, 16, 16, buf.data()), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaSnapshotClose(nullptr), RDVE_E_HANDLE);

    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(indexed.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_LT(rdVEMediaSnapshotBGRA(s, 1, 0, 16, 16, nullptr), 0);
    EXPECT_LT(rdVEMediaSnapshotBGRA(s, 1, 0, 0, 16, buf.data()), 0);
    EXPECT_LT(rdVEMediaSnapshotBGRA(s, 1, 0, 16, -3, buf.data()), 0);
    EXPECT_GT(rdVEMediaSnapshotBGRA(s, 1, -5, 16, 16, buf.data()), 0); // negative time: first frame
    EXPECT_EQ(rdVEMediaSnapshotClose(s), RDVE_OK);
    EXPECT_EQ(rdVEMediaSnapshotBGRA(s, 1, 0, 16, 16, buf.data()), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaSnapshotClose(s), RDVE_E_HANDLE);

    RDVE_REVERSE rev = rdVEMediaReverseCreate();
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rdVEMediaSnapshotBGRA(rev, 1, 0, 16, 16, buf.data()), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaSnapshotClose(rev), RDVE_E_HANDLE);
    rdVEMediaReverseClose(rev);
}

} // namespace
