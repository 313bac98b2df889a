// The subtitle row's edits that come from the subtitle panel: a new subtitle, a style given to every
// subtitle, and the undo of caption pieces.
#include "timeline/ZVSubtitleEdits.h"
#include "timeline/ZVTrackContent.h"

#include "data/VEVirualVideo.h"
#include "data/ZVSubtitlePicture.h"
#include "engine/include/rdve.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The static is built on first use and handed out by reference, so the setter can assign it and
// one maker serves every ZVTrackContent. It stays empty until set, which is why callers test it
// before calling it.
ZVTrackContent::NewSubtitlePieceMaker& pieceMaker() {
    static ZVTrackContent::NewSubtitlePieceMaker maker;
    return maker;
}

// Held the same way as the piece maker: one runner for all timelines, empty until set.
ZVTrackContent::SubtitleApplyAllRunner& applyAllRunner() {
    static ZVTrackContent::SubtitleApplyAllRunner runner;
    return runner;
}

constexpr double kNewSubtitleLength = 5.0;

} // namespace

// Copies each piece through its own copy(), since copying the vector alone would only share the
// pointers. Null entries are dropped, so the result can be shorter than the input; the order is
// kept.
std::vector<ZVSubtitleBaseModelPtr> ZVCopySubtitlePieces(const std::vector<ZVSubtitleBaseModelPtr>& pieces) {
    std::vector<ZVSubtitleBaseModelPtr> copies;
    copies.reserve(pieces.size());
    for (const ZVSubtitleBaseModelPtr& piece : pieces) {
        if (piece) {
            copies.push_back(piece->copy());
        }
    }
    return copies;
}

namespace {

// What a piece shows now. The stored form carries colours and the place only in array forms that a
// writer fills, so a moved or recoloured piece would compare equal to its old self; the selection
// mark is no edit.
ZVSubtitleBaseModel::Json shownForm(const ZVSubtitleBaseModel& piece) {
    // fillArrayForms writes into the piece it is called on, so the work is done on a copy and the
    // compared piece stays as it was.
    const ZVSubtitleBaseModelPtr c = piece.copy();
    if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(c.get())) {
        text->fillArrayForms();
    }
    ZVSubtitleBaseModel::Json o = c->toJson();
    o.erase("editable");
    // The place is added by hand as four numbers, so two pieces that differ only in where they
    // stand give different forms.
    const SLIDE_RECT r = piece.rtShow();
    o["rtShow"] = {r.left, r.top, r.right, r.bottom};
    return o;
}

} // namespace

// Compares pair by pair in order; lists of different length are unequal, because both ends are
// passed to std::equal. Two nulls match, a null and a piece do not.
bool ZVSameSubtitlePieces(const std::vector<ZVSubtitleBaseModelPtr>& a, const std::vector<ZVSubtitleBaseModelPtr>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ZVSubtitleBaseModelPtr& x, const ZVSubtitleBaseModelPtr& y) {
                          // One pointer on both sides counts as equal without looking at the
                          // content. An edit made in place can therefore only be noticed if the
                          // earlier state was taken as copies.
                          return x == y || (x && y && shownForm(*x) == shownForm(*y));
                      });
}

// Swaps the clip's pieces for copies of the given ones. The old text leaves the virtual video
// first, while the clip still holds the pieces it was made from; then the array is replaced and
// each new piece is added. Because copies go in, an undo record keeps its own pieces and can be
// applied again and again.
void ZVReplaceSubtitlePieces(ZVTrackMaterialView* cell, const std::vector<ZVSubtitleBaseModelPtr>& pieces) {
    if (!cell || !cell->materialModel()) {
        return;
    }
    const ZVTrackMaterialModelPtr clip = cell->materialModel();
    cell->removeTextMaterialOfVirualVideo();
    clip->setSubtitleArray(ZVCopySubtitlePieces(pieces));
    const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
    // The loop runs over the clip's new pieces, not the argument, so a redrawn picture's path is
    // stored in the clip and the record's pieces stay unchanged.
    for (const ZVSubtitleBaseModelPtr& piece : clip->subtitleArray()) {
        // The picture the piece was shown with comes back as it was, box and all; one that is gone
        // (a cleaned cache) is drawn again.
        if (!QFileInfo(piece->filePath()).isFile()) {
            if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
                text->setFilePath(ZVSubtitlePicture::convertSubtitleText(*text, frame));
            } else if (auto* colour = dynamic_cast<ZVSubtitleColorModel*>(piece.get())) {
                colour->setFilePath(ZVSubtitlePicture::convertSubtitleColor(*colour, frame));
            }
        }
        cell->addSubtitle(piece, clip, 0);
    }
    // One refresh after the loop covers the removal and all the additions.
    rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
}

ZVSubtitleClipState ZVSubtitleClipState::of(const ZVTrackMaterialModel& clip) {
    // The pieces are copied so that the state stays a snapshot when the clip is edited in place
    // afterwards.
    return {ZVCopySubtitlePieces(clip.subtitleArray()), clip.name(), clip.mediaOriginTime(), clip.mediaTotalTime()};
}

bool ZVSubtitleClipState::sameAs(const ZVSubtitleClipState& other) const {
    // The cheap fields come first; the pieces, which may have to be turned into JSON, are compared
    // only if name and times agree. The times are compared exactly, so the smallest difference
    // counts as an edit.
    return name == other.name && originTime == other.originTime && totalTime == other.totalTime &&
           ZVSameSubtitlePieces(pieces, other.pieces);
}

