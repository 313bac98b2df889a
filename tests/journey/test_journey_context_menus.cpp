// Right-click menus away from a clip (empty timeline, transition marker, zoom segment, library and
// local media tiles), the editing toolbar's buttons, the View menu's zoom and leaving full screen:
// each taken as a user takes it, and judged by what it changed on the timeline or what a key does.
#include "journey/journey_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace {

using journey::cellsOn;
using journey::Found;

class JourneyContextMenus : public Journey {
protected:
    int clipCount(const char* row = "row0") { return s.clips(QLatin1String(row)).size(); }

    // Seeks into the middle of the first clip with the ruler and selects that clip.
    void selectFirstClipAtItsMiddle() {
        const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
        ASSERT_FALSE(cells.isEmpty());
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        s.click(QPoint(cells[0].seen().center().x(), ruler->seen().center().y()));
        s.click(cells[0].seen().center());
    }

    // A panel's button whose object name ends so ("CancelButton", "DoneButton").
    std::optional<Found> panelButton(const QString& suffix) {
        for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
            if (w.name().endsWith(suffix) && w.seen().width() > 0) {
                return w;
            }
        }
        return std::nullopt;
    }

    int firstClipWidth() {
        const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
        return cells.isEmpty() ? -1 : cells[0].rect().width();
    }
};

// The empty timeline's menu: Undo takes back the split made before.
TEST_F(JourneyContextMenus, EmptyTimelineMenuUndoes) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(selectFirstClipAtItsMiddle());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_split")));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == 2; }, 3000)) << "the split did nothing";
    const std::optional<Found> pipRow = s.widget(QStringLiteral("row1"));
    ASSERT_TRUE(pipRow);
    ASSERT_NO_FATAL_FAILURE(
        chooseFromTimelineMenu(QPoint(pipRow->seen().right() - 60, pipRow->seen().center().y()), "Undo"));
    EXPECT_TRUE(s.waitFor([&] { return clipCount() == 1; }, 3000)) << "Undo left " << clipCount() << " clips";
}

// A transition marker's menu: Delete takes the transition off the junction and leaves the clips.
TEST_F(JourneyContextMenus, TransitionMarkerMenuDeletesIt) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found green;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &green));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(green, QStringLiteral("row0")));
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    Found tile;
    ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Transition"), &tile));
    ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(cells[0].seen().left() + 6, cells[0].seen().center().y())));
    std::optional<Found> marker;
    ASSERT_TRUE(s.waitFor([&] { return (marker = s.widget(QStringLiteral("ZVTrackTransitionView"))).has_value(); }))
        << "the dropped transition is not on the track";
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(marker->center(), "Delete"));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackTransitionView")); }, 3000))
        << "the transition stays after Delete";
    EXPECT_EQ(clipCount(), 2) << "Delete on the transition took a clip";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

// The toolbar's buttons that other chapters do not press, each with what it gives; the zoom segment
// that the Zoom panel adds has a menu of its own whose Delete takes it away. The View menu's zoom
// commands and the toolbar's zoom buttons widen and narrow the clips.
TEST_F(JourneyContextMenus, ToolbarButtonsAndTheZoomSegmentMenu) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_NO_FATAL_FAILURE(selectFirstClipAtItsMiddle());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_freeze")));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() > 1; }, 5000)) << "Freeze Frame added no clip";
    const int frozen = clipCount();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_undo")));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == 1; }, 3000)) << "undo left " << clipCount() << " clips";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_redo")));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == frozen; }, 3000)) << "redo left " << clipCount() << " clips";
    ASSERT_NO_FATAL_FAILURE(selectFirstClipAtItsMiddle());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_delete")));
    ASSERT_TRUE(s.waitFor([&] { return clipCount() == frozen - 1; }, 3000))
        << "the delete button left " << clipCount() << " clips";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));

    // Crop and mosaic open their panels on the selected clip; Cancel closes them.
    for (const char* tool : {"tool_tailor", "tool_mosaic"}) {
        SCOPED_TRACE(tool);
        ASSERT_NO_FATAL_FAILURE(selectFirstClipAtItsMiddle());
        ASSERT_TRUE(s.clickWidget(QLatin1String(tool)));
        std::optional<Found> cancel;
        ASSERT_TRUE(s.waitFor([&] { return (cancel = panelButton(QStringLiteral("CancelButton"))).has_value(); }, 5000))
            << "no panel";
        s.click(cancel->center());
        ASSERT_TRUE(s.waitFor([&] { return !panelButton(QStringLiteral("CancelButton")); }, 3000)) << "the panel stays";
    }

    // The Zoom panel's Done adds a zoom segment to the clip; its right-click menu's Delete removes it.
    ASSERT_NO_FATAL_FAILURE(selectFirstClipAtItsMiddle());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_zoom")));
    std::optional<Found> done;
    ASSERT_TRUE(s.waitFor([&] { return (done = panelButton(QStringLiteral("ZoomViewDoneButton"))).has_value(); }, 5000))
        << "no zoom panel";
    s.click(done->center());
    std::optional<Found> segment;
    ASSERT_TRUE(s.waitFor([&] { return (segment = s.widget(QStringLiteral("ZVTrackZoomView"))).has_value(); }, 5000))
        << "Done added no zoom segment to the clip";
    s.screenshot(QStringLiteral("zoom-segment"),
                 cellsOn(s, QStringLiteral("row0"))[0].seen().adjusted(-10, -10, 10, 10));
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(segment->center(), "Delete"));
    EXPECT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackZoomView")); }, 3000))
        << "the zoom segment stays after Delete";

    // Zoom: the buttons and the View menu each widen or narrow the clips on screen.
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_minus")));
    }
    struct Step {
        const char* what;
        std::function<bool()> take;
        int direction; // +1 wider, -1 narrower
    };
    const Step steps[] = {
        {"the zoom-out button", [&] { return s.clickWidget(QStringLiteral("tool_minus")); }, -1},
        {"the zoom-in button", [&] { return s.clickWidget(QStringLiteral("tool_plus")); }, +1},
        {"View > Zoom In",
         [&] {
             return s.chooseMenu({QStringLiteral("Menu_View"), QStringLiteral("Menu_ScaleUp")});
         },
         +1},
        {"View > Zoom Out",
         [&] {
             return s.chooseMenu({QStringLiteral("Menu_View"), QStringLiteral("Menu_ScaleDown")});
         },
         -1},
    };
    for (const Step& step : steps) {
        const int before = firstClipWidth();
        ASSERT_GT(before, 0);
        ASSERT_TRUE(step.take()) << step.what;
        EXPECT_TRUE(s.waitFor([&] { return (firstClipWidth() - before) * step.direction > 0; }, 3000))
            << step.what << " left the clip " << firstClipWidth() << " wide, from " << before;
    }
}

