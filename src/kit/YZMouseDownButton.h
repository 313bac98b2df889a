#pragma once

#include "kit/YZButton.h"

#include <QMouseEvent>

// A YZButton that drops its hover picture the moment it is pressed (its explanation stays until the
// pointer leaves).
class YZMouseDownButton : public YZButton {
    Q_OBJECT
public:
    explicit YZMouseDownButton(QWidget* parent = nullptr) : YZButton(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        YZButton::mousePressEvent(event);
        mouseIn_ = false;
        updateImage();
    }
};
