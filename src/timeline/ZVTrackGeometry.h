#pragma once

#include <QRectF>

#include <vector>

// The timeline's arithmetic, free of views so that it can be checked on its own. Positions are in
// points of the scrolled content (y grows downwards) unless a name says otherwise.
namespace ZVTrackGeometry {

constexpr double kWideRowHeight = 73;
constexpr double kNarrowRowHeight = 33;
constexpr double kRowGap = 2;
constexpr double kContentBottomMargin = 10;
constexpr double kTransitionLayerHeight = 73;
constexpr double kAutoScrollStep = 15;
constexpr double kAutoScrollMargin = 50;
constexpr int kAutoScrollIntervalMs = 40;

inline double rowHeight(bool isWide) {
    return isWide ? kWideRowHeight : kNarrowRowHeight;
}

// Top of each row followed by the content height (rows stacked with a gap, plus the bottom margin).
std::vector<double> rowTops(const std::vector<bool>& wideRows, double* contentHeight = nullptr);

// Width of a clip on the timeline; a zero, negative or non-finite rate counts as 1.
double clipWidth(double leftTime, double rightTime, double rate, double secondWidth);

// Content width for a timeline extent `v` (points): the extent plus one view width, or 1.5 view widths
// when there is no extent.
double contentWidth(double v, double viewWidth);

// The playhead time for a content position: x / secondWidth clamped to [0, maxSeekTime].
double clampedSeekTime(double x, double secondWidth, double maxSeekTime);

// The playhead line and handle for a position p in the visible area.
QRectF playheadLineRect(double p, double height);
QRectF playheadHandleRect(double p);

struct Span {
    double left = 0;
    double right = 0;
};

// Where a clip of width w lands on a row (not the main track) for a playhead at x0: at the playhead or
// after the clip under it, in the first later gap strictly wider than the clip, else after the row's
// last clip; with no clip starting at or before x0, at x0. `spans` are the row's clips in list order.
double gapSearchX(std::vector<Span> spans, double x0, double w);

// The junction (index of its left clip) a transition goes to for a playhead at x0: the first selected
// clip wins; otherwise the last junction whose left clip spans x0; -1 for none. The last clip has no
// junction after it.
struct JunctionClip {
    double left = 0;
    double right = 0;
    bool selected = false;
};
int transitionJunctionIndex(const std::vector<JunctionClip>& mainTrack, double x0);

// Keeping a content position x in a visible area that starts at `offset` and is `viewWidth` wide.
struct ScrollDecision {
    bool scroll = false;  // the visible origin moves to `origin`
    double origin = 0;    // new visible x
    double playheadX = 0; // playhead position in the visible area after the move
};
ScrollDecision scrollToKeepVisible(double x, double offset, double viewWidth);

// One 40-ms step of the auto-scroll while a clip is dragged past an edge (direction 1 right, 0 left).
struct AutoScrollInput {
    int direction = 1;
    double scrollOffsetX = 0;
    double maxSeekTime = 0;
    double secondWidth = 120;
    double scrollViewWidth = 0;
    double originFrameWidth = 0; // the dragged clip's width at mouse-down
    double grabOffsetX = 0;      // pointer offset from the clip's left edge at mouse-down
};
struct AutoScrollStep {
    double scrollOffsetX = 0;
    bool stop = false;     // the timer stops after this step
    bool moveClip = false; // the dragged clip moves to clipX
    double clipX = 0;
};
AutoScrollStep autoScrollStep(const AutoScrollInput& in);

} // namespace ZVTrackGeometry
