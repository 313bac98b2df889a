/*
 * Compares the timeline's lists, its cell widgets and, on request, the engine's description of the
 * project, and collects a line of text per difference found. problems() runs the passes into one
 * Report; checkCells goes first because it gathers the set of cells that checkEngine later walks.
 * afterOperation() acts on the result: depending on the mode it does nothing, ends the program, or
 * logs a single warning. The mode and the already-logged flag are the only state this code keeps
 * between calls.
 */
#include "timeline/ZVTrackConsistency.h"

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Json.h"
#include "rdve_diag.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackLayerView.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"

#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ZVTrackConsistency {

namespace {

using zv::json::Json;
using namespace ZVTrackGeometry;

// Returns a null Json when there is no engine handle, no description, or text that does not parse;
// checkEngine takes that as nothing to compare. The C string belongs to the diagnostic interface
// and goes back through rdVEDiagFree once it has been parsed.
Json describe() {
    RDVE_HANDLE vv = VEMediaManager::shareVirualVideo().hVirualVideo();
    char* text = vv ? rdVEDiagDescribe(vv) : nullptr;
    if (!text) {
        return {};
    }
    auto parsed = zv::json::parse(text);
    rdVEDiagFree(text);
    return parsed ? *parsed : Json{};
}

// Handles are compared as text, so this must print a pointer the same way the engine's description
// does. A 64-bit address needs about 18 characters, well within the buffer.
std::string handleText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// The limit itself still counts as near. A NaN on either side makes the comparison false, so it is
// reported as a difference.
bool near(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

// Collects the failures instead of stopping at the first, so one report shows how they hang
// together. The clip's index and kind are appended only when the cell has a record to read them
// from.
struct Report {
    std::vector<std::string> lines;
    void fail(const std::string& what, const ZVTrackMaterialView* cell = nullptr) {
        std::ostringstream s;
        s << what;
        if (cell && cell->materialModel()) {
            s << " (clip " << cell->materialModel()->indexValue() << ", kind " << cell->materialModel()->materialType()
              << ")";
        }
        lines.push_back(s.str());
    }
};

// The cells on screen show their records, in their rows, placed for the visible window.
void checkCells(ZVTrackContent& c, Report& r, QSet<const ZVTrackMaterialView*>& mapped) {
    using namespace ZVTrackGeometry;
    const double sw = c.secondWidth();
    // The cast is unchecked: the material content view has to be a ZVTrackCanvasView, whose window
    // origin and width decide below which cells should be placed.
    const auto* canvas = static_cast<const ZVTrackCanvasView*>(c.materialContentView());
    const double origin = canvas->windowOrigin();
    const double window = canvas->windowWidth();
    const int viewportWidth = c.scrollView()->viewport()->width();

    // No widget of the content is wider than the visible area (plus the canvas margin, and a
    // cell's subviews that margin again: their edges stay outside the cell's cut sides).
    if (c.contentView()->width() > viewportWidth) {
        r.fail("content view wider than the visible area");
    }
    for (const QWidget* w : c.contentView()->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the content view did, so the check
        // also works while the window itself is hidden.
        if (w->isVisibleTo(c.contentView()) && w->width() > viewportWidth + 4 * ZVTrackCanvasView::kMargin + 1) {
            r.fail("a widget " + std::to_string(w->width()) + " wide in the content");
        }
    }

    double end = 0;
    const auto& rows = c.dataSourceArray();
    const auto dic = c.materialViewDic();
    for (auto it = dic->cbegin(); it != dic->cend(); ++it) {
        bool ok = false;
        const qint64 row = it.key().toLongLong(&ok);
        // A key must parse as a number that indexes both the rows and the row bands, since both
        // are read below. An empty list left under a bad key is accepted; only clips there are a
        // failure.
        if (!ok || row < 0 || row >= rows.size() || row >= c.contentItemArray().size()) {
            if (!it->isEmpty()) {
                r.fail("clips under a key that names no row: " + it.key().toStdString());
            }
            continue;
        }
        const QRectF band = c.contentItemArray()[row]->frame();
        for (const ZVTrackMaterialView* cell : *it) {
            // Entered before the record is tested, so a cell without a record is not reported
            // again by the scan of child widgets below. checkEngine therefore has to skip such
            // cells itself.
            mapped.insert(cell);
            const ZVTrackMaterialModelPtr& m = cell->materialModel();
            if (!m) {
                r.fail("a cell without a clip record");
                continue;
            }
            if (ZVTrackCategoryModel::trackTypeForMaterialType(m->materialType()) != rows[row].trackType()) {
                r.fail("clip on a row of another type, row " + std::to_string(row), cell);
            }
            // A cut whose right end lies before its left end is reported here as well; equal ends
            // pass.
            if (m->mediaOriginTime() < 0 || m->mediaLeftTime() < 0 || m->mediaRightTime() < m->mediaLeftTime()) {
                std::ostringstream s;
                s << "negative start or cut: start " << m->mediaOriginTime() << ", cut " << m->mediaLeftTime() << " to "
                  << m->mediaRightTime();
                r.fail(s.str(), cell);
            }
            // The latest clip end over all the rows, compared after the loop with the content's
            // maxSeekTime(). With no clips it stays 0.
            end = std::max(end, m->timelineEnd());
            const QRectF f = cell->frame();
            const QRectF want(m->mediaOriginTime() * sw, band.y(), m->timelineLength() * sw, band.height());
            // The tolerance grows with the value, since rounding does: at x = 1,000,000 it is 1
            // pixel, and from 1 downwards it stays at 0.000001. Top and height are taken from the
            // row band without arithmetic, so they must match exactly.
            if (!near(f.x(), want.x(), 1e-6 * std::max(1.0, want.x())) ||
                !near(f.width(), want.width(), 1e-6 * std::max(1.0, want.width())) || f.y() != want.y() ||
                f.height() != want.height()) {
                std::ostringstream s;
                s << "cell frame (" << f.x() << ", " << f.y() << ", " << f.width() << ", " << f.height()
                  << ") but the record says (" << want.x() << ", " << want.y() << ", " << want.width() << ", "
                  << want.height() << ")";
                r.fail(s.str(), cell);
            }
            // The scan after this loop looks only at direct children of the clip layer, so a cell
            // with another parent would escape it.
            if (cell->parentWidget() != c.materialContentView()) {
                r.fail("cell outside the clip layer", cell);
            }
            const QRect part = visiblePart(f, origin, window, ZVTrackCanvasView::kMargin);
            // A null part means that nothing of the frame falls in the window and its margin. The
            // test fails when that disagrees with the cell's own near flag, in either direction;
            // only when they agree is the widget's geometry compared.
            if (part.isNull() != !cell->isNearWindow()) {
                r.fail("cell near the view and not placed, or placed far from it", cell);
            } else if (!part.isNull() && cell->geometry() != part) {
                r.fail("cell widget not where its frame shows", cell);
            }
            // Hidden and near being equal covers both mistakes: true and true is a cell missing
            // from view, false and false is one still shown far away. Cells that are not wanted
            // visible are left out.
            if (cell->isWantedVisible() && cell->isHidden() == cell->isNearWindow()) {
                r.fail("cell shown far from the view or hidden near it", cell);
            }
        }
    }
    // Catches cells that were taken out of the map but whose widget still shows. A hidden leftover
    // is tolerated.
    for (const ZVTrackMaterialView* cell :
         c.materialContentView()->findChildren<ZVTrackMaterialView*>(Qt::FindDirectChildrenOnly)) {
        if (!mapped.contains(cell) && !cell->isHidden()) {
            r.fail("a cell on screen that the clip map does not hold", cell);
        }
    }
    // The tolerance is relative here too: for a timeline of 1000 seconds it is one microsecond.
    if (!near(c.maxSeekTime(), end, 1e-9 * std::max(1.0, end))) {
        r.fail("end of the timeline " + std::to_string(c.maxSeekTime()) + ", clips end at " + std::to_string(end));
    }
}

// Rows stand in level order: the main track first, then each kind's rows together in the order of
// the kinds, each row's band below the one before it.
void checkRowOrder(ZVTrackContent& c, Report& r) {
    const auto& rows = c.dataSourceArray();
    const auto& bands = c.contentItemArray();
    if (bands.size() != rows.size()) {
        r.fail(std::to_string(rows.size()) + " rows but " + std::to_string(bands.size()) + " row bands");
    }
    if (!rows.isEmpty() && rows[0].trackType() != TrackTypeMain) {
        r.fail("the first row is not the main track");
    }
    // Comparing neighbours is enough: if no row's kind is lower than that of the row above, equal
    // kinds stand together. Two main rows in succession are refused separately, because equal
    // kinds would otherwise pass.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i].trackType() < rows[i - 1].trackType() ||
            (rows[i].trackType() == TrackTypeMain && rows[i - 1].trackType() == TrackTypeMain)) {
            r.fail("row " + std::to_string(i) + " of kind " + std::to_string(rows[i].trackType()) +
                   " stands below a row of kind " + std::to_string(rows[i - 1].trackType()));
        }
        // The index is checked because a differing number of rows and bands is reported above
        // without ending the pass. Bands may touch, or overlap by up to 0.000001 through rounding.
        if (i < bands.size() && bands[i]->frame().y() < bands[i - 1]->frame().bottom() - 1e-6) {
            r.fail("row band " + std::to_string(i) + " is not below the band before it");
        }
    }
}

