// Menu items the other chapters leave alone: a clip's right-click Delete on the picture-in-picture,
// music and text rows, File > New in each picture shape, and Play > Quit Full Screen; each taken as a
// user takes it and judged by what the timeline, the preview or the keyboard then gives.
#include "journey/journey_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;

class JourneyMoreMenus : public Journey {
protected:
    int clipCount(const QString& row) { return s.clips(row).size(); }

    // The preview's picture area: the engine's view is framed to the project's shape.
    QRect pictureArea() {
        const std::optional<Found> p = s.widget(QStringLiteral("ZVEnginePreviewView"));
        return p ? p->rect() : QRect();
    }

    // Whether the picture area has the shape w:h, within two pixels of its height, and the screen shows
    // an empty project's black picture all over it (not a picture of another shape inside).
    bool pictureIs(int w, int h) {
        const QRect a = pictureArea();
        if (a.width() <= 40 || std::abs(a.height() - double(a.width()) * h / w) > 2.0) {
            return false;
        }
        const QImage shown = s.grab(a);
        int black = 0, all = 0;
        for (int y = 0; y < shown.height(); y += 8) {
            for (int x = 0; x < shown.width(); x += 8) {
                const QColor c = shown.pixelColor(x, y);
                ++all;
                black += c.red() < 16 && c.green() < 16 && c.blue() < 16;
            }
        }
        return black * 100 >= all * 98;
    }
};

// A clip's own right-click menu, Delete: the clip leaves its row and the main track keeps its clip.
// Each kind arrives the way a user brings it: a sticker dropped on the picture-in-picture row, a
// library song on the music row, a text template dropped over the main clip (it finds its own row).
TEST_F(JourneyMoreMenus, ClipMenuDeleteOnEachRow) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    struct Kind {
        const char* tab;
        const char* row;
        bool overMainClip; // dropped over the main clip rather than on the row itself
    };
    const Kind kinds[] = {
        {"Sticker", "row1", false},
        {"Music", "row6", false},
        {"Text", "row3", true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.tab);
        const QString row = QLatin1String(kind.row);
        ASSERT_EQ(clipCount(row), 0);
        Found tile;
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QLatin1String(kind.tab), &tile));
        if (kind.overMainClip) {
            const QList<Found> mains = cellsOn(s, QStringLiteral("row0"));
            ASSERT_FALSE(mains.isEmpty());
            ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(mains[0].seen().left() + 20, mains[0].seen().center().y())));
            ASSERT_TRUE(s.waitFor([&] { return clipCount(row) == 1; })) << "the drop is not on " << kind.row;
        } else {
            ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, row));
        }
        std::optional<Found> cell;
        ASSERT_TRUE(s.waitFor([&] {
            const QList<Found> cells = cellsOn(s, row);
            if (cells.size() == 1) {
                cell = cells[0];
            }
            return cell.has_value();
        })) << "no cell on " << kind.row;
        ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(cell->seen().center(), QStringLiteral("Delete")));
        EXPECT_TRUE(s.waitFor([&] { return clipCount(row) == 0; }, 3000))
            << "Delete left " << clipCount(row) << " clips on " << kind.row;
        EXPECT_EQ(clipCount(QStringLiteral("row0")), 1) << "Delete took the main track's clip";
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

// File > New in each picture shape: an empty project whose preview picture has that shape; the last
// row leaves a 16:9 project for the chapters after.
TEST_F(JourneyMoreMenus, FileNewInEachShape) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    struct Shape {
        const char* id;
        int w, h;
    };
    // Each differs from the one before, so a command that changes nothing fails its row.
    const Shape shapes[] = {
        {"Menu_New9_16", 9, 16}, {"Menu_New4_3", 4, 3}, {"Menu_New3_4", 3, 4},
        {"Menu_New1_1", 1, 1},   {"Menu_New6_7", 6, 7}, {"Menu_New16_9", 16, 9},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.id);
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_NewProject"), QLatin1String(shape.id)}));
        EXPECT_TRUE(s.waitFor([&] {
            return s.window(QStringLiteral("MainWindowController")) && s.widget(QStringLiteral("row0")) &&
                   s.clips(QStringLiteral("row0")).isEmpty() && pictureIs(shape.w, shape.h);
        })) << "the picture area is " << pictureArea().width() << "x" << pictureArea().height() << ", not "
            << shape.w << ":" << shape.h;
        s.screenshot(QLatin1String(shape.id), pictureArea().adjusted(-20, -20, 20, 20));
    }
}

