// The main thread's budget at 1000 clips: an edit and the autosave it brings, run through the event
// loop with the watchdog on, never hold the main thread for more than 50 ms in one turn.
#include "timeline_test_support.h"

#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "timeline/ZVTrackConsistency.h"

#include <QFile>
#include <QScopeGuard>
#include <QImage>

#include <cstdlib>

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
    void load(int count, const QString& picture) {
        QList<ZVTrackCategoryModel> rows;
        for (quint64 t : {0, 1, 1, 3}) {
            rows.append(ZVTrackCategoryModel(t));
        }
        const quint64 kinds[] = {MaterialTypePhoto, MaterialTypePIPPhoto, MaterialTypePIPPhoto, MaterialTypeText};
        ZVMaterialArrayDic dic;
        for (int i = 0; i < count; ++i) {
            const int row = i % 4;
            auto m = clip(kinds[row], 1, row == 3 ? QString() : picture);
            m->setMediaOriginTime(row == 0 ? 0 : i / 4);
            dic[QString::number(row)].push_back(m);
        }
        content->refreshUIWithCategoryArray(rows, dic);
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
    const QString picture = QString::fromStdString(dir.file("p.png"));
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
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
    // Best of three deletes: a turn stretched by another process on a shared machine is not the
    // editor's; serialising 1000 clips on the main thread shows in every attempt.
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
        turns = W::longTurns();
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
        ADD_FAILURE() << "a main-thread turn of " << turn.ms << " ms: " << turn.what.toStdString();
    }
}

} // namespace
