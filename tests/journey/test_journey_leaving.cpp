// Leaving work behind: a recent project's right-click menu on the welcome window, and File > Quit
// chosen from the menu, which keeps the editor when the project cannot be saved and the user says so.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using journey::Found;

class JourneyLeaving : public Journey {
protected:
    // The welcome window, quitting whatever runs first.
    void atWelcome() {
        if (s.editorRunning() && s.widget(QStringLiteral("createButton"))) {
            return;
        }
        if (s.editorRunning()) {
            ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
            s.key(QStringLiteral("ctrl+q"));
            ASSERT_TRUE(s.waitEditorEnded(zvtest::kHangMs)) << "Ctrl+Q did not end the editor";
        }
        s.startEditor();
        ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 30000));
    }

    // The project name a recent row shows (the row also shows its date).
    QString rowName(const Found& row) {
        static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d"));
        for (const Found& label : s.widgets(QStringLiteral("ZVLabel"))) {
            if (row.seen().contains(label.seen().center()) && !label.text().isEmpty() &&
                !date.match(label.text()).hasMatch()) {
                return label.text();
            }
        }
        return {};
    }
};

// A recent row's right-click menu: Copy writes a copy of the project beside it and lists it.
TEST_F(JourneyLeaving, RecentRowMenuCopiesTheProject) {
    ASSERT_NO_FATAL_FAILURE(atWelcome());
    std::optional<Found> row;
    ASSERT_TRUE(s.waitFor([&] { return (row = s.widget(QStringLiteral("WelcomeCollectionItem"))).has_value(); }, 5000))
        << "needs a project in the recent list";
    const QString name = rowName(*row);
    ASSERT_FALSE(name.isEmpty());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    s.click(row->center(), 3);
    std::optional<Found> menu, copy;
    ASSERT_TRUE(s.waitFor(
        [&] {
            menu = s.widget(QStringLiteral("ZVGraphicMenu"));
            for (const Found& b : s.widgets(QStringLiteral("ZVGraphicButton"))) {
                if (menu && menu->rect().contains(b.center()) && b.text() == QLatin1String("Copy")) {
                    copy = b;
                }
            }
            return copy.has_value();
        },
        5000))
        << "no Copy on a right-click on a recent row";
    s.screenshot(QStringLiteral("recent-row-menu"), menu->rect().adjusted(-10, -10, 10, 10));
    s.click(copy->center());
    QString written;
    ASSERT_TRUE(
        s.waitFor([&] { return !(written = journey::newestWritten(QStringLiteral("zvp"), before)).isEmpty(); }, 5000))
        << "Copy wrote no project";
    EXPECT_TRUE(QFileInfo(written).completeBaseName().startsWith(name))
        << written.toStdString() << " is not a copy of " << name.toStdString();
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVGraphicMenu")); }, 3000)) << "the menu stays";
    const auto rowNames = [&] {
        QStringList rows;
        for (const Found& r : s.widgets(QStringLiteral("WelcomeCollectionItem"))) {
            rows << rowName(r);
        }
        return rows;
    };
    QStringList rows;
    EXPECT_TRUE(s.waitFor([&] { return (rows = rowNames()).contains(QFileInfo(written).completeBaseName()); }, 3000))
        << "the copy " << written.toStdString() << " is not in the recent list: "
        << rows.join(QStringLiteral(" | ")).toStdString();
}

// File > Quit from the menu: when the project cannot be written it asks, and Cancel keeps the editor
// and the project open (asked once); once the project can be written, Quit saves it and ends.
TEST_F(JourneyLeaving, FileQuitAsksWhenTheProjectCannotBeSaved) {
    ASSERT_NO_FATAL_FAILURE(atWelcome());
    ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));

    const QString folder = QDir::home().filePath(QStringLiteral("quit-check"));
    const QString path = folder + QStringLiteral("/quit.zvp");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProjectAs")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(path));
    ASSERT_TRUE(s.waitFor([&] { return QFileInfo(path).size() > 0; })) << "Save As wrote no " << path.toStdString();
    ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("fileNameEdit")); }, 5000));

    // The project's folder goes away and a plain file takes its name: no save can land there (whoever
    // runs the test, unlike a folder without write permission).
    const QString away = folder + QStringLiteral("-away");
    QDir(away).removeRecursively();
    ASSERT_TRUE(QDir().rename(folder, away));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QList<Found> cells = journey::cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cells[0].seen().center().x(), ruler->seen().center().y()));
    s.click(cells[0].seen().center());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 2; }, 3000))
        << "the split did nothing";

    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_Quit")}));
    std::optional<Found> box;
    ASSERT_TRUE(s.waitFor([&] { return (box = s.window(QStringLiteral("QMessageBox"))).has_value(); }, 10000))
        << "Quit with a project that cannot be saved asked nothing. " << s.deathReason().toStdString();
    s.screenshot(QStringLiteral("quit-unsaved-question"), box->rect());
    const std::optional<Found> question = s.widget(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QLatin1String("could not be saved"))) << question->text().toStdString();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.text = QStringLiteral("Cancel"), .in = box->rect()}));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMessageBox")); }, 5000)) << "the question stays";
    s.pause(1000);
    ASSERT_TRUE(s.editorRunning()) << "Cancel did not keep the editor: " << s.deathReason().toStdString();
    EXPECT_FALSE(s.window(QStringLiteral("QMessageBox"))) << "the question came again after Cancel";
    EXPECT_TRUE(s.window(QStringLiteral("MainWindowController"))) << "Cancel closed the project";
    EXPECT_EQ(s.clips(QStringLiteral("row0")).size(), 2);
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());

    // The folder back: Quit writes the project with the split and ends.
    QFile::remove(folder);
    ASSERT_TRUE(QDir().rename(away, folder));
    const QByteArray saved = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_Quit")}));
    ASSERT_TRUE(s.waitEditorEnded(zvtest::kHangMs)) << "File > Quit did not end the editor";
    EXPECT_EQ(s.deathReason().toStdString(), "");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), saved) << "Quit did not write the split into the project";
}

} // namespace
