/*
 * Keeps a hover flag and the painted background in step with the pointer, after ZVPlainButton has
 * handled the same event.
 */
#pragma once

#include "kit/ZVPlainButton.h"

// A button that turns blue under the pointer and white outside it.
class BaseButton : public ZVPlainButton {
    Q_OBJECT
public:
    // Sets no colour itself: white is first painted when the pointer leaves.
    explicit BaseButton(QWidget* parent = nullptr) : ZVPlainButton(parent) {}

    bool mouseIn() const { return mouseIn_; }

protected:
    void enterEvent(QEnterEvent* event) override {
        ZVPlainButton::enterEvent(event);
        mouseIn_ = true;
        setPaintedBackgroundColor(QColor(59, 124, 247));
    }
    void leaveEvent(QEvent* event) override {
        ZVPlainButton::leaveEvent(event);
        mouseIn_ = false;
        setPaintedBackgroundColor(Qt::white);
    }

private:
    bool mouseIn_ = false;
};
