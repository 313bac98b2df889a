// Undo and redo of a clip moved to another row and of a clip moved or trimmed within its row, and
// the main-track helpers the structure undo steps share.
#include "timeline/ZVTrackContent.h"

#include "timeline/ZVTrackScrollView.h"

#include <algorithm>

namespace {

QString keyOf(qint64 index) {
    return QString::number(index);
}

} // namespace

void ZVTrackContent::updateMainTrackMaterialArray(ZVTrackMaterialViewArray cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const ZVTrackMaterialView* a, const ZVTrackMaterialView* b) {
        return a->materialModel()->mediaOriginTime() < b->materialModel()->mediaOriginTime();
    });
    for (ZVTrackMaterialView* cell : std::as_const(cells)) {
        cell->addMaterialToVirualVideo(cell->materialModel());
        cell->show();
        addMaterialViewToMainTrack(cell);
    }
}

void ZVTrackContent::changeContentMethod(ZVTrackMaterialView* cell, bool isInMainTrack) {
    if (!cell || !cell->materialModel()) {
        return;
    }
    if (canDrawPictures_) {
        cell->drawPicturesOfVideo(scrollView()->viewport()->width(), scrollOffsetX_);
    }
    if (isInMainTrack) {
        // The others close up first, then the clip goes in again by its restored start.
        auto it = materialViewDic_->find(QStringLiteral("0"));
        if (it != materialViewDic_->end()) {
            it->removeAll(cell);
        }
        refreshMainTrackMaterialArray();
        isMainTrackViewChanged_ = true;
        resetMainTrackMaterialView();
        addMaterialViewToMainTrack(cell);
        refreshMainTrack();
    } else {
        cell->updateSceneTimeline(cell->materialModel(), seekTime_);
    }
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

namespace {

void setTimes(ZVTrackMaterialView* cell, double origin, double left, double right) {
    const ZVTrackMaterialModelPtr& clip = cell->materialModel();
    clip->setMediaOriginTime(origin);
    clip->setMediaLeftTime(left);
    clip->setMediaRightTime(right);
    cell->refreshFrame();
    cell->customUpdateTrackingAreas();
}

} // namespace

void ZVTrackContent::undoChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (!cell) {
        return;
    }
    setTimes(cell, model->premierOriginTime(), model->premierLeftTime(), model->premierRightTime());
    // A main-track move carried the clips attached to it; they go back with it, before the end of
    // the timeline is taken again (one of them may end it).
    restoreAttachedStarts(model, true);
    changeContentMethod(cell, model->isInMainTrack());
}

void ZVTrackContent::redoChangeContent(const std::shared_ptr<ZVUndoChangeContentModel>& model) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (!cell) {
        return;
    }
    setTimes(cell, model->changedOriginTime(), model->changedLeftTime(), model->changedRightTime());
    restoreAttachedStarts(model, false);
    changeContentMethod(cell, model->isInMainTrack());
}

namespace {

// The cell leaves whatever row holds it and joins row `to` (a row of another type is refused, so a
// record applied to rows that changed since cannot put a clip where it does not belong).
bool moveCellToRow(ZVMaterialViewDic& dic, ZVTrackMaterialView* cell, qint64 from, qint64 to) {
    if (from == to) {
        return true;
    }
    auto it = dic.find(keyOf(from));
    if (it == dic.end() || !it->contains(cell)) {
        return false;
    }
    it->removeAll(cell);
    if (it->isEmpty()) {
        dic.erase(it);
    }
    dic[keyOf(to)].append(cell);
    return true;
}

} // namespace

void ZVTrackContent::undoChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model) {
    const ZVTrackMaterialModelPtr clip = model ? model->materialModel() : nullptr;
    if (!clip || !cellOfMaterial(clip)) {
        return;
    }
    // Rows first, so that the row the clip left exists again at its number.
    if (model->addedTrackIndex() > 0) {
        autoDeleteTrackWithIndex(model->addedTrackIndex());
    }
    if (model->deletedTrackIndex() > 0) {
        const ZVTrackCategoryModel row(model->trackType());
        addContent(row, model->deletedTrackIndex());
        if (mDelegate_) {
            mDelegate_->trackContentAddContent(this, row);
        }
    }
    qint64 row = -1;
    ZVTrackMaterialView* cell = cellOfMaterial(clip, &row);
    const qint64 from = model->fromIndex();
    if (from <= 0 || from >= dataSourceArray_.size() || dataSourceArray_[from].trackType() != model->trackType()) {
        return;
    }
    clip->setMediaOriginTime(model->fromTime());
    cell->refreshFrame();
    moveCellToRow(*materialViewDic_, cell, row, from);
    cell->updateSceneTimeline(clip, seekTime_);
    // The spare row the move's clean-up took with the emptied one comes back, so that the row the
    // clip entered exists again for a redo.
    autoAddTrackWithIndex(from);
    redrawContentAndMaterials();
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}

void ZVTrackContent::redoChangeTrack(const std::shared_ptr<ZVUndoChangeTrackModel>& model) {
    const ZVTrackMaterialModelPtr clip = model ? model->materialModel() : nullptr;
    qint64 row = -1;
    ZVTrackMaterialView* cell = clip ? cellOfMaterial(clip, &row) : nullptr;
    const qint64 to = model ? model->toIndex() : -1;
    if (!cell || to <= 0 || to >= dataSourceArray_.size() || dataSourceArray_[to].trackType() != model->trackType()) {
        return;
    }
    // The cell first, then the rows: the indices are those the move saw before and after its row rules.
    clip->setMediaOriginTime(model->toTime());
    cell->refreshFrame();
    moveCellToRow(*materialViewDic_, cell, row, to);
    cell->updateSceneTimeline(clip, seekTime_);
    if (model->deletedTrackIndex() > 0) {
        autoDeleteTrackWithIndex(model->deletedTrackIndex());
    }
    if (model->addedTrackIndex() > 0) {
        const ZVTrackCategoryModel added(model->trackType());
        addContent(added, model->addedTrackIndex());
        if (mDelegate_) {
            mDelegate_->trackContentAddContent(this, added);
        }
    }
    redrawContentAndMaterials();
    refreshExtent();
    clickedOnMaterialView(currentDragView_);
}
