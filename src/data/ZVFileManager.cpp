/*
 * Lays out a folder tree under one caches root and does the file work around it: JSON documents,
 * thumbnails, media searches and clean-up after earlier runs. The constructor sets the paths, and
 * the other methods only read them, so an instance does not change once built. JSON is read
 * through readJsonOfKind and saved through the path form of saveJsonData, which the folder form
 * calls after its own checks. Clean-up has two separate parts: caption pictures are judged by the
 * process id in their folder's name, writers' temporaries by their age.
 */
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"

#include "data/EMBookmark.h"
#include "data/MediaExtensions.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Built once, on the first look-up. Entries are lower case, so a caller must lower the extension
// before asking.
const QSet<QString>& mediaExtensionSet() {
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const QString& e : zv::media::mediaExtensions().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            s.insert(e.toLower());
        }
        return s;
    }();
    return set;
}

} // namespace

ZVFileManager& ZVFileManager::sharedManager() {
    static ZVFileManager shared(zv::Paths::cachesRoot());
    return shared;
}

// cleanPath drops a trailing separator, so the joins below never produce a double "/". A folder
// that cannot be made does not stop construction; its path is set all the same.
ZVFileManager::ZVFileManager(const QString& cachesMainPath) {
    // Order matters: the audio picture lives under NetMaterial and the speech folders under TextToAudio.
    cachesMainPath_ = QDir::cleanPath(cachesMainPath);
    const auto folder = [this](const QString& parent, const char* name) {
        const QString path = parent + QLatin1Char('/') + QLatin1String(name);
        createDirectoryAtPath(path); // a failure leaves the path for its owner to retry
        return path;
    };
    draftPath_ = folder(cachesMainPath_, "Draft");
    recentlyPath_ = folder(cachesMainPath_, "Recently");
    projectConverPath_ = folder(cachesMainPath_, "ProjectConver");
    subtitleStylePath_ = folder(cachesMainPath_, "SubtitleStyle");
    subtitlesImagePath_ = folder(cachesMainPath_, "SubtitlesImage");
    // The field is assigned twice: first the shared parent, then this process's own folder inside
    // it, for example "SubtitlesImage/4312". removeCaptionPicturesOfEndedRuns relies on this
    // shape, both to find the parent and to read the other folders' names as process ids.
    subtitlesImagePath_ = folder(subtitlesImagePath_, QByteArray::number(QCoreApplication::applicationPid()).constData());
    netMaterialPath_ = folder(cachesMainPath_, "NetMaterial");
    // Only the "local" folder is made here. The picture itself may not exist yet, so its path says
    // nothing about its presence.
    audioBGImagePath_ = folder(netMaterialPath_, "local") + QStringLiteral("/audioBackground.jpg");
    freezeFramePath_ = folder(cachesMainPath_, "FreezeFrame");
    runBackwardVideoPath_ = folder(cachesMainPath_, "ReverseTmpDir");
    textToAudioPath_ = folder(cachesMainPath_, "TextToAudio");
    ttsTempAudioDirectory_ = folder(textToAudioPath_, "TempAudio");
    ttsBGMusicDirectory_ = folder(textToAudioPath_, "BackgroundMusic");
    ttsLocalMusicPath_ = textToAudioPath_ + QStringLiteral("/LocalMusic.json");
    audioToTextPath_ = folder(cachesMainPath_, "AudioToTextPath");
    recordOutputDirectory_ = folder(cachesMainPath_, "Record");
}

const QString& ZVFileManager::mediaExtensionList() {
    return zv::media::mediaExtensions();
}

// An existing folder has its bookmark renewed, while one made by this call gets none until a later
// call finds it there. An empty path is refused first.
bool ZVFileManager::createDirectoryAtPath(const QString& path) const {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(path);
        return true;
    }
    // mkpath fails when a file stands at the path, which leaves that file alone.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// How the user knows a file of the cache tree by its name.
