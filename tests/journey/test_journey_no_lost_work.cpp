// What a user meets when a file the editor keeps for them is damaged: the list of their own music
// for text to speech, cut short, comes up empty with a sentence saying where the damaged list is
// kept, and closing the picker (which writes the list) leaves that copy as it was.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using journey::Found;

namespace {

QString localMusicList() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
    return cache + QStringLiteral("/zvedit/TextToAudio/LocalMusic.json");
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(Journey, ADamagedOwnMusicListIsKeptAsideAndTheUserTold) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The user's list, cut short (as by a full disk or a crash of some other program).
    const QString list = localMusicList();
    for (const QString& name : QDir(QFileInfo(list).absolutePath()).entryList({QStringLiteral("LocalMusic.json.bad*")})) {
        QFile::remove(QFileInfo(list).absolutePath() + QLatin1Char('/') + name);
    }
    const QByteArray damaged = R"([{"name": "wedding.mp3", "localUrl": "/home/u/wedding.mp3"}, {"name": "ho)";
    QDir().mkpath(QFileInfo(list).absolutePath());
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(damaged), damaged.size());
    }

    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_tts")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVTTSMainWindowController")).has_value(); }))
        << "no text-to-speech window from the toolbar. " << s.deathReason().toStdString();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsMusicButton")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsMusicButton")));
    std::optional<Found> picker;
    ASSERT_TRUE(s.waitFor([&] {
        return (picker = s.window(QStringLiteral("ZVTTSMusicWindowController"))).has_value();
    })) << "the music button opened no music picker";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsLocalMusicButton")));
    // The list is read off the main thread: the sentence follows the reading.
    std::optional<Found> message;
    EXPECT_TRUE(s.waitFor([&] {
        message = s.widget(QStringLiteral("ttsLocalMusicMessage"));
        return message && message->text().contains(QStringLiteral("damaged")) &&
               message->text().contains(QStringLiteral("LocalMusic.json.bad"));
    }, 10000)) << (message ? message->text().toStdString() : std::string("no message"));
    ASSERT_TRUE(message);
    EXPECT_FALSE(s.widget(QStringLiteral("ttsLocalMusicUse_0"))) << "entries shown from a damaged list";
    s.screenshot(QStringLiteral("tts-local-music-damaged"), picker->rect());

    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The picker wrote its (empty) list as it went; the user's damaged one is kept whole beside it.
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSMusicWindowController")); }, 5000));
    EXPECT_EQ(readAll(list + QStringLiteral(".bad")), damaged);
    QFile::remove(list + QStringLiteral(".bad"));
}
