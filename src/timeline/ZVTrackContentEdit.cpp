// The timeline's edits that cut or remove clips (delete, split, freeze frame) with their undo
// steps, live speed changes, the global volume, pausing, and the subtitle row's hooks.
#include "timeline/ZVTrackContent.h"

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackZoomView.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace ZVTrackGeometry;

// Row 0 is the main track. Its cells stand both under this key in materialViewDic_ and in
// mainTrackMaterialArray_, so code that adds or removes a main-track cell has to keep the two in
// step.
const QString kMainKey = QStringLiteral("0");

// The still is played and exported as a clip: at the thumbnails' smallest-file quality a flat grey
// frame came back 11 levels brighter, so it is written close to the frame it shows.
constexpr int kFreezeFrameJpegQuality = 95;

QString keyOf(qint64 index) {
    return QString::number(index);
}

// Row keys in row order (a hash has none of its own), so that edits are repeatable.
QStringList sortedKeys(const ZVMaterialViewDic& dic) {
    QStringList keys = dic.keys();
    // Compared as numbers: as text, "10" would come before "2".
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    return keys;
}

// The kinds a freeze frame can be taken from; freezeFrameCommonTrackView refuses every other kind
// before it changes anything.
bool isVideoKind(quint64 kind) {
    return kind == MaterialTypeVideo || kind == MaterialTypeSticker || kind == MaterialTypePIPVideo ||
           kind == MaterialTypePIPSticker;
}

// A part of a cut starts without zoom segments: they belong to the clip they were made on.
void dropZooms(ZVTrackMaterialModel& part) {
    // An index of -1 means that no segment is selected, so the selection cannot point into the
    // emptied list. A clip without media has no segments and is left alone.
    if (part.media()) {
        part.media()->zoomModelArrayRef().clear();
        part.media()->setSelectedZoom(-1);
    }
}

// The zoom segments of a clip cut `d` source seconds after its cut-in (segment times count from the
// cut-in): a segment before the cut stays, one after it goes to the part after, counted from that
// part's cut-in, and one across the cut is cut in two there. A piece shorter than the engine's
// microsecond would be refused there, so it goes.
void splitZooms(const std::vector<VEZoomModelPtr>& zooms, double d, std::vector<VEZoomModelPtr>* before,
                std::vector<VEZoomModelPtr>* after) {
    // With d = 4, a segment from 3 to 6 gives 3 to 4 before the cut and 0 to 2 after it. One from
    // 5 to 6 has a length of -1 before the cut, so only the part after gets it, as 1 to 2. The
    // results are appended to both lists, and null entries are skipped.
    for (const VEZoomModelPtr& z : zooms) {
        if (!z) {
            continue;
        }
        const double end = z->startTime() + z->durationTime();
        if (const double length = std::min(end, d) - z->startTime(); ZVSecondsToMicroseconds(length) > 0) {
            // A copy is trimmed, never the segment itself: the callers also give the uncut list to
            // the undo record, which must keep the old lengths.
            VEZoomModelPtr part = z->copy();
            part->setDurationTime(length);
            before->push_back(part);
        }
        const double from = std::max(z->startTime(), d);
        if (ZVSecondsToMicroseconds(end - from) > 0) {
            VEZoomModelPtr part = z->copy();
            part->setStartTime(from - d);
            part->setDurationTime(end - from);
            after->push_back(part);
        }
    }
}

