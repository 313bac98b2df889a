// Edits undone and redone from the keyboard give back the timeline they made: a freeze frame near a
// clip's end, random transitions from the library, a split through a zoom segment.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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

// The rows top to bottom as their kinds, each marked "*" when it holds a clip: "0* 1* 1 3 6 7".
QString rowsSeen(journey::Session& s) {
    QStringList out;
    for (const QJsonValue r : s.ask(QStringLiteral("clips")).value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = r.toObject();
        out << row.value(QStringLiteral("name")).toString().mid(3) +
                   (row.value(QStringLiteral("clips")).toArray().isEmpty() ? QString() : QStringLiteral("*"));
    }
    return out.join(u' ');
}

QString bluePicture() {
    return journey::madeMedia(QStringLiteral("redo-blue.png"), [](const std::string& path) {
        return zvtest::makeColorImage(path, "0x3050C0", 640, 360);
    });
}

class TimelineRedo : public Journey {
protected:
    // A picture added with its library tile's picture-in-picture button (shown while the pointer is
    // over the tile); the new clip's cell on the first picture-in-picture row.
    void pictureInPicture(Found* cell) {
        Found tile;
        ASSERT_NO_FATAL_FAILURE(localTile(bluePicture(), &tile));
        const int before = s.clips(QStringLiteral("row1")).size();
        s.moveTo(tile.center());
        std::optional<Found> button;
        ASSERT_TRUE(s.waitFor(
            [&] {
                button.reset();
                for (const Found& b : s.widgets(QStringLiteral("YZButton"))) {
                    // The picture-in-picture button is the right-hand one of the tile's two.
                    if (b.seen().isValid() && tile.seen().contains(b.center()) &&
                        (!button || b.center().x() > button->center().x())) {
                        button = b;
                    }
                }
                return button.has_value();
            },
            3000))
            << "no buttons on the hovered tile";
        s.click(button->center());
        ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == before + 1; }, 5000))
            << "the picture-in-picture button added nothing: " << rowsSeen(s).toStdString();
        ASSERT_TRUE(s.clickWidget(QStringLiteral("tool_fit")));
        s.pause(300);
        const QList<Found> cells = cellsOn(s, QStringLiteral("row1"));
        ASSERT_FALSE(cells.isEmpty());
        *cell = cells.last();
    }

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

TEST_F(TimelineRedo, AClipMovedOntoTheSpareRowIsRedoneWithoutAddingRows) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found cell;
    ASSERT_NO_FATAL_FAILURE(pictureInPicture(&cell));
    EXPECT_EQ(rowsSeen(s), QStringLiteral("0* 1* 1 3 6 7"));
    const std::optional<Found> spare = s.widget(QStringLiteral("row1"), {.index = 1});
    ASSERT_TRUE(spare) << "no spare picture-in-picture row: " << rowsSeen(s).toStdString();
    s.drag(cell.center(), QPoint(cell.center().x(), spare->seen().center().y()));
    // The emptied row goes and a spare one comes below the clip: the rows look as before.
    ASSERT_TRUE(s.waitFor([&] { return rowsSeen(s) == QStringLiteral("0* 1* 1 3 6 7"); }, 3000))
        << rowsSeen(s).toStdString();
    const QString moved = rowsSeen(s);
    s.key(QStringLiteral("ctrl+z"));
    s.pause(300);
    EXPECT_EQ(rowsSeen(s), QStringLiteral("0* 1* 1 3 6 7")) << "undone";
    s.key(QStringLiteral("ctrl+shift+z"));
    s.pause(300);
    EXPECT_EQ(rowsSeen(s), moved) << "redone";
    s.screenshot(QStringLiteral("redone-move-to-spare-row"));

    // Saved: the file counts the rows the timeline shows.
    const QString path = QDir::home().filePath(QStringLiteral("redo-spare-row.zvp"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(fileCommand(QStringLiteral("Menu_SaveProjectAs"), path));
    QFile file(path);
    ASSERT_TRUE(s.waitFor([&] { return file.exists() && file.size() > 0; }, 5000)) << "nothing saved";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.value(QStringLiteral("PictureInVideoCount")).toInt(), 2);
}

TEST_F(TimelineRedo, SelectingAPictureInPictureClipKeepsWhatCanBeRedone) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found cell;
    ASSERT_NO_FATAL_FAILURE(pictureInPicture(&cell));
    // Something to redo: a second picture, added and taken back.
    Found second;
    ASSERT_NO_FATAL_FAILURE(pictureInPicture(&second));
    const int pictures = s.clips(QStringLiteral("row1")).size();
    s.key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == pictures - 1; }, 3000)) << "undo";
    // A click on the first picture's clip selects it: no edit.
    const QList<Found> cells = cellsOn(s, QStringLiteral("row1"));
    ASSERT_FALSE(cells.isEmpty());
    s.click(cells.first().center());
    s.pause(300);
    s.key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(s.waitFor([&] { return s.clips(QStringLiteral("row1")).size() == pictures; }, 3000))
        << "the selection took the redo away";
}

} // namespace
