#pragma once
// Placement geometry of the preview picture: boxes in points against SLIDE_RECT fractions, boxes
// turned about their centres (positive angles clockwise on screen), the picture area fitted to the
// project's aspect ratio, snapping to the picture's edges and middle, and the kind of a library file.
#include "rdve.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace zv::preview {

// The picture area of the given ratio (width / height) centred in bounds; the whole bounds when
// either the bounds or the ratio is not positive.
QRectF pictureAreaRect(QSizeF bounds, double ratio);

// (left × W, top × H, width × W, height × H).
QRectF boxOfSlideRect(const SLIDE_RECT& s, QSizeF size);
// The box as fractions of size; nullopt for an empty size, so no NaN reaches a placement.
std::optional<SLIDE_RECT> placementOfBox(const QRectF& box, QSizeF size);

QPolygonF turnedRect(const QRectF& box, double angleDeg);
QRectF turnedBoundingBox(const QRectF& box, double angleDeg);
bool turnedRectContains(const QRectF& box, double angleDeg, QPointF point);

// The box after snapping a dragged box to the area's middle and edges (5 points, inclusive), and
// the guide lines it snapped to: 0 top/left, 1 middle, 2 bottom/right, -1 none.
struct SnapResult {
    QRectF box;
    int horizontalLine = -1;
    int verticalLine = -1;
};
SnapResult snapBox(const QRectF& box, double angleDeg, QSizeF area);
inline constexpr double kSnapTolerance = 5;

// How the single-item preview shows a file, from the text after the last "." of its name (the
// whole name without a dot): sound, moving picture, anything else (a still, 5 s), or nothing
// (an extension under two letters).
enum class PreviewFileKind { NotShown, Audio, Video, Still };
PreviewFileKind previewFileKind(const QString& path);

} // namespace zv::preview
