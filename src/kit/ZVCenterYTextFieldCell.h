#pragma once

#include <QRectF>

// The label's cell geometry: text shorter than the drawing rectangle is centred vertically in it, so the
// text and the field editor that replaces it while editing sit in the middle of the label.
class ZVCenterYTextFieldCell {
public:
    // `inherited` is the plain field's drawing rectangle, `textHeight` the height the text needs there.
    static QRectF drawingRectForBounds(const QRectF& inherited, double textHeight) {
        QRectF rect = inherited;
        const double d = inherited.height() - textHeight;
        if (d > 0) {
            rect.setHeight(textHeight);
            rect.moveTop(inherited.top() + d / 2);
        }
        return rect;
    }
};
