// Probing real files made at run time: clips, pictures, sounds with and without cover art,
// stickers, rotated clips, and files that only pretend to be media.

#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include "probe.h"
#include "rdve.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <tuple>
#include <gtest/gtest.h>

namespace {

// One rdVEGetMediaInfoLite call's return value together with its three outputs. All of it starts
// at zero, so a field the call leaves alone reads as 0, which is what the picture and sound-only
// tests compare with.
struct Probed {
    int32_t result = 0;
    int64_t durationUs = 0;
    RDVE_AUDIO_INFO audio{};
    RDVE_VIDEO_INFO video{};
};

// Does not judge the result itself: callers assert result > 0 before they trust the other fields.
Probed probe(const std::string& path) {
    Probed p;
    p.result = rdVEGetMediaInfoLite(path.c_str(), &p.durationUs, &p.audio, &p.video);
    return p;
}

// gtest builds a new fixture object for each test, so each has its own TempDir and file names such
// as clip.mp4 can repeat between tests.
class ProbeTest : public ::testing::Test {
protected:
    zvtest::TempDir dir;
};

TEST_F(ProbeTest, VideoWithSound) {
    std::string clip = dir.file("clip.mp4");
    zvtest::VideoSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = 25;
    spec.seconds = 2;
    spec.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));

    Probed p = probe(clip);
    ASSERT_GT(p.result, 0);
    // The 60 ms of slack is one and a half frames at 25 fps; sound is coded in whole AAC frames,
    // so a container's length need not be exactly 2 s.
    EXPECT_NEAR(p.durationUs, 2000000, 60000);
    EXPECT_STREQ(p.video.codecName, "h264");
    EXPECT_EQ(p.video.width, 320);
    EXPECT_EQ(p.video.height, 240);
    EXPECT_NEAR(p.video.fps, 25.0, 0.01);
    EXPECT_NEAR(p.video.dar, 4.0 / 3.0, 0.001);
    EXPECT_GT(p.video.bitRate, 0);
    EXPECT_STREQ(p.audio.codecName, "aac");
    EXPECT_EQ(p.audio.channels, 2);
    EXPECT_EQ(p.audio.sampleRate, 44100);
    EXPECT_GT(p.audio.bitRate, 0);
}

TEST_F(ProbeTest, PicturesReportTheirSizeAndNoDuration) {
    // The still GIF belongs in this list: a GIF with several frames must probe as a clip in a
    // later test, so the extension alone cannot decide the answer.
    for (const char* ext : {".png", ".jpg", ".bmp", ".gif", ".tiff"}) {
        std::string pic = dir.file(std::string("pic") + ext);
        ASSERT_TRUE(zvtest::makeColorImage(pic, "green", 64, 48)) << ext;
        Probed p = probe(pic);
        ASSERT_GT(p.result, 0) << ext;
        EXPECT_EQ(p.video.width, 64) << ext;
        EXPECT_EQ(p.video.height, 48) << ext;
        EXPECT_EQ(p.durationUs, 0) << ext;
        EXPECT_EQ(p.video.fps, 0.0) << ext;
        EXPECT_EQ(p.audio.channels, 0) << ext;
    }
}

