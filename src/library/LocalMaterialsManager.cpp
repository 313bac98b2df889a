/*
 * Builds paths below the material bundle from request fields and item keys, and reads lists or
 * looks for files there. List requests go through readList, which picks the catalogue folder,
 * finds the JSON file and hands the parsed result to the caller before returning. Item lookups
 * start from itemFolder, whose empty result means a refused name, and may then walk the item's
 * tree with pathsBelow to match names by pieces of text. Callers get an empty string, false or
 * none instead of an error.
 */
#include "library/LocalMaterialsManager.h"

#include "data/ZVFileManager.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kPresenceEntries = {".mp4", ".mov", ".flv", ".webm", ".mp3",  ".png",
                                      ".jpg", ".bmp", ".jpeg", ".frag", "config.json"};

// Relative paths of everything below a folder, sub-folders included, in listing order.
QStringList pathsBelow(const QString& folder) {
    QStringList paths;
    const QDir base(folder);
    // Folders are listed as well as files, hidden ones too; the order is the iterator's, not
    // sorted.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths.append(base.relativeFilePath(it.next()));
    }
    return paths;
}

// "" for a key or folder that could leave the bundle: catalogue names are data.
QString itemFolder(const QString& itemKey, const QString& folder) {
    if (!ZVFileManager::isSafeFileName(itemKey) || !ZVFileManager::isSafeFileName(folder)) {
        return {};
    }
    return LocalMaterialsManager::getMaterialsResourcePath() + QLatin1Char('/') + folder + QLatin1Char('/') + itemKey;
}

} // namespace

QString LocalMaterialsManager::getMaterialsResourcePath() {
    return zv::Paths::materialsBundleRoot();
}

QString LocalMaterialsManager::getFolderWithType(const QString& type) {
    static const QStringList kOwnFolders = {"opening", "backdrop", "text",       "effect",      "filter",
                                            "overlay", "sticker",  "transition", "mediaAnimate"};
    // Case counts: "text" keeps its own folder, while "Text", an unknown type or a missing one
    // goes to "Background".
    return kOwnFolders.contains(type) ? type : QStringLiteral("Background");
}

std::optional<QString> LocalMaterialsManager::getMaterialsResource(const QString& name, const QString& type) {
    const QString path = getMaterialsResourcePath() + QLatin1Char('/') + name + QLatin1Char('.') + type;
    return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
}

std::optional<zv::json::Json> LocalMaterialsManager::getConfig_Dic(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return zv::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void LocalMaterialsManager::readList(const Request& request, const QString& fileName, const Success& success) {
    const QString folder = getFolderWithType(request.value(QStringLiteral("type")));
    const std::optional<QString> path = getMaterialsResource(folder + QLatin1Char('/') + fileName, "json");
    const std::optional<zv::json::Json> json = path ? getConfig_Dic(*path) : std::nullopt;
    // Called with none as well, so a request that brings a block gets its one answer either way.
    if (success) {
        success(json);
    }
}

void LocalMaterialsManager::backImgAndOpeningContentRequest(const Request& request, const Success& success,
                                                            const Failure&) {
    readList(request, QStringLiteral("category"), success);
}

void LocalMaterialsManager::backImgAndOpeningMaterialRequest(const Request& request, const Success& success,
                                                             const Failure&) {
    // toInt gives 0 for text that is not a number, as a missing key does.
    const int n = request.value(QStringLiteral("category_id")).toInt();
    // Type "text" with category_id "12" reads text/SaveList_12.json in the bundle.
    readList(request, QStringLiteral("SaveList_%1").arg(n), success);
}

QString LocalMaterialsManager::readMaterialItemImage(const QString& itemKey, const QString& folder) {
    return readMaterialItemImage(itemKey, folder, QStringLiteral("thumb"));
}

QString LocalMaterialsManager::readMaterialItemImage(const QString& itemKey, const QString& folder,
                                                     const QString& baseName) {
    const QString item = itemFolder(itemKey, folder);
    if (item.isEmpty()) {
        return {};
    }
    if (folder == QLatin1String("mediaAnimate")) {
        return item + QLatin1Char('/') + baseName + QStringLiteral(".jpg");
    }
    QString candidate = item + QLatin1Char('/') + baseName;
    for (const QString& relative : pathsBelow(item)) {
        // Compares the text before the first dot of the relative path: for "thumb", "thumb.png"
        // matches, but "sub/thumb.png" gives "sub/thumb" and does not, so the picture must lie
        // directly in the item's folder.
        if (relative.section(QLatin1Char('.'), 0, 0) == baseName) {
            candidate = item + QLatin1Char('/') + relative;
            break;
        }
    }
    // For key "abc" this falls back to abc/abc.png, which is returned unchecked.
    if (!QFileInfo::exists(candidate)) {
        return item + QLatin1Char('/') + itemKey + QStringLiteral(".png");
    }
    return candidate;
}

bool LocalMaterialsManager::isExistMaterialItem(const QString& itemKey, const QString& folder) {
    const QString item = itemFolder(itemKey, folder);
    if (item.isEmpty() || !QFileInfo(item).isDir()) {
        return false;
    }
    for (const QString& relative : pathsBelow(item)) {
        // A thumbnail alone does not make an item present; without this skip, thumb.png would
        // count through ".png".
        if (relative.contains(QStringLiteral("thumb."))) {
            continue;
        }
        const QString lower = relative.toLower();
        for (const QString& entry : kPresenceEntries) {
            // Tested anywhere in the path, so depth and case do not matter: "a/Clip.MP4" counts.
            if (lower.contains(entry)) {
                return true;
            }
        }
    }
    return false;
}

// The entries must be lower case, since findEntryBelow lower-cases only the path. A kind without a
// case gives an empty list, which makes getMaterialItemFilePath return "".
QStringList LocalMaterialsManager::fileEntriesOfType(int materialType) {
    switch (materialType) {
    case 1:
    case 2:
        return {".mp4", ".mov", ".flv", ".webm", ".png", ".jpg", ".bmp"};
    case 3:
    case 6:
    case 13:
        return {"config.json"};
    case 7:
        return {".frag", ".jpeg", "config.json"};
    case 8:
        return {".frag"};
    case 9:
    case 10:
        return {".mp4", ".webm", ".png"};
    case 11:
    case 12:
        return {".mp3"};
    default:
        return {};
    }
}

QString LocalMaterialsManager::findEntryBelow(const QString& folder, const QStringList& entries,
                                              const QString& exclude) {
    if (entries.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return {};
    }
    const QStringList paths = pathsBelow(folder);
    // Entries outside, paths inside: preference beats listing order. For kind 9, a folder listing
    // a.png before b.mp4 yields b.mp4, because ".mp4" is tried on both paths first.
    for (const QString& entry : entries) {
        for (const QString& relative : paths) {
            // `exclude` is matched in the path's own case and must not be empty, as every string
            // contains the empty one and nothing would be found.
            if (relative.toLower().contains(entry) && !relative.contains(exclude)) {
                return relative;
            }
        }
    }
    return {};
}

QString LocalMaterialsManager::getMaterialItemFilePath(const QString& itemKey, const QString& folder,
                                                       int materialType) {
    const QString item = itemFolder(itemKey, folder);
    // A refused name leaves `item` empty, and findEntryBelow then answers "" without touching the
    // disk.
    const QString found = findEntryBelow(item, fileEntriesOfType(materialType), QStringLiteral("thumb"));
    return found.isEmpty() ? QString() : item + QLatin1Char('/') + found;
}
