/*
 * Shows one of up to three pictures depending on the mouse, and reports a left click that ends
 * inside the view. Each event just sets another image, and a state without a picture leaves the
 * current one up. The mouse state itself is not stored, so the latest event decides what is seen.
 */
#include "kit/ZVTitleMoreView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>

ZVTitleMoreView::ZVTitleMoreView(QWidget* parent) : ZVFlippedImageView(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    setImageScaling(ScaleAxesIndependently);
}

ZVTitleMoreView::~ZVTitleMoreView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVTitleMoreView::setNormalImage(const QPixmap& image) {
    normalImage_ = image;
    // A null image is stored but not shown, so the present picture stays.
    if (!image.isNull()) {
        setImage(image);
    }
}

void ZVTitleMoreView::ChangeLoanguage() {
    updateGeometry();
    update();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->updateGeometry();
        child->update();
    }
}

void ZVTitleMoreView::enterEvent(QEnterEvent* event) {
    ZVFlippedImageView::enterEvent(event);
    if (!hoverImage_.isNull()) {
        setImage(hoverImage_);
    }
}

void ZVTitleMoreView::leaveEvent(QEvent* event) {
    ZVFlippedImageView::leaveEvent(event);
    if (!normalImage_.isNull()) {
        setImage(normalImage_);
    }
}

void ZVTitleMoreView::mousePressEvent(QMouseEvent* event) {
    if (!highlightImage_.isNull()) {
        setImage(highlightImage_);
    }
    event->accept(); // keeps the release coming here
}

void ZVTitleMoreView::mouseReleaseEvent(QMouseEvent* event) {
    // Goes back to the normal picture even with the pointer still inside; the hover one returns on
    // the next enter.
    if (!normalImage_.isNull()) {
        setImage(normalImage_);
    }
    event->accept();
    // Letting go outside the view cancels the click. The signal comes last, after the picture has
    // been reset.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked(this);
    }
}
