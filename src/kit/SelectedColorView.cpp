/*
 * Builds a small colour well from two child labels, a swatch and an arrow to its right, and paints
 * a grey frame around them. The swatch switches between two looks: setSwatchColor() drops the
 * picture and fills the label through its palette, and clearSwatchColor() stops the fill and puts
 * the picture back. A press is passed on to the delegate.
 */
#include "kit/SelectedColorView.h"

#include "kit/ZVKitImages.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The drop-down arrow drawn when the picture is missing.
QPixmap fallbackArrow() {
    QPixmap pm(16, 16);
    // A new pixmap's pixels are undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(4, 6);
    path.lineTo(12, 6);
    path.lineTo(8, 11);
    path.closeSubpath();
    p.fillPath(path, QColor(153, 153, 153));
    return pm;
}

// "No colour": a white swatch crossed by a red diagonal, when the picture is missing.
QPixmap fallbackNoColour() {
    QPixmap pm(38, 20);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 40, 40), 2));
    p.drawLine(QPointF(2, 18), QPointF(36, 2));
    return pm;
}

} // namespace

SelectedColorView::SelectedColorView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    colorBackImageView_ = new QLabel(this);
    colorBackImageView_->setGeometry(0, 1, 38, 20);
    colorBackImageView_->setScaledContents(true);
    downArrowImageView_ = new QLabel(this);
    downArrowImageView_->setGeometry(38, 3, 16, 16);
    downArrowImageView_->setScaledContents(true);
    const QPixmap arrow = ZVKitImages::named(QStringLiteral("btnCombobox_Disable"));
    downArrowImageView_->setPixmap(arrow.isNull() ? fallbackArrow() : arrow);
    // Needs the swatch label to exist already; it gives the well its starting look.
    clearSwatchColor();
    // Presses over either label land on this view, whose mousePressEvent() reports them.
    for (QLabel* l : {colorBackImageView_, downArrowImageView_}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void SelectedColorView::setSwatchColor(const QColor& color) {
    // A label draws its picture over its background, so the picture must go for the colour to
    // show.
    colorBackImageView_->clear();
    colorBackImageView_->setAutoFillBackground(true);
    QPalette pal = colorBackImageView_->palette();
    pal.setColor(QPalette::Window, color);
    colorBackImageView_->setPalette(pal);
}

void SelectedColorView::clearSwatchColor() {
    colorBackImageView_->setAutoFillBackground(false);
    const QPixmap none = ZVKitImages::named(QStringLiteral("imgNoMediaAnimation"));
    colorBackImageView_->setPixmap(none.isNull() ? fallbackNoColour() : none);
}

void SelectedColorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(153, 153, 153));
    // The half-pixel inset keeps the right and bottom lines inside the widget; drawn on rect()
    // itself they would fall one pixel outside.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void SelectedColorView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (delegate_) {
        delegate_->selectColorClick();
    }
}

void SelectedColorView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}
