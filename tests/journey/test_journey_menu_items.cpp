// Every item of the timeline's right-click menus, chosen the way a user chooses it and judged by what
// it gives: clips that come and go on their rows and where they land, the selection's light border,
// the panel an item opens, the mute item's own label, the saved project and the exported file. The
// menus are shared between the two screen sizes' runs: the small screen's timeline shows its top rows
// only, so it takes the main-track and picture-in-picture clips, the zoom segment and the transition
// marker; the large one the empty timeline, the main clip's sound, and the text, effect and music clips.
#include "journey/journey_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

using journey::Found;

bool largeRun() {
    return journey::screenSize().width() >= 1920;
}

// How a row's clip cells look after an item: every one framed as selected, none, or either.
enum class Look { Any, Selected, Plain };

// One item chosen from the menu of a row's first clip, and what it must give.
struct Item {
    const char* text;
    int clips = 0;               // change of the row's clip count
    Look row = Look::Any;        // the row's clips afterwards
    Look others = Look::Any;     // the other row's clips afterwards
    const char* panel = nullptr; // object name of the button that closes the panel the item opens
    bool playheadInside = false; // the playhead goes into the clip first (the item needs it there)
    bool afterTheClip = false;   // the new clip lands right after the clicked one, as long as it
};

// What each kind of clip's menu offers beyond its own items: copy and paste, undo and redo of that
// paste, the three selection items, a split at the playhead, cut and delete. Copy's effect is the paste
// after it.
const Item kCommon[] = {
    {"Copy"},
    {"Paste", +1, Look::Any, Look::Any, nullptr, false, true},
    {"Undo", -1},
    {"Redo", +1},
    {"Select Track", 0, Look::Selected, Look::Plain},
    {"Select All", 0, Look::Selected, Look::Selected},
    {"Deselect All", 0, Look::Plain, Look::Plain},
    {"Split at Playhead", +1, Look::Any, Look::Any, nullptr, true},
    {"Cut", -1},
    {"Delete", -1},
};

class JourneyMenuItems : public Journey {
protected:
    int count(const QString& row) { return s.clips(row).size(); }

    // The row's clip cells from left to right.
    QList<Found> cells(const QString& row) {
        QList<Found> out = journey::cellsOn(s, row);
        std::sort(out.begin(), out.end(),
                  [](const Found& a, const Found& b) { return a.rect().left() < b.rect().left(); });
        return out;
    }

    // Whether the cell shows the selection's light border along its top edge (in sight).
    bool looksSelected(const Found& cell) {
        const QRect r = cell.seen();
        const QImage edge = s.grab(QRect(r.left() + 4, r.top(), r.width() - 8, 2));
        int light = 0;
        for (int x = 0; x < edge.width(); ++x) {
            const QColor c = edge.pixelColor(x, 1);
            light += c.red() > 200 && c.green() > 200 && c.blue() > 150;
        }
        return light * 4 > edge.width() * 3;
    }

    // Whether the row's cells whose top edge is in sight all look so.
    bool rowLooks(const QString& row, Look look) {
        if (look == Look::Any) {
            return true;
        }
        const QList<Found> all = cells(row);
        return std::all_of(all.begin(), all.end(), [&](const Found& c) {
            return c.seen().top() != c.rect().top() || c.seen().width() < 12 ||
                   looksSelected(c) == (look == Look::Selected);
        });
    }

    // The playhead into the middle of the cell, by a click on the ruler above it.
    void playheadInto(const Found& cell) {
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        const QRect r = cell.seen();
        s.click(QPoint(r.left() + r.width() / 2, ruler->seen().center().y()));
        const QJsonObject clip = clipUnder(cell);
        const double start = clip.value(QStringLiteral("start")).toDouble();
        const double length = clip.value(QStringLiteral("length")).toDouble();
        ASSERT_TRUE(s.waitFor(
            [&] {
                const double t = journey::shownTime(s);
                return t > start + 0.2 && t < start + length - 0.2;
            },
            3000))
            << "the playhead is at " << journey::shownTime(s) << ", not inside the clip";
    }