TEST_F(ProbeTest, SoundAloneAndWithCoverArt) {
    std::string wav = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(wav, 1000, 1.5));
    Probed w = probe(wav);
    ASSERT_GT(w.result, 0);
    EXPECT_EQ(w.audio.channels, 2);
    EXPECT_STREQ(w.audio.codecName, "pcm_s16le");
    EXPECT_EQ(w.video.width, 0);
    // PCM has no codec frames to fill up, so the slack is tighter here than for the MP3 below.
    EXPECT_NEAR(w.durationUs, 1500000, 20000);

    std::string mp3 = dir.file("tone.mp3");
    std::string cover = dir.file("cover.png");
    std::string withCover = dir.file("song.mp3");
    ASSERT_TRUE(zvtest::makeTone(mp3, 440, 2.0));
    ASSERT_TRUE(zvtest::makeColorImage(cover, "yellow", 120, 90));
    // The two maps take the sound from the first input and the picture from the second, "-c copy"
    // keeps both streams as they are, and attached_pic marks the picture as a cover instead of a
    // video track.
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", mp3, "-i", cover, "-map", "0", "-map", "1", "-c", "copy", "-id3v2_version",
                                   "3", "-disposition:v", "attached_pic", withCover}));
    Probed m = probe(withCover);
    ASSERT_GT(m.result, 0);
    EXPECT_EQ(m.audio.channels, 2);
    EXPECT_STREQ(m.audio.codecName, "mp3");
    // The cover's size is reported as the video size, so a width above 0 does not by itself mean a
    // moving picture; the rate of 0 below tells the two apart.
    EXPECT_EQ(m.video.width, 120);
    EXPECT_EQ(m.video.height, 90);
    EXPECT_EQ(m.video.fps, 0.0);
    EXPECT_NEAR(m.durationUs, 2000000, 80000);
}

TEST_F(ProbeTest, StickersWebmAndMov) {
    std::string webm = dir.file("sticker.webm");
    zvtest::VideoSpec spec;
    spec.codec = "libvpx-vp9";
    spec.seconds = 1;
    spec.width = 200;
    spec.height = 200;
    ASSERT_TRUE(zvtest::makeColorVideo(webm, spec));
    Probed p = probe(webm);
    ASSERT_GT(p.result, 0);
    EXPECT_STREQ(p.video.codecName, "vp9");
    EXPECT_EQ(p.video.width, 200);
    // The spec never sets a rate, so this relies on VideoSpec's default of 25 fps.
    EXPECT_NEAR(p.video.fps, 25.0, 0.01);
    EXPECT_NEAR(p.durationUs, 1000000, 60000);

    std::string mov = dir.file("clip.mov");
    // The spec is reused: the length of 1 s carries over, only codec and size change.
    spec.codec = "libx264";
    spec.width = 640;
    spec.height = 360;
    ASSERT_TRUE(zvtest::makeColorVideo(mov, spec));
    Probed q = probe(mov);
    ASSERT_GT(q.result, 0);
    EXPECT_EQ(q.video.width, 640);
    EXPECT_NEAR(q.video.dar, 16.0 / 9.0, 0.001);
}

TEST_F(ProbeTest, RotationGivesDisplayOrientation) {
    std::string plain = dir.file("plain.mp4");
    std::string rotated = dir.file("rotated.mp4");
    zvtest::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.seconds = 1;
    ASSERT_TRUE(zvtest::makeColorVideo(plain, spec));
    // Stream copy leaves the coded pictures at 320x180; only the rotation information is added.
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated}));

    zv::engine::ProbeInfo info;
    ASSERT_EQ(zv::engine::probeMedia(rotated.c_str(), info), RDVE_OK);
    // This FFmpeg stores the tag "rotate=90" as a display matrix that its own player turns a
    // quarter counter-clockwise, i.e. 270 degrees clockwise.
    EXPECT_EQ(info.video.rotation, 270);
    // ProbeInfo keeps the size as coded next to the rotation, while the public call further down
    // reports the size as displayed.
    EXPECT_EQ(info.video.codedWidth, 320);
    Probed p = probe(rotated);
    ASSERT_GT(p.result, 0);
    // A quarter turn swaps the sides: 320x180 becomes 180x320, and the display ratio 0.5625
    // instead of 1.78.
    EXPECT_EQ(p.video.width, 180);
    EXPECT_EQ(p.video.height, 320);
    EXPECT_NEAR(p.video.dar, 180.0 / 320.0, 0.001);
}

