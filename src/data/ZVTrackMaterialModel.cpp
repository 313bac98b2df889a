/*
 * Holds the data of one timeline clip and gives the ways to duplicate it, measure it and turn it
 * into JSON and back. Duplicating goes field by field through one shared routine that gives the
 * copy its own nested records and caption pieces but no engine scene. The JSON route instead runs
 * through a single mapper, used both for writing and for reading. The two routes carry different
 * sets of fields: caption pieces and the thumbnail travel only with a direct copy. A new
 * persistent field therefore has to be considered in both places.
 */
#include "data/ZVTrackMaterialModel.h"

#include <algorithm>

// Both nested records exist from the start, whatever the clip's kind, so code handed a new clip
// finds a medium and an audio record.
ZVTrackMaterialModel::ZVTrackMaterialModel()
    : media_(std::make_shared<VEMedia>()), audio_(std::make_shared<VEAudio>()) {}

std::shared_ptr<ZVTrackMaterialModel> ZVTrackMaterialModel::copy() const {
    return copyImpl(false);
}

std::shared_ptr<ZVTrackMaterialModel> ZVTrackMaterialModel::copyKeepingSound() const {
    return copyImpl(true);
}

std::shared_ptr<ZVTrackMaterialModel> ZVTrackMaterialModel::copyImpl(bool keepSound) const {
    ZVProjectChangedGuard keepFlag; // the time setters below raise the flag; copying is no edit
    auto c = std::make_shared<ZVTrackMaterialModel>();
    c->materialType_ = materialType_;
    c->indexValue_ = indexValue_;
    // The scene handle belongs to the source clip's place in a virtual video. Sharing it would let
    // two records act on one engine scene, so the copy starts without one.
    c->hScene_ = nullptr;
    // If the source has no medium, the copy keeps the fresh one from its constructor instead of
    // becoming null; the audio record below behaves the same way.
    if (media_) {
        // The flag matters only here: the audio record is copied the same way in both cases.
        c->media_ = keepSound ? media_->copyKeepingSound() : media_->copy();
    }
    if (audio_) {
        c->audio_ = audio_->copy();
    }
    c->filePath_ = filePath_;
    c->offlinePath_ = offlinePath_;
    c->storedFilePath_ = storedFilePath_;
    c->storedFilePathTarget_ = storedFilePathTarget_;
    c->storedTransition_ = storedTransition_;
    c->fileRecord_ = fileRecord_;
    c->setMediaOriginTime(mediaOriginTime_);
    c->setMediaTotalTime(mediaTotalTime_);
    c->setMediaLeftTime(mediaLeftTime_);
    c->setMediaRightTime(mediaRightTime_);
    c->name_ = name_;
    c->cover_ = cover_;
    // Shared, not duplicated: a QImage detaches on its first change, and undo records and clipboard
    // copies of every clip would otherwise each hold their own picture.
    c->thumImage_ = thumImage_;
    c->isImage_ = isImage_;
    c->isAudio_ = isAudio_;
    c->isVideo_ = isVideo_;
    c->hasAudioTrack_ = hasAudioTrack_;
    c->hasTextVideo_ = hasTextVideo_;
    c->videoEncoder_ = videoEncoder_;
    c->videoBitRate_ = videoBitRate_;
    c->videoAspect_ = videoAspect_;
    c->frameRate_ = frameRate_;
    c->width_ = width_;
    c->height_ = height_;
    c->audioEncoder_ = audioEncoder_;
    c->nChannels_ = nChannels_;
    c->audioBitRate_ = audioBitRate_;
    c->isTextEnding_ = isTextEnding_;
    c->isTextOpening_ = isTextOpening_;
    c->fileSize_ = fileSize_;
    c->zoom_ = zoom_;
    c->volume_ = volume_;
    c->textParamFields_ = textParamFields_;
    c->alias_list_ = alias_list_ ? alias_list_->copy() : nullptr;
    // Captions and texts travel with the copy, each piece its own copy without an engine caption,
    // so split, paste and undo keep the clip's words.
    for (const auto& piece : subtitleArray_) {
        if (piece) {
            c->subtitleArray_.push_back(piece->copy());
        }
    }
    c->selectedSubtitle_ = selectedSubtitle_;
    // A list that was never set stays unset in the copy, while a list that is set but empty stays
    // set and empty.
    if (subtitleDocArray_) {
        std::vector<ZVSubtitleBaseModelPtr> pending;
        for (const auto& piece : *subtitleDocArray_) {
            if (piece) {
                pending.push_back(piece->copy());
            }
        }
        c->subtitleDocArray_ = std::move(pending);
    }
    c->strDisplayText_ = strDisplayText_;
    return c;
}

// The speed comes from the medium for picture kinds and from the audio record for music and voice.
// Other kinds, and clips lacking the needed record, run at 1.0.
double ZVTrackMaterialModel::rate() const {
    switch (materialType_) {
    case MaterialTypeVideo:
    case MaterialTypeSticker:
    case MaterialTypePIPVideo:
    case MaterialTypePIPSticker:
        return media_ ? media_->effectiveVideoSpeed() : 1.0;
    case MaterialTypeMusic:
    case MaterialTypeVoice:
        return audio_ ? audio_->effectiveAudioSpeed() : 1.0;
    default:
        return 1.0;
    }
}