static QString ownFileWords(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    if (name == QLatin1String("LocalMusic.json")) {
        return localizedString(QStringLiteral("OwnFileMusicList"));
    }
    if (name == QLatin1String("StyleList.json")) {
        return localizedString(QStringLiteral("OwnFileStylePresets"));
    }
    if (name == QLatin1String("recentlyConver.json")) {
        return localizedString(QStringLiteral("OwnFileRecentCovers"));
    }
    // The file name alone is not enough here: a category.json in a folder other than "local" falls
    // through to the catalogue wording at the end.
    if (folder == QLatin1String("local") && name == QLatin1String("category.json")) {
        return localizedString(QStringLiteral("OwnFileLocalIndex"));
    }
    if (folder == QLatin1String("local") && name == QLatin1String("tempCategory.json")) {
        return localizedString(QStringLiteral("OwnFileImportIndex"));
    }
    return localizedString(QStringLiteral("OwnFileCatalogue"));
}

// Shared by the object and array readers, which differ only in the root kind they ask for. The
// problem text is overwritten on every read, so a message from an earlier call does not linger in
// the caller's string.
static zv::json::Json readJsonOfKind(const QString& path, bool wantObject, QString* problem) {
    zv::json::Json value;
    const zv::OwnFileRead read = zv::json::readOwnFile(
        path, ownFileWords(path), wantObject ? zv::json::Root::Object : zv::json::Root::Array, &value);
    if (problem) {
        *problem = read.problem;
    }
    if (read.state == zv::OwnFileState::SetAside && read.salvaged) {
        // What was read goes back under the file's name at once: a reader that only shows the file
        // would otherwise leave the next one nothing, and its write a list of one entry.
        zv::json::writeFile(path, value, 4);
    }
    return value;
}

