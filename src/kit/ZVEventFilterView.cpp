/*
 * Darkens what lies beneath it and accepts presses, releases and double clicks, because Qt would
 * pass an ignored mouse event on to the parent widget.
 */
#include "kit/ZVEventFilterView.h"

#include <QMouseEvent>
#include <QPainter>

ZVEventFilterView::ZVEventFilterView(QWidget* parent) : QWidget(parent) {}

void ZVEventFilterView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 102));
}

void ZVEventFilterView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ZVEventFilterView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ZVEventFilterView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