    // The record of the clip a cell shows: the row's clips and cells are both in time order.
    QJsonObject clipUnder(const Found& cell) {
        for (const QString& row : rowNames()) {
            const QList<Found> shown = cells(row);
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (shown[i].rect() == cell.rect()) {
                    return s.clips(row).at(i).toObject();
                }
            }
        }
        return {};
    }

    static QStringList rowNames() {
        QStringList out;
        for (int i = 0; i <= 7; ++i) {
            out << QStringLiteral("row%1").arg(i);
        }
        return out;
    }

    // Closes the timeline's menu with a click beside it (that click does nothing else).
    void closeMenu() {
        const std::optional<Found> open = s.widget(QStringLiteral("ZVTrackContentMenu"));
        if (!open) {
            return;
        }
        const QRect r = open->rect();
        s.click(r.left() > 40 ? QPoint(r.left() - 30, r.top() + 10) : QPoint(r.right() + 30, r.top() + 10));
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(QStringLiteral("ZVTrackContentMenu")); }, 3000))
            << "the menu stays open";
    }

    // The items a right-click at `at` offers, each with whether it is enabled; the menu then closes.
    QMap<QString, bool> itemsAt(QPoint at) {
        QMap<QString, bool> out;
        s.click(at, 3);
        std::optional<Found> menu;
        if (!s.waitFor([&] { return (menu = s.widget(QStringLiteral("ZVTrackContentMenu"))).has_value(); }, 5000)) {
            ADD_FAILURE() << "no menu on a right-click. " << s.deathReason().toStdString();
            return out;
        }
        for (const Found& b : s.widgets(QStringLiteral("ZVGraphicButton"))) {
            if (menu->rect().contains(b.center()) && !b.text().isEmpty()) {
                out[b.text()] = b.enabled();
            }
        }
        closeMenu();
        return out;
    }

    // The items of a menu that must be there and disabled.
    void expectDisabled(QPoint at, const QStringList& texts) {
        const QMap<QString, bool> items = itemsAt(at);
        for (const QString& t : texts) {
            EXPECT_TRUE(items.contains(t)) << "no \"" << t.toStdString() << "\"";
            EXPECT_FALSE(items.value(t, true)) << "\"" << t.toStdString() << "\" is enabled";
        }
    }

    // The panel an item opened has come; its button (Cancel, or OK where it has no Cancel) closes it.
    void closePanel(const QString& button) {
        std::optional<Found> close;
        ASSERT_TRUE(s.waitFor([&] { return (close = s.widget(button)).has_value(); }, 5000))
            << "no panel with " << button.toStdString();
        s.click(close->center());
        ASSERT_TRUE(s.waitFor([&] { return !s.widget(button); }, 5000)) << "the panel stays";
    }

    // The items of the table, each from the menu of the row's first clip.
    void chooseItems(const QString& row, const QString& other, const QList<Item>& items) {
        for (const Item& item : items) {
            SCOPED_TRACE(item.text);
            QList<Found> shown = cells(row);
            ASSERT_FALSE(shown.isEmpty()) << "no clip on " << row.toStdString();
            if (item.playheadInside) {
                ASSERT_NO_FATAL_FAILURE(playheadInto(shown[0]));
            }
            const QJsonObject target = clipUnder(shown[0]);
            const int before = count(row);
            ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(shown[0].seen().center(), QLatin1String(item.text)));
            EXPECT_TRUE(s.waitFor([&] { return count(row) == before + item.clips; }, 5000))
                << row.toStdString() << " holds " << count(row) << " clips, not " << before + item.clips;
            if (item.afterTheClip) {
                const double end = target.value("start").toDouble() + target.value("length").toDouble();
                const QJsonArray now = s.clips(row);
                const bool landed = std::any_of(now.begin(), now.end(), [&](const QJsonValue& v) {
                    const QJsonObject c = v.toObject();
                    return std::abs(c.value("start").toDouble() - end) < 0.05 &&
                           std::abs(c.value("length").toDouble() - target.value("length").toDouble()) < 0.05;
                });
                EXPECT_TRUE(landed) << "no clip as long as the copied one starts where it ends ("
                                    << QJsonDocument(now).toJson(QJsonDocument::Compact).toStdString() << ")";
            }
            EXPECT_TRUE(s.waitFor([&] { return rowLooks(row, item.row) && rowLooks(other, item.others); }, 3000))
                << "the selection's border is not as the item leaves it";
            if (item.panel) {
                ASSERT_NO_FATAL_FAILURE(closePanel(QLatin1String(item.panel)));
            }
        }
    }

    // The menu of a marker on the main track (a zoom segment, a transition): Edit opens its panel (closed
    // by `editClosedBy`), the selection items select the main track's clips, Paste puts the clipboard on
    // `other` (the row it came from), and none of them changes the main track; then Delete takes the
    // marker away.
    void chooseMarkerItems(const QString& marker, const char* editClosedBy, const QString& other) {
        const QString main = QStringLiteral("row0");
        // Where the clipboard came from the main track, the other row's border says nothing more.
        const Look otherSelected = other == main ? Look::Any : Look::Selected;
        const Look otherPlain = other == main ? Look::Any : Look::Plain;
        const struct {
            const char* text;
            const char* panel;
            Look main, other;
            int otherClips; // change of the other row's clip count
        } items[] = {
            {"Edit", editClosedBy, Look::Any, Look::Any, 0},
            {"Select All", nullptr, Look::Selected, otherSelected, 0},
            {"Select Track", nullptr, Look::Selected, otherPlain, 0},
            {"Deselect All", nullptr, Look::Plain, otherPlain, 0},
            {"Paste", nullptr, Look::Any, Look::Any, +1},
        };
        std::optional<Found> at = s.widget(marker);
        ASSERT_TRUE(at);
        // What acts on clips and the playhead has nothing to act on here.
        expectDisabled(at->center(),
                       {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                        QStringLiteral("Split at Playhead"), QStringLiteral("Export Clips")});
        for (const auto& item : items) {
            SCOPED_TRACE(item.text);
            ASSERT_TRUE(at = s.widget(marker)) << "the marker went";
            const int before = count(other);
            ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(at->center(), QLatin1String(item.text)));
            if (item.panel) {
                ASSERT_NO_FATAL_FAILURE(closePanel(QLatin1String(item.panel)));
            }
            EXPECT_TRUE(s.waitFor([&] { return count(other) == before + item.otherClips; }, 5000))
                << other.toStdString() << " holds " << count(other);
            EXPECT_TRUE(s.waitFor([&] { return rowLooks(main, item.main) && rowLooks(other, item.other); }, 3000))
                << "the selection's border is not as the item leaves it";
        }
        ASSERT_TRUE(at = s.widget(marker)) << "the marker went";
        const int mains = count(main);
        ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(at->center(), QStringLiteral("Delete")));
        EXPECT_TRUE(s.waitFor([&] { return !s.widget(marker); }, 3000)) << "the marker stays after Delete";
        EXPECT_EQ(count(main), mains) << "Delete on the marker took a clip";
    }

    // A point on the empty picture-in-picture row, clear of its clips.
    QPoint emptyTimeline() {
        const std::optional<Found> row = s.widget(QStringLiteral("row1"));
        if (!row) {
            ADD_FAILURE() << "no picture-in-picture row";
            return {};
        }
        return QPoint(row->seen().right() - 60, row->seen().center().y());
    }

    // File > Save, then the "Mute" of each clip of the saved project's rows of this kind (the file's
    // own kinds: 0 the main track), in their order there.
    QList<bool> savedMutes(int lineType) {
        // The open project's file is the newest one written; Save writes it again.
        const QString file = journey::newestWritten(QStringLiteral("zvp"), QDateTime::fromSecsSinceEpoch(0));
        const QDateTime written = QFileInfo(file).lastModified();
        EXPECT_TRUE(s.chooseMenu({QStringLiteral("Menu_File"), QStringLiteral("Menu_SaveProject")}));
        EXPECT_TRUE(s.waitFor([&] { return QFileInfo(file).lastModified() > written; }, 5000))
            << "Save did not write " << file.toStdString();
        QList<bool> out;
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no project file";
            return out;
        }
        const QByteArray text = f.readAll();
        for (const QJsonValue line : QJsonDocument::fromJson(text).object().value("TimeLine").toArray()) {
            if (line.toObject().value("LineType").toInt() == lineType) {
                for (const QJsonValue m : line.toObject().value("MaterialList").toArray()) {
                    out << (m.toObject().value("Mute").toInt() != 0);
                }
            }
        }
        return out;
    }

    // Mute, then Unmute, on the row's first clip: the next menu offers the other one, and the saved
    // project keeps the state.
    void muteAndUnmute(const QString& row, int lineType) {
        const struct {
            const char* choose;
            const char* next;
            bool saved;
        } steps[] = {{"Mute", "Unmute", true}, {"Unmute", "Mute", false}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.choose);
            const QPoint at = cells(row).value(0).seen().center();
            ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(at, QLatin1String(step.choose)));
            const QMap<QString, bool> items = itemsAt(at);
            EXPECT_TRUE(items.value(QLatin1String(step.next))) << "the menu does not offer " << step.next;
            EXPECT_FALSE(items.contains(QLatin1String(step.choose))) << "the menu still offers " << step.choose;
            const QList<bool> mutes = savedMutes(lineType);
            ASSERT_FALSE(mutes.isEmpty()) << "the saved project has no such clip";
            EXPECT_EQ(mutes.first(), step.saved) << "the saved project's clip is not as the menu left it";
        }
    }

    // Export Clips on the row's first clip: the export dialog's Start writes the clip as a file of its
    // own, as long as the clip, with its picture and sound.
    void exportClip(const QString& row) {
        const QJsonObject clip = s.clips(row).at(0).toObject();
        const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_NO_FATAL_FAILURE(
            chooseFromTimelineMenu(cells(row).value(0).seen().center(), QStringLiteral("Export Clips")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("exportStart"))) << "no export dialog";
        ASSERT_TRUE(s.clickWidget(QStringLiteral("exportStart")));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("exportOpenFolder"), {}, 60000)) << "the export never finished";
        const QString file = journey::newestWritten(QStringLiteral("mp4"), since);
        ASSERT_FALSE(file.isEmpty()) << "no file written";
        const QString streams = journey::probe(file);
        EXPECT_TRUE(streams.contains(QStringLiteral("codec_type=video"))) << streams.toStdString();
        EXPECT_TRUE(streams.contains(QStringLiteral("codec_type=audio"))) << streams.toStdString();
        const double seconds =
            streams.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
        EXPECT_NEAR(seconds, clip.value("length").toDouble(), 0.3) << streams.toStdString();
        ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    }
};

} // namespace

