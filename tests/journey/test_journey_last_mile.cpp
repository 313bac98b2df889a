// The last mile of a first hour with the editor: things a new user does on the way that no main road
// took. The pointer onto a sound's tile and its right-click menu; the add-track menu's titles and its
// Remove all empty tracks; Fit after scrolling; the timeline menu's Escape and a right-click elsewhere;
// a tile's explanation after a drag; an empty project in the recent list; a folder in the Import
// dialog; the playhead kept by the autosave.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

class JourneyLastMile : public Journey {
protected:
    static QString sound() {
        return journey::madeMedia(QStringLiteral("last-mile-tone.wav"),
                                  [](const std::string& path) { return zvtest::makeTone(path, 660, 3); });
    }

    // A new project with two green clips on the main track; the playhead stands at the second's start.
    void projectWithTwoClips() {
        ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
        Found tile;
        ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
        ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    }

    // The rows of the timeline, by object name, top to bottom.
    QStringList rowNames() {
        QList<Found> rows;
        for (int kind = 0; kind <= 7; ++kind) {
            rows << s.widgets(QStringLiteral("row%1").arg(kind));
        }
        std::sort(rows.begin(), rows.end(), [](const Found& a, const Found& b) { return a.rect().y() < b.rect().y(); });
        QStringList names;
        for (const Found& r : rows) {
            names << r.name();
        }
        return names;
    }

    // The add-track menu, opened from the corner above the row headers.
    std::optional<Found> openAddTrackMenu() {
        if (!s.clickWidget(QStringLiteral("manageButton"))) {
            return std::nullopt;
        }
        return s.waitWidget(QStringLiteral("NSTrackMenuView"), {}, 3000);
    }

    // The title labels of the open add-track menu.
    QList<Found> addTrackTitles(const Found& menu) {
        QList<Found> out;
        // A row's title stands 34 points into the row, which starts 3 points into the menu (the labels
        // of the row headers under the menu do not).
        for (const Found& l : s.widgets(QStringLiteral("ZVLabel"))) {
            if (menu.rect().contains(l.seen().center()) && std::abs(l.rect().left() - (menu.rect().left() + 37)) <= 1) {
                out << l;
            }
        }
        return out;
    }

    // The newest project file written since then that holds no clip; "" when there is none.
    static QString newestWithoutClips(const QDateTime& since) {
        QString best;
        QDateTime bestTime = since;
        const QString base = QFileInfo(QDir::homePath()).absolutePath();
        for (QDirIterator it(base, {QStringLiteral("*.zvp")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QFileInfo f(it.next());
            QFile in(f.absoluteFilePath());
            if (f.lastModified() <= bestTime || !in.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
            if (!root.isEmpty() && root.value(QStringLiteral("TimeLine")).toArray().isEmpty()) {
                best = f.absoluteFilePath();
                bestTime = f.lastModified();
            }
        }
        return best;
    }

    // The playhead the project file keeps, in seconds; negative when it cannot be read.
    static double savedPlayhead(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QJsonValue v = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("SeekTime"));
        return v.isDouble() ? v.toDouble() / 1e6 : -1;
    }
};

// A sound imported with Ctrl+I, then the pointer from empty panel space straight onto the middle of its
// tile, where the tile's add button appears: the editor lives, the tile offers the button, and its
// right-click menu is the sound's (five rows).
TEST_F(JourneyLastMile, TheMiddleOfASoundTileAndItsMenu) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_NO_FATAL_FAILURE(showLocalMedia());
    const QString wav = sound();
    ASSERT_FALSE(wav.isEmpty());
    Found tile;
    if (std::optional<Found> known = localTileOf(wav)) {
        tile = *known;
    } else {
        s.key(QStringLiteral("ctrl+i"));
        ASSERT_NO_FATAL_FAILURE(answerFileDialog(wav));
        ASSERT_TRUE(s.waitFor([&] { return localTileOf(wav).has_value(); }, 20000)) << "no tile for the sound";
        ASSERT_NO_FATAL_FAILURE(settledTile(wav, &tile));
    }
    // Beside the tile lies the grid's empty space between tiles (or its right margin).
    for (int round = 0; round < 3; ++round) {
        s.moveTo(QPoint(tile.seen().right() + 12, tile.seen().center().y()));
        s.pause(150);
        s.moveTo(tile.seen().center() - QPoint(0, 8));
        ASSERT_TRUE(
            s.waitFor([&] { return s.widget(QStringLiteral("YZButton"), {.in = tile.seen()}).has_value(); }, 3000))
            << "no add button on the hovered tile. " << s.deathReason().toStdString();
    }
    s.screenshot(QStringLiteral("last-mile-sound-tile"), tile.seen().adjusted(-20, -20, 20, 20));
    ASSERT_TRUE(s.editorRunning()) << s.deathReason().toStdString();

    s.click(tile.seen().center() - QPoint(0, 8), 3);
    std::optional<Found> menu;
    ASSERT_TRUE(s.waitFor([&] { return (menu = s.window(QStringLiteral("BaseMenuView"))).has_value(); }, 5000))
        << "no menu on a right-click on the sound's tile";
    QStringList rows;
    ASSERT_TRUE(s.waitFor(
        [&] {
            rows.clear();
            QList<Found> labels;
            for (const Found& l : s.widgets(QStringLiteral("QLabel"))) {
                if (menu->rect().contains(l.seen().center()) && !l.text().isEmpty()) {
                    labels << l;
                }
            }
            std::sort(labels.begin(), labels.end(),
                      [](const Found& a, const Found& b) { return a.rect().y() < b.rect().y(); });
            for (const Found& l : labels) {
                rows << l.text();
            }
            rows.removeDuplicates(); // the menu is listed as a window and as its parent's child
            return rows.size() == 5;
        },
        3000))
        << rows.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Add to music track"), QStringLiteral("Preview"),
                                 QStringLiteral("Remove from library"), QStringLiteral("Show in folder"),
                                 QStringLiteral("Properties")}));
    s.screenshot(QStringLiteral("last-mile-sound-menu"), menu->rect());
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("BaseMenuView")); }, 3000));
}

