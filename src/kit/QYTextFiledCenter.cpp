/*
 * Paints the field's string word-wrapped from the top left corner, and paints nothing while an
 * edit is running.
 */
#include "kit/QYTextFiledCenter.h"

#include <QPainter>

QYTextFiledCenter::QYTextFiledCenter(QWidget* parent) : ZVTextFieldBase(parent) {}

void QYTextFiledCenter::paintEvent(QPaintEvent*) {
    if (isEditing()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(textColor());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, stringValue());
}
