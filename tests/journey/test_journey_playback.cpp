// Playing and editing with keys and the mouse: Space plays and pauses, the arrow keys step a frame,
// a clip's edge dragged trims it and a clip dragged along the main track moves it, undo puts both back.
#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using journey::cellsOn;
using journey::Found;
using journey::previewPixels;
using journey::shownTime;

// 4 s at 25 fps whose frame n is a grey of luma 8n (wrapping): every frame shows where it is.
QString countingClip() {
    return journey::madeMedia(QStringLiteral("counting.mp4"), [](const std::string& path) {
        return zvtest::makeIndexedVideo(path, 100, 25, 320, 240, 8);
    });
}

int centreGrey(journey::Session& s) {
    const QImage p = previewPixels(s);
    return p.isNull() ? -1 : qGray(p.pixel(p.width() / 2, p.height() / 2));
}

QList<double> lengths(journey::Session& s) {
    return journey::clipLengths(s, QStringLiteral("row0"));
}

bool sameLengths(const QList<double>& a, const QList<double>& b) {
    return journey::sameLengths(a, b, 0.02);
}

std::string describe(const QList<double>& l) {
    std::string out;
    for (double v : l) {
        out += std::to_string(v) + " ";
    }
    return out;
}

// The clock and the picture stay for half a second (a pause has taken hold, however long a busy
// machine took to act on it).
bool standsStill(journey::Session& s) {
    const double t = shownTime(s);
    const int grey = centreGrey(s);
    s.pause(500);
    return t >= 0 && std::abs(shownTime(s) - t) < 0.001 && centreGrey(s) == grey;
}

} // namespace

// Space plays (the picture and the clock move on) and pauses (both stay); Right and Left step one
// frame each way.
TEST_F(Journey, PlaybackKeysPlayPauseAndStep) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip(countingClip()));
    const QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_FALSE(cells.isEmpty());
    const std::optional<Found> ruler = s.widget(QStringLiteral("ZVTrackRuler"));
    ASSERT_TRUE(ruler);
    s.click(QPoint(cells[0].seen().left() + 4, ruler->seen().center().y()));
    ASSERT_TRUE(s.waitFor([&] { return shownTime(s) >= 0 && shownTime(s) < 0.5; }))
        << "the clock shows " << shownTime(s) << " after a click near the start";
    ASSERT_TRUE(s.waitFor([&] { return standsStill(s); }));
    const double start = shownTime(s);
    const int grey = centreGrey(s);

    s.key(QStringLiteral("space"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) > start + 0.3; }, 5000)) << "Space did not play";
    EXPECT_TRUE(s.waitFor([&] { return std::abs(centreGrey(s) - grey) > 20; }, 5000))
        << "the picture stays while playing";
    s.key(QStringLiteral("space"));
    EXPECT_TRUE(s.waitFor([&] { return standsStill(s); })) << "Space did not pause";
    const double paused = shownTime(s);
    EXPECT_LT(paused, 3.8) << "Space did not pause: the clip played to its end";
    s.screenshot(QStringLiteral("playback-paused"));

    const int before = centreGrey(s);
    s.key(QStringLiteral("Right"));
    EXPECT_TRUE(s.waitFor([&] { return shownTime(s) > paused + 0.001 && shownTime(s) < paused + 0.1; }, 3000))
        << "Right moved the clock from " << paused << " to " << shownTime(s);
    EXPECT_TRUE(s.waitFor([&] { return std::abs(centreGrey(s) - before) >= 4; }, 3000))
        << "the next frame shows the same picture";
    s.key(QStringLiteral("Left"));
    EXPECT_TRUE(s.waitFor([&] { return std::abs(shownTime(s) - paused) < 0.001; }, 3000))
        << "Left did not come back to " << paused << ": " << shownTime(s);
}

// The right edge of a clip dragged left trims it; the clip dragged past its neighbour moves it there.
// Undo puts each back, redo does it again.
TEST_F(Journey, TrimAndMoveClipsWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(freshProjectWithClip());
    Found tile;
    ASSERT_NO_FATAL_FAILURE(localTile(journey::greenClip(), &tile));
    ASSERT_NO_FATAL_FAILURE(dropTileAfterLastClip(tile, QStringLiteral("row0")));
    // Back to the timeline's start, where both clips show whole.
    const std::optional<Found> row = s.widget(QStringLiteral("row0"));
    ASSERT_TRUE(row);
    s.wheel(row->seen().center(), 4, 6, QStringLiteral("shift"));
    s.pause(300);
    const QList<double> whole = lengths(s);
    ASSERT_EQ(whole.size(), 2);

    // The first clip's right edge a quarter of its width to the left.
    QList<Found> cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    const QRect first = cells[0].rect();
    const QPoint edge(first.right() - 4, first.center().y());
    s.drag(edge, edge - QPoint(first.width() / 4, 0));
    ASSERT_TRUE(s.waitFor([&] { return lengths(s).size() == 2 && lengths(s)[0] < whole[0] - 0.5; }))
        << "dragging the edge left the lengths " << describe(lengths(s));
    const QList<double> trimmed = lengths(s);
    EXPECT_NEAR(trimmed[1], whole[1], 0.02) << "the trim changed the other clip";
    s.screenshot(QStringLiteral("clip-trimmed"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return sameLengths(lengths(s), whole); }, 3000))
        << "undo left " << describe(lengths(s));
    s.key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(s.waitFor([&] { return sameLengths(lengths(s), trimmed); }, 3000))
        << "redo left " << describe(lengths(s));

    // The shorter clip dragged past the end of the other: the order turns round.
    cells = cellsOn(s, QStringLiteral("row0"));
    ASSERT_EQ(cells.size(), 2);
    s.drag(cells[0].seen().center(), QPoint(cells[1].rect().right() - 10, cells[1].seen().center().y()), 20);
    const QList<double> moved = {trimmed[1], trimmed[0]};
    EXPECT_TRUE(s.waitFor([&] { return sameLengths(lengths(s), moved); }, 3000))
        << "the drag left the lengths " << describe(lengths(s));
    s.screenshot(QStringLiteral("clip-moved"));
    s.key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(s.waitFor([&] { return sameLengths(lengths(s), trimmed); }, 3000))
        << "undo left " << describe(lengths(s));
}
