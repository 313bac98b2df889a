/*
 * Draws a dashed crop rectangle with handles over a parent widget and turns mouse gestures into
 * changes of that rectangle. A press stores the pointer, the box as it was and the zone that was
 * hit; each drag then computes a new rectangle from that stored state, and a release only reports.
 * The exact rectangle is kept in doubles in the parent's coordinates, while the widget itself sits
 * at the rounded, slightly larger frame. A locked box is first fitted to its ratio on a press, so
 * the drag arithmetic starts from a box that already has that shape.
 */
#include "editing/ZVCropBoxView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The comparison is inclusive, so a handle reaches 12 points to either side of its centre on each
// axis.
bool near(double a, double b) {
    return std::abs(a - b) <= ZVCropBoxView::kNear;
}

const QColor kHandleColor(38, 135, 255);

} // namespace

ZVCropBoxView::ZVCropBoxView(QWidget* parent) : QWidget(parent) {
    initView();
}

ZVCropBoxView::ZVCropBoxView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    initView();
    setFrame(frame);
}

void ZVCropBoxView::initView() {
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts from the widget's own geometry less the margin, so that frame(), which adds the
    // margin back, equals the geometry from the outset.
    clipRect_ =
        QRectF(QPointF(geometry().topLeft()), QSizeF(geometry().size())).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
}

void ZVCropBoxView::setClipRect(const QRectF& rect) {
    clipRect_ = rect;
    // The geometry is rounded to whole points but clipRect_ is not. A move that rounds to the same
    // geometry causes no repaint by itself, hence the explicit update() to draw the new fraction.
    setGeometry(frame().toRect());
    update();
}

void ZVCropBoxView::setFrame(const QRectF& frame) {
    clipRect_ = frame.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    setGeometry(frame.toRect());
}

void ZVCropBoxView::setFreedom(bool freedom) {
    freedom_ = freedom;
    refreshNoFreedomClipRect();
}

void ZVCropBoxView::setIsSeleted(bool selected) {
    isSeleted_ = selected;
    update();
}

void ZVCropBoxView::refreshNoFreedomClipRect() {
    const double w0 = clipRect_.width(), h0 = clipRect_.height();
    // Besides the free box, this leaves out the cases that would divide by zero: no ratio, or an
    // empty box.
    if (freedom_ || aspectRatio_ == 0 || !parentWidget() || w0 == 0 || h0 == 0) {
        return;
    }
    const double r = aspectRatio_;
    double w = w0, h = h0;
    // Only the side that is too long is cut. With a ratio of 2, a box of 100 by 100 becomes 100 by
    // 50, and one of 300 by 100 becomes 200 by 100.
    if (w / h < r) {
        h = w / r;
    }
    if (r < w / h) {
        w = r * h;
    }
    setClipRect(QRectF(clipRect_.topLeft(), QSizeF(w, h)));
    // Reaching this point sends the notice even when the size came out unchanged, so a delegate
    // can get a mouse-up from setFreedom or from the start of a press.
    if (mDelegate_) {
        mDelegate_->zv_cropBoxViewMouseUp(this, clipRect_);
    }
}

