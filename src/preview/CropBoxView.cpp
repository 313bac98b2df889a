/*
 * Draws a crop box that can be moved, scaled and turned with the mouse, and tells a delegate about
 * each gesture. A press records the start point, the rectangle at that moment and the zone hit;
 * every move then computes a new rectangle or angle from that record through static geometry
 * functions. The rectangle is stored unturned and the angle, in degrees clockwise, applies around
 * its centre. Presses outside the rotation handle, double clicks and releases are also forwarded
 * to the parent.
 */
#include "preview/CropBoxView.h"

#include "kit/ZVKitImages.h"
#include "preview/ZVPreviewGeometry.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegPerRad = 180.0 / M_PI;

// The round rotation handle; presses on it belong to the box, which tests the handle's frame.
class CropBoxCircleView : public QWidget {
public:
    explicit CropBoxCircleView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPixmap icon = ZVKitImages::named(QStringLiteral("video_rotate_icon"));
        if (!icon.isNull()) {
            p.drawPixmap(rect(), icon);
            return;
        }
        // drawn when the picture is not shipped: a white ring with an arrow head
        p.setBrush(QColor(38, 135, 255));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, 19, 19));
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // starts at the top, where the arrow head sits, and covers three quarters.
        p.drawArc(QRectF(5, 5, 10, 10), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(10, 2.5);
        head.lineTo(13.5, 5);
        head.lineTo(10, 7.5);
        p.drawPath(head);
    }
};

// cos of the angle at the centre between two points, from the three distances; NaN when a
// distance is zero. Rounding can push it just past ±1, which is no reason to lose the gesture.
double cosAtCentre(double a, double b, double opposite) {
    // Written as a negated comparison so that a NaN distance is caught as well as zero.
    if (!(a > 0) || !(b > 0))
        return std::nan("");
    return std::clamp((a * a + b * b - opposite * opposite) / (2 * a * b), -1.0, 1.0);
}

// The point in the box's own frame: origin at its centre, axes along its turned sides.
QPointF toBoxFrame(const QRectF& box, double angle, QPointF p) {
    // Turns the point back by the box's angle. With the box at 90°, a point 10 below the centre
    // becomes (10, 0), on the box's own right side.
    const double a = -angle / kDegPerRad;
    const QPointF d = p - box.center();
    return QPointF(d.x() * std::cos(a) - d.y() * std::sin(a), d.x() * std::sin(a) + d.y() * std::cos(a));
}

double dist(QPointF p, QPointF q) {
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

CropBoxView::CropBoxView(QWidget* parent) : CropBoxView(QRectF(), parent) {}

CropBoxView::CropBoxView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    // Has to exist before the setters below, which place it through setCircleFrame.
    circleView_ = new CropBoxCircleView(this);
    freedom_ = false;
    setAngle(0);
    setClipRect(QRectF(0, 0, frame.width(), frame.height()));
    touchPositon_ = CropBoxZoneNone;
}

double CropBoxView::normalizedAngle(double angle) {
    if (!std::isfinite(angle))
        return 0;
    double a = std::fmod(std::trunc(angle), 360.0);
    if (std::abs(a) < 2)
        a = 0;
    if (std::abs(a - 90) < 2)
        a = 90;
    if (std::abs(a - 180) < 2)
        a = 180;
    if (std::abs(a - 270) < 2)
        a = 270;
    if (std::abs(a - 360) < 2)
        a = 0;
    return a;
}

void CropBoxView::setAngle(double angle) {
    angle_ = normalizedAngle(angle);
    setCircleFrame(clipRect_, angle_);
}

void CropBoxView::setClipRect(const QRectF& rect) {
    clipRect_ = rect;
    setCircleFrame(clipRect_, angle_);
    update();
}

// Hiding also switches off the handle's hit test in mousePressEvent, so the spot acts like any
// other.
void CropBoxView::setIsHiddenCircle(bool hidden) {
    isHiddenCircle_ = hidden;
    circleView_->setVisible(!hidden);
}

// Places the handle 30 beyond the middle of the box's bottom edge, turned with the box. For a
// height of 100 the radius is 80: at 0° the handle's centre is 80 below the box's centre, at 90°
// it is 80 to the left. An empty rectangle leaves the handle where it was.
void CropBoxView::setCircleFrame(const QRectF& rect, double angle) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    circleRadius_ = rect.height() / 2 + 30;
    const double a = std::fmod(std::trunc(angle), 360.0) / kDegPerRad;
    const QPointF c = rect.center();
    const QPointF centre(c.x() - circleRadius_ * std::sin(a), c.y() + circleRadius_ * std::cos(a));
    circleFrame_ = QRectF(centre - QPointF(10, 10), QSizeF(20, 20));
    circleView_->setGeometry(circleFrame_.toRect());
    update();
}

