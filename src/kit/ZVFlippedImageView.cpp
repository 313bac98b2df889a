/*
 * Draws one pixmap centred in the widget under a chosen scaling rule. The setters store their
 * value and ask for a repaint, and paintEvent gets the target from imageRect, which depends on its
 * arguments alone.
 */
#include "kit/ZVFlippedImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ZVFlippedImageView::ZVFlippedImageView(QWidget* parent) : QWidget(parent) {}

void ZVFlippedImageView::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void ZVFlippedImageView::setImageScaling(ImageScaling scaling) {
    scaling_ = scaling;
    update();
}

void ZVFlippedImageView::setImageOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

// In bounds of 100 x 100, a 200 x 100 picture scaled down becomes 100 x 50 at y = 25. One of 50 x
// 25 keeps its size under ScaleProportionallyDown but grows to 100 x 50 under
// ScaleProportionallyUpOrDown. With ScaleNone a larger picture gets a negative offset and the
// widget clips it.
QRectF ZVFlippedImageView::imageRect(const QRectF& bounds, const QSizeF& imageSize, ImageScaling scaling) {
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || bounds.isEmpty()) {
        return {};
    }
    QSizeF size = imageSize;
    switch (scaling) {
    case ScaleAxesIndependently:
        return bounds;
    case ScaleNone:
        break;
    case ScaleProportionallyDown:
        if (size.width() > bounds.width() || size.height() > bounds.height()) {
            size.scale(bounds.size(), Qt::KeepAspectRatio);
        }
        break;
    case ScaleProportionallyUpOrDown:
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        break;
    }
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2,
                  size.width(), size.height());
}

QSize ZVFlippedImageView::sizeHint() const {
    return image_.isNull() ? QSize(16, 16) : image_.deviceIndependentSize().toSize();
}

void ZVFlippedImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    const QRectF target = imageRect(QRectF(rect()), image_.deviceIndependentSize(), scaling_);
    if (target.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    // The target is in logical units but the source in the pixmap's own pixels, so a high-density
    // picture is drawn whole.
    painter.drawPixmap(target, image_, QRectF(image_.rect()));
}

void ZVFlippedImageView::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}
