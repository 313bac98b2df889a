// Reverse encoding on generated clips whose frame n shows luma n * step and whose sound is a tone
// in the first second only, so both directions can be read back from the output.

#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include "probe.h"
#include "rdve.h"
#include "reverse.h"
#include "snapshot.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether the encoder's temporary (".zvedit-tmp-…zvpart") still stands beside `out`.
bool partialBeside(const std::string& out) {
    // Looks only in the output's own directory, which has to exist: the iterator throws otherwise.
    for (const auto& entry : fs::directory_iterator(fs::path(out).parent_path())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a starts-with test. The output's file name must also occur in
        // the entry, so a temporary belonging to another output in the shared directory does not
        // count.
        if (name.rfind(".zvedit-tmp-", 0) == 0 && name.find(fs::path(out).filename().string()) != std::string::npos) {
            return true;
        }
    }
    return false;
}


// With 60 frames the luma runs up to 59 * 4 = 236, one above video white. That grey clips to 255,
// which frameOfGrey still turns into 235 / 4 = 58.75, rounded to 59. A larger step or more frames
// would make the last ones look alike.
constexpr int kStep = 4;
constexpr int kFrames = 60; // 2.4 s at 25 fps

// Frames 0 to 4 have luma up to 16 and all show black: black reads as frame 0.
int frameOfGrey(int grey) {
    // Undoes the stretch from video range (16 to 235) to full range. Frame 10 has luma 40 and
    // shows as grey 28; 28 * 219 / 255 + 16 = 40.05, and divided by 4 that rounds to 10.
    // Neighbouring frames lie about 4.7 greys apart, so an encoding error of two greys is
    // harmless.
    return grey == 0 ? 0 : int(std::lround((grey * 219.0 / 255.0 + 16) / kStep));
}

// The frame index shown at time t of a clip (centre pixel's grey).
int frameAt(const std::string& clip, int64_t t) {
    // Failure to open or read gives -1, which no expected frame number equals.
    auto r = zv::engine::SnapshotReader::open(clip.c_str());
    if (!r)
        return -1;
    std::vector<uint8_t> buf(32 * 24 * 4);
    if (r->bgra(1, t, 32, 24, buf.data()) <= 0)
        return -1;
    // Green byte of the centre pixel at row 12, column 16 of the 32x24 picture.
    return frameOfGrey(buf[(12 * 32 + 16) * 4 + 1]);
}

// The source clip is made once and shared by all tests of the suite. Tests must leave it unchanged
// and use output names of their own, since the directory is shared too.
class ReverseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new zvtest::TempDir();
        clip = dir->file("indexed_tone.mp4");
        // Key frames every 25 frames with B-frames; a 440 Hz tone during the first second only.
        zvtest::IndexedSpec spec;
        spec.frames = kFrames;
        spec.step = kStep;
        // Sixty frames make groups starting at 0, 25 and 50, the last one only ten frames long.
        spec.gop = 25;
        spec.audio = "'if(lt(t,1),0.5*sin(2*PI*440*t),0)':s=44100:c=stereo:d=2.4";
        ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static zvtest::TempDir* dir;
    static std::string clip;
};
zvtest::TempDir* ReverseTest::dir = nullptr;
std::string ReverseTest::clip;

