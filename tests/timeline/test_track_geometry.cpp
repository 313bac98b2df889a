#include "timeline/ZVTrackGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ZVTrackGeometry;

TEST(TrackGeometry, RowsStackWithGapsAndABottomMargin) {
    double height = -1;
    const auto tops = rowTops({true, true, false, false}, &height);
    ASSERT_EQ(tops.size(), 4u);
    EXPECT_EQ(tops[0], 0);
    EXPECT_EQ(tops[1], 75);
    EXPECT_EQ(tops[2], 150);
    EXPECT_EQ(tops[3], 185);
    EXPECT_EQ(height, 185 + 33 + 2 + 10);
    rowTops({}, &height);
    EXPECT_EQ(height, 10);
}

TEST(TrackGeometry, ClipWidthNeverDividesByABadRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double left, right, rate, scale, width;
    } cases[] = {
        {0, 4, 1, 120, 480},  {1, 4, 2, 120, 180},   {0, 3, 0.5, 100, 600}, {0, 4, 0, 120, 480},
        {0, 4, -2, 120, 480}, {0, 4, nan, 120, 480}, {0, 4, inf, 120, 480},
    };
    for (const Case& c : cases) {
        const double w = clipWidth(c.left, c.right, c.rate, c.scale);
        EXPECT_TRUE(std::isfinite(w)) << c.rate;
        EXPECT_DOUBLE_EQ(w, c.width) << c.rate;
    }
}

