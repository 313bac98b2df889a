#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

#include <memory>

// The kind of a timeline row.
enum TrackType : quint64 {
    TrackTypeMain = 0,
    TrackTypePIP = 1,
    TrackTypeSubtitle = 2,
    TrackTypeText = 3,
    TrackTypeEffect = 4,
    TrackTypeOverlay = 5,
    TrackTypeAudio = 6,
    TrackTypeRecord = 7,
    // Marks a material that joins two main-track clips; never has a row.
    TrackTypeTransition = 8,
};

// One timeline row: its kind, the icon of its header and whether it is tall. Plain and copyable.
class ZVTrackCategoryModel {
public:
    ZVTrackCategoryModel() = default;
    explicit ZVTrackCategoryModel(quint64 trackType) { setTrackType(trackType); }

    quint64 trackType() const { return trackType_; }
    // Also makes the row tall for the main and picture-in-picture kinds and, when no icon was
    // chosen yet, takes the kind's icon.
    void setTrackType(quint64 trackType);

    const QString& imageString() const { return imageString_; }
    void setImageString(const QString& imageString) { imageString_ = imageString; }

    bool isWide() const { return isWide_; }
    void setIsWide(bool isWide) { isWide_ = isWide; }

    // Keys of the row's track record this version does not know, written back by saves.
    const std::shared_ptr<const nlohmann::json>& fileExtras() const { return fileExtras_; }
    void setFileExtras(std::shared_ptr<const nlohmann::json> extras) { fileExtras_ = std::move(extras); }

    // The header icon of a row kind; empty for a kind without one.
    static QString imageStringForTrackType(quint64 trackType);
    // The row kind an add places a material of this MaterialType on (11, the transition, gives 8;
    // kinds above 15 give the main track, callers refuse them first).
    static quint64 trackTypeForMaterialType(quint64 materialType);
    // How many rows of a kind the automatic row rule keeps (0 for kinds without spare rows).
    static int maxSpareRowsForTrackType(quint64 trackType);

    bool operator==(const ZVTrackCategoryModel& other) const {
        return trackType_ == other.trackType_ && imageString_ == other.imageString_ && isWide_ == other.isWide_;
    }

private:
    quint64 trackType_ = TrackTypeMain;
    QString imageString_;
    bool isWide_ = false;
    std::shared_ptr<const nlohmann::json> fileExtras_;
};
