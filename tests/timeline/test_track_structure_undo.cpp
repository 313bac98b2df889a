// Undo and redo of clip structure edits (add, delete, row change, move and trim, split, freeze frame)
// on real media: each undo gives back the clip records, cells and engine description from before the
// edit, each redo those from after it, also in a long seeded sequence of mixed edits.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVSubtitleBaseModel.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace tltest;

namespace {

const bool kPrivateTree = usePrivateCacheAndConfig();

// Rows that hold clips (empty spare rows are the row rules' business), each clip with its identity,
// kind and times in microseconds, its transition and its caption pieces.
std::string modelState(const ZVTrackContent& c) {
    std::ostringstream s;
    const auto dic = c.materialViewDic();
    for (qint64 row = 0; row < c.dataSourceArray().size(); ++row) {
        ZVTrackMaterialViewArray cells = dic->value(QString::number(row));
        if (cells.isEmpty()) {
            continue;
        }
        std::stable_sort(cells.begin(), cells.end(), [](auto* a, auto* b) {
            return a->materialModel()->mediaOriginTime() < b->materialModel()->mediaOriginTime();
        });
        s << "row type " << c.dataSourceArray()[row].trackType() << ":";
        for (const ZVTrackMaterialView* cell : cells) {
            const ZVTrackMaterialModelPtr& m = cell->materialModel();
            s << " [" << reinterpret_cast<std::uintptr_t>(m.get()) << " kind " << m->materialType() << " at "
              << ZVTrackGeometry::toMicroseconds(m->mediaOriginTime()) << " cut "
              << ZVTrackGeometry::toMicroseconds(m->mediaLeftTime()) << "-"
              << ZVTrackGeometry::toMicroseconds(m->mediaRightTime());
            if (m->transitionModel()) {
                s << " transition " << reinterpret_cast<std::uintptr_t>(m->transitionModel().get());
            }
            for (const auto& piece : m->subtitleArray()) {
                const auto* text = dynamic_cast<const ZVSubtitleTextModel*>(piece.get());
                s << " piece '" << (text ? text->textContent().toStdString() : std::string("?")) << "'";
            }
            s << "]";
        }
        s << "\n";
    }
    return s.str();
}

class TrackStructureUndo : public ::testing::Test, public TimelineFixture {
protected:
    static void SetUpTestSuite() {
        static zvtest::TempDir folder;
        dir = &folder;
        ASSERT_TRUE(makeToneVideo(dir->file("tone6.mp4"), 6, 10));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("green.png"), "green", 64, 48));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("words.png"), "white", 64, 16));
        ASSERT_TRUE(zvtest::makeTone(dir->file("music6.wav"), 330, 6));
    }
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    static QString file(const char* name) { return QString::fromStdString(dir->file(name)); }
    static ZVTrackMaterialModelPtr media(const char* name, quint64 kind, double left, double right) {
        return probedClip(file(name), kind, left, right);
    }
    // A subtitle clip with one caption piece drawn from a picture.
    static ZVTrackMaterialModelPtr subtitle(double seconds, const QString& words) {
        auto m = clip(MaterialTypeSubtitle, seconds);
        auto piece = std::make_shared<ZVSubtitleTextModel>();
        piece->setTextContent(words);
        piece->setFilePath(file("words.png"));
        piece->setRtShow(SLIDE_RECT{0.1f, 0.8f, 0.9f, 0.9f});
        m->setSubtitleArray({piece});
        return m;
    }

    struct State {
        std::string model;
        zv::json::Json engine;
    };
    State state() { return {modelState(*content), canonical(foreign)}; }
    static void expectSame(const State& got, const State& want, const std::string& what) {
        EXPECT_EQ(got.model, want.model) << what;
        EXPECT_EQ(withinAMicrosecond(got.engine, want.engine), want.engine) << what;
    }
    // `got` with every time that is at most a microsecond from `want`'s taken from `want`: a caption
    // end re-derived from restored times can land a microsecond off (noted, not a visible change).
    static zv::json::Json withinAMicrosecond(zv::json::Json got, const zv::json::Json& want) {
        for (const char* list : {"scenes", "captions", "audioMedias"}) {
            if (!got.contains(list) || !want.contains(list) || got[list].size() != want[list].size()) {
                continue;
            }
            for (size_t i = 0; i < got[list].size(); ++i) {
                auto a = zv::json::parse(got[list][i].get<std::string>());
                auto b = zv::json::parse(want[list][i].get<std::string>());
                if (!a || !b) {
                    continue;
                }
                for (const char* key : {"startUs", "endUs"}) {
                    if (a->contains(key) && b->contains(key) &&
                        std::llabs((*a)[key].get<long long>() - (*b)[key].get<long long>()) <= 1) {
                        (*a)[key] = (*b)[key];
                    }
                }
                got[list][i] = a->dump();
            }
        }
        return got;
    }
    // ---- The edits the mouse makes, done through the model as the drag and release would ----

    // A clip moved or trimmed within its row: new start and cut, the main track packed again.
    void changeContent(ZVTrackMaterialView* cell, double origin, double left, double right) {
        ZVTrackContent& c = *content;
        const ZVTrackMaterialModelPtr m = cell->materialModel();
        qint64 row = -1;
        c.cellOfMaterial(m, &row);
        auto record = std::make_shared<ZVUndoChangeContentModel>();
        record->setMaterialModel(m);
        record->setIsInMainTrack(row == 0);
        record->setPremierOriginTime(m->mediaOriginTime());
        record->setPremierLeftTime(m->mediaLeftTime());
        record->setPremierRightTime(m->mediaRightTime());
        m->setMediaOriginTime(origin);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        cell->refreshFrame();
        if (row == 0) {
            c.refreshMainTrackMaterialArray();
            c.setIsMainTrackViewChanged(true);
            c.resetMainTrackMaterialView();
            c.resetMainTrackSceneTime();
        } else {
            cell->updateSceneTimeline(m, c.seekTime());
        }
        c.resetMaxSeekTime();
        c.refreshContentFrame(c.maxSeekTime() * c.secondWidth());
        record->setChangedOriginTime(m->mediaOriginTime());
        record->setChangedLeftTime(m->mediaLeftTime());
        record->setChangedRightTime(m->mediaRightTime());
        // A move that put the clip back where it was (the main track packs it) is no step.
        EXPECT_EQ(c.registerChangeContent(record), !ZVTrackContent::changesNothing(*record));
    }

    // A clip of a non-main row released over row `to` of the same type at `start`, with the row rules
    // that follow (an emptied row goes, a spare row comes when the block is full).
    void changeTrack(ZVTrackMaterialView* cell, qint64 to, double start) {
        ZVTrackContent& c = *content;
        const ZVTrackMaterialModelPtr m = cell->materialModel();
        qint64 from = -1;
        c.cellOfMaterial(m, &from);
        auto record = std::make_shared<ZVUndoChangeTrackModel>();
        record->setMaterialModel(m);
        record->setFromIndex(from);
        record->setToIndex(to);
        record->setFromTime(m->mediaOriginTime());
        record->setTrackType(c.dataSourceArray()[from].trackType());
        auto& dic = *c.materialViewDic();
        dic[QString::number(from)].removeAll(cell);
        dic[QString::number(to)].append(cell);
        m->setMediaOriginTime(start);
        cell->refreshFrame();
        cell->updateSceneTimeline(m, c.seekTime());
        record->setToTime(start);
        if (dic.value(QString::number(from)).isEmpty()) {
            dic.remove(QString::number(from));
            record->setDeletedTrackIndex(from);
            c.autoDeleteTrackWithIndex(from);
        }
        qint64 now = -1;
        c.cellOfMaterial(m, &now);
        const std::vector<quint64> types = rowTypes(c);
        qint64 hi = now;
        while (hi + 1 < static_cast<qint64>(types.size()) && types[hi + 1] == types[now]) {
            ++hi;
        }
        c.autoAddTrackWithIndex(now);
        if (rowTypes(c).size() > types.size()) {
            record->setAddedTrackIndex(hi + 1); // a spare row goes below the block
        }
        c.redrawContentAndMaterials();
        c.resetMaxSeekTime();
        ASSERT_TRUE(c.registerChangeTrack(record));
    }

    // Does `edit`, then checks undo gives back the state before and redo the state after, twice.
    void checkRoundTrip(const std::function<void()>& edit, const char* what) {
        const State before = state();
        const qsizetype records = undoCount();
        edit();
        ASSERT_EQ(undoCount(), records + 1) << what << ": one record";
        EXPECT_CONSISTENT();
        const State after = state();
        EXPECT_NE(after.model, before.model) << what << ": the edit changed something";
        for (int round = 0; round < 2; ++round) {
            undo();
            EXPECT_CONSISTENT();
            expectSame(state(), before, std::string(what) + " undone");
            redo();
            EXPECT_CONSISTENT();
            expectSame(state(), after, std::string(what) + " redone");
        }
    }

    static inline zvtest::TempDir* dir = nullptr;
};

