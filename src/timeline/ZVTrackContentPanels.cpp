// Commands that start at the timeline and concern the current clip or the whole project: the clip
// panels' entry points, zoom segments added at the playhead, saving, archiving and export.
#include "timeline/ZVTrackContent.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVRecentlyManager.h"
#include "kit/ZVArchiveProgressWindowController.h"
#include "kit/ZVModal.h"
#include "platform/MainTurnWatchdog.h"

#include <algorithm>
#include <cmath>

namespace {

// Carries out commands on the current clip and on the project, leaving the panels and dialogs
// themselves to others. Clip commands pause playback and pass the current clip to the delegate.
// Adding a zoom segment runs in two stages: the segment list is copied before the segment goes in,
// and a later notification either registers that copy for undo or takes out a segment that was
// never applied. Saving and archiving first hand the playhead and total time to the project
// manager, then pass it or the archive panel the rows and clip models. Export and speech windows
// open through stored callbacks, which must be set beforehand.
ZVTrackContent::ExportDialogOpener& exportOpener() {
    static ZVTrackContent::ExportDialogOpener opener;
    return opener;
}

// A function-local static is built on first use, so the opener can be set at any point in
// start-up, and all timelines share the one value.
ZVTrackContent::SpeechWindowOpener& ttsOpener() {
    static ZVTrackContent::SpeechWindowOpener opener;
    return opener;
}

ZVTrackContent::SpeechWindowOpener& asrOpener() {
    static ZVTrackContent::SpeechWindowOpener opener;
    return opener;
}

// While the zoom panel is showing, the edit, tailor and mosaic commands do nothing, so they can't
// replace it halfway through a zoom edit.
bool zoomPanelOpen() {
    return ZVEditViewManager::sharedManager().editViewShowType() == EditViewShowTypeZoom;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Clip panels

void ZVTrackContent::editSelectedMaterialView() {
    // With a zoom marker current, this opens the zoom panel for that segment; otherwise it opens
    // the clip's edit panel.
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell || zoomPanelOpen()) {
        return;
    }
    pauseTrackVideo(cell);
    if (currentZoomView_ && currentZoomView_->zoomModel() && cell->materialModel()) {
        // A segment's start is in source seconds, so it is divided by the rate to get timeline
        // seconds. A clip at 10 s with rate 2 and a segment starting at 6 puts the playhead at 10
        // + 6 / 2 = 13 s.
        setSeekTime(cell->materialModel()->mediaOriginTime() +
                    currentZoomView_->zoomModel()->startTime() / cell->materialModel()->rate());
        if (mDelegate_) {
            mDelegate_->trackContentZoomMaterialView(this, cell);
        }
        return;
    }
    if (mDelegate_) {
        mDelegate_->trackContentEditMaterialView(this, cell);
    }
}

void ZVTrackContent::tailorSelectedMaterialView() {
    openPanelForCurrentClip(&ZVTrackContentDelegate::trackContentTailorMaterialView);
}

void ZVTrackContent::mosaicSelectedMaterialView() {
    openPanelForCurrentClip(&ZVTrackContentDelegate::trackContentMosaicMaterialView);
}

// The panel is chosen by a pointer to a delegate method, so the tailor and mosaic commands share
// the same guards. Playback pauses even when no delegate is set.
void ZVTrackContent::openPanelForCurrentClip(void (ZVTrackContentDelegate::*open)(ZVTrackContent*,
                                                                                  ZVTrackMaterialView*)) {
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell || zoomPanelOpen()) {
        return;
    }
    pauseTrackVideo(cell);
    if (mDelegate_) {
        (mDelegate_->*open)(this, cell);
    }
}

// ---------------------------------------------------------------------------------------------------
// Zoom segments

double ZVTrackContent::newZoomStart(const std::vector<VEZoomModelPtr>& zooms, double s0, double length) {
    // All values here are source seconds from the clip's cut-in. c is the candidate start and
    // moves forward to the furthest segment end met so far; s0 is kept as the fallback.
    double c = s0;
    bool overlap = false;
    for (const VEZoomModelPtr& zoom : zooms) {
        if (!zoom) {
            continue;
        }
        const double a = zoom->startTime();
        const double e = a + zoom->durationTime();
        // Tests a four-second span from c against the segment, and touching ends count as overlap.
        // With s0 = 5 and a segment from 3 to 7, neither 5 > 7 nor 3 > 9 holds, so they overlap
        // and c becomes 7.
        if (!(c > e || a > c + 4)) {
            overlap = true;
        }
        c = std::max(c, e);
    }
    // The engine counts whole microseconds: an end less than one short of the span leaves no room.
    return overlap && ZVSecondsToMicroseconds(length - c) > 0 ? c : s0;
}

