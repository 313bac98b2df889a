#pragma once

#include "data/ZVProjectModel.h"
#include "data/ZVTrackCategoryModel.h"
#include "platform/Dispatch.h"
#include "engine/include/rdve.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ZVTrackMaterialModel;
class ZVSubtitleBaseModel;
struct ZVProjectSnapshot;
using ZVTrackMaterialModelPtr = std::shared_ptr<ZVTrackMaterialModel>;

// The clips of the timeline's rows: the row index written in decimal ("0" is the first row) →
// the row's clip records in the row's order.
using ZVMaterialArrayDic = QHash<QString, std::vector<ZVTrackMaterialModelPtr>>;
// Progress of an open or archive run: the fraction done, 0 to 1.
using ZVProgressBlock = std::function<void(double)>;

// The kind of project frame: -1 take it from the project file, 0 16:9, 1 9:16, 2 4:3, 3 3:4, 4 1:1, 5 6:7.
enum AspectRationType : int {
    AspectRationTypeFromFile = -1,
    AspectRationType16_9 = 0,
    AspectRationType9_16 = 1,
    AspectRationType4_3 = 2,
    AspectRationType3_4 = 3,
    AspectRationType1_1 = 4,
    AspectRationType6_7 = 5,
};

// How an archive run ended. `missingFiles` lists the local media that could not be found; the
// archive is still written without them.
struct ZVArchiveResult {
    enum Status { Archived, Cancelled, Failed };
    Status status = Failed;
    QString error;
    QStringList missingFiles;
};

// The open project's state, one process-wide instance.
class ZVProjectManager {
public:
    static ZVProjectManager& sharedManager();

    // Raised by every setter of a clip's times and of a medium's or audio record's settings;
    // cleared by saves and archives. Copies of records put it back as they found it.
    bool isProjectChanged() const { return isProjectChanged_.load(std::memory_order_relaxed); }
    void setIsProjectChanged(bool changed) { isProjectChanged_.store(changed, std::memory_order_relaxed); }

    // Stores the kind, then its ratio value and text; an unknown kind keeps the previous value and text.
    void setAspectRationType(int type);
    int aspectRationType() const { return aspectRationType_; }
    double aspectRationValue() const { return aspectRationValue_; }
    void setAspectRationValue(double value) { aspectRationValue_ = value; }
    const QString& aspectRationString() const { return aspectRationString_; }
    void setAspectRationString(const QString& s) { aspectRationString_ = s; }

    ZVProjectManager() = default; // a fresh state (tests); everything else uses sharedManager()
    ZVProjectManager(const ZVProjectManager&) = delete;
    ZVProjectManager& operator=(const ZVProjectManager&) = delete;

    // ---- Project state ----

    qint64 materialCount() const { return materialCount_.load(); }
    void setMaterialCount(qint64 n) { materialCount_.store(n); }
    qint64 progressCount() const { return progressCount_.load(); }
    void setProgressCount(qint64 n) { progressCount_.store(n); }

    const ZVProjectModel& projectModel() const { return projectModel_; }
    void setProjectModel(const ZVProjectModel& model) { projectModel_ = model; }
    QString projectFile() const;
    void setProjectFile(const QString& path);
    bool isNewFile() const { return isNewFile_.load(); }
    void setIsNewFile(bool isNew) { isNewFile_.store(isNew); }
    const QString& archiveZipFile() const { return archiveZipFile_; }
    // Stores the chosen zip path and names the project file inside it; creates nothing.
    void setArchiveZipFile(const QString& path);
    const QString& archiveDirectory() const { return archiveDirectory_; }
    void setArchiveDirectory(const QString& path) { archiveDirectory_ = path; }
    const QString& archiveDocFile() const { return archiveDocFile_; }
    void setArchiveDocFile(const QString& path) { archiveDocFile_ = path; }

    // The rows and clips built by the last open.
    const std::vector<ZVTrackCategoryModel>& categoryArray() const { return categoryArray_; }
    void setCategoryArray(const std::vector<ZVTrackCategoryModel>& rows) { categoryArray_ = rows; }
    const ZVMaterialArrayDic& materialArrayDic() const { return materialArrayDic_; }
    void setMaterialArrayDic(const ZVMaterialArrayDic& dic) { materialArrayDic_ = dic; }

