#pragma once

#include "kit/YZButton.h"

#include <QMouseEvent>
#include <QPointer>

// A YZButton that drops its hover picture the moment it is pressed (its explanation stays until the
// pointer leaves).
class YZMouseDownButton : public YZButton {
    Q_OBJECT
public:
    explicit YZMouseDownButton(QWidget* parent = nullptr) : YZButton(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QPointer<YZMouseDownButton> self(this);
        YZButton::mousePressEvent(event); // its pressed() receivers may delete the button
        if (self) {
            mouseIn_ = false;
            updateImage();
        }
    }
};