// ---- Each edit: do, undo, redo --------------------------------------------------------------------

TEST_F(TrackStructureUndo, AddAndDeleteOfClipsWithCaptionsRoundTrip) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypeVideo, 0, 3), 0);
    checkRoundTrip([&] { c.addMaterialViewWithSeekTime(subtitle(2, QStringLiteral("first words")), 0.5); },
                   "add subtitle");
    // The caption really is in the engine after the redo (not only its record).
    const zv::json::Json d = canonical(foreign);
    ASSERT_EQ(d["captions"].size(), 1u) << d.dump();
    checkRoundTrip([&] { c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypePIPVideo, 1, 4), 1); },
                   "add picture-in-picture");
    checkRoundTrip(
        [&] {
            for (const auto& cells : *c.materialViewDic()) {
                for (ZVTrackMaterialView* cell : cells) {
                    cell->setSelected(1);
                }
            }
            c.setCurrentDragView(c.mainTrackMaterialArray().first());
            c.deleteSelectedMaterialView();
        },
        "delete everything");
    EXPECT_EQ(canonical(foreign)["captions"].size(), 0u);
}

TEST_F(TrackStructureUndo, SplitAndFreezeOfCaptionedAndVideoClipsRoundTrip) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2, file("green.png")), 0);
    ZVTrackMaterialView* video = c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypeVideo, 0, 5), 0);
    ZVTrackMaterialView* words = c.addMaterialViewWithSeekTime(subtitle(4, QStringLiteral("split me")), 1);
    checkRoundTrip(
        [&] {
            selectOnly({words});
            c.setSeekTime(2.5);
            c.segmentationSelectedMaterialView();
        },
        "split subtitle");
    EXPECT_EQ(canonical(foreign)["captions"].size(), 2u) << "each part shows its caption";
    checkRoundTrip(
        [&] {
            selectOnly({video});
            c.setSeekTime(4);
            c.freezeFrameSelectedMaterialView();
        },
        "freeze frame on the main track");
}

