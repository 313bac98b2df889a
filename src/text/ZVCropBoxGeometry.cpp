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
    if (x > kInset && x < w - kInset && y > kInset && y < h - kInset) {
        return ZoneMove;
    }
    return ZoneNone;
}

QRectF moved(const QRectF& origin, QPointF delta, QSizeF area) {
    const double x = std::clamp(origin.x() + delta.x(), -origin.width(), std::max(-origin.width(), area.width()));
    const double y = std::clamp(origin.y() + delta.y(), -origin.height(), std::max(-origin.height(), area.height()));
    return QRectF(x, y, origin.width(), origin.height());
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
