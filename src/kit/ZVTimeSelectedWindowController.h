#pragma once

#include "kit/ZVModal.h"
#include "kit/ZVTimeSelectedViewController.h"

// The start-time and duration dialog.
class ZVTimeSelectedWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    ZVTimeSelectedWindowController(double startTime, double duration, ZVTimeSelectedViewController::ComplateBlock block,
                                   QWidget* parent = nullptr);

    ZVTimeSelectedViewController* viewController() const { return viewController_; }

    // Runs the dialog window-modally; on OK the block (when given) receives the start time and the duration in
    // seconds, as the pickers hold them. Cancel, Escape and the title bar's close call nothing.
    static void runModalWithStartTime(double startTime, double duration,
                                      ZVTimeSelectedViewController::ComplateBlock block, QWidget* parent = nullptr);

private:
    ZVTimeSelectedViewController* viewController_ = nullptr;
};
