// The timeline's side of a voice-over recording: the growing block and the clip it becomes.
#include "timeline/ZVTrackContent.h"

#include "data/VEMediaHelper.h"
#include "timeline/ZVTrackContentItem.h"

namespace {

// The first recording row from the top, or -1 (the top row never takes a recording).
qint64 recordRowIndex(const QList<ZVTrackCategoryModel>& rows) {
    for (qint64 i = 1; i < rows.size(); ++i) {
        if (rows[i].trackType() == TrackTypeRecord) {
            return i;
        }
    }
    return -1;
}

} // namespace

void ZVTrackContent::startRecord() {
    recordStartTime_ = std::max(0.0, seekTime_);
    recordingAudio(0);
}

void ZVTrackContent::recordingAudio(double seconds) {
    if (recordStartTime_ < 0) {
        return;
    }
    const qint64 row = recordRowIndex(dataSourceArray_);
    if (row < 0 || row >= contentItemArray_.size()) {
        materialShadowView()->hide();
        return;
    }
    const QRectF band = contentItemArray_[row]->frame();
    // Placed from the stored start on every tick, so the block follows a change of scale.
    materialShadowView()->setFrame(
        QRectF(recordStartTime_ * secondWidth_, band.y(), std::max(0.0, seconds) * secondWidth_, band.height()));
    materialShadowView()->show();
    materialShadowView()->raise();
}

ZVTrackMaterialView* ZVTrackContent::stopRecord(const QString& path) {
    const double start = recordStartTime_;
    recordStartTime_ = -1;
    materialShadowView()->hide();
    if (path.isEmpty() || start < 0) {
        return nullptr;
    }
    ZVTrackMaterialModelPtr record = VEMediaHelper::getLocalMediaInfo(path);
    if (!record || record->mediaTotalTime() <= 0) {
        return nullptr;
    }
    record->setMediaOriginTime(start);
    record->setMaterialType(MaterialTypeVoice);
    setSeekTime(start);
    ZVTrackMaterialView* cell = addMaterialViewWithSeekTime(record, start);
    if (!cell) {
        return nullptr;
    }
    moveSeekTime(record->mediaOriginTime() + record->timelineLength());
    clickedOnMaterialView(cell);
    return cell;
}
