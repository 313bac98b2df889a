#pragma once

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackConsistency.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackContentMenu.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"

#include "fixtures/media_fixtures.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tltest {

// What the timeline told its owner.
struct RecordingDelegate : ZVTrackContentDelegate {
    std::vector<double> seekTimes;
    std::vector<double> maxSeekTimes;
    std::vector<quint64> addedRows;
    int categoryArrays = 0;
    int deletes = 0;
    int pauses = 0;
    std::vector<ZVTrackMaterialView*> clicked;
    std::vector<ZVTrackMaterialView*> clickedTransitions;

    void trackContentSeekTimeChanged(ZVTrackContent*, double t) override { seekTimes.push_back(t); }
    void trackContentMaxSeekTimeChanged(ZVTrackContent*, double t) override { maxSeekTimes.push_back(t); }
    void trackContentAddContent(ZVTrackContent*, const ZVTrackCategoryModel& row) override {
        addedRows.push_back(row.trackType());
    }
    void trackContentCategoryArray(ZVTrackContent*, const QList<ZVTrackCategoryModel>&) override { ++categoryArrays; }
    void trackContentDeleteMaterialView(ZVTrackContent*) override { ++deletes; }
    void trackContentPauseTrackVideo(ZVTrackContent*, ZVTrackMaterialView*) override { ++pauses; }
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

// A time within `tolerance` seconds of a whole frame of the timeline's grid (the engine counts whole
// microseconds, so a time it was handed back from is on the grid within one).
inline bool onFrameGrid(double seconds, double tolerance = 1e-6 / ZVTrackGeometry::kFrameGridRate) {
    const double frames = std::round(seconds * ZVTrackGeometry::kFrameGridRate);
    return std::fabs(seconds - frames / ZVTrackGeometry::kFrameGridRate) <= tolerance;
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

// A probed clip of the file at `path` as `kind`, cut from `left` to `right` of its source at `speed`.
inline ZVTrackMaterialModelPtr probedClip(const QString& path, quint64 kind, double left, double right,
                                          double speed = 1) {
    ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(path);
    m->setMaterialType(kind);
    m->setMediaLeftTime(left);
    m->setMediaRightTime(right);
    m->media()->setVideoSpeed(speed);
    return m;
}

// A small 64 × 48 video with a 440 Hz tone.
inline bool makeToneVideo(const std::string& path, double seconds, double fps = 25) {
    zvtest::VideoSpec tone;
    tone.width = 64;
    tone.height = 48;
    tone.fps = fps;
    tone.seconds = seconds;
    tone.toneHz = 440;
    return zvtest::makeColorVideo(path, tone);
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

// ---- The consistency check: clip records ↔ cells on screen ↔ the engine's own description ----

inline std::set<std::string> engineHandles(const zv::json::Json& d) {
    std::set<std::string> out;
    for (const char* list : {"scenes", "captions", "audioMedias"}) {
        for (const auto& e : d.value(list, zv::json::Json::array())) {
            out.insert(e.value("handle", std::string()));
        }
    }
    return out;
}

using ZVTrackConsistency::findHandle;

// Everything that disagrees, one line each (the timeline's own check); empty when records, cells and
// engine agree. Engine objects in `foreign` (there before the timeline was made) are not the timeline's.
inline std::vector<std::string> consistencyProblems(ZVTrackContent& c, const std::set<std::string>& foreign = {}) {
    return ZVTrackConsistency::problems(c, foreign);
}

// The engine's description without handles and without objects made before the test, each list in
// a fixed order: equal when the timeline's picture and sound in the engine are the same.
inline zv::json::Json canonical(const std::set<std::string>& foreign) {
    zv::json::Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
    for (const char* list : {"scenes", "captions", "audioMedias"}) {
        zv::json::Json kept = zv::json::Json::array();
        for (auto& e : d[list]) {
            if (!foreign.count(e.value("handle", std::string()))) {
                kept.push_back(e);
            }
        }
        zvtest::stripHandles(kept);
        std::vector<std::string> texts;
        for (const auto& e : kept) {
            texts.push_back(e.dump());
        }
        std::sort(texts.begin(), texts.end());
        d[list] = texts;
    }
    d.erase("handle");
    d.erase("lengthUs"); // engine objects of earlier tests count towards it
    return d;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) {
        s += l + "\n";
    }
    return s;
}

// Points the cache and configuration folders at a folder of this process (call before anything
// asks the file manager for its paths).
inline bool usePrivateCacheAndConfig() {
    static zvtest::TempDir root;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(root.path() + "/cache"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root.path() + "/config"));
    return true;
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
        if (vv.hVirualVideo()) {
            foreign = engineHandles(zvtest::describeVirtualVideo(vv.hVirualVideo()));
        }
        content->setForeignEngineHandles(foreign);
    }
    // Records, cells and engine agree (run after every edit).
    std::vector<std::string> problems() { return consistencyProblems(*content, foreign); }
    // Undo and redo as the toolbar runs them.
    void undo() {
        ZVTrackUndoManager::sharedManager().undoWithFinishBlock(
            [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->undoActionWithModel(r); });
    }
    void redo() {
        ZVTrackUndoManager::sharedManager().redoWithFinishBlock(
            [&](bool, bool, const ZVTrackUndoModelPtr& r) { content->redoActionWithModel(r); });
    }
    static qsizetype undoCount() { return ZVTrackUndoManager::sharedManager().undoArray().size(); }
    static qsizetype redoCount() { return ZVTrackUndoManager::sharedManager().redoArray().size(); }
    // Only these cells are selected, the first one current.
    void selectOnly(std::initializer_list<ZVTrackMaterialView*> cells) {
        content->clearMaterialSelected();
        for (ZVTrackMaterialView* cell : cells) {
            cell->setSelected(1);
        }
        content->setCurrentDragView(*cells.begin());
    }
    // A point of the timeline widget at a time on a row.
    QPoint at(double seconds, qint64 row) {
        const QRectF band = content->contentItemArray()[row]->frame();
        const QPointF inContent(seconds * content->secondWidth() - content->scrollOffsetX(), band.center().y());
        return content->contentView()->mapTo(content.get(), inContent.toPoint());
    }
    // A press while the menu is open only closes it (the kit's rule), so the menu goes first.
    void rightClick(double seconds, qint64 row) {
        menu().hiddenMenuView();
        QTest::mouseClick(content.get(), Qt::RightButton, {}, at(seconds, row));
    }
    ZVTrackContentMenu& menu() { return *content->graphicMenu(); }
    // Chooses an entry by clicking its row in the menu.
    void choose(quint64 type) {
        ZVTrackContentMenu& m = menu();
        ASSERT_TRUE(m.isVisible());
        const QList<QWidget*> rows = m.itemViews();
        for (qsizetype i = 0; i < m.dataSource().size(); ++i) {
            const auto* e = dynamic_cast<const ZVTrackContentMenuItemModel*>(m.dataSource()[i].get());
            if (e && !e->isSplit && e->itemType == type) {
                QTest::mouseClick(rows[i], Qt::LeftButton, {}, rows[i]->rect().center());
                return;
            }
        }
        FAIL() << "no entry " << type;
    }
    std::set<std::string> foreign;
    ~TimelineFixture() { ZVTrackUndoManager::sharedManager().removeAllRecords(); }

    RecordingDelegate delegate;
    std::unique_ptr<ZVTrackContent> content;
};

} // namespace tltest

// After every edit: the clip records, the cells on screen and the engine tell the same story.
#define EXPECT_CONSISTENT() EXPECT_EQ(::tltest::joined(problems()), "")
