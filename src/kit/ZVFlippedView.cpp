#include "kit/ZVFlippedView.h"

#include <QPainter>

ZVFlippedView::ZVFlippedView(QWidget* parent) : QWidget(parent) {}

void ZVFlippedView::setBackNormalImage(const QPixmap& image) {
    backNormalImage_ = image;
    update();
}

void ZVFlippedView::setLayerBackgroundColor(const QColor& color) {
    layerBackground_ = color;
    update();
}

void ZVFlippedView::paintEvent(QPaintEvent*) {
    if (!layerBackground_.isValid() && backNormalImage_.isNull()) {
        return;
    }
    QPainter painter(this);
    if (layerBackground_.isValid()) {
        painter.fillRect(rect(), layerBackground_);
    }
    if (!backNormalImage_.isNull()) {
        // Stretched over the whole bounds, so a partial redraw does not squeeze the picture into it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), backNormalImage_);
    }
}
