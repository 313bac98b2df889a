/*
 * Draws a trim handle and turns a mouse drag on it into offsets for a delegate. Mouse events come
 * in either at the handle itself or through an event filter on its parent, and both routes feed
 * press() and dragTo() with points in the parent's coordinates. press() records the start;
 * dragTo() works out the timeline scale, gets the limited offset and handle position from
 * dragResult(), reports the offset and, until release, moves the widget.
 */
#include "timelineviews/BaseCutTrackView.h"

#include "platform/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr double kMinHit = 44;
const QString kMediaExtensions = QStringLiteral(".mov,.mp4,.avi,.flv,.mp3,.webm");
} // namespace

BaseCutTrackView::BaseCutTrackView(const QRectF& frame, qint64 type, qint64 state, QWidget* parent)
    : QWidget(parent), trackImageViewType_(type), trackImageState_(state) {
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TranslucentBackground);
    watchSuperview();
}

BaseCutTrackView::~BaseCutTrackView() {
    if (watched_)
        watched_->removeEventFilter(this);
}

void BaseCutTrackView::setTrackImageViewType(qint64 type) {
    trackImageViewType_ = type;
    update();
}

void BaseCutTrackView::setTrackImageState(qint64 state) {
    trackImageState_ = state;
    update();
}

bool BaseCutTrackView::isMediaType(const QString& trackType) {
    // The type is looked up as a substring of the list, ignoring case, so ".MP4" matches. Empty is
    // ruled out first because every string contains the empty one.
    return !trackType.isEmpty() && kMediaExtensions.contains(trackType, Qt::CaseInsensitive);
}

QRectF BaseCutTrackView::hitRect() const {
    const QRectF f(geometry());
    // Only a side shorter than the minimum grows: a 10 by 60 handle gets 17 on the left and right
    // and nothing above or below, giving 44 by 60.
    const double dx = std::max(0.0, (kMinHit - f.width()) / 2);
    const double dy = std::max(0.0, (kMinHit - f.height()) / 2);
    return f.adjusted(-dx, -dy, dx, dy);
}

// ---- Drawing ----

void BaseCutTrackView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = (r.width() + r.height()) * 0.05;
    // Both colours start out invalid, so a state other than 0 or 1 paints nothing. The grip
    // depends on the state alone, the fill on the type as well.
    QColor fill;
    QColor grip;
    if (trackImageState_ == 0) {
        fill = Qt::white;
        grip = QColor(39, 38, 44);
    } else if (trackImageState_ == 1) {
        fill = QColor(255, 67, 93);
        grip = Qt::white;
    }
    if (fill.isValid() && (trackImageViewType_ == 0 || trackImageViewType_ == 1)) {
        // Round only the outer corners: a rounded rectangle with the inner half squared off.
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        QPainterPath square;
        square.addRect(trackImageViewType_ == 0 ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                                                : QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        p.fillPath(path.united(square), fill);
    }
    if (grip.isValid()) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(r.center().x() - 1, r.center().y() - 8, 2, 16), 1, 1);
        p.fillPath(bar, grip);
    }
}

// ---- Dragging ----

void BaseCutTrackView::watchSuperview() {
    if (watched_ == parentWidget())
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = parentWidget();
    if (watched_)
        watched_->installEventFilter(this);
}

bool BaseCutTrackView::event(QEvent* e) {
    // Qt sends ParentChange after the new parent is in place, so parentWidget() already returns
    // the one to watch.
    if (e->type() == QEvent::ParentChange)
        watchSuperview();
    return QWidget::event(e);
}

// Presses in the grown area outside the handle land on the superview: the handle takes them there.
bool BaseCutTrackView::eventFilter(QObject* watched, QEvent* e) {
    if (watched != watched_ || !isVisible())
        return QWidget::eventFilter(watched, e);
    auto* me = dynamic_cast<QMouseEvent*>(e);
    // A move event carries no button of its own, so it passes this test and can continue a drag.
    if (!me || me->button() == Qt::RightButton)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton && hitRect().contains(me->position())) {
            press(me->position());
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (dragging_) {
            dragTo(me->position(), false);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragTo(me->position(), true);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void BaseCutTrackView::mousePressEvent(QMouseEvent* event) {
    // The handle moves during the drag, so its own coordinates shift under the cursor; the
    // parent's stay fixed and give a true travel.
    if (event->button() == Qt::LeftButton)
        press(mapToParent(event->position()));
}

void BaseCutTrackView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        dragTo(mapToParent(event->position()), false);
}

void BaseCutTrackView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_)
        dragTo(mapToParent(event->position()), true);
}

