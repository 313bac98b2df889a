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
    const QSize size = window->size();
    // A store of the window's size has been painted or readied before.
    if (!store || store->size() == size) {
        return;
    }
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
    // Never flushed to the window: its first show paints all of it before anything is shown.
    store->endPaint();
    // On X11 the store is memory shared with the server, which maps each page on its first read:
    // that read would come at the first show, and keep the editor's next paint waiting. Scrolling by
    // nothing has Qt's X11 store send all of it to the server's own copy, and a paint begun after
    // that waits until the server has read it (elsewhere both cost next to nothing).
    store->scroll(QRegion(all), 0, 0);
    store->beginPaint(all);
    store->endPaint();
    // The X11 store keeps its shared memory through a resize to anything between half and all of it.
    store->resize(size);
}

} // namespace zv
