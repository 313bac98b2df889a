/*
 * Puts a short-lived message box over a view. showHint measures the text, takes the box from
 * hintFrame, stretches the label over it and starts the timer that removes both. paintEvent draws
 * just the rounded background, since the text is painted by the child label, which resizeEvent
 * keeps as large as the box. Both widgets let mouse events through, so the view underneath still
 * gets its clicks.
 */
#include "kit/ZVHintView.h"

#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

ZVHintView::ZVHintView(QWidget* parent) : QWidget(parent) {
    hintLabel_ = new ZVLabel(this);
    hintLabel_->setFont(ZVTextMeasure::systemFont(15));
    hintLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    hintLabel_->setTextColor(QColor(39, 39, 39));
    hintLabel_->setMaximumNumberOfLines(1);
    hintLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF ZVHintView::hintFrame(double viewWidth, double textWidth) {
    const double w = textWidth + 40;
    // The text gets 20 of room on each side: a view 400 wide and a text 100 wide give a box 140
    // wide at x = 130. A box wider than its view gets a negative x and overhangs equally on both
    // sides.
    return QRectF((viewWidth - w) / 2, 40, w, 40);
}

ZVHintView* ZVHintView::showHint(const QString& text, QWidget* view) {
    if (!view) {
        return nullptr;
    }
    const double textWidth = ZVTextMeasure::singleLineSize(text, 15, 20).width();
    auto* hint = new ZVHintView(view);
    hint->setGeometry(hintFrame(view->width(), textWidth).toRect());
    hint->hintLabel_->setGeometry(hint->rect());
    hint->hintLabel_->setStringValue(text);
    hint->show();
    hint->raise();
    // Dropped with the toast if its view (and so the toast) goes first. A precise timer: a coarse one may
    // fire up to 5 % early, and the toast's life is exactly 3 seconds.
    QTimer::singleShot(kLifeMs, Qt::PreciseTimer, hint, [hint] {
        hint->hide();
        hint->deleteLater();
    });
    return hint;
}

void ZVHintView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    hintLabel_->setGeometry(rect());
}

void ZVHintView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Capped at half the shorter side; at the usual height of 40 the radius is 20 and the ends are
    // half circles.
    const double r = std::min(20.0, std::min(width(), height()) / 2.0);
    path.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(path, QColor(218, 218, 218));
}
