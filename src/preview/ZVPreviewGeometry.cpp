#include "preview/ZVPreviewGeometry.h"

#include "data/MediaExtensions.h"

#include <QFileInfo>
#include <QTransform>

#include <cmath>
#include <utility>

namespace zv::preview {

QRectF pictureAreaRect(QSizeF bounds, double ratio) {
    const double W = bounds.width(), H = bounds.height();
    if (W <= 0 || H <= 0 || !(ratio > 0) || !std::isfinite(ratio))
        return QRectF(QPointF(0, 0), bounds);
    const double v = W / H;
    QSizeF size(W, H);
    if (v > ratio)
        size = QSizeF(H * ratio, H);
    else if (ratio > v)
        size = QSizeF(W, W / ratio);
    return QRectF(QPointF((W - size.width()) / 2, (H - size.height()) / 2), size);
}

QRectF boxOfSlideRect(const SLIDE_RECT& s, QSizeF size) {
    return QRectF(double(s.left) * size.width(), double(s.top) * size.height(),
                  double(s.right - s.left) * size.width(), double(s.bottom - s.top) * size.height());
}

std::optional<SLIDE_RECT> placementOfBox(const QRectF& box, QSizeF size) {
    const double W = size.width(), H = size.height();
    if (!(W > 0) || !(H > 0) || !std::isfinite(box.x()) || !std::isfinite(box.y()) || !std::isfinite(box.width()) ||
        !std::isfinite(box.height()))
        return std::nullopt;
    SLIDE_RECT s;
    s.left = float(box.x() / W);
    s.top = float(box.y() / H);
    s.right = float((box.x() + box.width()) / W);
    s.bottom = float((box.y() + box.height()) / H);
    return s;
}

static QTransform turnAbout(QPointF c, double angleDeg) {
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angleDeg); // y grows downwards: positive turns clockwise on screen
    t.translate(-c.x(), -c.y());
    return t;
}

QPolygonF turnedRect(const QRectF& box, double angleDeg) {
    return turnAbout(box.center(), angleDeg).map(QPolygonF(box));
}

QRectF turnedBoundingBox(const QRectF& box, double angleDeg) {
    if (angleDeg == 0)
        return box;
    return turnedRect(box, angleDeg).boundingRect();
}

bool turnedRectContains(const QRectF& box, double angleDeg, QPointF point) {
    if (box.width() <= 0 || box.height() <= 0)
        return false;
    const QPointF local = turnAbout(box.center(), -angleDeg).map(point);
    return box.contains(local);
}

namespace {
// One axis of a snap: the box's origin on that axis and the line it snapped to (-1: none). B is the
// turned bounding box's start and extent, side the box's own extent, area the picture's.
std::pair<double, int> snapAxis(double origin, double side, double bStart, double bExtent, double area) {
    if (std::abs(bStart + bExtent / 2 - area / 2) <= kSnapTolerance)
        return {area / 2 - side / 2, 1}; // centre on the middle
    if (std::abs(bStart) <= kSnapTolerance)
        return {bExtent / 2 - side / 2, 0}; // bounding box's start on 0
    if (std::abs(bStart + bExtent - area) <= kSnapTolerance)
        return {area - side / 2 - bExtent / 2, 2}; // bounding box's end on the far edge
    return {origin, -1};
}
} // namespace

SnapResult snapBox(const QRectF& r, double angleDeg, QSizeF area) {
    const QRectF B = turnedBoundingBox(r, angleDeg);
    // both axes are tested against the bounding box as it was before either change
    const auto [y, hLine] = snapAxis(r.y(), r.height(), B.top(), B.height(), area.height());
    const auto [x, vLine] = snapAxis(r.x(), r.width(), B.left(), B.width(), area.width());
    return SnapResult{QRectF(x, y, r.width(), r.height()), hLine, vLine};
}

PreviewFileKind previewFileKind(const QString& path) {
    const QString& audioList = zv::media::audioExtensions();
    const QString& videoList = zv::media::videoExtensions();
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? name : name.mid(dot + 1);
    if (ext.size() < 2)
        return PreviewFileKind::NotShown;
    // a substring test on the whole list, as the lists are written ("wm" is found in ".wma")
    if (audioList.contains(ext, Qt::CaseInsensitive))
        return PreviewFileKind::Audio;
    if (videoList.contains(ext, Qt::CaseInsensitive))
        return PreviewFileKind::Video;
    return PreviewFileKind::Still;
}

} // namespace zv::preview
