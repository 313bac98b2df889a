// The main thread's budget at 1000 clips: an edit and the autosave it brings, run through the event
// loop with the watchdog on, never hold the main thread for more than 50 ms in one turn.
#include "timeline_test_support.h"
#include "support/hang_bound.h"

#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "timeline/ZVTrackConsistency.h"

#include "rdve_diag.h"

#include <QFile>
#include <QScopeGuard>
#include <QImage>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

using namespace tltest;
namespace W = zv::MainTurnWatchdog;

namespace {

class TrackMainThreadTurns : public ::testing::Test, public TimelineFixture {
protected:
    void TearDown() override {
        W::install(0);
        ZVProjectManager::sharedManager().waitForSaves();
        ZVProjectManager::sharedManager().clearProjectData();
    }

    // Photos on the main track and two picture-in-picture rows, and texts: `count` clips in all.
    static QList<ZVTrackCategoryModel> rows() {
        QList<ZVTrackCategoryModel> out;
        for (quint64 t : {0, 1, 1, 3}) {
            out.append(ZVTrackCategoryModel(t));
        }
        return out;
    }
    static ZVMaterialArrayDic project(int count, const QString& picture) {
        const quint64 kinds[] = {MaterialTypePhoto, MaterialTypePIPPhoto, MaterialTypePIPPhoto, MaterialTypeText};
        ZVMaterialArrayDic dic;
        for (int i = 0; i < count; ++i) {
            const int row = i % 4;
            auto m = clip(kinds[row], 1, row == 3 ? QString() : picture);
            m->setMediaOriginTime(row == 0 ? 0 : i / 4);
            dic[QString::number(row)].push_back(m);
        }
        return dic;
    }
    void load(int count, const QString& picture) {
        content->refreshUIWithCategoryArray(rows(), project(count, picture));
    }
    static QString greenPicture(zvtest::TempDir& dir) {
        const QString picture = QString::fromStdString(dir.file("p.png"));
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image.save(picture) ? picture : QString();
    }
    qsizetype cellCount() const {
        qsizetype n = 0;
        for (const auto& cells : *content->materialViewDic()) {
            n += cells.size();
        }
        return n;
    }

    static size_t clipsInFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const auto model = ZVProjectModel::fromJsonText(f.readAll());
        size_t n = 0;
        for (const auto& track : model ? model->TimeLine : std::vector<ZVDocTimeLineModel>{}) {
            n += track.MaterialList.size();
        }
        return n;
    }
};

// The draft autosave after every edit serialised and wrote 1000 clips on the main thread.
TEST_F(TrackMainThreadTurns, ADeleteAndItsAutosaveAtAThousandClips) {
    zvtest::TempDir dir;
    const QString picture = greenPicture(dir);
    ASSERT_FALSE(picture.isEmpty());
    load(1000, picture);
    ASSERT_EQ(content->materialViewDic()->value(QStringLiteral("0")).size(), 250);

    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    const QString project = QString::fromStdString(dir.file("big.zvp"));
    pm.setProjectFile(project);
    pm.setIsNewFile(false);
    // The self-check compares every clip with the engine's description after each operation: a
    // test-run cost the user's editor does not pay, so it is off while turns are timed.
    const ZVTrackConsistency::Mode checking = ZVTrackConsistency::mode();
    const auto restore = qScopeGuard([checking] { ZVTrackConsistency::setMode(checking); });
    ZVTrackConsistency::setMode(ZVTrackConsistency::Mode::LogFirst);
    // Judged by the main thread's processor time in each turn, and the best of three deletes: a turn
    // stretched by other processes on a shared machine is not the editor's; serialising 1000 clips on
    // the main thread shows in every attempt.
    const auto overBudget = [](const std::vector<W::LongTurn>& all) {
        std::vector<W::LongTurn> over;
        std::copy_if(all.begin(), all.end(), std::back_inserter(over),
                     [](const W::LongTurn& t) { return t.cpuMs > 50; });
        return over;
    };
    std::vector<W::LongTurn> turns;
    for (size_t attempt = 0; attempt < 3; ++attempt) {
        ZVTrackMaterialView* victim = content->materialViewDic()->value(QStringLiteral("1")).value(100);
        ASSERT_NE(victim, nullptr);
        selectOnly({victim});
        W::install(50);
        W::clear();
        zv::Dispatch::main([&] { content->deleteSelectedMaterialView(); });
        // The edit's turn, the autosave's turn, and the write's report.
        const size_t expected = 999 - attempt;
        const bool written = zv::Dispatch::runMainLoopUntil(
            [&] {
                pm.waitForSaves();
                return clipsInFile(project) == expected;
            },
            std::getenv("ZV_SANITIZER_RUN") ? 60000 : 20000);
        zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
        turns = overBudget(W::longTurns());
        W::install(0);
        ASSERT_TRUE(written) << "the autosave wrote the timeline after the delete (" << clipsInFile(project)
                             << " clips in the file)";
        // the sanitizer run checks the delete, its autosave and the engine's shutdown after them:
        // its turns are all long
        if (turns.empty() || std::getenv("ZV_SANITIZER_RUN")) {
            break;
        }
    }
    if (std::getenv("ZV_SANITIZER_RUN")) {
        return; // turn lengths are measured in the optimised build
    }
    for (const W::LongTurn& turn : turns) {
        ADD_FAILURE() << "a main-thread turn of " << turn.ms << " ms (" << turn.cpuMs
                      << " ms on the processor): " << turn.what.toStdString();
    }
}

