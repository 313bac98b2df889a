/*
 * Turns a press on the field, or one outside it, into a delegate call followed by a signal, and
 * places the text by passing the base class's rectangle through ZVCenterYTextFieldCell.
 */
#include "kit/RDTextField.h"

#include "kit/ZVCenterYTextFieldCell.h"

#include <QMouseEvent>
#include <QPointer>

RDTextField::RDTextField(QWidget* parent) : ZVTextFieldBase(parent) {
    setEditable(true);
    setBezeled(true);
    setDrawsBackground(true);
}

QRectF RDTextField::drawingRectForBounds(const QRectF& bounds, double textHeight) const {
    return ZVCenterYTextFieldCell::drawingRectForBounds(ZVTextFieldBase::drawingRectForBounds(bounds, textHeight),
                                                        textHeight);
}

void RDTextField::fieldMouseDown(QMouseEvent* event) {
    if (isEditing()) {
        return; // clicks inside a running edit move the insertion point in the editor
    }
    // The delegate's handler may delete this field. The QPointer then reads null, and the signal
    // is not emitted from a destroyed object.
    QPointer<RDTextField> self(this);
    if (mouseDelegate_) {
        mouseDelegate_->actionMouseDownForTextFieldBlock(this);
    }
    if (self) {
        emit mouseDownForTextField(this);
    }
}

void RDTextField::outsideMouseDown(QMouseEvent*) {
    QPointer<RDTextField> self(this);
    if (mouseDelegate_) {
        mouseDelegate_->actionMouseUpForTextFieldBlock(this);
    }
    if (self) {
        emit mouseUpForTextField(this);
    }
}
