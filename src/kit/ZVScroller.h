#pragma once

#include <QColor>
#include <QScrollBar>

// The dark, thin scroller of the editor's scroll views: a 10-point strip (for all scrollers, see
// setLineWidth) with a dark background, no track and a grey rounded knob. It never fades out.
class ZVScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit ZVScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    static void setLineWidth(double w);
    static double lineWidth();

    QColor color() const { return color_; }
    void setColor(const QColor& c);

    // Fully opaque once it has scrolled or the pointer has been over it; nothing lowers it again.
    double alphaValue() const { return alpha_; }

    // The knob rectangle actually drawn for the scroller's knob part `k`.
    static QRectF knobDrawRect(QRectF k);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QColor color_{90, 90, 90};
    double alpha_ = 1;
};
