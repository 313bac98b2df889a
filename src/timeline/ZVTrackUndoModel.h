#pragma once

#include "data/SubtitleParam.h"
#include "data/VEAudio.h"
#include "data/VEMedia.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackZoomView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <utility>
#include <vector>


// The kind of an undo record.
enum UndoType : quint64 {
    UndoTypeAddMaterial = 1,
    UndoTypeDeleteMaterial = 2,
    UndoTypeChangeTrack = 3,
    UndoTypeChangeContent = 4,
    UndoTypeSegmentation = 5,
    UndoTypeFreezeFrame = 6,
    UndoTypeTailorMedia = 7,
    UndoTypeAddZoom = 8,
    UndoTypeDeleteZoom = 9,
    UndoTypeChangeZoom = 10,
    UndoTypeMosaicMedia = 11,
    UndoTypeEditMaterial = 12,
    UndoTypeEditText = 13,
    UndoTypeEditMusic = 14,
    UndoTypeChangeTransition = 15,
    UndoTypeEditSubtitle = 16,
    UndoTypeChangeRows = 17,
    UndoTypeGroup = 18,
};

// Records name clips by their clip records and keep times in seconds, never views: a clip's cell may
// come and go (undone, scrolled far away) while its record stays the clip's identity. Records keep
// copies of what they restore: values handed to their setters are copied, so later edits of the
// clip's own objects leave a record as it was. Copies hold no engine handles.
std::vector<VEZoomModelPtr> ZVCopyZoomModels(const std::vector<VEZoomModelPtr>& models);
std::vector<VEMosaicModelPtr> ZVCopyMosaicModels(const std::vector<VEMosaicModelPtr>& models);
std::vector<VEDeLogoModelPtr> ZVCopyDeLogoModels(const std::vector<VEDeLogoModelPtr>& models);
VEZoomModelPtr ZVCopyZoomModel(const VEZoomModelPtr& model);
VEMediaPtr ZVCopyMedia(const VEMediaPtr& media);
VEAudioPtr ZVCopyAudio(const VEAudioPtr& audio);
std::shared_ptr<SubtitleParam> ZVCopySubtitleParam(const std::shared_ptr<SubtitleParam>& param);
// Copies of a clip's caption pieces, without engine handles: a copy never deletes a caption that
// another piece shows.
std::vector<ZVSubtitleBaseModelPtr> ZVCopySubtitlePieces(const std::vector<ZVSubtitleBaseModelPtr>& pieces);
// Whether two piece lists hold the same pieces by their stored form.
bool ZVSameSubtitlePieces(const std::vector<ZVSubtitleBaseModelPtr>& a, const std::vector<ZVSubtitleBaseModelPtr>& b);

// The timeline's rows as one moment left them: each row's record, in order, and the clips of each
// row in its list's order. An empty layout says nothing.
struct ZVTrackRowLayout {
    QList<ZVTrackCategoryModel> rows;
    std::vector<std::vector<ZVTrackMaterialModelPtr>> clips; // one list per row
    const void* timeline = nullptr; // the timeline the rows are of; not compared
    bool isEmpty() const { return rows.isEmpty(); }
    bool operator==(const ZVTrackRowLayout& o) const;
};

// The base of every undo record. Besides its own fields, a record holds the rows before and after
// its edit: the automatic row rules (spare rows, default rows, rows emptied) depend on what stands
// around a clip, so undo and redo put the rows back as they were rather than run the rules again.
class ZVTrackUndoModel {
public:
    explicit ZVTrackUndoModel(quint64 undoType = 0) : undoType_(undoType) {}
    virtual ~ZVTrackUndoModel() = default;
    quint64 undoType() const { return undoType_; }
    void setUndoType(quint64 type) { undoType_ = type; }
    const ZVTrackRowLayout& rowsBefore() const { return rowsBefore_; }
    void setRowsBefore(const ZVTrackRowLayout& layout) { rowsBefore_ = layout; }
    const ZVTrackRowLayout& rowsAfter() const { return rowsAfter_; }
    void setRowsAfter(const ZVTrackRowLayout& layout) { rowsAfter_ = layout; }

private:
    quint64 undoType_ = 0;
    ZVTrackRowLayout rowsBefore_;
    ZVTrackRowLayout rowsAfter_;
};

using ZVTrackUndoModelPtr = std::shared_ptr<ZVTrackUndoModel>;