// The order of the tests decides where handles overlap on a small box. A 16 by 16 box has a 24 by
// 24 frame, and a press at (4, 10) is within 12 of both left corners; the bottom one is tested
// first and wins.
CropBoxZone ZVCropBoxView::zoneAt(QPointF p) const {
    const double w = clipRect_.width() + 2 * kMargin, h = clipRect_.height() + 2 * kMargin;
    if (near(p.x(), kMargin)) {
        if (near(p.y(), h - kMargin)) {
            return CropBoxZoneBottomLeft;
        }
        if (near(p.y(), h / 2)) {
            return CropBoxZoneLeft;
        }
        if (near(p.y(), kMargin)) {
            return CropBoxZoneTopLeft;
        }
    }
    if (near(p.x(), w / 2) && near(p.y(), kMargin)) {
        return CropBoxZoneTop;
    }
    if (near(p.x(), w - kMargin) && near(p.y(), kMargin)) {
        return CropBoxZoneTopRight;
    }
    if (near(p.x(), w - kMargin) && near(p.y(), h / 2)) {
        return CropBoxZoneRight;
    }
    if (near(p.x(), w - kMargin) && near(p.y(), h - kMargin)) {
        return CropBoxZoneBottomRight;
    }
    if (near(p.x(), w / 2) && near(p.y(), h - kMargin)) {
        return CropBoxZoneBottom;
    }
    // Handles have been ruled out by now. The bounds are strict, so a press exactly on the outline
    // between two handles falls through to no zone: on a 100 by 100 box (4, 30) gives none, (5,
    // 30) gives the inside.
    if (kMargin < p.x() && p.x() < w - kMargin && kMargin < p.y() && p.y() < h - kMargin) {
        return CropBoxZoneInside;
    }
    return CropBoxZoneNone;
}

