// Undo and redo of edits that change a clip's effects but not the timeline's structure: crop and
// placement, the zoom list, one zoom segment, mosaics and logo removals, the clip's settings and its
// audio settings. The records keep copies; what they hand to the clip is copied again, so a later
// edit of the clip never reaches back into the history.
#include "timeline/ZVTrackContent.h"

#include "data/VEVirualVideo.h"
#include "timeline/ZVSubtitleEdits.h"
#include "timeline/ZVTrackZoomView.h"

namespace {

// Follows the chain from cell to clip record to media to engine handle and gives null at the first
// missing link. A non-null result therefore proves the whole chain, which is why callers test just
// this handle and then use cell->materialModel()->media() without further checks.
RDVE_MEDIA mediaHandle(const ZVTrackMaterialView* cell) {
    const ZVTrackMaterialModelPtr& clip = cell ? cell->materialModel() : nullptr;
    return clip && clip->media() ? clip->media()->hMedia() : nullptr;
}

} // namespace

// Sends a record to the handler of its type. The result tells whether the type belongs here, not
// whether anything changed: when a clip has no cell any more, the crop, zoom and mosaic handlers
// do nothing and the answer is still true. The static casts rely on undoType() naming the record's
// real class, so a new type needs both a matching class and a case.
bool ZVTrackContent::dispatchEffectUndo(const ZVTrackUndoModelPtr& model, bool undo) {
    if (!model) {
        return false;
    }
    switch (model->undoType()) {
    case UndoTypeTailorMedia: {
        const auto r = std::static_pointer_cast<ZVUndoTailorMediaModel>(model);
        undo ? undoTailorMedia(r) : redoTailorMedia(r);
        return true;
    }
    case UndoTypeAddZoom: {
        const auto r = std::static_pointer_cast<ZVUndoAddZoomModel>(model);
        undo ? undoAddZoom(r) : redoAddZoom(r);
        return true;
    }
    case UndoTypeChangeZoom: {
        const auto r = std::static_pointer_cast<ZVUndoChangeZoomModel>(model);
        undo ? undoChangeZoom(r) : redoChangeZoom(r);
        return true;
    }
    case UndoTypeMosaicMedia: {
        const auto r = std::static_pointer_cast<ZVUndoMosaicMediaModel>(model);
        undo ? undoMosaicMedia(r) : redoMosaicMedia(r);
        return true;
    }
    case UndoTypeEditMaterial: {
        const auto r = std::static_pointer_cast<ZVUndoEditMaterialModel>(model);
        undo ? undoEditMaterial(r) : redoEditMaterial(r);
        return true;
    }
    case UndoTypeEditMusic: {
        const auto r = std::static_pointer_cast<ZVUndoEditMusicModel>(model);
        undo ? undoEditMusic(r) : redoEditMusic(r);
        return true;
    }
    case UndoTypeEditSubtitle:
        applyEditSubtitle(std::static_pointer_cast<ZVUndoEditSubtitleModel>(model), undo);
        return true;
    case UndoTypeEditText:
        applyEditText(std::static_pointer_cast<ZVUndoEditTextModel>(model), undo);
        return true;
    default:
        return false;
    }
}

// ---- 7: crop and placement ----

void ZVTrackContent::applyTailor(const std::shared_ptr<ZVUndoTailorMediaModel>& model, bool undo) {
    // Both directions share this code; the flag picks the values from before or after the edit.
    // Absolute values are written, not differences, so applying the same side twice gives the same
    // result.
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    RDVE_MEDIA h = mediaHandle(cell);
    if (!h) {
        return;
    }
    VEMedia& M = *cell->materialModel()->media();
    // The media object is updated first because the engine calls below read the rectangles back
    // from it. The original clip rectangle and the aspect flag are stored on the media and not
    // sent to the engine here.
    M.setShowRect(undo ? model->showRect() : model->changedShowRect());
    M.setOriginClipRect(undo ? model->originClipRect() : model->changedOriginClipRect());
    M.setClipRect(undo ? model->clipRect() : model->changedClipRect());
    M.setIsAspectRatio(undo ? model->isAspectRatio() : model->changedIsAspectRatio());
    rdVESetMediaClip(h, M.clipRect());
    rdVESetMediaShowRect(h, M.showRect());
    queuePreviewRefresh();
    postEditVideoChangeRtShowNotification(cell->materialModel()->media());
}

void ZVTrackContent::undoTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model) {
    applyTailor(model, true);
}
void ZVTrackContent::redoTailorMedia(const std::shared_ptr<ZVUndoTailorMediaModel>& model) {
    applyTailor(model, false);
}