TEST(TrackGeometry, ContentWidthAndSeekClamp) {
    EXPECT_EQ(contentWidth(0, 800), 1200);
    EXPECT_EQ(contentWidth(-5, 800), 1200);
    EXPECT_EQ(contentWidth(5000, 800), 5800);

    struct Case {
        double x, max, t;
    } cases[] = {{-50, 10, 0}, {240, 10, 2}, {2400, 10, 10}, {1200, 10, 10}, {100, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(clampedSeekTime(c.x, 120, c.max), c.t) << c.x;
    }
    EXPECT_EQ(clampedSeekTime(100, 0, 10), 0) << "no scale, no division";
}

TEST(TrackGeometry, PlayheadMarksAreCentredOnThePosition) {
    EXPECT_EQ(playheadLineRect(100, 300), QRectF(99.5, 0, 1, 300));
    EXPECT_EQ(playheadHandleRect(100), QRectF(93, 20, 14, 23));
}

constexpr int64_t kSecond = 1000000;

int64_t us(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

// The placement table, on records' times alone.
TEST(TrackGeometry, GapSearchUsesOnlyGapsStrictlyLongerThanTheClip) {
    // A row with clips at [0, 4) s and [6, 9) s.
    const std::vector<Span> row = {{0, 4 * kSecond}, {6 * kSecond, 9 * kSecond}};
    struct Case {
        double playheadSeconds, clipSeconds, expectedSeconds;
    } cases[] = {
        {2, 1.5, 4},   // fits in the 2-s gap after the first clip
        {2, 2, 9},     // a gap exactly as long is not used
        {7, 1, 9},     // after the clip under the playhead
        {10, 1, 10},   // beyond the last clip: at the playhead
        {4.5, 1, 4.5}, // in the gap, from the playhead
        {0.5, 1.5, 4}, // after the clip the playhead is in, not over it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gapSearchStart(row, us(c.playheadSeconds), us(c.clipSeconds)), us(c.expectedSeconds))
            << c.playheadSeconds << " " << c.clipSeconds;
    }
    // No clip starts at or before the playhead: placed there even over the next clip.
    EXPECT_EQ(gapSearchStart({{1 * kSecond, 5 * kSecond}}, kSecond / 2, 3 * kSecond), kSecond / 2);
    // Insertion order does not matter.
    EXPECT_EQ(gapSearchStart({{6 * kSecond, 9 * kSecond}, {0, 4 * kSecond}}, 2 * kSecond, us(1.5)), 4 * kSecond);
    EXPECT_EQ(gapSearchStart({}, 3 * kSecond, kSecond), 3 * kSecond);
    // Times far beyond what a widget could be wide at any scale are placed just the same.
    const int64_t day = 86400 * kSecond;
    EXPECT_EQ(gapSearchStart({{0, day}}, day - 1, kSecond), day);
}

TEST(TrackGeometry, MainTrackAddRules) {
    // Two clips [0, 2) and [2, 5), then a closing title [5, 6).
    const std::vector<MainTrackClip> track = {
        {{0, 2 * kSecond}, false}, {{2 * kSecond, 5 * kSecond}, false}, {{5 * kSecond, 6 * kSecond}, true}};
    struct Case {
        const char* what;
        bool opening, ending;
        int index;
        int64_t start;
        std::vector<int64_t> moved;
    } cases[] = {
        {"a clip goes where the closing title began, the title moves right", false, false, 2, 5 * kSecond,
         {0, 2 * kSecond, 9 * kSecond}},
        {"an opening title goes first and pushes every clip right", true, false, 0, 0,
         {4 * kSecond, 6 * kSecond, 9 * kSecond}},
        {"a closing title goes last", false, true, 3, 6 * kSecond, {0, 2 * kSecond, 5 * kSecond}},
    };
    for (const Case& c : cases) {
        const MainTrackAdd add = mainTrackAdd(track, 4 * kSecond, c.opening, c.ending);
        EXPECT_EQ(add.index, c.index) << c.what;
        EXPECT_EQ(add.start, c.start) << c.what;
        EXPECT_EQ(add.moved, c.moved) << c.what;
    }
    const MainTrackAdd first = mainTrackAdd({}, kSecond, false, false);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.start, 0);

    int64_t end = -1;
    EXPECT_EQ(packEndToEnd({2 * kSecond, us(1.0 / 3), 3 * kSecond}, &end),
              (std::vector<int64_t>{0, 2 * kSecond, 2 * kSecond + us(1.0 / 3)}));
    EXPECT_EQ(end, 5 * kSecond + us(1.0 / 3));
}

TEST(TrackGeometry, TransitionJunctionRule) {
    const std::vector<JunctionClip> three = {{0, 100}, {100, 200}, {200, 300}};
    struct Case {
        int64_t t;
        int junction;
    } cases[] = {
        {50, 0},   // inside clip 0
        {100, 1},  // on the boundary of 0 and 1, clip 1 is not last: the later junction wins
        {150, 1},  // inside clip 1
        {200, 1},  // boundary of 1 and 2: clip 2 is last, so junction 1
        {250, -1}, // only the last clip spans it
        {-5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transitionJunctionIndex(three, c.t), c.junction) << c.t;
    }
    auto selected = three;
    selected[0].selected = true;
    EXPECT_EQ(transitionJunctionIndex(selected, 250), 0) << "a selected clip wins";
    auto lastSelected = three;
    lastSelected[2].selected = true;
    EXPECT_EQ(transitionJunctionIndex(lastSelected, 250), -1) << "the last clip has no junction";
    EXPECT_EQ(transitionJunctionIndex({{0, 100}}, 50), -1);
}

// A pointer moved by one point moves a time by one step of the frame grid at most (or by the one
// point itself where a point is longer than a frame), and the time stays on the grid.
TEST(TrackGeometry, OnePointOfPointerIsAtMostOneFrameStep) {
    const double frame = 1 / kFrameGridRate;
    for (double scale : {1.0, 7.3, 17.5, 30.0, 59.9, 120.0, 240.0}) {
        for (double start : {0.0, 1.0 / 3, 2.5, 3601.7}) {
            const double t0 = timeAtPosition(start * scale, scale);
            EXPECT_LE(std::fabs(t0 - start), frame / 2 + 1e-9) << scale << " " << start;
            const double t1 = timeAtPosition(t0 * scale + 1, scale);
            const double step = t1 - t0;
            EXPECT_GE(step, 0) << scale;
            EXPECT_LE(step, std::max(frame, 1 / scale + frame / 2) + 1e-9) << scale << " " << start;
            if (scale >= kFrameGridRate) {
                EXPECT_LE(step, frame + 1e-9) << "never a whole second at " << scale;
            }
            EXPECT_NEAR(std::remainder(t1, frame), 0, 1e-6) << "on the frame grid";
        }
    }
    EXPECT_EQ(timeAtPosition(-40, 120), 0);
    EXPECT_EQ(timeAtPosition(100, 0), 0);
    EXPECT_EQ(timeAtPosition(std::numeric_limits<double>::quiet_NaN(), 120), 0);
}

TEST(TrackGeometry, VisiblePartOfAFrameSeenThroughTheWindow) {
    struct Case {
        QRectF frame;
        double origin;
        QRect part;
    } cases[] = {
        {QRectF(100, 10, 50, 33), 0, QRect(100, 10, 50, 33)},           // inside
        {QRectF(100, 10, 50, 33), 80, QRect(20, 10, 50, 33)},           // shifted by the window
        {QRectF(0, 0, 2.6e9, 73), 2.0e9, QRect(-4, 0, 808, 73)},        // far wider than a widget may be
        {QRectF(900, 0, 50, 33), 0, QRect()},                           // beyond the right edge
        {QRectF(0, 0, 50, 33), 60, QRect()},                            // left of the window
        {QRectF(2.59e6, 0, 480, 73), 2.59e6 - 400, QRect(400, 0, 404, 73)}, // 3 hours at 240 points/s
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visiblePart(c.frame, c.origin, 800, 4), c.part) << c.frame.x() << " " << c.origin;
    }
}

