// Text to speech as a user reaches it: the toolbar's button opens the window, a typed sentence
// becomes a voice clip on the timeline whose file holds the speech. Recognition: a clip that says a
// known sentence becomes subtitles holding its words.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using journey::Found;

TEST_F(Journey, TextToSpeechFromTheToolbarAddsAVoiceClip) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    // A dialog an earlier chapter left open (the export's result) goes first: the toolbar acts
    // only for the window in front.
    auto otherOpen = [&]() -> std::optional<QJsonObject> {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("visible")).toBool() &&
                o.value(QStringLiteral("class")).toString() != QStringLiteral("MainWindowController")) {
                return o;
            }
        }
        return std::nullopt;
    };
    for (int i = 0; i < 4; ++i) {
        const std::optional<QJsonObject> other = otherOpen();
        if (!other) {
            break;
        }
        // Its title bar brings it to the front; Escape then closes it.
        s.click(
            QPoint(other->value(QStringLiteral("framex")).toInt() + other->value(QStringLiteral("framew")).toInt() / 2,
                   other->value(QStringLiteral("framey")).toInt() + 8));
        s.pause(200);
        s.key(QStringLiteral("Escape"));
        s.pause(400);
    }
    ASSERT_FALSE(otherOpen()) << "a window of an earlier chapter stays open";
    // Every clip cell, also those of rows scrolled out of the timeline's view.
    auto cellCount = [&] {
        return int(
            s.ask(QStringLiteral("widgets ZVTrackMaterialView")).value(QStringLiteral("widgets")).toArray().size());
    };
    const int before = cellCount();
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_tts")));
    std::optional<Found> window;
    ASSERT_TRUE(s.waitFor([&] { return (window = s.window(QStringLiteral("ZVTTSMainWindowController"))).has_value(); }))
        << "no text-to-speech window from the toolbar. " << s.deathReason().toStdString()
        << QJsonDocument(s.windows()).toJson(QJsonDocument::Compact).toStdString();
    expectInsideAvailable(*window, "the text-to-speech window");
    const std::optional<Found> make = s.waitWidget(QStringLiteral("ttsTransformButton"));
    ASSERT_TRUE(make);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsContentTextView")));
    // The window starts from the selected caption's text, if any: replace it.
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("Hello world from the editor"));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> count = s.widget(QStringLiteral("ttsWordCount"));
            return count && count->text() == QStringLiteral("27/3000");
        },
        3000))
        << "the count does not follow the typing";
    s.screenshot(QStringLiteral("tts-window"), window->rect());

    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsTransformButton")));
    EXPECT_TRUE(s.waitFor([&] { return cellCount() == before + 1; }, 30000))
        << "no voice clip on the timeline. " << s.deathReason().toStdString()
        << QJsonDocument(s.ask(QStringLiteral("widgets ZVTrackMaterialView"))).toJson().toStdString();
    EXPECT_FALSE(s.window(QStringLiteral("ZVTTSMainWindowController")));
    EXPECT_FALSE(s.window(QStringLiteral("ZVASRProgressWindowController"))) << "the progress sheet stayed open";
    s.screenshot(QStringLiteral("tts-voice-clip"));

    const QString speech = journey::newestWritten(QStringLiteral("mp3"), since);
    ASSERT_FALSE(speech.isEmpty()) << "no speech file written";
    const QString info = journey::probe(speech);
    EXPECT_TRUE(info.contains(QStringLiteral("codec_type=audio"))) << info.toStdString();
}

namespace {

// The names of every clip cell, also those of rows scrolled out of the timeline's view.
QStringList clipNames(journey::Session& s) {
    QStringList names;
    for (const QJsonValue v :
         s.ask(QStringLiteral("widgets ZVTrackMaterialView")).value(QStringLiteral("widgets")).toArray()) {
        names << v.toObject().value(QStringLiteral("clipName")).toString();
    }
    return names;
}

} // namespace

