// The speech and music mix: where the music repeats, and real mixes read back.
#include "speech/VECoreEditMediaTool.h"
#include "speech/ZVTTSManager.h"

#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "support/file_readback.h"
#include "support/test_paths.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each expected pair is a start and a length in seconds of speech. For 10 s of speech and 4 s of
// music the cuts are 4 + 4 + 2, the last one shortened to end with the speech; for 8 and 4 they
// end exactly, with no empty third cut. A music length of zero or below, or no speech, must give
// an empty list.
TEST(TTSMix, MusicRepeatsBackToBackUntilTheSpeechEnds) {
    struct Case {
        double speech, music;
        std::vector<std::pair<double, double>> cuts;
    };
    for (const Case& c : {Case{10, 4, {{0, 4}, {4, 4}, {8, 2}}}, Case{3, 4, {{0, 3}}}, Case{8, 4, {{0, 4}, {4, 4}}},
                          Case{10, 0, {}}, Case{10, -1, {}}, Case{0, 4, {}}}) {
        std::vector<std::pair<double, double>> got;
        for (const auto& cut : VECoreEditMediaTool::musicRepetition(c.speech, c.music)) {
            got.emplace_back(cut.start, cut.length);
        }
        EXPECT_EQ(got, c.cuts) << c.speech << " / " << c.music;
    }
    // The mix gets "_B" between the base name and the extension, in the same folder, so it lands
    // beside the speech file and does not replace it.
    EXPECT_EQ(VECoreEditMediaTool::mixOutputPath(QStringLiteral("/a/b/Hello_20240101_120000.mp3")),
              QStringLiteral("/a/b/Hello_20240101_120000_B.mp3"));
}

struct MixRun {
    // The starting text differs from an empty path, so a completion that reports an empty path can
    // be told from one that never came.
    QString path = QStringLiteral("unset");
    int calls = 0;
    std::vector<double> progress;
    void run(VECoreEditMediaTool& tool, const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music) {
        tool.synthesisSpeakAudio(
            speak, music, [this](double p) { progress.push_back(p); },
            [this](const QString& p) {
                path = p;
                ++calls;
            });
        // Returns at the first completion or after 30 seconds, whichever comes first. A timeout is
        // not reported here: it shows in the caller's checks, as calls stays 0 and path stays
        // "unset".
        zv::Dispatch::runMainLoopUntil([this] { return calls > 0; }, 30000);
    }
};

class TTSMixFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto voices = ZVTTSManager::installedVoices(QStringLiteral("en"));
        ASSERT_FALSE(voices.empty());
        speak.speakText = QStringLiteral("The quick brown fox jumps over the lazy dog.");
        speak.language = voices.front().language;
        speak.volume = 1;
        speak.rate = 0.5;
        // The model has to carry the path that the synthesis returns, not the one passed in, which
        // has no extension.
        speak.writedFilePath = ZVTTSManager().writeSpeakModelSync(speak, QString::fromStdString(dir.file("speech")));
        ASSERT_FALSE(speak.writedFilePath.isEmpty());
        speechLength = zvtest::readFileInfo(speak.writedFilePath.toStdString()).audioDuration;
        // The tests need speech clearly longer than the 0.7 s tone, so that the tone has to
        // repeat, and long enough to measure a stretch just before its end.
        ASSERT_GT(speechLength, 1.0);
    }
    zvtest::TempDir dir;
    ZVTTSSpeakModel speak;
    double speechLength = 0;
};

TEST_F(TTSMixFiles, MusicUnderTheSpeechMakesAnMp3OfTheSpeechsLength) {
    const std::string tone = dir.file("music.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 440, 0.7)); // shorter than the speech: it repeats
    ZVTTSMusicModel music;
    music.localUrl = QString::fromStdString(tone);
    music.volume = 0.5;
    VECoreEditMediaTool tool;
    MixRun r;
    r.run(tool, speak, music);
    ASSERT_EQ(r.calls, 1);
    ASSERT_EQ(r.path, VECoreEditMediaTool::mixOutputPath(speak.writedFilePath));
    const zvtest::FileInfo info = zvtest::readFileInfo(r.path.toStdString());
    ASSERT_TRUE(info.hasAudio);
    EXPECT_NEAR(info.audioDuration, speechLength, 0.25);
    // The music sounds in the last stretch too, where it is its third copy.
    EXPECT_GT(zvtest::rmsBetween(r.path.toStdString(), speechLength - 0.3, speechLength - 0.1), 0.02);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_LE(r.progress.back(), 1.0);
}

TEST_F(TTSMixFiles, WithoutMusicOrWithUnreadableMusic) {
    VECoreEditMediaTool tool;
    MixRun none;
    none.run(tool, speak, std::nullopt);
    EXPECT_EQ(none.path, speak.writedFilePath); // the speech itself, nothing exported

    ZVTTSMusicModel noFile; // the no-music entry
    MixRun empty;
    empty.run(tool, speak, noFile);
    EXPECT_EQ(empty.path, speak.writedFilePath);

    // A music path that does not hold sound (a failed download) is left out; the mix ends.
    ZVTTSMusicModel broken;
    broken.localUrl = QString::fromStdString(dir.file("missing.mp3"));
    broken.volume = 0.3;
    MixRun r;
    r.run(tool, speak, broken);
    ASSERT_EQ(r.calls, 1);
    ASSERT_FALSE(r.path.isEmpty());
    EXPECT_NEAR(zvtest::readFileInfo(r.path.toStdString()).audioDuration, speechLength, 0.25);

    // No speech: nothing to mix.
    ZVTTSSpeakModel silent;
    ZVTTSMusicModel music;
    music.localUrl = QString::fromStdString(dir.file("music2.wav"));
    // The music is a real, readable tone, so the empty result below can come only from the missing
    // speech. The completion must still arrive once, or a caller waiting for it would never go on.
    ASSERT_TRUE(zvtest::makeTone(music.localUrl.toStdString(), 440, 0.5));
    MixRun nothing;
    nothing.run(tool, silent, music);
    EXPECT_EQ(nothing.calls, 1);
    EXPECT_EQ(nothing.path, QString());
}

} // namespace
