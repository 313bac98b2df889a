#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <mutex>

namespace zv {

// The editor's user defaults: one JSON object stored at
// $XDG_CONFIG_HOME/zvedit/defaults.json, written atomically after changes, on a background queue
// (a burst of changes, or a batch, makes one write; the caller never waits for the disk).
// A corrupt file reads as empty and is kept aside as defaults.json.bad (then .bad2, .bad3, …:
// every corrupt copy is kept). A file that exists but cannot be read is never written over:
// changes then stay in memory and writeRefusal() says why.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    // A store on another file (tests).
    explicit UserDefaults(QString filePath);
    ~UserDefaults(); // waits for its pending write

    // Holds the store's writes while it lives; the outermost batch's end writes once, when
    // anything changed (an import bookmarks every file it finds).
    class Batch {
    public:
        explicit Batch(UserDefaults& defaults);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        UserDefaults& defaults_;
    };

    // Waits until every change made so far has been written (or its write failed).
    void synchronize() const;
    // How many times this store has written its file.
    int writeCount() const { return writes_.load(); }

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // "" when absent
    qint64 integerForKey(const QString& key) const; // 0 when absent
    double doubleForKey(const QString& key) const;  // 0 when absent
    bool boolForKey(const QString& key) const;      // false when absent
    QByteArray dataForKey(const QString& key) const;
    bool contains(const QString& key) const;

    void setObject(const QVariant& value, const QString& key); // strings, numbers, bools, lists, maps, bytes
    void setString(const QString& value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setDouble(double value, const QString& key);
    void setBool(bool value, const QString& key);
    void setData(const QByteArray& value, const QString& key);
    void removeObjectForKey(const QString& key);

    const QString& filePath() const { return path_; }
    // Re-reads the file (another process may have written it).
    void reload();
    // Why changes are not being written to the file ("" while they are).
    QString writeRefusal() const {
        std::lock_guard lock(mutex_);
        return writeRefusal_;
    }

    // Why the last write of the file failed, naming it ("" after a good write): a read-only
    // folder, a full disk.
    QString lastWriteError() const {
        std::lock_guard lock(mutex_);
        return lastWriteError_;
    }
    // The largest settings file read.
    static constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;

private:
    void load();
    bool save();
    // Queues one write of the latest values unless one is queued already or a batch holds writes.
    void scheduleSave();

    QString path_;
    mutable std::recursive_mutex mutex_;
    QVariantMap values_;
    QString writeRefusal_;
    mutable QString lastWriteError_;
    int batchDepth_ = 0;
    bool changedInBatch_ = false;
    bool writeQueued_ = false;
    std::atomic<int> writes_{0};
};

// The user-default keys the editor uses.
namespace DefaultsKey {
inline const QString ZVUserLanguage = QStringLiteral("ZVUserLanguage");
inline const QString DraftSaveDirectory = QStringLiteral("DraftSaveDirectory");
inline const QString lastFileDirectoryPath = QStringLiteral("lastFileDirectoryPath");
inline const QString rulerStep = QStringLiteral("rulerStep");
} // namespace DefaultsKey

} // namespace zv
