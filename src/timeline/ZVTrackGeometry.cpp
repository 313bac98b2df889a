/*
 * Turns times into positions and back, finds where clips and transitions land, and works out
 * scroll steps and the visible part of a frame. Nothing is kept between calls: the caller passes
 * in the current state and applies the result itself. Clip placement is computed in whole
 * microseconds, so neighbouring clips meet exactly, while drawing and pointer work use doubles in
 * points. For a transition the marker frame comes first, the grip test reads that frame, and the
 * resize takes both the frame and the grip.
 */
#include "timeline/ZVTrackGeometry.h"

#include "data/VETypes.h"

#include <algorithm>
#include <cmath>

namespace ZVTrackGeometry {

namespace {
// Starts of items laid one after the other from 0, each `extent(item)` long; `end` gets the total.
template <typename T, typename Items, typename Extent>
std::vector<T> stacked(const Items& items, Extent extent, T* end) {
    // Lengths 3, 5 and 2 give the starts 0, 3 and 8 and the end 10. No items give no starts and
    // the end 0.
    std::vector<T> starts;
    starts.reserve(items.size());
    T at = 0;
    for (const auto& item : items) {
        starts.push_back(at);
        at += extent(item);
    }
    if (end) {
        *end = at;
    }
    return starts;
}
} // namespace

std::vector<double> rowTops(const std::vector<bool>& wideRows, double* contentHeight) {
    double y = 0;
    // The gap is counted after the last row too. A wide and a narrow row have their tops at 0 and
    // 75, y ends at 110 and the content height is 120.
    std::vector<double> tops = stacked<double>(wideRows, [](bool wide) { return rowHeight(wide) + kRowGap; }, &y);
    if (contentHeight) {
        *contentHeight = y + kContentBottomMargin;
    }
    return tops;
}

double clipWidth(double leftTime, double rightTime, double rate, double secondWidth) {
    // A faster clip is narrower: 10 s at rate 2 and 120 points per second take 600 points.
    return (rightTime - leftTime) * secondWidth / ZVSafeRate(rate);
}

double contentWidth(double v, double viewWidth) {
    return v > 0 ? v + viewWidth : 1.5 * viewWidth;
}

double clampedSeekTime(double x, double secondWidth, double maxSeekTime) {
    double t = secondWidth > 0 ? x / secondWidth : 0;
    // A non-finite value is caught first, because NaN would pass both comparisons below. The lower
    // limit comes last, so a negative maxSeekTime still gives 0.
    if (!std::isfinite(t)) {
        t = 0;
    }
    if (t > maxSeekTime) {
        t = maxSeekTime;
    }
    if (t < 0) {
        t = 0;
    }
    return t;
}

QRectF playheadLineRect(double p, double height) {
    return QRectF(p - 0.5, 0, 1, height);
}

QRectF playheadHandleRect(double p) {
    return QRectF(p - 7, 20, 14, 23);
}

int64_t toMicroseconds(double seconds) {
    return ZVSecondsToMicroseconds(seconds);
}

double timeAtPosition(double x, double secondWidth, double frameRate) {
    // The negated comparisons also reject NaN, which a plain `<= 0` would let through.
    if (!(secondWidth > 0) || !(frameRate > 0) || !std::isfinite(x)) {
        return 0;
    }
    // At 120 points per second and 30 frames, x = 125 is 31.25 frames, which rounds to 31 and
    // gives about 1.033 s.
    const double frames = std::round(x / secondWidth * frameRate);
    return std::max(0.0, frames / frameRate);
}

// Takes the spans by value because it sorts them. With [0,10), [12,20) and [40,50), x0 = 5 and w =
// 2, the first try is 10, but the gap up to 12 is only as long as the clip; the next try is 20,
// and 40 > 22, so the result is 20.
int64_t gapSearchStart(std::vector<Span> spans, int64_t x0, int64_t w) {
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    int c = -1;
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
        if (spans[i].left <= x0) {
            c = i;
        }
    }
    if (c < 0) {
        return x0;
    }
    int64_t candidate = x0;
    for (int i = c;; ++i) {
        // The maximum keeps the candidate from moving back: a playhead beyond the span's end stays
        // where it is, and a short span inside a longer one cannot pull the start into the longer
        // one.
        const int64_t u = std::max(spans[i].right, candidate);
        // The loop has no other bound; this return ends it at the last span.
        if (i == static_cast<int>(spans.size()) - 1) {
            return u;
        }
        // A gap exactly as long as the clip is not used.
        if (spans[i + 1].left > u + w) {
            return u;
        }
        candidate = u;
    }
}

