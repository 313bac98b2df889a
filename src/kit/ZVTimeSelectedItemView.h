#pragma once

#include "kit/ZVLabel.h"
#include "kit/ZVTimePickerView.h"

#include <QWidget>

class QHBoxLayout;

// One row of the start-time and duration dialog: a title beside a time picker.
class ZVTimeSelectedItemView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTimeSelectedItemView(QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // Seconds, read from and written to the picker.
    double time() const { return selectorView_->timeInterval(); }
    void setTime(double seconds) { selectorView_->setTimeInterval(seconds); }

    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVTimePickerView* selectorView() const { return selectorView_; }

private:
    void ChangeLoanguage();

    QString title_;
    ZVLabel* titleLabel_ = nullptr;
    ZVTimePickerView* selectorView_ = nullptr;
};
