// The toolbar's zoom slider, clicked and dragged, against the clips' width on screen; then the
// library's right-click menus, every item: a local video's and a local sound's tile, a catalogue
// sticker's and a library song's. Each item is chosen as a user chooses it and judged by what it
// gives: a clip on the right row, the preview playing the file, the Properties window naming it, the
// folder handed to the desktop (or a word to the user when the desktop has no file manager), the tile
// gone.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QFileInfo>
#include <QMap>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using journey::cellsOn;
using journey::Found;

class JourneyTiles : public Journey {
protected:
    int clipCount(const QString& row) { return s.clips(row).size(); }

    // Red, so that the preview of the file cannot be taken for the green clip on the timeline.
    static QString redClip() {
        return journey::madeMedia(QStringLiteral("tiles-red.mp4"), [](const std::string& path) {
            zvtest::VideoSpec spec;
            spec.color = "0xC02020";
            spec.seconds = 3;
            spec.toneHz = 440;
            return zvtest::makeColorVideo(path, spec);
        });
    }
    static QString tone() {
        return journey::madeMedia(QStringLiteral("tiles-tone.mp3"),
                                  [](const std::string& path) { return zvtest::makeTone(path, 550, 5); });
    }

    // Whether the preview plays: its clock moves on by itself.
    bool previewPlays() {
        const double t0 = journey::shownTime(s);
        return s.waitFor([&] { return journey::shownTime(s) > t0 + 0.2; }, 4000);
    }
    void stopPlaying() {
        ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Play"), QStringLiteral("Menu_Stop")}));
        double last = -2;
        ASSERT_TRUE(s.waitFor([&] {
            const double now = journey::shownTime(s);
            const bool still = now == last;
            last = now;
            s.pause(150);
            return still;
        })) << "the preview does not stop";
    }

    // Percent of the preview's pixels (every eighth each way) near the colour.
    int shareOf(const QColor& want) { return journey::shareNear(journey::previewPixels(s), want, 8, 100); }

    // A catalogue tile has a menu once its file is here: a click fetches it (a tile already here
    // shows in the preview). The menu that answers at last is closed again.
    void fetch(const Found& tile) {
        s.click(tile.center());
        ASSERT_TRUE(s.waitFor(
            [&] {
                s.click(tile.center(), 3);
                if (!s.tryFor([&] { return s.window(QStringLiteral("BaseMenuView")).has_value(); }, 800)) {
                    return false;
                }
                s.key(QStringLiteral("Escape"));
                return s.waitFor([&] { return !s.window(QStringLiteral("BaseMenuView")); }, 3000);
            },
            20000))
            << "the tile has no menu, fetched or not";
    }

    // The texts the Properties window shows.
    QStringList propertiesTexts() {
        const std::optional<Found> w = s.window(QStringLiteral("ZVAttributeController"));
        QStringList out;
        if (w) {
            for (const Found& l : s.widgets(QStringLiteral("QLabel"))) {
                if (w->rect().contains(l.seen().center())) {
                    out << l.text();
                }
            }
        }
        out.removeDuplicates(); // a dialog is listed as a window and as its parent's child
        return out;
    }
};

enum class Effect {
    OnRow,      // one more clip on `row`, none elsewhere
    Plays,      // the preview plays the file (and shows its picture when it has one)
    Properties, // a window with the file's name and length
    Folder,     // the desktop's handler is asked for the file's folder
    NoHandler,  // without a handler, a message names the folder
    Gone,       // the tile leaves the library
};

