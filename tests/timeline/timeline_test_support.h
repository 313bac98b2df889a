#pragma once

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"

#include "fixtures/media_fixtures.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"

#include <QList>
#include <QSet>
#include <QString>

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

inline const zv::json::Json* findHandle(const zv::json::Json& d, const char* list, const void* h) {
    const std::string want = zvtest::handleText(h);
    const auto it = d.find(list);
    if (it == d.end() || !it->is_array()) {
        return nullptr;
    }
    for (const auto& e : *it) {
        if (e.value("handle", std::string()) == want) {
            return &e;
        }
    }
    return nullptr;
}

// Everything that disagrees, one line each; empty when records, cells and engine agree. Engine objects
// in `foreign` (there before the timeline was made) are not the timeline's.
inline std::vector<std::string> consistencyProblems(ZVTrackContent& c, const std::set<std::string>& foreign = {}) {
    using namespace ZVTrackGeometry;
    std::vector<std::string> out;
    auto fail = [&out](const std::string& what, const ZVTrackMaterialView* cell = nullptr) {
        std::ostringstream s;
        s << what;
        if (cell && cell->materialModel()) {
            s << " (clip " << cell->materialModel()->indexValue() << ", kind " << cell->materialModel()->materialType()
              << ")";
        }
        out.push_back(s.str());
    };
    auto near = [](double a, double b, double tol) { return std::fabs(a - b) <= tol; };
    const double sw = c.secondWidth();
    const auto* canvas = static_cast<const ZVTrackCanvasView*>(c.materialContentView());
    const double origin = canvas->windowOrigin();
    const double window = canvas->windowWidth();
    const int viewportWidth = c.scrollView()->viewport()->width();

    // No widget of the content is wider than the visible area (plus the canvas margin, and a
    // cell's subviews that margin again: their edges stay outside the cell's cut sides).
    if (c.contentView()->width() > viewportWidth) {
        fail("content view wider than the visible area");
    }
    for (const QWidget* w : c.contentView()->findChildren<QWidget*>()) {
        if (w->isVisibleTo(c.contentView()) && w->width() > viewportWidth + 4 * ZVTrackCanvasView::kMargin + 1) {
            fail("a widget " + std::to_string(w->width()) + " wide in the content");
        }
    }

    QSet<const ZVTrackMaterialView*> mapped;
    double end = 0;
    const auto& rows = c.dataSourceArray();
    const auto dic = c.materialViewDic();
    for (auto it = dic->cbegin(); it != dic->cend(); ++it) {
        bool ok = false;
        const qint64 row = it.key().toLongLong(&ok);
        if (!ok || row < 0 || row >= rows.size() || row >= c.contentItemArray().size()) {
            if (!it->isEmpty()) {
                fail("clips under a key that names no row: " + it.key().toStdString());
            }
            continue;
        }
        const QRectF band = c.contentItemArray()[row]->frame();
        for (const ZVTrackMaterialView* cell : *it) {
            mapped.insert(cell);
            const ZVTrackMaterialModelPtr& m = cell->materialModel();
            if (!m) {
                fail("a cell without a clip record");
                continue;
            }
            if (ZVTrackCategoryModel::trackTypeForMaterialType(m->materialType()) != rows[row].trackType()) {
                fail("clip on a row of another type, row " + std::to_string(row), cell);
            }
            end = std::max(end, m->timelineEnd());
            const QRectF f = cell->frame();
            const QRectF want(m->mediaOriginTime() * sw, band.y(), m->timelineLength() * sw, band.height());
            if (!near(f.x(), want.x(), 1e-6 * std::max(1.0, want.x())) ||
                !near(f.width(), want.width(), 1e-6 * std::max(1.0, want.width())) || f.y() != want.y() ||
                f.height() != want.height()) {
                std::ostringstream s;
                s << "cell frame (" << f.x() << ", " << f.y() << ", " << f.width() << ", " << f.height()
                  << ") but the record says (" << want.x() << ", " << want.y() << ", " << want.width() << ", "
                  << want.height() << ")";
                fail(s.str(), cell);
            }
            if (cell->parentWidget() != c.materialContentView()) {
                fail("cell outside the clip layer", cell);
            }
            const QRect part = visiblePart(f, origin, window, ZVTrackCanvasView::kMargin);
            if (part.isNull() != !cell->isNearWindow()) {
                fail("cell near the view and not placed, or placed far from it", cell);
            } else if (!part.isNull() && cell->geometry() != part) {
                fail("cell widget not where its frame shows", cell);
            }
            if (cell->isWantedVisible() && cell->isHidden() == cell->isNearWindow()) {
                fail("cell shown far from the view or hidden near it", cell);
            }
        }
    }
    for (const ZVTrackMaterialView* cell :
         c.materialContentView()->findChildren<ZVTrackMaterialView*>(Qt::FindDirectChildrenOnly)) {
        if (!mapped.contains(cell) && !cell->isHidden()) {
            fail("a cell on screen that the clip map does not hold", cell);
        }
    }
    if (!near(c.maxSeekTime(), end, 1e-9 * std::max(1.0, end))) {
        fail("end of the timeline " + std::to_string(c.maxSeekTime()) + ", clips end at " + std::to_string(end));
    }

    // The main track: ordered by start, no overlaps, the same clips as its row.
    const auto main = c.mainTrackMaterialArray();
    if (main.size() != dic->value(QStringLiteral("0")).size()) {
        fail("main track list and row 0 differ in size");
    }
    for (qint64 i = 1; i < main.size(); ++i) {
        const auto& a = main[i - 1]->materialModel();
        const auto& b = main[i]->materialModel();
        // Spans as the timeline packs them: start and length each converted once.
        if (a && b &&
            toMicroseconds(a->mediaOriginTime()) + toMicroseconds(a->timelineLength()) >
                toMicroseconds(b->mediaOriginTime())) {
            fail("main-track clips overlap or are out of order", main[i]);
        }
    }

    // The engine: every clip with engine objects is there with its times, cut and speed.
    RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
    if (!vv) {
        return out;
    }
    const zv::json::Json d = zvtest::describeVirtualVideo(vv);
    std::set<std::string> ours;
    for (const ZVTrackMaterialView* cell : std::as_const(mapped)) {
        const ZVTrackMaterialModelPtr& m = cell->materialModel();
        if (!m) {
            continue;
        }
        const int64_t S = toMicroseconds(m->mediaOriginTime());
        const int64_t L = toMicroseconds(m->mediaLeftTime());
        const int64_t R = toMicroseconds(m->mediaRightTime());
        auto checkTimes = [&](const zv::json::Json& e, double speed, const char* what) {
            const double s = ZVSafeRate(speed);
            const int64_t E = static_cast<int64_t>((m->mediaRightTime() / s - m->mediaLeftTime() / s) * 1e6 + S);
            if (std::llabs(e.value("startUs", int64_t(-1)) - S) > 1 || std::llabs(e.value("endUs", int64_t(-1)) - E) > 2) {
                fail(std::string(what) + " times differ from the record: " + e.dump(), cell);
            }
        };
        if (m->hScene()) {
            const zv::json::Json* scene = findHandle(d, "scenes", m->hScene());
            if (!scene) {
                fail("clip's scene missing from the engine", cell);
                continue;
            }
            ours.insert(zvtest::handleText(m->hScene()));
            const double speed = m->media() ? m->media()->videoSpeed() : 1;
            checkTimes(*scene, speed, "scene");
            for (const auto& media : scene->value("media", zv::json::Json::array())) {
                const auto cut = media.value("cutTime", zv::json::Json());
                if (cut.is_array() && cut.size() == 2 && (cut[0].get<int64_t>() != L || cut[1].get<int64_t>() != R)) {
                    fail("medium cut differs from the record: " + cut.dump(), cell);
                }
                if (!near(media.value("speed", 0.0), ZVSafeRate(speed), 1e-9)) {
                    fail("medium speed differs from the record", cell);
                }
            }
        }
        if (m->audio() && m->audio()->hAudio()) {
            const zv::json::Json* a = findHandle(d, "audioMedias", m->audio()->hAudio());
            if (!a) {
                fail("clip's audio medium missing from the engine", cell);
                continue;
            }
            ours.insert(zvtest::handleText(m->audio()->hAudio()));
            checkTimes(*a, m->audio()->audioSpeed(), "audio");
            if (a->value("cutInUs", int64_t(-1)) != L || a->value("cutOutUs", int64_t(-1)) != R) {
                fail("audio cut differs from the record", cell);
            }
            if (!near(a->value("speed", 0.0), ZVSafeRate(m->audio()->audioSpeed()), 1e-9)) {
                fail("audio speed differs from the record", cell);
            }
        }
    }
    // Nothing of the timeline's left in the engine without a clip (an undone add, a deleted clip).
    for (const char* list : {"scenes", "audioMedias"}) {
        for (const auto& e : d.value(list, zv::json::Json::array())) {
            const std::string h = e.value("handle", std::string());
            if (!ours.count(h) && !foreign.count(h)) {
                fail(std::string("engine object without a clip on the timeline: ") + list + " " + h);
            }
        }
    }
    return out;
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
    std::set<std::string> foreign;
    ~TimelineFixture() { ZVTrackUndoManager::sharedManager().removeAllRecords(); }

    RecordingDelegate delegate;
    std::unique_ptr<ZVTrackContent> content;
};

} // namespace tltest

// After every edit: the clip records, the cells on screen and the engine tell the same story.
#define EXPECT_CONSISTENT() EXPECT_EQ(::tltest::joined(problems()), "")