// A local media tile's menu adds the file to the main track; a library tile's (a sticker) adds it as
// picture-in-picture.
TEST_F(JourneyContextMenus, TileMenusAddToTheTimeline) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found local;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &local));
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(local, QStringLiteral("Add to main track")));
    EXPECT_TRUE(s.waitFor([&] { return clipCount() == 2; }, 5000)) << "the main track holds " << clipCount();

    Found sticker;
    ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Sticker"), &sticker));
    const int layers = clipCount("row1");
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(sticker, QStringLiteral("Add as picture-in-picture")));
    EXPECT_TRUE(s.waitFor([&] { return clipCount("row1") == layers + 1; }, 5000))
        << "the picture-in-picture row holds " << clipCount("row1");
    EXPECT_EQ(clipCount(), 2) << "the sticker went onto the main track too";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

// Full screen from the preview's button and from the Play menu, and Escape back: the picture
// fills the screen larger, and back in the main window the keyboard works at once, so the next key
// steps the playhead without a click first.
// Percent of the picture's pixels (every eighth each way) that are green.
int greenShare(const QImage& image) {
    int green = 0, all = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            ++all;
            green += journey::isGreen(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return all ? green * 100 / all : 0;
}

TEST_F(JourneyContextMenus, LeavingFullScreenGivesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) >= 0; }));
    const auto fullScreen = [&]() -> std::optional<QJsonObject> {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject w = v.toObject();
            if (w.value(QStringLiteral("class")).toString() != QLatin1String("MainWindowController") &&
                w.value(QStringLiteral("framew")).toInt() >= s.width() && w.value(QStringLiteral("active")).toBool()) {
                return w;
            }
        }
        return std::nullopt;
    };
    const auto previewWidth = [&] {
        const std::optional<Found> p = s.widget(QStringLiteral("ZVEnginePreviewView"));
        return p ? p->seen().width() : 0;
    };
    const int inWindow = previewWidth();
    ASSERT_GT(inWindow, 0);
    struct Way {
        const char* what;
        std::function<bool()> take;
    };
    const Way ways[] = {
        {"the full-screen button", [&] { return s.clickWidget(QStringLiteral("fullScreenButton")); }},
        {"Play > Full Screen",
         [&] {
             return s.chooseMenu({QStringLiteral("Menu_Play"), QStringLiteral("Menu_FullScreen")});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(way.take());
        ASSERT_TRUE(s.waitFor([&] { return fullScreen().has_value() && previewWidth() > inWindow; }, 5000))
            << "the preview did not fill the screen";
        // The timeline's picture (the green clip), larger: not a blank window.
        EXPECT_TRUE(s.waitFor([&] { return greenShare(journey::previewPixels(s)) > 30; }, 3000))
            << "the full-screen window does not show the clip's picture";
        s.screenshot(QStringLiteral("full-screen"));
        s.key(QStringLiteral("Escape"));
        ASSERT_TRUE(s.waitFor(
            [&] {
                return !fullScreen() && s.window(QStringLiteral("MainWindowController")) && previewWidth() == inWindow;
            },
            5000))
            << "Escape did not bring the preview back into the main window";
        // The window manager's answer comes in its own time, but without a click.
        EXPECT_TRUE(s.waitFor(
            [&] { return s.window(QStringLiteral("MainWindowController"))->json.value("active").toBool(); }, 3000))
            << "the main window is not active after full screen";
        const double before = journey::shownTime(s);
        s.key(QStringLiteral("Right"));
        EXPECT_TRUE(s.waitFor([&] { return journey::shownTime(s) > before; }, 3000))
            << "a key right after leaving full screen did nothing: the main window has no keyboard";
        s.key(QStringLiteral("Left"));
    }
}

} // namespace
