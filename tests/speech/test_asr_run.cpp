// Recognition on the timeline: languages and tracks, time mapping, clearing subtitles, and a real
// recording placed as a clip that comes back as subtitle clips at its time.
#include "speech/ZVASRRun.h"

#include "timeline/timeline_test_support.h"

#include "data/ZVLanguageManager.h"

#include <QCheckBox>
#include <QComboBox>

#include <QFile>

#include <gtest/gtest.h>

namespace {

const bool kPrivateFolders = tltest::usePrivateCacheAndConfig();

TEST(ASRRunTables, LanguagesAndTrackChoices) {
    const std::pair<qint64, const char*> languages[] = {
        {0, "zh-Hans"}, {1, "zh-Hant"}, {2, "en"}, {3, "ja"}, {4, "es"}, {5, "ko"}, {6, "zh-Hans"}, {-1, "zh-Hans"}};
    for (const auto& [type, locale] : languages) {
        EXPECT_EQ(ZVASRLanguageWindowController::stringFromASRLanguageType(type), QString::fromLatin1(locale)) << type;
    }
    struct Case {
        qint64 choice;
        std::set<quint64> takes;
    };
    for (const Case& c :
         {Case{0, {MaterialTypeVideo, MaterialTypePIPVideo}}, Case{1, {MaterialTypeVoice}},
          Case{2, {MaterialTypeMusic}},
          Case{3, {MaterialTypeVideo, MaterialTypePIPVideo, MaterialTypeMusic, MaterialTypeVoice}}, Case{4, {}}}) {
        std::set<quint64> got;
        for (quint64 type = 0; type <= MaterialTypeVoice; ++type) {
            if (ZVASRRun::trackChoiceTakes(c.choice, type)) {
                got.insert(type);
            }
        }
        EXPECT_EQ(got, c.takes) << c.choice;
    }
}

TEST(ASRRunTables, SentencesReachTimelineTimes) {
    const std::vector<ZVASRTextModel> heard = {{"a", 4.9, 1}, {"b", 5.0, 1}, {"c", 15.0, 2}, {"d", 15.1, 1}};
    ZVASRRun::ASRClip clip;
    clip.origin = 20;
    clip.left = 5;
    clip.right = 15;
    std::vector<std::pair<QString, double>> got;
    for (const auto& s : ZVASRRun::listModeSentences(heard, clip)) {
        got.emplace_back(s.textContent, s.startTime);
    }
    EXPECT_EQ(got, (std::vector<std::pair<QString, double>>{{"b", 20.0}, {"c", 30.0}}));
    clip.speed = 2; // a clip played twice as fast shows its source's speech in half the time
    const auto fast = ZVASRRun::listModeSentences(heard, clip);
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_DOUBLE_EQ(fast[1].startTime, 25.0);
    EXPECT_DOUBLE_EQ(fast[1].duration, 1.0);

    const auto one = ZVASRRun::oneClipSentences({{"x", 1.5, 0.5}}, 10.0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].startTime, 11.5);
}

class ASRRunOnTimeline : public ::testing::Test, public tltest::TimelineFixture {
protected:
    std::vector<ZVTrackMaterialView*> cellsOfKinds(std::set<quint64> kinds) {
        std::vector<ZVTrackMaterialView*> out;
        for (const auto& cells : *content->materialViewDic()) {
            for (ZVTrackMaterialView* cell : cells) {
                if (kinds.count(cell->materialModel()->materialType())) {
                    out.push_back(cell);
                }
            }
        }
        return out;
    }
};

TEST_F(ASRRunOnTimeline, ClearRemovesSubtitleClipsAndTheirEngineCaptions) {
    for (double t : {1.0, 4.0}) {
        ASSERT_TRUE(ZVASRRun::addTextToSubtitleTrack(content.get(), {QStringLiteral("hello"), t, 1.5}));
    }
    ASSERT_EQ(cellsOfKinds({MaterialTypeSpeechSubtitle}).size(), 2u);
    const zv::json::Json before = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    const zv::json::Json* had = zv::json::getArray(before, "captions");
    ASSERT_TRUE(had) << before.dump();
    EXPECT_EQ(had->size(), 2u);
    EXPECT_CONSISTENT();

    ZVASRRun::clearSubtitles(content.get());
    EXPECT_TRUE(cellsOfKinds({MaterialTypeSubtitle, MaterialTypeSpeechSubtitle}).empty());
    const zv::json::Json after = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    const zv::json::Json* captions = zv::json::getArray(after, "captions");
    EXPECT_TRUE(!captions || captions->empty()) << after.dump();
    EXPECT_CONSISTENT();
}

