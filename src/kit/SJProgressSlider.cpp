/*
 * Keeps three rectangles for track, fill and handle, draws them, and turns left-button drags into
 * a progress from 0 to 1. A press is reported to the delegate first and then goes through
 * dragTo(), which moves the handle, stretches the fill, stores the progress and reports it. Moves
 * repeat dragTo(), and the release reports the value stored last.
 */
#include "kit/SJProgressSlider.h"

#include "kit/ZVKitImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SJProgressSlider::SJProgressSlider(QWidget* parent) : SJProgressSlider(QRect(0, 0, 0, 0), parent) {}

SJProgressSlider::SJProgressSlider(const QRect& frame, QWidget* parent) : QWidget(parent) {
    // Has to precede buildParts(), which sizes the parts from width() and height().
    setGeometry(frame);
    trackImage_ = ZVKitImages::named(QStringLiteral("slider"));
    fillImage_ = ZVKitImages::named(QStringLiteral("move"));
    handleImage_ = ZVKitImages::named(QStringLiteral("ico_an"));
    buildParts();
}

void SJProgressSlider::buildParts() {
    const double w = width(), h = height();
    track_ = QRectF(0, (h - 8) / 2, w, 8);
    fill_ = QRectF(0, (h - 4) / 2, 2, 4);
    handle_ = QRectF(0, 0, h, h);
    progress_ = 0;
}

void SJProgressSlider::setTickrefresh(bool t) {
    tickrefresh_ = t;
    if (t && !handleImage_.isNull()) {
        const QSizeF s = handleImage_.deviceIndependentSize();
        // The handle takes the picture's own size, centred vertically, and keeps its x. Passing
        // false later does not bring the earlier size back.
        handle_ = QRectF(handle_.x(), (height() - s.height()) / 2, s.width(), s.height());
        update();
    }
}

void SJProgressSlider::placeForProgress() {
    const double room = width() - handle_.width();
    const double x = std::min(std::max(0.0, progress_ * room), room);
    handle_.moveLeft(x);
    fill_.setWidth(x + handle_.width() / 2);
}

void SJProgressSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    track_.setWidth(width());
    placeForProgress();
    update();
}

void SJProgressSlider::setProgress(float p) {
    progress_ = p;
    // Without a maximum there is no scale to place the handle on.
    if (maxValue_ == 0) {
        return;
    }
    const double room = width() - handle_.width();
    // p counts on the scale of maxValue_: 50 of 100 with 180 of room puts the handle at 90. Values
    // outside the range stop at the nearer end.
    const double x = std::min(std::max(0.0, p * room / static_cast<double>(maxValue_)), room);
    handle_.moveLeft(x);
    fill_.setWidth(x + height() / 2.0);
    update();
}

void SJProgressSlider::dragTo(double px) {
    const double hw = handle_.width();
    const double span = track_.width() - hw;
    if (span <= 0) {
        return; // a track no wider than the handle has no progress to report
    }
    // The pointer marks the handle's centre. With a track of 200 and a handle of 20, px 100 gives
    // x 90 and progress 90 / 180 = 0.5, while px 5 is raised to 10 and gives 0.
    const double x = std::min(std::max(hw / 2, px), track_.x() + track_.width() - hw / 2) - hw / 2;
    handle_.moveLeft(x);
    fill_.setWidth(x + hw / 2);
    progress_ = static_cast<float>((x - track_.x()) / span);
    update();
    // Told last, so the delegate finds the handle, fill and progress already in step.
    if (delegate_) {
        delegate_->actionProgressForProgressSliderBlock(this, progress_);
    }
}

void SJProgressSlider::mousePressEvent(QMouseEvent* event) {
    if (disable_ || !delegate_ || event->button() != Qt::LeftButton) {
        return;
    }
    delegate_->actionMouseDownForProgressSliderBlock(this, progress_);
    dragTo(event->position().x());
}

void SJProgressSlider::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no button of its own, so the held buttons are tested instead.
    if (!disable_ && (event->buttons() & Qt::LeftButton)) {
        dragTo(event->position().x());
    }
}

void SJProgressSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!disable_ && delegate_ && event->button() == Qt::LeftButton) {
        delegate_->actionMouseUpForProgressSliderBlock(this, progress_);
    }
}

void SJProgressSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A positive radius clips the part to a rounded rectangle; with 0 the picture is unclipped and
    // the fallback is an ellipse.
    auto drawPart = [&p](const QRectF& r, const QPixmap& img, const QColor& fallback, double radius) {
        if (r.width() <= 0 || r.height() <= 0) {
            return;
        }
        p.save();
        if (radius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(r, radius, radius);
            p.setClipPath(clip);
        }
        if (!img.isNull()) {
            p.drawPixmap(r, img, img.rect());
        } else if (radius > 0) {
            p.fillRect(r, fallback);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(fallback);
            p.drawEllipse(r);
        }
        p.restore();
    };
    drawPart(track_, trackImage_, QColor(82, 82, 82), 5);
    drawPart(fill_, fillImage_, QColor(22, 126, 255), std::min(5.0, fill_.height() / 2));
    drawPart(handle_, handleImage_, QColor(230, 230, 230), 0);
}