// The file the engine plays for a clip (its reversed copy when reversed).
QString playedPath(const ZVTrackMaterialModel& m) {
    // A reversed clip whose reversed copy has no path yet falls back to its ordinary file.
    if (m.media() && m.media()->isReverse() && !m.media()->reversePath().isEmpty()) {
        return m.media()->reversePath();
    }
    return m.filePath();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Shared steps

void ZVTrackContent::pauseTrackVideo(ZVTrackMaterialView* cell) {
    if (mDelegate_) {
        mDelegate_->trackContentPauseTrackVideo(this, cell);
    }
}

// Gives at most one cell per row, the first selected one in the row's list order, with the rows in
// number order. Cells without a clip record are passed over.
QList<QPair<QString, ZVTrackMaterialView*>> ZVTrackContent::firstSelectedCells() const {
    QList<QPair<QString, ZVTrackMaterialView*>> out;
    for (const QString& key : sortedKeys(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : materialViewDic_->value(key)) {
            if (cell->selected() != 0 && cell->materialModel()) {
                out.append({key, cell});
                break;
            }
        }
    }
    return out;
}

// Takes the cell out of both containers before deleting it, so neither keeps a dangling pointer,
// and drops the row's key once its list is empty. The caller's own pointer is invalid afterwards:
// whoever still needs the clip must hold its shared pointer before calling, and whoever walks a
// row must walk a copy of its list.
void ZVTrackContent::discardCell(ZVTrackMaterialView* cell, const QString& key) {
    auto it = materialViewDic_->find(key);
    if (it != materialViewDic_->end()) {
        it->removeAll(cell);
        if (it->isEmpty()) {
            materialViewDic_->erase(it);
        }
    }
    mainTrackMaterialArray_.removeAll(cell);
    // Both removals are calls on the cell itself, so they have to come before the delete.
    cell->removeMaterialOfVirualVideo();
    cell->removeTextMaterialOfVirualVideo();
    cell->setSelected(0);
    // The clip record lives on in the undo record; a redo or undo gives it a new cell.
    delete cell;
}

// Makes a new cell for a clip that an undo record kept. Null comes back for a missing clip, a row
// that does not exist, or a clip that already has a cell, so a clip is never shown twice. Callers
// can pass the null on: packPartsAfter skips it and moveTransition returns on it. On rows other
// than the main track the cell goes to the end of the list.
ZVTrackMaterialView* ZVTrackContent::restoreCell(const ZVTrackMaterialModelPtr& clip, qint64 rowIndex) {
    if (!clip || rowIndex < 0 || rowIndex >= contentItemArray_.size() || cellOfMaterial(clip)) {
        return nullptr;
    }
    ZVTrackMaterialView* cell = makeCell(clip, rowIndex);
    if (rowIndex == 0) {
        addMaterialViewToMainTrack(cell);
    } else {
        (*materialViewDic_)[keyOf(rowIndex)].append(cell);
    }
    return cell;
}

// Gives the transition to the clip of the receiving cell, first in the record and then through the
// cell. The clip that held it before is not touched here, so the cutting and undo steps take the
// transition off that clip first. Any missing piece makes the call do nothing.
void ZVTrackContent::moveTransition(const ZVTrackMaterialModelPtr& transition, ZVTrackMaterialView* to) {
    if (!transition || !to || !to->materialModel()) {
        return;
    }
    to->materialModel()->setTransitionModel(transition);
    to->addTranitionToMaterial(transition);
    refreshMainTrackMaterialArray(); // places the junction markers again
}

// Puts a new part of a cut clip on its row and returns its cell. On the main track the part is
// only appended, so the order is wrong until packMainTrackAfterCut has run.
ZVTrackMaterialView* ZVTrackContent::addCutPart(const ZVTrackMaterialModelPtr& part, const QString& key,
                                                qint64 rowIndex) {
    // The part gets a number of its own, three entries giving it 3. The speed methods act on every
    // cell whose indexValue matches, so a part that shared its source's number would change speed
    // along with it.
    part->setIndexValue(indexValueArray_.size());
    indexValueArray_.append(indexValueArray_.size());
    ZVTrackMaterialView* cell = makeCell(part, rowIndex);
    (*materialViewDic_)[key].append(cell);
    if (rowIndex == 0) {
        mainTrackMaterialArray_.append(cell); // ordered by the main-track refresh that follows
    }
    return cell;
}

// Turns the playhead into a time in the clip's source. A clip at 10 seconds with cut-in 2 and rate
// 2, cut at 13, gives 2 + 3 * 2 = 8. The result is written only when true is returned.
bool ZVTrackContent::cutPoint(ZVTrackMaterialView* cell, qint64 row, double* sourceTime) const {
    const ZVTrackMaterialModelPtr R = cell ? cell->materialModel() : nullptr;
    if (!R || row < 0 || row >= contentItemArray_.size()) {
        return false;
    }
    const double O = R->mediaOriginTime();
    // Strict on both sides, so neither part gets shorter on the timeline than the minimum
    // distance. The negated form also refuses a time that is not a number, since each comparison
    // with one is false.
    if (!(O + kMinimumCutDistance < seekTime_ && seekTime_ < R->timelineEnd() - kMinimumCutDistance)) {
        return false;
    }
    *sourceTime = R->mediaLeftTime() + (seekTime_ - O) * R->rate();
    return true;
}

// The common frame of split and freeze frame: cutOne does the work on one cell and returns false
// when it changed nothing. Nothing happens, not even a pause, without a current cell and at least
// one selected one.
void ZVTrackContent::cutSelectedCells(bool (ZVTrackContent::*cutOne)(ZVTrackMaterialView*, const QString&)) {
    // Collected before the first cut, because a cut deselects the clip and selects a new part; a
    // search made during the loop would find those parts too.
    const auto targets = firstSelectedCells();
    if (!currentDragView_ || targets.isEmpty()) {
        return;
    }
    pauseTrackVideo(currentDragView_);
    for (const auto& [key, cell] : targets) {
        // A refused cut leaves the main track as it was, so only a cut that took place packs it.
        if ((this->*cutOne)(cell, key) && key == kMainKey) {
            packMainTrackAfterCut();
        }
    }
    refreshExtent();
    scheduleDraftSave();
}

// Moves only the clip's right end; its start and cut-in stay. Cuts use it to shorten a clip and
// their undos to give it back its full length. The record is changed first, because the frame and
// the engine's timeline are then brought up to date from it.
void ZVTrackContent::setCutOut(ZVTrackMaterialView* cell, double rightTime, double seekTime) {
    cell->materialModel()->setMediaRightTime(rightTime);
    cell->refreshFrame();
    cell->customUpdateTrackingAreas();
    cell->updateSceneTimeline(cell->materialModel(), seekTime);
}

void ZVTrackContent::packMainTrackAfterCut() {
    refreshMainTrack();
    resetMaxSeekTime();
}

// Replaces a clip's zoom segments after a cut or its undo. With an engine handle the change goes
// through resetZoom; without one the list is written straight into the media, the selection is
// cleared and the markers are made again. A clip without media is left alone.
void ZVTrackContent::setCutZooms(ZVTrackMaterialView* cell, const std::vector<VEZoomModelPtr>& zooms) {
    const VEMediaPtr media = cell && cell->materialModel() ? cell->materialModel()->media() : nullptr;
    if (!media) {
        return;
    }
    if (currentZoomView_ && currentZoomView_->parent() == cell) {
        currentZoomView_ = nullptr; // its marker is made again
    }
    if (media->hMedia()) {
        resetZoom(cell, zooms, -1);
        return;
    }
    // The clip gets copies, so a later edit of its segments does not reach the list that the undo
    // record holds.
    media->zoomModelArrayRef() = ZVCopyZoomModels(zooms);
    media->setSelectedZoom(-1);
    cell->setZoomSelectedIndex(-1);
    cell->updateZoomView();
}

// Places restored parts directly behind the cut clip. In the order A, cut, B the index is 1, so
// the still goes to 2 and the rest to 3, giving A, cut, still, rest, B. The index is read once, so
// the parts must not stand in front of the cut clip: removing one from there would shift it.
void ZVTrackContent::packPartsAfter(ZVTrackMaterialView* cell, const ZVTrackMaterialViewArray& parts) {
    // By place in the track, not by start: a rest shorter than the still would start after the
    // clip that followed the cut one, and ordering by start would put it behind that clip.
    qint64 at = mainTrackMaterialArray_.indexOf(cell);
    if (at < 0) {
        refreshMainTrack();
        return;
    }
    for (ZVTrackMaterialView* part : parts) {
        if (!part) {
            continue;
        }
        // restoreCell has already put the part into the array, so it is taken out before it is
        // inserted; otherwise it would stand there twice.
        mainTrackMaterialArray_.removeAll(part);
        mainTrackMaterialArray_.insert(++at, part);
    }
    isMainTrackViewChanged_ = true;
    resetMainTrackMaterialView();
    refreshMainTrackMaterialArray(); // the starts now follow the order: markers and index with them
    resetMainTrackSceneTime();
}

// ---------------------------------------------------------------------------------------------------
// Delete

QHash<QString, ZVTrackCategoryModel> ZVTrackContent::setDeletedTrackDic(const QList<ZVTrackCategoryModel>& before,
                                                                        const QList<ZVTrackCategoryModel>& after,
                                                                        const QStringList& deletedKeys,
                                                                        const QList<qint64>& afterOrigins) {
    // Rows after the delete are matched to rows before it, in order and by type; a row known to be
    // an earlier one (it still holds that row's clips) matches only that row. Among the choices, an
    // emptied row is the one taken as removed, unless a default row of its type came back in its
    // place. The before rows left unmatched are the removed ones.
    const qint64 n = before.size();
    // Works out which rows a delete removed by finding the heaviest matching, in order, between
    // the rows before and after. Say rows 1 and 2 are both empty text rows, row 1 just emptied,
    // and one text row of unknown origin remains. Matching row 1 weighs 1 and row 2 weighs 2, so
    // row 2 is the survivor and row 1 is reported as removed.
    const qint64 m = after.size();
    QSet<qint64> emptied;
    for (const QString& key : deletedKeys) {
        emptied.insert(key.toLongLong());
    }
    // -1 forbids a match. A row recognised by its clips weighs 1000, far above the 1 and 2 given
    // to a match by type alone, so such a guess does not displace it.
    auto weight = [&](qint64 j, qint64 i) -> int {
        if (before[j].trackType() != after[i].trackType()) {
            return -1;
        }
        const qint64 origin = i < afterOrigins.size() ? afterOrigins[i] : -1;
        if (origin >= 0) {
            return origin == j ? 1000 : -1;
        }
        return emptied.contains(j) ? 1 : 2;
    };
    // best[j][i] is the greatest weight reachable with the before rows from j on and the after
    // rows from i on. The extra last row and column stay 0 for "nothing left", and filling from
    // the end lets the walk below run forwards.
    std::vector<std::vector<int>> best(static_cast<size_t>(n + 1), std::vector<int>(static_cast<size_t>(m + 1), 0));
    for (qint64 j = n - 1; j >= 0; --j) {
        for (qint64 i = m - 1; i >= 0; --i) {
            int v = std::max(best[j + 1][i], best[j][i + 1]);
            const int w = weight(j, i);
            if (w >= 0) {
                v = std::max(v, w + best[j + 1][i + 1]);
            }
            best[j][i] = v;
        }
    }
    QHash<QString, ZVTrackCategoryModel> removed;
    qint64 j = 0;
    qint64 i = 0;
    // Follows the choices that make up best[0][0]. It runs until the before rows are used up: once
    // the after rows have run out, each one left counts as removed.
    while (j < n) {
        const int w = i < m ? weight(j, i) : -1;
        if (w >= 0 && best[j][i] == w + best[j + 1][i + 1]) {
            ++j;
            ++i;
        } else if (i < m && best[j][i] == best[j][i + 1]) {
            ++i; // a row the delete added
        } else {
            if (j > 0) { // the main track never goes
                removed.insert(keyOf(j), before[j]);
            }
            ++j;
        }
    }
    return removed;
}

// Deletes one of three things, tried in this order: the current zoom segment, which ends the call;
// selected transitions, each with an undo record of its own; then the selected clips of all rows
// together under one record. While an edit panel other than the recording one is shown, it does
// nothing.
void ZVTrackContent::deleteSelectedMaterialView() {
    const quint64 panel = ZVEditViewManager::sharedManager().editViewShowType();
    if (panel != EditViewShowTypeNone && panel != EditViewShowTypeRecord) {
        return;
    }
    if (currentZoomView_ && currentDragView_) {
        ZVTrackMaterialView* cell = currentDragView_;
        const ZVTrackMaterialModelPtr clip = cell->materialModel();
        if (!clip || !clip->media() || cell->zoomSelectedIndex() < 0) {
            return;
        }
        pauseTrackVideo(nullptr);
        auto record = std::make_shared<ZVUndoDeleteZoomModel>();
        record->setMaterialModel(clip);
        // The list is stored once before the segment goes and once after it, so undo and redo each
        // put back a whole list instead of working out a difference.
        record->setZoomModelArray(clip->media()->zoomModelArray());
        record->setSelectedZoom(-1);
        cell->deleteZoomViewAtIndex(cell->zoomSelectedIndex());
        record->setChangedZoomModelArray(clip->media()->zoomModelArray());
        record->setChangedSelectedZoom(-1);
        registerDeleteZoom(record);
        currentZoomView_ = nullptr;
        setCurrentDragView(nullptr);
        if (mDelegate_) {
            mDelegate_->trackContentDeleteMaterialView(this);
        }
        return;
    }

    // Checked before anything is paused, so the call has no effect when nothing is selected. A
    // transition mark on a clip that holds no transition does not count.
    bool anySelected = false;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (const ZVTrackMaterialView* cell : cells) {
            anySelected = anySelected || cell->selected() != 0;
        }
    }
    bool anyTransition = false;
    for (const ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        anyTransition = anyTransition || (cell->transitionSelected() && cell->materialModel() &&
                                          cell->materialModel()->transitionModel());
    }
    if (!anySelected && !anyTransition) {
        return;
    }
    pauseTrackVideo(currentDragView_);

    // A selected transition goes on its own record.
    for (qint64 j = 0; j < mainTrackMaterialArray_.size(); ++j) {
        ZVTrackMaterialView* cell = mainTrackMaterialArray_[j];
        if (cell->transitionSelected() && cell->materialModel() && cell->materialModel()->transitionModel()) {
            const ZVTrackMaterialModelPtr clip = cell->materialModel();
            const ZVTrackMaterialModelPtr before = clip->transitionModel();
            // The length is kept beside the pointer because the same transition object lives on in
            // later records and can be given another length, so the pointer alone would not tell
            // what the length was.
            const double beforeLength = before->mediaRightTime();
            // The removal has to come before the registration, which reads the clip's present
            // transition as the state after the change.
            removeTransitionAtIndex(j);
            registerTransitionChange(clip, before, beforeLength);
        }
    }
    if (!anySelected) {
        return;
    }

    ZVUndoDeleteMaterialModel::MaterialDic deleted;
    ZVUndoDeleteMaterialModel::TransitionList transitions;
    QList<qint64> changedRows;
    QStringList emptiedKeys;
    for (const QString& key : sortedKeys(*materialViewDic_)) {
        const ZVTrackMaterialViewArray cells = materialViewDic_->value(key);
        bool changed = false;
        // The list is a copy, so discardCell can change the row's own list during the walk. Going
        // down from the last position records the clips backwards: with a and c selected in a, b,
        // c the record holds c, a. undoDeleteMaterial turns that order round again for the other
        // rows.
        for (qint64 k = cells.size() - 1; k >= 0; --k) {
            ZVTrackMaterialView* cell = cells[k];
            const ZVTrackMaterialModelPtr clip = cell->materialModel();
            if (cell->selected() == 0 || !clip) {
                continue;
            }
            // The pair remembers which clip the transition hung on. The removal needs the cell's
            // place in mainTrackMaterialArray_, so it has to come before discardCell takes the
            // cell out.
            if (key == kMainKey && clip->transitionModel()) {
                transitions.emplace_back(clip, clip->transitionModel());
                removeTransitionAtIndex(mainTrackMaterialArray_.indexOf(cell));
            }
            discardCell(cell, key);
            if (key == kMainKey) {
                isMainTrackViewChanged_ = true;
            }
            changed = true;
            deleted[key].append(clip);
        }
        if (!changed) {
            continue;
        }
        changedRows.append(key.toLongLong());
        if (!rowHasCells(key.toLongLong())) {
            emptiedKeys.append(key);
            materialViewDic_->remove(key);
            queuePreviewRefresh();
        }
    }

    refreshMainTrackMaterialArray();
    resetMainTrackMaterialView();
    updateTransitionViewFrame();
    resetMainTrackSceneTime();
    resetMaxSeekTime();
    // The current cell may be one of those just deleted.
    setCurrentDragView(nullptr);
    clickedOnMaterialView(nullptr);
    // The row list and the first cell of each filled row are noted before rows go, because
    // removing a row renumbers those below it. If row 1 goes, the cell noted for row 2 turns up
    // under key 1, so the origin of row 1 afterwards is 2.
    const QList<ZVTrackCategoryModel> before = dataSourceArray_;
    QHash<const ZVTrackMaterialView*, qint64> rowBefore;
    for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend(); ++it) {
        if (!it->isEmpty()) {
            rowBefore.insert(it->first(), it.key().toLongLong());
        }
    }
    autoDeleteTrackWithArray(changedRows);
    autoAddDefaultTrack();
    const QList<ZVTrackCategoryModel> after = dataSourceArray_;
    QList<qint64> afterOrigins;
    for (qint64 row = 0; row < after.size(); ++row) {
        const ZVTrackMaterialViewArray cells = materialViewDic_->value(keyOf(row));
        // An empty row has no cell to be recognised by, so it gets -1 and setDeletedTrackDic
        // matches it by type.
        afterOrigins.append(cells.isEmpty() ? -1 : rowBefore.value(cells.first(), -1));
    }
    refreshContentFrame(maxSeekTime_ * secondWidth_);
    if (mDelegate_) {
        mDelegate_->trackContentDeleteMaterialView(this);
    }
    auto record = std::make_shared<ZVUndoDeleteMaterialModel>();
    record->setDeletedMaterialDic(deleted);
    record->setDeletedTrackDic(setDeletedTrackDic(before, after, emptiedKeys, afterOrigins));
    record->setDeletedTransitions(transitions);
    registerDeleteMaterial(record);
    scheduleDraftSave();
}

