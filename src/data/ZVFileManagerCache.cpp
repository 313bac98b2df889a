// The downloaded-material cache, the package look-ups and the local-media index of ZVFileManager.
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"

#include "data/MaterialItemModel.h"
#include "data/VEMediaHelper.h"
#include "data/ZVStringExtension.h"
#include "platform/Dispatch.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <atomic>

namespace {

// Readers look for this stem and accept whatever extension follows it, while the save methods
// below spell out "thumb." themselves. A change to the stem has to be made in both places, or
// saved thumbnails are no longer found.
const QString kThumbStem = QStringLiteral("thumb");
// Hidden and system entries are listed too. The System filter lets links with a missing target
// through, so a caller that needs a real file has to test for one.
constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Entries directly in a folder, in the order the file system gives them.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(kAllEntries, QDir::Unsorted);
}

// Files below a folder at any depth, as relative paths; links to folders are not entered. What an
// unpack or download is still writing (or a killed one left) is not yet part of the item.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    const QDir base(folder);
    QDirIterator it(folder, kAllEntries, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The iterator also hands out the folders it passes through. They are dropped here, and
        // the files inside them still come up as entries of their own.
        if (!it.fileInfo().isFile()) {
            continue;
        }
        const QString relative = base.relativeFilePath(it.filePath());
        const QStringList parts = relative.split(QLatin1Char('/'));
        // Each part of the relative path is tested, not just the file name, so a finished file
        // inside a folder with a temporary name is left out as well.
        if (std::none_of(parts.cbegin(), parts.cend(), [](const QString& part) { return zv::isEditorTemporaryName(part); })) {
            files.append(relative);
        }
    }
    return files;
}

// The first entry whose name before its first "." is the stem; only entries directly in the
// folder can match, since a nested entry's relative path carries its folder in front.
QString entryWithStem(const QString& folder, const QString& stem) {
    for (const QString& name : folderEntries(folder)) {
        // Both thumb.png and a bare thumb have the stem "thumb", while thumbnail.png does not. The
        // listing is unsorted, so when two entries match, the file system's order decides which
        // one is returned.
        if (name.section(QLatin1Char('.'), 0, 0) == stem) {
            return name;
        }
    }
    return {};
}

// The result is never empty: without a thumbnail it is the folder plus the bare stem, a path that
// need not exist. Callers have to test for the file itself rather than for an empty string.
QString thumbOfFolder(const QString& folder) {
    const QString entry = entryWithStem(folder, kThumbStem);
    return folder + QLatin1Char('/') + (entry.isEmpty() ? kThumbStem : entry);
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The files of a library kind, in order of preference.
QStringList suffixesOfMaterialType(int materialType) {
    // The order inside a list is a ranking, because getMaterialItemFilePath tries one suffix on
    // all files before it moves on to the next. A suffix added here also belongs in the kUsable
    // list of isExistMaterialItem.
    switch (materialType) {
    case LibraryMaterialOpening:
    case LibraryMaterialBackdrop:
        return {".mp4", ".mov", ".flv", ".webm", ".png", ".jpg", ".bmp"};
    case LibraryMaterialText:
    case LibraryMaterialTextHead:
    case LibraryMaterialTextEnd:
    case LibraryMaterialEffect:
    case LibraryMaterialClipAnimation:
        return {"config.json"};
    case LibraryMaterialTransition:
        return {".frag", ".jpeg", "config.json"};
    case LibraryMaterialFilter:
        return {".frag"};
    case LibraryMaterialOverlay:
    case LibraryMaterialSticker:
        return {".mp4", ".webm", ".png"};
    case LibraryMaterialMusic:
    case LibraryMaterialSoundEffect:
        return {".mp3"};
    default:
        // An unlisted kind has no acceptable files, so getMaterialItemFilePath finds nothing for
        // it.
        return {};
    }
}

// A file name ends in a suffix of the lists: ".ext" is a whole extension, "config.json" a whole name.
bool fileNameHasSuffix(const QString& fileName, const QString& suffix) {
    if (suffix.startsWith(QLatin1Char('.'))) {
        // The size test refuses a file that consists of the extension alone: clip.MP4 matches
        // ".mp4", but a hidden file named .mp4 does not.
        return fileName.endsWith(suffix, Qt::CaseInsensitive) && fileName.size() > suffix.size();
    }
    // Comparing the whole name keeps myconfig.json from passing as config.json.
    return fileName.compare(suffix, Qt::CaseInsensitive) == 0;
}

QString fileNameOf(const QString& relativePath) {
    return relativePath.section(QLatin1Char('/'), -1);
}

// The plain files directly in a folder, in listing order.
QStringList plainFilesIn(const QString& folder) {
    QStringList files;
    for (const QString& name : folderEntries(folder)) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        // exists() follows links, so a link whose target is gone is dropped here, while a link to
        // a real file is kept.
        if (info.exists() && !info.isDir()) {
            files.append(info.filePath());
        }
    }
    return files;
}

