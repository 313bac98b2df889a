// The main menu's commands that other chapters do not take, chosen from the menu bar as a user
// does, each checked for what it gives: the playhead, the clips, the zoom, the window opened.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::shownTime;

class JourneyCommands : public Journey {
protected:
    bool menu(const char* title, const char* item) { return s.chooseMenu({QLatin1String(title), QLatin1String(item)}); }
    int clipCount() { return s.clips(QStringLiteral("row0")).size(); }
    // A message box's text, closed with its own button (a key could reach the window behind it).
    QString takeMessageBox() {
        std::optional<Found> box;
        if (!s.waitFor([&] { return (box = s.window(QStringLiteral("QMessageBox"))).has_value(); }, 5000)) {
            return {};
        }
        const std::optional<Found> label = s.widget(QStringLiteral("qt_msgbox_label"));
        const QString text = label ? label->text() : QString();
        EXPECT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.in = box->rect()}));
        EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMessageBox")); }, 5000));
        return text;
    }
};

// Play menu: play and pause, stop, frame steps and the commands that move nothing yet; View menu: zoom
// in, out and fit, chosen once each. (Full screen has its own chapter, with the pointer and keys.)
TEST_F(JourneyCommands, PlayAndViewMenus) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    ASSERT_EQ(clipCount(), 2);
    ASSERT_TRUE(s.waitFor([&] { return shownTime(s) >= 0; }));

    ASSERT_TRUE(menu("Menu_Play", "Menu_PlayPause"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) > 0.3; }, 5000)) << "Play did not play";
    ASSERT_TRUE(menu("Menu_Play", "Menu_PlayPause"));
    EXPECT_TRUE(s.waitFor([&] { return clockStandsStill(s); })) << "Play again did not pause";
    EXPECT_LT(shownTime(s), shownLength(s) - 0.2) << "Play again did not pause: the project played to its end";
    ASSERT_TRUE(menu("Menu_Play", "Menu_Stop"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) == 0; }, 3000)) << "Stop left the clock at " << shownTime(s);
    ASSERT_TRUE(menu("Menu_Play", "Menu_NextFrame"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) > 0 && shownTime(s) < 0.1; }, 3000))
        << "Next Frame moved the clock to " << shownTime(s);
    ASSERT_TRUE(menu("Menu_Play", "Menu_PreviousFrame"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) == 0; }, 3000))
        << "Previous Frame moved the clock to " << shownTime(s);

    // The edit-point, second and begin/end commands are listed but move nothing yet: each is chosen
    // once, and the editor and its timeline stay as they were.
    for (const char* id :
         {"Menu_NextEditPoint", "Menu_PreviousEditPoint", "Menu_NextSecond", "Menu_PreviousSecond",
          "Menu_BeginningOfSelection", "Menu_EndOfSelection", "Menu_BeginningOfProject", "Menu_EndOfProject"}) {
        ASSERT_TRUE(menu("Menu_Play", id)) << id;
        ASSERT_TRUE(s.editorRunning()) << id << ": " << s.deathReason().toStdString();
        EXPECT_EQ(clipCount(), 2) << id;
    }

    // The View menu's zoom commands, each chosen once: the editor and its clips stay.
    for (const char* id : {"Menu_ScaleUp", "Menu_ScaleDown", "Menu_AdaptScale"}) {
        ASSERT_TRUE(menu("Menu_View", id)) << id;
        ASSERT_TRUE(s.editorRunning()) << id << ": " << s.deathReason().toStdString();
        EXPECT_EQ(clipCount(), 2) << id;
    }
}

// Edit menu: split, select all and delete, deselect all, freeze frame, the zoom panel; File: import and
// save; Export; Help's links, which tell the address when the desktop has no browser.
TEST_F(JourneyCommands, EditFileExportAndHelpMenus) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 2, ruler->seen().center().y()));
    s.click(cells[0].seen().center());
    ASSERT_TRUE(menu("Menu_Edit", "Menu_Split"));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == 2; }, 3000)) << "Split did not split the selected clip";

    ASSERT_TRUE(menu("Menu_Edit", "Menu_SelectAll"));
    ASSERT_TRUE(menu("Menu_Edit", "Menu_Delete"));
    EXPECT_TRUE(s.waitFor([&] { return clipCount() == 0; }, 3000)) << "Select All and Delete left " << clipCount();
    s.key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == 2; }, 3000)) << "undo did not bring the clips back";

    ASSERT_TRUE(menu("Menu_Edit", "Menu_SelectAll"));
    ASSERT_TRUE(menu("Menu_Edit", "Menu_DeselectAll"));
    ASSERT_TRUE(menu("Menu_Edit", "Menu_Delete"));
    s.pause(500);
    EXPECT_EQ(clipCount(), 2) << "Delete after Deselect All took clips away";

    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    s.click(QPoint(cells[0].seen().left() + cells[0].seen().width() / 2, ruler->seen().center().y()));
    s.click(cells[0].seen().center());
    ASSERT_TRUE(menu("Menu_Edit", "Menu_FreezeFrame"));
    EXPECT_TRUE(s.waitFor([&] { return clipCount() > 2; }, 5000)) << "Freeze Frame added no clip";

    // The zoom panel opens for the selected clip; its Cancel closes it.
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    s.click(cells.first().seen().center());
    ASSERT_TRUE(menu("Menu_Edit", "Menu_Zoom"));
    std::optional<Found> cancel;
    EXPECT_TRUE(s.waitFor(
        [&] {
            for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
                if (w.name().endsWith(QLatin1String("CancelButton"))) {
                    cancel = w;
                }
            }
            return cancel.has_value();
        },
        5000))
        << "Zoom opened no panel";
    if (cancel) {
        s.screenshot(QStringLiteral("menu-zoom-panel"));
        s.click(cancel->center());
        EXPECT_TRUE(s.waitFor([&] { return !s.widget(cancel->name()); }, 3000)) << "the zoom panel stays";
    }

    ASSERT_TRUE(menu("Menu_File", "Menu_Import"));
    EXPECT_TRUE(s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000)) << "Import opened no file dialog";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());

    const QDateTime beforeSave = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(menu("Menu_File", "Menu_SaveProject"));
    EXPECT_TRUE(s.waitFor([&] { return !journey::newestWritten(QStringLiteral("zvp"), beforeSave).isEmpty(); }, 5000))
        << "Save wrote no project";

    ASSERT_TRUE(menu("Menu_Export", "Menu_ExportFile"));
    EXPECT_TRUE(s.waitWidget(QStringLiteral("exportStart"), {}, 5000)) << "Export File opened no export dialog";
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());

    for (const char* link : {"Menu_Tutorials", "Menu_HomePage", "Menu_QA"}) {
        ASSERT_TRUE(menu("Menu_Help", link));
        const QString told = takeMessageBox();
        EXPECT_TRUE(told.contains(QLatin1String("https://"))) << link << " said \"" << told.toStdString() << "\"";
    }
    EXPECT_EQ(clipCount(), cellsOn(s, QStringLiteral("row0")).size());
}

} // namespace
