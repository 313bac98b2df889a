#include "shell/MainWindowController.h"

#include "kit/ZVFirstPaint.h"
#include "shell/HomeViewController.h"

#include <QCloseEvent>
#include <QScreen>

namespace {
// The smallest size at which every divider limit of the content can be met.
const QSize kMinimumSize(1100, 720);
// A window manager's usual title bar and borders, until the real frame is known.
const QMargins kFrameGuess(2, 32, 2, 2);
} // namespace

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent) {
    setMinimumSize(kMinimumSize);
    zoom();
}

void MainWindowController::setContentViewController(HomeViewController* content) {
    content_ = content;
    setCentralWidget(content);
}

void MainWindowController::zoom() {
    QScreen* s = screen();
    if (!s) {
        return;
    }
    // The window manager's frame comes on top of the window's size, and is known only once the
    // window is shown: the normal size leaves room for a title bar, and the window opens maximised,
    // which a window manager fits to the usable area frame included.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame = outer != inner ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                     outer.right() - inner.right(), outer.bottom() - inner.bottom())
                                          : kFrameGuess;
    const QSize room = s->availableGeometry().size().shrunkBy(frame);
    if (room.width() < minimumWidth() || room.height() < minimumHeight()) {
        // A screen smaller than the layout needs: the window keeps its working size, which a
        // maximised state would cut.
        resize(room.expandedTo(QSize(1280, 800)));
        return;
    }
    resize(room);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindowController::center() {
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindowController::prefaultFirstPaint() {
    // Maximised, the window is the usable area less the frame the window manager gives it, which is
    // known only once shown: the whole usable area is the most it can be.
    QScreen* s = screen();
    zv::prefaultFirstPaint(this, s ? s->availableGeometry().size() : QSize());
}

void MainWindowController::closeEvent(QCloseEvent* event) {
    if (!content_ || content_->isWindowClosing()) {
        event->accept();
        return;
    }
    // The close flow closes the window itself when the project is safe.
    if (content_->closeApplication()) {
        event->accept();
    } else {
        event->ignore();
    }
}