// Play > Exit Full Screen: outside full screen it leaves the window as it is (it does not enter full
// screen); in full screen, where no menu bar shows, the key the item shows brings the preview back,
// and the keyboard works in the main window.
TEST_F(JourneyMoreMenus, PlayQuitFullScreen) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.waitFor([&] { return journey::shownTime(s) >= 0; }));
    const auto fullScreen = [&] {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject w = v.toObject();
            if (w.value(QStringLiteral("class")).toString() != QLatin1String("MainWindowController") &&
                w.value(QStringLiteral("framew")).toInt() >= s.width()) {
                return true;
            }
        }
        return false;
    };
    const int inWindow = pictureArea().width();
    ASSERT_GT(inWindow, 0);
    const QStringList quit{QStringLiteral("Menu_Play"), QStringLiteral("Menu_QuitFullScreen")};

    // The key the Play menu shows beside the item.
    ASSERT_TRUE(s.chooseMenu({quit.first()}));
    std::optional<Found> item;
    ASSERT_TRUE(s.waitFor([&] { return (item = s.menuItem(quit.last())).has_value(); }, 5000));
    const QString itemKey = item->json.value(QStringLiteral("shortcut")).toString();
    s.key(QStringLiteral("Escape"));
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMenu")); }, 3000));

    ASSERT_TRUE(s.chooseMenu(quit));
    // The menu has closed and the command had its turn: the probe answers after it.
    ASSERT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QMenu")); }, 3000));
    EXPECT_FALSE(fullScreen()) << "Quit Full Screen outside full screen entered it";
    EXPECT_EQ(pictureArea().width(), inWindow);

    ASSERT_TRUE(s.clickWidget(QStringLiteral("fullScreenButton")));
    ASSERT_TRUE(s.waitFor([&] { return fullScreen() && pictureArea().width() > inWindow; }, 5000))
        << "the preview did not fill the screen";
    // The full-screen window has no menu bar: the user takes the key the item shows in the Play menu.
    const bool barInFullScreen = [&] {
        for (const QJsonValue v : s.windows()) {
            const QJsonObject w = v.toObject();
            if (w.value(QStringLiteral("active")).toBool() && !w.value(QStringLiteral("menubar")).toArray().isEmpty()) {
                return true;
            }
        }
        return false;
    }();
    if (!barInFullScreen) {
        if (itemKey.isEmpty()) {
            s.key(QStringLiteral("Escape")); // the chapters after need the main window
            FAIL() << "in full screen nothing offers Play > Exit Full Screen: no menu bar, no key";
        }
        s.key(itemKey.toLower());
    } else {
        ASSERT_TRUE(s.chooseMenu(quit));
    }
    ASSERT_TRUE(s.waitFor(
        [&] {
            return !fullScreen() && s.window(QStringLiteral("MainWindowController")) &&
                   pictureArea().width() == inWindow;
        },
        5000))
        << "Exit Full Screen (" << itemKey.toStdString() << ") did not bring the preview back into the main window";
    EXPECT_TRUE(s.waitFor(
        [&] { return s.window(QStringLiteral("MainWindowController"))->json.value("active").toBool(); }, 3000))
        << "the main window is not active after Quit Full Screen";
    const double before = journey::shownTime(s);
    s.key(QStringLiteral("Right"));
    EXPECT_TRUE(s.waitFor([&] { return journey::shownTime(s) > before; }, 3000))
        << "a key after Quit Full Screen did nothing: the main window has no keyboard";
    s.key(QStringLiteral("Left"));
}

} // namespace