// Puts a delete back in three steps that build on each other: the rows, then the clips on them,
// then the transitions between the clips. The clips get new cells, but the records are the same
// objects as before.
void ZVTrackContent::undoDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model) {
    if (!model) {
        return;
    }
    // Rows first, at the numbers they had, so that every clip's row exists again.
    QList<qint64> rows;
    for (auto it = model->deletedTrackDic().cbegin(); it != model->deletedTrackDic().cend(); ++it) {
        rows.append(it.key().toLongLong());
    }
    // Lowest number first, because each number counts the rows above it. With rows 1 and 3
    // removed, putting 3 back first and then 1 would push it on to 4.
    std::sort(rows.begin(), rows.end());
    for (qint64 row : std::as_const(rows)) {
        addContent(model->deletedTrackDic().value(keyOf(row)), row);
    }
    if (!rows.isEmpty() && mDelegate_) {
        mDelegate_->trackContentCategoryArray(this, dataSourceArray_);
    }
    for (auto it = model->deletedMaterialDic().cbegin(); it != model->deletedMaterialDic().cend(); ++it) {
        QList<ZVTrackMaterialModelPtr> clips = it.value();
        const qint64 row = it.key().toLongLong();
        if (row == 0) {
            // Each goes back before the clip that took its place.
            std::stable_sort(clips.begin(), clips.end(),
                             [](const auto& a, const auto& b) { return a->mediaOriginTime() < b->mediaOriginTime(); });
        } else {
            std::reverse(clips.begin(), clips.end()); // they were removed last position first
        }
        for (const ZVTrackMaterialModelPtr& clip : std::as_const(clips)) {
            restoreCell(clip, row);
        }
        // Packed once, after all the clips of the main track are back.
        if (row == 0) {
            refreshMainTrack();
        }
    }
    // Only now, since cellOfMaterial cannot find a clip before its cell has been restored.
    for (const auto& [clip, transition] : model->deletedTransitions()) {
        moveTransition(transition, cellOfMaterial(clip));
    }
    queuePreviewRefresh();
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

// Looks up each clip's present cell, since an undo has made new ones, and takes the row from that
// lookup instead of from the record's key. Clips without a cell are skipped.
void ZVTrackContent::redoDeleteMaterial(const std::shared_ptr<ZVUndoDeleteMaterialModel>& model) {
    if (!model) {
        return;
    }
    bool mainChanged = false;
    for (const auto& clips : model->deletedMaterialDic()) {
        for (const ZVTrackMaterialModelPtr& clip : clips) {
            qint64 row = -1;
            ZVTrackMaterialView* cell = cellOfMaterial(clip, &row);
            if (!cell) {
                continue;
            }
            if (row == 0) {
                // Taken off while the cell is still in the array, as its index is needed.
                if (clip->transitionModel()) {
                    removeTransitionAtIndex(mainTrackMaterialArray_.indexOf(cell));
                }
                mainChanged = true;
            }
            discardCell(cell, keyOf(row));
        }
    }
    if (mainChanged) {
        refreshMainTrack();
    }
    QList<qint64> rows;
    for (auto it = model->deletedTrackDic().cbegin(); it != model->deletedTrackDic().cend(); ++it) {
        rows.append(it.key().toLongLong());
    }
    if (!rows.isEmpty()) {
        // The clips are gone by now, so the recorded rows go by the numbers they had before the
        // delete. When the delete removed no row, the row list is left alone.
        autoDeleteTrackWithArray(rows);
        autoAddDefaultTrack();
    }
    refreshExtent();
    if (mDelegate_) {
        mDelegate_->trackContentDeleteMaterialView(this);
    }
}

// ---------------------------------------------------------------------------------------------------
// Zoom segments deleted

void ZVTrackContent::registerTransitionChange(const ZVTrackMaterialModelPtr& clip,
                                              const ZVTrackMaterialModelPtr& before, double beforeLength) {
    // To be called after the change: the caller supplies the earlier transition and length, while
    // the new ones are read from the clip here. A clip that now has no transition is recorded with
    // a null one and length 0.
    if (!clip) {
        return;
    }
    auto record = std::make_shared<ZVUndoChangeTransitionModel>();
    record->setMaterialModel(clip);
    record->setPremierTransition(before);
    record->setPremierLength(beforeLength);
    record->setChangedTransition(clip->transitionModel());
    record->setChangedLength(clip->transitionModel() ? clip->transitionModel()->mediaRightTime() : 0);
    registerUndoWithModel(record);
}

void ZVTrackContent::setJunctionTransition(const ZVTrackMaterialModelPtr& clip,
                                           const ZVTrackMaterialModelPtr& transition, double length) {
    // Puts one junction into a recorded state, for undo and redo alike; a null transition means
    // the junction had none, and the length is then not used. Nothing happens if the clip has no
    // cell on the main track. Any transition mark is cleared at the end, so none stays on a
    // junction that has changed.
    ZVTrackMaterialView* cell = cellOfMaterial(clip);
    const qint64 index = cell ? mainTrackMaterialArray_.indexOf(cell) : -1;
    if (index < 0) {
        return;
    }
    if (transition) {
        // The same transition object as before: later records name it.
        transition->setMediaRightTime(length);
        clip->setTransitionModel(transition);
        cell->addTranitionToMaterial(transition);
    } else {
        cell->removeTransitionMaterialOfVirualVideo();
    }
    transitionIndex_ = -1;
    clearTransitionSelected();
    updateTransitionViewFrame();
}

void ZVTrackContent::undoDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model) {
    // Puts back the whole list from before the deletion; a clip that no longer has a cell or media
    // is skipped.
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (cell && cell->materialModel()->media()) {
        resetZoom(cell, model->zoomModelArray(), model->selectedZoom());
        queuePreviewRefresh();
    }
}

