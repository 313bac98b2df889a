/*
 * Draws a scroll bar as a flat dark strip with a rounded knob, while QScrollBar keeps doing the
 * scrolling and the hit testing. The style supplies the knob's rectangle, knobDrawRect() corrects
 * it, and paintEvent() fills it. The thickness is one value shared by all scrollers and enters
 * through the size hints.
 */
#include "kit/ZVScroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> gLineWidth{10};
}

ZVScroller::ZVScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setMouseTracking(true);
    // Qt no longer clears the background first, so paintEvent() has to cover the whole rectangle
    // on every call, even when it draws no knob.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZVScroller::setLineWidth(double w) {
    gLineWidth = w;
}

double ZVScroller::lineWidth() {
    return gLineWidth;
}

void ZVScroller::setColor(const QColor& c) {
    color_ = c;
    update();
}

QSize ZVScroller::sizeHint() const {
    // Rounded to whole pixels: a line width of 10.5 gives a strip 11 thick.
    const int thick = static_cast<int>(std::lround(lineWidth()));
    return orientation() == Qt::Vertical ? QSize(thick, 100) : QSize(100, thick);
}

QSize ZVScroller::minimumSizeHint() const {
    const int thick = static_cast<int>(std::lround(lineWidth()));
    return orientation() == Qt::Vertical ? QSize(thick, 20) : QSize(20, thick);
}

QRectF ZVScroller::knobDrawRect(QRectF k) {
    // A knob that starts before the strip's edge is drawn as a 10-point stub at that edge: y -5
    // with height 30 becomes y 0 with height 10. The x test below does the same for the width.
    if (k.y() < 0) {
        k.setHeight(10);
        k.moveTop(0);
    }
    if (k.x() < 0) {
        k.moveLeft(0);
        k.setWidth(10);
    }
    return k;
}

void ZVScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(25, 25, 25));
    if (maximum() <= minimum()) {
        return; // nothing to scroll: no knob
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRectF k =
        knobDrawRect(style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this));
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(k, 5, 5);
    p.fillPath(path, color_);
}

void ZVScroller::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    alpha_ = 1;
}

void ZVScroller::mouseMoveEvent(QMouseEvent* event) {
    QScrollBar::mouseMoveEvent(event);
    alpha_ = 1;
}

void ZVScroller::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    if (change == SliderValueChange) {
        alpha_ = 1;
    }
}