#define ZV_UNDO_COPIED_FIELD(Type, name, setter, copier)                                                               \
public:                                                                                                                \
    const Type& name() const {                                                                                         \
        return name##_;                                                                                                \
    }                                                                                                                  \
    void setter(const Type& value) {                                                                                   \
        name##_ = copier(value);                                                                                       \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type name##_

// 1: a clip placed in a row.
class ZVUndoAddMaterialModel : public ZVTrackUndoModel {
public:
    ZVUndoAddMaterialModel() : ZVTrackUndoModel(UndoTypeAddMaterial) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, trackMaterialModel, setTrackMaterialModel, {});
    // Where the clip started when it was added, seconds.
    ZV_PROPERTY_REF(double, originTime, setOriginTime, 0);
    ZV_PROPERTY_REF(qint64, trackIndex, setTrackIndex, 0);
};

// 2: selected clips deleted, with the rows the clean-up removed (row key → row record / clips).
class ZVUndoDeleteMaterialModel : public ZVTrackUndoModel {
public:
    ZVUndoDeleteMaterialModel() : ZVTrackUndoModel(UndoTypeDeleteMaterial) {}
    using TrackDic = QHash<QString, ZVTrackCategoryModel>;
    using MaterialDic = QHash<QString, QList<ZVTrackMaterialModelPtr>>;
    ZV_PROPERTY_REF(TrackDic, deletedTrackDic, setDeletedTrackDic, {});
    ZV_PROPERTY_REF(MaterialDic, deletedMaterialDic, setDeletedMaterialDic, {});
public:
    // Main-track clips that carried a transition when deleted, with it: an undo gives it back.
    using TransitionList = std::vector<std::pair<ZVTrackMaterialModelPtr, ZVTrackMaterialModelPtr>>;
    ZV_PROPERTY_REF(TransitionList, deletedTransitions, setDeletedTransitions, {});
};

// 3: a clip moved to another row.
class ZVUndoChangeTrackModel : public ZVTrackUndoModel {
public:
    ZVUndoChangeTrackModel() : ZVTrackUndoModel(UndoTypeChangeTrack) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(qint64, fromIndex, setFromIndex, 0);
    ZV_PROPERTY_REF(qint64, toIndex, setToIndex, 0);
    // Starts before and after, seconds.
    ZV_PROPERTY_REF(double, fromTime, setFromTime, 0);
    ZV_PROPERTY_REF(double, toTime, setToTime, 0);
    ZV_PROPERTY_REF(quint64, trackType, setTrackType, 0);
    ZV_PROPERTY_REF(qint64, deletedTrackIndex, setDeletedTrackIndex, 0);
    ZV_PROPERTY_REF(qint64, addedTrackIndex, setAddedTrackIndex, 0);
};

// 4: a clip moved or trimmed within its row (times in seconds).
class ZVUndoChangeContentModel : public ZVTrackUndoModel {
public:
    ZVUndoChangeContentModel() : ZVTrackUndoModel(UndoTypeChangeContent) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(bool, isInMainTrack, setIsInMainTrack, false);
    ZV_PROPERTY_REF(double, premierOriginTime, setPremierOriginTime, 0);
    ZV_PROPERTY_REF(double, premierLeftTime, setPremierLeftTime, 0);
    ZV_PROPERTY_REF(double, premierRightTime, setPremierRightTime, 0);
    ZV_PROPERTY_REF(double, changedOriginTime, setChangedOriginTime, 0);
    ZV_PROPERTY_REF(double, changedLeftTime, setChangedLeftTime, 0);
    ZV_PROPERTY_REF(double, changedRightTime, setChangedRightTime, 0);
public:
    // A main-track move carries the subtitle, text, effect and overlay clips that ride on the clips it
    // moves: their starts before and after, so that undo puts them back too.
    struct AttachedStart {
        ZVTrackMaterialModelPtr clip;
        double premierOriginTime = 0;
        double changedOriginTime = 0;
    };
    ZV_PROPERTY_REF(std::vector<AttachedStart>, attachedStarts, setAttachedStarts, {});
};

// 5: a clip split at the playhead; the original keeps the left part.
class ZVUndoSegmentationModel : public ZVTrackUndoModel {
public:
    ZVUndoSegmentationModel() : ZVTrackUndoModel(UndoTypeSegmentation) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, createdMaterialModel, setCreatedMaterialModel, {});
    ZV_PROPERTY_REF(qint64, trackIndex, setTrackIndex, 0);
    // The cut clip's zoom segments before and after the cut (copies): the later ones went to the part after.
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, zoomModelArray, setZoomModelArray, ZVCopyZoomModels);
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, changedZoomModelArray, setChangedZoomModelArray,
                         ZVCopyZoomModels);
};

