/*
 * Shows a picture in a box and lets the mouse move or resize it. A press stores the pointer, the
 * rectangle and the zone; each move computes a fresh rectangle from those stored values and places
 * the widget, and the release hands the result to the delegate. The static drag arithmetic uses no
 * widget state.
 */
#include "text/ZVCropImageView.h"

#include "text/ZVCropBoxGeometry.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace cb = zv::cropbox;

ZVCropImageView::ZVCropImageView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captionPictureBox"));
    setAttribute(Qt::WA_TranslucentBackground);
    setClipRect(cb::clipOf(frame));
}

void ZVCropImageView::setImageFilePath(const QString& path) {
    imageFilePath_ = path;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a rotated photo appears upright.
    reader.setAutoTransform(true);
    image_ = reader.read(); // an unreadable file leaves the box empty
    update();
}

void ZVCropImageView::setEditabled(bool on) {
    editabled_ = on;
    update();
}

void ZVCropImageView::setClipRect(const QRectF& rect) {
    clipRect_ = rect;
    // The widget's whole-pixel geometry is rounded outwards, while clipRect_ keeps the fractions
    // for later drags and reports.
    setGeometry(cb::frameOf(rect).toAlignedRect());
    update();
}

QRectF ZVCropImageView::draggedRect(int zone, const QRectF& o, QPointF delta, QSizeF area) {
    const double x0 = o.x(), y0 = o.y(), w0 = o.width(), h0 = o.height();
    if (!(w0 > 0 && h0 > 0)) {
        return o;
    }
    const double k = w0 / h0;
    const double dx = delta.x(), dy = delta.y();
    // a is the change along x and e along y; their signs differ by zone, so read each case with
    // its return line.
    double a = 0, e = 0;
    switch (zone) {
    case cb::ZoneMove:
        return cb::moved(o, delta, area);
    case cb::ZoneBottomLeft:
        a = (w0 - dx <= 1) ? w0 - 1 : dx;
        e = -a / k;
        // The second limit matters for wide boxes: 200 × 100 with dx = 250 gives a = 199 and a
        // height of 0.5, so e becomes -99, a becomes 198 and the box ends at 2 × 1.
        if (h0 + e <= 1) {
            e = 1 - h0;
        }
        a = -e * k;
        return {x0 + a, y0, w0 - a, h0 + e};
    case cb::ZoneLeft:
        a = (w0 - dx <= 1) ? w0 - 1 : dx;
        e = a / k;
        if (h0 - e <= 1) {
            e = h0 - 1;
            a = k * (h0 - 1);
        }
        // Half of the height change goes to the top, which keeps the vertical centre in place.
        return {x0 + a, y0 + e / 2, w0 - a, h0 - e};
    case cb::ZoneTopLeft:
        a = (w0 - dx <= 1) ? w0 - 1 : dx;
        e = (h0 - a / k <= 1) ? h0 - 1 : a / k;
        a = e * k;
        return {x0 + a, y0 + e, w0 - a, h0 - e};
    case cb::ZoneTop:
        e = (h0 - dy <= 1) ? h0 - 1 : dy;
        a = k * e;
        return {x0 + a / 2, y0 + e, w0 - a, h0 - e};
    case cb::ZoneTopRight:
    case cb::ZoneRight:
        // Here e is negative when the box grows: 200 × 100 with dx = 20 gives e = -10 and 220 ×
        // 110, the top rising by 10 for the corner and by 5 for the side handle.
        a = (w0 + dx <= 1) ? 1 - w0 : dx;
        e = (h0 + a / k <= 1) ? h0 - 1 : -a / k;
        return {x0, y0 + (zone == cb::ZoneTopRight ? e : e / 2), w0 - e * k, h0 - e};
    case cb::ZoneBottomRight:
        a = (w0 + dx <= 1) ? 1 - w0 : dx;
        e = (h0 + a / k <= 1) ? 1 - h0 : a / k;
        return {x0, y0, w0 + e * k, h0 + e};
    case cb::ZoneBottom:
        e = (h0 + dy <= 1) ? 1 - h0 : dy;
        return {x0 - e * k / 2, y0, w0 + e * k, h0 + e};
    default:
        return o;
    }
}

void ZVCropImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(this->size());
    if (!image_.isNull()) {
        p.drawImage(QRectF(cb::kInset, cb::kInset, size.width() - 2 * cb::kInset, size.height() - 2 * cb::kInset),
                    image_);
    }
    if (editabled_) {
        p.setRenderHint(QPainter::Antialiasing);
        cb::drawHandles(p, size, {5, 5});
    }
}

void ZVCropImageView::mousePressEvent(QMouseEvent* e) {
    if (!parentWidget()) {
        return;
    }
    // Told before the selection check, so an unselected box reports its press too; if the delegate
    // selects it during the call, the same press starts a drag.
    if (delegate_) {
        delegate_->cropImageViewMouseDown(this, e);
    }
    if (!editabled_) {
        return;
    }
    // Measured in the parent, because the widget itself moves under the pointer during a drag.
    startPoint_ = parentWidget()->mapFromGlobal(e->globalPosition());
    originRect_ = clipRect_;
    touchPositon_ = cb::zoneAt(e->position(), QSizeF(size()));
}

void ZVCropImageView::mouseMoveEvent(QMouseEvent* e) {
    if (!parentWidget() || !editabled_ || touchPositon_ == cb::ZoneNone) {
        return;
    }
    const QPointF d = parentWidget()->mapFromGlobal(e->globalPosition()) - startPoint_;
    // Starting from originRect_ rather than the current rectangle keeps steps from adding up.
    setClipRect(draggedRect(touchPositon_, originRect_, d, QSizeF(parentWidget()->size())));
}

void ZVCropImageView::mouseReleaseEvent(QMouseEvent*) {
    if (editabled_ && delegate_) {
        delegate_->cropImageViewClipRectChanged(this, clipRect_);
    }
}
