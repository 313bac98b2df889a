#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The application's cache folder tree and the file helpers its owners share: whole-file
// JSON, folder creation, picture sniffing and thumbnails, the media search of chosen folders,
// the downloaded-material cache and the local-media index with its thumbnails.
// Paths are absolute, without a trailing "/". Every call is safe on any thread.
class ZVFileManager {
public:
    // The process-wide instance, rooted at the user's caches folder; its folders are made on the first call.
    static ZVFileManager& sharedManager();

    // An instance rooted elsewhere (tests); makes its folders like the shared one.
    explicit ZVFileManager(const QString& cachesMainPath);

    const QString& cachesMainPath() const { return cachesMainPath_; }
    const QString& draftPath() const { return draftPath_; }
    const QString& recentlyPath() const { return recentlyPath_; }
    const QString& projectConverPath() const { return projectConverPath_; }
    const QString& subtitleStylePath() const { return subtitleStylePath_; }
    // This run's own folder of caption pictures ("SubtitlesImage/<process id>"): pictures are made
    // again whenever a project is opened, so those of ended runs are only debris
    // (removeCaptionPicturesOfEndedRuns).
    const QString& subtitlesImagePath() const { return subtitlesImagePath_; }
    // Removes the caption pictures of runs that ended (and loose ones of older releases); how many
    // files went.
    int removeCaptionPicturesOfEndedRuns() const;
    // Every folder of the tree its writers leave temporaries in when they are cut off: the recent list
    // and covers, presets, speech work and music, extracts, recordings, reversed copies, freeze
    // frames, and the downloaded-material cache down to unpacked items and local thumbnails.
    QStringList writerFolders() const;
    // Removes what writers of ended runs left in those folders (only the editor's own temporary
    // names, and only older than `staleAfterSecs`); how many went. Walks the whole material cache:
    // run it off the main thread.
    int removeWriterLeftovers(qint64 staleAfterSecs) const;
    const QString& netMaterialPath() const { return netMaterialPath_; }
    const QString& audioBGImagePath() const { return audioBGImagePath_; }
    const QString& freezeFramePath() const { return freezeFramePath_; }
    const QString& runBackwardVideoPath() const { return runBackwardVideoPath_; }
    const QString& textToAudioPath() const { return textToAudioPath_; }
    const QString& ttsBGMusicDirectory() const { return ttsBGMusicDirectory_; }
    const QString& ttsTempAudioDirectory() const { return ttsTempAudioDirectory_; }
    const QString& ttsLocalMusicPath() const { return ttsLocalMusicPath_; }
    const QString& audioToTextPath() const { return audioToTextPath_; }
    const QString& recordOutputDirectory() const { return recordOutputDirectory_; }

    // The extensions a media search (and the library's open panel) accepts, comma-separated.
    static const QString& mediaExtensionList();

    // ---- File helpers ----

    // True when a folder stands at the path afterwards. An existing folder gets its bookmark renewed.
    bool createDirectoryAtPath(const QString& path) const;
    // A new object (array) holding the file's top level; empty when the file is missing. Callers write
    // back what they read, so every such file goes through zv::json::readOwnFile: one that is there
    // but does not read whole (cut short, of the other kind, not UTF-8, nested too deeply, empty) is
    // moved aside as "<path>.bad" and the user told once; what could still be read of it (the part
    // before a cut, the content of a UTF-16 text) is returned. A file that cannot be read at all
    // (closed to us, not a regular file) stays in place and is not written over in this run.
    // `problem` (when given) is what the user was told; empty when the file read or was missing.
    zv::json::Json readDictionaryFromJsonFile(const QString& path, QString* problem = nullptr) const;
    zv::json::Json readArrayFromJsonFile(const QString& path, QString* problem = nullptr) const;
    // Pretty-printed, through a temporary file and a rename. False for an empty path, a null value
    // or a missing folder.
    bool saveJsonData(const zv::json::Json& json, const QString& filePath, bool waitForDisk = true) const;
    // Creates the folder first; the name must be a plain file name.
    bool saveJsonData(const zv::json::Json& json, const QString& fileName, const QString& directory,
                      bool waitForDisk = true) const;
    // Removes the plain files directly in the folder whose extension is `type` (dots ignored, any case).
    // False when the folder is missing.
    bool removeFileWithType(const QString& type, const QString& directory) const;
    // "gif", "tiff", "png", "jpeg", "webp", or "" when the bytes are none of these.
    static QString typeForImageData(const QByteArray& data);
    // The picture itself when both sides are under 100, else a copy whose longer side is 100.
    static QImage compressOriginalImage(const QImage& image);
    // JPEG bytes (quality 0 to 100; 0, the default, is the encoder's smallest size); empty for a null
    // picture.
    static QByteArray imageToJpegData(const QImage& image, int quality = 0);
    // Writes directory/fileName.jpg; the written path, or "" on failure.
    QString saveThumbImage(const QImage& image, const QString& directory, const QString& fileName,
                           int quality = 0) const;
    // The media files among the paths and below the folders among them, in order. Nested folder
    // links are not followed and no folder is searched twice, so link loops end.
    QStringList findFilesInDirectorys(const QStringList& paths) const;
    QStringList findFilesInPath(const QString& path) const;
    // Whether the file has a media extension (whole extension, any case).
    static bool isMediaFileName(const QString& fileName);
    bool isExistRunBackwardVideo(const QString& path) const;