TEST_F(Journey, RecognitionFromTheToolbarAddsSubtitlesOfTheSpeech) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString clip = journey::speechClip();
    ASSERT_FALSE(clip.isEmpty()) << "espeak-ng or ffmpeg could not make the speech clip";
    // The dropped clip is the selected one: recognition then takes only its sound.
    ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(clip));

    const QStringList words = {QStringLiteral("go"), QStringLiteral("forward"), QStringLiteral("ten"),
                               QStringLiteral("meters")};
    auto heard = [&] {
        QStringList names;
        for (const QString& clipName : clipNames(s)) {
            const QString name = clipName.toLower();
            for (const QString& w : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (words.contains(w)) {
                    names << name;
                    break;
                }
            }
        }
        return names;
    };
    const QStringList before = heard();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_asr")));
    const std::optional<journey::Found> ok = s.waitWidget(QStringLiteral("asrOkButton"));
    ASSERT_TRUE(ok) << "no recognition dialog from the toolbar. " << s.deathReason().toStdString();
    // The speech is English: its button in the language list (the list starts on the first language).
    ASSERT_TRUE(s.clickWidget(QStringLiteral("asrLanguageButton2")));
    if (const std::optional<journey::Found> dialog = s.window(QStringLiteral("ZVASRLanguageWindowController"))) {
        s.screenshot(QStringLiteral("asr-language-dialog"), dialog->rect());
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("asrOkButton")));
    EXPECT_FALSE(s.widget(QStringLiteral("asrTrackView"))) << "a selected clip needs no choice of rows";

    QStringList after;
    EXPECT_TRUE(s.waitFor([&] { return (after = heard()).size() > before.size(); }, 40000))
        << "no subtitle with a word of the speech. " << s.deathReason().toStdString();
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVASRProgressWindowController")); }, 5000))
        << "the progress sheet stayed open";
    s.screenshot(QStringLiteral("asr-subtitles"));
    // Every recognised line is drawn unsqueezed: its box has its own text's proportions.
    int lines = 0;
    for (const QJsonValue v :
         s.ask(QStringLiteral("widgets ZVTrackMaterialView")).value(QStringLiteral("widgets")).toArray()) {
        const QJsonObject o = v.toObject();
        if (!after.contains(o.value(QStringLiteral("clipName")).toString().toLower()) ||
            !o.contains(QStringLiteral("captionTextAspect"))) {
            continue;
        }
        ++lines;
        const double w = o.value(QStringLiteral("captionBoxWidth")).toDouble();
        const double h = o.value(QStringLiteral("captionBoxHeight")).toDouble();
        const double text = o.value(QStringLiteral("captionTextAspect")).toDouble();
        ASSERT_GT(h, 0);
        EXPECT_NEAR(w / h, text, 0.02 * text)
            << "the line \"" << o.value(QStringLiteral("clipName")).toString().toStdString()
            << "\" is drawn in a box of " << w << " × " << h;
    }
    EXPECT_GT(lines, 0) << "no recognised line names its caption box";
    // The recognised subtitles open in the subtitle panel: Done keeps them and gives the library back.
    if (s.tryFor([&] { return s.widget(QStringLiteral("subtitleDoneButton")).has_value(); }, 3000)) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
        EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("addSubtitleView")); }, 3000));
    }
    EXPECT_GT(heard().size(), before.size()) << "the subtitles went with the panel";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
}

namespace {

// Runs pactl against the sound server the editor uses; its output, or nothing when it failed.
std::optional<QString> pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(Journey, VoiceOverRecordsTheComputersSoundOntoTheRecordingRow) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    if (!pactl({QStringLiteral("info")})) {
        GTEST_SKIP() << "no sound server runs for the editor (the test environment starts one)";
    }
    // What the computer plays: a 440 Hz tone into the default output, taken away at the end.
    const std::optional<QString> module =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-sine"), QStringLiteral("frequency=440")});
    ASSERT_TRUE(module) << "the tone could not be played";
    struct Unload {
        QString id;
        ~Unload() { pactl({QStringLiteral("unload-module"), id}); }
    } unload{*module};

