#pragma once

#include "kit/ZVCellSlider.h"

class QMouseEvent;
class VideoSlider;

// Told of the user's press, drag steps and release on a VideoSlider, with the pointer's fraction of the width.
class ProgressSliderDelegate {
public:
    virtual ~ProgressSliderDelegate() = default;
    virtual void actionMouseDownForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) {}
    virtual void actionProgressForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) {}
    virtual void actionMouseUpForProgressSliderBlock(QMouseEvent* event, VideoSlider* slider, float progress) {}
};

// The kit's horizontal slider. It does its own tracking: press, each drag step and release set the value
// from the pointer and tell the delegate; it never sends the action.
class VideoSlider : public ZVCellSlider {
    Q_OBJECT
public:
    // Created in code the slider ignores the pointer until its owner sets `slideable`; a slider
    // that comes from an interface file starts slideable (pass true).
    explicit VideoSlider(QWidget* parent = nullptr, bool slideable = false);

    bool slideable() const { return slideable_; }
    void setSlideable(bool s) { slideable_ = s; }

    float percentage() const { return percentage_; }
    // Moves the slider to `fraction` of its range without telling the delegate.
    void setPercentage(float fraction);

    // The pointer's fraction of the width at `x` (slider coordinates); false for a slider without width.
    bool calculateLength(double x, float* fraction) const;

    ProgressSliderDelegate* pDelegate() const { return delegate_; }
    void setPDelegate(ProgressSliderDelegate* d) { delegate_ = d; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Phase { Down, Drag, Up };
    void track(QMouseEvent* event, Phase phase);

    ProgressSliderDelegate* delegate_ = nullptr;
    float percentage_ = 0;
    bool slideable_ = false;
};

// Sliders of interface files: the platform tracking with a ruler cell (RulerSlider)
// or a vertical cell on a dark background (LADSlider).
class RulerSlider : public ZVCellSlider {
    Q_OBJECT
public:
    explicit RulerSlider(QWidget* parent = nullptr);
};

class LADSlider : public ZVCellSlider {
    Q_OBJECT
public:
    explicit LADSlider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
