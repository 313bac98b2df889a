/*
 * Keeps a key with a callback and passes the callback the key's current translation, once from set
 * and again from reapply at each language notification.
 */
#include "kit/ZVLocalizedKey.h"

#include "data/ZVLanguageManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

void ZVLocalizedKey::set(QObject* owner, const QString& key, Apply apply) {
    key_ = key;
    apply_ = std::move(apply);
    // One observer serves later keys too, because reapply reads key_ when it runs. An empty key
    // leaves it registered but makes reapply do nothing; 0 means that none is registered yet.
    if (!key_.isEmpty() && !observer_ && owner) {
        observer_ = zv::NotificationCenter::defaultCenter().addObserver(
            owner, zv::Notification::ChangeLanguageNotification, [this](const zv::NotificationEvent&) { reapply(); });
    }
    reapply();
}

ZVLocalizedKey::~ZVLocalizedKey() {
    // Removed with this member, before the rest of its owner is torn down.
    if (observer_) {
        zv::NotificationCenter::defaultCenter().removeObserver(observer_);
    }
}

void ZVLocalizedKey::reapply() const {
    if (!key_.isEmpty() && apply_) {
        apply_(localizedString(key_));
    }
}
