/*
 * Reports a press of any mouse button at once, without waiting for the release: the event is
 * accepted, the stored action runs if there is one, and then the signal goes out with the same
 * sender.
 */
#pragma once

#include "kit/ZVFlippedImageView.h"

#include <QMouseEvent>

#include <functional>

// An image view that sends its action on a mouse-down.
class CLImageView : public ZVFlippedImageView {
    Q_OBJECT
public:
    using Action = std::function<void(CLImageView* sender)>;
    explicit CLImageView(QWidget* parent = nullptr) : ZVFlippedImageView(parent) {}

    void setAction(Action action) { action_ = std::move(action); }

signals:
    void clicked(CLImageView* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (action_) {
            action_(this);
        }
        emit clicked(this);
    }

private:
    Action action_;
};
