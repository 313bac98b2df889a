#include "shell/WelcomeWindowController.h"

#include "kit/ZVFirstPaint.h"
#include "shell/WelcomeViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

WelcomeWindowController::WelcomeWindowController(ZVRecentlyManager* recently, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QGuiApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new WelcomeViewController(this, recently);
    layout->addWidget(content_);
    setFixedSize(WelcomeViewController::contentSize());
}

void WelcomeWindowController::showWindow() {
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(area.center());
        // On a screen smaller than the window its top-left corner stays visible.
        move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
    }
    // After the move: a window created before it would take the position for its inside, not its frame.
    zv::prefaultFirstPaint(this);
    show();
    raise();
    activateWindow();
}

// The window moves by dragging its background (presses that no control takes reach the window). The
// move starts only once the pointer has gone the drag distance with the button down: a move armed by a
// tap (press and release at once) would be completed by the next click, wherever it lands.
void WelcomeWindowController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void WelcomeWindowController::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->globalPosition().toPoint();
    if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
        (at - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // The window catches up with the pointer, then the window manager moves it from here on.
        move(pos() + at - *pressedAt_);
        pressedAt_.reset();
        if (windowHandle()) {
            windowHandle()->startSystemMove();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void WelcomeWindowController::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_.reset();
    }
    QWidget::mouseReleaseEvent(event);
}