// ---- 8: the zoom list ----

void ZVTrackContent::resetZoom(ZVTrackMaterialView* cell, const std::vector<VEZoomModelPtr>& zooms,
                               qint64 selectedZoom) {
    // The list is rebuilt rather than compared: markers, the clip's list and the engine's segments
    // are emptied, then filled again from the record in its order. Undo and redo differ just in
    // the list and selection they pass.
    RDVE_MEDIA h = mediaHandle(cell);
    if (!h) {
        return;
    }
    // With the clip's list emptied, rebuilding the markers takes them all away.
    VEMedia& M = *cell->materialModel()->media();
    M.zoomModelArrayRef().clear();
    cell->updateZoomView();
    // No marker is selected. With no segments the medium's selection becomes the record's (the value
    // it had then): kept as it was, it would name a segment that is gone.
    cell->setZoomSelectedIndex(-1);
    M.setSelectedZoom(selectedZoom);
    // The engine's old segments go before new ones are added, or both would stay on the medium.
    // Handles from before this call are of no use afterwards; the loop stores new ones in the
    // copies.
    rdVEMediaClearZoom(h);
    for (const VEZoomModelPtr& z : ZVCopyZoomModels(zooms)) {
        z->setIsNeedDisplay(true);
        z->setHZoom(rdVEMediaAddZoom(h, ZVSecondsToMicroseconds(z->startTime()),
                                     ZVSecondsToMicroseconds(z->durationTime()), z->rtZoom()));
        cell->addZoomModelToTrackView(z);
    }
}

void ZVTrackContent::undoAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model) {
    // The condition tests the engine handle, not just the cell, so a preview refresh is asked for
    // only when resetZoom really rebuilds the list.
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr; mediaHandle(cell)) {
        resetZoom(cell, model->zoomModelArray(), model->selectedZoom());
        queuePreviewRefresh();
    }
}

void ZVTrackContent::redoAddZoom(const std::shared_ptr<ZVUndoAddZoomModel>& model) {
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr; mediaHandle(cell)) {
        resetZoom(cell, model->changedZoomModelArray(), model->changedSelectedZoom());
        queuePreviewRefresh();
    }
}

// ---- 10: one zoom segment moved or resized ----

void ZVTrackContent::applyChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model, bool undo) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    RDVE_MEDIA h = mediaHandle(cell);
    const VEZoomModelPtr& Z = model ? (undo ? model->originZoomModel() : model->changedZoomModel()) : nullptr;
    qint64 i = model ? model->zoomIndex() : -1;
    if (!h || !Z) {
        return;
    }
    // The segment as the other side of the step left it. A press brings a segment to the end of the
    // list with no step of its own, so after other steps were undone and redone its index may name
    // another segment.
    const VEZoomModelPtr& other = undo ? model->changedZoomModel() : model->originZoomModel();
    // Tells whether the segment at a position still has the times this step is about to replace.
    // They are compared in microseconds, so differences between doubles too small for the engine
    // don't count, and the range test lets it be asked with -1 or a stale index.
    auto holds = [&](qint64 at) {
        const VEZoomModelPtr z = at >= 0 && at < cell->zoomViewArray().size() ? cell->zoomViewArray()[at]->zoomModel()
                                                                                : nullptr;
        return z && other && ZVSecondsToMicroseconds(z->startTime()) == ZVSecondsToMicroseconds(other->startTime()) &&
               ZVSecondsToMicroseconds(z->durationTime()) == ZVSecondsToMicroseconds(other->durationTime());
    };
    // The recorded index is tried first; the search runs only while it doesn't hold the wanted
    // times. With index 0 recorded and the segment now at 2, positions 0 and 1 fail, 2 is taken
    // and the loop ends because holds(2) is true. If none matches, the recorded index stays in
    // use.
    for (qint64 at = 0; !holds(i) && at < cell->zoomViewArray().size(); ++at) {
        if (holds(at)) {
            i = at;
        }
    }
    if (i < 0 || i >= cell->zoomViewArray().size()) {
        return;
    }
    ZVTrackZoomView* marker = cell->zoomViewArray()[i];
    const VEZoomModelPtr zoom = marker->zoomModel();
    // Without an engine handle the segment can't be updated in place, so nothing is changed,
    // neither the clip's copy nor the marker.
    if (!zoom || !zoom->hZoom()) {
        return;
    }
    // The clip's own segment takes the values too: the panels and the project file read it.
    zoom->setStartTime(Z->startTime());
    zoom->setDurationTime(Z->durationTime());
    zoom->setRtZoom(Z->rtZoom());
    zoom->setOriginRtZoom(Z->originRtZoom());
    zoom->setIsAspectRatio(Z->isAspectRatio());
    rdVEMediaUpdateZoom(h, zoom->hZoom(), ZVSecondsToMicroseconds(zoom->startTime()),
                        ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom());
    // Marker positions count from the clip's start, as segment times do. QRectF::setX moves the
    // left edge and leaves the right one, so the width has to be set after it: at 50 points a
    // second, a segment from 1 s lasting 2 s gets x 50 and width 100.
    QRectF f = marker->frame();
    f.setX(zoom->startTime() * secondWidth_);
    f.setWidth(zoom->durationTime() * secondWidth_);
    marker->setFrame(f);
    queuePreviewRefresh();
}