int ZVFileManager::removeCaptionPicturesOfEndedRuns() const {
    // The field names this run's own folder, so its parent is the folder holding those of all
    // runs.
    const QDir all(QFileInfo(subtitlesImagePath_).absolutePath());
    int removed = 0;
    for (const QFileInfo& entry : all.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.fileName().toLongLong(&isPid);
        // A link to a folder is not treated as a run's folder, so nothing is deleted through it.
        if (entry.isDir() && !entry.isSymLink()) {
            // A folder stays if its name is not a number, if it is this run's own, or if a process
            // with that id is running. The system may give an old id to an unrelated process; the
            // folder is then kept until a later call finds the id free.
            if (!isPid || pid == QCoreApplication::applicationPid() || zv::isProcessRunning(pid)) {
                continue;
            }
            // Files are counted before the removal, because removeRecursively reports only success
            // or failure. A folder removed only in part adds nothing to the total.
            QDirIterator files(entry.filePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            int count = 0;
            for (; files.hasNext(); files.next()) {
                ++count;
            }
            if (QDir(entry.filePath()).removeRecursively()) {
                removed += count;
            }
        } else if (entry.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 && QFile::remove(entry.filePath())) {
            ++removed; // a picture of a release that kept them all in one folder
        }
    }
    return removed;
}

// The list is made afresh on each call, since items unpacked into the material cache add folders.
// This run's caption picture folder is not in it; removeCaptionPicturesOfEndedRuns deals with
// those folders whole.
QStringList ZVFileManager::writerFolders() const {
    QStringList folders{draftPath_,          recentlyPath_,          projectConverPath_,   subtitleStylePath_,
                        freezeFramePath_,    runBackwardVideoPath_,  textToAudioPath_,     ttsTempAudioDirectory_,
                        ttsBGMusicDirectory_, audioToTextPath_,      recordOutputDirectory_};
    // Category, item, the item's unpacked folder and what the package holds, whose folders may nest
    // as deep as the package's author liked (the unpacker leaves its temporary beside each file);
    // local/<hash>.
    folders += zv::foldersBelow(netMaterialPath_, std::numeric_limits<int>::max());
    return folders;
}

int ZVFileManager::removeWriterLeftovers(qint64 staleAfterSecs) const {
    int removed = 0;
    for (const QString& folder : writerFolders()) {
        removed += zv::removeStaleTemporaries(folder, staleAfterSecs);
    }
    return removed;
}

zv::json::Json ZVFileManager::readDictionaryFromJsonFile(const QString& path, QString* problem) const {
    return readJsonOfKind(path, true, problem);
}

zv::json::Json ZVFileManager::readArrayFromJsonFile(const QString& path, QString* problem) const {
    return readJsonOfKind(path, false, problem);
}

// A null or discarded value is refused so that a failed parse cannot replace a good file. An empty
// object or array is neither, and is written.
bool ZVFileManager::saveJsonData(const zv::json::Json& json, const QString& filePath, bool waitForDisk) const {
    if (filePath.isEmpty() || json.is_null() || json.is_discarded()) {
        return false;
    }
    // Like an output stream, the write needs its folder; the rename keeps the old file whole on failure.
    if (!QFileInfo(QFileInfo(filePath).absolutePath()).isDir() || QFileInfo(filePath).isDir()) {
        return false;
    }
    return zv::json::writeFile(filePath, json, 4, waitForDisk);
}

bool ZVFileManager::saveJsonData(const zv::json::Json& json, const QString& fileName, const QString& directory,
                                 bool waitForDisk) const {
    // The name is checked before the folder is made, so a refused name leaves no new folder
    // behind.
    if (!isSafeFileName(fileName) || !createDirectoryAtPath(directory)) {
        return false;
    }
    return saveJsonData(json, directory + QLatin1Char('/') + fileName, waitForDisk);
}

bool ZVFileManager::removeFileWithType(const QString& type, const QString& directory) const {
    // Dots are dropped so that ".mp3" and "mp3" ask for the same files.
    const QString wanted = QString(type).remove(QLatin1Char('.'));
    const QFileInfo folder(directory);
    if (directory.isEmpty() || !folder.exists() || !folder.isDir()) {
        return false;
    }
    const QDir dir(directory);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo entry(dir.filePath(name));
        // The System filter also lists links whose target is gone; exists() is false for them, so
        // they are passed over like folders.
        if (!entry.exists() || entry.isDir()) {
            continue;
        }
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name without a dot counts as its own extension: a file called just "mp3" is removed
        // when the type is "mp3". With several dots only the last part counts, so "a.b.mp3" gives
        // "mp3".
        const QString extension = dot < 0 ? name : name.mid(dot + 1);
        if (extension.compare(wanted, Qt::CaseInsensitive) == 0) {
            QFile::remove(entry.filePath());
        }
    }
    // True means the folder was there to look through, not that a file matched or was removed.
    return true;
}

// Decides by the first byte alone, except for WebP, and does not check that the rest decodes.
QString ZVFileManager::typeForImageData(const QByteArray& data) {
    if (data.isEmpty()) {
        return {};
    }
    // The cast matters where char is signed: 0x89 and 0xFF would otherwise be negative and match
    // no case.
    switch (static_cast<unsigned char>(data.at(0))) {
    case 0x47:
        return QStringLiteral("gif");
    case 0x49:
    case 0x4D:
        return QStringLiteral("tiff");
    case 0x89:
        return QStringLiteral("png");
    case 0xFF:
        return QStringLiteral("jpeg");
    case 0x52:
        // Other RIFF containers, such as WAV, begin with the same four bytes, so the form name at
        // offset 8 must be checked too. That needs at least 12 bytes.
        if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") {
            return QStringLiteral("webp");
        }
        return {};
    default:
        return {};
    }
}