// A main-track clip's own items: copy, paste, undo, redo, selection, split at the playhead, cut and
// delete as any clip has them; its panels (edit, crop, mosaic, zoom) and freeze frame. The zoom
// segment that Zoom adds has its own menu.
TEST_F(JourneyMenuItems, MainTrackClipAndItsZoomSegment) {
    if (largeRun()) {
        GTEST_SKIP() << "the large screen's run takes the other menus";
    }
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString main = QStringLiteral("row0");
    QList<Item> items(std::begin(kCommon), std::end(kCommon));
    items.append({{"Edit", 0, Look::Any, Look::Any, "EditCancelButton"},
                  {"Crop", 0, Look::Any, Look::Any, "ZVTailorViewCancelButton"},
                  {"Mosaic", 0, Look::Any, Look::Any, "MosaicCancelButton"},
                  {"Freeze Frame", +2, Look::Any, Look::Any, nullptr, true}});
    ASSERT_NO_FATAL_FAILURE(chooseItems(main, QStringLiteral("row1"), items));
    const QJsonArray frozen = s.clips(main);
    EXPECT_TRUE(std::any_of(frozen.begin(), frozen.end(), [](const QJsonValue& c) {
        return c.toObject().value("type").toInt() == 1 && std::abs(c.toObject().value("length").toDouble() - 2) < 0.05;
    })) << "Freeze Frame made no two-second still";

    // Zoom puts its segment, through its panel, at the playhead.
    ASSERT_NO_FATAL_FAILURE(playheadInto(cells(main).value(0)));
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(cells(main).value(0).seen().center(), QStringLiteral("Zoom")));
    const std::optional<Found> done = s.waitWidget(QStringLiteral("ZVZoomViewDoneButton"), {}, 5000);
    ASSERT_TRUE(done) << "Zoom opened no panel";
    s.click(done->center());
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVTrackZoomView"), {}, 5000)) << "the zoom panel's Done added no segment";
    // The clipboard holds the main-track clip cut above: Paste puts it at the end of the main track.
    ASSERT_NO_FATAL_FAILURE(chooseMarkerItems(QStringLiteral("ZVTrackZoomView"), "ZVZoomViewCancelButton", main));
}

