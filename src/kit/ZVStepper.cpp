/*
 * Implements a two-part stepper button that changes a value once per press and keeps changing it
 * while the button is held. A press picks the direction, steps at once and starts a timer; each
 * timeout steps again until the release clears the direction. The action callback runs after every
 * step, with the new value already stored.
 */
#include "kit/ZVStepper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

ZVStepper::ZVStepper(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    repeat_ = new QTimer(this);
    connect(repeat_, &QTimer::timeout, this, [this] {
        // The first timeout comes 400 ms after the press; from then on steps follow every 60 ms.
        repeat_->setInterval(60);
        if (pressed_ != 0) {
            step(pressed_);
        }
    });
}

void ZVStepper::step(int direction) {
    double v = value_ + direction * increment_;
    // With range 0 to 10, value 9 and increment 3, the sum 12 becomes 10, or 0 when wrapping. A
    // step past the end lands exactly on a limit; the overshoot is not carried over.
    if (v > max_) {
        v = wraps_ ? min_ : max_;
    } else if (v < min_) {
        v = wraps_ ? max_ : min_;
    }
    value_ = v;
    // Called even when the value is already at its limit and did not change. It stays last because
    // the callback may delete the stepper.
    if (action_) {
        action_(this);
    }
}

void ZVStepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    // The upper half counts up and the lower half counts down.
    pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
    update();
    QPointer<ZVStepper> self(this);
    step(pressed_);
    if (self) { // the action may have deleted the stepper
        repeat_->start(400);
    }
}

void ZVStepper::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = 0;
    repeat_->stop();
    update();
}

void ZVStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on pixel centres, which keeps it
    // sharp under antialiasing.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(45, 45, 45));
    p.drawRoundedRect(r, 3, 3);
    const double mid = height() / 2.0;
    if (pressed_ != 0) {
        p.fillRect(QRectF(1, pressed_ > 0 ? 1 : mid, width() - 2, mid - 1), QColor(70, 70, 70));
    }
    p.drawLine(QPointF(1, mid), QPointF(width() - 1, mid));
    const double cx = width() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(220, 220, 220) : QColor(120, 120, 120));
    QPainterPath up;
    up.moveTo(cx - 3, mid - 4);
    up.lineTo(cx + 3, mid - 4);
    up.lineTo(cx, mid - 8);
    up.closeSubpath();
    QPainterPath down;
    down.moveTo(cx - 3, mid + 4);
    down.lineTo(cx + 3, mid + 4);
    down.lineTo(cx, mid + 8);
    down.closeSubpath();
    p.drawPath(up);
    p.drawPath(down);
}
