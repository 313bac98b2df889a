#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <cstdint>

class SJProgressSlider;

class SJProgressSliderDelegate {
public:
    virtual ~SJProgressSliderDelegate() = default;
    virtual void actionMouseDownForProgressSliderBlock(SJProgressSlider* slider, float progress) {}
    virtual void actionProgressForProgressSliderBlock(SJProgressSlider* slider, float progress) {}
    virtual void actionMouseUpForProgressSliderBlock(SJProgressSlider* slider, float progress) {}
};

// A progress slider drawn from three pictures: a track, a fill growing from the left and a handle.
class SJProgressSlider : public QWidget {
    Q_OBJECT
public:
    explicit SJProgressSlider(QWidget* parent = nullptr);
    // Builds the parts for the frame it is given, as a slider decoded with that frame.
    SJProgressSlider(const QRect& frame, QWidget* parent = nullptr);

    float progress() const { return progress_; }
    // Places the handle for `p` scaled by maxValue, without telling the delegate.
    void setProgress(float p);

    std::int64_t minValue() const { return minValue_; }
    std::int64_t maxValue() const { return maxValue_; }
    void setMinValue(std::int64_t v) { minValue_ = v; }
    void setMaxValue(std::int64_t v) { maxValue_ = v; }

    bool disable() const { return disable_; }
    void setDisable(bool d) { disable_ = d; }
    bool tickrefresh() const { return tickrefresh_; }
    void setTickrefresh(bool t);

    SJProgressSliderDelegate* sjDelegate() const { return delegate_; }
    void setSjDelegate(SJProgressSliderDelegate* d) { delegate_ = d; }

    // The three parts' frames, in the slider's coordinates.
    QRectF trackFrame() const { return track_; }
    QRectF fillFrame() const { return fill_; }
    QRectF handleFrame() const { return handle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildParts();
    void placeForProgress();
    void dragTo(double px);

    QRectF track_, fill_, handle_;
    QPixmap trackImage_, fillImage_, handleImage_;
    SJProgressSliderDelegate* delegate_ = nullptr;
    std::int64_t minValue_ = 0;
    std::int64_t maxValue_ = 0;
    float progress_ = 0;
    bool disable_ = false;
    bool tickrefresh_ = false;
};