TEST_F(TrackStructureUndo, MoveAndTrimOnTheMainTrackRoundTrip) {
    ZVTrackContent& c = *content;
    ZVTrackMaterialView* a = c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypeVideo, 0, 2), 0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 3, file("green.png")), 2);
    c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypeVideo, 1, 5), 5);
    // The first clip released after the second: it now starts where the second ended.
    checkRoundTrip([&] { changeContent(a, 3.5, 0, 2); }, "main-track move");
    EXPECT_NEAR(a->materialModel()->mediaOriginTime(), 3, 1e-6) << "packed after the photo";
    // A trim of the last clip's cut-in, at speed 2: the cell is half as wide as its cut.
    ZVTrackMaterialView* last = c.mainTrackMaterialArray().last();
    last->materialModel()->media()->setVideoSpeed(2);
    last->refreshFrame();
    c.resetMainTrackSceneTime();
    checkRoundTrip(
        [&] {
            const auto m = last->materialModel();
            changeContent(last, m->mediaOriginTime(), 2, m->mediaRightTime());
        },
        "main-track trim at speed 2");
    EXPECT_NEAR(last->frame().width(), 1.5 * c.secondWidth(), 1e-6);
}

TEST_F(TrackStructureUndo, MovesOnAndBetweenOtherRowsRoundTrip) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(media("tone6.mp4", MaterialTypeVideo, 0, 6), 0);
    ZVTrackMaterialView* pip = c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2, file("green.png")), 0);
    ZVTrackMaterialView* music = c.addMaterialViewWithSeekTime(media("music6.wav", MaterialTypeMusic, 0, 3), 0);
    checkRoundTrip([&] { changeContent(music, 2.5, 0.5, 3); }, "music moved and trimmed in its row");
    // A second picture-in-picture clip on the block's spare row.
    qint64 row1 = -1;
    c.cellOfMaterial(pip->materialModel(), &row1);
    ASSERT_EQ(c.dataSourceArray()[row1 + 1].trackType(), TrackTypePIP);
    ZVTrackMaterialView* pip2 =
        c.addMaterialViewToTrackWithIndex(clip(MaterialTypePIPPhoto, 2, file("green.png")), row1 + 1);
    ASSERT_NE(pip2, nullptr);
    qint64 row2 = -1;
    c.cellOfMaterial(pip2->materialModel(), &row2);
    ASSERT_NE(row1, row2);
    EXPECT_CONSISTENT();
    // The first one joins the second's row: its own row empties and goes.
    checkRoundTrip([&] { changeTrack(pip, row2, 3.5); }, "row change emptying its row");
    qint64 now = -1;
    c.cellOfMaterial(pip->materialModel(), &now);
    c.cellOfMaterial(pip2->materialModel(), &row2);
    EXPECT_EQ(now, row2);
    // Back onto a spare row of the block.
    const std::vector<quint64> types = rowTypes(c);
    qint64 spare = -1;
    for (qint64 i = 1; i < static_cast<qint64>(types.size()); ++i) {
        if (types[i] == TrackTypePIP && c.materialViewsOfTrack(i).isEmpty()) {
            spare = i;
        }
    }
    ASSERT_GT(spare, 0) << "a full picture-in-picture block has a spare row";
    checkRoundTrip([&] { changeTrack(pip, spare, 0); }, "row change onto a spare row");
}