// A catalogue file as the package look-ups scan it: every plain file of a folder is tried, so a
// file that does not read is only passed over (set aside only by the reader that writes it back).
zv::json::Json peekCatalogue(const QString& path) {
    std::optional<zv::json::Json> doc = zv::json::readFile(path);
    // Unreadable files and documents whose root is not an object both become an empty object, so
    // the look-ups can treat the result alike in all cases.
    return doc && doc->is_object() ? std::move(*doc) : zv::json::Json::object();
}

} // namespace

// ---- Catalogue cache ----

QString ZVFileManager::categoryFolder(const QString& category) const {
    // The name becomes a path component, so it is checked before it is joined. An empty result
    // means the name was refused, and callers must test for it, since appending to it would give a
    // path at the file system's root.
    return isSafeFileName(category) ? netMaterialPath_ + QLatin1Char('/') + category : QString();
}

QString ZVFileManager::itemFolder(const QString& item, const QString& category) const {
    const QString folder = categoryFolder(category);
    // Both names have to pass the check; one refused name makes the whole result empty.
    return folder.isEmpty() || !isSafeFileName(item) ? QString() : folder + QLatin1Char('/') + item;
}

bool ZVFileManager::saveMaterialCategory(const QString& category, const zv::json::Json& json,
                                         const QString& fileName) const {
    const QString folder = categoryFolder(category);
    // Not synced: a first start writes dozens of catalogue lists on the main thread, and each
    // wait for the disk took up to tens of milliseconds on a busy machine. A cache lost to a
    // power cut is read again from its source.
    return !folder.isEmpty() && saveJsonData(json, fileName, folder, false);
}

zv::json::Json ZVFileManager::readCategoryItems(const QString& category, const QString& fileName) const {
    const QString folder = categoryFolder(category);
    // The file name is appended to the path directly, so it needs the same check as the category.
    // A refused name reads as an empty object, just like a catalogue without entries.
    if (folder.isEmpty() || !isSafeFileName(fileName)) {
        return zv::json::Json::object();
    }
    return readDictionaryFromJsonFile(folder + QLatin1Char('/') + fileName);
}

bool ZVFileManager::saveCategoryUpdateTime(const QString& category, const zv::json::Json& json) const {
    return saveMaterialCategory(category, json, QStringLiteral("category_updatetime.json"));
}

zv::json::Json ZVFileManager::readCategoryUpdateTime(const QString& category) const {
    return readCategoryItems(category, QStringLiteral("category_updatetime.json"));
}

// ---- Item cache ----

bool ZVFileManager::saveMaterialItemImageData(const QString& item, const QString& category,
                                              const QByteArray& imageData) const {
    const QString folder = itemFolder(item, category);
    // The order of the tests matters: empty image data is refused before the folder is created, so
    // a failed download leaves no empty item folder behind.
    if (folder.isEmpty() || imageData.isEmpty() || !createDirectoryAtPath(folder)) {
        return false;
    }
    QString kind = typeForImageData(imageData);
    if (kind.isEmpty()) {
        kind = QStringLiteral("img"); // readers only need the stem
    }
    // The detected kind becomes the extension, for example thumb.png, and thumbOfFolder later
    // finds the file by its stem whatever that kind was.
    return zv::writeFileAtomically(folder + QStringLiteral("/thumb.") + kind, imageData);
}

QString ZVFileManager::readMaterialItemImage(const QString& item, const QString& category) const {
    const QString folder = itemFolder(item, category);
    return folder.isEmpty() ? QString() : thumbOfFolder(folder);
}

