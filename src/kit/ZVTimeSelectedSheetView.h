#pragma once

#include <QWidget>

class ZVButton;
class ZVLabel;
class ZVTimeSelectedItemView;
class ZVTimeSelectedSheetView;

class ZVTimeSelectedSheetViewDelegate {
public:
    virtual ~ZVTimeSelectedSheetViewDelegate() = default;
    virtual void timeSelectedSheetViewCancelButtonClicked(ZVTimeSelectedSheetView*, ZVButton*) {}
    virtual void timeSelectedSheetViewDoneButtonClicked(ZVTimeSelectedSheetView*, ZVButton*, double startTime,
                                                        double duration) {}
};

// The body of the start-time and duration dialog: the two titled time fields above Cancel and OK.
// OK reports what the fields show now, not the values last given, when they end in time.
class ZVTimeSelectedSheetView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTimeSelectedSheetView(QWidget* parent = nullptr);
    ~ZVTimeSelectedSheetView() override;

    void setDelegate(ZVTimeSelectedSheetViewDelegate* delegate) { delegate_ = delegate; }
    ZVTimeSelectedSheetViewDelegate* delegate() const { return delegate_; }

    void setStartTime(double seconds);
    void setDuration(double seconds);
    double startTime() const { return startTime_; }
    double duration() const { return duration_; }
    // The latest end (start plus duration, seconds) that OK hands over; a later one is refused here
    // with a message, so that no time the project cannot hold leaves the sheet.
    double maximumEndTime() const { return maximumEndTime_; }
    void setMaximumEndTime(double seconds) { maximumEndTime_ = seconds; }
    ZVLabel* messageLabel() const { return messageLabel_; }

    ZVTimeSelectedItemView* startTimeView() const { return startTimeView_; }
    ZVTimeSelectedItemView* durationView() const { return durationView_; }
    ZVButton* doneButton() const { return doneButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }

    void doneButtonAction();
    void cancelButtonAction();
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCustomView();

    ZVTimeSelectedSheetViewDelegate* delegate_ = nullptr;
    double startTime_ = 0;
    double duration_ = 0;
    double maximumEndTime_;
    ZVTimeSelectedItemView* startTimeView_ = nullptr;
    ZVTimeSelectedItemView* durationView_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVLabel* messageLabel_ = nullptr;
};
