/*
 * Draws the time scale with its playhead marker and turns left-button presses and drags into
 * seeks. Time, scale, offset and marker place are tied by marker = time × points per second −
 * offset. Setting the time or the offset recomputes the marker, while setting the scale leaves it
 * alone and lets the next paint derive a new offset. Each paint lays out the ticks first, since
 * that may correct offset and marker, then draws and reports the offset to the delegate.
 */
#include "timelineviews/ZVTrackRuler.h"

#include "data/ZVStringExtension.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Floors a tick index without losing the tick the playhead sits on to rounding (1.0 / 0.1 → 9.999…).
qint64 floorIndex(double v) {
    return static_cast<qint64>(std::floor(v + 1e-9));
}
} // namespace

ZVTrackRuler::ZVTrackRuler(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    setSecondWidth(120);
    setSeekTime(0);
    setMaxSeekTime(0);
    setOffsetX(0);
    setSeekShowX(0);
}

ZVTrackRuler::~ZVTrackRuler() = default;

double ZVTrackRuler::clampedSecondWidth(double secondWidth) {
    // Written as a negated test because NaN fails every comparison; a plain "less than" would let
    // it through to std::min.
    if (!(secondWidth >= kMinSecondWidth))
        return kMinSecondWidth; // also NaN
    return std::min(secondWidth, kMaxSecondWidth);
}

// Leaves seekShowX_ and offsetX_ as they are on purpose: the next paint computes the offset that
// fits the new scale to the old marker place.
void ZVTrackRuler::setSecondWidth(double secondWidth) {
    secondWidth_ = clampedSecondWidth(secondWidth);
    update();
}

void ZVTrackRuler::setSeekTime(double seekTime) {
    seekTime_ = seekTime;
    seekShowX_ = seekTime_ * secondWidth_ - offsetX_;
    update();
}

void ZVTrackRuler::setOffsetX(double offsetX) {
    offsetX_ = offsetX;
    seekShowX_ = seekTime_ * secondWidth_ - offsetX_;
    update();
}

void ZVTrackRuler::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}

// Starts at 0.1 s and halves or doubles until a step is at least 10 and under 20 points wide. At
// 240 points per second, 24 halves to 12, giving 0.05 s; at 1 point per second, 0.1 doubles seven
// times to 12.8 points, giving 12.8 s.
ZVTrackRuler::TickStep ZVTrackRuler::tickStep(double secondWidth) {
    TickStep step{0.1, clampedSecondWidth(secondWidth) / 10};
    if (step.points >= 10) {
        while (step.points >= 10) {
            step.seconds /= 2;
            step.points /= 2;
        }
        // The loop stops one halving too far, below 10 points; this takes that one back.
        step.seconds *= 2;
        step.points *= 2;
    } else {
        while (step.points < 10) {
            step.seconds *= 2;
            step.points *= 2;
        }
    }
    return step;
}

// Places ticks relative to the marker, not to the offset. At 120 points per second and 1.25 s, the
// step is 0.1 s or 12 points, n is 12 and f is 6, so tick 12 lies 6 points left of the marker.
QList<ZVTrackRuler::Tick> ZVTrackRuler::layoutTicks(double width) {
    const TickStep step = tickStep(secondWidth_);
    const double s = step.seconds;
    const double w = step.points;
    const qint64 n = floorIndex(seekTime_ / s);
    const double f = (seekTime_ - double(n) * s) / s * w;
    // The marker right of the playhead's unscrolled place would need a negative offset.
    if (seekShowX_ > double(n) * w + f + 1e-9) {
        offsetX_ = 0;
        seekShowX_ = seekTime_ / s * w;
    }
    const double x0 = seekShowX_ - f;
    auto makeTick = [&](qint64 k, double x) {
        Tick t;
        t.index = k;
        t.x = x;
        // Depends on the index from time zero, not on the place in the list, so long ticks keep
        // their times while the ruler scrolls.
        t.isLong = k % 10 == 0;
        if (t.isLong)
            t.label = ZVTime::getMMSSFromSS(QString::asprintf("%.2f", double(k) * s));
        return t;
    };
    QList<Tick> ticks;
    for (qint64 k = n + 1;; ++k) {
        const double x = x0 + double(k - n) * w;
        if (x >= width)
            break;
        ticks.append(makeTick(k, x));
    }
    // Prepending keeps the list in ascending order. Five steps past the left edge are kept because
    // a label is drawn rightwards from its tick and may still reach into view.
    for (qint64 k = n;; --k) {
        const double x = x0 - double(n - k) * w;
        if (x < -5 * w)
            break;
        ticks.prepend(makeTick(k, x));
    }
    return ticks;
}

void ZVTrackRuler::paintEvent(QPaintEvent*) {
    // The ruler's baseline is its bottom edge, next to the rows: y is measured upwards from there.
    const double h = height();
    QPainter p(this);
    p.fillRect(rect(), QColor(31, 31, 31));
    lastTicks_ = layoutTicks(width());

    QPainterPath lines;
    lines.moveTo(0, h - 0.5);
    lines.lineTo(width(), h - 0.5);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(0xAA, 0xAA, 0xAA));
    for (const Tick& t : lastTicks_) {
        lines.moveTo(t.x, h);
        lines.lineTo(t.x, h - (t.isLong ? 10 : 5));
        if (t.isLong)
            p.drawText(QPointF(t.x, h - 13 - 2), t.label);
    }
    p.setPen(QPen(QColor::fromRgbF(0.4, 0.4, 0.4), 1));
    p.drawPath(lines);

    const double X = seekShowX_;
    QPainterPath marker;
    marker.moveTo(X, h);
    marker.lineTo(X - 6, h - 6);
    marker.lineTo(X - 6, h - 12);
    marker.lineTo(X + 6, h - 12);
    marker.lineTo(X + 6, h - 6);
    marker.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(marker, QColor(39, 135, 255));
    p.end();

    // The offset that keeps the marker in place; stored without asking for another paint, since
    // it only changes when the marker moved in layoutTicks (already drawn that way).
    offsetX_ = seekTime_ * secondWidth_ - seekShowX_;
    // Called on every paint, changed offset or not. A delegate that answers with setOffsetX asks
    // for another paint each time.
    if (mDelegate_)
        mDelegate_->trackRulerOffsetXChanged(this, offsetX_);
}

void ZVTrackRuler::reportSeek() {
    update();
    if (mDelegate_)
        mDelegate_->trackRulerSeekTimeChanged(this, seekTime_);
}

void ZVTrackRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const double t = timeAt(event->position().x());
    // A press beyond the end is ignored, whereas a drag is held at the end.
    if (t > maxSeekTime_)
        return;
    setSeekTime(t);
    reportSeek();
}

void ZVTrackRuler::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    const double t = std::clamp(timeAt(event->position().x()), 0.0, std::max(0.0, maxSeekTime_));
    setSeekTime(t);
    reportSeek();
}