// The main-track list is row 0's clips in time order, packed without overlaps.
void checkMainTrack(ZVTrackContent& c, Report& r) {
    const auto main = c.mainTrackMaterialArray();
    // value() returns a copy, so sorting it does not reorder the clips in the map.
    ZVTrackMaterialViewArray row0 = c.materialViewDic()->value(QStringLiteral("0"));
    std::stable_sort(row0.begin(), row0.end(), [](const ZVTrackMaterialView* a, const ZVTrackMaterialView* b) {
        return a->materialModel()->mediaOriginTime() < b->materialModel()->mediaOriginTime();
    });
    if (main.size() != row0.size()) {
        r.fail("main track list holds " + std::to_string(main.size()) + " clips, row 0 " + std::to_string(row0.size()));
    } else {
        for (qsizetype i = 0; i < main.size(); ++i) {
            if (!row0.contains(main[i])) {
                r.fail("main track list names a clip that row 0 does not hold", main[i]);
            }
        }
    }
    for (qsizetype i = 1; i < main.size(); ++i) {
        const auto& a = main[i - 1]->materialModel();
        const auto& b = main[i]->materialModel();
        // Compared in whole microseconds, so that tiny differences in the seconds do not count as
        // overlap. A clip ending at 2,000,000 followed by one starting at 2,000,000 passes; a
        // start of 1,999,999 fails.
        if (a && b && a->timelineEndUs() > toMicroseconds(b->mediaOriginTime())) {
            r.fail("main-track clips overlap or are out of order", main[i]);
        }
    }
}

