/*
 * Accepts the four mouse events so that Qt does not pass them on to the parent widget; with no
 * painting of its own, it leaves what lies beneath visible.
 */
#pragma once

#include <QMouseEvent>
#include <QWidget>

// A transparent cover that swallows clicks and drags.
class ZVEventMaskView : public QWidget {
    Q_OBJECT
public:
    explicit ZVEventMaskView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};