// Adds an entry only for a real change: a null clip or equal states give false and leave the
// record as it was.
bool ZVUndoEditSubtitleModel::addClip(const ZVTrackMaterialModelPtr& clip, const ZVSubtitleClipState& before,
                                      const ZVSubtitleClipState& after) {
    if (!clip || before.sameAs(after)) {
        return false;
    }
    Entry e{clip, before, after};
    // The entry was built from the caller's states and still shares their piece pointers; these
    // two lines give it copies of its own.
    e.before.pieces = ZVCopySubtitlePieces(before.pieces);
    e.after.pieces = ZVCopySubtitlePieces(after.pieces);
    entries_.push_back(std::move(e));
    return true;
}

// Sorts a copy of the row, so the order stored in the dictionary is untouched. Clips with the same
// start keep their row order, and a missing subtitle row gives an empty array.
ZVTrackMaterialViewArray ZVTrackContent::sortedSubtitleCells() const {
    ZVTrackMaterialViewArray cells = materialViewDic_->value(getSubtitleKey());
    std::stable_sort(cells.begin(), cells.end(), [](const ZVTrackMaterialView* a, const ZVTrackMaterialView* b) {
        return a->materialModel()->mediaOriginTime() < b->materialModel()->mediaOriginTime();
    });
    return cells;
}

// Puts each recorded clip into its before state for an undo and its after state for a redo. A clip
// that no longer has a cell is skipped and the others are still restored.
void ZVTrackContent::applyEditSubtitle(const std::shared_ptr<ZVUndoEditSubtitleModel>& model, bool undo) {
    if (!model) {
        return;
    }
    for (const ZVUndoEditSubtitleModel::Entry& e : model->entries()) {
        ZVTrackMaterialView* cell = cellOfMaterial(e.materialModel);
        if (!cell) {
            continue;
        }
        const ZVSubtitleClipState& state = undo ? e.before : e.after;
        e.materialModel->setName(state.name);
        // The cell is placed again only if a time changed, and before the pieces are replaced, so
        // that they are added to a clip that already has its restored times.
        if (e.materialModel->mediaOriginTime() != state.originTime ||
            e.materialModel->mediaTotalTime() != state.totalTime) {
            e.materialModel->setMediaOriginTime(state.originTime);
            e.materialModel->setMediaTotalTime(state.totalTime);
            placeSubtitleCell(cell);
        }
        ZVReplaceSubtitlePieces(cell, state.pieces);
        cell->update();
    }
    scheduleDraftSave();
}

void ZVTrackContent::applyEditText(const std::shared_ptr<ZVUndoEditTextModel>& model, bool undo) {
    ZVTrackMaterialView* cell = model ? cellOfMaterial(model->materialModel()) : nullptr;
    if (!cell) {
        return;
    }
    // The selection is read before the swap and written back after it, so the undo changes the
    // pieces but not which one is selected.
    const qint64 selected = model->materialModel()->selectedSubtitle();
    ZVReplaceSubtitlePieces(cell, undo ? model->originSubtitleArray() : model->changedSubtitleArray());
    model->materialModel()->setSelectedSubtitle(selected);
    cell->update();
    scheduleDraftSave();
}

void ZVTrackContent::setNewSubtitlePieceMaker(NewSubtitlePieceMaker maker) {
    pieceMaker() = std::move(maker);
}

// Returns null, with nothing added, when no maker is set or the maker yields no piece.
ZVTrackMaterialView* ZVTrackContent::insertSubtitle(double time) {
    const std::shared_ptr<ZVSubtitleTextModel> piece = pieceMaker() ? pieceMaker()() : nullptr;
    if (!piece) {
        return nullptr;
    }
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeSubtitle);
    // Total and right time get the same value, so the clip ends where its material ends.
    clip->setMediaTotalTime(kNewSubtitleLength);
    clip->setMediaRightTime(kNewSubtitleLength);
    clip->setName(piece->textContent());
    // Handed over as stored pieces, so that adding draws the piece and fits its box to the frame.
    clip->setSubtitleDocArray(std::vector<ZVSubtitleBaseModelPtr>{piece});
    return addMaterialViewWithSeekTime(clip, time);
}

void ZVTrackContent::setSubtitleApplyAllRunner(SubtitleApplyAllRunner runner) {
    applyAllRunner() = std::move(runner);
}

// The runner makes the edits itself and returns the record of them. Without a model, subtitle
// clips or a runner it is not called; a null or empty record means nothing changed, so neither a
// save nor an undo step follows.
bool ZVTrackContent::subtitleApplyAll(const std::shared_ptr<ZVSubtitleTextModel>& model) {
    const ZVTrackMaterialViewArray cells = sortedSubtitleCells();
    if (!model || cells.isEmpty() || !applyAllRunner()) {
        return false;
    }
    // Playback is paused before the runner starts changing pieces; without a virtual video there
    // is nothing to pause.
    if (RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo()) {
        rdVEPreviewPause(vv);
    }
    const std::shared_ptr<ZVUndoEditSubtitleModel> record = applyAllRunner()(cells, model, window());
    if (!record || record->isEmpty()) {
        return false;
    }
    scheduleDraftSave();
    return registerUndoWithModel(record);
}