bool ZVFileManager::saveMaterialItemUpdateTime(const QString& item, const QString& category,
                                               const std::optional<QString>& updateTime) const {
    const QString folder = itemFolder(item, category);
    if (folder.isEmpty()) {
        return false;
    }
    // Without a given time the current time is used, as decimal seconds since the epoch. An empty
    // string that is passed in counts as given and is stored as it is.
    const QString value = updateTime ? *updateTime : QString::number(QDateTime::currentSecsSinceEpoch());
    zv::json::Json json = zv::json::Json::object();
    json["update_time"] = value.toStdString();
    return saveJsonData(json, QStringLiteral("updatetime.json"), folder);
}

std::optional<QString> ZVFileManager::readMaterialItem(const QString& item, const QString& category) const {
    const QString folder = itemFolder(item, category);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Three cases give no value: a refused name, a missing key, and a value that is neither text
    // nor a number.
    const zv::json::Json json = readDictionaryFromJsonFile(folder + QStringLiteral("/updatetime.json"));
    const auto it = json.find("update_time");
    if (it == json.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    if (it->is_number()) {
        // A numeric value is returned as its JSON text, so 1500 and "1500" both read as the string
        // 1500.
        return QString::fromStdString(it->dump());
    }
    return std::nullopt;
}

bool ZVFileManager::removeMaterialItem(const QString& item, const QString& category) const {
    const QString folder = itemFolder(item, category);
    if (folder.isEmpty()) {
        return false;
    }
    // The unpacked package lies in a folder that repeats the item's name, with the archive beside
    // it: item a of category c has c/a/a and c/a/a.zip. The thumbnail and the update time in c/a
    // are left in place.
    const QString unpacked = folder + QLatin1Char('/') + item;
    const QFileInfo info(unpacked);
    // A link is removed as a link, never followed into its target.
    if (!info.isDir() || info.isSymLink()) {
        return false;
    }
    if (!QDir(unpacked).removeRecursively()) {
        return false;
    }
    // The archive goes last, after the folder is gone. QFile::remove gives false for a file that
    // does not exist, so true means this call removed both.
    return QFile::remove(unpacked + QStringLiteral(".zip"));
}

bool ZVFileManager::isExistMaterialItem(const QString& item, const QString& category) const {
    // This is the union of the lists in suffixesOfMaterialType. The kind is not known here, so a
    // file that suits at least one kind is enough.
    static const QStringList kUsable = {".mp4", ".mov", ".flv",  ".webm", ".mp3",       ".png",
                                        ".jpg", ".bmp", ".jpeg", ".frag", "config.json"};
    const QString folder = itemFolder(item, category);
    if (!isFolder(folder)) {
        return false;
    }
    for (const QString& relative : filesBelow(folder)) {
        const QString name = fileNameOf(relative);
        // A thumbnail can be saved before the material itself and would match ".png" or ".jpg", so
        // it must not make the item count as present. The update-time file and the archive match
        // no suffix in the list.
        if (name.contains(QStringLiteral("thumb."))) {
            continue;
        }
        for (const QString& suffix : kUsable) {
            if (fileNameHasSuffix(name, suffix)) {
                return true;
            }
        }
    }
    return false;
}

QString ZVFileManager::getMaterialItemFilePath(const QString& item, const QString& category, int materialType) const {
    const QString folder = itemFolder(item, category);
    if (!isFolder(folder)) {
        return {};
    }
    const QStringList files = filesBelow(folder);
    // The suffix loop is the outer one so that preference beats listing order: for a transition
    // with a.jpeg listed before b.frag, the ".frag" pass runs first and b.frag is returned.
    for (const QString& suffix : suffixesOfMaterialType(materialType)) {
        for (const QString& relative : files) {
            const QString name = fileNameOf(relative);
            if (fileNameHasSuffix(name, suffix) && !name.contains(kThumbStem)) {
                return folder + QLatin1Char('/') + relative;
            }
        }
    }
    return {};
}

QString ZVFileManager::readThumbImageOfMaterial(const QString& materialFilePath) const {
    QString folder = QFileInfo(materialFilePath).path();
    // An effect's package unpacks one folder deeper than its thumbnail.
    const QString root = netMaterialPath_ + QLatin1Char('/');
    // The cache root is cut off so that a folder named effect somewhere above the cache cannot
    // trigger the step up. A path outside the cache is tested in full.
    const QString inside = folder.startsWith(root) ? folder.mid(root.size()) : folder;
    const QStringList components = inside.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        // The component must match as a whole, in either case. For effect/x/x/config.json the
        // folder effect/x/x becomes effect/x, where the thumbnail lies. The break keeps it to one
        // step even if a second component matches.
        if (component.compare(QLatin1String("effect"), Qt::CaseInsensitive) == 0) {
            folder = QFileInfo(folder).path();
            break;
        }
    }
    return thumbOfFolder(folder);
}

