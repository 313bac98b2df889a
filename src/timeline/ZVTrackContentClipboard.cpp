// The selection commands of the timeline's context menu: copy, cut and paste through the timeline's
// own clipboard, select all / by row / none, mute, splitting a clip's sound onto an audio row and
// exporting the selected clips one file per clip.
#include "timeline/ZVTrackContent.h"

#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackContentMenu.h"
#include "timeline/ZVTrackGeometry.h"

#include <QSet>

#include <algorithm>

namespace {

// Row keys in row order, so that commands act on rows the same way every time.
QStringList keysInRowOrder(QStringList keys) {
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    return keys;
}

ZVTrackContent::PartExportHandler& partExportHandlerSlot() {
    static ZVTrackContent::PartExportHandler handler;
    return handler;
}

} // namespace

// ---- Clipboard ----

void ZVTrackContent::copySelectedMaterialView() {
    copedMaterialDic_.clear();
    // The selection was taken at the right click; a cell an edit has taken away since is skipped.
    QSet<const ZVTrackMaterialView*> live;
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (const ZVTrackMaterialView* cell : cells) {
            live.insert(cell);
        }
    }
    for (auto it = selectedMaterialViewDic_.cbegin(); it != selectedMaterialViewDic_.cend(); ++it) {
        QList<ZVTrackMaterialModelPtr> clips;
        for (ZVTrackMaterialView* cell : *it) {
            // A copy: edits made to the clip after copying (or the clip being cut) leave what is pasted.
            if (live.contains(cell) && cell->materialModel()) {
                clips.append(cell->materialModel()->copyKeepingSound());
            }
        }
        copedMaterialDic_.insert(it.key(), clips);
        bool ok = false;
        const qint64 row = it.key().toLongLong(&ok);
        if (ok && row >= 0 && row < dataSourceArray_.size()) {
            copedTrackTypeDic_.insert(it.key(), dataSourceArray_[row]);
        }
    }
}

void ZVTrackContent::pasteMaterials() {
    if (copedMaterialDic_.isEmpty()) {
        return;
    }
    // However many clips it places, a paste is one step.
    beginUndoGroup();
    for (const QString& key : keysInRowOrder(copedMaterialDic_.keys())) {
        // Off the main track the copies go to the frame nearest the right click, whose point already
        // holds the scroll (cells are hit in content coordinates).
        setSeekTime(key == QLatin1String("0") ? 0 : ZVTrackGeometry::timeAtPosition(clickedPointValue_.x(), secondWidth_));
        const QList<ZVTrackMaterialModelPtr> clips = copedMaterialDic_.value(key);
        if (clips.isEmpty()) {
            continue;
        }
        const qint64 row = key.toLongLong();
        const bool deleted = row < 0 || row >= dataSourceArray_.size() || !copedTrackTypeDic_.contains(key) ||
                             dataSourceArray_[row].trackType() != copedTrackTypeDic_.value(key).trackType();
        pasteTrackMaterials(clips, deleted, row);
    }
    endUndoGroup();
    scheduleConsistencyCheck("paste");
}

void ZVTrackContent::pasteTrackMaterials(const QList<ZVTrackMaterialModelPtr>& clips, bool isTrackDeleted,
                                         qint64 index) {
    QList<ZVTrackMaterialModelPtr> sorted = clips;
    sorted.removeAll(nullptr);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->mediaOriginTime() < b->mediaOriginTime();
    });
    bool mainTrack = false;
    for (const ZVTrackMaterialModelPtr& clip : std::as_const(sorted)) {
        // Each paste gets its own copy, so the clipboard can be pasted again; mute and split-off
        // sound stay as copied.
        const ZVTrackMaterialModelPtr copy = clip->copyKeepingSound();
        if (isTrackDeleted) {
            addMaterialViewWithSeekTime(copy, seekTime_);
        } else {
            addMaterialViewToTrackWithIndex(copy, index);
            mainTrack = mainTrack || ZVTrackMaterialModel::isMainTrackKind(copy->materialType());
        }
    }
    if (mainTrack) {
        // The main-track list and its scenes' times follow row 0, as after any other add there.
        refreshMainTrackMaterialArray();
        resetMainTrackSceneTime();
    }
}

// ---- Selection ----

void ZVTrackContent::selectAllMaterial() {
    if (!window() || !window()->isActiveWindow()) {
        return;
    }
    const QStringList keys = keysInRowOrder(materialViewDic_->keys());
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        const ZVTrackMaterialViewArray cells = materialViewDic_->value(*k);
        for (auto c = cells.crbegin(); c != cells.crend(); ++c) {
            (*c)->setSelected(1);
            if (!currentDragView_) {
                setCurrentDragView(*c);
            }
        }
    }
    finishSelectAll();
}

void ZVTrackContent::selectTrackMaterials() {
    if (rightClickedTrackKey_.isEmpty()) {
        return;
    }
    for (const QString& key : keysInRowOrder(materialViewDic_->keys())) {
        for (ZVTrackMaterialView* cell : materialViewDic_->value(key)) {
            cell->setSelected(key == rightClickedTrackKey_ ? 1 : 0);
            if (!currentDragView_) {
                setCurrentDragView(cell);
            }
        }
    }
    finishSelectAll();
}

