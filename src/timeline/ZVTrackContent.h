#pragma once

#include "data/MaterialItemModel.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackContentDelegate.h"
#include "timeline/ZVTrackContentItem.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoModel.h"
#include "timeline/ZVTrackZoomView.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QTimer;
class QMimeData;
class ZVUndoEditSubtitleModel;
class ZVFlippedView;
class ZVGraphicMenu;
class ZVTrackContentMenu;
class ZVTrackCanvasView;
class ZVTrackScrollView;
class ZVTrackLayerView;
class ZVTrackTransitionView;
namespace zv {
class Timer;
}

// The clip map: row index written in decimal ("0" the main track) → that row's clip cells. One object
// shared with its readers (the preview, the application), who see every later change.
using ZVTrackMaterialViewArray = QList<ZVTrackMaterialView*>;
using ZVMaterialViewDic = QHash<QString, ZVTrackMaterialViewArray>;
using ZVMaterialViewDicPtr = std::shared_ptr<ZVMaterialViewDic>;
Q_DECLARE_METATYPE(ZVMaterialViewDicPtr)

// The timeline: its rows, the clip cells on them, the playhead, the end and the scale, with the
// scrolled view that shows them. The model side (rows, placement, packing, gap search, playhead
// rules, undo dispatch) works without the widget ever being shown. Main thread only.
class ZVTrackContent : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackContent(QWidget* parent = nullptr);
    ~ZVTrackContent() override;

    ZVTrackContentDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVTrackContentDelegate* delegate) { mDelegate_ = delegate; }

    // ---- Rows ----
    const QList<ZVTrackCategoryModel>& dataSourceArray() const { return dataSourceArray_; }
    // Stores the rows and rebuilds the row views (an empty list leaves the old views); the clip map
    // is the caller's to clear or rebuild.
    void setDataSourceArray(const QList<ZVTrackCategoryModel>& rows);
    const QList<ZVTrackContentItem*>& contentItemArray() const { return contentItemArray_; }
    // Inserts a row below the rows of its type (a transition row is refused).
    void addContent(const ZVTrackCategoryModel& row);
    void addContent(const ZVTrackCategoryModel& row, qint64 index);
    void autoAddTrackWithIndex(qint64 index);
    void autoAddDefaultTrack();
    qint64 autoDeleteTrackWithIndex(qint64 index);
    void autoDeleteTrackWithArray(QList<qint64> indexes);
    void redrawContentAndMaterials();
    // Removes every empty row but the main track; default and spare rows come back with the edits that
    // need them. One undo step when a row went.
    void deleteEmptyContents();
    // A row the user asked for (the add-track menu): placed below the rows of its kind, one undo step.
    void addContentAsEdit(const ZVTrackCategoryModel& row);
    // The rows and the clips of each row as they stand.
    ZVTrackRowLayout rowLayout() const;
    // Brings the rows and each clip's row to `layout` (cells found by their clip records); a cell the
    // layout does not name stays on a row of its kind. Nothing happens for an empty layout.
    void applyRowLayout(const ZVTrackRowLayout& layout);
    // The rows after the last edit, undo or redo: the rows before the next edit.
    const ZVTrackRowLayout& layoutAtLastStep() const { return layoutAtLastStep_; }

    // ---- Clips ----
    const ZVMaterialViewDicPtr& materialViewDic() const { return materialViewDic_; }
    // The cells of a row (empty when none).
    ZVTrackMaterialViewArray materialViewsOfTrack(qint64 index) const;
    const ZVTrackMaterialViewArray& mainTrackMaterialArray() const { return mainTrackMaterialArray_; }
    const QList<qint64>& indexValueArray() const { return indexValueArray_; }

    ZVTrackMaterialView* addMaterialViewWithSeekTime(const ZVTrackMaterialModelPtr& model, double seekTime);
    ZVTrackMaterialView* addMaterialViewWithTrackType(const ZVTrackMaterialModelPtr& model, quint64 trackType);
    ZVTrackMaterialView* addMaterialViewToTrackWithIndex(const ZVTrackMaterialModelPtr& model, qint64 index);
    // False when no junction takes it (fewer than two clips, or the point is on the last clip).
    bool addTransitionMaterialView(const ZVTrackMaterialModelPtr& transition);

    // ---- Scale, playhead and end ----
    double secondWidth() const { return secondWidth_; }
    // Rescales every cell; a scale that is not a positive finite number is refused.
    void setSecondWidth(double secondWidth);
    double seekTime() const { return seekTime_; }
    void setSeekTime(double seekTime);
    void refreshSeekTime(double x);
    double maxSeekTime() const { return maxSeekTime_; }
    void refreshMaxSeekTime(double x);
    void resetMaxSeekTime();
    double maxMainSeekTime() const { return maxMainSeekTime_; }

    void refreshContentFrame(double v);
    void refreshContentSubViewFrame(const QRectF& frame);
    void refreshMainTrackMaterialArray();
    void resetMainTrackMaterialView();
    void resetMainTrackSceneTime();
    // Re-times the cells from `from` on and refreshes the preview once, after the last.
    void updateSceneTimelines(const ZVTrackMaterialViewArray& cells, qsizetype from = 0);
    bool isMainTrackViewChanged() const { return isMainTrackViewChanged_; }
    void setIsMainTrackViewChanged(bool changed) { isMainTrackViewChanged_ = changed; }

    // ---- Scrolling ----
    double scrollOffsetX() const { return scrollOffsetX_; }
    void setScrollOffsetX(double x) { scrollOffsetX_ = x; }
    double scrollOffsetY() const { return scrollOffsetY_; }
    void setScrollOffsetY(double y) { scrollOffsetY_ = y; }
    bool isScrolling() const { return isScrolling_; }
    void setIsScrolling(bool scrolling) { isScrolling_ = scrolling; }
    bool canDrawPictures() const { return canDrawPictures_; }
    void setCanDrawPictures(bool can) { canDrawPictures_ = can; }
    void scrollContentView(double time);
    void resetFillView();
    void startAutoScroll(qint64 direction);
    void stopAutoScroll();
    void autoScrollAction(qint64 direction);
    bool isAutoScroll() const { return isAutoScroll_; }
    zv::Timer* autoScrollTimer() const { return autoScrollTimer_; }
    void showLeftLine(double x);
    void showRightLine(double x);
    void hiddenLeftLine();
    void hiddenRightLine();
    // Thumbnails of the visible part of every cell.
    void redrawPictures();

    // ---- Current clip and transitions ----
    ZVTrackMaterialView* currentDragView() const { return currentDragView_; }
    void setCurrentDragView(ZVTrackMaterialView* view);
    const QString& currentKey() const { return currentKey_; }
    void setCurrentKey(const QString& key) { currentKey_ = key; }
    qint64 currentDragIndex() const { return currentDragIndex_; }
    ZVTrackZoomView* currentZoomView() const { return currentZoomView_; }
    void setCurrentZoomView(ZVTrackZoomView* view) { currentZoomView_ = view; }
    QRectF originFrame() const { return originFrame_; }
    void setOriginFrame(const QRectF& frame) { originFrame_ = frame; }
    QPointF currentDragLocation() const { return currentDragLocation_; }
    void setCurrentDragLocation(const QPointF& p) { currentDragLocation_ = p; }
    qint64 transitionIndex() const { return transitionIndex_; }
    void setTransitionIndex(qint64 index) { transitionIndex_ = index; }
    const QHash<QString, ZVTrackTransitionView*>& transitionViewDic() const { return transitionViewDic_; }
    bool addTransitionModel(const ZVTrackMaterialModelPtr& transition, qint64 index);
    void updateTransitionViewFrame();
    void updateTransitionViewFrameAtIndex(qint64 index);
    // Pushes a junction's transition to the engine again (an invalid length becomes 1 s).
    void updateVirualVideoTransitionAtIndex(qint64 index);
    // Takes a junction's transition off the engine and the record; true when a marker went too.
    bool removeTransitionAtIndex(qint64 index);
    void clearTransitionSelected();
    // A press, drag and release on the marker of `transitionIndex`, pointer x in content points. A
    // drag of an edge resizes the marker about the junction; the release pushes the length to the
    // engine (no undo record).
    void transitionMouseDown(double x);
    void transitionMouseDragged(double x);
    void transitionMouseUp();
    quint64 clickedPostion() const { return clickedPostion_; }

    // ---- Random transitions ----
    // Every junction gets a transition drawn uniformly from the catalogue in `folder` (default: the
    // built-in bundle's, which the library's tiles show), all different while the catalogue has
    // enough. Items are prepared (and downloaded, with bounded waits) on a background queue, and each
    // junction is filled on the main queue when its item is ready; an item that cannot be made usable
    // leaves its junction as it was. The junctions filled are one undo step. `done` runs on the main
    // queue after the last junction, with the number of junctions left as they were.
    void randomTransition(const QString& folder = {}, std::function<void(int failed)> done = {});
    // The catalogue's transition items: "category.json" with one "SaveList_<id>.json" per category, or,
    // for a folder of transition packages, one item per sub-folder holding "config.json" or a ".frag".
    static QList<MaterialItemModel> readAllTransitionItems(const QString& folder);
    static std::vector<int> randomIndexs(int count, int bound);
    // A usable transition record for a catalogue item (downloading its package when missing), or null.
    // Runs on a background thread; every network wait is bounded.
    static ZVTrackMaterialModelPtr getTransitionMaterial(MaterialItemModel& item);
    static void downPackage(MaterialItemModel& item);
    static void analysisDownePackage(const QString& downloadedPath, MaterialItemModel& item);
    static QString defaultTransitionCatalogue();

    // ---- Loading a project ----
    // Replaces the rows, the cells and the clip map with a read project's (no rows: the default rows)
    // and pushes every clip into the engine, which the caller has cleared. Both undo stacks are
    // emptied and the load registers nothing.
    void refreshUIWithCategoryArray(const QList<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips);
    // The same load, placed a slice of clips per turn of the main loop so that a large project keeps
    // the window answering; `done` runs on the main thread once the last clip is placed (never for a
    // load that another load replaced). Rows and the emptied map are in place when this returns. The
    // playhead stands at `openingTime` once the clips under it are in, and stays there.
    void loadCategoryArrayInSlices(const QList<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips,
                                   std::function<void()> done, double openingTime = 0.0);
    bool isLoading() const { return pendingLoad_ != nullptr; }
    // Places the rest of a load in slices at once.
    void finishLoading();
    // The turns the last load took.
    int loadSliceCount() const { return loadSliceCount_; }
    // A slice ends once it has run this long.
    static constexpr int kLoadSliceMs = 20;
    void clickedOnMaterialView(ZVTrackMaterialView* view);
    void clickedOnTransition(ZVTrackMaterialView* view);

    // ---- Delete, split and freeze frame ----
    // Each pauses playback at the playhead first and registers one undo record; with nothing to act
    // on (no selection, a playhead within 0.5 s of the clip's edges, a kind that cannot be frozen)
    // nothing changes and nothing is registered.
    // The selected clips of every row (or only the current zoom segment) leave the timeline and the
    // engine; the main track closes up and rows left empty go. Only while no panel but recording is open.
    void deleteSelectedMaterialView();
    // Which rows a delete removed: row key before the delete → its row record. `deletedKeys` are the
    // rows the delete emptied; `afterOrigins` gives, for each row after, the row it was before
    // (known from the clips it still holds) or -1.
    static QHash<QString, ZVTrackCategoryModel> setDeletedTrackDic(const QList<ZVTrackCategoryModel>& before,
                                                                   const QList<ZVTrackCategoryModel>& after,
                                                                   const QStringList& deletedKeys,
                                                                   const QList<qint64>& afterOrigins = {});
    // The first selected clip of every row is cut at the playhead into two clips.
    void segmentationSelectedMaterialView();
    void segmentationMainTrackView(ZVTrackMaterialView* cell);
    // True when the clip was split.
    bool segmentationCommonTrackView(ZVTrackMaterialView* cell, const QString& trackKey);
    // The first selected video clip of every row is cut at the playhead with a two-second still of
    // the frame there between the parts.
    void freezeFrameSelectedMaterialView();
    void freezeFrameMainTrackView(ZVTrackMaterialView* cell);
    bool freezeFrameCommonTrackView(ZVTrackMaterialView* cell, const QString& trackKey);
    // The still's file name: "<hash of the source path>_<source time in hundredths of a second>".
    static QString freezeFrameName(const QString& sourcePath, int64_t sourceTimeUs);
    static constexpr double kFreezeFrameSeconds = 2.0;
    // A cut needs more than this between the playhead and either edge of the clip.
    static constexpr double kMinimumCutDistance = 0.5;

    // ---- Speed, thumbnails, volume and pausing ----
    // While a speed slider moves: the clip `index` (its record already holds the new speed) and, on
    // the main track, the clips after it are shown where the speed puts them; records and engine wait
    // for the release.
    void videoSpeedChange(double speed, qint64 index);
    void mainTrackMaterialView(ZVTrackMaterialView* cell, double speed);
    void commonTrackMaterialView(ZVTrackMaterialView* cell, double speed);
    // The release: the clip and the main-track clips after it take their times and are re-timed.
    void videoSpeedMouseUp(double speed, qint64 index);
    void audioSpeedChange(double speed, qint64 index) { videoSpeedChange(speed, index); }
    void audioSpeedMouseUp(double speed, qint64 index) { videoSpeedMouseUp(speed, index); }
    // The clip's thumbnails are dropped and drawn again for the visible span.
    void redrawPicturesAtIndex(qint64 index);
    // The preview's volume reaches every clip's own sound (muted and split-off sound stays silent).
    void globalVolumeChanged(double volume);
    // Asks the owner to stop playback at the timeline's playhead.
    void pauseTrackVideo(ZVTrackMaterialView* cell);

    // ---- Voice-over recording ----
    // A block grows on the first recording row from the playhead while a recording runs. Its start
    // is kept in seconds, so a zoom during the recording does not move where the clip lands.
    void startRecord();
    void recordingAudio(double seconds);
    // Inserts the recorded file as a recording clip at the start (one undo step), selects it and
    // moves the playhead to its end; an empty path only takes the block away.
    ZVTrackMaterialView* stopRecord(const QString& path);
    bool isRecordBlockShown() const { return recordStartTime_ >= 0; }
    double recordStartTime() const { return recordStartTime_; }

    // ---- Subtitle row and clicks ----
    // The key of the first subtitle row ("" when there is none).
    QString getSubtitleKey() const;
    // Orders the subtitle row by start and asks for the add-subtitle panel.
    void postAddSubtitleViewShowNotification();
    void subtitleBeginEditing(qint64 index);
    void subtitleEndEditing(qint64 index);
    // Places a subtitle's cell and engine times again from its record's start and total time.
    void placeSubtitleCell(ZVTrackMaterialView* cell);
    // The subtitle row's clips by start (the order the subtitle panel lists them in).
    ZVTrackMaterialViewArray sortedSubtitleCells() const;
    // Puts the pieces and names a subtitle record holds back (undo) or forward (redo).
    void applyEditSubtitle(const std::shared_ptr<ZVUndoEditSubtitleModel>& model, bool undo);
    // A text clip's caption pieces as one edit of its texts left them (redo) or found them (undo).
    void applyEditText(const std::shared_ptr<ZVUndoEditTextModel>& model, bool undo);
    // A new 5-s subtitle clip at `time` carrying the default style's piece; none without a maker,
    // which the text module hands in (the styles live there).
    using NewSubtitlePieceMaker = std::function<std::shared_ptr<ZVSubtitleTextModel>()>;
    static void setNewSubtitlePieceMaker(NewSubtitlePieceMaker maker);
    ZVTrackMaterialView* insertSubtitle(double time);
    // Gives every subtitle clip the style of `model` through the runner a higher module hands in (its
    // progress window lives there); what the runner changed becomes one undo step.
    using SubtitleApplyAllRunner = std::function<std::shared_ptr<ZVUndoEditSubtitleModel>(
        const ZVTrackMaterialViewArray& cells, const std::shared_ptr<ZVSubtitleTextModel>& style, QWidget* parent)>;
    static void setSubtitleApplyAllRunner(SubtitleApplyAllRunner runner);
    bool subtitleApplyAll(const std::shared_ptr<ZVSubtitleTextModel>& model);
    void doubleClickedOnMaterial(ZVTrackMaterialView* view);
    void doubleClickedOnTransition(ZVTrackMaterialView* view);
    void clearMaterialSelected();
    void selectCurrentMaterialView();

    // ---- Undo ----
    // Pushes the record; a kind the timeline cannot undo yet is refused (false), so that no record
    // moves between the stacks doing nothing.
    static bool registerUndoWithModel(const ZVTrackUndoModelPtr& model);
    static bool hasUndoStep(quint64 undoType);
    // A record whose before and after are the same (a click that moved nothing) is refused.
    static bool changesNothing(const ZVTrackUndoModel& model);
    bool registerAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model);
    bool registerDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model);
    bool registerChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model);
    bool registerChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model);
    bool registerSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model);
    bool registerFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model);
    bool registerTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model);
    bool registerAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model);
    bool registerDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model);
    bool registerChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model);
    bool registerMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model);
    bool registerEditMedia(const std::shared_ptr<ZVUndoEditMaterialModel>& model);
    bool registerEditText(const std::shared_ptr<ZVUndoEditTextModel>& model);
    bool registerEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model);
    // Records registered between these calls (nested calls count) become one undo step.
    void beginUndoGroup();
    void endUndoGroup();
    void undoActionWithModel(const ZVTrackUndoModelPtr& model);
    void redoActionWithModel(const ZVTrackUndoModelPtr& model);
    // Empties both undo stacks and tells the toolbar; for closing a project or opening another.
    void removeAllUndoRecords();
    // Adds register their undo record unless this is off (a project being loaded registers nothing).
    // Engine objects that were there before this timeline (not its own) for the consistency check.
    const std::set<std::string>& foreignEngineHandles() const { return foreignEngineHandles_; }
    void setForeignEngineHandles(std::set<std::string> handles) { foreignEngineHandles_ = std::move(handles); }
    // Runs the consistency check once the current event is done (several calls in one event, one check).
    void scheduleConsistencyCheck(const char* operation);
    bool registersUndo() const { return registersUndo_; }
    void setRegistersUndo(bool on) { registersUndo_ = on; }

    // The steps of the delete, split, freeze-frame and zoom-delete records.
    void undoDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model);
    void redoDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model);
    void undoSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model);
    void redoSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model);
    void undoFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model);
    void redoFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model);
    void undoDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model);
    void redoDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model);
    // Puts `transition` (none: null) with `length` seconds on the junction `clip` leads into.
    void setJunctionTransition(const ZVTrackMaterialModelPtr& clip, const ZVTrackMaterialModelPtr& transition,
                               double length);
    // Records a change of the transition `clip` leads out with, from `before` (its length given).
    void registerTransitionChange(const ZVTrackMaterialModelPtr& clip, const ZVTrackMaterialModelPtr& before,
                                  double beforeLength);
    // The steps of an added clip: taken off the timeline and the engine, and put back.
    void undoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model);
    void redoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model);
    // Puts a cell back on the main track before the first clip that does not start earlier.
    void addMaterialViewToMainTrack(ZVTrackMaterialView* cell);
    // The cell that shows a clip record, with its row; null when the clip is not on the timeline.
    ZVTrackMaterialView* cellOfMaterial(const ZVTrackMaterialModelPtr& model, qint64* row = nullptr) const;

    // Writes the timeline through the project manager's autosave and waits for it; false when the write failed.
    bool saveDocToDraft();
    // The autosave without waiting: the records are copied now, the file is written on the save
    // queue and `done` hears the result on the main thread.
    void saveDocToDraftInBackground(std::function<void(bool written)> done = {});
    // The autosave after an add: once, on the main queue right after the current event, however many
    // clips that event added (writing a large project takes longer than adding a clip).
    void scheduleDraftSave();
    bool isDraftSavePending() const { return draftSavePending_; }

    // ---- Clip structure undo, panel entry points, saving and export, drop from the library ----
    // Steps of a clip moved to another row and of a clip moved or trimmed within its row.
    void undoChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model);
    void redoChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model);
    void undoChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model);
    void redoChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model);
    // Puts cells taken off the main track back, in start order.
    void updateMainTrackMaterialArray(ZVTrackMaterialViewArray cells);
    // A clip's times were restored: its thumbnails, the main-track packing (or its engine times) follow.
    void changeContentMethod(ZVTrackMaterialView* cell, bool isInMainTrack);

    // The clip panels for the current clip (nothing while the zoom panel is open, but zoom).
    void editSelectedMaterialView();
    void tailorSelectedMaterialView();
    void mosaicSelectedMaterialView();
    // A new zoom segment at the playhead on the main-track clip there, and the zoom panel for it.
    void zoomMainTrackMaterialView();
    // Where a new segment starts in a clip (seconds from its start) when the playhead is `s0` into
    // it: after the latest existing segment it would overlap, when that end lies inside the clip's
    // source span `length`; and how long it is (at most four seconds, inside the span).
    static double newZoomStart(const std::vector<VEZoomModelPtr>& zooms, double s0, double length);
    static double newZoomDuration(double start, double length);
    const std::vector<VEZoomModelPtr>& originZoomModelArray() const { return originZoomModelArray_; }
    void zoomDoneActionNotification();
    void zoomCancelActionNotification();
    // Writes the autosave with a recent-list entry and cover; false when the timeline has no clips.
    bool saveProjectAndConver();
    // Writes the project file; the unsaved-changes flag is cleared only when that write succeeded.
    bool saveProject();
    // Save without waiting for the disk: false at once when the project has no file, else `done`
    // hears on the main thread whether the write landed (a failed write raises the flag again).
    bool saveProjectInBackground(std::function<void(bool written)> done);
    // Save as: writes `filePath`, which becomes the project's file only once it is written whole.
    void saveProjectAsInBackground(const QString& filePath, std::function<void(bool written)> done);
    // The archive window for the timeline's rows and clips (modal); `archiveWC` while it is open.
    void archiveProject();
    QWidget* archiveWC() const { return archiveWC_; }
    // Ends the archive window's modal run (the main window's pop-ups are closing).
    void closeArchiveWC();
    // The export dialog for the whole timeline (nothing when it holds no clip). The dialog lives in
    // a module above this one: its owner hands the opener in.
    using ZVExportClips = std::map<qint64, QList<ZVTrackMaterialModelPtr>>;
    using ExportDialogOpener = std::function<int(const ZVExportClips&, bool isPartExport, QWidget* parent)>;
    static void setExportDialogOpener(ExportDialogOpener opener);
    bool exportAction();
    // The text-to-speech and speech-recognition windows also live above this module; without an
    // opener handed in, the command does nothing and says false.
    using SpeechWindowOpener = std::function<void(ZVTrackContent* content, QWidget* parent)>;
    static void setTTSWindowOpener(SpeechWindowOpener opener);
    static void setASRWindowOpener(SpeechWindowOpener opener);
    bool ttsAction();
    bool asrAction();
    // Row → clip records, in row order.
    ZVExportClips exportClips() const;

    // Drop from the library. Locations are in `dropView`'s coordinates (the timeline's own when null).
    // The drag carries a clip record under kClipDragMimeType, or as plain text that parses as one.
    static const QString kClipDragMimeType;
    // The clip record a drag carries, or null when it carries none that is valid.
    static ZVTrackMaterialModelPtr dragDropModelFromMimeData(const QMimeData* data);
    // True when the drag carries a clip record (the shadow follows it from then on).
    bool dropDestinationViewDraggingEntered(QWidget* dropView, const QMimeData* data, const QPointF& location);
    void dropDestinationViewDraggingUpdated(QWidget* dropView, const QPointF& location);
    void dropDestinationViewDraggingExited(QWidget* dropView, const QPointF& location);
    // True when a clip was dropped.
    bool dropDestinationViewPerformDragOperation(QWidget* dropView, const QPointF& location);
    void dropDestinationViewDraggingEnded(QWidget* dropView, const QPointF& location);
    // The row type a material of the record's kind aims at over a row of `trackType` (8: a junction).
    static quint64 convertMaterialType(const ZVTrackMaterialModel& model, quint64 trackType);
    void autoAddTrackWithTrackType(quint64 trackType);
    void updateDragDropShadowViewWithPoint(const QPointF& p);
    void dragViewInMainTrack(const QPointF& p, qint64 index);
    void dragTransitionInMainTrack(const QPointF& p, qint64 index);
    void dragViewInCommonTrack(const QPointF& p, qint64 index);
    void putViewInTheBack(qint64 index);
    const ZVTrackMaterialModelPtr& dragDropModel() const { return dragDropModel_; }
    qint64 dropInsertIndex() const { return dropInsertIndex_; }
    qint64 dragDropTrackIndex() const { return dragDropTrackIndex_; }

