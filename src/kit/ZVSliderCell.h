#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;
class ZVCellSlider;

// The drawing half of a slider: a bar and a knob. The slider owns one cell and asks it to draw.
class ZVSliderCell {
public:
    virtual ~ZVSliderCell() = default;

    // The bar rectangle the slider offers a cell: its full width (or height, vertical), 4 points thick, centred.
    static QRectF platformBarRect(const ZVCellSlider& slider);
    // The slider's own knob rectangle for its value: used by cells that place the knob where the platform would.
    QRectF platformKnobRect(const ZVCellSlider& slider) const;

    virtual void drawBarInside(QPainter& p, const ZVCellSlider& slider, const QRectF& r, bool flipped);
    virtual void drawKnob(QPainter& p, const ZVCellSlider& slider, const QRectF& r);

    QColor sliderProgressColor;
    QColor sliderBackgroundColor;
    QColor sliderKnobColor;
    double sliderBarRadius = 2;
    double sliderKnobWidth = 10;
    double sliderKnobHeight = 10;
    QRectF leftBarRect;

    // The position of the value within the range, 0 to 1; false when the range is empty (nothing to draw).
    static bool fraction(const ZVCellSlider& slider, double* f);
};

// The dark grey horizontal cell of the editing panels: a thin centred bar and a round knob while highlighted.
class RulerSliderCell : public ZVSliderCell {
public:
    RulerSliderCell();

    // The bar for a control of `controlSize` and the offered rectangle `r`: centred in the control.
    virtual QRectF barRect(const QSizeF& controlSize, const QRectF& r) const;
    // The filled part of `bar` for the slider's value; false when the range or the width is empty.
    bool computeLeftBarRect(const ZVCellSlider& slider, const QRectF& bar, QRectF* out) const;
    QRectF knobRect() const;

    void drawBarInside(QPainter& p, const ZVCellSlider& slider, const QRectF& r, bool flipped) override;
    void drawKnob(QPainter& p, const ZVCellSlider& slider, const QRectF& r) override;

    double sliderHeight = 3;
};

// The blue variant; its bar keeps the vertical origin it is given.
class VideoSliderCell : public RulerSliderCell {
public:
    VideoSliderCell();
    QRectF barRect(const QSizeF& controlSize, const QRectF& r) const override;
};

// The vertical cell: a plain bar and a knob that is always drawn at the slider's knob position.
class LADSliderCell : public ZVSliderCell {
public:
    LADSliderCell();
    void drawBarInside(QPainter& p, const ZVCellSlider& slider, const QRectF& r, bool flipped) override;
    void drawKnob(QPainter& p, const ZVCellSlider& slider, const QRectF& r) override;

    double sliderWeight = 3;
    QRectF currentKnobRect;
};

// A vertical level bar: light grey, filled green from the bottom up to the value.
class RSSliderCells : public ZVSliderCell {
public:
    void drawBarInside(QPainter& p, const ZVCellSlider& slider, const QRectF& r, bool flipped) override;
};
