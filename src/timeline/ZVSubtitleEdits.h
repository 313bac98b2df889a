#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "timeline/ZVTrackUndoModel.h"

#include <QString>

#include <vector>

class ZVTrackMaterialView;

// Takes the clip's engine captions away, makes copies of `pieces` the clip's pieces and shows them
// in the preview over the clip's time, with the pictures they were shown with.
void ZVReplaceSubtitlePieces(ZVTrackMaterialView* cell, const std::vector<ZVSubtitleBaseModelPtr>& pieces);

// What a subtitle edit may change of a clip: its caption pieces (copies), its name and its place.
struct ZVSubtitleClipState {
    std::vector<ZVSubtitleBaseModelPtr> pieces;
    QString name;
    double originTime = 0;
    double totalTime = 0;
    static ZVSubtitleClipState of(const ZVTrackMaterialModel& clip);
    bool sameAs(const ZVSubtitleClipState& other) const;
};

// 15: subtitle clips before and after a style, text or time edit.
class ZVUndoEditSubtitleModel : public ZVTrackUndoModel {
public:
    struct Entry {
        ZVTrackMaterialModelPtr materialModel;
        ZVSubtitleClipState before;
        ZVSubtitleClipState after;
    };
    ZVUndoEditSubtitleModel() : ZVTrackUndoModel(UndoTypeEditSubtitle) {}
    // Keeps copies of both states; a clip that did not change is left out (false).
    bool addClip(const ZVTrackMaterialModelPtr& clip, const ZVSubtitleClipState& before,
                 const ZVSubtitleClipState& after);
    const std::vector<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};