private:
    // Every save and the archive first hand the timeline's end and playhead to the project manager.
    void handTimesToProjectManager() const;
    // Pauses and asks the owner to open a panel for the current clip (not while zooming).
    void openPanelForCurrentClip(void (ZVTrackContentDelegate::*open)(ZVTrackContent*, ZVTrackMaterialView*));
    QPointF dropPointInContent(QWidget* dropView, const QPointF& location) const;
    qint64 dropRowIndexAtContentY(double y) const;
    void takeDropShadowAway();
    ZVTrackMaterialModelPtr dragDropModel_;
    QPointF lastDragAt_; // where the last drag step was, for the leave that carries no place
    qint64 dropInsertIndex_ = 0;
    qint64 dragDropTrackIndex_ = 0;
    std::vector<VEZoomModelPtr> originZoomModelArray_;
    QPointer<QWidget> archiveWC_;

public:
    // ---- Views ----
    ZVTrackScrollView* scrollView();
    ZVFlippedView* contentView();
    ZVFlippedView* materialContentView();
    ZVFlippedView* transitionContentView();
    QWidget* leftLineView();
    QWidget* rightLineView();
    QWidget* fillWhiteView();
    QWidget* seekView();
    QWidget* cutView();
    ZVTrackLayerView* materialShadowView();
    ZVTrackLayerView* dragDropShadowView();
    ZVTrackLayerView* draggedMaskView();
    ZVTrackLayerView* dragView();
    // The content's frame as computed (fractional points); its widgets are never wider than the
    // visible area (a virtual canvas).
    QRectF contentFrame() const { return contentFrame_; }

    // Resizes the timeline view and lays out its scroll view, playhead and content.
    void setFrame(const QRectF& frame);

    void ChangeLoanguage();

    // ---- Mouse editing: hit testing, selection, moves, trims, zoom segments and the marquee ----
    // Positions are the pointer in this view's coordinates; content x = x + scrollOffsetX. A press
    // selects one item (or starts a marquee on empty space); the drag and the release are routed by
    // what the press hit and by the open panel. Every committed edit registers one undo record.
    void mouseDown(const QPointF& p, int clickCount);
    void mouseDragged(const QPointF& p);
    void mouseUp(const QPointF& p);
    void resetTrackStatues();
    void mouseClickedOnTransition(int clickCount, ZVTrackMaterialView* cell);
    void mouseClickedOnMaterial(const QPointF& p, int clickCount, ZVTrackMaterialView* cell);
    void mouseClickedOnZoomView(const QPointF& p, ZVTrackMaterialView* cell, qint64 zoomIndex);
    // Pushes the medium's selected zoom segment to the engine (added when it has no region yet).
    void zoomAddToTrackVideo(const VEMediaPtr& media);
    void mainTrackMouseDragged(const QPointF& p);
    void mainTrackMouseUp(const QPointF& p);
    void commonTrackMouseDragged(const QPointF& p);
    void isShowLineMouseMoved(const QPointF& p);
    void commonTrackMouseUp(const QPointF& p);
    void mainTrackLeftDragged(const QPointF& p);
    void mainTrackRightDragged(const QPointF& p);
    double leftShortenedLength(double dx) const;
    double rightShortenedLength(double X) const;
    void hintTrimmedSpan(double from, double to);
    void mainTrackLeftUp(const QPointF& p);
    void mainTrackRightUp(const QPointF& p);
    void commonTrackLeftDragged(const QPointF& p);
    void commonTrackRightDragged(const QPointF& p);
    void commonTrackLeftUp(const QPointF& p);
    void commonTrackRightUp(const QPointF& p);
    void zoomViewMouseDragged(const QPointF& p);
    void zoomViewLeftDragged(const QPointF& p);
    void zoomViewRightDragged(const QPointF& p);
    void zoomViewMouseUp(const QPointF& p);
    void selectedFrameMouseDragged(const QPointF& p);
    QRectF drawSelectionFrameAtLocation(const QPointF& p);
    void findSelectedItems(const QRectF& rect);
    void judgeHaveSelectedMaterialView();
    // Keys of the rows whose clips ride on the main track (subtitles, text, effects, overlays).
    QStringList getTextTrackKeyArray() const;
    ZVTrackMaterialViewArray orderTrackMaterialViewAt(const QStringList& keys) const;
    static ZVTrackMaterialViewArray textViewArrayAtOrderedArray(const ZVTrackMaterialViewArray& ordered,
                                                                const QRectF& frame);
    void resetTextFrameAtArray(const ZVTrackMaterialViewArray& cells, double originalX, double currentX);
    static qint64 setAddedTrackIndex(QList<ZVTrackCategoryModel> before, const QList<ZVTrackCategoryModel>& after,
                                     qint64 deletedTrackIndex);
    // Puts the clips that rode on a main-track move at their starts before (undo) or after it.
    void restoreAttachedStarts(const std::shared_ptr<ZVUndoChangeContentModel>& record, bool undo);
    // The record the last mouse edit built, registered or not (none when the edit recorded nothing).
    const ZVTrackUndoModelPtr& lastMouseUndoRecord() const { return lastMouseUndoRecord_; }
    bool isMouseDowned() const { return isMouseDowned_; }
    bool isClickedOnMaterial() const { return isClickedOnMaterial_; }
    bool isDragViewLeft() const { return isDragViewLeft_; }
    bool isDragViewRight() const { return isDragViewRight_; }
    bool isClickedOnZoomView() const { return isClickedOnZoomView_; }
    bool isZoomViewLeft() const { return isZoomViewLeft_; }
    bool isZoomViewRight() const { return isZoomViewRight_; }
    bool isMarqueeShow() const { return isMarqueeShow_; }
    qint64 originIndex() const { return originIndex_; }
    const VEZoomModelPtr& currentZoomModel() const { return currentZoomModel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A drag from the library over the rows and clips (none of which takes drops) reaches the
    // timeline itself: a widget laid over the rows to take drops would take their clicks too.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Right button: the context menu, only while no editing panel is open.
    virtual void rightMouseDown(QMouseEvent* event);
    // Left button: the mouse editing above.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void initView();
    void layoutForSize();
    void placePlayhead(double p);
    void scrollContentTo(double x, double y);
    void visibleAreaChanged();
    void placeWindow();
    void raiseMaxSeekTime(double seconds);
    void moveSeekTime(double seconds);
    ZVTrackMaterialView* makeCell(const ZVTrackMaterialModelPtr& model, qint64 rowIndex);
    void renumberKeysFrom(qint64 index, double shift);
    void unmarkAllCells(bool* anyCell);
    void queuePreviewRefresh();
    // Tells the preview, once this turn's selection changes and edits are done, which span of the
    // main track a delete would take out (the selected clips when they lie end to end), so that it
    // can decode the picture the delete shows while the user looks.
    void queueSelectionHint();
    // Runs `run` on the next turn of the main loop, once however often asked before then (`pending`:
    // the member that says a run is queued).
    void onceNextTurn(bool& pending, std::function<void()> run);
    void sendSelectionHint();
    // The block of rows of row `index`'s type.
    void trackBlock(qint64 index, qint64* lo, qint64* hi) const;
    bool rowHasCells(qint64 index) const;
    void refreshMainTrack();
    void refreshExtent();
    // Takes a cell off the timeline for good: engine objects, row list, main-track list.
    void discardCell(ZVTrackMaterialView* cell, const QString& key);
    // Puts a clip back on a row with a new cell (engine objects made again); null when the row is gone.
    ZVTrackMaterialView* restoreCell(const ZVTrackMaterialModelPtr& clip, qint64 rowIndex);
    // The transition that follows `clip` moves to `to` (records, engine, markers).
    void moveTransition(const ZVTrackMaterialModelPtr& transition, ZVTrackMaterialView* to);
    // The first selected cell of each row, with its key.
    QList<QPair<QString, ZVTrackMaterialView*>> firstSelectedCells() const;
    // A new cell for the part of a cut, placed on `key`'s row, with a fresh clip id.
    ZVTrackMaterialView* addCutPart(const ZVTrackMaterialModelPtr& part, const QString& key, qint64 rowIndex);
    void dispatchStructureUndo(const ZVTrackUndoModelPtr& model, bool undo);
    // Where the playhead cuts a clip's source (seconds); false when it is within the edge distance.
    bool cutPoint(ZVTrackMaterialView* cell, qint64 row, double* sourceTime) const;
    // Split or freeze: the first selected clip of every row, the main track packed after a cut.
    void cutSelectedCells(bool (ZVTrackContent::*cutOne)(ZVTrackMaterialView*, const QString&));
    void packMainTrackAfterCut();
    // A clip's cut-out changed: its cell and engine objects follow.
    void setCutOut(ZVTrackMaterialView* cell, double rightTime, double seekTime);
    // A cut clip's zoom segments become copies of `zooms` (markers and engine regions too).
    void setCutZooms(ZVTrackMaterialView* cell, const std::vector<VEZoomModelPtr>& zooms);
    // Puts the parts of a cut right after `cell` on the main track, in order, and packs the track.
    void packPartsAfter(ZVTrackMaterialView* cell, const ZVTrackMaterialViewArray& parts);
    // The main-track cell at a junction when it carries a transition (not a title), else null.
    ZVTrackMaterialView* transitionCellAt(qint64 index) const;

    ZVTrackContentDelegate* mDelegate_ = nullptr;
    QList<ZVTrackCategoryModel> dataSourceArray_;
    QList<ZVTrackContentItem*> contentItemArray_;
    ZVMaterialViewDicPtr materialViewDic_;
    ZVTrackMaterialViewArray mainTrackMaterialArray_;
    QList<qint64> indexValueArray_;

    double secondWidth_ = 120;
    double seekTime_ = 0;
    double maxSeekTime_ = 0;
    double maxMainSeekTime_ = 0;
    double scrollOffsetX_ = 0;
    double scrollOffsetY_ = 0;
    bool isMainTrackViewChanged_ = false;
    bool canDrawPictures_ = true;
    // Thumbnails follow the visible area once a scroll has paused (scroll bar, wheel, drags).
    QTimer* pictureRedrawTimer_ = nullptr;
    double picturesOffsetX_ = 0;
    bool isScrolling_ = false;
    bool isAutoScroll_ = false;
    zv::Timer* autoScrollTimer_ = nullptr;
    bool registersUndo_ = true;
    double recordStartTime_ = -1; // seconds; -1 while no recording runs
    bool placingStoredTimes_ = false;
    struct PendingLoad {
        std::vector<std::pair<qint64, ZVTrackMaterialModelPtr>> clips; // file row, record: in placing order
        // The row views the file's rows got, so that a spare row inserted meanwhile moves no clip.
        std::vector<QPointer<ZVTrackContentItem>> rowItems;
        size_t next = 0;
        // The first `openingCount` clips are those the opening picture shows (they come first).
        size_t openingCount = 0;
        bool openingShown = false;
        double openingTime = 0.0; // where the playhead stands once the project is open
        std::function<void()> done;
    };
    void showOpeningPicture(double openingTime);
    void postLoadSlice();
    void placeLoadSlice(int budgetMs); // budget < 0: to the end
    std::unique_ptr<PendingLoad> pendingLoad_;
    quint64 loadGeneration_ = 0;
    int loadSliceCount_ = 0;
    ZVTrackRowLayout layoutAtLastStep_;
    std::shared_ptr<ZVUndoGroupModel> openGroup_;
    int openGroupDepth_ = 0;
    void applyUndoRecord(const ZVTrackUndoModelPtr& model, bool undo);
    // The timeline whose rows the records registered from other modules describe (the newest one).
    static ZVTrackContent* layoutOwner_;
    bool consistencyCheckPending_ = false;
    const char* pendingOperation_ = "";
    std::set<std::string> foreignEngineHandles_; // a project's clips are being placed at the times it stored
    bool movingScrollBars_ = false;
    bool draftSavePending_ = false;
    bool selectionHintPending_ = false;
    std::pair<int64_t, int64_t> selectionHinted_{0, 0};
    void* selectionHintedTo_ = nullptr; // the virtual video that heard it

    qint64 transitionIndex_ = -1;
    quint64 clickedPostion_ = 0;
    QPointF originPointValue_;
    QRectF originFrameValue_;
    // The pressed transition's length, for the undo step of a resize.
    double transitionLengthAtPress_ = 0;
    QHash<QString, ZVTrackTransitionView*> transitionViewDic_;

    QPointer<ZVTrackMaterialView> currentDragView_;
    QString currentKey_;
    qint64 currentDragIndex_ = -1;
    QPointer<ZVTrackZoomView> currentZoomView_;
    QRectF originFrame_;
    QPointF currentDragLocation_;

    ZVTrackScrollView* scrollView_ = nullptr;
    ZVFlippedView* contentView_ = nullptr;
    ZVTrackCanvasView* materialContentView_ = nullptr;
    ZVTrackCanvasView* transitionContentView_ = nullptr;
    double leftLineX_ = 0;
    double rightLineX_ = 0;
    QWidget* leftLineView_ = nullptr;
    QWidget* rightLineView_ = nullptr;
    QWidget* fillWhiteView_ = nullptr;
    QWidget* seekView_ = nullptr;
    QWidget* cutView_ = nullptr;
    ZVTrackLayerView* materialShadowView_ = nullptr;
    ZVTrackLayerView* dragDropShadowView_ = nullptr;
    ZVTrackLayerView* draggedMaskView_ = nullptr;
    ZVTrackLayerView* dragView_ = nullptr;
    QRectF contentFrame_;
    QRectF seekViewFrame_;

    // Mouse editing state.
    int clickCountFor(const QMouseEvent* event);
    qint64 rowIndexAtContentY(double y) const;
    void registerMouseRecord(const ZVTrackUndoModelPtr& record);
    void mainTrackTail();
    void packMainTrackFrom(qint64 index, double x);
    std::shared_ptr<ZVUndoChangeContentModel> pressContentRecord(bool inMainTrack) const;
    bool isMouseDowned_ = false;
    bool isClickedOnMaterial_ = false;
    bool isDragViewLeft_ = false;
    bool isDragViewRight_ = false;
    bool isClickedOnZoomView_ = false;
    bool isZoomViewLeft_ = false;
    bool isZoomViewRight_ = false;
    bool isMarqueeShow_ = false;
    VEZoomModelPtr currentZoomModel_;
    QPointF originLocation_;
    qint64 originIndex_ = 0;
    QPointF eventLocation_;
    QRectF marqueeFrame_;
    QRectF originZoomFrame_;
    QPointF originZoomLocation_;
    // The clip's times at the press (a main-track lengthening changes them while dragging).
    double pressOriginTime_ = 0;
    double pressLeftTime_ = 0;
    double pressRightTime_ = 0;
    ZVTrackUndoModelPtr lastMouseUndoRecord_;
    std::shared_ptr<ZVUndoChangeContentModel> pendingMainRecord_;
    ulong lastPressTimestamp_ = 0;
    QPointF lastPressPosition_;
    int lastClickCount_ = 0;
    // ---- Settings re-applied, effect undo, clipboard, selection, sound and the context menu ----
public:
    // Brings the clip's live medium (audio settings) to `target`, telling the engine each value that
    // differs from `left`; a reverse toggle makes the engine medium anew and re-applies everything.
    void changeMaterial(ZVTrackMaterialView* cell, const VEMediaPtr& target, const VEMediaPtr& left);
    // A clip switching between its file and the reversed copy keeps showing the same frames: its
    // cut window is read from the other end of the file.
    static void mirrorCutWindow(ZVTrackMaterialModel& clip);
    void changeMusic(ZVTrackMaterialView* cell, const VEAudioPtr& target, const VEAudioPtr& left);
    void configMediaBackground(const ZVTrackMaterialModelPtr& clip);
    void removeBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip);
    void addBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip, const QString& filePath);
    void postEditVideoSpeedChangedNotification(const ZVTrackMaterialModelPtr& clip);
    void postEditVideoRedrawPicturesNotification(const ZVTrackMaterialModelPtr& clip);
    void postEditVideoChangeRtShowNotification(const VEMediaPtr& media);
    void postEditDynamicClickedNotification(const ZVTrackMaterialModelPtr& clip, double seekTime, bool isNeedPlay);
    void postAudioSpeedChangedNotification(const ZVTrackMaterialModelPtr& clip, double audioSpeed);
    void postAudioSpeedMouseUpNotification(const ZVTrackMaterialModelPtr& clip);

    // The steps of records 7, 8, 10, 11, 12 and 14; true when the record was one of them.
    bool dispatchEffectUndo(const ZVTrackUndoModelPtr& model, bool undo);
    void undoTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model);
    void redoTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model);
    void undoAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model);
    void redoAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model);
    void undoChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model);
    void redoChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model);
    void undoMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model);
    void redoMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model);
    void undoEditMaterial(const std::shared_ptr<ZVUndoEditMaterialModel>& model);
    void redoEditMaterial(const std::shared_ptr<ZVUndoEditMaterialModel>& model);
    void undoEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model);
    void redoEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model);
    // The clip's regions become copies of the given ones, in the engine too. After resetZoom no marker
    // is selected and the medium's selection points at the last segment.
    void resetZoom(ZVTrackMaterialView* cell, const std::vector<VEZoomModelPtr>& zooms, qint64 selectedZoom);
    void resetMosaic(const VEMediaPtr& media, const std::vector<VEMosaicModelPtr>& mosaics, qint64 selectedMosaic);
    void resetDeLogo(const VEMediaPtr& media, const std::vector<VEDeLogoModelPtr>& delogos, qint64 selectedDeLogo);

    // The clipboard holds copies of the clips (row key → clips; row key → the row as it was).
    using ZVCopiedMaterialDic = QHash<QString, QList<ZVTrackMaterialModelPtr>>;
    const ZVCopiedMaterialDic& copedMaterialDic() const { return copedMaterialDic_; }
    const QHash<QString, ZVTrackCategoryModel>& copedTrackTypeDic() const { return copedTrackTypeDic_; }
    void copySelectedMaterialView();
    void pasteMaterials();
    void pasteTrackMaterials(const QList<ZVTrackMaterialModelPtr>& clips, bool isTrackDeleted, qint64 index);
    // Selection marks; select all and deselect all only while the timeline's window is active.
    void selectAllMaterial();
    void selectTrackMaterials();
    void deSelectAllMaterial();
    // A text clip's OK gave the clip a text: the current clip shows it.
    void editDoneNoti(const QString& text);
    void muteSelectedMaterialView();
    // The current clip's sound moves onto an audio row; one undo record takes it back.
    void splitAudioSelectedMaterialView();
    // Opens the export dialog (the registered handler) for the selected main-track and picture-in-picture
    // clips, one file per clip; `duration` covers every clip of those rows.
    using PartExportHandler = std::function<void(const ZVMaterialViewDic& clips, double duration, bool containsAudio)>;
    static void setPartExportHandler(PartExportHandler handler);
    bool partExportSelection(ZVMaterialViewDic* clips, double* duration, bool* containsAudio) const;
    void partExportSelectedMaterialView();

    // The context menu (made on first use) and what the last right click found.
    ZVTrackContentMenu* graphicMenu();
    void rightMenuRightMouseDown(QMouseEvent* event);
    // The same for a point in the timeline widget's coordinates.
    void rightMenuRightMouseDown(const QPointF& point);
    void graphicMenuClickedAtIndex(ZVGraphicMenu* menu, int index);
    void postUndoRedoStateChangedNotification();
    const ZVMaterialViewDic& selectedMaterialViewDic() const { return selectedMaterialViewDic_; }
    const QString& rightClickedTrackKey() const { return rightClickedTrackKey_; }
    QPointF clickedPointValue() const { return clickedPointValue_; }
    void setClickedPointValue(const QPointF& point) { clickedPointValue_ = point; }

private:
    void applyTailor(const std::shared_ptr<ZVUndoTailorMediaModel>& model, bool undo);
    void applyChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model, bool undo);
    void finishSelectAll();
    void setSplitAudioState(const ZVTrackMaterialModelPtr& clip, bool split);
    // Undoing the music clip of a split gives the clip its sound back; redoing takes it again.
    void applySplitAudioUndo(const std::shared_ptr<ZVUndoAddMaterialModel>& model, bool undo);

    ZVCopiedMaterialDic copedMaterialDic_;
    QHash<QString, ZVTrackCategoryModel> copedTrackTypeDic_;
    ZVMaterialViewDic selectedMaterialViewDic_;
    QString rightClickedTrackKey_;
    QPointF clickedPointValue_;
    ZVTrackContentMenu* graphicMenu_ = nullptr;
};