    // Written on the main thread, read by the running open or archive between materials.
    bool isCancelOpen() const { return isCancelOpen_.load(); }
    void setIsCancelOpen(bool cancel) { isCancelOpen_.store(cancel); }
    bool isCancelArchive() const { return isCancelArchive_.load(); }
    void setIsCancelArchive(bool cancel) { isCancelArchive_.store(cancel); }
    // How long a package download may receive nothing before it is given up.
    void setDownloadStallLimit(int ms) { downloadStallMs_ = ms; }

    // Timeline length and playhead in microseconds, set by the timeline before each save.
    qint64 totalTime() const { return totalTime_; }
    void setTotalTime(qint64 us) { totalTime_ = us; }
    qint64 seekTime() const { return seekTime_; }
    void setSeekTime(qint64 us) { seekTime_ = us; }

    // Reads a project file into projectModel and sets the aspect kind (-1: the file's). Builds
    // no rows. A missing, unreadable or corrupt file answers false with a message for the user
    // (lastOpenError) and leaves no project file named, so nothing is ever saved over it.
    bool openFile(const QString& path, int rationType);
    // Takes over what `read` opened (its file, model and aspect kind) as openFile would have read
    // it, so a file checked before it replaces the project on screen is read only once. False,
    // and nothing changed, when `read` holds no opened file.
    bool adoptOpenedFile(ZVProjectManager& read);
    const QString& lastOpenError() const { return lastOpenError_; }
    // The media the last initProjectData could not find (their clips are kept offline), to tell the user.
    const QStringList& missingMedia() const { return missingMedia_; }
    // Forgets the project file, the rows and clips read, the drafts and the engine's timeline.
    void clearProjectData();

    // ---- Reading (runs on a background queue) ----

    // Orders the tracks of projectModel, builds rows and clips into categoryArray and
    // materialArrayDic. A cancelled open leaves no project file named either: the partial
    // timeline is then a new, unsaved project and never replaces the opened file.
    void initProjectData(const ZVProgressBlock& progressBlock);
    void setupTrackData(const std::vector<ZVDocTimeLineModel>& tracks, const ZVProgressBlock& progressBlock);
    std::vector<ZVTrackMaterialModelPtr> transitionDocModelArray(std::vector<ZVDocMaterialModel>& records,
                                                                 quint64 trackType,
                                                                 const ZVProgressBlock& progressBlock);
    // `sizesAtFrameScale`: the file marks its font sizes as kept at a 1080-line picture's scale; without
    // it they are preview points and each text's size is taken from its box.
    static std::vector<std::shared_ptr<ZVSubtitleBaseModel>>
    transitionDocSbutitleModelArray(const std::vector<ZVDocTextModel>& records, bool sizesAtFrameScale);
    // The clip kind of a record whose MaterialType holds its row's TrackType.
    static quint64 switchTrackTypeToMaterialType(const ZVDocMaterialModel& record, const QString& netMaterialPath);
    // Downloads a package into the material's item folder (unpacking zips); returns when done,
    // failed, timed out or cancelled. True when the package arrived.
    bool downPackage(const QString& packageAddress, const QString& filePath);
    // Downloads the package when it is not on disk yet (a package that is its own file counts).
    void fetchMissingPackage(const QString& package, const QString& filePath);
    // Encodes the reversed copy; true when it was written. The destination must lie in the
    // reverse folder. `isCancelled` (polled) stops the encoder; a stopped encode leaves no file.
    // `started` receives the encoder before the encode begins, for polling its progress (the
    // handle goes stale when this returns; a stale handle's calls fail harmlessly).
    static bool reverseMaterialFile(const QString& sourcePath, const QString& reversePath,
                                    const std::function<bool()>& isCancelled = {},
                                    const std::function<void(RDVE_REVERSE)>& started = {});

    // ---- Archiving (runs on a background queue) ----

