// A project and its files: archived to a zip and opened again from the unpacked copy after the media
// moved away, and the original project opened with its media gone, which marks the clips offline.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

using journey::Found;

// Unpacks a zip with libzip's command-line tool (installed with libzip); false when an entry could
// not be written.
bool unpack(const QString& zip, const QString& into) {
    const auto run = [&](const QStringList& args, QByteArray* out) {
        QProcess p;
        p.start(QStringLiteral("ziptool"), QStringList{zip} + args);
        if (!p.waitForFinished(20000) || p.exitCode() != 0) {
            return false;
        }
        *out = p.readAllStandardOutput();
        return true;
    };
    QByteArray text;
    if (!run({QStringLiteral("get_num_entries"), QStringLiteral("0")}, &text)) {
        return false;
    }
    const int count = QString::fromUtf8(text).section(QLatin1Char(' '), 0, 0).toInt(); // "N entries in archive"
    static const QRegularExpression nameLine(QStringLiteral("name: '(.*)'"));
    for (int i = 0; i < count; ++i) {
        QByteArray stat, data;
        if (!run({QStringLiteral("stat"), QString::number(i)}, &stat)) {
            return false;
        }
        const QString name = nameLine.match(QString::fromUtf8(stat)).captured(1);
        if (name.isEmpty() || name.contains(QLatin1String(".."))) {
            return false;
        }
        const QString path = QDir(into).filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!run({QStringLiteral("cat"), QString::number(i)}, &data) || !f.open(QIODevice::WriteOnly) ||
            f.write(data) != data.size()) {
            return false;
        }
    }
    return count > 0;
}

class JourneyFiles : public Journey {
protected:
    // File > Open Project with the file dialog; the timeline then holds the project's clips.
    void openProject(const QString& path) {
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_OpenProject")}));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("fileNameEdit")); })) << "the dialog stays";
    }

    // The message box the editor shows, if one comes within the time.
    std::optional<Found> messageBox(int timeoutMs) {
        std::optional<Found> box;
        s.waitFor([&] { return (box = s.window(QStringLiteral("QMessageBox"))).has_value(); }, timeoutMs);
        return box;
    }

    // Closes the message box with its own button (a key could reach the window behind it). The box
    // may be mapped before its button shows, and placed again by the window manager: both are
    // read until the button is there.
    void closeMessageBox() {
        std::optional<Found> button;
        ASSERT_TRUE(s.waitFor(
            [&] {
                const std::optional<Found> box = s.window(QStringLiteral("QMessageBox"));
                return box && (button = s.widget(QStringLiteral("QPushButton"), {.in = box->rect()})).has_value();
            },
            5000))
            << "the message box shows no button";
        s.click(button->center());
        ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMessageBox")); }, 5000));
    }

    static int reddish(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 170 && c.green() < 90 && c.blue() < 90;
            }
        }
        return n;
    }
};

// Archive a project, move its media away, open the project in the unpacked zip: the same clips, with
// their media found (no offline clip, the preview shows the picture). The first project, opened again,
// has lost its media: its clip is marked offline on the timeline and over the preview.
TEST_F(JourneyFiles, ArchiveRoundTripAndOfflineMedia) {
    const QString media = journey::madeMedia(QStringLiteral("archived.mp4"), [](const std::string& path) {
        return QFile::copy(journey::greenClip(), QString::fromStdString(path));
    });
    ASSERT_FALSE(media.isEmpty());
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(media));
    const QList<double> lengths = journey::clipLengths(s, QStringLiteral("row0"));
    const QString project = QDir::home().filePath(QStringLiteral("archive-source.zvp"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(project));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(project).size() > 0; })) << "Save As wrote nothing";

    const QString zip = QDir::home().filePath(QStringLiteral("journey-archive.zip"));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_ArchiveProject")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(zip));
    const std::optional<Found> folder = s.waitWidget(QStringLiteral("archiveOpenFolder"), {}, 30000);
    ASSERT_TRUE(folder) << "the archive never finished";
    s.screenshot(QStringLiteral("archive-done"));
    ASSERT_TRUE(QFileInfo(zip).size() > 0) << "no zip at " << zip.toStdString();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("archiveClose")));
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("archiveClose")); }, 5000));

    // The media moves away; the zip is unpacked somewhere new.
    const QString moved = media + QStringLiteral(".away");
    QFile::remove(moved);
    ASSERT_TRUE(QFile::rename(media, moved));
    const QString unpacked = QDir::home().filePath(QStringLiteral("unpacked"));
    QDir(unpacked).removeRecursively();
    ASSERT_TRUE(unpack(zip, unpacked));
    QString inside;
    for (const QFileInfo& f : QDir(unpacked).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& p : QDir(f.filePath()).entryInfoList({QStringLiteral("*.zvp")})) {
            inside = p.absoluteFilePath();
        }
    }
    ASSERT_FALSE(inside.isEmpty()) << "the zip holds no project";

    ASSERT_NO_FATAL_FAILURE(openProject(inside));
    EXPECT_TRUE(s.waitFor([&] {
        return journey::sameLengths(journey::clipLengths(s, QStringLiteral("row0")), lengths);
    })) << "the unpacked project has other clips";
    if (const std::optional<Found> box = messageBox(1500)) {
        ADD_FAILURE() << "opening the unpacked project warned: "
                      << s.widget(QStringLiteral("qt_msgbox_label"))->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(closeMessageBox());
    }
    EXPECT_TRUE(s.waitFor([&] {
        const QImage p = journey::previewPixels(s);
        return !p.isNull() && journey::isGreen(p.pixelColor(p.width() / 2, p.height() / 2));
    })) << "the unpacked project's clip does not show its picture";
    EXPECT_FALSE(s.widget(QStringLiteral("offlineNotice")));
    s.screenshot(QStringLiteral("archive-reopened"));

    // The first project again: its media is gone.
    ASSERT_NO_FATAL_FAILURE(openProject(project));
    const std::optional<Found> box = messageBox(15000);
    ASSERT_TRUE(box) << "opening a project with missing media said nothing";
    const std::optional<Found> message = s.widget(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains(QFileInfo(media).fileName())) << message->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeMessageBox());
    ASSERT_TRUE(s.waitFor([&] { return journey::clipLengths(s, QStringLiteral("row0")).size() == lengths.size(); }))
        << "the offline clip is not on the timeline";
    const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_GT(reddish(s.grab(cells[0].seen())), 100) << "the offline clip shows no badge";
    std::optional<Found> notice;
    EXPECT_TRUE(s.waitFor([&] { return (notice = s.widget(QStringLiteral("offlineNotice"))).has_value(); }))
        << "the preview does not say the clip is offline";
    if (notice) {
        EXPECT_TRUE(notice->text().contains(QFileInfo(media).fileName())) << notice->text().toStdString();
    }
    s.screenshot(QStringLiteral("offline-clip"));
    QFile::rename(moved, media);
}

} // namespace
