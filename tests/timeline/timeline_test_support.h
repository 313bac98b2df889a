#pragma once

#include "data/VEVirualVideo.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace tltest {

// What the timeline told its owner.
struct RecordingDelegate : ZVTrackContentDelegate {
    std::vector<double> seekTimes;
    std::vector<double> maxSeekTimes;
    std::vector<quint64> addedRows;
    int categoryArrays = 0;
    int deletes = 0;
    std::vector<ZVTrackMaterialView*> clicked;
    std::vector<ZVTrackMaterialView*> clickedTransitions;

    void trackContentSeekTimeChanged(ZVTrackContent*, double t) override { seekTimes.push_back(t); }
    void trackContentMaxSeekTimeChanged(ZVTrackContent*, double t) override { maxSeekTimes.push_back(t); }
    void trackContentAddContent(ZVTrackContent*, const ZVTrackCategoryModel& row) override {
        addedRows.push_back(row.trackType());
    }
    void trackContentCategoryArray(ZVTrackContent*, const QList<ZVTrackCategoryModel>&) override { ++categoryArrays; }
    void trackContentDeleteMaterialView(ZVTrackContent*) override { ++deletes; }
    void trackContentClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView* v) override { clicked.push_back(v); }
    void trackContentClickedOnTransition(ZVTrackContent*, ZVTrackMaterialView* v) override {
        clickedTransitions.push_back(v);
    }
};

inline QList<ZVTrackCategoryModel> defaultRows() {
    QList<ZVTrackCategoryModel> rows;
    for (quint64 t : {0, 1, 3, 6, 7}) {
        rows.append(ZVTrackCategoryModel(t));
    }
    return rows;
}

// A clip record of a kind lasting `seconds` from cut-in 0 (no file unless given).
inline ZVTrackMaterialModelPtr clip(quint64 kind, double seconds, const QString& path = {}) {
    auto m = std::make_shared<ZVTrackMaterialModel>();
    m->setMaterialType(kind);
    m->setMediaLeftTime(0);
    m->setMediaRightTime(seconds);
    m->setMediaTotalTime(seconds);
    m->setFilePath(path);
    m->setName(QStringLiteral("clip %1").arg(kind));
    if (kind == MaterialTypePhoto || kind == MaterialTypePIPPhoto) {
        m->setIsImage(true);
        m->setWidth(320);
        m->setHeight(240);
    }
    return m;
}

inline std::vector<quint64> rowTypes(const ZVTrackContent& c) {
    std::vector<quint64> out;
    for (const auto& r : c.dataSourceArray()) {
        out.push_back(r.trackType());
    }
    return out;
}

inline double seconds(const ZVTrackMaterialView* cell, double scale = 120) {
    return cell->frame().x() / scale;
}

// A timeline of 800 × 300 points with the default rows, never shown; the engine frame is 320 × 240.
struct TimelineFixture {
    TimelineFixture() {
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.setVideoFrameSize(QSizeF(320, 240));
        if (vv.hVirualVideo()) {
            rdVESetFrameSize(vv.hVirualVideo(), 320, 240);
        }
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        content = std::make_unique<ZVTrackContent>();
        content->setFrame(QRectF(0, 0, 800, 300));
        content->setDataSourceArray(defaultRows());
        content->setMDelegate(&delegate);
    }
    ~TimelineFixture() { ZVTrackUndoManager::sharedManager().removeAllRecords(); }

    RecordingDelegate delegate;
    std::unique_ptr<ZVTrackContent> content;
};

} // namespace tltest
