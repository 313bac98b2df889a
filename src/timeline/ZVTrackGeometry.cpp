#include "timeline/ZVTrackGeometry.h"

#include "data/VETypes.h"

#include <algorithm>
#include <cmath>

namespace ZVTrackGeometry {

std::vector<double> rowTops(const std::vector<bool>& wideRows, double* contentHeight) {
    std::vector<double> tops;
    tops.reserve(wideRows.size());
    double y = 0;
    for (bool wide : wideRows) {
        tops.push_back(y);
        y += rowHeight(wide) + kRowGap;
    }
    if (contentHeight) {
        *contentHeight = y + kContentBottomMargin;
    }
    return tops;
}

double clipWidth(double leftTime, double rightTime, double rate, double secondWidth) {
    return (rightTime - leftTime) * secondWidth / ZVSafeRate(rate);
}

double contentWidth(double v, double viewWidth) {
    return v > 0 ? v + viewWidth : 1.5 * viewWidth;
}

double clampedSeekTime(double x, double secondWidth, double maxSeekTime) {
    double t = secondWidth > 0 ? x / secondWidth : 0;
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

double gapSearchX(std::vector<Span> spans, double x0, double w) {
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
    double candidate = x0;
    for (int i = c;; ++i) {
        const double u = std::max(spans[i].right, candidate);
        if (i == static_cast<int>(spans.size()) - 1) {
            return u;
        }
        // A gap exactly as wide as the clip is not used.
        if (spans[i + 1].left > u + w) {
            return u;
        }
        candidate = u;
    }
}

int transitionJunctionIndex(const std::vector<JunctionClip>& mainTrack, double x0) {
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

ScrollDecision scrollToKeepVisible(double x, double offset, double viewWidth) {
    ScrollDecision d;
    d.origin = offset;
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
        if (in.grabOffsetX < 0) {
            s.stop = true;
            return s;
        }
        s.moveClip = true;
        s.clipX = std::max(s.scrollOffsetX + kAutoScrollMargin - in.grabOffsetX, 0.0);
    }
    return s;
}

} // namespace ZVTrackGeometry