TEST_F(ASRRunOnTimeline, ARecordingAtTenSecondsBecomesSubtitlesFromTenSeconds) {
    zvtest::TempDir dir;
    QFile raw(QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw")); // "go forward ten meters"
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray pcm = raw.readAll();
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QString path = QString::fromStdString(dir.file("goforward.wav"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("RIFF" + u32(36 + quint32(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
              u32(32000) + u16(2) + u16(16) + "data" + u32(quint32(pcm.size())) + pcm);
    out.close();

    const double length = pcm.size() / 32000.0;
    auto clip = tltest::probedClip(path, MaterialTypeVoice, 0, length);
    ASSERT_TRUE(clip);
    clip->setMediaOriginTime(10.0);
    clip->setNonAutoSeek(true);
    ZVTrackMaterialView* cell = content->addMaterialViewWithSeekTime(clip, 10.0);
    ASSERT_TRUE(cell);
    selectOnly({cell});

    int added = -1;
    auto* run = new ZVASRRun(content.get());
    run->setFinishedHandler([&](int n, const QString&) { added = n; });
    run->start(ASRLanguageTypeEn, clip, {});
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return added >= 0; }, 60000));
    EXPECT_GT(added, 0);
    QString words;
    for (ZVTrackMaterialView* sub : cellsOfKinds({MaterialTypeSpeechSubtitle})) {
        EXPECT_GE(sub->materialModel()->mediaOriginTime(), 10.0);
        EXPECT_LE(sub->materialModel()->mediaOriginTime(), 10.0 + length);
        words += sub->materialModel()->name() + QLatin1Char(' ');
    }
    for (const char* w : {"forward", "ten", "meters"}) {
        EXPECT_TRUE(words.contains(QLatin1String(w))) << words.toStdString();
    }
    EXPECT_CONSISTENT();
}

TEST_F(ASRRunOnTimeline, ALanguageWithoutModelIsRefusedAndAddsNothing) {
    if (!ZVASRTool::modelFolderForLocale(QStringLiteral("ko")).isEmpty()) {
        GTEST_SKIP() << "a Korean model is installed here";
    }
    int added = -1;
    QString message;
    auto* run = new ZVASRRun(content.get());
    run->setFinishedHandler([&](int n, const QString& m) {
        added = n;
        message = m;
    });
    ZVTrackMaterialModelPtr voice =
        tltest::clip(MaterialTypeVoice, 2.0, QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"));
    run->start(ASRLanguageTypeKo, nullptr, {voice});
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return added >= 0; }, 30000));
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(message.contains(QLatin1String("pocketsphinx"))) << message.toStdString();
    EXPECT_TRUE(cellsOfKinds({MaterialTypeSpeechSubtitle}).empty());
}

// The dialog offers its six languages, and the tracks only when no clip is selected; saved in
// both interface languages for people to look at.
TEST(ASRDialog, LanguagesAndTracksInBothInterfaceLanguages) {
    for (unsigned language : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);
        ZVASRLanguageWindowController withTracks(true);
        ASSERT_EQ(withTracks.languageBox()->count(), 6);
        EXPECT_EQ(withTracks.languageBox()->currentIndex(),
                  language == ZVLanguageTypeEnglish ? ASRLanguageTypeEn : ASRLanguageTypeZhHans);
        ASSERT_TRUE(withTracks.trackBox() && withTracks.clearBox());
        EXPECT_EQ(withTracks.trackBox()->count(), 4);
        withTracks.trackBox()->setCurrentIndex(2);
        withTracks.clearBox()->setChecked(true);
        EXPECT_EQ(withTracks.trackChoice(), ASRTrackChoiceMusic);
        EXPECT_TRUE(withTracks.clearsExisting());
        withTracks.show();
        QTest::qWait(30);
        EXPECT_TRUE(withTracks.grab().save(zvtest::screenshotPath(
            QStringLiteral("asr-dialog-%1.png").arg(language == ZVLanguageTypeEnglish ? "en" : "zh"))));

        ZVASRLanguageWindowController oneClip(false);
        EXPECT_FALSE(oneClip.trackBox());
        EXPECT_FALSE(oneClip.clearsExisting());
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

} // namespace
