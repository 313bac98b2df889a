#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zv {

// One posted notification: its name, the posting object (may be null) and its user info.
struct NotificationEvent {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// The process-wide notification centre. Delivery is synchronous, on the posting
// thread, in registration order. An observer removed during a delivery (or whose
// owner dies) is not called afterwards, even by the delivery under way.
class NotificationCenter {
public:
    using Callback = std::function<void(const NotificationEvent&)>;
    using ObserverId = std::uint64_t;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes `name` (every name when empty) posted by `sender` (any sender when null).
    // `owner` groups observers for removal; it may be any pointer.
    ObserverId addObserver(const void* owner, const QString& name, Callback callback, const void* sender = nullptr);

    // As above, and the observer is removed by itself when the QObject owner is destroyed.
    ObserverId addObserver(QObject* owner, const QString& name, Callback callback, const void* sender = nullptr);

    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);                      // every observer of the owner
    void removeObserver(const void* owner, const QString& name); // the owner's observers of one name

    void postNotification(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    // Observers currently registered (for tests and diagnostics).
    std::size_t observerCount() const;

private:
    struct Entry;
    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    ObserverId nextId_ = 1;
};

} // namespace zv
