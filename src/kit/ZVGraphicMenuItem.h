#pragma once

#include <QWidget>

// A plain view kept for interface files; it has no behaviour of its own.
class ZVGraphicMenuItem : public QWidget {
    Q_OBJECT
public:
    explicit ZVGraphicMenuItem(QWidget* parent = nullptr) : QWidget(parent) {}
};