TEST(TrackGeometry, KeepingAPositionVisible) {
    struct Case {
        double x, offset;
        bool scroll;
        double origin, playhead;
    } cases[] = {
        {1000, 0, true, 600, 400},  // beyond the right edge: centred
        {800, 0, true, 400, 400},   // exactly at the right edge counts as beyond
        {100, 500, true, 100, 0},   // left of the visible area: to the left edge
        {300, 200, false, 200, 100} // visible: only the playhead moves
    };
    for (const Case& c : cases) {
        const ScrollDecision d = scrollToKeepVisible(c.x, c.offset, 800);
        EXPECT_EQ(d.scroll, c.scroll) << c.x;
        EXPECT_DOUBLE_EQ(d.origin, c.origin) << c.x;
        EXPECT_DOUBLE_EQ(d.playheadX, c.playhead) << c.x;
    }
}

TEST(TrackGeometry, AutoScrollSteps) {
    AutoScrollInput left;
    left.direction = 0;
    left.scrollOffsetX = 10;
    left.grabOffsetX = 20;
    AutoScrollStep s = autoScrollStep(left);
    EXPECT_EQ(s.scrollOffsetX, 0);
    EXPECT_TRUE(s.stop) << "reaching the start stops on that step";
    EXPECT_TRUE(s.moveClip);
    EXPECT_EQ(s.clipX, 30); // grab point 50 points inside the left edge

    left.scrollOffsetX = 300;
    s = autoScrollStep(left);
    EXPECT_EQ(s.scrollOffsetX, 285);
    EXPECT_FALSE(s.stop);
    EXPECT_EQ(s.clipX, 285 + 50 - 20);

    left.grabOffsetX = -3;
    s = autoScrollStep(left);
    EXPECT_TRUE(s.stop);
    EXPECT_FALSE(s.moveClip) << "a negative grab offset leaves the clip where it was";

    AutoScrollInput right;
    right.direction = 1;
    right.maxSeekTime = 10; // end at 1200 points
    right.secondWidth = 120;
    right.scrollViewWidth = 800;
    right.originFrameWidth = 240;
    right.grabOffsetX = 40;
    right.scrollOffsetX = 100;
    s = autoScrollStep(right);
    EXPECT_EQ(s.scrollOffsetX, 115);
    EXPECT_FALSE(s.stop);
    EXPECT_EQ(s.clipX, 800 + 115 - 50 - 40);

    right.scrollOffsetX = 1195;
    s = autoScrollStep(right);
    EXPECT_EQ(s.scrollOffsetX, 1200) << "clamped at the end of the timeline";
    EXPECT_TRUE(s.stop);
    EXPECT_EQ(s.clipX, 1200 + 800 - 240) << "never later than one view width past the end";

    AutoScrollInput other;
    other.direction = 7;
    other.scrollOffsetX = 33;
    s = autoScrollStep(other);
    EXPECT_EQ(s.scrollOffsetX, 33);
    EXPECT_FALSE(s.moveClip);
}
