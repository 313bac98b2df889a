#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

// A control's text given as a localisation key: shown through `apply` now and again after every
// "ChangeLanguageNotification" while the owner lives. An empty key stops re-reading.
class ZVLocalizedKey {
public:
    using Apply = std::function<void(const QString& text)>;

    ZVLocalizedKey() = default;
    ~ZVLocalizedKey();
    ZVLocalizedKey(const ZVLocalizedKey&) = delete;
    ZVLocalizedKey& operator=(const ZVLocalizedKey&) = delete;

    void set(QObject* owner, const QString& key, Apply apply);
    const QString& key() const { return key_; }
    // Shows the key's translation again (nothing without a key).
    void reapply() const;

private:
    QString key_;
    Apply apply_;
    std::uint64_t observer_ = 0;
};