void ZVTrackContent::redoDeleteZoom(const std::shared_ptr<ZVUndoDeleteZoomModel>& model) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (cell && cell->materialModel()->media()) {
        resetZoom(cell, model->changedZoomModelArray(), model->changedSelectedZoom());
        queuePreviewRefresh();
    }
}

// ---------------------------------------------------------------------------------------------------
// Split

void ZVTrackContent::segmentationSelectedMaterialView() {
    cutSelectedCells(&ZVTrackContent::segmentationCommonTrackView);
}

// Splits one given cell of the main track. Unlike cutSelectedCells it neither pauses nor saves, so
// those are left to the caller.
void ZVTrackContent::segmentationMainTrackView(ZVTrackMaterialView* cell) {
    if (segmentationCommonTrackView(cell, kMainKey)) {
        packMainTrackAfterCut();
    }
}

// Splits a clip at the playhead. A clip at 10 seconds showing source 2 to 12 at rate 1, split at
// 14, is cut at source 6: the old cell keeps 2 to 6 at 10, and a new one gets 6 to 12 at 14. False
// means that the playhead was too near an end or outside the clip, and that nothing was changed.
bool ZVTrackContent::segmentationCommonTrackView(ZVTrackMaterialView* cell, const QString& trackKey) {
    const qint64 row = trackKey.toLongLong();
    double cut = 0;
    if (!cutPoint(cell, row, &cut)) {
        return false;
    }
    const ZVTrackMaterialModelPtr R = cell->materialModel();
    const double t = seekTime_;
    // The copy keeps the clip's mute and split-off sound and its caption pieces.
    const ZVTrackMaterialModelPtr N = R->copyKeepingSound();
    // Only the start and cut-in of the copy change. Its right end stays that of the whole clip,
    // which is where undoSegmentation gets it from.
    N->setMediaOriginTime(t);
    N->setMediaLeftTime(cut);
    dropZooms(*N);
    const std::vector<VEZoomModelPtr> zooms = R->media() ? R->media()->zoomModelArray() : std::vector<VEZoomModelPtr>{};
    std::vector<VEZoomModelPtr> kept;
    if (!zooms.empty()) {
        // The segments count from the cut-in, so the cut is passed as a distance from it: 6 - 2 =
        // 4 for a clip with cut-in 2 that is cut at source 6.
        splitZooms(zooms, cut - R->mediaLeftTime(), &kept, &N->media()->zoomModelArrayRef());
    }

    const bool main = trackKey == kMainKey;
    const ZVTrackMaterialModelPtr T = R->transitionModel();
    // The left part no longer ends at the junction, so the transition comes off before the cut; T
    // keeps it alive until moveTransition hangs it on the new part.
    if (main && T) {
        cell->removeTransitionMaterialOfVirualVideo();
    }
    auto record = std::make_shared<ZVUndoSegmentationModel>();
    record->setZoomModelArray(zooms);
    setCutOut(cell, cut, t);
    if (!zooms.empty()) {
        setCutZooms(cell, kept);
    }
    // The record holds the list before the cut for undo and the left part's list for redo.
    record->setChangedZoomModelArray(kept);
    cell->setSelected(0);

    ZVTrackMaterialView* part = addCutPart(N, trackKey, row);
    part->setSelected(1);
    setCurrentDragView(part);
    currentKey_ = trackKey;
    if (main && T) {
        moveTransition(T, part); // the junction is now at the second part's end
    }
    clickedOnMaterialView(part);

    record->setMaterialModel(R);
    record->setCreatedMaterialModel(N);
    record->setTrackIndex(row);
    registerSegmentation(record);
    return true;
}