MainTrackAdd mainTrackAdd(const std::vector<MainTrackClip>& track, int64_t length, bool opening, bool ending) {
    MainTrackAdd add;
    add.moved.reserve(track.size());
    // Every clip starts out with its present start, so those the rules below leave alone are
    // reported unmoved.
    for (const MainTrackClip& c : track) {
        add.moved.push_back(c.span.left);
    }
    const int n = static_cast<int>(track.size());
    const int64_t end = track.empty() ? 0 : track.back().span.right;
    // Tested before `ending`, so a clip flagged as both goes to the front.
    if (opening) {
        add.index = 0;
        add.start = 0;
        for (int64_t& start : add.moved) {
            start += length;
        }
        return add;
    }
    add.index = n;
    add.start = end;
    if (ending) {
        return add;
    }
    // Before the closing titles, which move right by the new clip's length.
    for (int i = n - 1; i >= 0; --i) {
        if (!track[i].ending) {
            continue;
        }
        add.moved[i] = track[i].span.left + length;
        add.start = track[i].span.left;
        add.index = i;
    }
    return add;
}

std::vector<int64_t> packEndToEnd(const std::vector<int64_t>& lengths, int64_t* end) {
    return stacked<int64_t>(lengths, [](int64_t length) { return length; }, end);
}

// Both ends of a clip count as inside, and later matches overwrite earlier ones. With clips
// meeting at 100 and 200 and x0 = 100, junction 1 is found, not 0. A selected clip ends the search
// at once, but the last clip is never looked at.
int transitionJunctionIndex(const std::vector<JunctionClip>& mainTrack, int64_t x0) {
    int found = -1;
    for (int i = 0; i + 1 < static_cast<int>(mainTrack.size()); ++i) {
        if (mainTrack[i].left <= x0 && x0 <= mainTrack[i].right) {
            found = i;
        }
        if (mainTrack[i].selected) {
            return i;
        }
    }
    return found;
}

QRect visiblePart(const QRectF& frame, double origin, double width, double margin) {
    const double left = std::max(frame.left() - origin, -margin);
    const double right = std::min(frame.right() - origin, width + margin);
    // Written as a negation so that NaN edges also give an empty rectangle.
    if (!(right >= left)) {
        return {};
    }
    // The edges are rounded, not the width, so two frames that share an edge still meet after
    // rounding. Edges at 100.4 and 200.6 become 100 and 201, a width of 101.
    const int x = static_cast<int>(std::lround(left));
    const int r = static_cast<int>(std::lround(right));
    const int y = static_cast<int>(std::lround(frame.y()));
    const int b = static_cast<int>(std::lround(frame.y() + frame.height()));
    return QRect(x, y, r - x, b - y);
}

ScrollDecision scrollToKeepVisible(double x, double offset, double viewWidth) {
    ScrollDecision d;
    d.origin = offset;
    // Past the right edge, x is brought to the middle of the view: x = 1000 with offset 0 and
    // width 800 gives origin 600 and playhead 400. To the left of the view, x becomes the origin
    // itself and the playhead stands at 0.
    if (x >= offset + viewWidth) {
        d.scroll = true;
        d.origin = std::max(0.0, x - 0.5 * viewWidth);
    }
    if (x < d.origin) {
        d.scroll = true;
        d.origin = x;
    }
    d.playheadX = x - d.origin;
    return d;
}

