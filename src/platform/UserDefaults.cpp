#include "platform/UserDefaults.h"

#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace zv {

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults defaults(Paths::configRoot() + QStringLiteral("/defaults.json"));
    return defaults;
}

namespace {

// One queue for every store's writes: a store read back in this process sees what was set.
// Never destroyed, so a store that outlives static destruction still has it to wait on.
SerialQueue& writeQueue() {
    static SerialQueue* const queue = new SerialQueue(QStringLiteral("user-defaults"));
    return *queue;
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)) { load(); }

UserDefaults::~UserDefaults() {
    synchronize();
}

UserDefaults::Batch::Batch(UserDefaults& defaults) : defaults_(defaults) {
    std::lock_guard lock(defaults_.mutex_);
    ++defaults_.batchDepth_;
}

UserDefaults::Batch::~Batch() {
    bool write = false;
    {
        std::lock_guard lock(defaults_.mutex_);
        write = --defaults_.batchDepth_ == 0 && std::exchange(defaults_.changedInBatch_, false);
    }
    if (write) {
        defaults_.scheduleSave();
    }
}

void UserDefaults::synchronize() const {
    writeQueue().sync([] {});
}

void UserDefaults::scheduleSave() {
    {
        std::lock_guard lock(mutex_);
        if (batchDepth_ > 0) {
            changedInBatch_ = true;
            return;
        }
        if (writeQueued_) {
            return; // the queued write takes the values as they are when it runs
        }
        writeQueued_ = true;
    }
    writeQueue().async([this] { save(); });
}

void UserDefaults::load() {
    synchronize(); // a write still queued would land over what is read now
    std::lock_guard lock(mutex_);
    values_.clear();
    writeRefusal_.clear();
    json::Json doc;
    const OwnFileRead read =
        json::readOwnFile(path_, words("OwnFileSettings", "Your settings"), json::Root::Object, &doc);
    if (read.state == OwnFileState::LeftInPlace) {
        // Settings we could not read (or keep aside) must not be replaced by the next single setting.
        writeRefusal_ =
            words("SettingsNotSavedUntilRead", "%1 Settings are not saved until it can be.").arg(read.problem);
        return;
    }
    const std::string text = json::dump(doc);
    values_ = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size()))).object().toVariantMap();
}

void UserDefaults::reload() { load(); }

bool UserDefaults::save() {
    QVariantMap copy;
    {
        std::lock_guard lock(mutex_);
        writeQueued_ = false;
        if (!writeRefusal_.isEmpty()) {
            return false;
        }
        copy = values_;
    }
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(copy)).toJson(QJsonDocument::Indented);
    ++writes_;
    QString why;
    const bool written = writeFileAtomically(path_, bytes, true, &why);
    std::lock_guard lock(mutex_);
    if (!written && why != lastWriteError_) {
        // Once per reason, not per setting: a language chosen on a full disk is otherwise lost unseen.
        notice::tell(words("SettingsNotSaved",
                           "Your settings could not be saved, so this change lasts only until the editor quits. %1")
                         .arg(why));
    }
    lastWriteError_ = written ? QString() : why;
    return written;
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

qint64 UserDefaults::integerForKey(const QString& key) const { return objectForKey(key).toLongLong(); }
double UserDefaults::doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
bool UserDefaults::boolForKey(const QString& key) const { return objectForKey(key).toBool(); }

QByteArray UserDefaults::dataForKey(const QString& key) const {
    // Bytes are stored as base64 text, the only byte-safe form JSON has.
    return QByteArray::fromBase64(objectForKey(key).toString().toLatin1());
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    {
        std::lock_guard lock(mutex_);
        const QVariant stored = value.typeId() == QMetaType::QByteArray
                                    ? QVariant(QString::fromLatin1(value.toByteArray().toBase64()))
                                    : value;
        const auto it = values_.constFind(key);
        // Bookmarks and cache folders set the same values again and again; rewriting the whole
        // file for each would put a disk write on every catalogue save.
        if (it != values_.constEnd() && it.value() == stored) {
            return;
        }
        values_.insert(key, stored);
    }
    scheduleSave();
}

void UserDefaults::setString(const QString& value, const QString& key) { setObject(value, key); }
void UserDefaults::setInteger(qint64 value, const QString& key) { setObject(value, key); }
void UserDefaults::setDouble(double value, const QString& key) { setObject(value, key); }
void UserDefaults::setBool(bool value, const QString& key) { setObject(value, key); }
void UserDefaults::setData(const QByteArray& value, const QString& key) { setObject(value, key); }

void UserDefaults::removeObjectForKey(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        values_.remove(key);
    }
    scheduleSave();
}

} // namespace zv
