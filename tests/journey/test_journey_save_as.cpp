// File ▸ Save As into a folder that cannot be written: the user is told once, and the project stays
// in its own file. The next autosave and File ▸ Save write there, as the file on disk shows, and no
// save goes to the file that could not be written.
#include "journey/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

using journey::Found;

namespace {

// Clips on the main track of the project file at `path`, as written on disk (-1: no project there).
int mainTrackClips(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    if (!root.contains(QStringLiteral("TimeLine"))) {
        return -1;
    }
    for (const QJsonValue track : root.value(QStringLiteral("TimeLine")).toArray()) {
        if (track.toObject().value(QStringLiteral("LineType")).toInt() == 0) {
            return int(track.toObject().value(QStringLiteral("MaterialList")).toArray().size());
        }
    }
    return 0;
}

// A folder no one may write into: a folder without write permission, or for root (who writes
// anywhere on disk) the kernel's own /sys.
QString unwritableFolder() {
    if (geteuid() == 0) {
        return QStringLiteral("/sys");
    }
    const QString dir = QDir::home().filePath(QStringLiteral("journey-read-only"));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return dir;
}

class JourneySaveAs : public Journey {
protected:
    // Splits the last main-track clip a third of the way in, with the toolbar's split (the piece a
    // split leaves selected is the first one, so the click selects, never deselects).
    void splitLastClip() {
        const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
        ASSERT_FALSE(cells.isEmpty());
        const qsizetype before = cells.size();
        const Found& last = cells.last();
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        s.click(QPoint(last.seen().left() + last.seen().width() / 3, ruler->seen().center().y()));
        s.click(last.seen().center());
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
        ASSERT_TRUE(s.waitFor([&] { return journey::cellsOn(s, QStringLiteral("row0")).size() == before + 1; }))
            << "the split did nothing";
    }

    std::optional<Found> messageBox(int timeoutMs) {
        std::optional<Found> box;
        s.waitFor([&] { return (box = s.window(QStringLiteral("QMessageBox"))).has_value(); }, timeoutMs);
        return box;
    }
};

TEST_F(JourneySaveAs, AFailedSaveAsKeepsAutosaveAndSaveOnTheProjectsFile) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString project = QDir::home().filePath(QStringLiteral("journey-save-as.zvp"));
    QFile::remove(project);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), project));
    ASSERT_TRUE(s.waitFor([&] { return mainTrackClips(project) == 1; })) << "Save As wrote no " << project.toStdString();

    // Save As into a folder that cannot be written: one message naming the file.
    const QString elsewhere = unwritableFolder() + QStringLiteral("/journey-elsewhere.zvp");
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(elsewhere));
    const std::optional<Found> box = messageBox(10000);
    ASSERT_TRUE(box) << "no word of the failed Save As";
    s.screenshot(QStringLiteral("save-as-failed"), box->rect());
    const std::optional<Found> label = s.widget(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    const QString said = label->text();
    EXPECT_EQ(said.count(QStringLiteral("journey-elsewhere.zvp")), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("could not be saved")), 1) << said.toStdString();
    // Closed with its own button (a key could reach the window behind it).
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.in = box->rect()}));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMessageBox")); }, 5000));
    // The title still names the project's file.
    const std::optional<Found> title = s.widget(QStringLiteral("openFileLabel"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("journey-save-as.zvp"));

    // An edit: the 10-second autosave writes it into the project's file, and says it did.
    ASSERT_NO_FATAL_FAILURE(splitLastClip());
    EXPECT_TRUE(s.waitFor([&] { return mainTrackClips(project) == 2; }, 30000))
        << "the autosave did not write the split into " << project.toStdString() << " (it holds "
        << mainTrackClips(project) << " clips)";
    std::optional<Found> saved;
    EXPECT_TRUE(s.waitFor([&] {
        saved = s.widget(QStringLiteral("saveDraftLabel"));
        return saved && saved->text().startsWith(QStringLiteral("Autosaved"));
    }, 5000)) << "the title bar says " << (saved ? saved->text().toStdString() : std::string("nothing"));

    // Another edit and File ▸ Save (Ctrl+S): written there at once, with no message.
    ASSERT_NO_FATAL_FAILURE(splitLastClip());
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitFor([&] { return mainTrackClips(project) == 3; }, 10000))
        << "Save did not write " << project.toStdString();
    EXPECT_FALSE(messageBox(1500)) << "Save said it failed";
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    s.screenshot(QStringLiteral("save-after-failed-save-as"));
}

} // namespace
