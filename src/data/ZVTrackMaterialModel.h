#pragma once

#include "data/MaterialAliasModel.h"
#include "data/VEAudio.h"
#include "data/VEMedia.h"
#include "data/ZVSubtitleBaseModel.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ZVTextField; // an editable text box over the preview (text subsystem)

// The kind of a timeline material.
enum MaterialType : quint64 {
    MaterialTypeVideo = 0,
    MaterialTypePhoto = 1,
    MaterialTypeSticker = 2,
    MaterialTypeTitle = 3, // opening or closing title on the main track
    MaterialTypePIPVideo = 4,
    MaterialTypePIPPhoto = 5,
    MaterialTypePIPSticker = 6,
    MaterialTypeSubtitle = 7,
    MaterialTypeSpeechSubtitle = 8,
    MaterialTypeText = 9,
    MaterialTypeEffect = 10,
    MaterialTypeTransition = 11,
    MaterialTypeFilter = 12,
    MaterialTypeOverlay = 13,
    MaterialTypeMusic = 14,
    MaterialTypeVoice = 15,
};

// One material on the timeline with its settings, times (seconds) and engine handles.
struct ZVDocTransitionModel;
struct ZVDocMaterialModel;

class ZVTrackMaterialModel {
public:
    ZVTrackMaterialModel();
    ZVTrackMaterialModel(ZVTrackMaterialModel&&) = default;
    ZVTrackMaterialModel& operator=(ZVTrackMaterialModel&&) = default;

    // The copy used by split, paste and undo: new medium and audio copies (no engine handles; the
    // medium's copy is neither muted nor split), the caption pieces deep-copied with no engine
    // captions, the very same text fields. No transition. Leaves the unsaved-changes flag as it was.
    std::shared_ptr<ZVTrackMaterialModel> copy() const;
    // As copy(), but the medium keeps its mute and split-off state (clip edits of the same clip).
    std::shared_ptr<ZVTrackMaterialModel> copyKeepingSound() const;

    // The rate the clip plays at: videoSpeed for kinds 0, 2, 4, 6, audioSpeed for 14, 15, else 1;
    // a zero, negative or non-finite speed counts as 1.
    double rate() const;
    // (cut out − cut in) ÷ rate, seconds on the timeline.
    double timelineLength() const;
    double timelineEnd() const { return mediaOriginTime_ + timelineLength(); }
    // The same in whole microseconds, start and length each converted once: the one count of a
    // clip's span that the timeline's packing, the engine's scene ends and the export all take.
    int64_t timelineLengthUs() const { return lengthAtRate(mediaLeftTime_, mediaRightTime_, rate()); }
    int64_t timelineEndUs() const { return ZVSecondsToMicroseconds(mediaOriginTime_) + timelineLengthUs(); }
    // A cut's length at a playback rate, whole microseconds (a rate that cannot be divided by counts as 1).
    static int64_t lengthAtRate(double cutIn, double cutOut, double rate) {
        return ZVSecondsToMicroseconds((cutOut - cutIn) / ZVSafeRate(rate));
    }

    static bool isMainTrackKind(quint64 type) { return type <= MaterialTypeTitle; }
    static bool isPIPKind(quint64 type) { return type >= MaterialTypePIPVideo && type <= MaterialTypePIPSticker; }
    static bool isSubtitleKind(quint64 type) {
        return type == MaterialTypeSubtitle || type == MaterialTypeSpeechSubtitle;
    }
    static bool isAudioKind(quint64 type) { return type == MaterialTypeMusic || type == MaterialTypeVoice; }

    // The drag payload: the record as JSON text (keys are the property names) and back. The
    // library's drags carry it under this type of their own (plain text is any application's).
    static constexpr const char* kDragMimeType = "application/x-zvedit-clip+json";
    QString dragPayload() const;
    static std::shared_ptr<ZVTrackMaterialModel> fromDragPayload(const QString& json);
    static const zv::json::Mapper<ZVTrackMaterialModel>& jsonMapper();

    // The four times raise the unsaved-changes flag, even when the value does not change.
    double mediaOriginTime() const { return mediaOriginTime_; }
    void setMediaOriginTime(double t) {
        mediaOriginTime_ = t;
        ZVMarkProjectChanged();
    }
    double mediaTotalTime() const { return mediaTotalTime_; }
    void setMediaTotalTime(double t) {
        mediaTotalTime_ = t;
        ZVMarkProjectChanged();
    }
    double mediaLeftTime() const { return mediaLeftTime_; }
    void setMediaLeftTime(double t) {
        mediaLeftTime_ = t;
        ZVMarkProjectChanged();
    }
    double mediaRightTime() const { return mediaRightTime_; }
    void setMediaRightTime(double t) {
        mediaRightTime_ = t;
        ZVMarkProjectChanged();
    }

