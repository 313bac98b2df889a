// The editor as a user meets it: its own process on an X server with a window manager, driven by
// pointer and keys, judged by the screen and the files it writes. The chapters run in order and
// share one editor; a chapter that finds it gone starts it again.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::isGreen;
using journey::newestWritten;
using journey::previewPixels;
using journey::probe;

TEST_F(Journey, WelcomeWindowCreatesA16by9Project) {
    ensureEditor();
    const std::optional<Found> create = s.waitWidget(QStringLiteral("createButton"), {}, 30000);
    ASSERT_TRUE(create) << "the welcome window never showed its New card";
    s.screenshot(QStringLiteral("welcome"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("createButton")));
    std::optional<Found> main;
    ASSERT_TRUE(s.waitFor([&] { return (main = s.window(QStringLiteral("MainWindowController"))).has_value(); }))
        << "no main window after New";
    s.pause(500);
    main = s.window(QStringLiteral("MainWindowController"));
    expectInsideAvailable(*main, "the main window");
    s.screenshot(QStringLiteral("main-new"));
}

TEST_F(Journey, ImportThroughTheDialogAndDragOntoTheMainTrack) {
    ensureEditor();
    ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(journey::greenClip()));
    // The preview shows the clip's picture at the playhead.
    EXPECT_TRUE(s.waitFor([&] {
        const QImage p = previewPixels(s);
        return !p.isNull() && isGreen(p.pixelColor(p.width() / 2, p.height() / 2));
    }));
    s.screenshot(QStringLiteral("clip-on-main-track"));
}

// Right-clicks on a clip and on the empty timeline open their menus; the editor lives on.
TEST_F(Journey, TimelineRightClickMenus) {
    ensureEditor();
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1) << "needs the clip of the import chapter";
    s.click(cells[0].center(), 3);
    s.pause(300);
    s.screenshot(QStringLiteral("clip-right-click"));
    std::optional<Found> menu;
    ASSERT_TRUE(s.waitFor([&] { return (menu = s.widget(QStringLiteral("ZVTrackContentMenu"))).has_value(); }))
        << "no menu on a right-click on a clip. " << s.deathReason().toStdString()
        << QJsonDocument(s.ask(QStringLiteral("widgets ZVGraphicMenu"))).toJson().toStdString();
    s.screenshot(QStringLiteral("clip-menu"), menu->rect());
    s.key(QStringLiteral("Escape"));
    s.click(menu->rect().bottomRight() + QPoint(40, 40)); // a click outside closes it
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }));

    const std::optional<Found> pipRow = s.widget(QStringLiteral("row1"));
    ASSERT_TRUE(pipRow);
    s.click(QPoint(pipRow->seen().right() - 60, pipRow->seen().center().y()), 3);
    EXPECT_TRUE(s.waitFor([&] { return (menu = s.widget(QStringLiteral("ZVTrackContentMenu"))).has_value(); }))
        << "no menu on a right-click on the empty timeline. " << s.deathReason().toStdString();
    s.click(QPoint(pipRow->seen().left() + 10, pipRow->seen().top() - 4));
}

// Undo and redo from the keyboard follow the toolbar's buttons.
TEST_F(Journey, UndoAndRedoKeys) {
    ensureEditor();
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1) << "needs the clip of the import chapter";
    // Seek into the clip with the ruler, select the clip, split it with the toolbar.
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cells[0].center().x(), ruler->seen().center().y()));
    s.click(cells[0].center());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 2; })) << "the split did nothing";
    const std::pair<const char*, int> steps[] = {
        {"ctrl+z", 1}, {"ctrl+shift+z", 2}, {"ctrl+z", 1}, {"ctrl+y", 2}, {"ctrl+z", 1}};
    for (const auto& [combo, count] : steps) {
        s.key(QLatin1String(combo));
        EXPECT_TRUE(s.waitFor([&, count = count] { return cellsOn(s, QStringLiteral("row0")).size() == count; }, 3000))
            << combo << " left " << cellsOn(s, QStringLiteral("row0")).size() << " clips, not " << count;
    }
}