TEST_F(ReverseTest, PictureAndSoundReversedWithTheSameLength) {
    std::string out = dir->file("reversed.mp4");
    RDVE_REVERSE r = rdVEMediaReverseCreate();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(rdVEMediaReverseSetInputFile(r, clip.c_str()), RDVE_OK);
    ASSERT_EQ(rdVEMediaReverseSetOutputPath(r, out.c_str()), RDVE_OK);
    EXPECT_EQ(rdVEMediaReverseGetProgress(r), 0.0);

    // Progress polled from another thread stays below 99 until the file is complete (100 is set
    // just before Encode returns, so a poll can see it before the caller does).
    std::atomic<bool> returned{false};
    std::atomic<double> maxBefore{0};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!returned.load()) {
            double p = rdVEMediaReverseGetProgress(r);
            // `returned` is read again because the encode may have ended since the progress was
            // fetched. A value of 99 or more is excused only when the output stands under its
            // final name with no temporary beside it; any earlier one lands in maxBefore and fails
            // the check below.
            if (!returned.load() && !(p >= 99.0 && fs::exists(out) && !partialBeside(out)))
                maxBefore = std::max(maxBefore.load(), p);
            ++polls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int32_t result = rdVEMediaReverseEncode(r);
    returned = true;
    // The join comes before the close, so the poller never asks a closed handle.
    poller.join();
    EXPECT_EQ(result, RDVE_OK);
    EXPECT_LT(maxBefore.load(), 99.0);
    EXPECT_EQ(rdVEMediaReverseGetProgress(r), 100.0);
    EXPECT_EQ(rdVEMediaReverseStop(r), RDVE_OK); // harmless after the end
    EXPECT_EQ(rdVEMediaReverseClose(r), RDVE_OK);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_FALSE(partialBeside(out));

    // First frame = the input's last, and so on backwards.
    EXPECT_EQ(frameAt(out, 1), kFrames - 1);
    // A frame lasts 40000 us, and the extra 1000 puts the time inside the frame instead of on its
    // edge. Output frame k shows input frame 59 - k, so k = 10 shows 49.
    EXPECT_EQ(frameAt(out, 40000 * 10 + 1000), kFrames - 11);
    EXPECT_EQ(frameAt(out, 40000 * 34 + 1000), kFrames - 35);
    EXPECT_EQ(frameAt(out, 40000 * (kFrames - 1) + 1000), 0);

    zv::engine::ProbeInfo in, rev;
    ASSERT_EQ(zv::engine::probeMedia(clip.c_str(), in), RDVE_OK);
    ASSERT_EQ(zv::engine::probeMedia(out.c_str(), rev), RDVE_OK);
    EXPECT_NEAR(double(rev.durationUs), double(in.durationUs), 40000);
    EXPECT_EQ(rev.video.width, 320);
    EXPECT_NEAR(rev.video.fps, 25.0, 0.01);
    EXPECT_EQ(rev.audio.channels, 2);

    // The tone moved from the first second to the last.
    EXPECT_LT(zvtest::rmsBetween(out, 0.1, 1.3), 0.01);
    // Mirrored in 2.4 s, the tone from 0 to 1 s lands at 1.4 to 2.4 s. Both windows keep 0.1 s
    // clear of that edge. A sine of amplitude 0.5 has an RMS of about 0.35, well above the limit.
    EXPECT_GT(zvtest::rmsBetween(out, 1.5, 2.3), 0.2);
}

TEST_F(ReverseTest, SmallFrameBudgetSplitsGroupsAndStaysExact) {
    std::string out = dir->file("budget.mp4");
    zv::engine::ReverseEncoder e;
    // A 4:2:0 picture takes 1.5 bytes per pixel: 320 * 240 * 1.5 = 115200 bytes, times seven. A
    // group of 25 frames therefore cannot be held whole.
    e.setFrameBudgetBytes(size_t(320) * 240 * 3 / 2 * 7); // seven frames at a time
    ASSERT_EQ(e.setInputFile(clip.c_str()), RDVE_OK);
    ASSERT_EQ(e.setOutputPath(out.c_str()), RDVE_OK);
    ASSERT_EQ(e.encode(), RDVE_OK);
    EXPECT_LE(e.stats().maxFramesHeld, 7);
    // Sixty frames at no more than seven each need at least nine chunks (60 / 7 = 8.6).
    EXPECT_GE(e.stats().videoChunks, 9);
    EXPECT_EQ(e.stats().framesWritten, kFrames);
    // With seven frames held at most, the first join between chunks comes no later than output
    // frame 7, so a repeated or lost frame there would shift the numbers read after it.
    for (int k : {0, 3, 6, 7, 8, 24, 25, 26, 40, 59})
        EXPECT_EQ(frameAt(out, 40000 * k + 1000), kFrames - 1 - k) << "output frame " << k;
    EXPECT_EQ(e.encode(), RDVE_E_STATE); // one run per encoder
}