// Works from the box and pointer at the press, not from the last drag step, so rounding and
// clamping don't add up: after overshooting an edge, the box follows again as soon as the pointer
// returns.
QRectF ZVCropBoxView::draggedRect(QPointF location) const {
    const double x0 = originRect_.x(), y0 = originRect_.y(), w0 = originRect_.width(), h0 = originRect_.height();
    const double R0 = x0 + w0, B0 = y0 + h0;
    const QWidget* parent = parentWidget();
    const double W = parent ? parent->width() : 0, H = parent ? parent->height() : 0;
    const double dx = location.x() - startPoint_.x(), dy = location.y() - startPoint_.y();
    const double r = aspectRatio_;
    // A box without a usable ratio resizes freely rather than dividing by zero.
    const bool locked = !freedom_ && r > 0 && std::isfinite(r);
    // The second clamp of each edge wins a conflict: the side never gets below the minimum.
    auto clampLeft = [&](double d) { return std::min(std::max(d, -x0), w0 - kMinSide); };
    // With y0 = 10 and h0 = 50 the top edge may travel from -10 to 34: up to the parent's edge, or
    // down until 16 remain.
    auto clampTop = [&](double d) { return std::min(std::max(d, -y0), h0 - kMinSide); };
    auto clampRight = [&](double d) { return std::min(std::max(d, kMinSide - w0), W - R0); };
    auto clampBottom = [&](double d) { return std::min(std::max(d, kMinSide - h0), H - B0); };

    double x = x0, y = y0, w = w0, h = h0;
    switch (touchPositon_) {
    case CropBoxZoneInside:
        // A move keeps the size and stops the box at the parent's edges.
        x = std::max(std::min(x0 + dx, W - w0), 0.0);
        y = std::min(std::max(y0 + dy, 0.0), H - h0);
        break;
    case CropBoxZoneBottomLeft:
    case CropBoxZoneTopLeft:
    case CropBoxZoneTopRight:
    case CropBoxZoneBottomRight: {
        const bool left = touchPositon_ == CropBoxZoneBottomLeft || touchPositon_ == CropBoxZoneTopLeft;
        const bool top = touchPositon_ == CropBoxZoneTopLeft || touchPositon_ == CropBoxZoneTopRight;
        // +1 where the vertical edge moves with the horizontal one (the box's diagonal), -1 against.
        const double sign = (left == top) ? 1 : -1;
        double hd = left ? clampLeft(dx) : clampRight(dx);
        double vd;
        // The horizontal travel sets the vertical one, which is clamped and then converted back,
        // so both limits hold and the ratio survives. From a box at (10, 10) of 100 by 50 in a
        // parent of 200 by 100 with ratio 2, pulling the bottom right corner by 90 asks for 45
        // down; only 40 fit, so the width grows by 80, giving 180 by 90.
        if (locked) {
            vd = top ? clampTop(sign * hd / r) : clampBottom(sign * hd / r);
            hd = sign * vd * r;
        } else {
            vd = top ? clampTop(dy) : clampBottom(dy);
        }
        if (left) {
            x = x0 + hd;
            w = w0 - hd;
        } else {
            w = w0 + hd;
        }
        if (top) {
            y = y0 + vd;
            h = h0 - vd;
        } else {
            h = h0 + vd;
        }
        break;
    }
    case CropBoxZoneLeft:
    case CropBoxZoneRight:
    case CropBoxZoneTop:
    case CropBoxZoneBottom: {
        const bool horizontal = touchPositon_ == CropBoxZoneLeft || touchPositon_ == CropBoxZoneRight;
        // d is the travel of the dragged edge, s the amount the other dimension loses. A free box
        // has s = 0, so only the dragged edge moves.
        double d = 0, s = 0;
        switch (touchPositon_) {
        case CropBoxZoneLeft:
            d = clampLeft(dx);
            s = locked ? d / r : 0;
            break;
        case CropBoxZoneRight:
            d = clampRight(dx);
            s = locked ? -d / r : 0;
            break;
        case CropBoxZoneTop:
            d = clampTop(dy);
            s = locked ? d * r : 0;
            break;
        default:
            d = clampBottom(dy);
            s = locked ? -d * r : 0;
            break;
        }
        // From here one calculation serves both directions: P0, S0 and E0 are the size, start and
        // end across the drag, and C is the parent's extent there.
        const double P0 = horizontal ? h0 : w0, S0 = horizontal ? y0 : x0, E0 = horizontal ? B0 : R0;
        const double C = horizontal ? H : W;
        double P = P0 - s, start;
        bool pinned = true;
        // A locked box changes evenly about its middle until one side meets the parent's edge;
        // then it stays against that edge and takes the change on the other side. With y0 = 40, h0
        // = 50 and ratio 2, pulling the left edge out by 20 gives s = -10, hence a height of 60
        // starting at 35.
        if (S0 + s / 2 <= 0) {
            start = 0;
        } else if (E0 - s / 2 >= C) {
            start = C - P;
        } else {
            pinned = false;
            start = S0 + s / 2;
        }
        // The cross side can't outgrow the parent, so it is set to fill it and the travel is
        // worked out again from that size. With h0 = 50, H = 100 and ratio 2 the left edge moves
        // by -100, and a width of 100 becomes 200.
        if (pinned && locked && P >= C) {
            P = C;
            start = 0;
            switch (touchPositon_) {
            case CropBoxZoneLeft:
                d = -(H - h0) * r;
                break;
            case CropBoxZoneRight:
                d = (H - h0) * r;
                break;
            case CropBoxZoneTop:
                d = -(W - w0) / r;
                break;
            default:
                d = (W - w0) / r;
                break;
            }
        } else if (!pinned && horizontal && P <= kMinSide) {
            P = kMinSide;
            start = y0 + (h0 - kMinSide) / 2;
            if (locked) {
                d = touchPositon_ == CropBoxZoneLeft ? (h0 - kMinSide) * r : -(h0 - kMinSide) * r;
            }
        }
        switch (touchPositon_) {
        case CropBoxZoneLeft:
            x = x0 + d;
            w = w0 - d;
            break;
        case CropBoxZoneRight:
            w = w0 + d;
            break;
        case CropBoxZoneTop:
            y = y0 + d;
            h = h0 - d;
            break;
        default:
            h = h0 + d;
            break;
        }
        if (horizontal) {
            y = start;
            h = P;
        } else {
            x = start;
            w = P;
        }
        break;
    }
    default:
        break;
    }
    return QRectF(x, y, w, h);
}

