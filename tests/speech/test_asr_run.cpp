// Recognition on the timeline: languages and tracks, time mapping, clearing subtitles, and a real
// recording placed as a clip that comes back as subtitle clips at its time.
#include "speech/ZVASRRun.h"
#include "support/hang_bound.h"

#include "timeline/timeline_test_support.h"

#include "data/ZVLanguageManager.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextServices.h"

#include "kit/ZVButton.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVHintView.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <QFile>

#include <optional>
#include <tuple>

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

// Recognition first thing in a session: the presets were fitted at launch, before any project had a
// frame. A recognised sentence takes the style fitted to the project's frame, as an inserted subtitle
// does, not the launch's.
TEST_F(ASRRunOnTimeline, TheFirstRecognitionOfASessionFitsTheStyleToTheFrame) {
    auto& vv = VEMediaManager::shareVirualVideo();
    const QSizeF frame = vv.videoFrameSize();
    vv.setVideoFrameSize(QSizeF(0, 0)); // the welcome window: no project yet
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    vv.setVideoFrameSize(frame);

    ZVTrackMaterialView* cell = ZVASRRun::addTextToSubtitleTrack(content.get(), {QStringLiteral("hello"), 1.0, 1.5});
    ASSERT_TRUE(cell);
    const auto& pieces = cell->materialModel()->subtitleArray();
    ASSERT_EQ(pieces.size(), 1u);
    const auto heard = std::dynamic_pointer_cast<ZVSubtitleTextModel>(pieces.front());
    ASSERT_TRUE(heard);
    const std::shared_ptr<ZVSubtitleTextModel> inserted = ZVTextServices::defaultSubtitlePiece();
    ASSERT_TRUE(inserted);
    EXPECT_DOUBLE_EQ(heard->fontSize(), inserted->fontSize());
    // The style's line: as tall and centred where an inserted subtitle is (its width is its text's).
    const SLIDE_RECT a = heard->rtShow(), b = inserted->rtShow();
    EXPECT_NEAR(a.top, b.top, 1e-4);
    EXPECT_NEAR(a.bottom, b.bottom, 1e-4);
    EXPECT_NEAR(a.left + a.right, b.left + b.right, 1e-4);
    EXPECT_GT(a.right - a.left, 0.05f) << "the caption shrank to a dot";
    EXPECT_EQ(heard->textContent(), QStringLiteral("hello"));
}

