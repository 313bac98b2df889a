#pragma once
// Shared by the preview suites: a shown 640 x 360 picture area and mouse drags as they arrive.
#include "data/ZVProjectManager.h"
#include "preview/ZVVideoContentView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace pvtest {

// A pointer move with the left button held (QTest's moves carry no button).
inline void dragTo(QWidget* w, QPointF to) {
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move);
}

// Press, one drag and release on a view, in its coordinates.
inline void gesture(QWidget* w, QPointF from, QPointF to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    dragTo(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}

// A 16:9 project's picture area filling a shown 640 x 360 window.
struct PictureWindow {
    QWidget window;
    ZVVideoContentView* content = nullptr;
    PictureWindow() {
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9);
        window.resize(640, 360);
        content = new ZVVideoContentView(&window);
        content->resize(640, 360);
        window.show();
    }
};

} // namespace pvtest
