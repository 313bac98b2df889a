/*
 * Paints a button from a picture, a title and an optional background colour. The look setters
 * store a value and ask for a repaint, and paintEvent layers background, picture, title and focus
 * ring in that order.
 */
#include "kit/ZVPlainButton.h"

#include "kit/ZVFlippedImageView.h"
#include "kit/ZVTextMeasure.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ZVPlainButton::ZVPlainButton(QWidget* parent) : QAbstractButton(parent) {
    // Tab reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    QAbstractButton::setFont(ZVTextMeasure::systemFont(13));
}

void ZVPlainButton::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void ZVPlainButton::setPaintedBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void ZVPlainButton::setPaintedTitleColor(const QColor& color) {
    titleColor_ = color;
    update();
}

void ZVPlainButton::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QSize ZVPlainButton::sizeHint() const {
    QSizeF s = image_.isNull() ? QSizeF(0, 0) : image_.deviceIndependentSize();
    if (!text().isEmpty()) {
        const QFontMetricsF fm(font());
        // A 20 by 20 picture with a title 30 wide and 14 high asks for 58 by 22.
        s = QSizeF(s.width() + fm.horizontalAdvance(text()) + 8, std::max(s.height(), fm.height() + 8));
    }
    // Keeps a button with neither picture nor title at 16 by 16.
    return s.toSize().expandedTo(QSize(16, 16));
}

void ZVPlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Disabling halves the set opacity: 0.6 is drawn at 0.3.
    painter.setOpacity(isEnabled() ? opacity_ : opacity_ * 0.5);
    if (background_.isValid()) {
        painter.fillRect(rect(), background_);
    }
    const QRectF bounds(rect());
    if (!image_.isNull()) {
        const QRectF target = ZVFlippedImageView::imageRect(bounds, image_.deviceIndependentSize(),
                                                            ZVFlippedImageView::ScaleProportionallyDown);
        if (!target.isEmpty()) {
            painter.drawPixmap(target, image_, QRectF(image_.rect()));
        }
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(titleColor_);
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        // The ring ignores the button's opacity, so it stays clear on a dimmed button.
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(100, 130, 250, 200), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 3, 3);
    }
}