// The picture-in-picture clip's menu (its own mute and export too) and the transition marker's menu.
TEST_F(JourneyMenuItems, PictureInPictureAndTransition) {
    if (largeRun()) {
        GTEST_SKIP() << "the large screen's run takes the other menus";
    }
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString main = QStringLiteral("row0"), pip = QStringLiteral("row1");
    Found green;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &green));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(green, main));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(green, pip));

    QList<Item> items(std::begin(kCommon), std::end(kCommon));
    items.append({"Edit", 0, Look::Any, Look::Any, "EditCancelButton"});
    ASSERT_NO_FATAL_FAILURE(chooseItems(pip, main, items));
    // The project file numbers its rows its own way: picture-in-picture is its row kind 6.
    ASSERT_NO_FATAL_FAILURE(muteAndUnmute(pip, 6));
    ASSERT_NO_FATAL_FAILURE(exportClip(pip));

    // A transition on the junction of the two main clips. The clipboard holds the picture-in-picture
    // clip cut above, which Paste puts back on its row.
    Found tile;
    ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QStringLiteral("Transition"), &tile));
    const Found first = cells(main).value(0);
    ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(first.seen().left() + 6, first.seen().center().y())));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("ZVTrackTransitionView"))) << "the dropped transition is not on the track";
    ASSERT_NO_FATAL_FAILURE(chooseMarkerItems(QStringLiteral("ZVTrackTransitionView"), "TransCancelButton", pip));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}

