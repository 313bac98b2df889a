#pragma once
// The large project the in-process editor suites open: half the clips cut from one video on the main
// track (2 s each, cut-ins alternating 0 s and 1 s), a quarter pictures in picture and a quarter
// texts, one of each every 4 s.
#include "data/VEMediaHelper.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"

#include <QString>

#include <optional>
#include <vector>

namespace e2e {

struct MixedProject {
    std::optional<SLIDE_RECT> mainPlacement; // as the editor stores a clip it placed
    std::optional<SLIDE_RECT> pipPlacement;
    double pipOffset = 0;  // a picture in picture's start after its text's
    double playhead = 0;   // where the project was saved with it, in seconds
};

inline bool writeMixedProject(const QString& video, const QString& picture, int clips, const QString& path,
                              const MixedProject& shape = {}) {
    const ZVTrackMaterialModelPtr source = VEMediaHelper::getLocalMediaInfo(video);
    const ZVTrackMaterialModelPtr still = VEMediaHelper::getLocalMediaInfo(picture);
    if (!source || !still) {
        return false;
    }
    std::vector<ZVTrackCategoryModel> rows;
    for (quint64 t : {TrackTypeMain, TrackTypePIP, TrackTypeText}) {
        rows.emplace_back(t);
    }
    ZVMaterialArrayDic dic;
    for (int i = 0; i < clips / 2; ++i) {
        ZVTrackMaterialModelPtr m = source->copy();
        m->setMaterialType(MaterialTypeVideo);
        m->setMediaLeftTime((i % 2) * 1.0);
        m->setMediaRightTime((i % 2) * 1.0 + 2);
        m->setMediaOriginTime(2.0 * i);
        if (shape.mainPlacement) {
            m->media()->setShowRect(*shape.mainPlacement);
        }
        dic[QStringLiteral("0")].push_back(m);
    }
    for (int i = 0; i < clips / 4; ++i) {
        ZVTrackMaterialModelPtr p = still->copy();
        p->setMaterialType(MaterialTypePIPPhoto);
        p->setMediaLeftTime(0);
        p->setMediaRightTime(1.5);
        p->setMediaOriginTime(4.0 * i + shape.pipOffset);
        if (shape.pipPlacement) {
            p->media()->setShowRect(*shape.pipPlacement);
        }
        dic[QStringLiteral("1")].push_back(p);
        auto text = std::make_shared<ZVTrackMaterialModel>();
        text->setMaterialType(MaterialTypeText);
        text->setName(QStringLiteral("Caption %1").arg(i));
        text->setMediaLeftTime(0);
        text->setMediaRightTime(1.5);
        text->setMediaTotalTime(1.5);
        text->setMediaOriginTime(4.0 * i);
        dic[QStringLiteral("2")].push_back(text);
    }
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType16_9);
    writer.setSeekTime(qint64(shape.playhead * 1e6));
    return writer.saveDocAsFile(path, rows, dic);
}

} // namespace e2e