// A right-click on a library tile opens its menu and nothing else: the release of that press picks
// no item, and every item's text shows whole. Two right-clicks add nothing to the timeline.
TEST_F(Journey, LibraryTileRightClickMenu) {
    ensureEditor();
    const int before = cellsOn(s, QStringLiteral("row0")).size();
    const std::optional<Found> tile = s.widget(QStringLiteral("SourceMaterialItem"));
    ASSERT_TRUE(tile) << "needs the tile of the import chapter";
    for (int round = 0; round < 2; ++round) {
        s.click(tile->center(), 3);
        std::optional<Found> menu;
        ASSERT_TRUE(s.waitFor([&] { return (menu = s.window(QStringLiteral("BaseMenuView"))).has_value(); }))
            << "no menu on a right-click on a tile";
        s.pause(300);
        if (round == 0) {
            s.screenshot(QStringLiteral("tile-menu"), menu->rect().adjusted(-10, -10, 10, 10));
            const QList<Found> labels = s.widgets(QStringLiteral("QLabel"));
            int rows = 0;
            for (const Found& l : labels) {
                if (!menu->rect().contains(l.seen()) || l.text().isEmpty()) {
                    continue;
                }
                ++rows;
                EXPECT_GE(l.json.value("textRoom").toInt(), l.json.value("textWidth").toInt())
                    << "the item \"" << l.text().toStdString() << "\" is cut";
            }
            EXPECT_GE(rows, 2) << "the tile's menu lists its items";
        }
        s.key(QStringLiteral("Escape"));
        s.waitFor([&] { return !s.window(QStringLiteral("BaseMenuView")); }, 3000);
    }
    s.pause(500);
    EXPECT_EQ(cellsOn(s, QStringLiteral("row0")).size(), before) << "a right-click on a tile added a clip";
}

// A transition dragged over the main track shows where it lands: a one-second shadow ending just
// before the right edge of the clip under the pointer; dropped there, it joins that clip to the next.
TEST_F(Journey, TransitionDragShowsItsShadowAndLandsOnTheJunction) {
    ensureEditor();
    // A second clip after the first, so that there is a junction.
    ASSERT_EQ(s.clips(QStringLiteral("row0")).size(), 1) << "needs the clip of the import chapter";
    Found green;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &green));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(green, QStringLiteral("row0")));
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    std::optional<Found> tile;

    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Transition")}));
    const std::optional<Found> library = s.widget(QStringLiteral("SourceMainView"));
    ASSERT_TRUE(library);
    tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(tile) << "no transition tiles";
    s.beginDrag(tile->center());
    // Over the clip's left part, so that the drag's picture under the pointer hides nothing.
    s.dragTo(QPoint(cells[0].seen().left() + 6, cells[0].seen().center().y()));
    s.pause(200);
    s.screenshot(QStringLiteral("transition-drag"), cells[0].seen().adjusted(-20, -20, 80, 20));
    const std::optional<Found> shadow = s.widget(QStringLiteral("dropShadow"));
    ASSERT_TRUE(shadow) << "no shadow while a transition is dragged over a clip";
    EXPECT_NEAR(shadow->seen().right(), cells[0].seen().right() - 2, 3);
    EXPECT_GT(shadow->seen().width(), 4);
    // On screen: the shadow's middle shows the shadow, not the clip's green picture under it.
    const QImage seen = s.grab(shadow->seen());
    EXPECT_FALSE(isGreen(seen.pixelColor(seen.width() / 2, seen.height() / 2)))
        << "the shadow is hidden behind the clip";
    s.endDrag();
    EXPECT_TRUE(s.waitWidget(QStringLiteral("ZVTrackTransitionView"))) << "the dropped transition is not on the track";
    s.screenshot(QStringLiteral("transition-dropped"));

    // On the last clip there is no junction: the drop says so and adds nothing.
    s.key(QStringLiteral("Escape"));
    tile = s.waitWidget(QStringLiteral("SourceMaterialItem"), {.in = library->seen()});
    ASSERT_TRUE(tile) << "the transition tiles went away";
    const int markers = s.widgets(QStringLiteral("ZVTrackTransitionView")).size();
    cells = cellsOn(s, QStringLiteral("row0"));
    s.drag(tile->center(), QPoint(cells.last().seen().left() + 6, cells.last().seen().center().y()));
    std::optional<Found> hint;
    EXPECT_TRUE(s.waitFor([&] { return (hint = s.widget(QStringLiteral("ZVHintView"))).has_value(); }, 3000))
        << "a transition dropped on the last clip vanished without a word";
    s.screenshot(QStringLiteral("transition-refused"));
    EXPECT_EQ(s.widgets(QStringLiteral("ZVTrackTransitionView")).size(), markers);
}

