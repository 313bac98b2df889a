// Work that grows with what the user has: a list of a hundred thousand own music files opens in the
// music picker while the window goes on answering, and a project of ten thousand subtitles opens and
// shows its caption without a picture file per subtitle.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace journey;

namespace {

QString localMusicList() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
    return cache + QStringLiteral("/zvedit/TextToAudio/LocalMusic.json");
}

// Pixels light in every channel: a caption's white text, where the clip beneath is green and the
// bars black (however small the preview draws the text).
int lightPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::min({c.red(), c.green(), c.blue()}) > 160;
        }
    }
    return n;
}

// The caption pictures the running editor has written ("SubtitlesImage/<process id>").
int captionPicturesOf(qint64 pid) {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::home().filePath(QStringLiteral(".cache")));
    return int(QDir(cache + QStringLiteral("/zvedit/SubtitlesImage/%1").arg(pid)).entryList(QDir::Files).size());
}

} // namespace

// The list is read off the main thread: the picker comes up, says it is reading, and shows the first
// entries; no turn of the main thread holds the window meanwhile (the run's watchdog reports one).
TEST_F(Journey, AHundredThousandOwnMusicFilesOpenWhileTheWindowAnswers) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString list = localMusicList();
    QDir().mkpath(QFileInfo(list).absolutePath());
    constexpr int kCount = 100000;
    {
        QByteArray text = "[";
        for (int i = 0; i < kCount; ++i) {
            text += QStringLiteral(R"(%1{"name": "song %2.mp3", "localUrl": "/home/someone/Music/Collected over )"
                                   R"(the years/from the old laptop/sorted by year and album/song %2.mp3", )"
                                   R"("duration": "00:03:21", "volume": 0.5, "isLocal": 1})")
                        .arg(i ? QStringLiteral(",\n") : QString())
                        .arg(i)
                        .toUtf8();
        }
        text += "]";
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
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
    // Each look at the window is answered by its main thread: the reading holds none of them.
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ttsLocalMusicUse_0"), {}, 120000)) << "the list never showed";
    const std::optional<Found> message = s.widget(QStringLiteral("ttsLocalMusicMessage"));
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->text().contains(QStringLiteral("Reading"))) << message->text().toStdString();
    s.screenshot(QStringLiteral("tts-local-music-100000"), picker->rect());

    // Choosing an entry works as on a short list.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ttsLocalMusicUse_0")));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("ZVTTSMusicWindowController")); }, 5000));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const std::optional<Found> button = s.widget(QStringLiteral("ttsMusicButton"));
            return button && button->text() == QStringLiteral("song 0.mp3");
        },
        5000))
        << "the music button does not show the entry chosen";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    // The picker wrote the whole list back as it went.
    EXPECT_TRUE(s.waitFor([&] { return QFileInfo(list).size() > 10 * 1024 * 1024; }, 30000));
}

// Ten thousand subtitles, made from one the user inserted and saved: the project opens with the
// playhead in one of them, the preview shows its text, and the editor has drawn no picture file of
// each (the pictures are drawn as the preview shows them).
TEST_F(Journey, AProjectOfTenThousandSubtitlesOpensAndShowsItsCaption) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QList<Found> main = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(main.isEmpty());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(main.first().seen().left() + 20, ruler->seen().center().y()));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Text")}));
    ASSERT_TRUE(s.waitFor([&] {
        return s.widget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}).has_value();
    })) << "no Insert subtitle button in the Text tab";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVButton"), {.text = QStringLiteral("Insert subtitle")}));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("subtitlePanel"))) << "the new subtitle opened no panel";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("subtitleDoneButton")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("subtitlePanel")); }, 3000));

    const QString path = QDir::home().filePath(QStringLiteral("one-subtitle.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0 && !s.widget(QStringLiteral("fileNameEdit")); }))
        << "Save As wrote nothing";
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray lines = root.value(QStringLiteral("TimeLine")).toArray();
    int row = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonArray clips = lines[i].toObject().value(QStringLiteral("MaterialList")).toArray();
        if (clips.size() == 1 && !clips.first().toObject().value(QStringLiteral("TextParam")).toArray().isEmpty()) {
            row = i;
        }
    }
    ASSERT_GE(row, 0) << "no subtitle in the saved project";
    QJsonObject line = lines[row].toObject();
    const QJsonObject subtitle = line.value(QStringLiteral("MaterialList")).toArray().first().toObject();
    const qint64 length = subtitle.value(QStringLiteral("TotalTime")).toInteger();
    ASSERT_GT(length, 0);
    constexpr int kCount = 10000;
    QJsonArray subtitles;
    for (int i = 0; i < kCount; ++i) {
        QJsonObject c = subtitle;
        c.remove(QStringLiteral("Seconds"));
        QJsonArray pieces = c.value(QStringLiteral("TextParam")).toArray();
        QJsonObject piece = pieces.first().toObject();
        // As long as the text the box was made for: the saved box is kept as it is.
        piece[QStringLiteral("Text")] = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        pieces[0] = piece;
        c[QStringLiteral("TextParam")] = pieces;
        c[QStringLiteral("StartTimeLine")] = qint64(i) * length;
        subtitles.append(c);
    }
    line[QStringLiteral("MaterialList")] = subtitles;
    lines[row] = line;
    root[QStringLiteral("TimeLine")] = lines;
    root[QStringLiteral("TotalTime")] = qint64(kCount) * length;
    // The playhead in the middle of the first subtitle, over the clip on the main track.
    root[QStringLiteral("SeekTime")] = length / 2;
    root.remove(QStringLiteral("Seconds"));
    const QString many = QDir::home().filePath(QStringLiteral("ten-thousand-subtitles.zvp"));
    QFile out(many);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(root).toJson());
    out.close();

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).isEmpty(); })) << "no new project";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const int picturesBefore = captionPicturesOf(s.editorPid());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_OpenProject")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(many));
    ASSERT_TRUE(s.waitFor([&] { return !s.clips(QStringLiteral("row0")).isEmpty(); }, 120000))
        << "the project did not open. " << s.deathReason().toStdString();
    // The caption under the playhead: white text over the green clip.
    EXPECT_TRUE(s.waitFor([&] { return lightPixels(previewPixels(s)) > 10; }, 120000))
        << "the preview shows no caption";
    s.screenshot(QStringLiteral("ten-thousand-subtitles"));
    EXPECT_LT(captionPicturesOf(s.editorPid()) - picturesBefore, 50) << "a caption picture file per subtitle";
}