// ---- Package look-ups ----

QString ZVFileManager::findFilePackagePath(const QString& materialPath, bool isReturnFilePath) const {
    // An existing file answers for itself only when the caller asked for that. Otherwise the
    // catalogue is searched even though the file is there.
    if (isReturnFilePath && QFileInfo::exists(materialPath)) {
        return materialPath;
    }
    const QStringList parts = materialPath.split(QLatin1Char('/'));
    if (parts.size() < 2) {
        return {};
    }
    // The second-to-last part is the folder that holds the file, and its name is what the
    // catalogue records are matched against.
    const QString itemName = parts.at(parts.size() - 2);
    // The file lies in the item folder or in the unpacked folder of the same name inside it; the
    // catalogue folder holds the item folder. When the category shares the item's name, both
    // readings are tried, the deeper layout first.
    const auto parentOf = [](const QString& folder) { return QFileInfo(folder).path(); };
    const QString itemFolder = parentOf(materialPath);
    QStringList catalogueFolders;
    // The name from the split text and the name QFileInfo sees have to agree. If they differ or
    // the name is empty, no folder is searched and the result is empty.
    if (!itemName.isEmpty() && QFileInfo(itemFolder).fileName() == itemName) {
        const QString oneUp = parentOf(itemFolder);
        // For sticker/a/a/x.png the folder above is also called a, so sticker is searched first
        // and sticker/a second. For sticker/a/x.png the folder above is sticker, and that is the
        // only one searched.
        if (QFileInfo(oneUp).fileName() == itemName) {
            catalogueFolders << parentOf(oneUp);
        }
        catalogueFolders << oneUp;
    }
    for (const QString& folder : catalogueFolders) {
        // No particular catalogue file is known here, so the plain files are tried in turn until
        // one gives a non-empty answer.
        for (const QString& file : plainFilesIn(folder)) {
            const QString package = findPackagePathFromFile(file, itemName);
            if (!package.isEmpty()) {
                return package;
            }
        }
    }
    return {};
}

QString ZVFileManager::findPackagePathFromFile(const QString& catalogueFile, const QString& itemName) const {
    // The item's folder is named by its key, which for effects and clip animations puts the
    // category in front of the name: the catalogue's folder says which.
    const QString category = QFileInfo(catalogueFile).absoluteDir().dirName();
    for (MaterialItemModel& record : MaterialItemModel::itemsOfCatalogue(peekCatalogue(catalogueFile))) {
        // The category has to be set before itemKey() is called, because the key can depend on it.
        // The records are therefore taken by non-const reference.
        record.categoryName = category;
        if (record.itemKey() != itemName) {
            continue;
        }
        // The package address is preferred over the single file. A matching record with neither
        // does not end the search, and a later record with the same key can still answer.
        if (!record.file_package.isEmpty()) {
            return record.file_package;
        }
        if (!record.file.isEmpty()) {
            return record.file;
        }
    }
    return {};
}

QString ZVFileManager::musicCacheKeyForAddress(const QString& address) {
    // The text from the first "?v" on is cut before hashing, so song.mp3?v=1 and song.mp3?v=2
    // share one key and a new version number does not change the name that is looked for.
    const qsizetype version = address.indexOf(QStringLiteral("?v"));
    const QString bare = version < 0 ? address : address.left(version);
    return ZVString::MD5ForLower16Bate(bare);
}

static QString musicEntryFromFile(const QString& catalogueFile, const QString& fileName,
                                  bool wantName) {
    // The stem of the cached file is a hash, from which the address cannot be worked out. The
    // search therefore goes the other way: each record's address is hashed until one equals the
    // stem.
    const QString key = fileName.section(QLatin1Char('.'), 0, 0);
    for (const MaterialItemModel& record :
         MaterialItemModel::itemsOfCatalogue(peekCatalogue(catalogueFile))) {
        if (ZVFileManager::musicCacheKeyForAddress(record.file) == key) {
            return wantName ? record.name : record.file;
        }
    }
    return {};
}

QString ZVFileManager::findMusicNameFromFile(const QString& catalogueFile, const QString& fileName) const {
    return musicEntryFromFile(catalogueFile, fileName, true);
}

QString ZVFileManager::findMuiscPackageFromFile(const QString& catalogueFile, const QString& fileName) const {
    return musicEntryFromFile(catalogueFile, fileName, false);
}

