#pragma once

#include <QWidget>

#include <functional>

class ZVButton;
class ZVTimeSelectedItemView;

// Content of the start-time and duration dialog: a start-time row, a duration row, OK and Cancel.
class ZVTimeSelectedViewController : public QWidget {
    Q_OBJECT
public:
    using ComplateBlock = std::function<void(double startTime, double duration)>;

    explicit ZVTimeSelectedViewController(QWidget* parent = nullptr);

    void setStartTime(double seconds);
    void setDuration(double seconds);
    void setComplateBlock(ComplateBlock block) { complateBlock_ = std::move(block); }

    ZVTimeSelectedItemView* startTimeView() const { return startTimeView_; }
    ZVTimeSelectedItemView* durationView() const { return durationView_; }
    ZVButton* doneButton() const { return doneButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }

    // Hands the two rows' times (start first) to the block, when one was given.
    void complete() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCustomView();
    void ChangeLoanguage();

    ZVTimeSelectedItemView* startTimeView_ = nullptr;
    ZVTimeSelectedItemView* durationView_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ComplateBlock complateBlock_;
};
