#pragma once

#include <QWidget>

#include <functional>

class QTimer;

// The platform's stepper: two small arrows that step a value by 1 within [minValue, maxValue],
// wrapping from one end to the other, repeating while held. Each step calls the action.
class ZVStepper : public QWidget {
    Q_OBJECT
public:
    explicit ZVStepper(QWidget* parent = nullptr);

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setMinValue(double v) { min_ = v; }
    void setMaxValue(double v) { max_ = v; }
    double doubleValue() const { return value_; }
    int intValue() const { return static_cast<int>(value_); }
    void setDoubleValue(double v) { value_ = v; }
    void setIntValue(int v) { value_ = v; }
    double increment() const { return increment_; }
    void setIncrement(double inc) { increment_ = inc; }
    bool valueWraps() const { return wraps_; }
    void setValueWraps(bool w) { wraps_ = w; }

    void setAction(std::function<void(ZVStepper*)> fn) { action_ = std::move(fn); }

    // One step up (+1) or down (-1), as a click on an arrow does.
    void step(int direction);

    QSize sizeHint() const override { return QSize(13, 23); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(ZVStepper*)> action_;
    QTimer* repeat_ = nullptr;
    double min_ = 0;
    double max_ = 59;
    double value_ = 0;
    double increment_ = 1;
    bool wraps_ = true;
    int pressed_ = 0; // +1 upper arrow, -1 lower arrow
};