// 15: a junction's transition added, replaced or taken away. The clip leads into the junction; a
// transition and its length (seconds) before and after, none as null.
class ZVUndoChangeTransitionModel : public ZVTrackUndoModel {
public:
    ZVUndoChangeTransitionModel() : ZVTrackUndoModel(UndoTypeChangeTransition) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, premierTransition, setPremierTransition, {});
    ZV_PROPERTY_REF(double, premierLength, setPremierLength, 0);
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, changedTransition, setChangedTransition, {});
    ZV_PROPERTY_REF(double, changedLength, setChangedLength, 0);
    // Further junctions changed in the same step (random transitions fill them all at once).
    ZV_PROPERTY_REF(std::vector<std::shared_ptr<ZVUndoChangeTransitionModel>>, otherJunctions, setOtherJunctions, {});
};

// 6: a still picture inserted at the playhead.
class ZVUndoFreezeFrameModel : public ZVTrackUndoModel {
public:
    ZVUndoFreezeFrameModel() : ZVTrackUndoModel(UndoTypeFreezeFrame) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, pictureMaterialModel, setPictureMaterialModel, {});
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, createdMaterialModel, setCreatedMaterialModel, {});
    ZV_PROPERTY_REF(qint64, trackIndex, setTrackIndex, 0);
    // The cut clip's zoom segments before and after the cut (copies): the later ones went to the part after.
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, zoomModelArray, setZoomModelArray, ZVCopyZoomModels);
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, changedZoomModelArray, setChangedZoomModelArray,
                         ZVCopyZoomModels);
};

// 7: placement and crop.
class ZVUndoTailorMediaModel : public ZVTrackUndoModel {
public:
    ZVUndoTailorMediaModel() : ZVTrackUndoModel(UndoTypeTailorMedia) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(SLIDE_RECT, showRect, setShowRect, {});
    ZV_PROPERTY_REF(SLIDE_RECT, originClipRect, setOriginClipRect, {});
    ZV_PROPERTY_REF(SLIDE_RECT, clipRect, setClipRect, {});
    ZV_PROPERTY_REF(bool, isAspectRatio, setIsAspectRatio, false);
    ZV_PROPERTY_REF(SLIDE_RECT, changedShowRect, setChangedShowRect, {});
    ZV_PROPERTY_REF(SLIDE_RECT, changedOriginClipRect, setChangedOriginClipRect, {});
    ZV_PROPERTY_REF(SLIDE_RECT, changedClipRect, setChangedClipRect, {});
    ZV_PROPERTY_REF(bool, changedIsAspectRatio, setChangedIsAspectRatio, false);
};

// 8: a zoom segment added (the lists are copies).
class ZVUndoAddZoomModel : public ZVTrackUndoModel {
public:
    ZVUndoAddZoomModel() : ZVTrackUndoModel(UndoTypeAddZoom) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, zoomModelArray, setZoomModelArray, ZVCopyZoomModels);
    ZV_PROPERTY_REF(qint64, selectedZoom, setSelectedZoom, -1);
    ZV_UNDO_COPIED_FIELD(std::vector<VEZoomModelPtr>, changedZoomModelArray, setChangedZoomModelArray,
                         ZVCopyZoomModels);
    ZV_PROPERTY_REF(qint64, changedSelectedZoom, setChangedSelectedZoom, -1);

protected:
    explicit ZVUndoAddZoomModel(quint64 type) : ZVTrackUndoModel(type) {}
};

// 9: a zoom segment deleted; same fields as 8.
class ZVUndoDeleteZoomModel : public ZVUndoAddZoomModel {
public:
    ZVUndoDeleteZoomModel() : ZVUndoAddZoomModel(UndoTypeDeleteZoom) {}
};

// 10: one zoom segment moved or resized (before and after are copies).
class ZVUndoChangeZoomModel : public ZVTrackUndoModel {
public:
    ZVUndoChangeZoomModel() : ZVTrackUndoModel(UndoTypeChangeZoom) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    // The segment's index in the clip's zoom list.
    ZV_PROPERTY_REF(qint64, zoomIndex, setZoomIndex, -1);
    ZV_UNDO_COPIED_FIELD(VEZoomModelPtr, originZoomModel, setOriginZoomModel, ZVCopyZoomModel);
    ZV_UNDO_COPIED_FIELD(VEZoomModelPtr, changedZoomModel, setChangedZoomModel, ZVCopyZoomModel);
};

