#include "kit/ZVFirstPaint.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace zv {

namespace {

// On X11 the backing store is memory shared with the server, which maps each page on its first
// read: that read would come at the first show, and the editor's next paint waits for it to end.
// Scrolling by nothing has Qt's X11 store send all of it to the server's own copy; a round trip
// then waits until the server has read it.
void letTheServerReadIt(QBackingStore* store, const QRect& all) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers as X11 too, without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    store->scroll(QRegion(all), 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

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
    letTheServerReadIt(store, all);
    // The X11 store keeps its shared memory through a resize to anything between half and all of it.
    store->resize(size);
}

} // namespace zv
