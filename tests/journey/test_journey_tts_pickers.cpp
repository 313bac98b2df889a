// The text-to-speech window's pickers as a user reaches them: the voice button opens the voice
// cards, the music button the music server's catalogue and the user's own music; a choice shows on
// the window's buttons, the own music is remembered in LocalMusic.json, and the speech made with
// background music lands on the timeline.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using journey::Found;

namespace {

// The editor's list of the user's own music, under the private home's cache folder.
QString localMusicList() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
    return cache + QStringLiteral("/zvedit/TextToAudio/LocalMusic.json");
}

// The playback streams of the sound server the editor uses, as pactl lists them; none without a server.
std::optional<QString> soundServerStreams() {
    QProcess p;
    p.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(Journey, TextToSpeechPickersChooseVoiceAndBackgroundMusic) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString tone = journey::madeMedia(QStringLiteral("bed.wav"),
                                            [](const std::string& path) { return zvtest::makeTone(path, 330, 6); });
    ASSERT_FALSE(tone.isEmpty()) << "the music file could not be made";
    // Every clip cell, also those of rows scrolled out of the timeline's view.
    const QString cells = QStringLiteral("widgets ZVTrackMaterialView");
    auto cellCount = [&] { return int(s.ask(cells).value(QStringLiteral("widgets")).toArray().size()); };
    const int before = cellCount();
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_tts")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVTTSMainWindowController")).has_value(); }))
        << "no text-to-speech window from the toolbar. " << s.deathReason().toStdString();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsVoiceRoleButton")));

    // The voice: cards of the language's voices; the second one is applied.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsVoiceRoleButton")));
    std::optional<Found> picker;
    ASSERT_TRUE(s.waitFor([&] {
        return (picker = s.window(QStringLiteral("ZVTTSVoiceRoleWindowController"))).has_value();
    })) << "the voice button opened no voice picker";
    const std::optional<Found> name = s.waitWidget(QStringLiteral("ttsVoiceName_1"));
    ASSERT_TRUE(name) << "the picker shows fewer than two voices";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsVoiceApply_0"), {QString(), picker->rect()}));
    s.screenshot(QStringLiteral("tts-voice-picker"), picker->rect());
    const QString chosen = name->text();
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsVoiceApply_1")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSVoiceRoleWindowController")); }, 5000))
        << "applying a voice did not close the picker";
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> button = s.widget(QStringLiteral("ttsVoiceRoleButton"));
            return button && button->text() == chosen;
        },
        3000))
        << "the voice button does not show " << chosen.toStdString();

    // Background music from the music server: a category, an audition, then Use.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsMusicButton")));
    ASSERT_TRUE(s.waitFor([&] {
        return (picker = s.window(QStringLiteral("ZVTTSMusicWindowController"))).has_value();
    })) << "the music button opened no music picker";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsCategory_1"), {}, 20000))
        << "no catalogue from the music server. "
        << (s.widget(QStringLiteral("ttsMusicMessage"))
                ? s.widget(QStringLiteral("ttsMusicMessage"))->text().toStdString()
                : std::string());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsCategory_1")));
    const std::optional<Found> song = s.waitWidget(QStringLiteral("ttsMusicName_1"));
    ASSERT_TRUE(song);
    const QString songName = song->text();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsMusicListen_1")));
    const std::optional<Found> listen = s.widget(QStringLiteral("ttsMusicListen_1"));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> now = s.widget(QStringLiteral("ttsMusicListen_1"));
            return now && listen && now->text() != QStringLiteral("Listen") && !now->text().isEmpty();
        },
        3000))
        << "the audition button does not turn into Stop";
    s.screenshot(QStringLiteral("tts-music-picker"), picker->rect());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsMusicApply_1")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSMusicWindowController")); }, 5000));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> button = s.widget(QStringLiteral("ttsMusicButton"));
            return button && button->text() == songName;
        },
        3000))
        << "the music button does not show " << songName.toStdString();

    // The user's own music: My music, Add music, the file dialog, Use.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsMusicButton")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVTTSMusicWindowController")).has_value(); }));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsLocalMusicButton")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsLocalMusicAdd")));
    // The list is read off the main thread: its rows come once the sentence under it is the hint.
    ASSERT_TRUE(s.waitFor([&] {
        const std::optional<Found> message = s.widget(QStringLiteral("ttsLocalMusicMessage"));
        return message && !message->text().contains(QStringLiteral("Reading"));
    }, 10000));
    if (!s.widget(QStringLiteral("ttsLocalMusicUse_0"))) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsLocalMusicAdd")));
        const std::optional<Found> field = s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000);
        ASSERT_TRUE(field) << "Add music opened no file dialog";
        s.click(field->center());
        s.type(tone);
        s.key(QStringLiteral("Return"));
    }
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsLocalMusicUse_0"), {}, 10000)) << "the file is not listed";
    if (std::optional<Found> own = s.window(QStringLiteral("ZVTTSMusicWindowController"))) {
        s.screenshot(QStringLiteral("tts-local-music"), own->rect());
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsLocalMusicUse_0")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSMusicWindowController")); }, 5000));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> button = s.widget(QStringLiteral("ttsMusicButton"));
            return button && button->text() == QStringLiteral("bed.wav");
        },
        3000));
    // The list is written when the picker goes, and names the file where it is.
    EXPECT_TRUE(s.waitFor(
        [&] {
            QFile f(localMusicList());
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(tone);
        },
        3000))
        << localMusicList().toStdString();

    // Speech over the music lands as a voice clip.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsContentTextView")));
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("Music under my words"));
    ASSERT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> count = s.widget(QStringLiteral("ttsWordCount"));
            return count && count->text() == QStringLiteral("20/3000");
        },
        3000));
    // Listening plays the music under the speech: the sound server has the editor's music stream
    // until the second press.
    if (soundServerStreams()) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsAuditionButton")));
        EXPECT_TRUE(s.waitFor([&] { return soundServerStreams()->contains(QStringLiteral("\"music\"")); }, 5000))
            << "no music under the audition";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsAuditionButton")));
        EXPECT_TRUE(s.waitFor([&] { return !soundServerStreams()->contains(QStringLiteral("\"music\"")); }, 5000))
            << "the music goes on after the audition stopped";
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsTransformButton")));
    EXPECT_TRUE(s.waitFor([&] { return cellCount() == before + 1; }, 30000))
        << "no voice clip on the timeline. " << s.deathReason().toStdString();
    EXPECT_FALSE(s.window(QStringLiteral("ZVTTSMainWindowController")));
    const QString speech = journey::newestWritten(QStringLiteral("mp3"), since);
    ASSERT_FALSE(speech.isEmpty()) << "no speech file written";
    const QString info = journey::probe(speech);
    EXPECT_TRUE(info.contains(QStringLiteral("codec_type=audio"))) << info.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
}

