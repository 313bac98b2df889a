#include "shell/MainWindowController.h"

#include "shell/HomeViewController.h"

#include <QCloseEvent>
#include <QScreen>

namespace {
// The smallest size at which every divider limit of the content can be met.
const QSize kMinimumSize(1100, 720);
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
    QSize size = s ? s->availableGeometry().size() : QSize();
    resize(size.expandedTo(QSize(1280, 800)));
}

void MainWindowController::center() {
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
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
