#pragma once

#include <QWidget>

// Takes a child view off screen and out of its parent at once, and deletes it once control is back in
// the event loop. Views rebuild their children from a child's own action (a category click that
// reloads the strip, a row's button that refills the list): a child deleted at once would be freed
// under its own running event handler.
inline void ZVRetireView(QWidget* view) {
    if (!view) {
        return;
    }
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

// Retires every view of a container of pointers and empties it.
template <typename Views> void ZVRetireViews(Views& views) {
    for (auto* view : views) {
        ZVRetireView(view);
    }
    views.clear();
}