// The main-track clip's sound (mute, unmute, split audio), the music clip that split audio makes, the
// empty timeline's menu, and Export Clips.
TEST_F(JourneyMenuItems, SoundMusicEmptyTimelineAndExport) {
    if (!largeRun()) {
        GTEST_SKIP() << "the small screen's run takes the other menus";
    }
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString main = QStringLiteral("row0"), music = QStringLiteral("row6");
    ASSERT_NO_FATAL_FAILURE(muteAndUnmute(main, 0));

    // Split Audio: the clip's sound as a music clip as long as the clip; the clip's own sound items go off.
    const double length = s.clips(main).at(0).toObject().value("length").toDouble();
    ASSERT_NO_FATAL_FAILURE(
        chooseFromTimelineMenu(cells(main).value(0).seen().center(), QStringLiteral("Split Audio")));
    ASSERT_TRUE(s.waitFor([&] { return count(music) == 1; }, 5000)) << "no music clip after Split Audio";
    EXPECT_NEAR(s.clips(music).at(0).toObject().value("length").toDouble(), length, 0.05);
    expectDisabled(cells(main).value(0).seen().center(), {QStringLiteral("Mute"), QStringLiteral("Split Audio")});

    // The music clip's menu: every item of a clip, and Edit opens the clip editor.
    expectDisabled(cells(music).value(0).seen().center(), {QStringLiteral("Export Clips")});
    QList<Item> items(std::begin(kCommon), std::end(kCommon));
    items.append({"Edit", 0, Look::Any, Look::Any, "EditCancelButton"});
    ASSERT_NO_FATAL_FAILURE(chooseItems(music, main, items));

    // The empty timeline's menu: the selection items, and copy, cut, paste, undo and redo of the clip
    // selected with a click.
    const QPoint empty = emptyTimeline();
    expectDisabled(empty, {QStringLiteral("Select Track"), QStringLiteral("Export Clips")});
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QStringLiteral("Select All")));
    EXPECT_TRUE(s.waitFor([&] { return rowLooks(main, Look::Selected) && rowLooks(music, Look::Selected); }, 3000));
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QStringLiteral("Deselect All")));
    EXPECT_TRUE(s.waitFor([&] { return rowLooks(main, Look::Plain) && rowLooks(music, Look::Plain); }, 3000));
    const int mains = count(main);
    s.click(cells(main).value(0).seen().center());
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QStringLiteral("Copy")));
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QStringLiteral("Paste")));
    // A main-track clip is pasted at the end of the main track.
    ASSERT_TRUE(s.waitFor([&] { return count(main) == mains + 1; }, 5000)) << "Paste added no clip";
    const QJsonArray pasted = s.clips(main);
    const QJsonObject last = pasted.last().toObject(), before = pasted.at(pasted.size() - 2).toObject();
    EXPECT_NEAR(last.value("start").toDouble(), before.value("start").toDouble() + before.value("length").toDouble(),
                0.05);
    EXPECT_NEAR(last.value("length").toDouble(), length, 0.05);
    const std::pair<const char*, int> steps[] = {{"Undo", mains}, {"Redo", mains + 1}};
    for (const auto& [text, clips] : steps) {
        ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QLatin1String(text)));
        EXPECT_TRUE(s.waitFor([&, clips = clips] { return count(main) == clips; }, 5000)) << text;
    }
    s.click(cells(main).last().seen().center());
    ASSERT_NO_FATAL_FAILURE(chooseFromTimelineMenu(empty, QStringLiteral("Cut")));
    EXPECT_TRUE(s.waitFor([&] { return count(main) == mains; }, 5000)) << "Cut left the clip";

    ASSERT_NO_FATAL_FAILURE(exportClip(main));
}

