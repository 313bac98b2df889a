/*
 * Does the arithmetic behind dragging a box over the preview, and paints the box's outline and
 * handles. A press point becomes a zone number; that zone, or a plain offset, then turns the
 * rectangle held at the press into a new one. Nothing is stored here, so callers keep the press
 * state and pass it in again on each move.
 */
#include "text/ZVCropBoxGeometry.h"

#include <algorithm>
#include <cmath>

namespace zv::cropbox {

namespace {
bool near(double a, double b) {
    return std::abs(a - b) <= kNear;
}
} // namespace

int zoneAt(QPointF p, QSizeF size) {
    const double w = size.width(), h = size.height(), x = p.x(), y = p.y();
    // Order decides where handles overlap in a small box: at height 20 a point at y = 10 is near
    // all three left handles and gives the bottom left one, while the right column tests its top
    // first.
    if (near(x, kInset)) {
        if (near(y, h - kInset)) {
            return ZoneBottomLeft;
        }
        if (near(y, h / 2)) {
            return ZoneLeft;
        }
        if (near(y, kInset)) {
            return ZoneTopLeft;
        }
    }
    if (near(x, w / 2) && near(y, kInset)) {
        return ZoneTop;
    }
    if (near(x, w - kInset)) {
        if (near(y, kInset)) {
            return ZoneTopRight;
        }
        if (near(y, h / 2)) {
            return ZoneRight;
        }
        if (near(y, h - kInset)) {
            return ZoneBottomRight;
        }
    }
    if (near(x, w / 2) && near(y, h - kInset)) {
        return ZoneBottom;
    }
    // A point beside an edge but away from its handles falls through to here: in a 100 × 100 frame
    // (10, 30) moves the box and (2, 30) picks nothing.
    if (x > kInset && x < w - kInset && y > kInset && y < h - kInset) {
        return ZoneMove;
    }
    return ZoneNone;
}

QRectF moved(const QRectF& origin, QPointF delta, QSizeF area) {
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires.
    const double x = std::clamp(origin.x() + delta.x(), -origin.width(), std::max(-origin.width(), area.width()));
    const double y = std::clamp(origin.y() + delta.y(), -origin.height(), std::max(-origin.height(), area.height()));
    return QRectF(x, y, origin.width(), origin.height());
}

QRectF lockedResize(int zone, const QRectF& o, QPointF press, QPointF pointer, double minHeight) {
    // The negated test also turns away NaN sizes, and the zone check keeps the table lookups below
    // within their ten entries.
    if (!(o.width() > 0 && o.height() > 0) || zone < ZoneBottomLeft || zone > ZoneBottom) {
        return o;
    }
    const double k = o.width() / o.height();
    // Which sides each handle moves, by zone: -1 the left or top, +1 the right or bottom, 0 neither.
    constexpr int kSideX[] = {0, 0, -1, -1, -1, 0, 1, 1, 1, 0};
    constexpr int kSideY[] = {0, 0, 1, 0, -1, -1, -1, 0, 1, 1};
    const int sx = kSideX[zone], sy = kSideY[zone];
    // The handle moves by the pointer's motion: a press a few points off the handle does not jump.
    const double handleX[] = {o.left(), o.center().x(), o.right()};
    const double handleY[] = {o.top(), o.center().y(), o.bottom()};
    const QPointF handle(handleX[sx + 1], handleY[sy + 1]);
    const QPointF p = handle + (pointer - press);
    const double keptX = sx < 0 ? o.right() : o.left();
    const double keptY = sy < 0 ? o.bottom() : o.top();
    // Side handles have one axis to follow; only corners compare the two motions.
    const bool byWidth = sy == 0 || (sx != 0 && std::abs(pointer.x() - press.x()) > std::abs(pointer.y() - press.y()));
    double w = 0, h = 0;
    if (byWidth) {
        w = sx * (p.x() - keptX);
        h = w / k;
    } else {
        h = sy * (p.y() - keptY);
        w = h * k;
    }
    // Also catches a handle pulled past the kept side, where the height comes out negative.
    if (!(h >= minHeight)) {
        h = minHeight;
        w = h * k;
    }
    // The driving axis grows from its kept side; along the other the handle stays on the pointer.
    double x = 0, y = 0;
    // Example: 200 × 100 at (0, 0), bottom right corner pulled by (50, 10): the width drives,
    // giving 250 × 125, x stays 0 and y becomes 110 - 125 = -15.
    if (sx != 0 && byWidth) {
        x = sx < 0 ? keptX - w : keptX;
    } else if (sx != 0) {
        x = sx < 0 ? p.x() : p.x() - w;
    } else {
        x = p.x() - w / 2;
    }
    if (sy != 0 && !byWidth) {
        y = sy < 0 ? keptY - h : keptY;
    } else if (sy != 0) {
        y = sy < 0 ? p.y() : p.y() - h;
    } else {
        y = p.y() - h / 2;
    }
    return QRectF(x, y, w, h);
}

void drawHandles(QPainter& p, QSizeF size, const QVector<qreal>& dashes) {
    const double w = size.width(), h = size.height();
    p.save();
    QPen pen(Qt::white, 2);
    QVector<qreal> units = dashes; // Qt counts dashes in pen widths
    for (qreal& d : units) {
        d /= pen.widthF();
    }
    pen.setDashPattern(units);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(kInset, kInset, w - 2 * kInset, h - 2 * kInset));
    p.setPen(Qt::NoPen);
    const QColor blue(38, 135, 255);
    // Top left corners of the squares; half a handle further in lies the point that zoneAt
    // measures from.
    const QPointF corners[] = {{0, h - kHandle},
                               {0, h / 2 - 4},
                               {0, 0},
                               {w / 2 - 4, 0},
                               {w - kHandle, 0},
                               {w - kHandle, h / 2 - 4},
                               {w - kHandle, h - kHandle},
                               {w / 2 - 4, h - kHandle}};
    for (const QPointF& c : corners) {
        p.fillRect(QRectF(c, QSizeF(kHandle, kHandle)), blue);
    }
    p.restore();
}

} // namespace zv::cropbox