// Joins the two parts again by removing the right one and stretching the left one over its range.
// Both need a cell; if either is missing nothing is changed, as a half-done join would lose part
// of the clip.
void ZVTrackContent::undoSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model) {
    const ZVTrackMaterialModelPtr left = model ? model->materialModel() : nullptr;
    const ZVTrackMaterialModelPtr right = model ? model->createdMaterialModel() : nullptr;
    qint64 row = -1;
    ZVTrackMaterialView* leftCell = left ? cellOfMaterial(left) : nullptr;
    ZVTrackMaterialView* rightCell = right ? cellOfMaterial(right, &row) : nullptr;
    if (!leftCell || !rightCell) {
        return;
    }
    // Read from the right part, not from the record, so a transition that is there now moves back
    // to the joined clip.
    const ZVTrackMaterialModelPtr T = right->transitionModel();
    if (row == 0 && T) {
        rightCell->removeTransitionMaterialOfVirualVideo();
    }
    discardCell(rightCell, keyOf(row));
    // The right part ends where the whole clip ended.
    setCutOut(leftCell, right->mediaRightTime(), seekTime_);
    if (!model->zoomModelArray().empty()) {
        setCutZooms(leftCell, model->zoomModelArray());
    }
    // The cell is wider than before, so the visible stretch of it needs its pictures drawn.
    leftCell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
    if (T) {
        moveTransition(T, leftCell);
    }
    if (row == 0) {
        refreshMainTrack();
    } else {
        refreshMainTrackMaterialArray();
    }
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

// Repeats the split with the right part the record kept instead of a fresh copy, so later records
// that name that part still find it. It refuses to run when the right part already has a cell.
void ZVTrackContent::redoSegmentation(const std::shared_ptr<ZVUndoSegmentationModel>& model) {
    const ZVTrackMaterialModelPtr left = model ? model->materialModel() : nullptr;
    const ZVTrackMaterialModelPtr right = model ? model->createdMaterialModel() : nullptr;
    qint64 row = -1;
    ZVTrackMaterialView* leftCell = left ? cellOfMaterial(left, &row) : nullptr;
    if (!leftCell || !right || cellOfMaterial(right)) {
        return;
    }
    const ZVTrackMaterialModelPtr T = left->transitionModel();
    if (row == 0 && T) {
        leftCell->removeTransitionMaterialOfVirualVideo();
    }
    setCutOut(leftCell, right->mediaLeftTime(), seekTime_);
    // Tested on the list before the cut, because the list after it may rightly be empty: if all
    // segments lay behind the cut, the left part has to lose them.
    if (!model->zoomModelArray().empty()) {
        setCutZooms(leftCell, model->changedZoomModelArray());
    }
    ZVTrackMaterialView* rightCell = restoreCell(right, row);
    if (row == 0) {
        packPartsAfter(leftCell, {rightCell});
        if (T) {
            moveTransition(T, rightCell);
        }
    }
    refreshExtent();
}

// ---------------------------------------------------------------------------------------------------
// Freeze frame

QString ZVTrackContent::freezeFrameName(const QString& sourcePath, int64_t sourceTimeUs) {
    // 64 bits for the time: a 32-bit value wraps after about 35.8 minutes and two stills would
    // share a name.
    const quint64 hash = zv::stablePathDigest(sourcePath).left(16).toULongLong(nullptr, 16);
    // The time counts in hundredths of a second: 12,345,678 microseconds becomes 1234. Two freezes
    // of one source within the same hundredth therefore get the same name.
    return QStringLiteral("%1_%2").arg(hash).arg(static_cast<qint64>(sourceTimeUs / 10000));
}

void ZVTrackContent::freezeFrameSelectedMaterialView() {
    cutSelectedCells(&ZVTrackContent::freezeFrameCommonTrackView);
}

// The counterpart of segmentationMainTrackView for a freeze frame on one given cell, packing the
// track only if the cut took place.
void ZVTrackContent::freezeFrameMainTrackView(ZVTrackMaterialView* cell) {
    if (freezeFrameCommonTrackView(cell, kMainKey)) {
        packMainTrackAfterCut();
    }
}

// Cuts a clip at the playhead and sets a still between the parts. A clip at 10 seconds showing
// source 2 to 12 at rate 1, frozen at 14, becomes 2 to 6 at 10, the still at 14 and 6 to 12 at 16.
// It returns false, with nothing changed, for a kind that is not video or a playhead that cutPoint
// refuses.
bool ZVTrackContent::freezeFrameCommonTrackView(ZVTrackMaterialView* cell, const QString& trackKey) {
    const qint64 row = trackKey.toLongLong();
    double S = 0;
    if (!cell || !cell->materialModel() || !isVideoKind(cell->materialModel()->materialType()) ||
        !cutPoint(cell, row, &S)) {
        return false;
    }
    const ZVTrackMaterialModelPtr R = cell->materialModel();
    const double t = seekTime_;
    const int64_t sourceUs = ZVSecondsToMicroseconds(S);

    // The still: a picture of the frame at the cut, two seconds long.
    const ZVTrackMaterialModelPtr P = R->copyKeepingSound();
    // The still's times count in the picture, not in the source, so its cut-in is 0 whatever the
    // time of the cut.
    P->setMediaOriginTime(t);
    P->setMediaLeftTime(0);
    P->setMediaRightTime(kFreezeFrameSeconds);
    // Stickers keep their type; for them only the flags set below say that the part is now an
    // image.
    if (P->materialType() == MaterialTypeVideo) {
        P->setMaterialType(MaterialTypePhoto);
    } else if (P->materialType() == MaterialTypePIPVideo) {
        P->setMaterialType(MaterialTypePIPPhoto);
    }
    P->media()->setVideoSpeed(1.0);
    P->media()->setIsReverse(false); // the picture is the frame as shown, reversed or not
    P->setIsVideo(false);
    P->setIsImage(true);
    P->setHasAudioTrack(false);
    dropZooms(*P);
    // The cut time counts in the file that is being played, so for a reversed clip the frame has
    // to come from the reversed copy.
    const QImage frame =
        VEMediaHelper::snapshotFrameOfMedia(playedPath(*R), sourceUs, QSizeF(P->width(), P->height()), P->height());
    P->setThumImage(frame);
    // Made while P still carries the source's path; a few lines below that path is replaced by the
    // picture's.
    const QString name = freezeFrameName(P->filePath(), sourceUs);
    const ZVFileManager& files = ZVFileManager::sharedManager();
    const QString stillPath = frame.isNull()
                                  ? QString()
                                  : files.saveThumbImage(frame, files.freezeFramePath(), name, kFreezeFrameJpegQuality);
    P->setCover(stillPath);
    P->setFilePath(stillPath);
    P->media()->setFilePath(stillPath);
    P->setName(name);

    const ZVTrackMaterialModelPtr A = R->copyKeepingSound();
    // The rest starts where the still ends but goes on from the very source time of the cut, so no
    // source is skipped.
    A->setMediaOriginTime(t + kFreezeFrameSeconds);
    A->setMediaLeftTime(S);
    dropZooms(*A);
    const std::vector<VEZoomModelPtr> zooms = R->media() ? R->media()->zoomModelArray() : std::vector<VEZoomModelPtr>{};
    std::vector<VEZoomModelPtr> kept;
    if (!zooms.empty()) {
        splitZooms(zooms, S - R->mediaLeftTime(), &kept, &A->media()->zoomModelArrayRef());
    }
    auto record = std::make_shared<ZVUndoFreezeFrameModel>();
    record->setZoomModelArray(zooms);
    record->setChangedZoomModelArray(kept);

    const bool main = trackKey == kMainKey;
    const ZVTrackMaterialModelPtr T = R->transitionModel();
    if (main && T) {
        cell->removeTransitionMaterialOfVirualVideo();
    }
    if (main) {
        // The clips after the frozen one make room first, so that ordering by start keeps the
        // still and the rest right after the cut even when the rest is shorter than the still.
        const qint64 at = mainTrackMaterialArray_.indexOf(cell);
        // Only records move here: a clip that started at 20 now starts at 22. The cells follow
        // when the caller packs the main track after this method has returned true.
        for (qint64 i = at + 1; at >= 0 && i < mainTrackMaterialArray_.size(); ++i) {
            const ZVTrackMaterialModelPtr& later = mainTrackMaterialArray_[i]->materialModel();
            later->setMediaOriginTime(later->mediaOriginTime() + kFreezeFrameSeconds);
        }
    }
    setCutOut(cell, S, t);
    if (!zooms.empty()) {
        setCutZooms(cell, kept);
    }
    cell->setSelected(0);

    addCutPart(P, trackKey, row);
    ZVTrackMaterialView* rest = addCutPart(A, trackKey, row);

    resetMaxSeekTime();
    // The playhead goes to the start of the rest, which is also the part that becomes selected.
    moveSeekTime(t + kFreezeFrameSeconds);
    rest->setSelected(1);
    setCurrentDragView(rest);
    currentKey_ = trackKey;
    VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
    // The engine's preview may not exist yet; the time is then only stored.
    if (vv.hVirualVideo()) {
        rdVEPreviewSeek(vv.hVirualVideo(), ZVSecondsToMicroseconds(seekTime_));
    }
    vv.setSeekTime(seekTime_);
    if (main && T) {
        moveTransition(T, rest);
    }

    record->setMaterialModel(R);
    record->setPictureMaterialModel(P);
    record->setCreatedMaterialModel(A);
    record->setTrackIndex(row);
    registerFreezeFrame(record);
    return true;
}

// Removes the still and the rest and stretches the cut clip to the rest's right end. Only the cut
// clip must have a cell; a part whose cell is gone is skipped, since its record still supplies the
// times.
void ZVTrackContent::undoFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model) {
    const ZVTrackMaterialModelPtr cut = model ? model->materialModel() : nullptr;
    const ZVTrackMaterialModelPtr still = model ? model->pictureMaterialModel() : nullptr;
    const ZVTrackMaterialModelPtr rest = model ? model->createdMaterialModel() : nullptr;
    qint64 row = -1;
    ZVTrackMaterialView* cutCell = cut ? cellOfMaterial(cut, &row) : nullptr;
    if (!cutCell || !still || !rest) {
        return;
    }
    // Read before the loop below, which takes the transition off the rest and deletes its cell.
    const ZVTrackMaterialModelPtr T = rest->transitionModel();
    for (const ZVTrackMaterialModelPtr& part : {still, rest}) {
        qint64 partRow = -1;
        if (ZVTrackMaterialView* partCell = cellOfMaterial(part, &partRow)) {
            if (partRow == 0 && part->transitionModel()) {
                partCell->removeTransitionMaterialOfVirualVideo();
            }
            discardCell(partCell, keyOf(partRow));
        }
    }
    setCutOut(cutCell, rest->mediaRightTime(), seekTime_);
    if (!model->zoomModelArray().empty()) {
        setCutZooms(cutCell, model->zoomModelArray());
    }
    if (T) {
        moveTransition(T, cutCell);
    }
    // Only on the main track did the freeze move the later clips. On other rows they kept their
    // starts, so nothing has to close up there.
    if (row == 0) {
        refreshMainTrack(); // also closes the gap the still leaves
    }
    cutCell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

// Cuts again and restores the recorded still and rest, without taking a new snapshot. If either
// already has a cell, nothing happens.
void ZVTrackContent::redoFreezeFrame(const std::shared_ptr<ZVUndoFreezeFrameModel>& model) {
    const ZVTrackMaterialModelPtr cut = model ? model->materialModel() : nullptr;
    const ZVTrackMaterialModelPtr still = model ? model->pictureMaterialModel() : nullptr;
    const ZVTrackMaterialModelPtr rest = model ? model->createdMaterialModel() : nullptr;
    qint64 row = -1;
    ZVTrackMaterialView* cutCell = cut ? cellOfMaterial(cut, &row) : nullptr;
    if (!cutCell || !still || !rest || cellOfMaterial(still) || cellOfMaterial(rest)) {
        return;
    }
    const ZVTrackMaterialModelPtr T = cut->transitionModel();
    if (row == 0 && T) {
        cutCell->removeTransitionMaterialOfVirualVideo();
    }
    setCutOut(cutCell, rest->mediaLeftTime(), seekTime_);
    if (!model->zoomModelArray().empty()) {
        setCutZooms(cutCell, model->changedZoomModelArray());
    }
    ZVTrackMaterialView* stillCell = restoreCell(still, row);
    ZVTrackMaterialView* restCell = restoreCell(rest, row);
    if (row == 0) {
        // The later clips are not shifted by hand as in the first freeze: both parts are placed by
        // position, and the starts then follow the order.
        packPartsAfter(cutCell, {stillCell, restCell});
        if (T) {
            moveTransition(T, restCell);
        }
    }
    refreshExtent();
}

// ---------------------------------------------------------------------------------------------------
// Undo dispatch of the kinds above

void ZVTrackContent::dispatchStructureUndo(const ZVTrackUndoModelPtr& model, bool undo) {
    // Sends a record to its undo or redo method. The casts are not checked, so undoType has to
    // name the record's real class. Kinds without a case here go on to dispatchEffectUndo.
    if (!model) {
        return;
    }
    switch (model->undoType()) {
    case UndoTypeDeleteMaterial: {
        const auto r = std::static_pointer_cast<ZVUndoDeleteMaterialModel>(model);
        undo ? undoDeleteMaterial(r) : redoDeleteMaterial(r);
        break;
    }
    case UndoTypeChangeTrack: {
        const auto r = std::static_pointer_cast<ZVUndoChangeTrackModel>(model);
        undo ? undoChangeTrack(r) : redoChangeTrack(r);
        break;
    }
    case UndoTypeChangeContent: {
        const auto r = std::static_pointer_cast<ZVUndoChangeContentModel>(model);
        undo ? undoChangeContent(r) : redoChangeContent(r);
        break;
    }
    case UndoTypeSegmentation: {
        const auto r = std::static_pointer_cast<ZVUndoSegmentationModel>(model);
        undo ? undoSegmentation(r) : redoSegmentation(r);
        break;
    }
    case UndoTypeFreezeFrame: {
        const auto r = std::static_pointer_cast<ZVUndoFreezeFrameModel>(model);
        undo ? undoFreezeFrame(r) : redoFreezeFrame(r);
        break;
    }
    case UndoTypeDeleteZoom: {
        const auto r = std::static_pointer_cast<ZVUndoDeleteZoomModel>(model);
        undo ? undoDeleteZoom(r) : redoDeleteZoom(r);
        break;
    }
    case UndoTypeChangeTransition: {
        const auto r = std::static_pointer_cast<ZVUndoChangeTransitionModel>(model);
        // One change can cover several junctions: the record itself comes first, then those it
        // lists, each put back with its own clip, transition and length.
        std::vector<std::shared_ptr<ZVUndoChangeTransitionModel>> all{r};
        all.insert(all.end(), r->otherJunctions().begin(), r->otherJunctions().end());
        for (const auto& j : all) {
            undo ? setJunctionTransition(j->materialModel(), j->premierTransition(), j->premierLength())
                 : setJunctionTransition(j->materialModel(), j->changedTransition(), j->changedLength());
        }
        break;
    }
    case UndoTypeChangeRows:
        break; // the record's row layouts are the whole change
    default:
        dispatchEffectUndo(model, undo);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Speed changes, thumbnails and volume

void ZVTrackContent::videoSpeedChange(double speed, qint64 index) {
    // Runs while the speed is being changed and touches frames only; videoSpeedMouseUp settles the
    // starts. On the main track the clips behind the changed one move along, while on other rows
    // nothing else moves.
    for (const QString& key : sortedKeys(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : materialViewDic_->value(key)) {
            if (cell->materialModel() && cell->materialModel()->indexValue() == index) {
                key == kMainKey ? mainTrackMaterialView(cell, speed) : commonTrackMaterialView(cell, speed);
            }
        }
    }
}

void ZVTrackContent::commonTrackMaterialView(ZVTrackMaterialView* cell, double) {
    // The record already holds the slider's speed: the width comes from it, as at the release, so
    // that an audio speed on a picture clip cannot show a width the release takes back.
    const QRectF f = cell->frame();
    // refreshFrame sets the whole frame from the record, but only the width is wanted. The old
    // position is put back, because on the main track the frames can stand away from where their
    // records put them during a change.
    cell->refreshFrame();
    const QRectF g = cell->frame();
    cell->setFrame(QRectF(f.x(), f.y(), g.width(), f.height()));
}

void ZVTrackContent::mainTrackMaterialView(ZVTrackMaterialView* cell, double speed) {
    commonTrackMaterialView(cell, speed);
    const qint64 at = mainTrackMaterialArray_.indexOf(cell);
    if (at < 0) {
        return;
    }
    // Only the frames move: the records keep their starts until the slider is released.
    QRectF previous = cell->frame();
    // Each frame is set against the right edge of the one before it: a cell at 100 that grows to
    // 150 wide puts the next at 250, and if that one is 80 wide the one after goes to 330.
    for (qint64 i = at + 1; i < mainTrackMaterialArray_.size(); ++i) {
        ZVTrackMaterialView* next = mainTrackMaterialArray_[i];
        const QRectF f = next->frame();
        next->setFrame(QRectF(previous.x() + previous.width(), f.y(), f.width(), f.height()));
        previous = next->frame();
    }
}

// Settles a speed change at the release: the width comes from the record, the pictures are drawn
// again for it, and then the main track is packed if the clip stands there. The speed argument is
// unused, as the record already has it.
void ZVTrackContent::videoSpeedMouseUp(double, qint64 index) {
    ZVTrackMaterialView* changed = nullptr;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            if (!cell->materialModel() || cell->materialModel()->indexValue() != index) {
                continue;
            }
            // The record already holds the speed: the cell takes its width from it.
            cell->refreshFrame();
            cell->customUpdateTrackingAreas();
            if (!mainTrackMaterialArray_.contains(cell)) {
                // a main-track clip is re-timed with the clips after it below, and the preview
                // seeks once: a seek here had it build a graph of half-moved clips first
                cell->updateSceneTimeline(cell->materialModel(), seekTime_);
            }
            cell->removeAllPictures();
            cell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
            raiseMaxSeekTime(cell->materialModel()->timelineEnd());
            changed = cell;
        }
    }
    const qint64 at = changed ? mainTrackMaterialArray_.indexOf(changed) : -1;
    if (at >= 0) {
        // The starts come from the records' lengths (not from the frames shown while dragging).
        isMainTrackViewChanged_ = true;
        resetMainTrackMaterialView();
        // Starting at the changed clip is enough, since the clips before it keep their times.
        updateSceneTimelines(mainTrackMaterialArray_, at);
        updateTransitionViewFrame();
    }
    resetMaxSeekTime();
    refreshContentFrame(maxSeekTime_ * secondWidth_);
}

void ZVTrackContent::redrawPicturesAtIndex(qint64 index) {
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            if (cell->materialModel() && cell->materialModel()->indexValue() == index) {
                cell->removeAllPictures();
                cell->drawPicturesOfVideo(scrollView_->viewport()->width(), scrollOffsetX_);
            }
        }
    }
}