// 11: mosaic and logo-removal boxes (copies) with their selections.
class ZVUndoMosaicMediaModel : public ZVTrackUndoModel {
public:
    ZVUndoMosaicMediaModel() : ZVTrackUndoModel(UndoTypeMosaicMedia) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_UNDO_COPIED_FIELD(std::vector<VEMosaicModelPtr>, mosaicModelArray, setMosaicModelArray, ZVCopyMosaicModels);
    ZV_PROPERTY_REF(qint64, selectedMosaic, setSelectedMosaic, -1);
    ZV_UNDO_COPIED_FIELD(std::vector<VEDeLogoModelPtr>, deLogoModelArray, setDeLogoModelArray, ZVCopyDeLogoModels);
    ZV_PROPERTY_REF(qint64, selectedDeLogo, setSelectedDeLogo, -1);
    ZV_UNDO_COPIED_FIELD(std::vector<VEMosaicModelPtr>, changedMosaicModelArray, setChangedMosaicModelArray,
                         ZVCopyMosaicModels);
    ZV_PROPERTY_REF(qint64, changedSelectedMosaic, setChangedSelectedMosaic, -1);
    ZV_UNDO_COPIED_FIELD(std::vector<VEDeLogoModelPtr>, changedDeLogoModelArray, setChangedDeLogoModelArray,
                         ZVCopyDeLogoModels);
    ZV_PROPERTY_REF(qint64, changedSelectedDeLogo, setChangedSelectedDeLogo, -1);
};

// 12: the clip's whole medium before and after (copies).
class ZVUndoEditMaterialModel : public ZVTrackUndoModel {
public:
    ZVUndoEditMaterialModel() : ZVTrackUndoModel(UndoTypeEditMaterial) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_UNDO_COPIED_FIELD(VEMediaPtr, originMedia, setOriginMedia, ZVCopyMedia);
    ZV_UNDO_COPIED_FIELD(VEMediaPtr, changedMedia, setChangedMedia, ZVCopyMedia);
};

// One text box of a clip as the text edit left it: its bounds and copies of its caption parameters
// after the edit (`param`) and from when the edit began (`orignparam`).
struct ZVUndoTextField {
    ZVUndoTextField() = default;
    ZVUndoTextField(const QRectF& bounds, const std::shared_ptr<SubtitleParam>& param,
                    const std::shared_ptr<SubtitleParam>& orignparam)
        : bounds(bounds), param(ZVCopySubtitleParam(param)), orignparam(ZVCopySubtitleParam(orignparam)) {}
    QRectF bounds;
    std::shared_ptr<SubtitleParam> param;
    std::shared_ptr<SubtitleParam> orignparam;
};

// 13: one edit of a text clip's texts: its text boxes, in the order of the clip record's text fields,
// and its caption pieces before and after (copies; each names the picture it was shown with).
class ZVUndoEditTextModel : public ZVTrackUndoModel {
public:
    ZVUndoEditTextModel() : ZVTrackUndoModel(UndoTypeEditText) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_PROPERTY_REF(QList<ZVUndoTextField>, textParamFields, setTextParamFields, {});
    ZV_UNDO_COPIED_FIELD(std::vector<ZVSubtitleBaseModelPtr>, originSubtitleArray, setOriginSubtitleArray,
                         ZVCopySubtitlePieces);
    ZV_UNDO_COPIED_FIELD(std::vector<ZVSubtitleBaseModelPtr>, changedSubtitleArray, setChangedSubtitleArray,
                         ZVCopySubtitlePieces);

public:
    // A record for no clip, or whose two states are the same, would undo nothing.
    bool changesSomething() const {
        return materialModel_ && !ZVSameSubtitlePieces(originSubtitleArray_, changedSubtitleArray_);
    }
};

// 14: the clip's audio settings before and after (copies).
class ZVUndoEditMusicModel : public ZVTrackUndoModel {
public:
    ZVUndoEditMusicModel() : ZVTrackUndoModel(UndoTypeEditMusic) {}
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, materialModel, setMaterialModel, {});
    ZV_UNDO_COPIED_FIELD(VEAudioPtr, originAudio, setOriginAudio, ZVCopyAudio);
    ZV_UNDO_COPIED_FIELD(VEAudioPtr, changedAudio, setChangedAudio, ZVCopyAudio);
};

// 17: rows added or removed by a command (the add-track menu, removing empty rows); the layouts of
// the base hold the whole change.
class ZVUndoChangeRowsModel : public ZVTrackUndoModel {
public:
    ZVUndoChangeRowsModel() : ZVTrackUndoModel(UndoTypeChangeRows) {}
};

// 18: several records one command registered (a paste of several clips), undone as one step, the
// last first.
class ZVUndoGroupModel : public ZVTrackUndoModel {
public:
    ZVUndoGroupModel() : ZVTrackUndoModel(UndoTypeGroup) {}
    const std::vector<ZVTrackUndoModelPtr>& records() const { return records_; }
    void addRecord(const ZVTrackUndoModelPtr& record) { records_.push_back(record); }

private:
    std::vector<ZVTrackUndoModelPtr> records_;
};

// 1, from splitting a clip's sound off: the music clip added, and the clip whose sound it took.
class ZVUndoSplitAudioModel : public ZVUndoAddMaterialModel {
public:
    ZV_PROPERTY_REF(ZVTrackMaterialModelPtr, sourceMaterialModel, setSourceMaterialModel, {});
};

#undef ZV_UNDO_COPIED_FIELD