// Returns the number of the zone under the point, or `initial` when none contains it. The zones
// overlap and the last match wins, so the table's order is both the numbering (index + 1) and the
// priority: the inside comes first so that the handles override it.
unsigned CropBoxView::zoneAt(const QRectF& box, double angle, QPointF point, unsigned initial) {
    const double w = box.width(), h = box.height();
    // Handles reach inward by at most half a side, so on a small box opposite corners meet at the
    // centre instead of crossing it.
    const double Tw = std::min(w / 2, kHandle), Th = std::min(h / 2, kHandle);
    const double k = kHandle;
    // local rectangles around the centre, along the box's axes
    const QRectF zones[] = {
        {-w / 2, -h / 2, w, h},                 // 1 inside
        {-w / 2 - k, h / 2 - Th, k + Tw, k + Th}, // 2 bottom-left
        {-w / 2 - k, -Th, k + Tw, 2 * Th},      // 3 left
        {-w / 2 - k, -h / 2 - k, k + Tw, k + Th}, // 4 top-left
        {-Tw, -h / 2 - k, 2 * Tw, k + Th},      // 5 top
        {w / 2 - Tw, -h / 2 - k, k + Tw, k + Th}, // 6 top-right
        {w / 2 - Tw, -k, k + Tw, k + Th},       // 7 right
        {w / 2 - Tw, h / 2 - Th, k + Tw, k + Th}, // 8 bottom-right
        {-Tw, h / 2 - Th, 2 * Tw, k + Th},      // 9 bottom
    };
    unsigned zone = initial;
    const QPointF local = toBoxFrame(box, angle, point);
    for (unsigned i = 0; i < 9; ++i) {
        if (zones[i].contains(local))
            zone = i + 1;
    }
    return zone;
}

