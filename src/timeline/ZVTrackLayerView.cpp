#include "timeline/ZVTrackLayerView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QRect wholePoints(const QRectF& f) {
    return QRect(qRound(f.x()), qRound(f.y()), qRound(f.width()), qRound(f.height()));
}
} // namespace

ZVTrackLayerView::ZVTrackLayerView(QWidget* parent) : QWidget(parent) {}

QRectF ZVTrackLayerView::frame() const {
    // Moved or resized through setGeometry: the widget's own geometry is the truth.
    return geometry() == wholePoints(frame_) ? frame_ : QRectF(geometry());
}

void ZVTrackLayerView::setFrame(const QRectF& frame) {
    frame_ = frame;
    setGeometry(wholePoints(frame));
}

void ZVTrackLayerView::setLayerBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void ZVTrackLayerView::setLayerBorder(double width, const QColor& color) {
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void ZVTrackLayerView::ChangeLoanguage() {
    updateGeometry();
    update();
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            w->updateGeometry();
            w->update();
        }
    }
}

void ZVTrackLayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.alpha() > 0) {
        p.fillRect(rect(), background_);
    }
    if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
        // A layer's border lies inside its bounds.
        const double half = borderWidth_ / 2;
        p.setPen(QPen(borderColor_, borderWidth_));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void ZVTrackLayerView::setResizeAreas(const QRectF& left, const QRectF& right) {
    leftArea_ = left;
    rightArea_ = right;
    setMouseTracking(true);
    if (insideArea_) {
        insideArea_ = false;
        mouseExited();
    }
}

void ZVTrackLayerView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    const bool inside = leftArea_.contains(pos) || rightArea_.contains(pos);
    if (inside != insideArea_) {
        insideArea_ = inside;
        inside ? mouseEntered() : mouseExited();
    }
    // Drags and hit tests belong to the timeline beneath.
    event->ignore();
}

void ZVTrackLayerView::leaveEvent(QEvent* event) {
    if (insideArea_) {
        insideArea_ = false;
        mouseExited();
    }
    QWidget::leaveEvent(event);
}

void ZVTrackLayerView::mouseEntered() {
    setCursor(Qt::SizeHorCursor);
}

void ZVTrackLayerView::mouseExited() {
    setCursor(Qt::ArrowCursor);
}