TEST_F(ReverseTest, PictureOnlyAndSoundOnlyInputs) {
    std::string silent = dir->file("silent.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(silent, 30, 25, 160, 120, kStep));
    std::string wav = dir->file("tone_then_silence.wav");
    ASSERT_TRUE(
        zvtest::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc='if(lt(t,0.5),0.5*sin(2*PI*300*t),0)':s=48000:d=1.5", wav}));
    std::string outV = dir->file("silent_rev.mp4"), outA = dir->file("tone_rev.mp4");
    for (auto [in, out] : {std::pair{silent, outV}, std::pair{wav, outA}}) {
        zv::engine::ReverseEncoder e;
        e.setInputFile(in.c_str());
        e.setOutputPath(out.c_str());
        ASSERT_EQ(e.encode(), RDVE_OK) << in;
    }
    zv::engine::ProbeInfo v, a;
    ASSERT_EQ(zv::engine::probeMedia(outV.c_str(), v), RDVE_OK);
    EXPECT_EQ(v.audio.channels, 0);
    EXPECT_NEAR(double(v.durationUs), 1200000.0, 40000.0);
    // Thirty frames: output frame 0 shows input 29, and output frame 20 shows 9.
    EXPECT_EQ(frameAt(outV, 1), 29);
    EXPECT_EQ(frameAt(outV, 40000 * 20 + 1000), 9);
    ASSERT_EQ(zv::engine::probeMedia(outA.c_str(), a), RDVE_OK);
    EXPECT_EQ(a.video.width, 0);
    EXPECT_EQ(a.audio.sampleRate, 48000);
    EXPECT_NEAR(double(a.durationUs), 1500000.0, 40000.0);
    // The tone filled the first 0.5 s of 1.5 s, so reversed it starts at 1.0 s; the windows stay
    // 50 ms away from that point.
    EXPECT_LT(zvtest::rmsBetween(outA, 0.05, 0.95), 0.01);
    EXPECT_GT(zvtest::rmsBetween(outA, 1.05, 1.45), 0.2);
}

TEST_F(ReverseTest, StopAndCloseMidWayLeaveNoFile) {
    std::string longClip = dir->file("long.mp4");
    zvtest::VideoSpec spec;
    spec.width = 640;
    spec.height = 360;
    // Long enough for the encode to be still at work when the loop below first sees progress.
    spec.seconds = 12;
    spec.toneHz = 300;
    spec.color = "0x336699";
    ASSERT_TRUE(zvtest::makeColorVideo(longClip, spec));

    for (bool viaClose : {false, true}) {
        std::string out = dir->file(viaClose ? "closed.mp4" : "stopped.mp4");
        RDVE_REVERSE r = rdVEMediaReverseCreate();
        rdVEMediaReverseSetInputFile(r, longClip.c_str());
        rdVEMediaReverseSetOutputPath(r, out.c_str());
        // 99 is not a result the test expects, so the 0 checked later must come from the encode
        // itself.
        std::atomic<int32_t> result{99};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = rdVEMediaReverseEncode(r);
            done = true;
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
        // Waits for real progress, so that the stop or close hits a running encode; the time limit
        // keeps a stuck one from looping here forever.
        while (rdVEMediaReverseGetProgress(r) <= 0 && !done && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(done.load()) << "the encode should still be running";
        if (!viaClose) {
            EXPECT_EQ(rdVEMediaReverseStop(r), RDVE_OK);
            worker.join();
            // Read before the close, because a closed handle reports 0 and would pass in any case.
            EXPECT_LT(rdVEMediaReverseGetProgress(r), 100.0) << "the stop let the encode run to its end";
        }
        EXPECT_EQ(rdVEMediaReverseClose(r), RDVE_OK); // never waits for the encode
        // Here the close happened while the worker was still inside Encode, so `result` holds its
        // value only after this join.
        if (viaClose)
            worker.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(partialBeside(out));
        EXPECT_EQ(rdVEMediaReverseGetProgress(r), 0.0); // stale handle
    }

    // A stop before the encode starts: the encode does nothing.
    std::string never = dir->file("never.mp4");
    RDVE_REVERSE r = rdVEMediaReverseCreate();
    rdVEMediaReverseSetInputFile(r, longClip.c_str());
    rdVEMediaReverseSetOutputPath(r, never.c_str());
    // The handle remembers the stop although nothing is running yet.
    rdVEMediaReverseStop(r);
    EXPECT_EQ(rdVEMediaReverseEncode(r), 0);
    EXPECT_FALSE(fs::exists(never));
    rdVEMediaReverseClose(r);
}

TEST_F(ReverseTest, BadInputFailsCleanly) {
    std::string text = dir->file("story.mp4");
    ASSERT_TRUE(zvtest::writeBytes(text, "once upon a time there was no video in this file\n"));
    std::string cut = dir->file("cut.mp4");
    fs::copy_file(clip, cut);
    fs::resize_file(cut, fs::file_size(clip) / 3);
    for (const std::string& in : {text, cut, dir->file("missing.mp4")}) {
        std::string out = dir->file("bad_out.mp4");
        RDVE_REVERSE r = rdVEMediaReverseCreate();
        rdVEMediaReverseSetInputFile(r, in.c_str());
        rdVEMediaReverseSetOutputPath(r, out.c_str());
        EXPECT_LT(rdVEMediaReverseEncode(r), 0) << in;
        // Values from 99 up are kept for a finished file, so a failed run must stay below.
        EXPECT_LT(rdVEMediaReverseGetProgress(r), 99.0);
        EXPECT_FALSE(fs::exists(out)) << in;
        EXPECT_FALSE(partialBeside(out)) << in;
        rdVEMediaReverseClose(r);
    }
    // No paths, or the input as its own output.
    RDVE_REVERSE r = rdVEMediaReverseCreate();
    EXPECT_LT(rdVEMediaReverseEncode(r), 0);
    rdVEMediaReverseClose(r);
    r = rdVEMediaReverseCreate();
    rdVEMediaReverseSetInputFile(r, clip.c_str());
    // The encode has to refuse this before writing anything: the clip is the shared source of the
    // whole suite.
    rdVEMediaReverseSetOutputPath(r, clip.c_str());
    EXPECT_LT(rdVEMediaReverseEncode(r), 0);
    zv::engine::ProbeInfo still;
    EXPECT_EQ(zv::engine::probeMedia(clip.c_str(), still), RDVE_OK); // untouched
    rdVEMediaReverseClose(r);
}

TEST_F(ReverseTest, NullAndStaleHandles) {
    RDVE_REVERSE r = rdVEMediaReverseCreate();
    ASSERT_NE(r, nullptr);
    // r keeps the value of the closed handle and serves as the stale one in the loop.
    ASSERT_EQ(rdVEMediaReverseClose(r), RDVE_OK);
    for (RDVE_REVERSE h : {RDVE_REVERSE(nullptr), r}) {
        EXPECT_EQ(rdVEMediaReverseSetInputFile(h, clip.c_str()), RDVE_E_HANDLE);
        EXPECT_EQ(rdVEMediaReverseSetOutputPath(h, "/tmp/x.mp4"), RDVE_E_HANDLE);
        EXPECT_EQ(rdVEMediaReverseEncode(h), RDVE_E_HANDLE);
        // Progress is a plain number with no room for an error code, so a bad handle reads as 0.
        EXPECT_EQ(rdVEMediaReverseGetProgress(h), 0.0);
        EXPECT_EQ(rdVEMediaReverseStop(h), RDVE_E_HANDLE);
        EXPECT_EQ(rdVEMediaReverseClose(h), RDVE_E_HANDLE);
    }
    // A snapshot handle is not a reverse encoder.
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(clip.c_str());
    ASSERT_NE(s, nullptr);
    // Both handle kinds are accepted by the compiler here, so only the check at run time can tell
    // them apart.
    EXPECT_EQ(rdVEMediaReverseEncode(s), RDVE_E_HANDLE);
    EXPECT_EQ(rdVEMediaReverseClose(s), RDVE_E_HANDLE);
    // Success here shows that the refused close above left the snapshot open.
    EXPECT_EQ(rdVEMediaSnapshotClose(s), RDVE_OK);
}

} // namespace
