#include "kit/ZVFirstPaint.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>

namespace zv {

void prefaultFirstPaint(QWidget* window, QSize largest) {
    if (!window || !window->isWindow() || window->isVisible()) {
        return;
    }
    window->winId(); // the native window and its backing store, unmapped
    QBackingStore* store = window->backingStore();
    if (!store) {
        return;
    }
    const QSize size = window->size();
    const QSize touched = largest.expandedTo(size);
    if (touched.isEmpty()) {
        return;
    }
    store->resize(touched);
    const QRect all(QPoint(), touched);
    store->beginPaint(all);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(all, window->palette().window());
    }
    store->endPaint();
    // Never flushed: the first show paints the whole window before anything reaches the screen.
    // Scrolling by nothing has an X11 store copy itself into the server's pixmap of it: the server
    // maps the shared pages now, where it would do so at the first show while the editor waited for
    // it to finish reading them.
    store->scroll(QRegion(all), 0, 0);
    // The X11 store keeps its shared memory through a resize to anything between half and all of it.
    store->resize(size);
}

} // namespace zv
