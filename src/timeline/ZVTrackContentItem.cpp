/*
 * Gives a timeline row its background colour and calls its language hook on a language change,
 * through an observer that both constructors set up because one delegates to the other.
 */
#include "timeline/ZVTrackContentItem.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackColors.h"

ZVTrackContentItem::ZVTrackContentItem(QWidget* parent) : ZVTrackLayerView(parent) {
    setLayerBackgroundColor(ZVTrackColors::rowBackground());
    // Qt doesn't erase such a widget first, so painting must cover it fully.
    setAttribute(Qt::WA_OpaquePaintEvent);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const auto&) { ChangeLoanguage(); });
}

ZVTrackContentItem::ZVTrackContentItem(const QRect& frame, QWidget* parent) : ZVTrackContentItem(parent) {
    setGeometry(frame);
}