// The toolbar's zoom slider sets the timeline's scale from where it is pressed and dragged, and it
// agrees with the other ways of zooming: pressed where its knob stands after zoom to fit or View >
// Zoom In, it leaves the scale as it is.
TEST_F(JourneyTiles, ZoomSliderScalesTheTimeline) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const std::optional<Found> slider = s.widget(QStringLiteral("tool_scale"));
    ASSERT_TRUE(slider) << "no zoom slider on the toolbar";
    const QRect r = slider->seen();
    const auto at = [&](double f) { return QPoint(r.left() + int(std::lround(f * (r.width() - 1))), r.center().y()); };
    // Points per second of the main track: a shown clip's width over its length (the timeline makes
    // cells only for what is in sight, so which clip that is changes as it zooms).
    const auto scale = [&] {
        const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
        const double length = cells.isEmpty() ? 0 : cells[0].json.value(QStringLiteral("clipLength")).toDouble();
        return length > 0 ? int(std::lround(cells[0].rect().width() / length)) : -1;
    };
    // The scale once it stays.
    const auto settled = [&] {
        int last = -2, now = -1;
        s.waitFor([&] {
            now = scale();
            const bool same = now == last;
            last = now;
            if (!same) {
                s.pause(100);
            }
            return same;
        });
        return now;
    };
    // Where the knob stands: the right end of the slider's light part (bar and knob), less half the knob.
    const auto knob = [&] {
        const QImage shown = s.grab(r);
        int right = -1;
        for (int x = 0; x < shown.width(); ++x) {
            for (int y = 0; y < shown.height(); ++y) {
                const QColor c = shown.pixelColor(x, y);
                if (std::abs(c.red() - 0x9d) < 12 && c.red() == c.green() && c.green() == c.blue()) {
                    right = x;
                }
            }
        }
        return right < 0 ? QPoint() : QPoint(r.left() + right - 6, r.center().y());
    };

    s.click(at(0.2));
    const int narrow = settled();

    s.click(at(0.8));
    const int wide = settled();
    ASSERT_GT(narrow, 0);
    EXPECT_NEAR(double(wide) / narrow, 4.0, 0.6)
        << "pressed at 20% the scale is " << narrow << " points a second, at 80% " << wide;
    s.screenshot(QStringLiteral("zoom-slider"), r.adjusted(-10, -10, 10, 10));

    s.drag(at(0.8), at(0.4));
    const int dragged = settled();
    EXPECT_NEAR(double(dragged) / narrow, 2.0, 0.4) << "dragged to 40% the scale is " << dragged;

    struct Way {
        const char* what;
        std::function<bool()> take;
    };
    const Way ways[] = {
        {"View > Zoom In",
         [&] {
             return s.chooseMenu({QStringLiteral("Menu_View"), QStringLiteral("Menu_ScaleUp")});
         }},
        {"zoom to fit", [&] { return s.clickWidget(QStringLiteral("tool_fit")); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const int from = settled();
        ASSERT_TRUE(way.take());
        ASSERT_TRUE(s.waitFor([&] { return scale() != from; }, 3000)) << "the scale did not change";
        const int zoomed = settled();
        const QPoint k = knob();
        ASSERT_FALSE(k.isNull()) << "no knob on the slider";
        s.click(k);
        EXPECT_NEAR(double(settled()) / zoomed, 1.0, 0.08)
            << "pressed on its knob the slider set another scale: the knob does not show the scale";
    }
}

// Each row: a tile (a local file, or the first of a library tab), the item chosen and what it must give.
TEST_F(JourneyTiles, EveryItemOfTheTileMenus) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    const QString red = redClip(), sound = tone();
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(sound.isEmpty());
    struct Item {
        const char* what; // a local file's path, or a library tab
        bool local;
        const char* text;
        Effect effect;
        const char* row;
    };
    const QByteArray redPath = red.toUtf8(), soundPath = sound.toUtf8();
    const Item items[] = {
        {redPath, true, "Add to main track", Effect::OnRow, "row0"},
        {redPath, true, "Add as picture-in-picture", Effect::OnRow, "row1"},
        {redPath, true, "Preview", Effect::Plays, ""},
        {redPath, true, "Properties", Effect::Properties, ""},
        {redPath, true, "Show in folder", Effect::NoHandler, ""},
        {redPath, true, "Show in folder", Effect::Folder, ""},
        {redPath, true, "Remove from library", Effect::Gone, ""},
        {soundPath, true, "Add to music track", Effect::OnRow, "row6"},
        {soundPath, true, "Preview", Effect::Plays, ""},
        {soundPath, true, "Properties", Effect::Properties, ""},
        {soundPath, true, "Show in folder", Effect::Folder, ""},
        {soundPath, true, "Remove from library", Effect::Gone, ""},
        {"Sticker", false, "Add to main track", Effect::OnRow, "row0"},
        {"Sticker", false, "Add as picture-in-picture", Effect::OnRow, "row1"},
        {"Sticker", false, "Preview", Effect::Plays, ""},
        {"Music", false, "Add to music track", Effect::OnRow, "row6"},
        {"Music", false, "Preview", Effect::Plays, ""},
    };
    const QStringList rows{QStringLiteral("row0"), QStringLiteral("row1"), QStringLiteral("row6")};
    QStringList fetched;
    for (const Item& item : items) {
        const QString what = QString::fromUtf8(item.what);
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(QFileInfo(what).fileName(), QLatin1String(item.text)).toStdString());
        Found tile;
        if (item.local) {
            ASSERT_NO_FATAL_FAILURE(localTile(what, &tile));
        } else {
            ASSERT_NO_FATAL_FAILURE(firstLibraryTile(what, &tile));
            if (!fetched.contains(what)) {
                ASSERT_NO_FATAL_FAILURE(fetch(tile));
                fetched << what;
            }
        }
        QMap<QString, int> before;
        for (const QString& r : rows) {
            before[r] = clipCount(r);
        }
        std::unique_ptr<journey::FolderHandler> handler;
        if (item.effect == Effect::Folder) {
            handler = std::make_unique<journey::FolderHandler>(s.handlerFolder());
        }
        ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(tile, QLatin1String(item.text)));
        const QString folder = QFileInfo(what).absolutePath();
        switch (item.effect) {
        case Effect::OnRow:
            EXPECT_TRUE(s.waitFor([&] { return clipCount(QLatin1String(item.row)) == before[item.row] + 1; }, 5000))
                << item.row << " holds " << clipCount(QLatin1String(item.row)) << " clips";
            for (const QString& r : rows) {
                if (r != QLatin1String(item.row)) {
                    EXPECT_EQ(clipCount(r), before[r]) << "a clip went onto " << r.toStdString() << " too";
                }
            }
            break;
        case Effect::Plays:
            EXPECT_TRUE(previewPlays()) << "the preview's clock stands still";
            if (what == red) {
                EXPECT_GT(shareOf(QColor(0xC0, 0x20, 0x20)), 50) << "the preview does not show the red file";
                s.screenshot(QStringLiteral("tile-preview"), s.widget(QStringLiteral("ZVEnginePreviewView"))->seen());
            }
            ASSERT_NO_FATAL_FAILURE(stopPlaying());
            break;
        case Effect::Properties: {
            ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("ZVAttributeController")).has_value(); }, 5000))
                << "no Properties window";
            const int seconds = what == red ? 3 : 5;
            EXPECT_TRUE(s.waitFor([&] {
                const QStringList texts = propertiesTexts();
                return texts.contains(QFileInfo(what).fileName()) &&
                       texts.filter(QStringLiteral("00:00:0%1").arg(seconds)).size() == 1;
            })) << "Properties shows "
                << propertiesTexts().join(QStringLiteral(" | ")).toStdString();
            s.screenshot(QStringLiteral("tile-properties-%1").arg(QFileInfo(what).suffix()),
                         s.window(QStringLiteral("ZVAttributeController"))->rect());
            ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
            break;
        }
        case Effect::Folder:
            expectFolderOpened(*handler, folder);
            break;
        case Effect::NoHandler:
            ASSERT_NO_FATAL_FAILURE(expectToldNoFolderHandler(folder, QStringLiteral("tile-no-folder-handler")));
            break;
        case Effect::Gone:
            EXPECT_TRUE(s.waitFor([&] { return !localTileOf(what); }, 5000)) << "the tile stays in the library";
            break;
        }
        const QStringList said = s.unexpectedStderr();
        EXPECT_TRUE(said.isEmpty()) << "unexpected stderr: " << said.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

} // namespace