void BaseCutTrackView::press(const QPointF& inSuperview) {
    pressInSuperview_ = inSuperview;
    // Where inside the handle it was grabbed; dragResult() subtracts this so that the same spot
    // stays under the cursor.
    pressInSelf_ = inSuperview - QPointF(geometry().topLeft());
    moveValue_ = 0;
    dragging_ = true;
}

BaseCutTrackView::DragResult BaseCutTrackView::dragResult(float x, float pps) const {
    DragResult r;
    const float move = x - float(pressInSuperview_.x());
    const bool media = isMediaType(trackType_);
    // L is the source length in points. The examples below use originTime_ 10 and pps 20, so L is
    // 200, with originX_ 100, originMAXX_ 250 and clipWidth_ 150.
    const float L = originTime_ * pps;
    const bool right = trackImageViewType_ == 1;
    r.offset = move;
    if (media && right) {
        // A move of 80 would make the clip 230 wide, so the offset is held to 50. A move of -160
        // passes the left end and reports -160, the full width plus 10, with crossed set.
        if (clipWidth_ + move > L) {
            r.offset = L - clipWidth_;
        } else if (clipWidth_ + move < 0) {
            r.offset = -(originMAXX_ - originX_ + 10);
            r.crossed = true;
        }
    } else if (media) {
        // Moving left by 80 would also give 230, so the offset stops at -50. The equal case
        // returns a plain 0 instead of a negative zero. Moving right by 150 or more is held to
        // 140, which leaves 10 points of clip.
        if (originMAXX_ - (originX_ + move) > L) {
            r.offset = L == clipWidth_ ? 0 : -(L - clipWidth_);
        } else if (originX_ + move >= originMAXX_) {
            r.offset = originMAXX_ - originX_ - 10;
        }
    }
    float newX = x - float(pressInSelf_.x());
    if (media && right) {
        // The right handle stops at 300, and once left of 100 it is put at 110. A clip that is not
        // media skips these limits and follows the cursor freely.
        newX = std::min(newX, L + originX_);
        if (newX < originX_)
            newX = originX_ + 10;
    } else if (media) {
        if (newX >= originMAXX_)
            newX = originMAXX_ - 10;
        // Within 7 points of the furthest left position the handle snaps to it: 57 or less becomes
        // 50.
        if (newX <= originMAXX_ - L + 7)
            newX = originMAXX_ - L;
    }
    r.handleX = newX;
    return r;
}

void BaseCutTrackView::dragTo(const QPointF& inSuperview, bool release) {
    // The drag ends before the scale is checked, so a release without a usable ruler step still
    // stops later moves from dragging.
    if (release)
        dragging_ = false;
    // The timeline's scale comes from its ruler step; without one there is no scale to hold a clip to.
    const double step = zv::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("rulerStep"));
    if (!(step > 0))
        return;
    // A ruler step spans 100 points, so a step of 5 gives 20 points per second.
    const float pps = float(100.0 / step);
    const float x = float(inSuperview.x());
    moveValue_ = x - float(pressInSuperview_.x());
    const DragResult r = dragResult(x, pps);
    if (cutTrackDelegate_) {
        // A crossing on release is reported through the move callback, not the finish one, so a
        // delegate can't count on a finish call after every drag.
        if (!release || r.crossed)
            cutTrackDelegate_->getCutViewMoveValue(r.offset, trackImageViewType_);
        else
            cutTrackDelegate_->getFinishViewMoveValue(r.offset, trackImageViewType_);
    }
    if (!release) {
        move(qRound(r.handleX), 0);
        update();
    }
}
