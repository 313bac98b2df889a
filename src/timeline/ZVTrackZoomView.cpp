/*
 * Shows a zoom segment as a bordered marker with a translucent yellow child over it, refitting
 * that child on resize and switching the border with the selection.
 */
#include "timeline/ZVTrackZoomView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackColors.h"

#include <algorithm>

ZVTrackZoomView::ZVTrackZoomView(QWidget* parent) : ZVTrackLayerView(parent) {
    setLayerBorder(2, ZVTrackColors::normalBorder());
    // Standard yellow at 20 % opacity, inset by 1 pt.
    auto* fill = new ZVTrackLayerView(this);
    // The fill covers nearly the whole marker, so it lets mouse events through to the marker
    // beneath.
    fill->setAttribute(Qt::WA_TransparentForMouseEvents);
    QColor yellow(Qt::yellow);
    yellow.setAlphaF(0.2f);
    fill->setLayerBackgroundColor(yellow);
    fillView_ = fill;
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const auto&) { ChangeLoanguage(); });
    customUpdateTrackingAreas();
}

void ZVTrackZoomView::setIsSelected(bool selected) {
    isSelected_ = selected;
    setLayerBorder(2, selected ? ZVTrackColors::selectedBorder() : ZVTrackColors::normalBorder());
}

void ZVTrackZoomView::customUpdateTrackingAreas() {
    const double w = width();
    const double h = height();
    // Capping at the width keeps both zones inside a narrow marker: 100 wide gives 0–15 and
    // 85–100, while 10 wide gives 0–10 twice.
    const double e = std::min(15.0, w);
    setResizeAreas(QRectF(0, 0, e, h), QRectF(w - e, 0, e, h));
}

void ZVTrackZoomView::resizeEvent(QResizeEvent* event) {
    fillView_->setGeometry(rect().adjusted(1, 1, -1, -1));
    ZVTrackLayerView::resizeEvent(event);
}
