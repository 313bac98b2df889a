#pragma once

#include "timeline/ZVTrackLayerView.h"

// The marker of a transition between two main-track clips; shows only whether it is selected.
class ZVTrackTransitionView : public ZVTrackLayerView {
    Q_OBJECT
public:
    explicit ZVTrackTransitionView(QWidget* parent = nullptr);

    bool transitionSelected() const { return transitionSelected_; }
    void setTransitionSelected(bool selected);

private:
    bool transitionSelected_ = false;
};
