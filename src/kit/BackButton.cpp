/*
 * Turns a left-button drag into offsets from the press point and reports them to the delegate
 * during the move; press and release are swallowed, so no click follows.
 */
#include "kit/BackButton.h"

#include <QMouseEvent>

#include <cmath>

QString BackButton::stringFromPoint(const QPointF& p) {
    return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y());
}

// Parent coordinates keep the offset meaningful even if the button itself is moved during the
// drag.
QPointF BackButton::locationInSuperview(QMouseEvent* event) const {
    return parentWidget() ? mapToParent(event->position()) : event->position();
}

void BackButton::mousePressEvent(QMouseEvent* event) {
    // No press handling of a button: it sends no action.
    event->accept();
    originPoint_ = locationInSuperview(event);
}

void BackButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!(event->buttons() & Qt::LeftButton) || !delegate_) {
        return;
    }
    const QPointF p = locationInSuperview(event);
    // Pressing at (40, 20) and moving to (55, 12) reports "{15, -8}".
    const QPointF offset(std::abs(p.x()) - std::abs(originPoint_.x()), std::abs(p.y()) - std::abs(originPoint_.y()));
    delegate_->goBackParams(
        {{QStringLiteral("buttonposition"), stringFromPoint(offset)}, {QStringLiteral("buttonKey"), tag()}});
}

void BackButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