// Converts the trimmed source range into time on the timeline. With left 2, right 10 and a speed
// of 2, the clip takes (10 - 2) / 2 = 4. The speed must not be zero.
double ZVTrackMaterialModel::timelineLength() const {
    return (mediaRightTime_ - mediaLeftTime_) / rate();
}

namespace {

// A nested record the clip always has: written when present, read into a fresh record (defaults
// for missing keys) even when the key is absent.
template <typename T, typename R>
void addOwnedRecord(zv::json::Mapper<T>& m, const char* key, std::shared_ptr<R> T::*member) {
    m.custom(
        key,
        [key, member](const T& o, zv::json::Json& j) {
            if (o.*member) {
                j[key] = R::jsonMapper().toJson(*(o.*member));
            }
        },
        [key, member](T& o, const zv::json::Json& j) {
            // Replacing the record before reading stops old values from surviving a missing key,
            // and leaves other holders of the previous record untouched.
            o.*member = std::make_shared<R>();
            if (const zv::json::Json* v = zv::json::getObject(j, key)) {
                R::jsonMapper().read(*(o.*member), *v);
            }
        });
}

} // namespace

const zv::json::Mapper<ZVTrackMaterialModel>& ZVTrackMaterialModel::jsonMapper() {
    using zv::json::Json;
    using M = ZVTrackMaterialModel;
    // Built once, on the first call, and shared by all later ones.
    static const zv::json::Mapper<M> m = [] {
        zv::json::Mapper<M> m;
        m.number("materialType", &M::materialType_);
        m.number("indexValue", &M::indexValue_);
        m.flag("isTextEnding", &M::isTextEnding_);
        m.flag("isTextOpening", &M::isTextOpening_);
        // A payload without a medium or audio record still gives the clip fresh ones.
        addOwnedRecord(m, "media", &M::media_);
        addOwnedRecord(m, "audio", &M::audio_);
        m.number("selectedSubtitle", &M::selectedSubtitle_);
        m.text("filePath", &M::filePath_);
        // The mapper writes the time members directly, so reading bypasses their setters and the
        // change flag those raise.
        m.number("mediaOriginTime", &M::mediaOriginTime_);
        m.number("mediaTotalTime", &M::mediaTotalTime_);
        m.number("mediaLeftTime", &M::mediaLeftTime_);
        m.number("mediaRightTime", &M::mediaRightTime_);
        // A transition is itself a clip record, so the mapper calls itself. This happens only
        // while reading or writing; calling jsonMapper() directly during the build would re-enter
        // the static's initialisation.
        m.custom(
            "transitionModel",
            [](const M& o, Json& j) {
                if (o.transitionModel_) {
                    j["transitionModel"] = jsonMapper().toJson(*o.transitionModel_);
                }
            },
            [](M& o, const Json& j) {
                // Unlike the medium and audio records, a transition is optional: without the key
                // the clip ends up with none, even if it had one before.
                o.transitionModel_.reset();
                if (const Json* v = zv::json::getObject(j, "transitionModel")) {
                    o.transitionModel_ = std::make_shared<M>();
                    jsonMapper().read(*o.transitionModel_, *v);
                }
            });
        m.flag("nonAutoSeek", &M::nonAutoSeek_);
        m.record("alias_list", &M::alias_list_, MaterialAliasModel::jsonMapper());
        m.text("name", &M::name_);
        m.text("strDisplayText", &M::strDisplayText_);
        m.text("cover", &M::cover_);
        m.flag("isImage", &M::isImage_);
        m.flag("isAudio", &M::isAudio_);
        m.flag("isVideo", &M::isVideo_);
        m.flag("hasAudioTrack", &M::hasAudioTrack_);
        m.flag("hasTextVideo", &M::hasTextVideo_);
        m.text("videoEncoder", &M::videoEncoder_);
        m.number("videoBitRate", &M::videoBitRate_);
        m.number("frameRate", &M::frameRate_);
        m.number("videoAspect", &M::videoAspect_);
        m.number("width", &M::width_);
        m.number("height", &M::height_);
        m.text("audioEncoder", &M::audioEncoder_);
        m.number("nChannels", &M::nChannels_);
        m.number("audioBitRate", &M::audioBitRate_);
        m.number("fileSize", &M::fileSize_);
        m.number("zoom", &M::zoom_);
        m.number("volume", &M::volume_);
        return m;
    }();
    return m;
}

QString ZVTrackMaterialModel::offlineFileName() const {
    // Takes whichever separator comes last, so both path styles work. For "C:\clips\a.mp4" the
    // searches give -1 and 8, and the name starts at 9. With no separator both give -1, and the
    // whole string is returned.
    const qsizetype cut =
        std::max(offlinePath_.lastIndexOf(QLatin1Char('/')), offlinePath_.lastIndexOf(QLatin1Char('\\')));
    return offlinePath_.mid(cut + 1);
}

QString ZVTrackMaterialModel::dragPayload() const {
    return QString::fromStdString(zv::json::dump(jsonMapper().toJson(*this)));
}

// Returns null when the text does not parse or is not a JSON object. Otherwise the result is a
// new, independent record in which missing nested records are filled with defaults.
std::shared_ptr<ZVTrackMaterialModel> ZVTrackMaterialModel::fromDragPayload(const QString& json) {
    const auto parsed = zv::json::parse(json.toStdString());
    if (!parsed || !parsed->is_object()) {
        return nullptr;
    }
    auto model = std::make_shared<ZVTrackMaterialModel>();
    jsonMapper().read(*model, *parsed);
    return model;
}
