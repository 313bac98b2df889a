/*
 * Moves, resizes and colours any widget through stateless helpers, rounding fractional coordinates
 * to whole pixels.
 */
#include "kit/ZVViewFrame.h"

#include <QMainWindow>

#include <cmath>

namespace {
// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int px(double v) {
    return int(std::lround(v));
}
} // namespace

void ZVViewFrame::setX(QWidget* v, double x) {
    v->move(px(x), v->y());
}

void ZVViewFrame::setY(QWidget* v, double y) {
    v->move(v->x(), px(y));
}

void ZVViewFrame::setWidth(QWidget* v, double w) {
    v->resize(px(w), v->height());
}

void ZVViewFrame::setHeight(QWidget* v, double h) {
    v->resize(v->width(), px(h));
}

void ZVViewFrame::setSize(QWidget* v, const QSize& size) {
    v->resize(size);
}

void ZVViewFrame::setOrigin(QWidget* v, const QPoint& origin) {
    v->move(origin);
}

void ZVViewFrame::setBackgroundColor(QWidget* v, const QColor& color) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, color);
    v->setPalette(pal);
    // A child widget does not fill its background by default, so without this the new palette
    // colour would not show.
    v->setAutoFillBackground(true);
}

QWidget* ZVViewFrame::contentView(const QWidget* v) {
    if (!v) {
        return nullptr;
    }
    QWidget* win = v->window();
    // A main window that has no central widget falls through and is returned itself.
    if (auto* main = qobject_cast<QMainWindow*>(win); main && main->centralWidget()) {
        return main->centralWidget();
    }
    return win;
}