// Scales around the centre with the proportions kept, whichever handle is dragged. For a 200×100
// box pressed at a corner and dragged halfway to the centre, k is 0.5 and the result 100×50,
// provided both sides reach kMinSide. Only distances from the centre count, so the box's angle is
// not needed.
QRectF CropBoxView::scaledRect(const QRectF& origin, QPointF start, QPointF point) {
    const double w0 = origin.width(), h0 = origin.height();
    if (!(w0 > 0) || !(h0 > 0))
        return origin; // no proportions to keep
    const QPointF c0 = origin.center();
    const double dS = dist(start, c0), dP = dist(point, c0);
    const double cosT = cosAtCentre(dS, dP, dist(start, point));
    // the pointer projected on the press direction; a pointer past the centre's side shrinks fully
    const double k = (std::isfinite(cosT) && cosT >= 0) ? dP * cosT / dS : 0;
    QSizeF size(k * w0, k * h0);
    // The shorter side becomes kMinSide and the longer follows in proportion: 200×100 ends at
    // twice kMinSide by kMinSide. This also covers k = 0, from a press or pointer exactly at the
    // centre.
    if (size.width() < kMinSide || size.height() < kMinSide)
        size = w0 >= h0 ? QSizeF(kMinSide * w0 / h0, kMinSide) : QSizeF(kMinSide, kMinSide * h0 / w0);
    return QRectF(c0 - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF CropBoxView::movedRect(const QRectF& origin, double angle, QPointF delta, QSizeF view) {
    QRectF r = origin.translated(delta);
    const QRectF B = zv::preview::turnedBoundingBox(r, angle);
    // Half the difference between the bounding box and the unturned rectangle, negative where the
    // bounding box is the smaller. It converts a limit on the bounding box into a position for r,
    // so that a box dragged too far stops with its bounding box touching the view's edge.
    const double ex = (B.width() - r.width()) / 2, ey = (B.height() - r.height()) / 2;
    // the turned box may leave the view partly, never wholly
    if (B.left() > view.width())
        r.moveLeft(view.width() + ex);
    else if (B.right() < 0)
        r.moveLeft(-r.width() - ex);
    if (B.top() > view.height())
        r.moveTop(view.height() + ey);
    else if (B.bottom() < 0)
        r.moveTop(-r.height() - ey);
    return r;
}

// Angle of the pointer around the centre, measured from straight down. acos gives only 0 to 180,
// so the pointer's side decides the rest: straight left gives 90, straight right 360 - 90 = 270.
// The result is absolute, so the handle follows the pointer wherever the drag began.
double CropBoxView::rotationAngle(const QRectF& origin, QPointF P, double current) {
    const QPointF C = origin.center();
    const QPointF D(C.x(), origin.bottom());
    const double t = std::acos(cosAtCentre(dist(D, C), dist(P, C), dist(D, P))) * kDegPerRad;
    // Tested before t is used: with the pointer exactly at the centre t is NaN, and this returns
    // 0.
    if (P.x() == C.x() && P.y() >= C.y())
        return 0;
    if (P.x() == C.x() && P.y() < C.y())
        return 180;
    // Reached with an origin of zero height, where D and the centre coincide and no direction is
    // defined.
    if (!std::isfinite(t))
        return current;
    if (P.x() < C.x())
        return t;
    if (P.x() > C.x())
        return 360 - t;
    return current;
}

// Sends the parent a copy with the position in the parent's coordinates. The parent handles it
// before this returns, and accepting or ignoring the copy does not change the original event.
void CropBoxView::passOn(QMouseEvent* event) {
    QWidget* next = parentWidget();
    if (!next)
        return;
    QMouseEvent copy(event->type(), mapToParent(event->position()), event->scenePosition(), event->globalPosition(),
                     event->button(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(next, &copy);
}

void CropBoxView::mousePressEvent(QMouseEvent* event) {
    // Accepted so that Qt does not propagate the event to the parent by itself, which would
    // deliver it twice together with passOn.
    event->accept();
    touchPositon_ = CropBoxZoneNone;
    startPoint_ = event->position();
    if (!isHiddenCircle_ && circleFrame_.contains(startPoint_))
        touchPositon_ = CropBoxZoneRotate;
    else
        passOn(event); // the preview content hit-tests the same press (and may select another item)
    // Taken after passOn, so that if the parent changes the box while handling the press, the drag
    // starts from the new rectangle.
    originRect_ = clipRect_;
    // A zone under the point replaces Rotate; the handle keeps the press only where no zone
    // contains it.
    touchPositon_ = zoneAt(clipRect_, angle_, startPoint_, touchPositon_);
    if (delegate_)
        delegate_->cropBoxViewMouseDown(this, event);
}

void CropBoxView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    passOn(event);
}

// Each step starts from originRect_ and not from the previous result, so a box held at its minimum
// size or at the view's edge recovers as soon as the pointer returns.
void CropBoxView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPointF P = event->position();
    switch (touchPositon_) {
    case CropBoxZoneNone:
        return;
    case CropBoxZoneRotate: {
        setAngle(rotationAngle(originRect_, P, angle_));
        update();
        // Turning reports the normalised angle through its own callback and returns, so
        // cropBoxViewMouseDragged is not called for it.
        if (delegate_)
            delegate_->cropBoxViewAngleChanged(this, angle_);
        return;
    }
    case CropBoxZoneInside:
        setClipRect(movedRect(originRect_, angle_, P - startPoint_, size()));
        break;
    default:
        setClipRect(scaledRect(originRect_, startPoint_, P));
        break;
    }
    if (delegate_)
        delegate_->cropBoxViewMouseDragged(this, event);
}

void CropBoxView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The parent sees the release before the delegate does.
    passOn(event);
    if (delegate_)
        delegate_->cropBoxViewMouseUp(this, event);
}

void CropBoxView::paintEvent(QPaintEvent*) {
    const double w = clipRect_.width(), h = clipRect_.height();
    if (w <= 0 || h <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre and the axes turned, the outline and handles are drawn as if
    // the box were upright.
    p.translate(clipRect_.center());
    p.rotate(angle_);
    QPen pen(Qt::white, 2);
    pen.setDashPattern({2.5, 2.5}); // in pen widths: 5 points drawn, 5 left out
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(-w / 2, -h / 2, w, h));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 135, 255));
    // A three by three grid without its middle: eight 8×8 squares centred on the corners and edge
    // middles, at x = -100, 0 and 100 for a width of 200.
    for (double fx : {-0.5, 0.0, 0.5})
        for (double fy : {-0.5, 0.0, 0.5})
            if (fx != 0 || fy != 0)
                p.drawRect(QRectF(fx * w - 4, fy * h - 4, 8, 8));
}