QImage ZVFileManager::compressOriginalImage(const QImage& image) {
    const double w = image.width();
    const double h = image.height();
    if (image.isNull() || (w < 100 && h < 100)) {
        return image;
    }
    // The longer side becomes 100 and the other follows in proportion: 1920 x 1080 gives 100 x
    // 56.25, rounded to 100 x 56. The longer side is at least 100 by now, so a picture is never
    // enlarged.
    const double newW = h >= w ? 100.0 / h * w : 100.0;
    const double newH = h >= w ? 100.0 : h * 100.0 / w;
    // A very flat picture would round to nothing: 5000 x 10 gives a height of 0.2. The minimum of
    // 1 keeps the size valid, as scaling to an empty size yields a null image.
    const QSize size(qMax(1, qRound(newW)), qMax(1, qRound(newH)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray ZVFileManager::imageToJpegData(const QImage& image, int quality) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100)); // 0: the smallest file the encoder makes
    // A failed write may leave part of a picture in the buffer, so an empty array is returned
    // instead of those bytes.
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

QString ZVFileManager::saveThumbImage(const QImage& image, const QString& directory, const QString& fileName,
                                      int quality) const {
    const QByteArray jpeg = imageToJpegData(image, quality);
    // The result is not needed: without the folder the write below fails and the caller gets an
    // empty path.
    createDirectoryAtPath(directory);
    const QString path = directory + QLatin1Char('/') + fileName + QStringLiteral(".jpg");
    // The name is tested before the write, and the order of the conditions ensures that a name
    // with separators never reaches the disk.
    if (jpeg.isEmpty() || !isSafeFileName(fileName + QStringLiteral(".jpg")) || !zv::writeFileAtomically(path, jpeg)) {
        return {};
    }
    return path;
}

bool ZVFileManager::isMediaFileName(const QString& fileName) {
    const QStringList parts = fileName.split(QLatin1Char('.'));
    // At least one dot and an extension of two or more characters are required, so "clip" and
    // "clip.a" are refused before the look-up.
    if (parts.size() < 2 || parts.last().size() <= 1) {
        return false;
    }
    return mediaExtensionSet().contains(parts.last().toLower());
}

QStringList ZVFileManager::findFilesInDirectorys(const QStringList& paths) const {
    // Every file found is bookmarked: the settings file is written once for the whole search.
    zv::UserDefaults::Batch batch(EMBookmark::defaultShareBookmark().defaults());
    QStringList found;
    // Results follow the order of the given paths. Visited folders are remembered only within one
    // findFilesInPath call, so overlapping paths list their shared files once for each path.
    for (const QString& path : paths) {
        found += findFilesInPath(path);
    }
    return found;
}

QStringList ZVFileManager::findFilesInPath(const QString& path) const {
    QStringList found;
    QSet<QString> visited;
    // The path the user chose is searched even when it is a link; links met inside are not followed.
    std::function<void(const QString&, bool)> walk = [&](const QString& current, bool chosen) {
        const QFileInfo info(current);
        if (!info.exists()) {
            return;
        }
        if (info.isDir()) {
            if (info.isSymLink() && !chosen) {
                return;
            }
            // The canonical path has its links resolved, so a folder reached by two routes has one
            // key and is searched once. It is empty when the folder has vanished since the check
            // above.
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty() || visited.contains(canonical)) {
                return;
            }
            visited.insert(canonical);
            const QDir dir(current);
            const QStringList names =
                dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
            for (const QString& name : names) {
                walk(current + QLatin1Char('/') + name, false);
            }
            return;
        }
        // A link to a file gets this far, unlike a link to a folder, and is judged by the link's
        // own name. The path stored is the one walked, not the canonical one.
        if (isMediaFileName(info.fileName())) {
            EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(current);
            found.append(current);
        }
    };
    walk(path, true);
    return found;
}

bool ZVFileManager::isExistRunBackwardVideo(const QString& path) const {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Both separators are refused on every platform. Dots are refused only as the whole name, so
// "a..b" passes. A null character would end the path early in system calls that take C strings.
bool ZVFileManager::isSafeFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