// Re-timing the main track after an edit sought the preview once per clip, and every seek measures
// the whole video: a click, split, delete or undo cost time that grew with the square of the clips
// (over 100 ms at 250 main-track clips). The clips are re-timed first and the preview sought once.
TEST_F(TrackMainThreadTurns, AnEditOnALongMainTrackSeeksThePreviewOnce) {
    zvtest::TempDir dir;
    const QString picture = greenPicture(dir);
    ASSERT_FALSE(picture.isEmpty());
    ZVMaterialArrayDic dic;
    for (int i = 0; i < 60; ++i) {
        dic[QStringLiteral("0")].push_back(clip(MaterialTypePhoto, 3, picture));
    }
    content->refreshUIWithCategoryArray(rows(), dic);
    const ZVTrackMaterialViewArray mainCells = content->materialViewDic()->value(QStringLiteral("0"));
    ASSERT_EQ(mainCells.size(), 60);
    const auto seeksIn = [](const std::function<void()>& edit) {
        rdVEDiagSetTrace(1);
        std::free(rdVEDiagTakeTrace());
        edit();
        char* text = rdVEDiagTakeTrace();
        rdVEDiagSetTrace(0);
        const QString trace = QString::fromUtf8(text ? text : "");
        std::free(text);
        return trace.count(QStringLiteral("rdVEPreviewSeek "));
    };
    ZVTrackMaterialView* cell = mainCells.value(30);
    const double start = cell->materialModel()->mediaOriginTime();
    const struct {
        const char* edit;
        std::function<void()> run;
    } edits[] = {
        {"click", [&] { QTest::mouseClick(content.get(), Qt::LeftButton, {}, at(start + 1.5, 0)); }},
        {"split",
         [&] {
             selectOnly({cell});
             content->setSeekTime(start + 1.5);
             content->segmentationSelectedMaterialView();
         }},
        {"delete", [&] { content->deleteSelectedMaterialView(); }},
        {"undo", [&] { undo(); }},
        {"undo", [&] { undo(); }},
    };
    for (const auto& e : edits) {
        const qsizetype before = undoCount();
        const int seeks = seeksIn(e.run);
        EXPECT_GE(seeks, 1) << e.edit << ": the preview was not brought to the playhead";
        EXPECT_LE(seeks, 3) << e.edit << " sought the preview once per clip";
        EXPECT_TRUE(problems().empty()) << e.edit << "\n" << joined(problems());
        if (std::string(e.edit) != "click") {
            EXPECT_NE(undoCount(), before) << e.edit << " did nothing";
        }
    }
    EXPECT_EQ(content->materialViewDic()->value(QStringLiteral("0")).size(), 60);
}

