/*
 * Declares the content widget that sits between a modal dialog and the time sheet. Callers give it
 * two times and a completion block; it forwards the times to its sheet and, as the sheet's
 * delegate, gets the confirmed ones back. The accessors for rows and buttons reach through the
 * sheet, so callers need not know how the controls are nested.
 */
#pragma once

#include "kit/ZVTimeSelectedSheetView.h"

#include <QWidget>

#include <functional>

class ZVButton;
class ZVLabel;
class ZVTimeSelectedItemView;

// Content of the start-time and duration dialog: a title over the sheet. OK hands the sheet's times to
// the block and ends the dialog; Cancel only ends it.
class ZVTimeSelectedViewController : public QWidget, public ZVTimeSelectedSheetViewDelegate {
    Q_OBJECT
public:
    using ComplateBlock = std::function<void(double startTime, double duration)>;

    explicit ZVTimeSelectedViewController(QWidget* parent = nullptr);
    ~ZVTimeSelectedViewController() override;

    void setStartTime(double seconds);
    void setDuration(double seconds);
    // Like duration(), this answers the value last set, not what the user has entered since.
    double startTime() const { return startTime_; }
    double duration() const { return duration_; }
    // Replaces any earlier block; an empty one is allowed and is skipped on OK.
    void setComplateBlock(ComplateBlock block) { complateBlock_ = std::move(block); }

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVTimeSelectedSheetView* sheetView() const { return sheetView_; }
    ZVTimeSelectedItemView* startTimeView() const { return sheetView_->startTimeView(); }
    ZVTimeSelectedItemView* durationView() const { return sheetView_->durationView(); }
    ZVButton* doneButton() const { return sheetView_->doneButton(); }
    ZVButton* cancelButton() const { return sheetView_->cancelButton(); }

    void timeSelectedSheetViewCancelButtonClicked(ZVTimeSelectedSheetView*, ZVButton*) override;
    void timeSelectedSheetViewDoneButtonClicked(ZVTimeSelectedSheetView*, ZVButton*, double startTime,
                                                double duration) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCustomView();
    void ChangeLoanguage();

    ComplateBlock complateBlock_;
    double startTime_ = 0;
    double duration_ = 0;
    ZVLabel* titleLabel_ = nullptr;
    // Made in the constructor and not replaced afterwards; the forwarding accessors use it without
    // a null check.
    ZVTimeSelectedSheetView* sheetView_ = nullptr;
};