AutoScrollStep autoScrollStep(const AutoScrollInput& in) {
    AutoScrollStep s;
    s.scrollOffsetX = in.scrollOffsetX;
    const double end = in.maxSeekTime * in.secondWidth;
    if (in.direction == 1) {
        s.scrollOffsetX = std::min(in.scrollOffsetX + kAutoScrollStep, end);
        s.moveClip = true;
        // The clip follows the view's right edge less the margin and the grab offset, but its own
        // right edge never passes one view width beyond the timeline's end. With end 1200, view
        // 800, clip 240, grab 20 and a new offset of 115, the choice is between 1760 and 845, so
        // 845.
        s.clipX = std::min(end + in.scrollViewWidth - in.originFrameWidth,
                           in.scrollViewWidth + s.scrollOffsetX - kAutoScrollMargin - in.grabOffsetX);
        // Once the visible origin sits at the end of the timeline further steps would repeat the
        // same positions: the scroll ends there.
        s.stop = s.scrollOffsetX >= end;
    } else if (in.direction == 0) {
        s.scrollOffsetX = std::max(in.scrollOffsetX - kAutoScrollStep, 0.0);
        if (s.scrollOffsetX == 0) {
            s.stop = true;
        }
        // With a negative grab offset the view still takes this step, but the clip stays and the
        // scroll ends.
        if (in.grabOffsetX < 0) {
            s.stop = true;
            return s;
        }
        s.moveClip = true;
        s.clipX = std::max(s.scrollOffsetX + kAutoScrollMargin - in.grabOffsetX, 0.0);
    }
    return s;
}

// Both limits are allowed; NaN fails the comparisons and so becomes 1 as well.
double validTransitionLength(double length) {
    return (length >= kTransitionShortest && length <= kTransitionLongest) ? length : 1.0;
}

QRectF transitionMarkerFrame(double junctionX, double length, double secondWidth) {
    return QRectF(junctionX - 0.5 * secondWidth * length, 15, secondWidth * length, 43);
}

int transitionGrip(const QRectF& marker, double px) {
    // For a marker from 100 to 120 each edge zone is 10 points wide; a press at 110 matches both
    // tests, and the later one makes it the right edge. A press exactly on 100 or 120 is the body.
    const double e = std::min(marker.width() * 0.5, 15.0);
    int grip = TransitionGripBody;
    if (marker.x() < px && px <= marker.x() + e) {
        grip = TransitionGripLeft;
    }
    if (marker.right() - e <= px && px < marker.right()) {
        grip = TransitionGripRight;
    }
    return grip;
}

QRectF transitionResized(const QRectF& origin, int grip, double p0, double p, double secondWidth,
                         double longestSeconds) {
    if (grip != TransitionGripLeft && grip != TransitionGripRight) {
        return origin;
    }
    const double longest = secondWidth * (longestSeconds > 0 ? longestSeconds : kTransitionLongest);
    const double shortest = std::max(secondWidth * kTransitionShortest, 4.0);
    // d is the loss of width, positive when the edge is dragged inwards. At 120 points per second
    // a left edge dragged 20 inwards on a marker at 540, 120 wide, gives x = 550 and width 100, so
    // the centre stays at 600 and each edge moves half the drag.
    double d = grip == TransitionGripLeft ? p - p0 : p0 - p;
    d = std::min(d, origin.width() - shortest);
    // Applied last, so the longest length wins if a very small scale makes it less than the
    // 4-point minimum.
    d = std::max(d, origin.width() - longest);
    return QRectF(origin.x() + d / 2, origin.y(), origin.width() - d, origin.height());
}

std::vector<int> randomDistinctIndexes(int count, int bound, std::mt19937& rng) {
    std::vector<int> out;
    if (count < 0 || count >= bound) {
        return out;
    }
    // A partial shuffle: every subset equally likely, no modulo bias, no redraw loop.
    std::vector<int> all(static_cast<size_t>(bound));
    for (int i = 0; i < bound; ++i) {
        all[static_cast<size_t>(i)] = i;
    }
    for (int i = 0; i < count; ++i) {
        // Slot i draws only from i upwards, so a number already placed in an earlier slot cannot
        // come up again. The result is in drawn order, not sorted.
        std::uniform_int_distribution<int> pick(i, bound - 1);
        std::swap(all[static_cast<size_t>(i)], all[static_cast<size_t>(pick(rng))]);
    }
    all.resize(static_cast<size_t>(count));
    return all;
}

} // namespace ZVTrackGeometry