void checkMedium(const Json& media, const VEMedia& want, const ZVTrackMaterialView* cell, Report& r) {
    const Json colour = media.value("colour", Json::object());
    const std::pair<const char*, double> levels[] = {
        {"contrast", double(want.contrast())}, {"saturation", double(want.saturability())},
        {"bright", double(want.brightness())}, {"whiteBalance", double(want.tonality())},
        {"sharp", double(want.sharpen())},     {"vignette", double(want.vignetting())},
    };
    // A level is compared only if the engine's description names it, so a medium described without
    // colour values passes.
    for (const auto& [key, value] : levels) {
        if (colour.contains(key) && !near(colour.value(key, 0.0), value, 1e-6)) {
            r.fail(std::string("medium ") + key + " differs from the record: " + colour.dump(), cell);
        }
    }
    if (media.contains("flip") && media.value("flip", 0) != int(want.videoFlip())) {
        r.fail("medium flip differs from the record", cell);
    }
    if (media.contains("angle") && !near(media.value("angle", 0.0), double(want.videoRotate()), 1e-6)) {
        r.fail("medium angle differs from the record", cell);
    }
    // Only the number of regions is compared, not their contents. A list the description lacks
    // counts as empty: with two zooms in the record it reads as 0 in the engine, 2 in the record.
    const auto regions = [&](const char* key, size_t count) {
        const Json list = media.value(key, Json::array());
        if (list.is_array() && list.size() != count) {
            r.fail(std::string("medium ") + key + ": " + std::to_string(list.size()) + " in the engine, " +
                       std::to_string(count) + " in the record",
                   cell);
        }
    };
    regions("zooms", want.zoomModelArray().size());
    regions("mosaics", want.mosaicModelArray().size());
    regions("deLogos", want.deLogoModelArray().size());
}