QString ZVFileManager::findMusicEntry(const QString& musicPath, bool wantName) const {
    // A file that exists is answered with its own path, whatever wantName says, so a caller asking
    // for a name can receive a path. The catalogues are read only when the file is missing.
    if (QFileInfo::exists(musicPath)) {
        return musicPath;
    }
    const qsizetype slash = musicPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return {};
    }
    // Music has no folder per item: the catalogues are looked for in the same folder as the music
    // file, not one or two levels up as for the packages.
    const QString folder = musicPath.left(slash + 1);
    const QString fileName = musicPath.mid(slash + 1);
    for (const QString& file : plainFilesIn(folder)) {
        const QString answer = musicEntryFromFile(file, fileName, wantName);
        // A matching record whose wanted field is empty gives an empty answer too, and the search
        // then goes on with the next file.
        if (!answer.isEmpty()) {
            return answer;
        }
    }
    return {};
}

QString ZVFileManager::findMusicNameWithPath(const QString& musicPath) const {
    return findMusicEntry(musicPath, true);
}

QString ZVFileManager::findMuiscPackagePath(const QString& musicPath) const {
    return findMusicEntry(musicPath, false);
}

// ---- Local-media index ----

namespace {
// All background writes of the index share this one queue, which keeps them in the order they were
// requested, so the newest index is the one left on disk. It is created on first use.
zv::SerialQueue& localIndexQueue() {
    static zv::SerialQueue queue(QStringLiteral("local-index"));
    return queue;
}
// Counts writes that are queued or running. It goes up before a job is queued and down after its
// save has returned, so zero means that nothing is outstanding.
std::atomic<int> localIndexWrites{0};

// Nothing queued is the common case: no hop to the queue then.
void waitForLocalIndexWrites() {
    if (localIndexWrites.load() > 0) {
        // The empty job does no work; waiting for it means waiting for the writes queued ahead of
        // it.
        localIndexQueue().sync([] {});
    }
}
} // namespace

void ZVFileManager::saveLocalMaterialInBackground(zv::json::Json json) const {
    saveLocalMaterialInBackground([json = std::move(json)] { return json; });
}

void ZVFileManager::saveLocalMaterialInBackground(std::function<zv::json::Json()> make) const {
    // The folder is worked out on the calling thread, so the job writes to the place that was
    // current when it was requested. The job also uses this object, which must still exist when it
    // runs.
    const QString directory = netMaterialPath_ + QStringLiteral("/local");
    // The count is raised before the job is queued, so a read that follows at once on the same
    // thread sees the pending write and waits.
    ++localIndexWrites;
    localIndexQueue().async([this, make = std::move(make), directory] {
        // make() runs on the queue and not on the calling thread, which spares the caller the cost
        // of building the index. Whatever it captures must be usable from there.
        tellIfLocalIndexNotSaved(saveJsonData(make(), QStringLiteral("category.json"), directory));
        --localIndexWrites;
    });
}

bool ZVFileManager::saveLocalMaterial(const zv::json::Json& json) const {
    // Without this wait, an older index still in the queue could be written after this one and
    // replace it.
    waitForLocalIndexWrites();
    return tellIfLocalIndexNotSaved(
        saveJsonData(json, QStringLiteral("category.json"), netMaterialPath_ + QStringLiteral("/local")));
}

bool ZVFileManager::tellIfLocalIndexNotSaved(bool saved) const {
    // The flag is passed through unchanged, so both save paths can wrap their result in this call
    // and report a failure in the same way.
    if (!saved) {
        // The files imported since the last good index would be missing from the library next time.
        zv::notice::tellOnce(localizedString(QStringLiteral("LocalIndexNotSaved"))
                                 .arg(QDir::toNativeSeparators(netMaterialPath_ + QStringLiteral("/local/category.json"))));
    }
    return saved;
}

zv::json::Json ZVFileManager::readLocalMaterial() const {
    // Pending writes are finished first, so a reader gets the index that was last handed over and
    // not the file before it.
    waitForLocalIndexWrites();
    return readDictionaryFromJsonFile(netMaterialPath_ + QStringLiteral("/local/category.json"));
}

bool ZVFileManager::saveTempLocalMaterial(const zv::json::Json& json) const {
    // No wait is needed for the temporary index, because the background queue writes only
    // category.json.
    return saveJsonData(json, QStringLiteral("tempCategory.json"), netMaterialPath_ + QStringLiteral("/local"));
}

