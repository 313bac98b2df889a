/*
 * Maps the kinds of timeline rows and materials onto one another, and onto icon names and
 * spare-row counts. The lookups are static and keep no state; setTrackType uses the icon lookup to
 * fill in a row's own fields. Numbers without an entry fall to the default of the switch, so a
 * lookup always gives some answer.
 */
#include "data/ZVTrackCategoryModel.h"

// Kinds 0 and 1 are the tall ones. An icon already present stays, even one taken from an earlier
// kind: a row going from 0 to 6 keeps "film".
void ZVTrackCategoryModel::setTrackType(quint64 trackType) {
    trackType_ = trackType;
    isWide_ = trackType < 2;
    if (imageString_.isEmpty()) {
        imageString_ = imageStringForTrackType(trackType);
    }
}

QString ZVTrackCategoryModel::imageStringForTrackType(quint64 trackType) {
    switch (trackType) {
    case TrackTypeMain:
        return QStringLiteral("film");
    case TrackTypePIP:
        return QStringLiteral("imgTimeLine_PictureInVideo");
    case TrackTypeSubtitle:
        return QStringLiteral("microphone");
    case TrackTypeText:
        return QStringLiteral("wrords");
    case TrackTypeEffect:
        return QStringLiteral("imgTimeLine_Effect");
    case TrackTypeOverlay:
        return QStringLiteral("imgTimeLine_Overlay");
    case TrackTypeAudio:
        return QStringLiteral("music");
    case TrackTypeRecord:
        return QStringLiteral("track_record");
    // The transition kind ends here as well, since it has no row.
    default:
        return QString();
    }
}

quint64 ZVTrackCategoryModel::trackTypeForMaterialType(quint64 materialType) {
    switch (materialType) {
    case 0:
    case 1:
    case 2:
    case 3:
        return TrackTypeMain;
    case 4:
    case 5:
    case 6:
        return TrackTypePIP;
    case 7:
    case 8:
        return TrackTypeSubtitle;
    case 9:
        return TrackTypeText;
    case 10:
    case 12:
        return TrackTypeEffect;
    case 11:
        return TrackTypeTransition;
    case 13:
        return TrackTypeOverlay;
    case 14:
        return TrackTypeAudio;
    case 15:
        return TrackTypeRecord;
    default:
        return TrackTypeMain;
    }
}

int ZVTrackCategoryModel::maxSpareRowsForTrackType(quint64 trackType) {
    switch (trackType) {
    case TrackTypePIP:
    case TrackTypeText:
    case TrackTypeAudio:
    case TrackTypeRecord:
        return 10;
    case TrackTypeEffect:
    case TrackTypeOverlay:
        return 2;
    default:
        return 0;
    }
}