// The sample texts: the window's sample button opens the cards, a card expands to its whole text,
// and Use puts that text into the window's text field.
TEST_F(Journey, TextToSpeechSampleCardsExpandAndFillTheText) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_tts")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVTTSMainWindowController")).has_value(); }))
        << "no text-to-speech window from the toolbar. " << s.deathReason().toStdString();
    auto shownText = [&] {
        const std::optional<Found> field = s.widget(QStringLiteral("ttsContentTextView"));
        return field ? field->text() : QStringLiteral("<none>");
    };
    // An empty text to begin with (the window may have taken a selected caption's).
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsContentTextView")));
    s.key(QStringLiteral("ctrl+a"));
    s.key(QStringLiteral("Delete"));
    ASSERT_TRUE(s.waitFor([&] { return shownText().isEmpty(); }, 3000)) << shownText().toStdString();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsSampleTextButton")));
    std::optional<Found> picker;
    ASSERT_TRUE(s.waitFor([&] {
        return (picker = s.window(QStringLiteral("ZVTTSSampleWindowController"))).has_value();
    })) << "the sample button opened no sample picker";
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsCategory_1"), {QString(), picker->rect()}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsCategory_1"), {QString(), picker->rect()}));
    const std::optional<Found> card = s.waitWidget(QStringLiteral("ttsSampleCell_1"));
    const std::optional<Found> content = s.waitWidget(QStringLiteral("ttsSampleContent_1"));
    ASSERT_TRUE(card && content) << "the category shows fewer than two sample cards";
    const QString sample = content->text();
    ASSERT_FALSE(sample.isEmpty());

    // Expand: the card grows to its whole text and its button turns into Collapse.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsSampleMore_1")));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> now = s.widget(QStringLiteral("ttsSampleCell_1"));
            const std::optional<Found> more = s.widget(QStringLiteral("ttsSampleMore_1"));
            return now && more && now->rect().height() > card->rect().height() &&
                   more->text() == QStringLiteral("Collapse");
        },
        3000))
        << "expanding did not grow the card";
    s.screenshot(QStringLiteral("tts-sample-picker"), picker->rect());

    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsSampleSelect_1")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSSampleWindowController")); }, 5000))
        << "Use did not close the picker";
    const QString expected = sample.endsWith(QLatin1Char('\n')) ? sample.chopped(1) : sample;
    EXPECT_TRUE(s.waitFor([&] { return shownText() == expected; }, 3000))
        << "the text field shows \"" << shownText().toStdString() << "\"";
    const std::optional<Found> count = s.widget(QStringLiteral("ttsWordCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("%1/3000").arg(expected.size()));
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    EXPECT_FALSE(s.window(QStringLiteral("ZVTTSMainWindowController")));
}