// Every clip with engine objects is there with its times, cut, speed, transition and settings;
// nothing of the timeline's is left in the engine without a clip.
void checkEngine(ZVTrackContent& c, const std::set<std::string>& foreign,
                 const QSet<const ZVTrackMaterialView*>& mapped, Report& r) {
    const Json d = describe();
    if (d.is_null()) {
        return;
    }
    // Handles of the scenes and audio media that clips account for. The sweep at the end relies on
    // it, so each object found must be entered here before that sweep runs.
    std::set<std::string> ours;
    const auto main = c.mainTrackMaterialArray();
    for (const ZVTrackMaterialView* cell : mapped) {
        const ZVTrackMaterialModelPtr& m = cell->materialModel();
        if (!m) {
            continue;
        }
        // The engine holds the clip's span as the timeline counts it, to the microsecond.
        const ZVClipTimes t(*m);
        const int64_t S = t.S;
        const int64_t L = t.L;
        const int64_t R = t.R;
        // The end depends on the speed, which is why scene and audio each pass their own. A
        // missing time reads as -1 and so differs from any clip that starts at 0 or later.
        auto checkTimes = [&](const Json& e, double speed, const char* what) {
            if (e.value("startUs", int64_t(-1)) != S || e.value("endUs", int64_t(-1)) != t.Es(speed)) {
                r.fail(std::string(what) + " times differ from the record: " + e.dump(), cell);
            }
        };
        if (m->hScene()) {
            const Json* scene = findHandle(d, "scenes", m->hScene());
            if (!scene) {
                r.fail("clip's scene missing from the engine", cell);
                continue;
            }
            ours.insert(handleText(m->hScene()));
            // Effects and filters are filter layers of their own material, overlays overlay layers,
            // picture-in-picture clips picture-in-picture scenes: the engine draws each kind its way.
            const quint64 kind = m->materialType();
            // The first match wins: effects and filters, then overlays, then picture-in-picture
            // kinds; whatever remains is expected as a plain scene.
            const char* wantKind = kind == MaterialTypeEffect || kind == MaterialTypeFilter ? "filter"
                                   : kind == MaterialTypeOverlay                            ? "overlay"
                                   : ZVTrackMaterialModel::isPIPKind(kind)                  ? "pipScene"
                                                                                            : "scene";
            if (scene->value("kind", std::string()) != wantKind) {
                r.fail("scene of kind " + scene->value("kind", std::string()) + " in the engine, " + wantKind +
                           " for the record",
                       cell);
            }
            // wantKind is a plain character pointer, so one side is made a std::string to compare
            // the text and not the addresses. Only these two layer kinds have their material path
            // compared.
            if ((wantKind == std::string("filter") || wantKind == std::string("overlay")) &&
                scene->value("path", std::string()) != m->filePath().toStdString()) {
                r.fail("layer material " + scene->value("path", std::string()) + " in the engine, " +
                           m->filePath().toStdString() + " in the record",
                       cell);
            }
            const double speed = m->media() ? m->media()->videoSpeed() : 1;
            checkTimes(*scene, speed, "scene");
            for (const auto& media : scene->value("media", Json::array())) {
                const auto cut = media.value("cutTime", Json());
                // The cut is compared only when it is given as a pair; a medium described without
                // one is passed over. The speed below has no such exception: a missing one reads
                // as 0.
                if (cut.is_array() && cut.size() == 2 && (cut[0].get<int64_t>() != L || cut[1].get<int64_t>() != R)) {
                    r.fail("medium cut differs from the record: " + cut.dump(), cell);
                }
                if (!near(media.value("speed", 0.0), ZVSafeRate(speed), 1e-9)) {
                    r.fail("medium speed differs from the record", cell);
                }
                // The clip's own medium (a picture background below it has settings of its own).
                if (m->media() && m->media()->hMedia() &&
                    media.value("handle", std::string()) == handleText(m->media()->hMedia())) {
                    checkMedium(media, *m->media(), cell, r);
                }
            }
            // A transition leads out of a main-track clip into the next one.
            const Json transition = scene->value("transition", Json::object());
            const std::string type = transition.value("type", std::string("none"));
            const bool mainClip = main.contains(const_cast<ZVTrackMaterialView*>(cell));
            // Three cases: the clip has a transition the engine lacks, both have one and the
            // lengths must agree, or only the engine has one. Clips off the main track are not
            // checked for transitions.
            if (mainClip && m->transitionModel() && type == "none") {
                r.fail("a transition on the clip that the engine lacks", cell);
            } else if (mainClip && m->transitionModel()) {
                // The transition's length is its record's right time, converted to whole
                // microseconds: 0.5 seconds must appear as 500000.
                const int64_t D = ZVSecondsToMicroseconds(m->transitionModel()->mediaRightTime());
                if (transition.value("durationUs", int64_t(-1)) != D) {
                    r.fail("transition length differs from the record: " + transition.dump(), cell);
                }
            } else if (mainClip && !m->transitionModel() && type != "none") {
                r.fail("a transition in the engine that the clip does not hold: " + transition.dump(), cell);
            }
        }
        // Not an alternative to the scene check: a clip holding both a scene and an audio medium
        // has both compared, the audio with its own speed.
        if (m->audio() && m->audio()->hAudio()) {
            const Json* a = findHandle(d, "audioMedias", m->audio()->hAudio());
            if (!a) {
                r.fail("clip's audio medium missing from the engine", cell);
                continue;
            }
            ours.insert(handleText(m->audio()->hAudio()));
            checkTimes(*a, m->audio()->audioSpeed(), "audio");
            if (a->value("cutInUs", int64_t(-1)) != L || a->value("cutOutUs", int64_t(-1)) != R) {
                r.fail("audio cut differs from the record", cell);
            }
            if (!near(a->value("speed", 0.0), ZVSafeRate(m->audio()->audioSpeed()), 1e-9)) {
                r.fail("audio speed differs from the record", cell);
            }
        }
    }
    // Runs after every clip has entered its handles. Objects listed in `foreign` are exempt, so
    // the caller must name there whatever the engine holds that does not come from a timeline
    // clip.
    for (const char* list : {"scenes", "audioMedias"}) {
        for (const auto& e : d.value(list, Json::array())) {
            const std::string h = e.value("handle", std::string());
            if (!ours.count(h) && !foreign.count(h)) {
                r.fail(std::string("engine object without a clip on the timeline: ") + list + " " + h);
            }
        }
    }
}

