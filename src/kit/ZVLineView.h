/*
 * Fills its whole rectangle with one colour, so the geometry it is given decides the line's
 * thickness and direction.
 */
#pragma once

#include <QPainter>
#include <QWidget>

// A divider line in grey 58/255.
class ZVLineView : public QWidget {
    Q_OBJECT
public:
    explicit ZVLineView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(58, 58, 58)); }
};