// A new segment lasts four seconds, or less when the clip ends sooner: start 18 in a span of 20
// gives 2. A start at or past the end gives zero or less, which the caller must refuse.
double ZVTrackContent::newZoomDuration(double start, double length) {
    return std::min(4.0, length - start);
}

void ZVTrackContent::zoomMainTrackMaterialView() {
    const double t = seekTime_;
    // The last main-track clip bounds the command: a playhead exactly at its end is already
    // outside, and an empty track has nothing to zoom.
    if (mainTrackMaterialArray_.isEmpty() || !mainTrackMaterialArray_.last()->materialModel() ||
        t >= mainTrackMaterialArray_.last()->materialModel()->timelineEnd()) {
        return;
    }
    pauseTrackVideo(currentDragView_);
    // Clears both kinds of selection on every row, so that only the clip chosen below ends up
    // current.
    for (const auto& cells : std::as_const(*materialViewDic_)) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->setSelected(0);
            cell->setTransitionSelected(false);
        }
    }
    // The clip under the playhead by its span on the timeline (speed counts); segment times are
    // seconds of its source from its cut-in.
    ZVTrackMaterialView* C = nullptr;
    // Spans are half-open, so where two clips meet the playhead belongs to the later one.
    for (ZVTrackMaterialView* cell : std::as_const(mainTrackMaterialArray_)) {
        const ZVTrackMaterialModelPtr& m = cell->materialModel();
        if (m && m->media() && m->mediaOriginTime() <= t && t < m->timelineEnd()) {
            C = cell;
        }
    }
    if (!C) {
        return;
    }
    const ZVTrackMaterialModelPtr& m = C->materialModel();
    const double O = m->mediaOriginTime();
    const double L = m->mediaRightTime() - m->mediaLeftTime();
    // The playhead is turned into source seconds by multiplying by the rate: a clip at 10 s with
    // rate 2 and the playhead at 13 s asks for a segment at (13 - 10) * 2 = 6.
    const double start = newZoomStart(m->media()->zoomModelArray(), (t - O) * m->rate(), L);
    const double duration = newZoomDuration(start, L);
    // A segment the engine would hold as no time at all is refused there: none is made.
    if (ZVSecondsToMicroseconds(duration) <= 0) {
        return;
    }
    // Must be taken before the new segment is added: zoomDoneActionNotification stores this list
    // as the state that undo goes back to.
    originZoomModelArray_ = ZVCopyZoomModels(m->media()->zoomModelArray());
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setStartTime(start);
    zoom->setDurationTime(duration);
    currentZoomView_ = C->addZoomModelToTrackView(zoom);
    C->setZoomSelectedIndex(C->zoomViewArray().size() - 1);
    setCurrentDragView(C);
    // The start may have been pushed behind an existing segment, so the playhead follows it: in
    // the case above, a start moved from 6 to 7 puts it at 13.5 s.
    setSeekTime(O + start / m->rate());
    if (mDelegate_) {
        mDelegate_->trackContentZoomMaterialView(this, C);
    }
}

// Registers one undo step and changes no segment: the list saved before the add, with no selection
// (-1), against the medium's present list and selection.
void ZVTrackContent::zoomDoneActionNotification() {
    ZVTrackMaterialView* cell = currentDragView_;
    if (!cell || !cell->materialModel() || !cell->materialModel()->media()) {
        return;
    }
    const VEMediaPtr& media = cell->materialModel()->media();
    auto record = std::make_shared<ZVUndoAddZoomModel>();
    record->setMaterialModel(cell->materialModel());
    record->setZoomModelArray(originZoomModelArray_);
    record->setSelectedZoom(-1);
    record->setChangedZoomModelArray(media->zoomModelArray());
    record->setChangedSelectedZoom(media->selectedZoom());
    registerAddZoom(record);
}