    // ---- Downloaded-material cache (NetMaterial/category/item) ----
    // Category, item and file names must be plain names: one that could leave its folder
    // ("..", separators) is refused (false, "" or none).

    bool saveMaterialCategory(const QString& category, const zv::json::Json& json, const QString& fileName) const;
    zv::json::Json readCategoryItems(const QString& category, const QString& fileName) const;
    bool saveCategoryUpdateTime(const QString& category, const zv::json::Json& json) const;
    zv::json::Json readCategoryUpdateTime(const QString& category) const;

    // Stores the item's thumbnail as "thumb." + its sniffed kind.
    bool saveMaterialItemImageData(const QString& item, const QString& category, const QByteArray& imageData) const;
    // The thumbnail's path (item folder + "/thumb" when none is stored yet).
    QString readMaterialItemImage(const QString& item, const QString& category) const;
    // Stores {"update_time": time}; without a time, the current Unix time in whole seconds.
    bool saveMaterialItemUpdateTime(const QString& item, const QString& category,
                                    const std::optional<QString>& updateTime = std::nullopt) const;
    // The stored update time; none when the file or the member is missing.
    std::optional<QString> readMaterialItem(const QString& item, const QString& category) const;
    // Removes the unpacked folder and then the package; true when both went.
    bool removeMaterialItem(const QString& item, const QString& category) const;
    bool isExistMaterialItem(const QString& item, const QString& category) const;
    // The file to use for the library kind (suffix order decides), or "".
    QString getMaterialItemFilePath(const QString& item, const QString& category, int materialType) const;
    // The thumbnail path of a downloaded material's file.
    QString readThumbImageOfMaterial(const QString& materialFilePath) const;

    // ---- Package look-ups for materials a project names but the disk lacks ----

    QString findFilePackagePath(const QString& materialPath, bool isReturnFilePath) const;
    QString findPackagePathFromFile(const QString& catalogueFile, const QString& itemName) const;
    QString findMusicNameWithPath(const QString& musicPath) const;
    QString findMusicNameFromFile(const QString& catalogueFile, const QString& fileName) const;
    QString findMuiscPackagePath(const QString& musicPath) const;
    QString findMuiscPackageFromFile(const QString& catalogueFile, const QString& fileName) const;
    // The cached name of downloaded music: 16 hex digits of the MD5 of its address before "?v".
    static QString musicCacheKeyForAddress(const QString& address);

    // ---- Local-media index and thumbnails (NetMaterial/local) ----

    bool saveLocalMaterial(const zv::json::Json& json) const;
    // Writes the index on a background queue (a large library's index takes tens of milliseconds
    // to write); saveLocalMaterial and readLocalMaterial wait for queued writes first.
    void saveLocalMaterialInBackground(zv::json::Json json) const;
    // As above, the document made by `make` on the queue (joining a large index costs the main
    // thread nothing then).
    void saveLocalMaterialInBackground(std::function<zv::json::Json()> make) const;
    zv::json::Json readLocalMaterial() const;
    bool saveTempLocalMaterial(const zv::json::Json& json) const;
    zv::json::Json readTempLocalMaterial() const;

    enum LocalThumbKind { LocalThumbPicture = 0, LocalThumbAudio = 1, LocalThumbVideo = 2 };
    // The stable hash folder name of a local file's thumbnails.
    static QString localPathHash(const QString& filePath);
    QString readThumbFromLocal(const QString& filePath) const;
    // The cached thumbnail, else one made now by kind; "" when none can be made
    // (a picture that cannot be shrunk or stored serves as its own thumbnail).
    QString readThumbFromLocal(const QString& filePath, int type) const;
    QString saveThumbImageToLocal(const QImage& image, const QString& filePath) const;
    QString saveThumbImageDataToLocal(const QByteArray& data, const QString& filePath, const QString& imageType) const;

    bool isExistAudioBGImage() const;
    // Writes the picture only when none is stored yet; true when a picture is there afterwards.
    bool saveAudioBGImage(const QImage& image) const;

    // A name from a catalogue or a download that stays inside the folder it is joined to.
    static bool isSafeFileName(const QString& name);

private:
    // Tells the user when the local-media index could not be written; `saved` back.
    bool tellIfLocalIndexNotSaved(bool saved) const;
    QString categoryFolder(const QString& category) const;
    QString itemFolder(const QString& item, const QString& category) const;
    QString storeLocalThumb(const QImage& image, const QString& filePath) const;
    QString findMusicEntry(const QString& musicPath, bool wantName) const;

    QString cachesMainPath_;
    QString draftPath_;
    QString recentlyPath_;
    QString projectConverPath_;
    QString subtitleStylePath_;
    QString subtitlesImagePath_;
    QString netMaterialPath_;
    QString audioBGImagePath_;
    QString freezeFramePath_;
    QString runBackwardVideoPath_;
    QString textToAudioPath_;
    QString ttsBGMusicDirectory_;
    QString ttsTempAudioDirectory_;
    QString ttsLocalMusicPath_;
    QString audioToTextPath_;
    QString recordOutputDirectory_;
};
