/*
 * Gives a bare QWidget a class name and meta-object of its own.
 */
#pragma once

#include <QWidget>

// A plain view.
class ZVView : public QWidget {
    Q_OBJECT
public:
    explicit ZVView(QWidget* parent = nullptr) : QWidget(parent) {}
};