void ZVTrackContent::zoomCancelActionNotification() {
    ZVTrackMaterialView* cell = currentDragView_;
    const VEMediaPtr media = cell && cell->materialModel() ? cell->materialModel()->media() : nullptr;
    if (!media) {
        return;
    }
    // The selection can be -1 or out of step with the list, so it is checked before it is used as
    // an index.
    const qint64 selected = media->selectedZoom();
    if (selected < 0 || selected >= static_cast<qint64>(media->zoomModelArray().size())) {
        return;
    }
    const VEZoomModelPtr& zoom = media->zoomModelArray()[static_cast<size_t>(selected)];
    // A segment the panel applied stays; one never applied goes with its marker.
    if (zoom && zoom->hZoom() && zoom->isNeedDisplay()) {
        return;
    }
    if (!currentZoomView_) {
        return;
    }
    // A copy of the pointer is needed because zoom refers to a slot in the list, and the removals
    // below can shift or destroy that slot. The copy also keeps the model alive for the
    // comparison.
    const VEZoomModelPtr cancelled = zoom;
    cell->deleteZoomViewAtIndex(cell->zoomSelectedIndex());
    // Without an engine medium the marker goes alone: the never-applied record goes here.
    auto& list = media->zoomModelArrayRef();
    // Removes by identity, so it does nothing if deleting the marker has already taken the segment
    // out of the list.
    list.erase(std::remove(list.begin(), list.end(), cancelled), list.end());
    media->setSelectedZoom(-1);
    currentZoomView_ = nullptr;
    setCurrentDragView(nullptr);
    pauseTrackVideo(nullptr);
    if (mDelegate_) {
        mDelegate_->trackContentDeleteMaterialView(this);
    }
}

// ---------------------------------------------------------------------------------------------------
// Saving, archiving and export

namespace {

std::vector<ZVTrackCategoryModel> rowsOf(const QList<ZVTrackCategoryModel>& rows) {
    return {rows.cbegin(), rows.cend()};
}

// Copies the model pointers, not the models, in each row's cell order. A row without clips keeps
// its key with an empty list, unlike in exportClips.
ZVMaterialArrayDic clipsOf(const ZVMaterialViewDic& dic) {
    ZVMaterialArrayDic clips;
    for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
        std::vector<ZVTrackMaterialModelPtr> models;
        models.reserve(it->size());
        for (const ZVTrackMaterialView* cell : *it) {
            models.push_back(cell->materialModel());
        }
        clips.insert(it.key(), std::move(models));
    }
    return clips;
}

// An empty result means there is nowhere to save; callers must check for it and report failure.
QString projectFileToSave() {
    const QString file = ZVProjectManager::sharedManager().projectFile();
    if (file.isEmpty()) {
        qWarning("ZVTrackContent: the project has no file to save to");
    }
    return file;
}

} // namespace

// The save calls take only rows and clips, so this has to run before each of them, or the file
// would get the times of an earlier save.
void ZVTrackContent::handTimesToProjectManager() const {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    // Counted as the file counts clip times, so a playhead read back from a file writes the same number.
    pm.setTotalTime(ZVDocTime::microseconds(maxSeekTime_));
    pm.setSeekTime(ZVDocTime::microseconds(seekTime_));
}

bool ZVTrackContent::saveDocToDraft() {
    handTimesToProjectManager();
    // A failed write keeps the last good file; the caller shows the failure.
    return ZVProjectManager::sharedManager().saveDocToDraftWithArray(rowsOf(dataSourceArray_),
                                                                     clipsOf(*materialViewDic_));
}

// The rows and clips are gathered on the calling thread before the manager takes over; the
// watchdog label covers that part until this method returns.
void ZVTrackContent::saveDocToDraftInBackground(std::function<void(bool)> done) {
    zv::MainTurnWatchdog::Label label("autosave snapshot");
    handTimesToProjectManager();
    ZVProjectManager::sharedManager().saveDocToDraftInBackground(rowsOf(dataSourceArray_), clipsOf(*materialViewDic_),
                                                                 std::move(done));
}

// False means that no save was started and done will not be called from here, so a caller waiting
// on done must check the result first.
bool ZVTrackContent::saveProjectInBackground(std::function<void(bool)> done) {
    zv::MainTurnWatchdog::Label label("save snapshot");
    handTimesToProjectManager();
    const QString file = projectFileToSave();
    if (file.isEmpty()) {
        return false;
    }
    ZVProjectManager::sharedManager().saveDocToFileInBackground(file, rowsOf(dataSourceArray_),
                                                                clipsOf(*materialViewDic_), std::move(done));
    return true;
}

void ZVTrackContent::saveProjectAsInBackground(const QString& filePath, std::function<void(bool)> done) {
    zv::MainTurnWatchdog::Label label("save snapshot");
    handTimesToProjectManager();
    ZVProjectManager::sharedManager().saveDocAsFileInBackground(filePath, rowsOf(dataSourceArray_),
                                                                clipsOf(*materialViewDic_), std::move(done));
}