// ---- A long mixed sequence ------------------------------------------------------------------------

TEST_F(TrackStructureUndo, RandomEditsWithUndoAndRedoStayConsistent) {
    ZVTrackContent& c = *content;
    const unsigned seed = 20261214;
    std::mt19937 rng(seed);
    // Times on the microsecond grid, as the pointer and the panels give them.
    auto uniform = [&rng](double lo, double hi) {
        return ZVTrackGeometry::toSeconds(
            ZVTrackGeometry::toMicroseconds(std::uniform_real_distribution<double>(lo, hi)(rng)));
    };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto allCells = [&c] {
        std::vector<ZVTrackMaterialView*> out;
        for (qint64 row = 0; row < c.dataSourceArray().size(); ++row) {
            for (ZVTrackMaterialView* cell : c.materialViewsOfTrack(row)) {
                out.push_back(cell);
            }
        }
        return out;
    };
    auto newClip = [&](int which) -> ZVTrackMaterialModelPtr {
        switch (which) {
        case 0:
            return media("tone6.mp4", MaterialTypeVideo, uniform(0, 2), uniform(3, 6));
        case 1:
            return clip(MaterialTypePhoto, uniform(1, 3), file("green.png"));
        case 2:
            return media("tone6.mp4", MaterialTypePIPVideo, 0, uniform(1.5, 4));
        case 3:
            return clip(MaterialTypePIPPhoto, uniform(1, 3), file("green.png"));
        case 4:
            return media("music6.wav", MaterialTypeMusic, 0, uniform(1.5, 5));
        default:
            return subtitle(uniform(1.5, 3), QStringLiteral("words %1").arg(which));
        }
    };

    std::vector<State> undoStates; // the state before each record on the undo stack
    std::vector<State> redoStates; // the state before each record on the redo stack was undone
    // The sanitizer run takes a shorter walk of the same sequence: each step costs twenty times as
    // much there, and the plain run keeps the whole one.
    const int steps = std::getenv("ZV_SANITIZER_RUN") ? 150 : 500;
    int done = 0;
    for (int step = 0; step < steps; ++step) {
        int op = pick(10);
        if (op <= 2 && allCells().size() > 24) {
            op = 3; // a timeline of a couple of dozen clips shows every case; larger ones only cost time
        }
        const std::vector<ZVTrackMaterialView*> cells = allCells();
        const State before = state();
        const qsizetype records = undoCount();
        std::string what;
        if (op == 8 && undoCount() > 0) {
            what = "undo";
            undo();
            expectSame(state(), undoStates.back(), "step " + std::to_string(step) + " undo");
            redoStates.push_back(before);
            undoStates.pop_back();
        } else if (op == 9 && redoCount() > 0) {
            what = "redo";
            redo();
            expectSame(state(), redoStates.back(), "step " + std::to_string(step) + " redo");
            undoStates.push_back(before);
            redoStates.pop_back();
        } else if (op <= 2 || op >= 8 || cells.size() < 3) {
            what = "add";
            c.setSeekTime(uniform(0, c.maxSeekTime()));
            c.addMaterialViewWithSeekTime(newClip(pick(6)), c.seekTime());
        } else {
            ZVTrackMaterialView* cell = cells[pick(static_cast<int>(cells.size()))];
            const ZVTrackMaterialModelPtr m = cell->materialModel();
            qint64 row = -1;
            c.cellOfMaterial(m, &row);
            if (op == 3) {
                what = "delete";
                selectOnly({cell});
                c.deleteSelectedMaterialView();
            } else if (op == 4 || op == 5) {
                const bool freeze = op == 5 && (m->materialType() == MaterialTypeVideo ||
                                                m->materialType() == MaterialTypePIPVideo);
                what = freeze ? "freeze" : "split";
                selectOnly({cell});
                c.setSeekTime(m->mediaOriginTime() + uniform(0.6, std::max(0.7, m->timelineLength() - 0.6)));
                freeze ? c.freezeFrameSelectedMaterialView() : c.segmentationSelectedMaterialView();
            } else if (op == 6) {
                what = "trim";
                const double cut = m->mediaRightTime() - m->mediaLeftTime();
                if (cut > 1) {
                    const double by = uniform(0.1, cut / 2);
                    pick(2) ? changeContent(cell, m->mediaOriginTime(), m->mediaLeftTime() + by, m->mediaRightTime())
                            : changeContent(cell, m->mediaOriginTime(), m->mediaLeftTime(), m->mediaRightTime() - by);
                }
            } else {
                // A move: along the main track, after the row's last clip, or to another row of its type.
                what = "move";
                if (row == 0) {
                    changeContent(cell, uniform(0, c.maxMainSeekTime()), m->mediaLeftTime(), m->mediaRightTime());
                } else {
                    const quint64 type = c.dataSourceArray()[row].trackType();
                    std::vector<qint64> others;
                    for (qint64 i = 1; i < c.dataSourceArray().size(); ++i) {
                        if (i != row && c.dataSourceArray()[i].trackType() == type) {
                            others.push_back(i);
                        }
                    }
                    const qint64 to = others.empty() || pick(2) ? row : others[pick(static_cast<int>(others.size()))];
                    double end = 0;
                    for (ZVTrackMaterialView* other : c.materialViewsOfTrack(to)) {
                        if (other != cell) {
                            end = std::max(end, other->materialModel()->timelineEnd());
                        }
                    }
                    const double start = end + uniform(0, 1);
                    to == row ? changeContent(cell, start, m->mediaLeftTime(), m->mediaRightTime())
                              : changeTrack(cell, to, start);
                }
            }
        }
        if (what != "undo" && what != "redo" && undoCount() == records + 1) {
            undoStates.push_back(before);
            redoStates.clear();
        }
        ASSERT_EQ(joined(problems()), "") << "seed " << seed << ", step " << step << " (" << what << ")\nbefore:\n"
                                          << before.model << "after:\n"
                                          << modelState(c);
        ASSERT_FALSE(HasFailure()) << "seed " << seed << ", step " << step << " (" << what << ")";
        ASSERT_EQ(static_cast<qsizetype>(undoStates.size()), undoCount());
        done += what.empty() ? 0 : 1;
    }
    EXPECT_EQ(done, steps);
    // Undoing everything still on the stack gives back the timeline as it was before its first edit.
    const State last = state();
    const State furthest = redoStates.empty() ? last : redoStates.front();
    while (undoCount() > 0) {
        undo();
    }
    EXPECT_CONSISTENT();
    if (undoStates.empty()) {
        expectSame(state(), last, "nothing to undo");
    } else {
        expectSame(state(), undoStates.front(), "all undone");
    }
    while (redoCount() > 0) {
        redo();
    }
    EXPECT_CONSISTENT();
    expectSame(state(), furthest, "all redone");
}

} // namespace