// A text template and an effect dropped over the main clip find their own rows; each one's menu.
TEST_F(JourneyMenuItems, TextAndEffectClips) {
    if (!largeRun()) {
        GTEST_SKIP() << "the small screen's run takes the other menus";
    }
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    const QString main = QStringLiteral("row0");
    const struct {
        const char* tab;
        const char* row;
        const char* editClosedBy; // the clip editor's text page has OK only; effects have no Edit
    } kinds[] = {{"Text", "row3", "EditDoneButton"}, {"Effect", "row4", nullptr}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.tab);
        const QString row = QLatin1String(kind.row);
        Found tile;
        ASSERT_NO_FATAL_FAILURE(firstLibraryTile(QLatin1String(kind.tab), &tile));
        ASSERT_NO_FATAL_FAILURE(rowInSight(main));
        const Found over = cells(main).value(0);
        ASSERT_TRUE(s.dragAndDrop(tile.center(), QPoint(over.seen().left() + 20, over.seen().center().y())));
        ASSERT_TRUE(s.waitFor([&] { return count(row) == 1; })) << "the drop is not on " << kind.row;
        ASSERT_NO_FATAL_FAILURE(rowInSight(row));
        ASSERT_EQ(cells(row).size(), 1);
        expectDisabled(cells(row).value(0).seen().center(), {QStringLiteral("Export Clips")});
        QList<Item> items(std::begin(kCommon), std::end(kCommon));
        if (kind.editClosedBy) {
            items.append({"Edit", 0, Look::Any, Look::Any, kind.editClosedBy});
        }
        ASSERT_NO_FATAL_FAILURE(chooseItems(row, main, items));
    }
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
}