void ZVCropBoxView::pressAt(QPointF location) {
    if (!parentWidget()) {
        return;
    }
    // Cleared before the fit below, whose notice may reach the delegate while the new zone isn't
    // known yet.
    touchPositon_ = CropBoxZoneNone;
    startPoint_ = location;
    // Without a ratio a locked box keeps the shape it has now; a zero-sized box keeps none.
    if (aspectRatio_ == 0 && clipRect_.height() > 0 && clipRect_.width() > 0) {
        aspectRatio_ = clipRect_.width() / clipRect_.height();
    }
    // The fit has to come before the box is stored and the zone is looked up, since it can move
    // the right and bottom edges away from the pointer.
    refreshNoFreedomClipRect();
    originRect_ = clipRect_;
    touchPositon_ = zoneAt(location - frame().topLeft());
    // Sent for an unselected box too, and for a press in no zone. A delegate that selects the box
    // here lets the same gesture go on to drag it, as dragTo checks the selection afresh.
    if (mDelegate_) {
        mDelegate_->zv_cropBoxViewMouseDown(this, clipRect_);
    }
}

void ZVCropBoxView::dragTo(QPointF location) {
    if (!parentWidget() || !isSeleted_ || touchPositon_ == CropBoxZoneNone) {
        return;
    }
    setClipRect(draggedRect(location));
    if (mDelegate_) {
        mDelegate_->zv_cropBoxViewMouseDragged(this, clipRect_);
    }
}

void ZVCropBoxView::releaseAt() {
    if (!parentWidget() || !isSeleted_) {
        return;
    }
    if (mDelegate_) {
        mDelegate_->zv_cropBoxViewMouseUp(this, clipRect_);
    }
}

// Goes through global coordinates because the widget moves under the pointer during a drag, which
// would shift positions local to it. The callers check that there is a parent.
QPointF ZVCropBoxView::inParent(QMouseEvent* event) const {
    return parentWidget()->mapFromGlobal(event->globalPosition());
}

void ZVCropBoxView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && parentWidget()) {
        pressAt(inParent(event));
    }
}

void ZVCropBoxView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // A move event names no single button, so the held ones are tested.
    if ((event->buttons() & Qt::LeftButton) && parentWidget()) {
        dragTo(inParent(event));
    }
}

void ZVCropBoxView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        releaseAt();
    }
}

void ZVCropBoxView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = clipRect_.width() + 2 * kMargin, h = clipRect_.height() + 2 * kMargin;
    // The widget's integer geometry may start up to half a point off the exact frame.
    p.translate(frame().topLeft() - QPointF(pos()));
    if (!isCenterTransparent_) {
        const QColor tint = isSeleted_ ? kHandleColor : QColor(190, 190, 190);
        QColor c = tint;
        c.setAlphaF(0.15);
        p.fillRect(QRectF(kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin), c);
    }
    QPen pen(Qt::white, 2);
    pen.setDashPattern({5.0 / 2, 2.0 / 2}); // Qt counts dashes in pen widths
    pen.setDashOffset(0);
    p.setPen(pen);
    QPainterPath outline(QPointF(kMargin, h - kMargin));
    outline.lineTo(kMargin, kMargin);
    outline.lineTo(w - kMargin, kMargin);
    outline.lineTo(w - kMargin, h - kMargin);
    // The path isn't closed; running one point past its start, half the pen's width, fills the
    // corner.
    outline.lineTo(kMargin - 1, h - kMargin);
    p.drawPath(outline);
    if (isSeleted_) {
        // Each handle is an 8 by 8 square centred on the outline: the one at (0, 0) has its centre
        // at (4, 4), the margin.
        const QPointF corners[] = {{0, h - 8}, {0, h / 2 - 4},     {0, 0},         {w / 2 - 4, 0},
                                   {w - 8, 0}, {w - 8, h / 2 - 4}, {w - 8, h - 8}, {w / 2 - 4, h - 8}};
        for (const QPointF& c : corners) {
            p.fillRect(QRectF(c, QSizeF(8, 8)), kHandleColor);
        }
    }
}
