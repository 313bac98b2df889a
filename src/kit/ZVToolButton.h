#pragma once

#include "kit/ZVPlainButton.h"

// A button with a dimmed look (40 % opacity) for its owner's own disabled state; clicks still act.
class ZVToolButton : public ZVPlainButton {
    Q_OBJECT
public:
    explicit ZVToolButton(QWidget* parent = nullptr) : ZVPlainButton(parent) {}

    bool customEnabel() const { return customEnabel_; }
    void setCustomEnabel(bool enabled) {
        customEnabel_ = enabled;
        setOpacity(enabled ? 1.0 : 0.4);
    }

private:
    bool customEnabel_ = true;
};
