#pragma once

#include <QPainter>
#include <QRectF>
#include <QVector>

// What the boxes over the preview share: the box's frame is its edited rectangle grown by 4 points,
// eight 8-point handles sit on the rectangle's corners and side middles, and a press picks a zone
// within 12 points of a handle (left column first, the inside last).
namespace zv::cropbox {

constexpr double kInset = 4;
constexpr double kNear = 12;
constexpr double kHandle = 8;

enum Zone : int {
    ZoneNone = 0,
    ZoneMove = 1,
    ZoneBottomLeft = 2,
    ZoneLeft = 3,
    ZoneTopLeft = 4,
    ZoneTop = 5,
    ZoneTopRight = 6,
    ZoneRight = 7,
    ZoneBottomRight = 8,
    ZoneBottom = 9,
};

// The zone at `p` in a box frame of `size` (y downwards; "bottom" is the larger y).
int zoneAt(QPointF p, QSizeF size);
// The frame of an edited rectangle and back.
inline QRectF frameOf(const QRectF& clip) {
    return clip.adjusted(-kInset, -kInset, kInset, kInset);
}
inline QRectF clipOf(const QRectF& frame) {
    return frame.adjusted(kInset, kInset, -kInset, -kInset);
}
// A moved rectangle: its left edge kept within [-width, area width], its top within [-height, area height].
QRectF moved(const QRectF& origin, QPointF delta, QSizeF area);
// A text-track box resized from a handle with its width-to-height ratio kept (y downwards), from the
// rectangle at the press, the press point and the pointer. The handle moves with the pointer: a corner
// keeps the far side of whichever axis the pointer moved further along (a tie drives the height), a
// side handle keeps the far side and centres the box on the pointer along that side. No side gets
// shorter than `minHeight` (the width than its share of it).
QRectF lockedResize(int zone, const QRectF& origin, QPointF press, QPointF pointer, double minHeight);
// The outline (white, 2 wide, dashed) and the eight blue handles of a selected box of `size`.
void drawHandles(QPainter& p, QSizeF size, const QVector<qreal>& dashes);

} // namespace zv::cropbox
