#pragma once

#include <QSize>

class QWidget;

namespace zv {

// Gets a hidden top-level window's first paint ready before the event loop: creates its native
// window (not mapped: nothing reaches the screen or the window manager) and writes once to every page
// of its backing store, which on X11 the server then reads once too. On a virtual machine a
// first-touched page costs 20-35 µs, and a window filling a 1920x1080 screen has about 2,000 of them:
// that cost, the editor's and the server's, would otherwise fall in the turn that first shows the
// window and the one after it. `largest` is the biggest the window may be when it first paints (a
// window the window manager maximises); the backing store keeps its memory when the show resizes it
// to any size up to that. Does nothing to a window shown, or shown or readied before at its size.
// Call it once the window's size and position are set: a created window takes a later move for its
// inside, not its frame.
void prefaultFirstPaint(QWidget* window, QSize largest = {});

} // namespace zv
