#include "speech/ZVSpeechViews.h"

#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"

#include <QPainter>

void ZVSpeechRoundView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = borderWidth_ / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(r, radius_, radius_);
}

ZVLabel* makeSpeechLabel(QWidget* parent, const QString& key, double size, Qt::Alignment alignment,
                         const QColor& color) {
    auto* label = new ZVLabel(parent);
    label->setBordered(false);
    label->setEditable(false);
    label->setMaximumNumberOfLines(1);
    label->setFont(ZVTextMeasure::systemFont(size));
    label->setTextColor(color);
    label->setAlignment(alignment & Qt::AlignHCenter ? ZVTextFieldBase::AlignCenter
                        : alignment & Qt::AlignRight ? ZVTextFieldBase::AlignRight
                                                     : ZVTextFieldBase::AlignLeft);
    if (!key.isEmpty()) {
        label->setLocalizedKey(key);
    }
    return label;
}
