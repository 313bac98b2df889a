/*
 * Declares a settings row for one number and the delegate that hears of its changes. The row is
 * itself the delegate of its slider and its field, and both kinds of input end in setCurrentValue,
 * which calls editSliderView. Set the range and the default before the current value, since the
 * reset button's visibility is decided when the current value is set.
 */
#pragma once

#include "kit/VideoSlider.h"
#include "kit/ZVLabel.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <limits>

class YZButton;
class ZVEditSliderView;

class ZVEditSliderViewDelegate {
public:
    virtual ~ZVEditSliderViewDelegate() = default;
    // Called on every setCurrentValue, so also for values set by code and for a value equal to the
    // last one. The number is narrowed to single precision; currentValue() has it in full.
    virtual void editSliderView(ZVEditSliderView* view, float currentValueChanged) {}
};

// One row of a settings panel that edits a number: name, slider, a one-decimal value field that accepts
// typing, a unit and a reset button shown while the value differs from its default.
class ZVEditSliderView : public QWidget, public ZVLabelDelegate, public ProgressSliderDelegate {
    Q_OBJECT
public:
    // The default meaning "no default set yet": the lowest single-precision number.
    static constexpr double kNoDefault = -std::numeric_limits<float>::max();

    // Widths and gaps in the order of the row, from the name on the left to the reset button on
    // the right.
    struct Metrics {
        double nameWidth = 70, nameSpace = 25, textSpace = 15, textWidth = 60, unitWidth = 25, resetSpace = 0;
        bool showUnit = true;
    };
    struct Layout {
        QRectF name, slider, field, unit, reset;
    };
    // Depends on its arguments alone, so the geometry can be worked out without a widget.
    static Layout layoutFor(const QSizeF& size, const Metrics& m);

    explicit ZVEditSliderView(QWidget* parent = nullptr);

    ZVEditSliderViewDelegate* mDelegate() const { return delegate_; }
    // The row never deletes its delegate; one that goes away earlier must be replaced by null
    // here.
    void setMDelegate(ZVEditSliderViewDelegate* d) { delegate_ = d; }

    bool canEdit() const { return canEdit_; }
    void setCanEdit(bool can);
    bool showUnit() const { return metrics_.showUnit; }
    void setShowUnit(bool show);
    void setNameWidth(double w) {
        metrics_.nameWidth = w;
        layoutRow();
    }
    // This setter and the four below only store their number. It shows at the next layoutRow,
    // which a resize, setNameWidth, setShowUnit or setCanEdit brings about.
    void setNameSpace(double w) { metrics_.nameSpace = w; }
    void setTextSpace(double w) { metrics_.textSpace = w; }
    void setTextWidth(double w) { metrics_.textWidth = w; }
    void setUnitWidth(double w) { metrics_.unitWidth = w; }
    void setResetSpace(double w) { metrics_.resetSpace = w; }
    const Metrics& metrics() const { return metrics_; }

    QString nameString() const { return nameString_; }
    void setNameString(const QString& s);
    QString unitString() const { return unitString_; }
    void setUnitString(const QString& s);

    double minValue() const { return minValue_; }
    void setMinValue(double v);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double v);
    double defaultValue() const { return defaultValue_; }
    // Leaves the current value and the reset button as they are. Setting kNoDefault makes the next
    // current value the default again.
    void setDefaultValue(double v) { defaultValue_ = v; }
    double currentValue() const { return currentValue_; }
    void setCurrentValue(double v);

    ZVLabel* nameLabel() const { return nameLabel_; }
    VideoSlider* slider() const { return slider_; }
    ZVLabel* textField() const { return textField_; }
    ZVLabel* unitLabel() const { return unitLabel_; }
    YZButton* resetButton() const { return resetButton_; }

    void resetButtonAction();

    // Slider and field delegates.
    void actionMouseDownForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void actionProgressForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void actionMouseUpForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) override;
    void labelMouseDownOutView(ZVLabel* label, QMouseEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRow();
    void moveSlider();
    void showValue();
    void ChangeLoanguage();

    ZVEditSliderViewDelegate* delegate_ = nullptr;
    Metrics metrics_;
    bool canEdit_ = true;
    QString nameString_, unitString_;
    double minValue_ = 0, maxValue_ = 100, defaultValue_ = kNoDefault, currentValue_ = 1;
    ZVLabel* nameLabel_ = nullptr;
    VideoSlider* slider_ = nullptr;
    ZVLabel* textField_ = nullptr;
    ZVLabel* unitLabel_ = nullptr;
    YZButton* resetButton_ = nullptr;
};