    // Packs the project and copies of its local media into archiveZipFile (the zipPath argument is
    // not used). The copies are made in a fresh temporary folder beside the zip, which is the only
    // folder deleted afterwards. Progress runs 0 to 0.5 over the materials, 0.5 to 1 over the zip.
    // A cancel or a failure leaves no zip; the unsaved-changes flag is cleared only by a whole archive.
    // The caller clears isCancelArchive before it starts the run, so that a cancel made before the
    // run got going still counts.
    ZVArchiveResult archiveDocToZipFile(const QString& zipPath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                                        const ZVMaterialArrayDic& materialViewDic,
                                        const ZVProgressBlock& progressBlock);
    // The name of a local file's copy in the archive: first name part + "_" + the path's stable digest
    // + "." + the last name part; the cover's copy ends in ".png" instead.
    static QString archiveCopyName(const QString& filePath);
    static QString archiveCoverName(const QString& filePath);

    // ---- Writing ----

    // Autosave: names a new project's file (save folder + time stamp), then writes it. The previous
    // time-stamped file goes only after the new one is safely written.
    bool saveDocToDraftWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                 const ZVMaterialArrayDic& materialViewDic);
    // Writes the project at the path through a temporary file and a rename; false on failure
    // (the file there stays as it was).
    bool saveDocToFile(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                       const ZVMaterialArrayDic& materialViewDic);
    // Save as: writes, and only on success the project is that file from now on (no longer new);
    // a failed write leaves the project's file, name and kind as they were.
    bool saveDocAsFile(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                       const ZVMaterialArrayDic& materialViewDic);
    // Why the last save or autosave failed, as one sentence naming the file ("" after a success);
    // the last good file stays as it was.
    QString lastSaveError() const;
    // The same without the sentence's "could not be saved": the file and the reason, for messages
    // that say so themselves.
    QString lastSaveCause() const;

    // ---- Writing in the background ----
    // The records are copied on the calling (main) thread; the file's model and text are made
    // and written on one background queue, in order, so a second save waits for the first. `done`
    // runs on the main thread when the write has landed: true, or false with lastSaveError.
    using ZVSaveDone = std::function<void(bool written)>;
    // The autosave as saveDocToDraftWithArray does it.
    void saveDocToDraftInBackground(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                    const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done = {});
    // Save: writes the project file; the unsaved-changes flag drops now and comes back if the write fails.
    void saveDocToFileInBackground(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                                   const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done = {});
    // Save as in the background: the project becomes the file only once it is written whole.
    void saveDocAsFileInBackground(const QString& filePath, const std::vector<ZVTrackCategoryModel>& categoryArray,
                                   const ZVMaterialArrayDic& materialViewDic, ZVSaveDone done = {});
    // Waits until every save queued so far has been written (their `done` still comes on the main queue).
    void waitForSaves();

    // At start: removes what editors that are gone left behind and nothing needs. A draft is
    // removed only when a killed autosave had written its successor but not yet removed it, and
    // the user neither lists it among recent projects nor saved it since; every draft a run
    // ended with stays (it is the project's only copy). The editor's own temporaries (atomic
    // writes, archive and export work) older than `staleAfterSecs` whose process is gone go too,
    // in the draft folders, the recent projects' folders and the noted work folders. The drafts
    // removed.
    static QStringList cleanStaleDrafts(qint64 staleAfterSecs = 60);
    // The list of autosave drafts each process made ("<pid>\t<path>\t<draft it replaced>" lines).
    static QString draftLedgerPath();
    // Folders outside the draft folders where archives and exports make their temporaries, so a
    // start after a crash finds their leftovers (one folder a line).
    static QString workFolderListPath();
    static void noteWorkFolder(const QString& folder);

    // The root record the writer stores for a file in `targetFolder` (relative paths a clip was read
    // with stay relative while they still name its file from there; none without a folder). Reads
    // nothing but its arguments and the project's settings, so a snapshot can be written anywhere.
    ZVProjectModel projectModelWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                         const ZVMaterialArrayDic& materialViewDic, const QString& targetFolder = {});
    std::vector<ZVDocMaterialModel> transitionModelArray(const std::vector<ZVTrackMaterialModelPtr>& clips,
                                                         quint64 lineType, const ZVProgressBlock& progressBlock,
                                                         const QString& targetFolder = {});
    static std::vector<ZVDocTextModel>
    transitionSubtitleModelArray(const std::vector<std::shared_ptr<ZVSubtitleBaseModel>>& pieces);

