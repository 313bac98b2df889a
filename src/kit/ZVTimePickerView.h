#pragma once

#include "kit/ZVPickerView.h"

#include <QList>
#include <QWidget>

#include <memory>

// One column of the time picker.
class ZVTimePickerModel {
public:
    ZVTimePickerModel(long value, long minValue, long maxValue, const QString& unit)
        : value(value), minValue(minValue), maxValue(maxValue), unit(unit) {}
    // Two digits at least: 00 to 09, then the plain number.
    QString valueString() const;

    long value = 0;
    long minValue = 0;
    long maxValue = 59;
    QString unit;
};

// A duration or a point in time as hours:minutes:seconds.hundredths, each column within its own range.
class ZVTimePickerView : public QWidget, public ZVPickerViewDataSource, public ZVPickerViewDelegate {
    Q_OBJECT
public:
    explicit ZVTimePickerView(QWidget* parent = nullptr);

    // The time in seconds. Hundredths are taken from the time itself (to the microsecond), so a time
    // read back from the picker is the one given to it, to the hundredth.
    void setTimeInterval(double seconds);
    double timeInterval() const;
    // The columns as text, "HH:MM:SS.cc".
    QString timeText() const;

    const QList<std::shared_ptr<ZVTimePickerModel>>& models() const { return models_; }
    ZVPickerView* sheetView() const { return sheetView_; }

    std::optional<long> numberOfComponentsInPickerView(ZVPickerView* picker) override;
    long valueInPickerView(ZVPickerView* picker, long component) override;
    void pickerView(ZVPickerView* picker, long component, long valueDidChange) override;
    std::optional<QString> unitStringValueInPickerView(ZVPickerView* picker, long component) override;
    std::optional<long> maxValueInPickerView(ZVPickerView* picker, long component) override;

    QSize sizeHint() const override { return QSize(120, 34); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChangeLoanguage();

    QList<std::shared_ptr<ZVTimePickerModel>> models_;
    ZVPickerView* sheetView_ = nullptr;
};
