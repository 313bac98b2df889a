#pragma once

#include <QPoint>

class QWidget;

namespace zvtest {

// Puts the real pointer at pos (in widget's coordinates) and waits until the enter and leave
// that follow have reached the widgets. Under a real X server the pointer rests wherever the
// last program left it and its crossings arrive later, so hover tests place it themselves.
// Returns false when the crossing never arrived.
bool movePointer(QWidget* widget, QPoint pos);

// Starts noting where mouse events happen; the test main calls it before any test runs.
void trackPointer();

} // namespace zvtest
