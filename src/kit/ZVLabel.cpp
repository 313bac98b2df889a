/*
 * Extends the text field base with vertical centring, mouse-down reports and a text that follows
 * the language. A press on the label goes to the delegate, then out as a signal, and last to the
 * base class; a press elsewhere goes to the delegate and then the signal.
 */
#include "kit/ZVLabel.h"

#include <QPointer>

ZVLabel::ZVLabel(QWidget* parent) : ZVTextFieldBase(parent) {
    initView();
}

ZVLabel::ZVLabel(const QString& text, QWidget* parent) : ZVTextFieldBase(parent) {
    initView();
    setStringValue(text);
}

void ZVLabel::initView() {
    setTruncatesLastVisibleLine(true);
}

QRectF ZVLabel::drawingRectForBounds(const QRectF& bounds, double textHeight) const {
    return ZVCenterYTextFieldCell::drawingRectForBounds(ZVTextFieldBase::drawingRectForBounds(bounds, textHeight),
                                                        textHeight);
}

void ZVLabel::fieldMouseDown(QMouseEvent* event) {
    // The delegate or a connected slot may delete this label, so the guard is tested after each of
    // them, before the object is used again.
    QPointer<ZVLabel> self(this);
    if (mDelegate_) {
        mDelegate_->labelMouseDownInView(this, event);
    }
    if (!self) {
        return;
    }
    emit mouseDownInView(this);
    if (self) {
        ZVTextFieldBase::fieldMouseDown(event);
    }
}

void ZVLabel::outsideMouseDown(QMouseEvent* event) {
    QPointer<ZVLabel> self(this);
    if (mDelegate_) {
        mDelegate_->labelMouseDownOutView(this, event);
    }
    if (self) {
        emit mouseDownOutView(this);
    }
}

void ZVLabel::setLocalizedKey(const QString& key) {
    localizedKey_.set(this, key, [this](const QString& text) {
        // A language change must not overwrite what the user is typing; that translation is
        // skipped, not kept for later.
        if (!isEditing()) {
            setStringValue(text);
        }
    });
}

void ZVLabel::resizeEvent(QResizeEvent* event) {
    ZVTextFieldBase::resizeEvent(event);
    // The editor's insertion point stays white on the kit's dark fields.
    customizeCursorColor(Qt::white);
}
