// The in-process stand-in for "ffmpeg -i in -vn -ar 22050 -y out".

#include "fixtures/media_fixtures.h"
#include "media_readback.h"
#include "support/test_paths.h"

#include "probe.h"
#include "rdve.h"
#include "rdve_convert.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own dir and
// file names cannot clash between tests.
class ConvertTest : public ::testing::Test {
protected:
    zvtest::TempDir dir;
};

TEST_F(ConvertTest, WavAndMp4Become22050HzMp3) {
    std::string wav = dir.file("speech 1; rm -rf $HOME.wav"); // blanks and shell characters are just a name
    // Stereo at 44.1 kHz, so the 22050 Hz read back below can only come from resampling, while the
    // two channels have to survive it.
    ASSERT_TRUE(zvtest::makeTone(wav, 1000, 1.5, 44100, 2));
    std::string clip = dir.file("clip.mp4");
    zvtest::VideoSpec spec;
    spec.seconds = 2;
    spec.toneHz = 500;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));

    struct Case {
        std::string in;
        double seconds;
        double hz;
    };
    for (const Case& c : {Case{wav, 1.5, 1000}, Case{clip, 2.0, 500}}) {
        // Swaps the three-letter extension and keeps the dot: clip.mp4 gives clip.mp3. An input
        // whose extension has another length would break this.
        std::string out = c.in.substr(0, c.in.size() - 3) + "mp3";
        ASSERT_EQ(zvConvertAudioToMp3_22050(c.in.c_str(), out.c_str()), 0) << c.in;
        zv::engine::ProbeInfo info;
        ASSERT_EQ(zv::engine::probeMedia(out.c_str(), info), RDVE_OK);
        EXPECT_EQ(info.audio.codec, "mp3");
        EXPECT_EQ(info.audio.sampleRate, 22050);
        EXPECT_EQ(info.audio.channels, 2);
        EXPECT_EQ(info.video.width, 0) << "no picture stream";
        EXPECT_EQ(info.streams, 1);
        auto pcm = zvtest::decodeMono(out, out + ".f32", 22050);
        // 0.06 s is 1323 samples, a little over two MP3 frames of 576 at this rate, which leaves
        // room for the codec's padding.
        EXPECT_NEAR(double(pcm.size()) / 22050.0, c.seconds, 0.06);
        EXPECT_NEAR(zvtest::toneFrequency(pcm, 22050), c.hz, 5.0);
    }
}

TEST_F(ConvertTest, MonoStaysMonoAndAnExistingOutputIsReplaced) {
    std::string wav = dir.file("mono.wav");
    ASSERT_TRUE(zvtest::makeTone(wav, 440, 1.0, 48000, 1));
    std::string out = dir.file("mono.mp3");
    // The old contents are not audio, so the probe below succeeds only if the conversion really
    // replaced them.
    ASSERT_TRUE(zvtest::writeBytes(out, "old contents"));
    ASSERT_EQ(zvConvertAudioToMp3_22050(wav.c_str(), out.c_str()), 0);
    zv::engine::ProbeInfo info;
    ASSERT_EQ(zv::engine::probeMedia(out.c_str(), info), RDVE_OK);
    EXPECT_EQ(info.audio.channels, 1);
    EXPECT_EQ(info.audio.sampleRate, 22050);
}

TEST_F(ConvertTest, BadInputGivesNonZeroAndNoFile) {
    std::string text = dir.file("notes.wav");
    ASSERT_TRUE(zvtest::writeBytes(text, "just words\n"));
    std::string silentClip = dir.file("picture_only.mp4");
    zvtest::VideoSpec spec;
    spec.seconds = 1;
    ASSERT_TRUE(zvtest::makeColorVideo(silentClip, spec));
    // Three ways to have no sound: no file, a file that is not media, and a clip with pictures
    // only. They share one output name, so a file left by one would also fail the next.
    for (const std::string& in : {dir.file("missing.wav"), text, silentClip}) {
        std::string out = dir.file("result.mp3");
        EXPECT_NE(zvConvertAudioToMp3_22050(in.c_str(), out.c_str()), 0) << in;
        EXPECT_FALSE(fs::exists(out)) << in;
    }
    std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 440, 0.5));
    // The input is good here, so the failure can only come from the output folder.
    EXPECT_NE(zvConvertAudioToMp3_22050(tone.c_str(), dir.file("no/such/dir/out.mp3").c_str()), 0);
    EXPECT_NE(zvConvertAudioToMp3_22050(nullptr, dir.file("x.mp3").c_str()), 0);
    EXPECT_NE(zvConvertAudioToMp3_22050(tone.c_str(), nullptr), 0);
    EXPECT_NE(zvConvertAudioToMp3_22050("", ""), 0);
    EXPECT_FALSE(fs::exists(dir.file("x.mp3")));
}

} // namespace
