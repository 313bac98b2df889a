/*
 * Blinks the bar from a stored deadline instead of counting timer ticks. delayBlink lights the bar
 * and sets the next toggle, the single-shot timer wakes blink, and blink flips the phase and arms
 * the timer again. Both return at once while detached, so a late call can't restart the timer.
 */
#include "text/ZVTextCaretView.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace {
constexpr qint64 kHoldMs = 700;
constexpr qint64 kPhaseMs = 500;
} // namespace

ZVTextCaretView::ZVTextCaretView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { blink(); });
    hide();
}

qint64 ZVTextCaretView::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void ZVTextCaretView::attach() {
    attached_ = true;
    show();
    delayBlink();
}

void ZVTextCaretView::detach() {
    attached_ = false;
    timer_.stop();
    hide();
}

void ZVTextCaretView::delayBlink() {
    if (!attached_) {
        return;
    }
    lit_ = true;
    nextToggle_ = now() + kHoldMs;
    update();
    schedule();
}

void ZVTextCaretView::blink() {
    if (!attached_) {
        return;
    }
    const qint64 t = now();
    bool changed = false;
    // A late wake-up is caught up phase by phase: with the toggle due at 700 and the clock at
    // 1300, it flips at 700 and 1200, ends lit and next toggles at 1700.
    while (t >= nextToggle_) {
        lit_ = !lit_;
        nextToggle_ += kPhaseMs;
        changed = true;
    }
    if (changed) {
        update();
    }
    schedule();
}

void ZVTextCaretView::schedule() {
    timer_.start(int(std::max<qint64>(1, nextToggle_ - now())));
}

void ZVTextCaretView::setOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void ZVTextCaretView::paintEvent(QPaintEvent*) {
    if (!lit_) {
        return;
    }
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(204, 204, 204), 0.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 1, 1);
}