// Recognised lines are drawn unsqueezed, each in a box of its own text's proportions, at the style's
// height and centre, in a first run and in a later one: the engine shows every line's picture in a
// box as wide, in frame pixels, as the picture's own proportions give at that height.
TEST_F(ASRRunOnTimeline, EveryRecognisedLinesBoxFitsItsText) {
    const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
    ASSERT_GT(frame.width(), 0);
    const std::shared_ptr<ZVSubtitleTextModel> style = ZVTextServices::defaultSubtitlePiece();
    ASSERT_TRUE(style);
    const SLIDE_RECT s = style->rtShow();
    const QStringList lines = {QStringLiteral("go"), QStringLiteral("go forward ten meters"),
                               QStringLiteral("and then turn left at the second crossing of the road")};
    double t = 1;
    for (int run = 0; run < 2; ++run) {
        for (const QString& line : lines) {
            SCOPED_TRACE((line + QStringLiteral(" in run %1").arg(run)).toStdString());
            ZVTrackMaterialView* cell = ZVASRRun::addTextToSubtitleTrack(content.get(), {line, t, 1.5});
            t += 2;
            ASSERT_TRUE(cell);
            const auto piece =
                std::dynamic_pointer_cast<ZVSubtitleTextModel>(cell->materialModel()->subtitleArray()[0]);
            ASSERT_TRUE(piece && piece->hCaption());
            auto drawn = std::static_pointer_cast<ZVSubtitleTextModel>(piece->copy());
            const QSize picture = ZVSubtitleToPicture::subtitleTextSize(*drawn, frame);
            ASSERT_FALSE(picture.isEmpty());
            const zv::json::Json vv = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
            std::optional<SLIDE_RECT> shown;
            for (const auto& c : vv["captions"]) {
                if (c["startUs"].get<int64_t>() == int64_t(cell->materialModel()->mediaOriginTime() * 1e6)) {
                    const auto& r = c["rect"];
                    shown = makeSlideRect(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>());
                }
            }
            ASSERT_TRUE(shown) << vv.dump();
            const double w = (double(shown->right) - shown->left) * frame.width();
            const double h = (double(shown->bottom) - shown->top) * frame.height();
            EXPECT_NEAR(w / h, double(picture.width()) / picture.height(), 0.02 * picture.width() / picture.height())
                << "the line is drawn squeezed or stretched: a box " << w << " × " << h << " for a picture "
                << picture.width() << " × " << picture.height();
            EXPECT_NEAR(shown->top, s.top, 1e-4);
            EXPECT_NEAR(shown->bottom, s.bottom, 1e-4);
            EXPECT_NEAR(double(shown->left) + shown->right, double(s.left) + s.right, 1e-4) << "centred as the style";
        }
    }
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

// With nothing on the timeline that could hold speech (empty, or subtitles alone), the command says
// so at once instead of asking for a language; with a clip of sound it asks.
TEST_F(ASRRunOnTimeline, WithNoClipOfSoundTheCommandSaysSoAndAsksNothing) {
    QWidget window;
    window.resize(800, 400);
    auto hintsSaying = [&](const QString& key) {
        int n = 0;
        for (ZVHintView* h : window.findChildren<ZVHintView*>()) {
            n += h->hintLabel()->stringValue() == localizedString(key) ? 1 : 0;
        }
        return n;
    };
    // A dialog that opens is recorded and closed, so that the test cannot hang on it.
    auto run = [&] {
        bool asked = false;
        zv::Dispatch::after(200, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->reject();
            }
        });
        ZVASRRun::asrAction(content.get(), &window);
        QTest::qWait(300);
        return asked;
    };
    EXPECT_FALSE(run()) << "a language was asked for an empty timeline";
    EXPECT_EQ(hintsSaying(QStringLiteral("ASRLanguageWindow_noClips")), 1);
    ZVTrackMaterialView* subtitle =
        ZVASRRun::addTextToSubtitleTrack(content.get(), {QStringLiteral("hello"), 1.0, 1.5});
    ASSERT_TRUE(subtitle);
    selectOnly({subtitle});
    EXPECT_FALSE(run()) << "subtitles alone hold no speech, selected or not";
    EXPECT_EQ(hintsSaying(QStringLiteral("ASRLanguageWindow_noClips")), 2);
    ASSERT_TRUE(content->addMaterialViewWithSeekTime(
        tltest::clip(MaterialTypeVoice, 2.0, QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw")), 4.0));
    selectOnly({subtitle});
    EXPECT_TRUE(run()) << "a clip of sound: the language is asked";
    EXPECT_EQ(hintsSaying(QStringLiteral("ASRLanguageWindow_noClips")), 2);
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
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return added >= 0; }, zvtest::kHangMs));
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(message.contains(QLatin1String("pocketsphinx"))) << message.toStdString();
    EXPECT_TRUE(cellsOfKinds({MaterialTypeSpeechSubtitle}).empty());
}

