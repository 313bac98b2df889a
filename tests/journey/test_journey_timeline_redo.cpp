// Edits undone and redone from the keyboard give back the timeline they made: a freeze frame near a
// clip's end, random transitions from the library, a split through a zoom segment.
#include "journey/journey_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using journey::cellsOn;
using journey::Found;

// The main track as the user sees it: each clip's kind, name and start (to the millisecond), in time order.
QStringList mainTrack(journey::Session& s) {
    QStringList out;
    for (const QJsonValue& v : s.clips(QStringLiteral("row0"))) {
        const QJsonObject c = v.toObject();
        out << QStringLiteral("%1 %2 @%3")
                   .arg(c.value(QStringLiteral("type")).toInt())
                   .arg(c.value(QStringLiteral("name")).toString())
                   .arg(qRound64(c.value(QStringLiteral("start")).toDouble() * 1000));
    }
    return out;
}

class TimelineRedo : public Journey {
protected:
    // Three clips on the main track, the middle one selected with the playhead `beforeEnd` seconds
    // before its end, placed with the ruler.
    void threeClipsWithPlayheadIn(double beforeEnd) {
        ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
        for (int i = 0; i < 2; ++i) {
            Found tile;
            ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
            ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
        }
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(300);
        const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
        const QJsonArray clips = s.clips(QStringLiteral("row0"));
        ASSERT_EQ(cells.size(), 3);
        ASSERT_EQ(clips.size(), 3);
        const double length = clips[1].toObject().value(QStringLiteral("length")).toDouble();
        ASSERT_GT(length, beforeEnd + 0.6);
        const QRect b = cells[1].seen();
        const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
        ASSERT_TRUE(ruler);
        const int x = b.left() + int(b.width() * (length - beforeEnd) / length);
        s.click(QPoint(x, ruler->seen().center().y()));
        s.click(b.center());
    }
};

TEST_F(TimelineRedo, ARedoneFreezeFrameKeepsTheStillAndTheRestBeforeTheNextClip) {
    // Near the end of the clip: what is left after the still is shorter than the still.
    ASSERT_NO_FATAL_FAILURE(threeClipsWithPlayheadIn(1.2));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_FreezeFrame")}));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 5; }, 5000))
        << "Freeze Frame made no still";
    const QStringList frozen = mainTrack(s);
    ASSERT_EQ(frozen.size(), 5);
    EXPECT_TRUE(frozen[2].startsWith(QLatin1String("1 "))) << "the still follows the cut: " << frozen.join(" | ").toStdString();
    for (int round = 0; round < 2; ++round) {
        s.key(QStringLiteral("ctrl+z"));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 3; }, 3000)) << "undo";
        s.key(QStringLiteral("ctrl+shift+z"));
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row0")).size() == 5; }, 3000)) << "redo";
        EXPECT_EQ(mainTrack(s), frozen) << "round " << round;
    }
    s.screenshot(QStringLiteral("redone-freeze-frame"));
}

TEST_F(TimelineRedo, RandomTransitionsFillEveryJunctionInOneUndoStep) {
    ASSERT_NO_FATAL_FAILURE(threeClipsWithPlayheadIn(1.2));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Transition")}));
    const std::optional<Found> button = s.waitWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Random transitions")});
    ASSERT_TRUE(button) << "no Random transitions button on the Transition tab";
    s.click(button->center());
    const int junctions = s.clips(QStringLiteral("row0")).size() - 1;
    EXPECT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == junctions; }, 10000))
        << "Random transitions left " << s.widgets(QStringLiteral("ZVTrackTransitionView")).size() << " of "
        << junctions << " junctions with a transition";
    s.screenshot(QStringLiteral("random-transitions"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).isEmpty(); }, 3000))
        << "one undo did not take them all away";
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackTransitionView")).size() == junctions; }, 3000))
        << "redo did not bring them all back";
}

TEST_F(TimelineRedo, ASplitLeavesAZoomSegmentOnThePieceThatHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
    s.pause(300);
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 1);
    const QRect whole = cells[0].seen();
    // A zoom segment from 70 % of the clip to its end, made with the zoom panel.
    s.click(QPoint(whole.left() + whole.width() * 7 / 10, ruler->seen().center().y()));
    s.click(QPoint(whole.left() + whole.width() / 4, whole.center().y()));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Zoom")}));
    std::optional<Found> done;
    ASSERT_TRUE(s.waitFor(
        [&] {
            for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
                if (w.name().endsWith(QLatin1String("DoneButton")) && w.seen().isValid()) {
                    done = w;
                }
            }
            return done.has_value();
        },
        5000))
        << "Zoom opened no panel";
    s.click(done->center());
    ASSERT_TRUE(s.waitFor([&] { return s.widgets(QStringLiteral("ZVTrackZoomView")).size() == 1; }, 5000))
        << "no zoom segment on the clip";
    // Split at 40 %, before the segment.
    s.click(QPoint(whole.left() + whole.width() * 4 / 10, ruler->seen().center().y()));
    s.click(QPoint(whole.left() + whole.width() / 4, whole.center().y()));
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("Menu_Edit"), QStringLiteral("Menu_Split")}));
    ASSERT_TRUE(s.waitFor([&] { return cellsOn(s, QStringLiteral("row0")).size() == 2; }, 3000)) << "Split did nothing";
    s.pause(300);
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    const QList<Found> markers = s.widgets(QStringLiteral("ZVTrackZoomView"));
    ASSERT_EQ(markers.size(), 1) << "the segment is shown once";
    EXPECT_TRUE(cells[1].seen().adjusted(-2, -2, 2, 2).contains(markers[0].seen()))
        << "the segment is not on the piece that holds it";
    s.screenshot(QStringLiteral("split-zoom-segment"));
}

} // namespace
