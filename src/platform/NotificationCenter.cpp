/*
 * Keeps a list of observers behind one lock and hands each posted notification to those whose name
 * and sender match. Registration builds an entry, gives it an id and appends it. Removal marks the
 * entry dead, cuts its link to the owner and erases it. Posting copies the matching entries under
 * the lock, then runs their callbacks with the lock released, so the shared entries and their
 * alive flags tie a removal to a delivery under way.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace zv {

struct NotificationCenter::Entry {
    ObserverId id = 0;
    const void* owner = nullptr;
    QString name;
    const void* sender = nullptr;
    Callback callback;
    // Atomic because a delivery reads it without holding the lock, while a removal may write it
    // from another thread.
    std::atomic<bool> alive{true};
    QMetaObject::Connection destroyedConnection;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    // The destroyed connections capture this centre, so they must be cut before it goes; otherwise
    // an owner that outlives it would call into a dead object.
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        QObject::disconnect(e->destroyedConnection);
    }
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner, const QString& name,
                                                               Callback callback, const void* sender) {
    auto e = std::make_shared<Entry>();
    e->owner = owner;
    e->name = name;
    e->sender = sender;
    e->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and are not reused after a removal: three registrations get 1, 2 and 3,
    // and removing 2 still makes the next one 4.
    e->id = nextId_++;
    entries_.push_back(e);
    return e->id;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QObject* owner, const QString& name, Callback callback,
                                                               const void* sender) {
    // The cast picks the plain-pointer overload; without it this method would call itself for
    // ever.
    ObserverId id = addObserver(static_cast<const void*>(owner), name, std::move(callback), sender);
    if (owner) {
        // Qt emits destroyed from the QObject base destructor, after the derived destructors have
        // run; until then the observer stays registered.
        auto conn = QObject::connect(owner, &QObject::destroyed, [this, id] { removeObserver(id); });
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e->id == id) {
                e->destroyedConnection = conn;
            }
        }
    }
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    auto it = std::remove_if(entries_.begin(), entries_.end(), [id](const auto& e) {
        if (e->id != id) {
            return false;
        }
        // Marked inside the predicate because remove_if moves later entries over the removed ones,
        // and what is left at the tail afterwards is unspecified. The kept entries stay in
        // registration order.
        e->alive = false;
        QObject::disconnect(e->destroyedConnection);
        return true;
    });
    entries_.erase(it, entries_.end());
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard lock(mutex_);
    auto it = std::remove_if(entries_.begin(), entries_.end(), [owner](const auto& e) {
        if (e->owner != owner) {
            return false;
        }
        e->alive = false;
        QObject::disconnect(e->destroyedConnection);
        return true;
    });
    entries_.erase(it, entries_.end());
}

// The name is compared literally here: an empty one removes the owner's catch-all observers, not
// its observers of every name.
void NotificationCenter::removeObserver(const void* owner, const QString& name) {
    std::lock_guard lock(mutex_);
    auto it = std::remove_if(entries_.begin(), entries_.end(), [owner, &name](const auto& e) {
        if (e->owner != owner || e->name != name) {
            return false;
        }
        e->alive = false;
        QObject::disconnect(e->destroyedConnection);
        return true;
    });
    entries_.erase(it, entries_.end());
}

void NotificationCenter::postNotification(const QString& name, const void* object, const QVariantMap& userInfo) {
    // Snapshot the matching observers so callbacks may add or remove observers freely;
    // the alive flag keeps a removed one from being called later in this delivery.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            // With a null object, an observer that named a sender is skipped, while one with a
            // null sender still matches.
            if ((e->name.isEmpty() || e->name == name) && (!e->sender || e->sender == object)) {
                targets.push_back(e);
            }
        }
    }
    const NotificationEvent event{name, object, userInfo};
    for (const auto& e : targets) {
        // An empty std::function would throw when called, so an observer registered without a
        // callback is passed over.
        if (e->alive && e->callback) {
            e->callback(event);
        }
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace zv
