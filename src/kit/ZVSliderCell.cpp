/*
 * Paints sliders in several styles, each cell turning the slider's value into bar and knob
 * rectangles. fraction() maps the value onto the range, and the geometry is built from that. In
 * the ruler family, drawing the bar also stores the filled part in leftBarRect, from which the
 * knob is then placed, so the bar has to be drawn before the knob. The other cells place the knob
 * from the rectangle they are handed.
 */
#include "kit/ZVSliderCell.h"

#include "kit/ZVCellSlider.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void fillRounded(QPainter& p, const QRectF& r, double rx, double ry, const QColor& c) {
    // A default-constructed QColor is invalid, so a cell whose colour was never set paints nothing
    // instead of black.
    if (r.width() <= 0 || r.height() <= 0 || !c.isValid()) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    p.fillPath(path, c);
}

} // namespace

QRectF ZVSliderCell::platformBarRect(const ZVCellSlider& s) {
    if (s.isVertical()) {
        // Centres the 4-point bar across the control: one 20 wide gets its bar at x 8.
        return QRectF((s.width() - 4) / 2.0, 0, 4, s.height());
    }
    return QRectF(0, (s.height() - 4) / 2.0, s.width(), 4);
}

QRectF ZVSliderCell::platformKnobRect(const ZVCellSlider& s) const {
    double f = 0;
    // The result is ignored on purpose: for an empty range `f` stays 0 and the knob rests at the
    // minimum end.
    fraction(s, &f);
    if (s.isVertical()) {
        // Widget y grows downwards, hence 1 - f to put the maximum at the top. With height 100,
        // knob height 10 and f 0.25 the knob starts at y 67.5.
        return QRectF(0, (s.height() - sliderKnobHeight) * (1 - f), s.width(), sliderKnobHeight);
    }
    return QRectF((s.width() - sliderKnobWidth) * f, 0, sliderKnobWidth, s.height());
}

bool ZVSliderCell::fraction(const ZVCellSlider& s, double* f) {
    const double range = s.maxValue() - s.minValue();
    // Keeps the division below from dividing by zero; `f` is left untouched, so callers set it
    // beforehand. For a range of -50 to 50, the value 25 gives 0.75.
    if (range == 0) {
        return false;
    }
    *f = (s.doubleValue() - s.minValue()) / range;
    return true;
}

void ZVSliderCell::drawBarInside(QPainter& p, const ZVCellSlider&, const QRectF& r, bool) {
    // QColor built from a plain RGB number ignores the alpha byte and is opaque.
    fillRounded(p, r, 2, 2, QColor(0x525252));
}

void ZVSliderCell::drawKnob(QPainter& p, const ZVCellSlider&, const QRectF& r) {
    fillRounded(p, r, 3, 3, QColor(0x9D9D9D));
}

// Ruler cell

RulerSliderCell::RulerSliderCell() {
    sliderProgressColor = QColor(0x9D9D9D);
    sliderBackgroundColor = QColor(0x525252);
    sliderKnobColor = QColor(0x9D9D9D);
}

QRectF RulerSliderCell::barRect(const QSizeF& controlSize, const QRectF& r) const {
    // Only the horizontal extent of `r` is used; y comes from the control, so a height of 20 with
    // a 3-point bar gives y 8.5.
    return QRectF(r.x(), (controlSize.height() - sliderHeight) / 2, r.width(), sliderHeight);
}

bool RulerSliderCell::computeLeftBarRect(const ZVCellSlider& s, const QRectF& bar, QRectF* out) const {
    double f = 0;
    // An empty range or a control without width has no filled part to compute.
    if (!fraction(s, &f) || s.width() <= 0) {
        return false;
    }
    *out = QRectF(bar.x(), bar.y(), (s.width() - sliderKnobWidth) * f, bar.height());
    return true;
}

