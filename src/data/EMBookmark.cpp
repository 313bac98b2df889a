/*
 * Keeps one record per chosen path in the user defaults and later answers whether the place it
 * names can still be opened. Saving resolves the path to its canonical form and stores that with
 * the device and inode numbers. Looking up reads back only the canonical path, which the access
 * check then tests against the file system. Records are keyed by the path argument, not by the
 * canonical path, so look-up and removal should be given the path that was saved.
 */
#include "data/EMBookmark.h"

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QVariantMap>

#include <sys/stat.h>

namespace {

const QString kPathKey = QStringLiteral("path");
const QString kDeviceKey = QStringLiteral("device");
const QString kInodeKey = QStringLiteral("inode");

} // namespace

EMBookmark& EMBookmark::defaultShareBookmark() {
    // Created on first use and never deleted, so it is still there while other static objects are
    // destroyed at exit.
    static EMBookmark* shared = new EMBookmark();
    return *shared;
}

EMBookmark::EMBookmark(zv::UserDefaults* defaults) : defaults_(defaults) {}

zv::UserDefaults& EMBookmark::defaults() {
    // A null pointer is resolved on each call, so constructing a store does not touch the standard
    // defaults.
    return defaults_ ? *defaults_ : zv::UserDefaults::standardUserDefaults();
}

QString EMBookmark::bookmarkKeyForPath(const QString& path) {
    return QStringLiteral("Access:") + zv::stablePathDigest(path);
}

bool EMBookmark::saveOpenFileToBookmarkWithFilePath(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath(); // empty when the path does not exist
    if (canonical.isEmpty()) {
        return false;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0) {
        return false;
    }
    QVariantMap bookmark;
    bookmark.insert(kPathKey, canonical);
    // Decimal text holds the full unsigned 64-bit value, whatever number type the store uses.
    bookmark.insert(kDeviceKey, QString::number(qulonglong(st.st_dev)));
    bookmark.insert(kInodeKey, QString::number(qulonglong(st.st_ino)));
    defaults().setObject(bookmark, bookmarkKeyForPath(path));
    return true;
}

QString EMBookmark::resolvedPathForFilePath(const QString& path) {
    const QVariant stored = defaults().objectForKey(bookmarkKeyForPath(path));
    // A value that is no map turns into an empty map, and a missing entry into an empty string, so
    // "nothing stored" needs no branch here.
    return stored.toMap().value(kPathKey).toString();
}

bool EMBookmark::BookmarkStartAccessingSecurityScopedResourceWithFilePath(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QString resolved = resolvedPathForFilePath(path);
    if (resolved.isEmpty()) {
        return false;
    }
    // A stale bookmark (file replaced under the same name) is used as it is.
    const QFileInfo info(resolved);
    // The record can outlive its file, so existence and permission are asked for afresh on each
    // call.
    return info.exists() && info.isReadable();
}

void EMBookmark::BookmarkStopAccessingSecurityScopedResourceWithFilePath(const QString& path) {
    Q_UNUSED(path); // access needs no ending without a sandbox
}

bool EMBookmark::removeFileBookmarkInfoWithFilePath(const QString& path) {
    const QString key = bookmarkKeyForPath(path);
    // Asked before removing, because the result has to tell whether there was a record.
    if (!defaults().contains(key)) {
        return false;
    }
    defaults().removeObjectForKey(key);
    return true;
}
