// Feeds outside input other than project files to the readers that take it: the settings file,
// the recent-projects list and its covers, catalogue replies and the local-media index. Each target writes the
// bytes where the reader looks and reads them as the editor does. The reader must neither crash,
// hang nor abort (libplist aborted on a string holding a NUL).
#pragma once

#include "data/MaterialItemModel.h"
#include "data/ZVFileManager.h"
#include "data/ZVRecentlyManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace inputfuzz {

// The targets' private tree: $ZV_FUZZ_ROOT (the build tree's, set by `make fuzz`), else a
// folder of this process's own under the temporary folder.
inline QString fuzzRoot() {
    const QString root = qEnvironmentVariable("ZV_FUZZ_ROOT");
    return (root.isEmpty() ? QDir::tempPath() + QStringLiteral("/zv-fuzz-%1").arg(QCoreApplication::applicationPid())
                           : root) +
           QStringLiteral("/inputs-%1").arg(QCoreApplication::applicationPid());
}

inline void usePrivateTree() {
    const QString root = fuzzRoot();
    QDir().mkpath(root);
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_VIDEOS_DIR", (root + QStringLiteral("/videos")).toUtf8());
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The copies earlier runs' damaged files were set aside as (".bad", ".bad2", …).
inline void removeSetAside(const QString& path) {
    const QFileInfo file(path);
    for (const QString& name : QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".bad*")})) {
        QFile::remove(file.absolutePath() + QLatin1Char('/') + name);
    }
}

inline void settings(const QByteArray& bytes) {
    const QString path = fuzzRoot() + QStringLiteral("/defaults.json");
    QDir(fuzzRoot()).removeRecursively();
    if (!writeBytes(path, bytes)) {
        return;
    }
    zv::UserDefaults defaults(path);
    defaults.stringForKey(zv::DefaultsKey::DraftSaveDirectory);
    defaults.integerForKey(zv::DefaultsKey::rulerStep);
    defaults.dataForKey(QStringLiteral("blob"));
}

inline void recentList(const QByteArray& bytes) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString path = files.recentlyPath() + QStringLiteral("/recently.plist");
    removeSetAside(path);
    if (!writeBytes(path, bytes)) {
        return;
    }
    ZVRecentlyManager::sharedManager().catchWelcomeData();
}

// The projects' cover list beside the recent list, read (and written back) as the welcome window does.
inline void recentCovers(const QByteArray& bytes) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString path = files.recentlyPath() + QStringLiteral("/recentlyConver.json");
    removeSetAside(path);
    if (!writeBytes(path, bytes)) {
        return;
    }
    ZVRecentlyManager::sharedManager().catchWelcomeData();
    ZVRecentlyManager::sharedManager().updateRecentlyDocFile(QStringLiteral("/a/one.zvp"), QStringLiteral("/c.jpeg"));
}

inline void catalogueReply(const QByteArray& bytes) {
    const auto reply = zv::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!reply) {
        return;
    }
    for (MaterialItemModel& item : MaterialItemModel::itemsOfCatalogue(*reply)) {
        item.itemKey();
        item.switchMaterialTypeToTrackType(int(item.materialType), 0);
    }
}

inline void localIndex(const QByteArray& bytes) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    if (!writeBytes(files.netMaterialPath() + QStringLiteral("/local/category.json"), bytes)) {
        return;
    }
    // What the library does with the index it reads: one clip record per object of "data".
    const zv::json::Json index = files.readLocalMaterial();
    if (const zv::json::Json* data = zv::json::getArray(index, "data")) {
        for (const zv::json::Json& e : *data) {
            if (e.is_object()) {
                const ZVTrackMaterialModel record = ZVTrackMaterialModel::jsonMapper().fromJson(e);
                ZVTrackMaterialModel::jsonMapper().toJson(record);
            }
        }
    }
}

} // namespace inputfuzz
