/*
 * Turns left-button pointer events into a fraction of the slider's width, and sets up two sibling
 * sliders that keep the base class's pointer handling. The press, move and release handlers only
 * check the button, then meet in track(). There the value is set first and the delegate told
 * second, so a delegate that reads the slider sees the new position.
 */
#include "kit/VideoSlider.h"

#include "kit/ZVSliderCell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

VideoSlider::VideoSlider(QWidget* parent, bool slideable) : ZVCellSlider(parent), slideable_(slideable) {
    setMinValue(0);
    setMaxValue(1);
}

// The fraction is not clamped here. With a range of 10 to 30, 0.25 gives 10 + 20 * 0.25 = 15.
void VideoSlider::setPercentage(float fraction) {
    percentage_ = fraction;
    setDoubleValue(minValue() + (maxValue() - minValue()) * fraction);
}

bool VideoSlider::calculateLength(double x, float* fraction) const {
    const double w = width();
    // Guards the division below; `*fraction` stays untouched. Otherwise x is clamped first: at
    // width 200, x = 50 gives 0.25, x = -10 gives 0 and x = 260 gives 1.
    if (w <= 0) {
        return false;
    }
    *fraction = static_cast<float>(std::min(std::max(x, 0.0), w) / w);
    return true;
}

void VideoSlider::track(QMouseEvent* event, Phase phase) {
    if (!slideable_) {
        return;
    }
    float fraction = 0;
    if (!calculateLength(event->position().x(), &fraction)) {
        return; // no width: the pointer has no fraction
    }
    setPercentage(fraction);
    if (!delegate_) {
        return;
    }
    switch (phase) {
    case Phase::Down:
        delegate_->actionMouseDownForProgressSliderBlock(event, this, fraction);
        break;
    case Phase::Drag:
        delegate_->actionProgressForProgressSliderBlock(event, this, fraction);
        break;
    case Phase::Up:
        delegate_->actionMouseUpForProgressSliderBlock(event, this, fraction);
        break;
    }
}

void VideoSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        track(event, Phase::Down);
    }
}

void VideoSlider::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the set of held buttons is tested.
    if (event->buttons() & Qt::LeftButton) {
        track(event, Phase::Drag);
    }
}

void VideoSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        track(event, Phase::Up);
    }
}

void VideoSlider::enterEvent(QEnterEvent* event) {
    ZVCellSlider::enterEvent(event);
    // Once shown, the knob stays: nothing here clears the highlight.
    if (slideable_) {
        setHighlighted(true);
    }
}

void VideoSlider::leaveEvent(QEvent* event) {
    ZVCellSlider::leaveEvent(event);
    if (slideable_) {
        setHighlighted(true);
    }
}

void VideoSlider::keyPressEvent(QKeyEvent* event) {
    // A slider that takes focus ignores keys, so arrows never move it.
    if (focusPolicy() != Qt::NoFocus) {
        event->ignore();
        return;
    }
    ZVCellSlider::keyPressEvent(event);
}

RulerSlider::RulerSlider(QWidget* parent) : ZVCellSlider(parent) {}

LADSlider::LADSlider(QWidget* parent) : ZVCellSlider(parent) {
    setVertical(true);
    setCell(std::make_unique<LADSliderCell>());
}

void LADSlider::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before the base class paints: Qt allows one active
        // painter on a widget at a time.
        QPainter p(this);
        p.fillRect(rect(), QColor(53, 53, 53));
    }
    ZVCellSlider::paintEvent(event);
}