    auto recordings = [&] {
        QStringList out;
        for (const QString& name : clipNames(s)) {
            if (name.startsWith(QStringLiteral("Rec_"))) {
                out << name;
            }
        }
        return out;
    };
    const int before = int(recordings().size());

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_record")));
    const std::optional<journey::Found> meter = s.waitWidget(QStringLiteral("recordVolumeView"));
    ASSERT_TRUE(meter) << "no voice-over panel from the toolbar. " << s.deathReason().toStdString();
    // The meter lights (blue) once the panel hears the tone.
    auto lit = [&] {
        const QImage img = s.grab(meter->seen());
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, img.height() / 2);
            if (c.blue() > 200 && c.red() < 90) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(s.waitFor(lit, 8000)) << "the level meter stays dark";
    if (const std::optional<journey::Found> panel = s.widget(QStringLiteral("recordView"))) {
        s.screenshot(QStringLiteral("voice-over-panel"), panel->seen());
    }

    // Several takes of different lengths, one after another: each recording is as long as the
    // press, within 0.1 s. The take starts when the editor takes the click on Start (before the
    // stop button shows) and ends when it takes the click on Stop (before the start button shows
    // again): its length lies between the two bounds measured here.
    const double pressesMs[] = {2000, 3500, 1200, 2800};
    int take = 0;
    for (const double pressMs : pressesMs) {
        SCOPED_TRACE(take++);
        const QDateTime takeSince = QDateTime::currentDateTime().addSecs(-1);
        const int had = int(recordings().size());
        ASSERT_TRUE(s.waitFor(
            [&] {
                const std::optional<journey::Found> start = s.widget(QStringLiteral("recordStartButton"));
                return start && start->enabled();
            },
            10000))
            << "the start button stays off after the last take";
        QElapsedTimer sinceStartClick;
        sinceStartClick.start();
        ASSERT_TRUE(s.clickWidget(QStringLiteral("recordStartButton")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("recordStopButton"))) << "the recording did not start";
        QElapsedTimer sinceStopShown;
        sinceStopShown.start();
        s.pause(int(pressMs));
        const double atLeast = sinceStopShown.elapsed() / 1000.0;
        ASSERT_TRUE(s.clickWidget(QStringLiteral("recordStopButton")));
        EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("recordStopButton")); }, 10000));
        const double atMost = sinceStartClick.elapsed() / 1000.0;
        EXPECT_TRUE(s.waitFor([&] { return recordings().size() == had + 1; }, 10000))
            << "no recording clip on the timeline. " << s.deathReason().toStdString();
        const QString file = journey::newestWritten(QStringLiteral("mp3"), takeSince);
        ASSERT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Rec_"))) << file.toStdString();
        const QString info = journey::probe(file);
        EXPECT_TRUE(info.contains(QStringLiteral("codec_type=audio"))) << info.toStdString();
        const qsizetype at = info.indexOf(QStringLiteral("duration="));
        ASSERT_GE(at, 0) << info.toStdString();
        const double length = info.mid(at + 9).section(QLatin1Char('\n'), 0, 0).toDouble();
        EXPECT_GE(length, atLeast - 0.1) << "a press of " << pressMs << " ms";
        EXPECT_LE(length, atMost + 0.1) << "a press of " << pressMs << " ms";
    }
    s.screenshot(QStringLiteral("voice-over-clip"));
    EXPECT_EQ(recordings().size(), before + int(std::size(pressesMs)));

    // One undo step takes the recording away, a redo brings it back.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("recordCloseButton")));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("recordView")); }, 3000)) << "the panel stayed";
    const int takes = int(std::size(pressesMs));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return recordings().size() == before + takes - 1; }, 3000))
        << "undo left the last recording";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(s.waitFor([&] { return recordings().size() == before + takes; }, 3000)) << "redo did not bring it back";
}
