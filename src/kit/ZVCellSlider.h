#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ZVSliderCell;

// The kit's stand-in for the platform slider: a float value within [minValue, maxValue], drawn by a cell,
// with the platform's own press-and-drag tracking (which sends the action). Subclasses replace the tracking.
class ZVCellSlider : public QWidget {
    Q_OBJECT
public:
    explicit ZVCellSlider(QWidget* parent = nullptr);
    ~ZVCellSlider() override;

    ZVSliderCell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<ZVSliderCell> cell);

    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinValue(double v);
    void setMaxValue(double v);
    // The value is kept at single precision, as the platform slider keeps it.
    double doubleValue() const { return value_; }
    void setDoubleValue(double v);

    bool isVertical() const { return vertical_; }
    void setVertical(bool v);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);

    // The action, sent by the platform tracking only.
    void setAction(std::function<void(ZVCellSlider*)> fn) { action_ = std::move(fn); }

    QSize sizeHint() const override;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void trackTo(const QPointF& pos);

    std::unique_ptr<ZVSliderCell> cell_;
    std::function<void(ZVCellSlider*)> action_;
    double minValue_ = 0;
    double maxValue_ = 1;
    float value_ = 0;
    bool vertical_ = false;
    bool highlighted_ = false;
};
