/*
 * Wraps the start-time and duration content in a modal dialog that one static call can run. The
 * constructor hands the times and the block to the content widget, ties Return to the sheet's OK
 * and chooses the first focus. Results travel only through the block, since the static call
 * returns nothing.
 */
#include "kit/ZVTimeSelectedWindowController.h"

#include "kit/ZVPickerView.h"
#include "kit/ZVTimeSelectedItemView.h"

#include <QVBoxLayout>

ZVTimeSelectedWindowController::ZVTimeSelectedWindowController(double startTime, double duration,
                                                               ZVTimeSelectedViewController::ComplateBlock block,
                                                               QWidget* parent)
    : ZVModalDialog(parent) {
    viewController_ = new ZVTimeSelectedViewController(this);
    viewController_->setStartTime(startTime);
    viewController_->setDuration(duration);
    viewController_->setComplateBlock(std::move(block));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewController_);
    resize(340, 250);
    // Return is the sheet's OK: the block gets the fields as they stand.
    setReturnAction([this] { viewController_->sheetView()->doneButtonAction(); });
    // The field is looked up when the action runs, not now. The empty check matters because
    // first() on an empty list is invalid.
    setInitialFocusAction([this] {
        const auto& fields = viewController_->startTimeView()->selectorView()->sheetView()->titleLabels();
        if (!fields.isEmpty()) {
            fields.first()->becomeFirstResponder();
        }
    });
}

void ZVTimeSelectedWindowController::runModalWithStartTime(double startTime, double duration,
                                                           ZVTimeSelectedViewController::ComplateBlock block,
                                                           QWidget* parent) {
    // The dialog lives on the stack and is destroyed with its content when this function returns,
    // so a block must not keep pointers to either.
    ZVTimeSelectedWindowController dialog(startTime, duration, std::move(block),
                                          parent ? parent : ZVModal::defaultParent());
    ZVModal::run(&dialog);
}
