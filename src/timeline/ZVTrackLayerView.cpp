/*
 * Keeps each layer's frame in its parent's content coordinates while the real widget covers only
 * the part near the canvas window. A new frame, a new parent or a moved window all lead to
 * placeWidget, which sets the geometry and the offset base_ between frame and widget. Child
 * placement and pointer tests go through that offset. Whether the widget shows depends on both the
 * caller's wish and the nearness to the window.
 */
#include "timeline/ZVTrackLayerView.h"

#include "timeline/ZVTrackGeometry.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QRect wholePoints(const QRectF& f) {
    return QRect(qRound(f.x()), qRound(f.y()), qRound(f.width()), qRound(f.height()));
}
} // namespace

ZVTrackLayerView::ZVTrackLayerView(QWidget* parent) : QWidget(parent) {}

void ZVTrackLayerView::setFrame(const QRectF& frame) {
    frame_ = frame;
    placeWidget();
}

void ZVTrackLayerView::placeWidget() {
    QWidget* parent = parentWidget();
    QRect g;
    bool near = true;
    if (auto* canvas = qobject_cast<ZVTrackCanvasView*>(parent)) {
        g = ZVTrackGeometry::visiblePart(frame_, canvas->windowOrigin(), canvas->windowWidth(),
                                         ZVTrackCanvasView::kMargin);
        near = !g.isNull();
        // base_ is where the frame's left edge lies in widget coordinates. With a margin of 100, a
        // long frame at 0 and the window at 1000, the widget starts at -100 and base_ is -900.
        base_ = frame_.x() - canvas->windowOrigin() - g.x();
    } else if (auto* layer = qobject_cast<ZVTrackLayerView*>(parent)) {
        g = layer->mapFromFrame(frame_);
        base_ = 0;
    } else {
        g = wholePoints(frame_);
        base_ = 0;
    }
    // Away from the window the old geometry is kept, since the widget is hidden below.
    if (near) {
        setGeometry(g);
    }
    // Runs only when the nearness changes, so nearWindowChanged is not called on every scroll
    // step. near_ is set first because the visibility depends on it.
    if (near != near_) {
        near_ = near;
        QWidget::setVisible(wanted_ && near_);
        nearWindowChanged(near_);
    }
    if (near) {
        widgetPlaced();
    }
}

// The wish is remembered even while the layer is away from the window, so placeWidget can show it
// once it comes near.
void ZVTrackLayerView::setVisible(bool visible) {
    wanted_ = visible;
    QWidget::setVisible(visible && near_);
}

QRect ZVTrackLayerView::mapFromFrame(const QRectF& local) const {
    // Cut to the widget (and the canvas margin), as the widget is cut to the window.
    const double m = ZVTrackCanvasView::kMargin;
    const double left = std::max(base_ + local.x(), -m);
    // The right edge is never left of the left one, so a rectangle wholly outside gets width 0
    // instead of a negative one.
    const double right = std::max(left, std::min(base_ + local.x() + local.width(), width() + m));
    const long x = std::lround(left);
    const long r = std::lround(right);
    return QRect(static_cast<int>(x), qRound(local.y()), static_cast<int>(r - x), qRound(local.height()));
}

// The same mapping without the cut, so the result may reach far beyond the widget.
QRect ZVTrackLayerView::mapFromFrameWhole(const QRectF& local) const {
    const long x = std::lround(base_ + local.x());
    const long r = std::lround(base_ + local.x() + local.width());
    return QRect(static_cast<int>(x), qRound(local.y()), static_cast<int>(r - x), qRound(local.height()));
}

bool ZVTrackLayerView::event(QEvent* event) {
    // The kind of parent decides which coordinates apply, so the layer is placed again under the
    // new one.
    if (event->type() == QEvent::ParentChange) {
        placeWidget();
    }
    return QWidget::event(event);
}

void ZVTrackCanvasView::setWindow(double origin, double width) {
    origin_ = origin;
    width_ = width;
    // Origin and width are stored before this loop because placeWidget reads them back from the
    // canvas. Only direct children are visited.
    for (QObject* child : children()) {
        if (auto* view = qobject_cast<ZVTrackLayerView*>(child)) {
            view->placeWidget();
        }
    }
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
    // Without tracking, moves arrive only while a button is held and hovering over an edge would
    // go unnoticed.
    setMouseTracking(true);
    // The old zone may be gone, so the hover state is cleared; the next move decides again.
    if (insideArea_) {
        insideArea_ = false;
        mouseExited();
    }
}

void ZVTrackLayerView::mouseMoveEvent(QMouseEvent* event) {
    // The zones are in frame coordinates; the widget may show only part of the frame.
    const QPointF pos = event->position() - QPointF(base_, 0);
    const bool inside = leftArea_.contains(pos) || rightArea_.contains(pos);
    // The hooks are called only when the pointer crosses a zone's border, not on each move.
    if (inside != insideArea_) {
        insideArea_ = inside;
        inside ? mouseEntered() : mouseExited();
    }
    // Drags and hit tests belong to the timeline beneath.
    event->ignore();
}

void ZVTrackLayerView::leaveEvent(QEvent* event) {
    // A pointer that leaves the widget straight from a zone sends no further move, so the exit is
    // reported here.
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