// -1 means that no mode has been chosen yet; mode() replaces it at first use.
std::atomic<int> gMode{-1};
std::atomic<bool> gLogged{false};

// The environment variable makes a difference only in builds with NDEBUG, where it turns the
// single warning into a fatal stop; other builds are fatal anyway. Unset or not a number, it reads
// as 0.
Mode initialMode() {
    if (qEnvironmentVariableIntValue("ZV_TIMELINE_CHECK") == 1) {
        return Mode::Fail;
    }
#ifndef NDEBUG
    return Mode::Fail;
#else
    return Mode::LogFirst;
#endif
}

} // namespace

std::vector<std::string> problems(ZVTrackContent& content, const std::set<std::string>& foreign, bool withEngine) {
    Report r;
    // Filled by checkCells and read by checkEngine, which would otherwise find no clips and report
    // the engine's objects as having none.
    QSet<const ZVTrackMaterialView*> mapped;
    checkCells(content, r, mapped);
    checkMainTrack(content, r);
    checkRowOrder(content, r);
    if (withEngine) {
        checkEngine(content, foreign, mapped, r);
    }
    return r.lines;
}

// The result points into `d`, so the caller must keep that description alive and unchanged while
// using it. Null means that the list is absent, is not an array, or has no entry with this handle.
const Json* findHandle(const Json& d, const char* list, const void* h) {
    const std::string want = handleText(h);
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

std::set<std::string> engineHandles() {
    std::set<std::string> out;
    const Json d = describe();
    for (const char* list : {"scenes", "captions", "audioMedias"}) {
        for (const auto& e : d.value(list, Json::array())) {
            out.insert(e.value("handle", std::string()));
        }
    }
    return out;
}

// The default is worked out once and then kept, so a later change of the environment variable has
// no effect. A mode given to setMode beforehand takes precedence.
Mode mode() {
    int m = gMode.load();
    if (m < 0) {
        m = int(initialMode());
        gMode.store(m);
    }
    return Mode(m);
}

void setMode(Mode m) {
    gMode.store(int(m));
}

void afterOperation(ZVTrackContent& content, const char* operation) {
    const Mode m = mode();
    // In LogFirst mode the checks go on after every operation until one finds something; after
    // that single report they are skipped, which also saves their cost.
    if (m == Mode::Off || (m == Mode::LogFirst && gLogged.load())) {
        return;
    }
    // Released builds compare only the timeline's own lists: the engine's description costs
    // time in proportion to the project.
    const std::vector<std::string> found = problems(content, content.foreignEngineHandles(), m == Mode::Fail);
    if (found.empty()) {
        return;
    }
    std::string text;
    for (const std::string& line : found) {
        text += "\n  " + line;
    }
    // qFatal ends the program, so the lines below are reached only in the logging mode. The
    // collected text is passed as an argument and not as the format, since paths and dumps in it
    // may contain percent signs.
    if (m == Mode::Fail) {
        qFatal("Timeline inconsistent after %s:%s", operation, text.c_str());
    }
    // Nothing here clears the flag again, not even setMode, so the warning comes at most once per
    // run when operations follow one another on one thread.
    gLogged.store(true);
    qWarning("Timeline inconsistent after %s (reported once):%s", operation, text.c_str());
}

} // namespace ZVTrackConsistency