void ZVTrackContent::undoChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model) {
    applyChangeZoom(model, true);
}
void ZVTrackContent::redoChangeZoom(const std::shared_ptr<ZVUndoChangeZoomModel>& model) {
    applyChangeZoom(model, false);
}

// ---- 11: mosaics and logo removals ----

void ZVTrackContent::resetMosaic(const VEMediaPtr& media, const std::vector<VEMosaicModelPtr>& mosaics,
                                 qint64 selectedMosaic) {
    if (!media) {
        return;
    }
    // List and engine are emptied together and refilled in the record's order. The selection is
    // set last, when its index has a list to point into again. Callers have checked the engine
    // handle; this method checks just the media pointer.
    media->mosaicModelArrayRef().clear();
    rdVEMediaClearMosaic(media->hMedia());
    for (const VEMosaicModelPtr& m : ZVCopyMosaicModels(mosaics)) {
        m->setHMosaic(rdVEMediaAddMosaic(media->hMedia(), m->rtMosaic()));
        media->mosaicModelArrayRef().push_back(m);
    }
    media->setSelectedMosaic(selectedMosaic);
}

void ZVTrackContent::resetDeLogo(const VEMediaPtr& media, const std::vector<VEDeLogoModelPtr>& delogos,
                                 qint64 selectedDeLogo) {
    if (!media) {
        return;
    }
    media->deLogoModelArrayRef().clear();
    rdVEMediaClearDeLogo(media->hMedia());
    for (const VEDeLogoModelPtr& d : ZVCopyDeLogoModels(delogos)) {
        d->setHDeLogo(rdVEMediaAddDeLogo(media->hMedia(), d->rtDeLogo()));
        media->deLogoModelArrayRef().push_back(d);
    }
    media->setSelectedDeLogo(selectedDeLogo);
}

void ZVTrackContent::undoMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (mediaHandle(cell)) {
        // One record holds both lists, so both are replaced in each step even if the edit touched
        // just one of them.
        resetMosaic(cell->materialModel()->media(), model->mosaicModelArray(), model->selectedMosaic());
        resetDeLogo(cell->materialModel()->media(), model->deLogoModelArray(), model->selectedDeLogo());
        queuePreviewRefresh();
    }
}

void ZVTrackContent::redoMosaicMedia(const std::shared_ptr<ZVUndoMosaicMediaModel>& model) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (mediaHandle(cell)) {
        resetMosaic(cell->materialModel()->media(), model->changedMosaicModelArray(), model->changedSelectedMosaic());
        resetDeLogo(cell->materialModel()->media(), model->changedDeLogoModelArray(), model->changedSelectedDeLogo());
        queuePreviewRefresh();
    }
}

// ---- 12 and 14: the clip's settings and audio settings ----

void ZVTrackContent::undoEditMaterial(const std::shared_ptr<ZVUndoEditMaterialModel>& model) {
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr) {
        // The state to arrive at goes first and the state being left second; redoEditMaterial
        // passes the same two the other way round, and the audio pair below follows the same
        // order. Swapping them would make undo repeat the edit.
        changeMaterial(cell, model->originMedia(), model->changedMedia());
    }
}

void ZVTrackContent::redoEditMaterial(const std::shared_ptr<ZVUndoEditMaterialModel>& model) {
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr) {
        changeMaterial(cell, model->changedMedia(), model->originMedia());
    }
}

void ZVTrackContent::undoEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model) {
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr) {
        changeMusic(cell, model->originAudio(), model->changedAudio());
    }
}

void ZVTrackContent::redoEditMusic(const std::shared_ptr<ZVUndoEditMusicModel>& model) {
    if (ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr) {
        changeMusic(cell, model->changedAudio(), model->originAudio());
    }
}