    ZV_PROPERTY(quint64, materialType, setMaterialType, MaterialTypeVideo);
    ZV_PROPERTY(qint64, indexValue, setIndexValue, 0);
    ZV_PROPERTY(bool, isTextEnding, setIsTextEnding, false);
    ZV_PROPERTY(bool, isTextOpening, setIsTextOpening, false);
    ZV_PROPERTY(RDVE_SCENE, hScene, setHScene, nullptr);
    ZV_PROPERTY_REF(VEMediaPtr, media, setMedia);
    ZV_PROPERTY_REF(VEAudioPtr, audio, setAudio);
    ZV_PROPERTY_REF(std::vector<ZVSubtitleBaseModelPtr>, subtitleArray, setSubtitleArray);
    ZV_PROPERTY(qint64, selectedSubtitle, setSelectedSubtitle, 0);
    // Pieces read from a project file, waiting for the translation to take them over (none: nullopt).
    ZV_PROPERTY_REF(std::optional<std::vector<ZVSubtitleBaseModelPtr>>, subtitleDocArray, setSubtitleDocArray);
    ZV_PROPERTY_REF(QString, filePath, setFilePath);
    ZV_PROPERTY_REF(std::shared_ptr<ZVTrackMaterialModel>, transitionModel, setTransitionModel);
    ZV_PROPERTY(bool, nonAutoSeek, setNonAutoSeek, false);
    ZV_PROPERTY_REF(std::shared_ptr<MaterialAliasModel>, alias_list, setAlias_list);
    ZV_PROPERTY_REF(QString, name, setName);
    ZV_PROPERTY_REF(QString, strDisplayText, setStrDisplayText);
    ZV_PROPERTY_REF(QString, cover, setCover);
    ZV_PROPERTY_REF(QImage, thumImage, setThumImage);
    // The stored path of a clip whose media was missing when its project opened ("" when the
    // media is there): the clip stays on the timeline offline and is saved back unchanged.
    ZV_PROPERTY_REF(QString, offlinePath, setOfflinePath);
    // A path the project file held relative to its own folder ("?…" or a plain relative path) and
    // the file it named: while the clip still names that file, saves keep the relative form, so a
    // project moved with its folder keeps working.
    ZV_PROPERTY_REF(QString, storedFilePath, setStoredFilePath);
    ZV_PROPERTY_REF(QString, storedFilePathTarget, setStoredFilePathTarget);
    // A transition read from a file whose material this machine does not have: written back as it
    // was read (its span kept, centred on this clip's cut-out) until another transition replaces it.
    ZV_PROPERTY_REF(std::shared_ptr<const ZVDocTransitionModel>, storedTransition, setStoredTransition);
    // The record the clip was read from, kept only when it holds keys this version does not know
    // (a newer version wrote them): saves write them back with the clip.
    ZV_PROPERTY_REF(std::shared_ptr<const ZVDocMaterialModel>, fileRecord, setFileRecord);

public:
    bool isOffline() const { return !offlinePath_.isEmpty(); }
    // The missing file's name, whichever separator the project file stored its path with.
    QString offlineFileName() const;
    ZV_PROPERTY(bool, isImage, setIsImage, false);
    ZV_PROPERTY(bool, isAudio, setIsAudio, false);
    ZV_PROPERTY(bool, isVideo, setIsVideo, false);
    ZV_PROPERTY(bool, hasAudioTrack, setHasAudioTrack, false);
    ZV_PROPERTY(bool, hasTextVideo, setHasTextVideo, false);
    ZV_PROPERTY_REF(QString, videoEncoder, setVideoEncoder);
    ZV_PROPERTY(int, videoBitRate, setVideoBitRate, 0);
    ZV_PROPERTY(float, frameRate, setFrameRate, 0);
    ZV_PROPERTY(float, videoAspect, setVideoAspect, 0);
    ZV_PROPERTY(qint64, width, setWidth, 0);
    ZV_PROPERTY(qint64, height, setHeight, 0);
    ZV_PROPERTY_REF(QString, audioEncoder, setAudioEncoder);
    ZV_PROPERTY(int, nChannels, setNChannels, 0);
    ZV_PROPERTY(float, audioBitRate, setAudioBitRate, 0);
    ZV_PROPERTY(quint64, fileSize, setFileSize, 0);
    ZV_PROPERTY(qint64, zoom, setZoom, 0);
    ZV_PROPERTY(qint64, volume, setVolume, 0);
    // The text boxes over the preview; copies share the same boxes.
    ZV_PROPERTY_REF(QList<QPointer<ZVTextField>>, textParamFields, setTextParamFields);

public:
    std::vector<ZVSubtitleBaseModelPtr>& subtitleArrayRef() { return subtitleArray_; }
    QList<QPointer<ZVTextField>>& textParamFieldsRef() { return textParamFields_; }

private:
    double mediaOriginTime_ = 0;
    double mediaTotalTime_ = 0;
    double mediaLeftTime_ = 0;
    double mediaRightTime_ = 0;

    std::shared_ptr<ZVTrackMaterialModel> copyImpl(bool keepSound) const;
};

using ZVTrackMaterialModelPtr = std::shared_ptr<ZVTrackMaterialModel>;

// A clip's times as the engine takes them, whole microseconds, counted as the timeline counts them:
// a scene ends exactly where the timeline starts the next clip.
struct ZVClipTimes {
    int64_t S = 0;  // start on the timeline
    int64_t L = 0;  // cut in
    int64_t R = 0;  // cut out
    int64_t E0 = 0; // end without speed
    double left = 0, right = 0;

    explicit ZVClipTimes(const ZVTrackMaterialModel& m)
        : S(ZVSecondsToMicroseconds(m.mediaOriginTime())), L(ZVSecondsToMicroseconds(m.mediaLeftTime())),
          R(ZVSecondsToMicroseconds(m.mediaRightTime())),
          E0(S + ZVTrackMaterialModel::lengthAtRate(m.mediaLeftTime(), m.mediaRightTime(), 1)), left(m.mediaLeftTime()),
          right(m.mediaRightTime()) {}
    // End at a playback speed; a speed that cannot be divided by counts as 1.
    int64_t Es(double speed) const { return S + ZVTrackMaterialModel::lengthAtRate(left, right, speed); }
};