bool ZVTrackContent::saveProjectAndConver() {
    // Rows without a clip are still the user's project: only a timeline without rows has nothing.
    if (dataSourceArray_.isEmpty()) {
        return false;
    }
    QImage picture;
    QString coverPath;
    // The first main-track clip supplies the cover. Without one both values stay empty, and the
    // recent entry is saved with a null picture.
    if (!mainTrackMaterialArray_.isEmpty() && mainTrackMaterialArray_.first()->materialModel()) {
        picture = mainTrackMaterialArray_.first()->materialModel()->thumImage();
        coverPath = mainTrackMaterialArray_.first()->materialModel()->cover();
    }
    if (!saveDocToDraft()) {
        return false; // no recent entry for a project whose file was not written
    }
    const QString file = ZVProjectManager::sharedManager().projectFile();
    ZVRecentlyManager& recent = ZVRecentlyManager::sharedManager();
    // A cover file set on the clip wins over its thumbnail.
    if (!coverPath.isEmpty()) {
        recent.saveCurrentFileToRecentlyConverPath(file, coverPath);
    } else {
        recent.saveCurrentFileToRecentlyConverImage(file, picture);
    }
    return true;
}

bool ZVTrackContent::saveProject() {
    handTimesToProjectManager();
    const QString file = projectFileToSave();
    if (file.isEmpty()) {
        return false;
    }
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    // The unsaved-changes flag stays up unless the project file itself was written.
    if (!pm.saveDocToFile(file, rowsOf(dataSourceArray_), clipsOf(*materialViewDic_))) {
        return false;
    }
    pm.setIsProjectChanged(false);
    return true;
}

void ZVTrackContent::archiveProject() {
    if (archiveWC_) {
        // The pointer is set for as long as the modal loop runs, so a second call made from inside
        // that loop returns here.
        return; // one archive window at a time
    }
    handTimesToProjectManager();
    auto* window = new ZVArchiveProgressWindowController(ZVModal::defaultParent());
    auto* panel = new ZVArchiveProgressViewController(window);
    panel->setCategoryArray(rowsOf(dataSourceArray_));
    panel->setMaterialViewDic(clipsOf(*materialViewDic_));
    window->setContentViewController(panel);
    archiveWC_ = window;
    // Blocks until the modal loop ends, for instance through closeArchiveWC. The pointer is
    // cleared before the window is deleted, so it never refers to a dead window.
    window->runModal();
    archiveWC_ = nullptr;
    delete window;
}

// Only ends the modal loop; archiveProject then resumes and deletes the window itself.
void ZVTrackContent::closeArchiveWC() {
    if (archiveWC_) {
        ZVModal::stopModal(archiveWC_, 0);
    }
}

void ZVTrackContent::setExportDialogOpener(ExportDialogOpener opener) {
    exportOpener() = std::move(opener);
}

// Row keys are text here and numbers for the export dialog. Rows without clips are left out, so an
// empty result means the timeline holds no clips at all.
ZVTrackContent::ZVExportClips ZVTrackContent::exportClips() const {
    ZVExportClips clips;
    for (auto it = materialViewDic_->cbegin(); it != materialViewDic_->cend(); ++it) {
        QList<ZVTrackMaterialModelPtr> models;
        for (const ZVTrackMaterialView* cell : *it) {
            models.append(cell->materialModel());
        }
        if (!models.isEmpty()) {
            clips[it.key().toLongLong()] = models;
        }
    }
    return clips;
}

// True means that the opener was called, not that anything was exported. Playback is paused even
// when the call then fails for lack of clips or an opener.
bool ZVTrackContent::exportAction() {
    pauseTrackVideo(currentDragView_);
    const ZVExportClips clips = exportClips();
    if (clips.empty()) {
        return false;
    }
    if (!exportOpener()) {
        qWarning("ZVTrackContent: no export dialog to open");
        return false;
    }
    exportOpener()(clips, false, window());
    return true;
}

// Setting an empty opener turns the command off again: ttsAction then returns false.
void ZVTrackContent::setTTSWindowOpener(SpeechWindowOpener opener) {
    ttsOpener() = std::move(opener);
}

void ZVTrackContent::setASRWindowOpener(SpeechWindowOpener opener) {
    asrOpener() = std::move(opener);
}

// Unlike export, the speech commands neither pause playback nor need a clip, so they also work on
// an empty timeline.
bool ZVTrackContent::ttsAction() {
    if (!ttsOpener())
        return false;
    ttsOpener()(this, window());
    return true;
}

bool ZVTrackContent::asrAction() {
    if (!asrOpener())
        return false;
    asrOpener()(this, window());
    return true;
}