void ZVTrackContent::globalVolumeChanged(double volume) {
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->globalVolumeChanged(volume);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Subtitle row and clicks

QString ZVTrackContent::getSubtitleKey() const {
    // The first subtitle row counts. Without one the key is empty and no row answers to it, so
    // callers either test it or find an empty list.
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        if (dataSourceArray_[i].trackType() == TrackTypeSubtitle) {
            return keyOf(i);
        }
    }
    return {};
}

void ZVTrackContent::postAddSubtitleViewShowNotification() {
    const QString key = getSubtitleKey();
    if (key.isEmpty() || materialViewDic_->value(key).isEmpty()) {
        return;
    }
    const ZVTrackMaterialViewArray cells = sortedSubtitleCells();
    // When the current cell is not a subtitle, or there is none, indexOf gives -1 and the first
    // subtitle is named instead.
    const qint64 position = std::max<qint64>(0, cells.indexOf(currentDragView_.data()));
    // The sorted list is stored back, so that the positions sent out here match those that
    // subtitleBeginEditing and subtitleEndEditing look up later.
    materialViewDic_->insert(key, cells);
    QVariantList list;
    for (ZVTrackMaterialView* cell : std::as_const(cells)) {
        // Sent as QObject pointers, so a receiver has to cast them back, and they are valid only
        // as long as the cells exist.
        list.append(QVariant::fromValue(static_cast<QObject*>(cell)));
    }
    QVariantMap info;
    info.insert(zv::NotificationKey::subtitleIndex, position);
    info.insert(zv::NotificationKey::materialViewArray, list);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleViewShowNotification, nullptr,
                                                             info);
}