// The add-track menu shows its titles whole, in English and in Chinese; Add text track adds a row,
// and Remove all empty tracks takes away every row without a clip but the main track.
TEST_F(JourneyLastMile, AddTrackMenuTitlesAndRemoveAllEmptyTracks) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    for (const char* language : {"Menu_Chinese", "Menu_English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(s.chooseMenu(
            {QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QString::fromLatin1(language)}));
        s.pause(300);
        const std::optional<Found> menu = openAddTrackMenu();
        ASSERT_TRUE(menu) << "the corner above the row headers opens no add-track menu";
        QList<Found> titles;
        ASSERT_TRUE(s.waitFor([&] { return (titles = addTrackTitles(*menu)).size() == 6; }, 3000))
            << titles.size() << " titles";
        s.screenshot(QStringLiteral("last-mile-add-track-%1").arg(QLatin1String(language)), menu->rect());
        for (const Found& title : titles) {
            EXPECT_FALSE(title.json.value(QStringLiteral("textCut")).toBool(true))
                << "\"" << title.text().toStdString() << "\" is cut";
        }
        // A click on the rows beside it closes it.
        s.click(QPoint(menu->rect().right() + 60, menu->rect().center().y()));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("NSTrackMenuView")); }, 3000));
    }

    // The text rows lie near the top, in sight (rows further down may be scrolled out of it).
    const qsizetype textRows = rowNames().count(QStringLiteral("row3"));
    std::optional<Found> menu = openAddTrackMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVLabel"), {.text = QStringLiteral("Add text track")}));
    ASSERT_TRUE(s.waitFor([&] { return rowNames().count(QStringLiteral("row3")) == textRows + 1; }, 3000))
        << "Add text track added no row: " << rowNames().join(QLatin1Char(' ')).toStdString();
    menu = openAddTrackMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("ZVLabel"), {.text = QStringLiteral("Remove all empty tracks")}));
    ASSERT_TRUE(s.waitFor([&] { return rowNames() == QStringList{QStringLiteral("row0")}; }, 3000))
        << "rows left: " << rowNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(s.clips(QStringLiteral("row0")).size(), 1) << "the main track keeps its clip";
    s.screenshot(QStringLiteral("last-mile-empty-tracks-removed"));
}

