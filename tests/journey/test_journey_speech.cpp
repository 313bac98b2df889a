// Text to speech as a user reaches it: the toolbar's button opens the window, a typed sentence
// becomes a voice clip on the timeline whose file holds the speech.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