// Opening a 1000-clip project placed every clip in one turn of the main loop (seconds on two
// cores): the window froze and the watchdog saw one long turn. The load now runs in slices, and a
// second load started before the first ends replaces it whole.
TEST_F(TrackMainThreadTurns, AThousandClipLoadRunsInShortTurnsAndANewLoadReplacesIt) {
    zvtest::TempDir dir;
    const QString picture = greenPicture(dir);
    ASSERT_FALSE(picture.isEmpty());
    const ZVTrackConsistency::Mode checking = ZVTrackConsistency::mode();
    const auto restore = qScopeGuard([checking] { ZVTrackConsistency::setMode(checking); });
    ZVTrackConsistency::setMode(ZVTrackConsistency::Mode::LogFirst);
    const bool sanitized = std::getenv("ZV_SANITIZER_RUN") != nullptr;

    int firstDone = 0;
    content->loadCategoryArrayInSlices(rows(), project(1000, picture), [&] { ++firstDone; });
    EXPECT_TRUE(content->isLoading());
    EXPECT_EQ(cellCount(), 0) << "clips were placed in the caller's turn";
    // One slice is about 20 ms; the whole load in one turn was seconds.
    W::install(50);
    W::clear();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return firstDone > 0; }, sanitized ? 300000 : 60000));
    const std::vector<W::LongTurn> turns = W::longTurns();
    W::install(0);
    EXPECT_EQ(firstDone, 1);
    EXPECT_FALSE(content->isLoading());
    EXPECT_EQ(cellCount(), 1000);
    EXPECT_EQ(content->materialViewDic()->value(QStringLiteral("0")).size(), 250);
    // slices end on a time budget: a fast machine needs few, but never one
    EXPECT_GT(content->loadSliceCount(), 1);
    if (!sanitized) {
        for (const W::LongTurn& turn : turns) {
            // Processor time, with room for one slow clip after the slice's budget ran out.
            EXPECT_LE(turn.cpuMs, 100) << "a main-thread turn of " << turn.ms << " ms: " << turn.what.toStdString();
        }
    }

    // A new project opened while the last one is still being placed: only the new one's clips stay,
    // and the replaced load never reports its end.
    for (const auto& cells : *content->materialViewDic()) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->removeMaterialOfVirualVideo();
        }
    }
    int replacedDone = 0, newDone = 0;
    content->loadCategoryArrayInSlices(rows(), project(1000, picture), [&] { ++replacedDone; });
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return cellCount() > 0; }, zvtest::kHangMs));
    ASSERT_TRUE(content->isLoading());
    for (const auto& cells : *content->materialViewDic()) {
        for (ZVTrackMaterialView* cell : cells) {
            cell->removeMaterialOfVirualVideo();
        }
    }
    content->loadCategoryArrayInSlices(rows(), project(8, picture), [&] { ++newDone; });
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return newDone > 0; }, zvtest::kHangMs));
    zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
    EXPECT_EQ(replacedDone, 0);
    EXPECT_EQ(newDone, 1);
    EXPECT_EQ(cellCount(), 8);
    EXPECT_EQ(content->materialViewDic()->value(QStringLiteral("0")).size(), 2);
}

// While a project is placed slice by slice the playhead, the time it reports and the view stay where
// the file put them: each placed clip used to move the seek time (and with it the time display and
// the view) to itself.
TEST_F(TrackMainThreadTurns, ASlicedLoadLeavesThePlayheadAndTheViewWhereTheFilePutThem) {
    zvtest::TempDir dir;
    const QString picture = greenPicture(dir);
    ASSERT_FALSE(picture.isEmpty());
    const double opening = 30.5;
    bool done = false;
    content->loadCategoryArrayInSlices(rows(), project(2000, picture), [&] { done = true; }, opening);
    std::vector<double> times;
    std::set<double> views;
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil(
        [&] {
            times.push_back(content->seekTime());
            views.insert(content->scrollOffsetX());
            return done;
        },
        60000));
    // How many turns the load takes depends on the machine's speed; the check needs more than one.
    EXPECT_GE(content->loadSliceCount(), 2) << "the load was not sliced";
    const auto moved = std::find_if(times.begin(), times.end(), [&](double t) { return t != opening; });
    EXPECT_EQ(moved, times.end()) << "the playhead went to " << *moved << " s during the load";
    EXPECT_EQ(views.size(), 1u) << "the view scrolled during the load";
    EXPECT_GT(*views.begin(), 0) << "the view shows the opening time";
    EXPECT_EQ(content->seekTime(), opening);
}

} // namespace