// The selection is cleared before the index is checked, so an index outside the row leaves nothing
// selected.
void ZVTrackContent::subtitleBeginEditing(qint64 index) {
    clearMaterialSelected();
    const ZVTrackMaterialViewArray cells = materialViewDic_->value(getSubtitleKey());
    if (index < 0 || index >= cells.size()) {
        return;
    }
    cells[index]->setSelected(1);
    // refreshSeekTime takes a position in points, not seconds: at 50 points a second, a start of 3
    // seconds is passed as 150.
    refreshSeekTime(cells[index]->materialModel()->mediaOriginTime() * secondWidth_);
}

void ZVTrackContent::subtitleEndEditing(qint64 index) {
    const ZVTrackMaterialViewArray cells = materialViewDic_->value(getSubtitleKey());
    if (index < 0 || index >= cells.size()) {
        return;
    }
    placeSubtitleCell(cells[index]);
}

void ZVTrackContent::placeSubtitleCell(ZVTrackMaterialView* cell) {
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    // A subtitle lasts its record's total time: the panel may have changed it.
    clip->setMediaLeftTime(0);
    // With a total time of 4 seconds the subtitle runs from 0 to 4. The record is then handed to
    // the cell again, and the timeline's end and content size are worked out after that.
    clip->setMediaRightTime(clip->mediaTotalTime());
    cell->setMaterialModel(clip);
    resetMaxSeekTime();
    refreshContentFrame(maxSeekTime_ * secondWidth_);
    cell->updateSceneTimeline(clip, seekTime_);
    cell->customUpdateTrackingAreas();
}

void ZVTrackContent::doubleClickedOnMaterial(ZVTrackMaterialView* view) {
    if (mDelegate_) {
        mDelegate_->trackContentDoubleClickedOnMaterial(this, view);
    }
}

void ZVTrackContent::doubleClickedOnTransition(ZVTrackMaterialView* view) {
    if (mDelegate_) {
        mDelegate_->trackContentDoubleClickedOnTransition(this, view);
    }
}

void ZVTrackContent::clearMaterialSelected() {
    bool any = false;
    // unmarkAllCells reports through its argument; the answer is not needed here.
    unmarkAllCells(&any);
}

// Leaves the current cell as the only selected one, or none at all when there is no current cell.
void ZVTrackContent::selectCurrentMaterialView() {
    clearMaterialSelected();
    if (currentDragView_) {
        currentDragView_->setSelected(1);
    }
}