// Zoomed out as far as the slider goes, with the playhead on the second clip: View > Fit (Ctrl+0) shows
// the whole project from its start (it kept the playhead's place on screen and scrolled the start away).
TEST_F(JourneyLastMile, FitShowsTheWholeProjectFromItsStart) {
    ASSERT_NO_FATAL_FAILURE(projectWithTwoClips());
    ASSERT_EQ(s.clips(QStringLiteral("row0")).size(), 2);
    const std::optional<Found> slider = s.widget(QStringLiteral("tool_scale"));
    ASSERT_TRUE(slider);
    s.click(QPoint(slider->seen().left() + 1, slider->seen().center().y()));
    s.pause(300);
    const std::optional<Found> row = s.widget(QStringLiteral("row0"));
    ASSERT_TRUE(row);
    s.key(QStringLiteral("ctrl+0"));
    QList<Found> cells;
    ASSERT_TRUE(s.waitFor(
        [&] {
            cells = cellsOn(s, QStringLiteral("row0"));
            // The end may lie under the rows' vertical scroll bar.
            return cells.size() == 2 && std::abs(cells.first().rect().left() - row->seen().left()) <= 2 &&
                   cells.last().rect().right() <= row->seen().right() + 20;
        },
        5000))
        << "after Fit " << cells.size() << " clips show, the first from x "
        << (cells.isEmpty() ? -1 : cells.first().rect().left()) << " to the last's end at "
        << (cells.isEmpty() ? -1 : cells.last().rect().right()) << ", the row from " << row->seen().left() << " to "
        << row->seen().right();
    s.screenshot(QStringLiteral("last-mile-fit"));
}

// The timeline's menu: Escape closes it, every time; a right-click on another clip while it is open
// opens it there, for that clip.
TEST_F(JourneyLastMile, TimelineMenuEscapeAndARightClickElsewhere) {
    ASSERT_NO_FATAL_FAILURE(projectWithTwoClips());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    s.pause(300);
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    const QPoint first = cells[0].seen().center(), second = cells[1].seen().center();
    for (int round = 0; round < 4; ++round) {
        s.click(round % 2 ? first : second, 3);
        ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVTrackContentMenu"), {}, 3000)) << "no menu, round " << round;
        s.key(QStringLiteral("Escape"));
        EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }, 3000))
            << "Escape " << round + 1 << " left the menu open";
    }
    s.click(first, 3);
    std::optional<Found> menu = s.waitWidget(QStringLiteral("ZVTrackContentMenu"), {}, 3000);
    ASSERT_TRUE(menu);
    const QRect firstMenu = menu->rect();
    s.click(second, 3);
    ASSERT_TRUE(s.waitFor(
        [&] {
            menu = s.widget(QStringLiteral("ZVTrackContentMenu"));
            return menu && menu->rect() != firstMenu;
        },
        3000))
        << "the right-click on the other clip only closed the menu";
    EXPECT_LE(std::abs(menu->rect().left() - second.x()), 2) << "the menu does not hang from the second click";
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    EXPECT_TRUE(cells[1].json.value(QStringLiteral("clipSelected")).toBool()) << "the second clip is not the menu's";
    EXPECT_FALSE(cells[0].json.value(QStringLiteral("clipSelected")).toBool());
    s.screenshot(QStringLiteral("last-mile-menu-moved"));
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }, 3000));
}

// A tile's "Add to the main track" button, pressed and dragged onto the timeline: the clip lands, and
// the button's explanation does not stay on screen, over the panels or through a language switch.
TEST_F(JourneyLastMile, AnExplanationGoesWithTheDrag) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const int before = s.clips(QStringLiteral("row0")).size();
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(pointAfterLastClip(QStringLiteral("row0"), &target));
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    s.moveTo(QPoint(tile.seen().right() + 12, tile.seen().center().y()));
    s.pause(150);
    s.moveTo(tile.seen().center());
    std::optional<Found> add;
    ASSERT_TRUE(s.waitFor(
        [&] {
            // The left of the tile's two buttons adds to the main track.
            add = s.widget(QStringLiteral("YZButton"), {.in = tile.seen()});
            return add.has_value();
        },
        3000))
        << "no add button on the hovered tile";
    s.moveTo(add->center());
    ASSERT_TRUE(s.waitFor([&] { return s.widget(QStringLiteral("explanation")).has_value(); }, 3000))
        << "the add button explains nothing";
    s.screenshot(QStringLiteral("last-mile-explanation"), tile.seen().adjusted(-20, -20, 200, 60));
    ASSERT_TRUE(
        s.dragAndDrop(add->center(), target, [&] { return s.widget(QStringLiteral("dropShadow")).has_value(); }));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == before + 1; }, 5000))
        << "the dragged tile did not land";
    // Away over the preview, where no button is.
    const std::optional<Found> preview = s.widget(QStringLiteral("ZVEnginePreviewView"));
    ASSERT_TRUE(preview);
    s.moveTo(preview->seen().topLeft() + QPoint(5, 5));
    EXPECT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("explanation")).isEmpty(); }))
        << "the explanation stays after the drag";
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_Chinese")}));
    s.pause(300);
    EXPECT_TRUE(s.widgets(QStringLiteral("explanation")).isEmpty()) << "the explanation comes back with the language";
    s.screenshot(QStringLiteral("last-mile-no-explanation"));
    ASSERT_TRUE(
        s.chooseMenu({QStringLiteral("Menu_Help"), QStringLiteral("Menu_Language"), QStringLiteral("Menu_English")}));
}

