/*
 * Draws a translucent grey marker whose border alone tells its state: 1 wide when unselected, 2
 * wide in the selection colour. The constructor's border matches the flag's initial false, and a
 * language change notification calls ChangeLoanguage.
 */
#include "timeline/ZVTrackTransitionView.h"

#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackColors.h"

ZVTrackTransitionView::ZVTrackTransitionView(QWidget* parent) : ZVTrackLayerView(parent) {
    setLayerBackgroundColor(QColor(0x42, 0x42, 0x42, 128));
    setLayerBorder(1, ZVTrackColors::transitionBorder());
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const auto&) { ChangeLoanguage(); });
}

void ZVTrackTransitionView::setTransitionSelected(bool selected) {
    transitionSelected_ = selected;
    if (selected) {
        setLayerBorder(2, ZVTrackColors::selectedBorder());
    } else {
        setLayerBorder(1, ZVTrackColors::transitionBorder());
    }
}