TEST_F(ProbeTest, NonMediaFailsAndLeavesOutputsAlone) {
    std::string clip = dir.file("good.mp4");
    zvtest::VideoSpec spec;
    spec.seconds = 2;
    spec.toneHz = 440;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));

    // A copy cut in half (the index at the end is lost) and one whose index comes first but
    // whose samples are cut off.
    std::string truncated = dir.file("truncated.mp4");
    std::string fastStart = dir.file("faststart.mp4");
    std::string fastTruncated = dir.file("faststart_cut.mp4");
    auto size = std::filesystem::file_size(clip);
    std::filesystem::copy_file(clip, truncated);
    std::filesystem::resize_file(truncated, size / 2);
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", clip, "-c", "copy", "-movflags", "+faststart", fastStart}));
    std::filesystem::copy_file(fastStart, fastTruncated);
    std::filesystem::resize_file(fastTruncated, std::filesystem::file_size(fastStart) / 2);

    std::string text = dir.file("notes.mp4");
    ASSERT_TRUE(zvtest::writeBytes(text, "This is a shopping list, not a movie.\nMilk\nBread\n"));
    std::string empty = dir.file("empty.mp4");
    ASSERT_TRUE(zvtest::writeBytes(empty, ""));
    std::string noise = dir.file("noise.mov");
    std::string bytes(64 * 1024, '\0');
    // The bytes are computed from their index, so the noise is the same in every run and a failure
    // can be repeated.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    ASSERT_TRUE(zvtest::writeBytes(noise, bytes));

    // The braces copy the strings into a list that lives as long as the loop, so `bad` can refer
    // to the temporary results of dir.file too. The last entry is a directory, not a file.
    for (const std::string& bad : {text, truncated, fastTruncated, empty, noise, dir.file("missing.mp4"), dir.path()}) {
        Probed p;
        // 77 is neither a default nor a likely length, so even a reset to 0 by a failing call
        // would show.
        p.durationUs = 77;
        // With the records zeroed first, a channel count or width other than 0 afterwards means a
        // failing probe filled them in.
        std::memset(&p.audio, 0, sizeof p.audio);
        std::memset(&p.video, 0, sizeof p.video);
        p.result = rdVEGetMediaInfoLite(bad.c_str(), &p.durationUs, &p.audio, &p.video);
        EXPECT_LE(p.result, 0) << bad;
        EXPECT_EQ(p.durationUs, 77) << bad;
        EXPECT_EQ(p.audio.channels, 0) << bad;
        EXPECT_EQ(p.video.width, 0) << bad;
    }
    // The uncut file with its index in front probes well, so its cut copy fails for the lost
    // samples and not for the layout.
    EXPECT_GT(probe(fastStart).result, 0);
    // Adding, snapshots and reverse encoding give the same verdict as the probe (a named pipe
    // among them: no reader may wait for a writer).
    const std::string fifo = dir.file("pipe.mp4");
    // Mode 0600 lets this user open the pipe, so permissions are not what turns it away.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The pipe is tried only in this loop, where the calls run under a time limit; in the plain
    // loop above, an open that waits for a writer would hang the test.
    for (const std::string& bad : {fastTruncated, truncated, fifo, text}) {
        SCOPED_TRACE(bad);
        // launch::async forces a thread of its own. A deferred task would not start until get(),
        // and wait_for could not time it.
        auto verdicts = std::async(std::launch::async, [&] {
            RDVE_SCENE sc = rdVECreateScene(0, 1000000);
            const bool added = rdVESceneAddMedia(sc, bad.c_str()) != nullptr;
            rdVEDeleteScene(sc);
            RDVE_SNAPSHOT snap = rdVEMediaSnapshotOpen(bad.c_str());
            if (snap)
                rdVEMediaSnapshotClose(snap);
            RDVE_REVERSE r = rdVEMediaReverseCreate();
            rdVEMediaReverseSetInputFile(r, bad.c_str());
            rdVEMediaReverseSetOutputPath(r, dir.file("rev.mp4").c_str());
            const int32_t reversed = rdVEMediaReverseEncode(r);
            rdVEMediaReverseClose(r);
            // The snapshot may already be closed here; its handle is only compared with null.
            return std::make_tuple(probe(bad).result, added, snap != nullptr, reversed);
        });
        ASSERT_EQ(verdicts.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a reader blocks";
        const auto [probed, added, snapped, reversed] = verdicts.get();
        EXPECT_LE(probed, 0);
        EXPECT_FALSE(added);
        EXPECT_FALSE(snapped);
        // Strictly below 0, because 0 is what an encode returns when it was stopped.
        EXPECT_LT(reversed, 0);
    }
    // The counterpart to the refusals above: the same call accepts the whole file.
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    EXPECT_NE(rdVESceneAddMedia(sc, fastStart.c_str()), nullptr);
    rdVEDeleteScene(sc);
    EXPECT_LE(rdVEGetMediaInfoLite(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_LE(rdVEGetMediaInfoLite("", nullptr, nullptr, nullptr), 0);
    // Outputs are optional.
    EXPECT_GT(rdVEGetMediaInfoLite(clip.c_str(), nullptr, nullptr, nullptr), 0);
}

TEST_F(ProbeTest, AnAnimatedGifIsAClipForProbeSnapshotsAndAdding) {
    // Ten frames at 10 fps, frame n a grey of 20 n: probe, snapshots and adding agree that it
    // plays for a second.
    const std::string gif = dir.file("anim.gif");
    // Frame n lasts 100 ms, so t = 50 ms falls in frame 0 and t = 750 ms in frame 7, with luma 0
    // and 140.
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10:d=1,geq=lum='20*N':cb=128:cr=128", gif}));
    const Probed p = probe(gif);
    ASSERT_GT(p.result, 0);
    EXPECT_NEAR(p.durationUs, 1000000, 60000);
    EXPECT_NEAR(p.video.fps, 10, 0.01);
    RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(gif.c_str());
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> early(64 * 48 * 4), late(64 * 48 * 4);
    ASSERT_GT(rdVEMediaSnapshotBGRA(s, 1, 50000, 64, 48, early.data()), 0);
    ASSERT_GT(rdVEMediaSnapshotBGRA(s, 1, 750000, 64, 48, late.data()), 0);
    rdVEMediaSnapshotClose(s);
    // Green byte of the centre pixel: row 24, column 32, four bytes per pixel, gives 1568 * 4 + 1
    // = 6273. Luma 140 is a grey of about 144 and luma 0 is black, so a difference of 80 leaves
    // room for the GIF palette's rounding.
    const int at = (24 * 64 + 32) * 4 + 1;
    EXPECT_GT(int(late[at]) - int(early[at]), 80) << "the snapshot at 0.75 s shows a later frame";
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, gif.c_str());
    ASSERT_NE(m, nullptr);
    rdVEDeleteScene(sc);
}

TEST_F(ProbeTest, LongCodecNamesAreCutWithANul) {
    // A codec name longer than the record's buffer never overruns it.
    std::string wav = dir.file("f32.wav");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=f=300:d=0.5", "-c:a", "pcm_f32le", wav}));
    Probed p = probe(wav);
    ASSERT_GT(p.result, 0);
    EXPECT_LT(std::strlen(p.audio.codecName), sizeof p.audio.codecName);
    EXPECT_STREQ(p.audio.codecName, "pcm_f32le");
    // No codec of this FFmpeg has a name that long: the record's cut itself, at 63 bytes.
    for (size_t len : {size_t(62), size_t(63), size_t(64), size_t(200)}) {
        SCOPED_TRACE(len);
        RDVE_AUDIO_INFO info;
        // The buffer is filled without any NUL, so the terminator found below must have been
        // written by copyCodecName.
        std::memset(info.codecName, 'x', sizeof info.codecName);
        const std::string name(len, 'n');
        zv::engine::copyCodecName(info.codecName, name);
        // With room for 63 characters and the NUL, lengths 62, 63, 64 and 200 give 62, 63, 63 and
        // 63.
        EXPECT_EQ(std::strlen(info.codecName), std::min<size_t>(len, sizeof info.codecName - 1));
        EXPECT_EQ(std::string(info.codecName), name.substr(0, sizeof info.codecName - 1));
    }
}

} // namespace
