// Steps inside a modal window that the test itself opens (its exec() blocks the test until it ends).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace speechtest {

// Runs `fn` once the modal dialog of class `name` is up (from inside its own loop).
inline void whenModal(const char* name, std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, fn] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->inherits(name) && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start();
}

} // namespace speechtest