void ZVTrackContent::finishSelectAll() {
    if (currentZoomView_) {
        setCurrentZoomView(nullptr);
    }
    transitionIndex_ = -1;
    if (mDelegate_) {
        mDelegate_->trackContentSelectAllMaterial(this, graphicMenu());
    }
}

void ZVTrackContent::deSelectAllMaterial() {
    if (!window() || !window()->isActiveWindow()) {
        return;
    }
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->setSelected(0);
            cell->setTransitionSelected(false);
        }
    }
    setCurrentDragView(nullptr);
    setCurrentZoomView(nullptr);
}

// ---- Sound ----

void ZVTrackContent::muteSelectedMaterialView() {
    if (!currentDragView_ || !currentDragView_->materialModel() || !currentDragView_->materialModel()->media()) {
        return;
    }
    const ZVTrackMaterialModelPtr clip = currentDragView_->materialModel();
    auto record = std::make_shared<ZVUndoEditMaterialModel>();
    record->setMaterialModel(clip);
    record->setOriginMedia(clip->media()); // the setters keep copies
    currentDragView_->changeVideoMuteState(!clip->media()->audioMute());
    record->setChangedMedia(clip->media());
    registerEditMedia(record);
}

void ZVTrackContent::splitAudioSelectedMaterialView() {
    if (!currentDragView_ || !currentDragView_->materialModel()) {
        return;
    }
    ZVTrackMaterialView* cell = currentDragView_;
    const ZVTrackMaterialModelPtr source = cell->materialModel();
    setSeekTime(source->mediaOriginTime());
    cell->splitAudioAtMaterial();
    // The music clip is a plain copy: its medium is neither muted nor split off.
    const ZVTrackMaterialModelPtr music = source->copy();
    music->setMaterialType(MaterialTypeMusic);
    const bool registers = registersUndo_;
    registersUndo_ = false;
    ZVTrackMaterialView* added = addMaterialViewWithTrackType(music, TrackTypeAudio);
    registersUndo_ = registers;
    if (!added) {
        // Nowhere to put the sound: give it back to the clip.
        setSplitAudioState(source, false);
        return;
    }
    if (registersUndo_) {
        // One record: undoing it takes the music clip away and gives the clip its sound back.
        auto record = std::make_shared<ZVUndoSplitAudioModel>();
        record->setTrackMaterialModel(music);
        record->setOriginTime(music->mediaOriginTime());
        qint64 row = -1;
        cellOfMaterial(music, &row);
        record->setTrackIndex(row);
        record->setSourceMaterialModel(source);
        registerAddMaterial(record);
    }
}

void ZVTrackContent::setSplitAudioState(const ZVTrackMaterialModelPtr& clip, bool split) {
    if (!clip || !clip->media()) {
        return;
    }
    clip->media()->setAudioSplit(split);
    if (clip->hasAudioTrack() && clip->media()->hMedia()) {
        rdVESetMediaFactor(clip->media()->hMedia(),
                           ZVTrackMaterialEngine::mediaVolumeFactor(
                               *clip->media(), VEMediaManager::shareVirualVideo().globalVolume()));
    }
}

void ZVTrackContent::applySplitAudioUndo(const std::shared_ptr<ZVUndoAddMaterialModel>& model, bool undo) {
    if (const auto split = std::dynamic_pointer_cast<ZVUndoSplitAudioModel>(model)) {
        setSplitAudioState(split->sourceMaterialModel(), !undo);
    }
}

// ---- Part export ----

void ZVTrackContent::setPartExportHandler(PartExportHandler handler) {
    partExportHandlerSlot() = std::move(handler);
}

bool ZVTrackContent::partExportSelection(ZVMaterialViewDic* clips, double* duration, bool* containsAudio) const {
    if (materialViewDic_->isEmpty()) {
        return false;
    }
    clips->clear();
    *duration = 0;
    *containsAudio = false;
    for (auto it = selectedMaterialViewDic_.cbegin(); it != selectedMaterialViewDic_.cend(); ++it) {
        bool ok = false;
        const qint64 row = it.key().toLongLong(&ok);
        if (!ok || row < 0 || row >= dataSourceArray_.size()) {
            continue;
        }
        const quint64 type = dataSourceArray_[row].trackType();
        if (type != TrackTypeMain && type != TrackTypePIP) {
            continue;
        }
        ZVTrackMaterialViewArray chosen;
        for (ZVTrackMaterialView* cell : materialViewDic_->value(it.key())) {
            const ZVTrackMaterialModelPtr& m = cell->materialModel();
            if (!m) {
                continue;
            }
            if (cell->selected() != 0) {
                chosen.append(cell);
            }
            *duration = std::max(*duration, m->mediaOriginTime() + (m->mediaRightTime() - m->mediaLeftTime()));
            *containsAudio = *containsAudio || !m->isImage();
        }
        clips->insert(it.key(), chosen);
    }
    return true;
}

void ZVTrackContent::partExportSelectedMaterialView() {
    ZVMaterialViewDic clips;
    double duration = 0;
    bool containsAudio = false;
    if (!partExportSelection(&clips, &duration, &containsAudio)) {
        return;
    }
    if (const PartExportHandler& handler = partExportHandlerSlot()) {
        handler(clips, duration, containsAudio);
    } else {
        qWarning("ZVTrackContent: part export asked for, but no export dialog is registered");
    }
}
