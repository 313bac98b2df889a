#pragma once

#include <QWidget>

// What a view does on a language change: it and its direct subviews are laid out and drawn again.
inline void ZVRefreshViewAndSubviews(QWidget* view) {
    view->updateGeometry();
    view->update();
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->updateGeometry();
        child->update();
    }
}