QRectF RulerSliderCell::knobRect() const {
    // The knob begins where the fill ends. Since the fill is computed from the width less one
    // knob, a control 210 wide with a 10-point knob has it at x 100 for half the range and at x
    // 200, still inside, for the maximum.
    return QRectF(leftBarRect.width(), leftBarRect.y() + leftBarRect.height() / 2 - sliderKnobHeight / 2,
                  sliderKnobWidth, sliderKnobHeight);
}

void RulerSliderCell::drawBarInside(QPainter& p, const ZVCellSlider& s, const QRectF& r, bool) {
    const QRectF bar = barRect(s.size(), r);
    QRectF left;
    const bool hasFill = computeLeftBarRect(s, bar, &left);
    if (hasFill) {
        // Kept for knobRect(). Without a computable fill the previous rectangle stays in place.
        leftBarRect = left;
    }
    fillRounded(p, bar, sliderBarRadius, sliderBarRadius, sliderBackgroundColor);
    if (hasFill) {
        fillRounded(p, leftBarRect, sliderBarRadius, sliderBarRadius, sliderProgressColor);
    }
}

void RulerSliderCell::drawKnob(QPainter& p, const ZVCellSlider& s, const QRectF&) {
    if (!s.isHighlighted()) {
        return;
    }
    // Radii of half the width and height turn the rectangle into a circle or an ellipse.
    fillRounded(p, knobRect(), sliderKnobWidth / 2, sliderKnobHeight / 2, sliderKnobColor);
}

// Video cell

VideoSliderCell::VideoSliderCell() {
    sliderProgressColor = QColor(0x167EFF);
    sliderBackgroundColor = QColor(0x525252);
    sliderKnobColor = QColor(0x167EFF);
    sliderKnobWidth = 12;
    sliderKnobHeight = 12;
}

QRectF VideoSliderCell::barRect(const QSizeF&, const QRectF& r) const {
    // Called through the inherited drawBarInside(), so the fill and the knob follow this y as
    // well.
    return QRectF(r.x(), r.y(), r.width(), sliderHeight);
}

// Vertical cell

LADSliderCell::LADSliderCell() {
    sliderProgressColor = QColor(0x9D9D9D);
    sliderBackgroundColor = QColor(0x525252);
    sliderKnobColor = QColor(0x9D9D9D);
}

void LADSliderCell::drawBarInside(QPainter& p, const ZVCellSlider& s, const QRectF& r, bool) {
    const QRectF bar(r.x(), r.y(), sliderWeight, r.height());
    double f = 0;
    if (fraction(s, &f)) {
        leftBarRect = QRectF(r.x(), r.y(), sliderWeight, (s.height() - sliderKnobHeight) * f);
    }
    fillRounded(p, bar, sliderBarRadius, sliderBarRadius, sliderBackgroundColor);
}

void LADSliderCell::drawKnob(QPainter& p, const ZVCellSlider&, const QRectF& k) {
    // Takes y from the given rectangle but centres the knob across it: a `k` 20 wide with a
    // 10-point knob starts 5 points in.
    const QRectF knob(k.x() + k.width() / 2 - sliderKnobWidth / 2, k.y(), sliderKnobWidth, sliderKnobHeight);
    fillRounded(p, knob, sliderKnobWidth / 2, sliderKnobHeight / 2, sliderProgressColor);
}

// Level bar cell

void RSSliderCells::drawBarInside(QPainter& p, const ZVCellSlider& s, const QRectF& r, bool flipped) {
    ZVSliderCell::drawBarInside(p, s, r, flipped);
    double f = 0;
    if (!fraction(s, &f)) {
        return;
    }
    // The full fill matches the 110-point grey bar when the control is 114 high. There, half the
    // range gives h 55, and the green runs from y 55 down to 110.
    const double h = f * (s.height() - 4);
    fillRounded(p, QRectF(r.x(), r.y(), r.width(), 110), 2.5, 2.5, QColor(Qt::lightGray));
    fillRounded(p, QRectF(r.x(), 110 - h, r.width(), h), 2.5, 2.5, QColor(Qt::green));
}
