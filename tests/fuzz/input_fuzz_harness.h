// Feeds outside input other than project files to the readers that take it: the settings file,
// the recent-projects list and its covers, catalogue replies (as the editor takes them in, through
// MainAPI::withServerPaths), the local-media index, the list of the user's own music, the subtitle
// style preset list, one subtitle piece and a text template's description. Each target writes the
// bytes where the reader looks and reads them as the editor does. The reader must neither crash,
// hang nor abort (libplist aborted on a string holding a NUL).
#pragma once

#include "data/MaterialItemModel.h"
#include "data/ZVFileManager.h"
#include "data/ZVRecentlyManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "library/NetManager.h"
#include "speech/ZVTTSMusicLocalView.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleToPicture.h"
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
    // Addresses are turned into paths as the editor does before it caches or reads a reply.
    for (MaterialItemModel& item : MaterialItemModel::itemsOfCatalogue(MainAPI::withServerPaths(*reply))) {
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

// The list of the user's own music, read and written back as the picker does.
inline void ownMusicList(const QByteArray& bytes) {
    const QString path = ZVFileManager::sharedManager().ttsLocalMusicPath();
    removeSetAside(path);
    if (!writeBytes(path, bytes)) {
        return;
    }
    const std::vector<ZVTTSMusicPtr> list = ZVTTSMusicLocalView::readList(path);
    ZVTTSMusicLocalView::writeList(list, path);
}

// The user's subtitle style presets: the list, and each preset file it names, as the Style tab
// reads them.
inline void styleList(const QByteArray& bytes) {
    const QString path = ZVSubtitleStyleManager::presetFolder() + QStringLiteral("/StyleList.json");
    removeSetAside(path);
    if (!writeBytes(path, bytes)) {
        return;
    }
    for (const ZVSubtitleStylePresetModelPtr& preset : ZVSubtitleStyleManager::sharedManager().getStyleDataFromPresetJson()) {
        if (preset->styleModel && preset->styleModel->style) {
            preset->styleModel->style->toJson();
        }
    }
}

// One subtitle piece (a preset file, or a piece of a template) of each kind.
inline void subtitlePiece(const QByteArray& bytes) {
    const auto doc = zv::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!doc) {
        return;
    }
    ZVSubtitleTextModel text;
    text.setValuesFromJson(*doc);
    text.toJson();
    ZVSubtitleColorModel colour;
    colour.setValuesFromJson(*doc);
    ZVSubtitleImageModel image;
    image.setValuesFromJson(*doc);
    ZVSubtitleVideoModel video;
    video.setValuesFromJson(*doc);
    ZVSubtitleBackModel back;
    back.setValuesFromJson(*doc);
}

// A text template's description file.
inline void textTemplate(const QByteArray& bytes) {
    const auto doc = zv::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!doc) {
        return;
    }
    const ZVSubtitleModel model = ZVSubtitleModel::fromJson(*doc);
    for (const auto& piece : model.text) {
        piece->toJson();
    }
}

} // namespace inputfuzz