// Explanations under the pointer come one at a time and go when the pointer leaves, also when a
// click switches the library's tabs under it.
TEST_F(Journey, ExplanationsDoNotPileUp) {
    ensureEditor();
    const QStringList tabs = {QStringLiteral("Media"), QStringLiteral("Text"), QStringLiteral("Effect"),
                              QStringLiteral("Transition"), QStringLiteral("Media")};
    const QStringList tools = {QStringLiteral("tool_undo"),  QStringLiteral("tool_delete"), QStringLiteral("tool_edit"),
                               QStringLiteral("tool_split"), QStringLiteral("tool_record"), QStringLiteral("tool_fit")};
    for (int i = 0; i < tabs.size(); ++i) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = tabs[i]}));
        const std::optional<Found> tool = s.widget(tools[i % tools.size()]);
        ASSERT_TRUE(tool);
        s.moveTo(tool->center());
        s.pause(400);
        EXPECT_LE(s.widgets(QStringLiteral("explanation")).size(), 1) << "explanations pile up";
    }
    for (const QString& name : tools) {
        s.moveTo(s.widget(name)->center());
        s.pause(150);
    }
    EXPECT_LE(s.widgets(QStringLiteral("explanation")).size(), 1) << "explanations pile up";
    const std::optional<Found> preview = s.widget(QStringLiteral("ZVEnginePreviewView"));
    ASSERT_TRUE(preview);
    s.moveTo(preview->seen().topLeft() + QPoint(5, 5));
    EXPECT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("explanation")).isEmpty(); }))
        << "an explanation stays after the pointer left";
    s.screenshot(QStringLiteral("explanations-gone"));
}

// Export with the toolbar's button and the dialog's defaults: the file has the timeline's picture and
// sound for its length. Play with no application for the file says so and offers the folder.
TEST_F(Journey, ExportAndPlayWithoutAHandler) {
    ensureEditor();
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_export")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("exportStart")));
    s.screenshot(QStringLiteral("export-dialog"));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("exportStart")));
    const std::optional<Found> play = s.waitWidget(QStringLiteral("exportPlay"), {}, 90000);
    ASSERT_TRUE(play) << "the export never finished";
    s.waitFor([&] { return s.widget(QStringLiteral("exportOpenFolder")).has_value(); }, 90000);
    s.screenshot(QStringLiteral("export-done"));
    const QString file = newestWritten(QStringLiteral("mp4"), started);
    ASSERT_FALSE(file.isEmpty()) << "no exported file";
    const QString streams = probe(file);
    EXPECT_TRUE(streams.contains(QStringLiteral("codec_type=video"))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("codec_type=audio"))) << streams.toStdString();
    const double seconds = streams.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    EXPECT_NEAR(seconds, 8.0, 1.2) << streams.toStdString();

    ASSERT_TRUE(s.clickWidget(QStringLiteral("exportPlay")));
    std::optional<Found> told;
    EXPECT_TRUE(s.waitFor([&] { return (told = s.window(QStringLiteral("playFailed"))).has_value(); }, 5000))
        << "Play failed without a word to the user";
    if (told) {
        s.screenshot(QStringLiteral("play-failed"), told->rect());
        const std::optional<Found> message = s.widget(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->text().contains(QFileInfo(file).absolutePath())) << message->text().toStdString();
        // Its button, not Return: a key sent before the window manager gives the box the focus goes
        // to the window behind, and the modal box would then stay and take every later click.
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QPushButton"), {.in = told->rect()}));
        EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("playFailed")); }, 5000));
    }
    closeOtherWindows();
}

} // namespace
