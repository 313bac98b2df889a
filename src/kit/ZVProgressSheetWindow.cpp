/*
 * Gives a progress panel a fixed-size window, centred on the primary screen and dragged by its
 * background. setContentView lets the panel fill the window and keeps the window's title in step
 * with the panel's.
 */
#include "kit/ZVProgressSheetWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

ZVProgressSheetWindow::ZVProgressSheetWindow(const QSize& size, QWidget* parent) : ZVModalDialog(parent) {
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void ZVProgressSheetWindow::setContentView(QWidget* content) {
    // A widget holds one layout at a time, so the old one must go before the new one is made.
    delete layout();
    content->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The window bears the panel's title (a blank one left the window manager showing a bare
    // " — ZV Editor"), also after a change of language.
    if (!content->windowTitle().isEmpty()) {
        setWindowTitle(content->windowTitle());
    }
    connect(content, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
    });
}

void ZVProgressSheetWindow::mousePressEvent(QMouseEvent* event) {
    // move places the frame's corner, so the grip is measured from the frame too; otherwise the
    // window would jump when a drag starts.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    ZVModalDialog::mousePressEvent(event);
}

void ZVProgressSheetWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    ZVModalDialog::mouseMoveEvent(event);
}
