// What a user meets when a file the editor keeps for them is damaged: the list of their own music
// for text to speech, cut short, comes up with what could be read and a sentence saying where the
// damaged list is kept, and closing the picker (which writes the list) leaves that copy as it was.
// And when the editor is killed while it makes speech, the next start finds nothing cut off. A list
// of style presets cut short is named at the next start, and saving a preset keeps what was read.
#include "journey/journey_fixture.h"
#include "journey/journey_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using journey::Found;

namespace {

QString cacheFolder(const QString& relative) {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
    return cache + QStringLiteral("/zvedit/") + relative;
}

QString localMusicList() {
    return cacheFolder(QStringLiteral("TextToAudio/LocalMusic.json"));
}

void removeSetAside(const QString& path) {
    for (const QString& name : QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".bad*"})) {
        QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + name);
    }
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in a preset list file, in order; empty when it does not read.
QStringList presetNames(const QString& list) {
    QStringList names;
    const QJsonObject root = QJsonDocument::fromJson(readAll(list)).object();
    for (const QJsonValue v : root.value(QStringLiteral("StyleList")).toArray()) {
        names << v.toObject().value(QStringLiteral("DisplayName")).toString();
    }
    return names;
}

} // namespace

TEST_F(Journey, ADamagedOwnMusicListIsKeptAsideAndTheUserTold) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The user's list, cut short (as by a full disk or a crash of some other program).
    const QString list = localMusicList();
    removeSetAside(list);
    const QByteArray damaged = R"([{"name": "wedding.mp3", "localUrl": "/home/u/wedding.mp3"}, {"name": "ho)";
    ASSERT_NO_FATAL_FAILURE(writeAll(list, damaged));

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
    // The entry before the cut is still there; the one cut off is not.
    const std::optional<Found> row = s.widget(QStringLiteral("ttsLocalMusicRow_0"));
    EXPECT_TRUE(row && s.widget(QStringLiteral("ZVLabel"), {.text = QStringLiteral("wedding.mp3"), .in = row->rect()}))
        << "the entry that could be read is not listed";
    EXPECT_FALSE(s.widget(QStringLiteral("ttsLocalMusicUse_1"))) << "an entry shown from the part cut off";
    s.screenshot(QStringLiteral("tts-local-music-damaged"), picker->rect());

    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The picker wrote what it read as it went; the user's damaged list is kept whole beside it.
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSMusicWindowController")); }, 5000));
    EXPECT_EQ(readAll(list + QStringLiteral(".bad")), damaged);
    EXPECT_TRUE(readAll(list).contains("wedding.mp3"));
    QFile::remove(list + QStringLiteral(".bad"));
}

// The editor killed while it makes speech: nothing cut off stands under a speech file's name, and
// the next start removes what the killed run was writing.
TEST_F(Journey, SpeechKilledWhileItIsMadeLeavesNothingCutOff) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString folder = cacheFolder(QStringLiteral("TextToAudio/TempAudio"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_tts")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVTTSMainWindowController")).has_value(); }))
        << "no text-to-speech window from the toolbar. " << s.deathReason().toStdString();
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsTransformButton")));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsContentTextView")));
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("One two three four five six seven eight nine ten. ").repeated(8));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsTransformButton")));

    // Killed as soon as the speech has bytes on the disk, under whatever name.
    bool caught = false;
    s.tryFor([&] {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (f.size() > 0) {
                s.killEditor();
                caught = true;
            }
        }
        return caught;
    }, 30000);
    ASSERT_TRUE(caught) << "the speech was never written. " << s.deathReason().toStdString();
    const auto leftovers = [&] {
        return QDir(folder).entryList({QStringLiteral(".zvedit-tmp-*")}, QDir::Files | QDir::Hidden);
    };
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        EXPECT_GT(f.size(), 0) << f.fileName().toStdString() << " is empty at its name";
        EXPECT_TRUE(journey::probe(f.filePath()).contains(QStringLiteral("codec_type=audio")))
            << f.fileName().toStdString() << " is not whole";
    }
    const int left = int(leftovers().size());

    s.startEditor();
    EXPECT_TRUE(s.waitFor([&] { return leftovers().isEmpty(); }, 20000))
        << left << " left by the killed run, still there: " << leftovers().join(' ').toStdString();
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("WelcomeWindowController")).has_value() ||
                                       s.window(QStringLiteral("MainWindowController")).has_value(); }, 20000))
        << "the editor did not come back. " << s.deathReason().toStdString();
}