// A new project, left without a clip and closed: the welcome window's recent list has it.
TEST_F(JourneyLastMile, AnEmptyProjectStaysInTheRecentList) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    if (!s.window(QStringLiteral("MainWindowController"))) {
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    } else {
        ASSERT_TRUE(s.chooseMenu(
            {QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QStringLiteral("Menu_New16_9")}));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).isEmpty(); })) << "no new project";
    }
    // The new project's file: written since, with no clip (replacing the last project may write that one too).
    QString file;
    ASSERT_TRUE(s.waitFor([&] { return !(file = newestWithoutClips(since)).isEmpty(); }, 15000))
        << "the new project's first autosave wrote no file";
    const QString name = QFileInfo(file).completeBaseName();
    const std::optional<Found> main = s.window(QStringLiteral("MainWindowController"));
    ASSERT_TRUE(main);
    s.click(QPoint(main->json.value("framex").toInt() + main->json.value("framew").toInt() / 2,
                   main->json.value("framey").toInt() + 6));
    s.key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("createButton"), {}, 10000)) << "no welcome window after the close";
    // The close saves the new project once more, under the time of that save.
    const QString kept = QFileInfo(newestWithoutClips(since)).completeBaseName();
    EXPECT_TRUE(s.waitFor([&] { return recentRow(kept).has_value(); }, 5000))
        << "the recent list lacks " << kept.toStdString() << " (first written as " << name.toStdString()
        << "): " << recentNames().join(QStringLiteral(", ")).toStdString();
    s.screenshot(QStringLiteral("last-mile-recent-empty-project"));
    ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
}

// The Import dialog takes a folder: every media file in it and below it gets a tile.
TEST_F(JourneyLastMile, ImportAFolder) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString folder = QDir::home().filePath(QStringLiteral("media/last-mile-folder"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/deeper")));
    const QString top = folder + QStringLiteral("/folder-top.wav");
    const QString deep = folder + QStringLiteral("/deeper/folder-deep.wav");
    ASSERT_TRUE(QFileInfo::exists(top) || zvtest::makeTone(top.toStdString(), 440, 1));
    ASSERT_TRUE(QFileInfo::exists(deep) || zvtest::makeTone(deep.toStdString(), 550, 1));
    ASSERT_NO_FATAL_FAILURE(showLocalMedia());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("importButton")));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(folder));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QFileDialog")); }, 5000))
        << "the folder was opened in the dialog instead of imported";
    for (const QString& file : {top, deep}) {
        Found tile;
        ASSERT_NO_FATAL_FAILURE(settledTile(file, &tile)) << file.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
}

// Moving the playhead is kept by the next autosave: the project file's playhead follows it.
TEST_F(JourneyLastMile, TheAutosaveKeepsThePlayhead) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    QString file;
    ASSERT_TRUE(
        s.waitFor([&] { return !(file = journey::newestWritten(QStringLiteral("zvp"), since)).isEmpty(); }, 15000));
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    // The ruler over the middle of the clip: about half the clip's length.
    const double length = cells[0].json.value(QStringLiteral("clipLength")).toDouble();
    s.click(QPoint(cells[0].seen().center().x(), ruler->seen().center().y()));
    double shown = -1;
    ASSERT_TRUE(s.waitFor([&] { return (shown = journey::shownTime(s)) > 0.5; }, 3000)) << "the playhead did not move";
    // A new project's file is named anew at each save: the newest one holds the playhead.
    EXPECT_TRUE(s.waitFor(
        [&] {
            file = journey::newestWritten(QStringLiteral("zvp"), since);
            return std::abs(savedPlayhead(file) - shown) < 0.05;
        },
        25000))
        << "the autosave keeps the playhead at " << savedPlayhead(file) << " s, not " << shown << " s (clip " << length
        << " s)";
}

} // namespace