private:
    // The timeline's records copied on the calling (main) thread: cheap, so the save queue can make
    // the file's model from it while the records go on changing.
    std::shared_ptr<ZVProjectSnapshot> snapshotWithArray(const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                         const ZVMaterialArrayDic& materialViewDic);
    // The file's model of a snapshot, on any thread; the snapshot's clips are used up.
    static ZVProjectModel modelFromSnapshot(ZVProjectSnapshot& snapshot, const QString& targetFolder);
    // The second half of an autosave: picks the file, writes the text, keeps the draft ledger.
    // Drops the write (false, *dropped) when another project was named since `generation`.
    bool writeDraft(const ZVProjectModel& root, quint64 generation, bool* dropped);
    // Writes root to filePath; on failure `reason` says what went wrong (the file is not named).
    bool writeModel(const QString& filePath, const ZVProjectModel& root, QString* reason);
    void noteSaveResult(bool written, const QString& filePath, const QString& reason);
    // Names the written file as the project's, unless another project was named since `generation`.
    void adoptSavedFile(const QString& filePath, quint64 generation);
    // The folder the next draft is written in, which relative paths are kept against.
    QString draftFolder() const;
    // Whether the next draft of the project in `projectFile` is written under a fresh name.
    bool draftTakesNewName(const QString& projectFile) const;
    quint64 fileGeneration() const {
        std::lock_guard lock(fileMutex_);
        return fileGeneration_;
    }

    std::atomic<bool> isProjectChanged_{false};
    int aspectRationType_ = 0;
    double aspectRationValue_ = 0;
    QString aspectRationString_;

    std::atomic<qint64> materialCount_{0};
    std::atomic<qint64> progressCount_{0};
    ZVProjectModel projectModel_;
    mutable std::mutex fileMutex_; // projectFile is read by the autosave and the reader's queue
    QString projectFile_;
    // Moves whenever the project file is named from outside the autosave (open, save as, clear):
    // a snapshot queued for the previous project must not land in the next one.
    quint64 fileGeneration_ = 0;
    // The time-stamped file the autosave itself made: the only file it may delete.
    QString autosaveOwnedFile_;
    std::atomic<bool> isNewFile_{false};
    QString archiveZipFile_;
    QString archiveDirectory_;
    QString archiveDocFile_;
    std::vector<ZVTrackCategoryModel> categoryArray_;
    ZVMaterialArrayDic materialArrayDic_;
    std::atomic<bool> isCancelOpen_{false};
    std::atomic<bool> isCancelArchive_{false};
    int downloadStallMs_ = 30000;
    qint64 totalTime_ = 0;
    qint64 seekTime_ = 0;
    QString lastOpenError_;
    QStringList missingMedia_;
    // Under fileMutex_, written by the save queue: the file of the last failed save and why.
    QString lastSaveFile_;
    QString lastSaveReason_;
    // One open at a time: a cancelled rebuild may still run when the next file is opened.
    std::recursive_mutex openMutex_;
    // Probe results of the running open, by path: a project names the same media many times.
    QHash<QString, ZVTrackMaterialModelPtr> openProbes_;
    // Last, so that it is destroyed first: a save still queued lands before the state it uses goes.
    zv::SerialQueue saveQueue_{QStringLiteral("project-save")};
};

// Saves the unsaved-changes flag and puts it back when the scope ends (copies must not mark the project changed).
class ZVProjectChangedGuard {
public:
    ZVProjectChangedGuard() : saved_(ZVProjectManager::sharedManager().isProjectChanged()) {}
    ~ZVProjectChangedGuard() { ZVProjectManager::sharedManager().setIsProjectChanged(saved_); }
    ZVProjectChangedGuard(const ZVProjectChangedGuard&) = delete;
    ZVProjectChangedGuard& operator=(const ZVProjectChangedGuard&) = delete;

private:
    bool saved_;
};

// Marks the open project changed (the record setters call this after storing).
inline void ZVMarkProjectChanged() {
    ZVProjectManager::sharedManager().setIsProjectChanged(true);
}