// The user's three style presets, their list cut short by some other program while the editor was
// not running: the next start tells the user where the damaged list is kept, and "Save as preset"
// then lists the three that could be read with the new one, not the new one alone.
TEST_F(Journey, ADamagedPresetListIsNamedAtTheNextStartAndSavingAPresetKeepsWhatWasRead) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    s.key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(s.waitEditorEnded(20000)) << "Ctrl+Q did not end the editor";
    const QString folder = cacheFolder(QStringLiteral("SubtitleStyle"));
    const QString list = folder + QStringLiteral("/StyleList.json");
    removeSetAside(list);
    const QByteArray damaged = R"({"StyleList": [{"DisplayName": "Wedding", "thumb": "w.png", "FilePath": "w.json"},
        {"DisplayName": "Holiday", "thumb": "h.png", "FilePath": "h.json"},
        {"DisplayName": "Birthday", "thumb": "b.png", "FilePath": "b.json"},
        {"DisplayName": "Gradu)";
    ASSERT_NO_FATAL_FAILURE(writeAll(list, damaged));
    for (const char* style : {"w.json", "h.json", "b.json"}) {
        ASSERT_NO_FATAL_FAILURE(writeAll(folder + QLatin1Char('/') + QLatin1String(style), "{}"));
    }

    // The start reads the list: the user is told, in a box of its own, where the damaged one is kept.
    s.startEditor();
    std::optional<Found> box;
    ASSERT_TRUE(s.waitFor([&] { return (box = s.window(QStringLiteral("ZVFileNotice"))).has_value(); }, 30000))
        << "the damaged preset list was not mentioned. " << s.deathReason().toStdString();
    std::optional<Found> said;
    EXPECT_TRUE(s.waitFor([&] {
        said = s.widget(QStringLiteral("qt_msgbox_label"));
        return said && said->text().contains(QStringLiteral("StyleList.json.bad"));
    })) << (said ? said->text().toStdString() : std::string("no text in the box"));
    s.waitFor([&] { return (box = s.window(QStringLiteral("ZVFileNotice"))) && box->json.value("active").toBool(); },
              3000);
    ASSERT_TRUE(box);
    s.screenshot(QStringLiteral("preset-list-damaged"), box->rect());
    // The user reads it and closes it before going on; nothing else is waiting to be told.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.in = box->rect()}));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVFileNotice")); })) << "the notice did not close";
    EXPECT_EQ(readAll(list + QStringLiteral(".bad")), damaged);
    EXPECT_EQ(presetNames(list), (QStringList{"Wedding", "Holiday", "Birthday"}))
        << "what could be read is not back under the list's name";

    // A subtitle's Style tab, and "Save as preset" under a name of the user's.
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(journey::insertSubtitle(s));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Style")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("saveButton"))) << "no Save as preset button";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("saveButton")));
    std::optional<Found> ask;
    ASSERT_TRUE(s.waitFor([&] { return (ask = s.window(QStringLiteral("ZVInputWindowController"))).has_value(); }))
        << "Save as preset asked for no name";
    // Keys go where the window manager has put the focus: typing starts once the dialog has it.
    const auto dialogHasKeys = [&] {
        const QJsonObject active = s.ask(QStringLiteral("focus")).value(QStringLiteral("activeWindow")).toObject();
        return active.value(QStringLiteral("class")) == QLatin1String("ZVInputWindowController");
    };
    ASSERT_TRUE(s.waitFor(dialogHasKeys)) << "the name dialog never had the keyboard";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVLabel"), {.text = QStringLiteral("My style"), .in = ask->rect()}));
    s.key(QStringLiteral("ctrl+a"));
    s.type(QStringLiteral("Evening"));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVLabel"), {.text = QStringLiteral("Evening"), .in = ask->rect()}))
        << "the typed name did not reach the dialog";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("OK"), .in = ask->rect()}));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVInputWindowController")); }))
        << "OK did not close the name dialog";

    // The three read from the damaged list stay, the new one after them; the damaged copy is untouched.
    const QStringList want{"Wedding", "Holiday", "Birthday", "Evening"};
    EXPECT_TRUE(s.waitFor([&] { return presetNames(list) == want; }))
        << presetNames(list).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(readAll(list + QStringLiteral(".bad")), damaged);
    EXPECT_FALSE(s.window(QStringLiteral("ZVFileNotice"))) << "saving a preset was met with a notice";
    if (const std::optional<Found> grid = s.widget(QStringLiteral("presetView"))) {
        s.screenshot(QStringLiteral("preset-grid-after-save"), grid->rect());
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }));
    QFile::remove(list + QStringLiteral(".bad"));
}
