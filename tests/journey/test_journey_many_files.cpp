// A project of many clips, each of a file of its own, opened from the File menu: the playhead and
// the time display stay where the project was saved while the clips come in, and the editor does not
// keep a file open per clip.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace journey;

namespace {

// Descriptors of the editor's process that lead to files whose name starts with `prefix`.
int filesOpenBy(qint64 pid, const QString& prefix) {
    int n = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fd.symLinkTarget()).fileName().startsWith(prefix)) {
            ++n;
        }
    }
    return n;
}

} // namespace

TEST_F(Journey, AProjectOfManyFilesOpensWithoutMovingThePlayheadAndHoldsFewOfThem) {
    const int n = 120;
    const QString folder = QDir::home().filePath(QStringLiteral("many"));
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/many-0.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=1", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
                                   "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", first.toStdString()}));
    for (int i = 1; i < n; ++i) { // copies: files of their own
        ASSERT_TRUE(QFile::copy(first, folder + QStringLiteral("/many-%1.mp4").arg(i)));
    }
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(first));

    // Saved with its one clip, then made into a project of n clips, one per file, with the playhead
    // saved in the middle.
    const QString path = QDir::home().filePath(QStringLiteral("many-files.zvp"));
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
    int mainLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].toObject().value(QStringLiteral("MaterialList")).toArray().size() == 1) {
            mainLine = i;
        }
    }
    ASSERT_GE(mainLine, 0) << "no row with the clip in the saved project";
    QJsonObject line = lines[mainLine].toObject();
    const QJsonObject clip = line.value(QStringLiteral("MaterialList")).toArray().first().toObject();
    const qint64 length = clip.value(QStringLiteral("TotalTime")).toInteger();
    ASSERT_GT(length, 0);
    QJsonArray clips;
    for (int i = 0; i < n; ++i) {
        QJsonObject c = clip;
        c.remove(QStringLiteral("Seconds"));
        for (const QString& key : {QStringLiteral("FilePath"), QStringLiteral("MaterialPath")}) {
            if (c.contains(key)) {
                c[key] = c.value(key).toString().replace(QStringLiteral("many-0.mp4"),
                                                         QStringLiteral("many-%1.mp4").arg(i));
            }
        }
        c[QStringLiteral("StartTimeLine")] = qint64(i) * length;
        clips.append(c);
    }
    line[QStringLiteral("MaterialList")] = clips;
    lines[mainLine] = line;
    root[QStringLiteral("TimeLine")] = lines;
    root[QStringLiteral("TotalTime")] = qint64(n) * length;
    root[QStringLiteral("SeekTime")] = qint64(n / 2) * length + length / 2;
    root.remove(QStringLiteral("Seconds"));
    // under another name: the one saved is the open project's, which its autosave may write again
    const QString many = QDir::home().filePath(QStringLiteral("many-files-%1.zvp").arg(n));
    QFile out(many);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(root).toJson());
    out.close();

    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).isEmpty(); })) << "no new project";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const std::optional<Found> empty = s.widget(QStringLiteral("playTimeField"));
    ASSERT_TRUE(empty);
    const QString before = empty->text();
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_OpenProject")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(many));
    // What the time display shows while the clips come in, until all are there.
    QStringList shown;
    ASSERT_TRUE(s.waitFor(
        [&] {
            if (const std::optional<Found> f = s.widget(QStringLiteral("playTimeField"))) {
                if (shown.isEmpty() || shown.last() != f->text()) {
                    shown << f->text();
                }
            }
            return s.clips(QStringLiteral("row0")).size() == n;
        },
        60000))
        << "the project did not open: " << s.clips(QStringLiteral("row0")).size() << " clips; "
        << (s.screenshot(QStringLiteral("many-files-not-opened")), s.unexpectedStderr().join('\n').toStdString());
    s.screenshot(QStringLiteral("many-files-opened"));
    const std::optional<Found> field = s.widget(QStringLiteral("playTimeField"));
    ASSERT_TRUE(field);
    // The new project's time may show before the open begins; after it, only the saved time.
    while (!shown.isEmpty() && shown.first() == before) {
        shown.removeFirst();
    }
    EXPECT_EQ(shown, QStringList{field->text()})
        << "the time display went through " << shown.join(QStringLiteral(" → ")).toStdString();

    // The preview shows the clip under the saved playhead (the test pattern, not black).
    const auto coloured = [](const QImage& im) {
        int n = 0;
        for (int y = 0; y < im.height(); y += 8) {
            for (int x = 0; x < im.width(); x += 8) {
                const QColor c = im.pixelColor(x, y);
                n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
            }
        }
        return n;
    };
    EXPECT_TRUE(s.waitFor([&] { return coloured(previewPixels(s)) > 20; }, 15000))
        << "the opening picture is not the clip's";

    // A while later (idle decoders close after a few seconds; longer on a busy machine) the editor
    // holds a few of the files, not one per clip.
    int held = 0;
    EXPECT_TRUE(s.waitFor([&] { return (held = filesOpenBy(s.editorPid(), QStringLiteral("many-"))) <= 40; }, 60000))
        << held << " files of " << n << " clips held open";
}
