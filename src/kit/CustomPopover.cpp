/*
 * Hosts a content widget in a frameless popup window and places it against one side of a
 * rectangle. The content fills the layout without margins and sets the initial size unless an
 * explicit one is given; showing only moves the window and makes it visible.
 */
#include "kit/CustomPopover.h"

#include <QPainter>
#include <QVBoxLayout>

CustomPopover::CustomPopover(const QSize& size, QWidget* controller, QWidget* parent)
    : CustomPopover(controller, parent) {
    // An explicit size replaces the one the delegated constructor took from the content; a size
    // with a zero or negative side is ignored.
    if (!size.isEmpty()) {
        resize(size);
        if (controller_) {
            controller_->resize(size);
        }
    }
}

CustomPopover::CustomPopover(QWidget* controller, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), controller_(controller) {
    // Closing only hides the popover, so the same object can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (controller_) {
        layout->addWidget(controller_);
        // Takes the larger of each dimension: content of 200 by 50 with a hint of 120 by 80 gives
        // 200 by 80.
        resize(controller_->size().expandedTo(controller_->sizeHint()));
    }
}

QPoint CustomPopover::popoverOrigin(const QRect& r, const QSize& size, int edge) {
    switch (edge) {
    case MinXEdge:
        return {r.left() - size.width(), r.center().y() - size.height() / 2};
    case MaxXEdge:
        // QRect's right() is the last column inside, so one is added: a rectangle from x = 10, 20
        // wide, has right() 29 and the popover starts at 30. The same holds for bottom() below.
        return {r.right() + 1, r.center().y() - size.height() / 2};
    case MinYEdge:
        return {r.center().x() - size.width() / 2, r.top() - size.height()};
    default:
        return {r.center().x() - size.width() / 2, r.bottom() + 1};
    }
}

void CustomPopover::showRelativeToRect(const QRect& rect, QWidget* ofView, int preferredEdge) {
    if (!ofView) {
        return;
    }
    // The popover is a window of its own, so it must be moved in screen coordinates.
    const QRect global(ofView->mapToGlobal(rect.topLeft()), rect.size());
    move(popoverOrigin(global, size(), preferredEdge));
    show();
}

void CustomPopover::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(46, 53, 59));
}
