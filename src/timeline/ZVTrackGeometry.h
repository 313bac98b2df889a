#pragma once

#include "data/VETypes.h"

#include <QRect>
#include <QRectF>

#include <cmath>
#include <cstdint>
#include <random>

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

// ---- Times: the clip records' intervals are the truth; positions are derived from them ----

// A clip's interval on the timeline, microseconds, end exclusive.
struct Span {
    int64_t left = 0;
    int64_t right = 0;
};

// Seconds of a record to microseconds and back (truncated, as the engine takes them).
int64_t toMicroseconds(double seconds);
// The nearest seconds that read back as `us` (k / 1e6 alone can truncate to k − 1, and a packed clip
// then started a microsecond before the previous one ended).
inline double toSeconds(int64_t us) {
    return ZVMicrosecondsToSeconds(us);
}

// The rate of the project's frame grid, frames per second: pointer positions snap to it.
constexpr double kFrameGridRate = 30;

// The time under a content position: x / secondWidth rounded to the nearest frame of the grid, never
// negative. This is the only way from a pixel back to a time.
double timeAtPosition(double x, double secondWidth, double frameRate = kFrameGridRate);

// Where a clip of length w lands on a row (not the main track) for a playhead at x0: at the playhead or
// after the clip under it, in the first later gap strictly longer than the clip, else after the row's
// last clip; with no clip starting at or before x0, at x0. `spans` may come in any order.
int64_t gapSearchStart(std::vector<Span> spans, int64_t x0, int64_t w);

// A main-track clip as the add rule sees it, in track order.
struct MainTrackClip {
    Span span;
    bool ending = false; // a closing title
};
// Where a main-track add goes: its index in the track and its start; `moved` gives the new start of
// every existing clip (same order). An opening title goes first and pushes the track right by its
// length; a closing title goes last; any other clip goes where the first closing title began and the
// closing titles move right by its length.
struct MainTrackAdd {
    int index = 0;
    int64_t start = 0;
    std::vector<int64_t> moved;
};
MainTrackAdd mainTrackAdd(const std::vector<MainTrackClip>& track, int64_t length, bool opening, bool ending);

// Starts of clips of the given lengths packed end to end from 0; `end` receives the track's end.
std::vector<int64_t> packEndToEnd(const std::vector<int64_t>& lengths, int64_t* end = nullptr);

// The junction (index of its left clip) a transition goes to for a playhead at x0: the first selected
// clip wins; otherwise the last junction whose left clip spans x0; -1 for none. The last clip has no
// junction after it.
struct JunctionClip {
    int64_t left = 0;
    int64_t right = 0;
    bool selected = false;
};
int transitionJunctionIndex(const std::vector<JunctionClip>& mainTrack, int64_t x0);

// ---- Transitions at main-track junctions ----

// A stored transition length is kept from the single-precision 0.1 s (so exactly 0.1 in double
// precision is too short) to 5 s; any other becomes 1 s, never clamped.
constexpr double kTransitionShortest = static_cast<double>(0.1f);
constexpr double kTransitionLongest = 5;
double validTransitionLength(double length);

// A junction's marker: centred on the junction at content x, as wide as the length at the scale.
QRectF transitionMarkerFrame(double junctionX, double length, double secondWidth);

// What a press at pointer x hits on a marker: its body, or an edge within min(half its width, 15)
// points (the right edge wins on a narrow marker).
enum TransitionGrip { TransitionGripBody = 4, TransitionGripLeft = 5, TransitionGripRight = 6 };
int transitionGrip(const QRectF& marker, double px);

// A marker after dragging an edge from pointer x p0 to p: it shrinks or grows about its centre,
// between max(0.1 s, 4 points) and the transition's longest length (5 s when that is not positive).
QRectF transitionResized(const QRectF& origin, int grip, double p0, double p, double secondWidth,
                         double longestSeconds);

// `count` distinct numbers below `bound`, each drawn uniformly; none when count is not below bound.
std::vector<int> randomDistinctIndexes(int count, int bound, std::mt19937& rng);

// ---- The virtual canvas: widgets cover only what the window onto the content shows ----

// A frame in content points seen through a window [origin, origin + width) with a margin on each side:
// the part to show in window coordinates, whole points; empty when the frame lies outside.
QRect visiblePart(const QRectF& frame, double origin, double width, double margin);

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
