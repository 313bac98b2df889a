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
#include <memory>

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
    // Removes every empty row but the main track, then restores the default rows.
    void deleteEmptyContents();

    // ---- Clips ----
    const ZVMaterialViewDicPtr& materialViewDic() const { return materialViewDic_; }
    // The cells of a row (empty when none).
    ZVTrackMaterialViewArray materialViewsOfTrack(qint64 index) const;
    const ZVTrackMaterialViewArray& mainTrackMaterialArray() const { return mainTrackMaterialArray_; }
    const QList<qint64>& indexValueArray() const { return indexValueArray_; }

    ZVTrackMaterialView* addMaterialViewWithSeekTime(const ZVTrackMaterialModelPtr& model, double seekTime);
    ZVTrackMaterialView* addMaterialViewWithTrackType(const ZVTrackMaterialModelPtr& model, quint64 trackType);
    ZVTrackMaterialView* addMaterialViewToTrackWithIndex(const ZVTrackMaterialModelPtr& model, qint64 index);
    void addTransitionMaterialView(const ZVTrackMaterialModelPtr& transition);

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
    // Every junction gets a different transition drawn uniformly from the catalogue in `folder`
    // (default: the downloaded-material cache's transitions); nothing when the catalogue does not hold
    // more transitions than there are junctions. Items are prepared (and downloaded, with bounded
    // waits) on a background queue, and each junction is filled on the main queue when its item is
    // ready; an item that cannot be made usable leaves its junction as it was. `done` runs on the
    // main queue after the last junction, with the number of junctions left as they were.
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

    // ---- Subtitle row and clicks ----
    // The key of the first subtitle row ("" when there is none).
    QString getSubtitleKey() const;
    // Orders the subtitle row by start and asks for the add-subtitle panel.
    void postAddSubtitleViewShowNotification();
    void subtitleBeginEditing(qint64 index);
    void subtitleEndEditing(qint64 index);
    void doubleClickedOnMaterial(ZVTrackMaterialView* view);
    void doubleClickedOnTransition(ZVTrackMaterialView* view);
    void clearMaterialSelected();
    void selectCurrentMaterialView();

    // ---- Undo ----
    // Pushes the record; a kind the timeline cannot undo yet is refused (false), so that no record
    // moves between the stacks doing nothing.
    bool registerUndoWithModel(const ZVTrackUndoModelPtr& model);
    static bool hasUndoStep(quint64 undoType);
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
    void undoActionWithModel(const ZVTrackUndoModelPtr& model);
    void redoActionWithModel(const ZVTrackUndoModelPtr& model);
    // Empties both undo stacks and tells the toolbar; for closing a project or opening another.
    void removeAllUndoRecords();
    // Adds register their undo record unless this is off (a project being loaded registers nothing).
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
    // The steps of an added clip: taken off the timeline and the engine, and put back.
    void undoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model);
    void redoAddMaterial(const std::shared_ptr<ZVUndoAddMaterialModel>& model);
    // Puts a cell back on the main track before the first clip that does not start earlier.
    void addMaterialViewToMainTrack(ZVTrackMaterialView* cell);
    // The cell that shows a clip record, with its row; null when the clip is not on the timeline.
    ZVTrackMaterialView* cellOfMaterial(const ZVTrackMaterialModelPtr& model, qint64* row = nullptr) const;

    // Writes the timeline through the project manager's autosave; always true.
    bool saveDocToDraft();
    // The autosave after an add: once, on the main queue right after the current event, however many
    // clips that event added (writing a large project takes longer than adding a clip).
    void scheduleDraftSave();
    bool isDraftSavePending() const { return draftSavePending_; }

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Right button: the context menu, only while no editing panel is open.
    virtual void rightMouseDown(QMouseEvent* event);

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
    bool isScrolling_ = false;
    bool isAutoScroll_ = false;
    zv::Timer* autoScrollTimer_ = nullptr;
    bool registersUndo_ = true;
    bool movingScrollBars_ = false;
    bool draftSavePending_ = false;

    qint64 transitionIndex_ = -1;
    quint64 clickedPostion_ = 0;
    QPointF originPointValue_;
    QRectF originFrameValue_;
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

    // ---- Settings re-applied, effect undo, clipboard, selection, sound and the context menu ----
public:
    // Brings the clip's live medium (audio settings) to `target`, telling the engine each value that
    // differs from `left`; a reverse toggle makes the engine medium anew and re-applies everything.
    void changeMaterial(ZVTrackMaterialView* cell, const VEMediaPtr& target, const VEMediaPtr& left);
    void changeMusic(ZVTrackMaterialView* cell, const VEAudioPtr& target, const VEAudioPtr& left);
    void configMediaBackground(const ZVTrackMaterialModelPtr& clip);
    void removeBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip);
    void addBackgroundImageMedia(const ZVTrackMaterialModelPtr& clip, const QString& filePath);
    // A rectangle of the frame as the picture turned by 90, 180 or 270 degrees shows it.
    static SLIDE_RECT rotatedRect(const SLIDE_RECT& rect, qint64 degrees);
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