zv::json::Json ZVFileManager::readTempLocalMaterial() const {
    return readDictionaryFromJsonFile(netMaterialPath_ + QStringLiteral("/local/tempCategory.json"));
}

// ---- Local thumbnails ----

QString ZVFileManager::localPathHash(const QString& filePath) {
    const QByteArray digest = QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Md5);
    // Only the first 8 of the 16 digest bytes are used. They are read as big-endian, so the name
    // is the same on every machine: bytes 00 00 00 00 00 00 01 02 give the folder 258. The path's
    // text is hashed, not the file's content, so a moved file gets a new folder.
    return QString::number(qFromBigEndian<quint64>(digest.constData()));
}

QString ZVFileManager::saveThumbImageDataToLocal(const QByteArray& data, const QString& filePath,
                                                 const QString& imageType) const {
    // The image type comes from the caller and ends up in the path, so it is checked as part of
    // the complete file name.
    if (data.isEmpty() || filePath.isEmpty() || !isSafeFileName(QStringLiteral("thumb.") + imageType)) {
        return {};
    }
    const QString folder = netMaterialPath_ + QStringLiteral("/local/") + localPathHash(filePath);
    createDirectoryAtPath(folder);
    const QString path = folder + QStringLiteral("/thumb.") + imageType;
    // The result of creating the folder is not looked at; the outcome of the write decides whether
    // a path or an empty string is returned.
    return zv::writeFileAtomically(path, data) ? path : QString();
}

QString ZVFileManager::saveThumbImageToLocal(const QImage& image, const QString& filePath) const {
    // If encoding yields no bytes, the empty-data test in the called method turns that into an
    // empty path.
    return saveThumbImageDataToLocal(imageToJpegData(image), filePath, QStringLiteral("jpg"));
}

QString ZVFileManager::readThumbFromLocal(const QString& filePath) const {
    if (filePath.isEmpty()) {
        return {};
    }
    const QString folder = netMaterialPath_ + QStringLiteral("/local/") + localPathHash(filePath);
    // Unlike thumbOfFolder, this gives an empty string when there is no thumbnail. The overload
    // with a type relies on that to know when it has to make one.
    const QString entry = entryWithStem(folder, kThumbStem);
    return entry.isEmpty() ? QString() : folder + QLatin1Char('/') + entry;
}

QString ZVFileManager::storeLocalThumb(const QImage& image, const QString& filePath) const {
    // A reader or media helper that got no picture hands over a null image, which ends here before
    // anything is compressed or written.
    if (image.isNull() || image.width() == 0) {
        return {};
    }
    return saveThumbImageToLocal(compressOriginalImage(image), filePath);
}

QString ZVFileManager::readThumbFromLocal(const QString& filePath, int type) const {
    const QString cached = readThumbFromLocal(filePath);
    if (!cached.isEmpty()) {
        return cached;
    }
    switch (type) {
    case LocalThumbPicture: {
        QImageReader reader(filePath);
        // This must be set before read(): it applies the orientation stored in the picture,
        // without which a photo taken with a turned camera would get a sideways thumbnail.
        reader.setAutoTransform(true);
        const QString stored = storeLocalThumb(reader.read(), filePath);
        return stored.isEmpty() ? filePath : stored; // the picture serves as its own thumbnail
    }
    case LocalThumbAudio:
        // Audio and video have no fallback: if no image can be taken or stored, the result is
        // empty, as the media file cannot be shown as a picture.
        return storeLocalThumb(VEMediaHelper::artworkOfMedia(filePath), filePath);
    case LocalThumbVideo:
        return storeLocalThumb(VEMediaHelper::fullFrameOfMedia(filePath, 0), filePath);
    default:
        return {};
    }
}

bool ZVFileManager::isExistAudioBGImage() const {
    return QFileInfo::exists(audioBGImagePath_);
}

bool ZVFileManager::saveAudioBGImage(const QImage& image) const {
    // An existing background is kept and reported as success, so the image passed in then has no
    // effect.
    if (isExistAudioBGImage()) {
        return true;
    }
    const QByteArray jpeg = imageToJpegData(image);
    // Empty data is refused because isExistAudioBGImage only tests for the file: a zero-length one
    // would count as present and block later saves.
    return !jpeg.isEmpty() && zv::writeFileAtomically(audioBGImagePath_, jpeg);
}
