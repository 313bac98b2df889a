// The recogniser: sentence merging, the refusal of a language without a model, and a real
// recording recognised with Debian's English model.
#include "speech/ZVASRTool.h"

#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks ZVASRTool from three sides: joining timed segments into sentences, finding a model folder
// for a locale, and recognising speech in a file. The merge test works on literal values alone,
// while the other two expect an English model on the machine, and the last also opens this
// recording. Recognition takes a file path and answers with a bool, a vector of timed sentences
// and an error text.
const char* const kRecording = "/usr/share/pocketsphinx/test/data/goforward.raw"; // "go forward ten meters"

TEST(ASRMerge, TouchingSegmentsMakeOneSentence) {
    using S = ZVASRTool::Segment;
    // "a" ends at 0 + 0.5, just where "b" starts, so they join and last 0.5 + 0.25 = 0.75. "c"
    // starts at 1.0, after that end, and stands alone.
    auto merged = ZVASRTool::mergeSegments({S{"a", 0, 0.5}, S{"b", 0.5, 0.25}, S{"c", 1.0, 0.2}}, QString());
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].textContent, "ab");
    EXPECT_DOUBLE_EQ(merged[0].startTime, 0);
    EXPECT_DOUBLE_EQ(merged[0].duration, 0.75);
    EXPECT_EQ(merged[1].textContent, "c");
    EXPECT_DOUBLE_EQ(merged[1].startTime, 1.0);

    // A 1-ms gap starts a new sentence; a chain of centisecond frames still touches.
    merged =
        ZVASRTool::mergeSegments({S{"go", 0.46, 0.18}, S{"on", 0.64, 0.53}, S{"now", 1.171, 0.2}}, QStringLiteral(" "));
    // 0.46 + 0.18 meets 0.64, and 0.64 + 0.53 ends at 1.17, 0.001 before "now". Such sums may be
    // off in their last bits, so the merge has to forgive rounding yet still see a millisecond.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].textContent, "go on");
    EXPECT_EQ(merged[1].textContent, "now");
    EXPECT_EQ(ZVASRTool::mergeSegments({S{"one", 2, 1}}, QString()).size(), 1u);
    EXPECT_TRUE(ZVASRTool::mergeSegments({}, QString()).empty());
}

TEST(ASRModels, ALanguageWithoutAModelIsRefusedByName) {
    EXPECT_FALSE(ZVASRTool::modelFolderForLocale(QStringLiteral("en")).isEmpty());
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    for (const char* locale : {"zh-Hans", "ja", "ko"}) {
        if (!ZVASRTool::modelFolderForLocale(QString::fromLatin1(locale)).isEmpty()) {
            continue; // installed here after all
        }
        // The stale entry makes the emptiness check below mean something: a refusal has to clear
        // the caller's vector.
        std::vector<ZVASRTextModel> out{{QStringLiteral("stale"), 0, 1}};
        QString error;
        EXPECT_FALSE(
            ZVASRTool::recognitionTask(QString::fromLatin1(kRecording), QString::fromLatin1(locale), &out, &error));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(error.contains(QLatin1String("pocketsphinx"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("/usr/share/pocketsphinx/model/"))) << error.toStdString();
    }
}

TEST(ASRRecognise, ARealRecordingGivesItsWordsAtTheirTimes) {
    zvtest::TempDir dir;
    // The raw recording (16 kHz mono) wrapped as a WAV file, as a user's clip would be.
    QFile raw(QString::fromLatin1(kRecording));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray pcm = raw.readAll();
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // 36 counts what follows the size field before the samples: 4 for "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header. 32000 is 16000 samples of 2 bytes each second.
    QByteArray wav = "RIFF" + u32(36 + quint32(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
                     u32(32000) + u16(2) + u16(16) + "data" + u32(quint32(pcm.size())) + pcm;
    const QString path = QString::fromStdString(dir.file("goforward.wav"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wav);
    out.close();

    std::vector<ZVASRTextModel> sentences;
    QString error;
    ASSERT_TRUE(ZVASRTool::recognitionTask(path, QStringLiteral("en"), &sentences, &error)) << error.toStdString();
    ASSERT_FALSE(sentences.empty());
    QString all;
    for (const auto& s : sentences) {
        all += s.textContent + QLatin1Char(' ');
        EXPECT_GE(s.startTime, 0.2);
        // Bytes divided by 32000 give the clip's length in seconds; 0.01 leaves room for one
        // centisecond frame.
        EXPECT_LE(s.startTime + s.duration, pcm.size() / 32000.0 + 0.01);
    }
    for (const char* word : {"go", "forward", "ten", "meters"}) {
        EXPECT_TRUE(all.contains(QLatin1String(word))) << all.toStdString();
    }

    // A file without sound is an error, not an empty result.
    const std::string silentVideo = dir.file("picture.png");
    ASSERT_TRUE(zvtest::makeColorImage(silentVideo, "red", 32, 32));
    EXPECT_FALSE(
        ZVASRTool::recognitionTask(QString::fromStdString(silentVideo), QStringLiteral("en"), &sentences, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
