/*
 * Holds a slider's value and range, leaves the drawing to its cell and turns left-button presses
 * and drags into values. Both mouse handlers go through trackTo, which stores the value, emits
 * valueChanged and then calls the action; setDoubleValue called directly only stores and repaints.
 */
#include "kit/ZVCellSlider.h"

#include "kit/ZVSliderCell.h"

#include <QMouseEvent>
#include <QPainter>

#include <QPointer>
#include <algorithm>

ZVCellSlider::ZVCellSlider(QWidget* parent) : QWidget(parent), cell_(std::make_unique<RulerSliderCell>()) {}

// Defined here, where ZVSliderCell is a complete type, because the unique_ptr must be able to
// delete it.
ZVCellSlider::~ZVCellSlider() = default;

void ZVCellSlider::setCell(std::unique_ptr<ZVSliderCell> cell) {
    cell_ = std::move(cell);
    update();
}

void ZVCellSlider::setMinValue(double v) {
    minValue_ = v;
    update();
}

void ZVCellSlider::setMaxValue(double v) {
    maxValue_ = v;
    update();
}

void ZVCellSlider::setDoubleValue(double v) {
    value_ = static_cast<float>(v);
    update();
}

void ZVCellSlider::setVertical(bool v) {
    vertical_ = v;
    update();
}

void ZVCellSlider::setHighlighted(bool h) {
    if (highlighted_ != h) {
        highlighted_ = h;
        update();
    }
}

QSize ZVCellSlider::sizeHint() const {
    return vertical_ ? QSize(21, 100) : QSize(100, 21);
}

void ZVCellSlider::paintEvent(QPaintEvent*) {
    if (!cell_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = ZVSliderCell::platformBarRect(*this);
    cell_->drawBarInside(p, *this, bar, true);
    cell_->drawKnob(p, *this, cell_->platformKnobRect(*this));
}

void ZVCellSlider::trackTo(const QPointF& pos) {
    const double length = vertical_ ? height() : width();
    if (length <= 0) {
        return;
    }
    // Vertical sliders count from the bottom, and positions outside the widget stop at the ends.
    // At x = 50 on a width of 200, f is 0.25, so a range of 0 to 10 gives 2.5.
    double f = std::clamp((vertical_ ? length - pos.y() : pos.x()) / length, 0.0, 1.0);
    setDoubleValue(minValue_ + (maxValue_ - minValue_) * f);
    QPointer<ZVCellSlider> self(this);
    emit valueChanged(value_);
    if (self && action_) { // a receiver of the signal may have deleted the slider
        action_(this);
    }
}

void ZVCellSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        trackTo(event->position());
    }
}

void ZVCellSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        trackTo(event->position());
    }
}

void ZVCellSlider::mouseReleaseEvent(QMouseEvent*) {}