// The dialog as its users meet it, in both interface languages: the six languages three to a row, the
// first one chosen; OK with a clip selected ends it; without one OK leads to the track chooser, which
// offers only the kinds of rows there are, starts on "all", goes back to the list with the close button,
// and hands over its track and switch with Start. Saved for people to look at.
TEST(ASRDialog, LanguageListAndTrackChooser) {
    const auto openThen = [](ZVASRLanguageWindowController& dialog,
                             const std::function<void(ZVASRLanguageWindowController&)>& drive) {
        zv::Dispatch::after(30, [&] {
            QTest::qWait(30);
            drive(dialog);
        });
        return ZVModal::run(&dialog);
    };
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    for (unsigned language : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        const QString tag = language == ZVLanguageTypeEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(language);

        ZVASRLanguageWindowController oneClip(false, {MaterialTypeVideo});
        const int plain = openThen(oneClip, [&](ZVASRLanguageWindowController& d) {
            ZVASRLanguageViewController* list = d.viewController();
            ASSERT_EQ(list->languageButtons().size(), 6);
            EXPECT_EQ(d.languageType(), ASRLanguageTypeZhHans) << "the list starts on its first language";
            EXPECT_EQ(list->languageButtons()[0]->buttonState(), unsigned(ButtonStateSelected));
            // Three to a row, 157 apart, rows 32 apart.
            EXPECT_EQ(list->languageButtons()[4]->geometry().topLeft(), QPoint(157, 32));
            EXPECT_EQ(d.size(), QSize(560, 218));
            for (ZVGraphicButton* b : list->languageButtons()) {
                EXPECT_FALSE(b->titleString().isEmpty());
            }
            click(list->languageButtons()[3]);
            EXPECT_EQ(list->languageButtons()[3]->buttonState(), unsigned(ButtonStateSelected));
            EXPECT_EQ(list->languageButtons()[0]->buttonState(), unsigned(ButtonStateNormal));
            d.grab().save(zvtest::screenshotPath(QStringLiteral("asr-dialog-%1.png").arg(tag)));
            click(list->doneButton());
        });
        EXPECT_EQ(plain, QDialog::Accepted);
        EXPECT_EQ(oneClip.languageType(), ASRLanguageTypeJa);
        EXPECT_FALSE(oneClip.asrView());

        // Only recordings on the timeline: their button and "all" are offered.
        ZVASRLanguageWindowController tracks(true, {MaterialTypeVoice});
        const int chosen = openThen(tracks, [&](ZVASRLanguageWindowController& d) {
            click(d.viewController()->languageButtons()[2]);
            const QRect list = d.geometry();
            click(d.viewController()->doneButton());
            ZVASRTrackView* chooser = d.asrView();
            ASSERT_TRUE(chooser) << "OK without a selected clip shows no track chooser";
            EXPECT_EQ(d.size(), QSize(200, 270));
            EXPECT_EQ(d.geometry().center(), list.center());
            const QList<ZVGraphicButton*>& buttons = chooser->trackButtons();
            ASSERT_EQ(buttons.size(), 4);
            const bool offered[] = {false, true, false, true};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(buttons[i]->isEnabled(), offered[i]) << i;
            }
            EXPECT_EQ(chooser->trackSelectedIndex(), ASRTrackChoiceAll);
            EXPECT_EQ(buttons[3]->buttonState(), unsigned(ButtonStateSelected));
            chooser->selectTrackAction(buttons[0]); // not offered: nothing changes
            EXPECT_EQ(chooser->trackSelectedIndex(), ASRTrackChoiceAll);
            // The switch's caption is shown whole, and the switch stands clear of it; the window
            // offers its close button alone.
            const QString caption = chooser->clearlabel()->stringValue();
            EXPECT_EQ(chooser->clearlabel()->displayedLines().join(QString()).remove(QLatin1Char(' ')),
                      QString(caption).remove(QLatin1Char(' ')))
                << "the caption is cut";
            EXPECT_FALSE(chooser->clearlabel()->geometry().intersects(chooser->switchbutton()->geometry()));
            EXPECT_LE(chooser->switchbutton()->geometry().right(), 200 - 1);
            const Qt::WindowFlags flags = d.windowFlags();
            EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowCloseButtonHint) &&
                        !flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint))
                << "the window offers more than its close button";
            d.grab().save(zvtest::screenshotPath(QStringLiteral("asr-tracks-%1.png").arg(tag)));
            // The close button goes back to the list, the language kept; OK builds a new chooser.
            d.close();
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(d.asrView());
            EXPECT_EQ(d.size(), QSize(560, 218));
            EXPECT_EQ(d.geometry().center(), list.center());
            EXPECT_EQ(d.languageType(), ASRLanguageTypeEn);
            click(d.viewController()->doneButton());
            ASSERT_TRUE(d.asrView());
            click(d.asrView()->trackButtons()[1]);
            click(d.asrView()->switchbutton());
            EXPECT_TRUE(d.asrView()->isClearSubtitle());
            click(d.asrView()->switchbutton());
            click(d.asrView()->switchbutton());
            click(d.asrView()->startButton());
        });
        EXPECT_EQ(chosen, QDialog::Accepted);
        EXPECT_EQ(tracks.languageType(), ASRLanguageTypeEn);
        EXPECT_EQ(tracks.trackChoice(), ASRTrackChoiceRecord);
        EXPECT_TRUE(tracks.clearsExisting());

        // Cancel, and the close button on the list, end it with nothing chosen.
        ZVASRLanguageWindowController cancelled(true, {});
        EXPECT_EQ(
            openThen(cancelled, [&](ZVASRLanguageWindowController& d) { click(d.viewController()->cancelButton()); }),
            QDialog::Rejected);
        ZVASRLanguageWindowController closed(true, {});
        EXPECT_EQ(openThen(closed, [](ZVASRLanguageWindowController& d) { d.close(); }), QDialog::Rejected);
    }
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

} // namespace
