#pragma once

#include "kit/ZVLabel.h"

#include <QList>
#include <QWidget>

#include <optional>

class ZVPickerView;
class ZVStepper;

// The numbers of a picker. A method that answers nullopt counts as not implemented.
class ZVPickerViewDataSource {
public:
    virtual ~ZVPickerViewDataSource() = default;
    virtual std::optional<long> numberOfComponentsInPickerView(ZVPickerView* picker) { return std::nullopt; }
    virtual long valueInPickerView(ZVPickerView* picker, long component) { return 0; }
    // The user changed a column.
    virtual void pickerView(ZVPickerView* picker, long component, long valueDidChange) {}
};

// Widths, ranges and units of the columns; unanswered questions take the defaults (16, 0, 59, no units).
class ZVPickerViewDelegate {
public:
    virtual ~ZVPickerViewDelegate() = default;
    virtual std::optional<double> pickerViewWidthForComponent(ZVPickerView* picker, long component) {
        return std::nullopt;
    }
    virtual void pickerViewDidSelectedComponent(ZVPickerView* picker, long component) {}
    virtual std::optional<long> minValueInPickerView(ZVPickerView* picker, long component) { return std::nullopt; }
    virtual std::optional<long> maxValueInPickerView(ZVPickerView* picker, long component) { return std::nullopt; }
    // Without an answer the picker has no unit labels.
    virtual std::optional<QString> unitStringValueInPickerView(ZVPickerView* picker, long component) {
        return std::nullopt;
    }
};

// A row of whole numbers, one small editable field per column with an optional unit after it, and one
// stepper at the right that steps the column clicked last. Typed digits fill the columns in order: a
// column that has as many digits as its maximum hands the keyboard to the next one.
class ZVPickerView : public QWidget, public ZVLabelDelegate {
    Q_OBJECT
public:
    explicit ZVPickerView(QWidget* parent = nullptr);

    ZVPickerViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(ZVPickerViewDataSource* ds);
    ZVPickerViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVPickerViewDelegate* d);

    const QList<ZVLabel*>& titleLabels() const { return titleLabels_; }
    const QList<ZVLabel*>& unitLabels() const { return unitLabels_; }
    ZVStepper* stepper() const { return stepper_; }
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long column);

    // Rebuilds the columns from the data source.
    void refreshData();

    long getValue(long column) const;
    QString getStringValue(long column) const;
    double getItemWidth(long column) const;
    long getMinValue(long column) const;
    long getMaxValue(long column) const;

    static bool inputShouldNumber(const QString& text);

    // Field frames as laid out (for checks).
    void layoutColumns();

    void labelMouseDownInView(ZVLabel* label, QMouseEvent* event) override;

    // The layer's border (none while the colour is invalid).
    void setLayerBorder(double width, const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void selectColumnOf(ZVLabel* field);
    long columnOf(ZVTextFieldBase* field) const;
    void stepperAction();
    void controlTextDidChange(ZVTextFieldBase* field);
    void controlTextDidEndEditing(ZVTextFieldBase* field);
    void updateLabelIntValue(ZVTextFieldBase* field);
    void ChangeLoanguage();
    bool typeDigit(int column, QChar digit);

    ZVPickerViewDataSource* dataSource_ = nullptr;
    ZVPickerViewDelegate* delegate_ = nullptr;
    QList<ZVLabel*> titleLabels_;
    QList<ZVLabel*> unitLabels_;
    ZVStepper* stepper_ = nullptr;
    long selectedIndex_ = 0;
    // The digits typed into the column being filled since it took the keyboard.
    long typingColumn_ = -1;
    QString typed_;
    double borderWidth_ = 0;
    QColor borderColor_;
};
