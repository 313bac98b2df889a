// Transitions at main-track junctions: lengths, markers centred on junctions, resizing by an edge,
// removing, and random fills from a catalogue folder.
#include "timeline_test_support.h"

#include "data/ZVFileManager.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackTransitionView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tltest;
using namespace ZVTrackGeometry;

namespace {

// Random fills touch the material cache: keep it private.
const bool kPrivateTree = usePrivateCacheAndConfig();

TEST(TransitionRules, LengthValidity) {
    const struct {
        double length;
        double kept;
    } cases[] = {{0.1, 1},   {static_cast<double>(0.1f), static_cast<double>(0.1f)},
                 {0.05, 1},  {2.5, 2.5},
                 {5, 5},     {5.000001, 1},
                 {7, 1},     {-1, 1},
                 {std::nan(""), 1}};
    for (const auto& k : cases) {
        EXPECT_EQ(validTransitionLength(k.length), k.kept) << k.length;
    }
}

// A grip zone reaches 15 points inwards from each edge: on the marker at 280..520, 295 still
// counts as left and 505 is already right, while 296 is body. The outer border is not part of the
// left zone, so a press at exactly 280 counts as the body.
TEST(TransitionRules, EdgeGripsAndResizingAboutTheJunction) {
    // A 2-second marker at 120 points per second, centred on 400.
    const QRectF marker = transitionMarkerFrame(400, 2, 120);
    EXPECT_EQ(marker, QRectF(280, 15, 240, 43));
    const struct {
        double x;
        int grip;
    } presses[] = {{281, TransitionGripLeft}, {295, TransitionGripLeft}, {296, TransitionGripBody},
                   {400, TransitionGripBody}, {505, TransitionGripRight}, {519, TransitionGripRight},
                   {280, TransitionGripBody}};
    for (const auto& p : presses) {
        EXPECT_EQ(transitionGrip(marker, p.x), p.grip) << p.x;
    }
    // Narrower than 30 points: half the width is an edge, and the right edge wins.
    const QRectF narrow(100, 15, 20, 43);
    EXPECT_EQ(transitionGrip(narrow, 105), TransitionGripLeft);
    EXPECT_EQ(transitionGrip(narrow, 110), TransitionGripRight);

    // The right edge outwards grows both sides up to 5 s (or the transition's longest); inwards it
    // stops at 0.1 s or 4 points.
    QRectF r = transitionResized(marker, TransitionGripRight, 515, 575, 120, 0);
    // The pointer moves 60 points, from 515 to 575, and the width grows by 60 in total, 30 on each
    // side: 240 becomes 300 and the left edge goes from 280 to 250. The centre stays on the
    // junction at 400.
    EXPECT_EQ(r, QRectF(250, 15, 300, 43));
    EXPECT_DOUBLE_EQ(r.center().x(), 400);
    // The last argument is the transition's own longest length in seconds, and 0 means it sets
    // none: 5 s at 120 gives 600 points, while a limit of 3 s gives 360.
    EXPECT_DOUBLE_EQ(transitionResized(marker, TransitionGripRight, 515, 5000, 120, 0).width(), 600);
    EXPECT_DOUBLE_EQ(transitionResized(marker, TransitionGripLeft, 285, -5000, 120, 3).width(), 360);
    r = transitionResized(marker, TransitionGripLeft, 285, 5000, 120, 0);
    // The limit is the float 0.1f again, so a marker squeezed to its narrowest still has a length
    // that validTransitionLength keeps and does not turn into 1 s.
    EXPECT_DOUBLE_EQ(r.width(), 120 * static_cast<double>(0.1f));
    EXPECT_DOUBLE_EQ(r.center().x(), 400);
    EXPECT_DOUBLE_EQ(transitionResized(marker, TransitionGripRight, 515, -5000, 10, 0).width(), 4);
    EXPECT_EQ(transitionResized(marker, TransitionGripBody, 400, 500, 120, 0), marker);
}

TEST(TransitionRules, RandomIndexesAreDistinctAndUniform) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const auto picks = randomDistinctIndexes(4, 5, rng);
        ASSERT_EQ(picks.size(), 4u);
        EXPECT_EQ(std::set<int>(picks.begin(), picks.end()).size(), 4u);
        for (int p : picks) {
            EXPECT_TRUE(p >= 0 && p < 5);
        }
    }
    // An equal number of items and junctions already gives an empty result, so a caller has to be
    // ready for it and pick another way; the random fill further down still serves more junctions
    // than there are items.
    EXPECT_TRUE(randomDistinctIndexes(2, 2, rng).empty()) << "not more items than junctions";
    EXPECT_TRUE(randomDistinctIndexes(3, 2, rng).empty());
    // Every item as likely as the others, whatever the bound (no modulo bias).
    std::map<int, int> seen;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        ++seen[randomDistinctIndexes(1, 3, rng)[0]];
    }
    // Each index is expected about 10000 times in 30000 draws; 0.02 allows 600 either way, several
    // times the spread that chance alone would give (about 82).
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(seen[k] / double(draws), 1.0 / 3, 0.02) << k;
    }
}

// The shipped material server over the generated content, named by the setting that downloads of
// a catalogue's server paths read.
class ShippedServer {
public:
    ShippedServer() {
        process_.start(QStringLiteral(ZV_TEST_SERVER_BINARY),
                       {QStringLiteral("--root"), QStringLiteral(ZV_TEST_SERVER_ROOT), QStringLiteral("--port"),
                        QStringLiteral("0")});
        QByteArray said;
        // Output can arrive in pieces, so it is gathered until a line is complete. The wait also
        // ends when 20 seconds pass without output or the process is gone; if nothing was said by
        // then, the address stays empty and the setting is not written.
        while (!said.contains('\n') && process_.waitForReadyRead(20000)) {
            said += process_.readAllStandardOutput();
        }
        if (said.startsWith("listening ")) {
            address_ = QString::fromUtf8(said.mid(10).trimmed());
            zv::UserDefaults::standardUserDefaults().setString(address_, QStringLiteral("MaterialServerAddress"));
        }
    }
    // The setting goes first, so nothing started later is sent to a server that is about to stop.
    // Waiting after the kill lets the process end before its QProcess is destroyed.
    ~ShippedServer() {
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MaterialServerAddress"));
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

// The main track holds three photo clips of 1, 2 and 1.5 seconds, so the junctions lie at 1 s and
// 3 s. A transition belongs to the clip before its junction: cells[0] carries the first, cells[1]
// the second, and cells[2] has no junction after it.
class Transitions : public ::testing::Test, public TimelineFixture {
protected:
    Transitions() {
        for (double s : {1.0, 2.0, 1.5}) {
            cells.push_back(content->addMaterialViewWithSeekTime(clip(MaterialTypePhoto, s), 0));
        }
        content->refreshMainTrackMaterialArray();
    }
    // Every model made here names the same package, so tests tell two of them apart by pointer,
    // not by path. The length is passed on without a check here.
    ZVTrackMaterialModelPtr transition(double length) {
        auto t = std::make_shared<ZVTrackMaterialModel>();
        t->setMaterialType(MaterialTypeTransition);
        t->setFilePath(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")));
        t->setMediaRightTime(length);
        return t;
    }
    std::vector<ZVTrackMaterialView*> cells;
};

// The replacement asks for 4 s, a valid length, yet does not get it: it takes the length of the
// transition it replaces when that is valid, and 1 s otherwise.
TEST_F(Transitions, AttachedLengthComesFromTheOneReplacedWhenValid) {
    ZVTrackContent& c = *content;
    const struct {
        double old;
        double taken;
    } cases[] = {{2.5, 2.5}, {7, 1}, {0.05, 1}, {0.1, 1}};
    for (const auto& k : cases) {
        ASSERT_TRUE(c.addTransitionModel(transition(k.old), 0));
        // Set again because, from the second round on, the first add of a round is itself a
        // replacement: transition(7) lands on the 2.5 s left by round one and would take that
        // length instead of 7.
        cells[0]->materialModel()->transitionModel()->setMediaRightTime(k.old);
        ASSERT_TRUE(c.addTransitionModel(transition(4), 0));
        EXPECT_DOUBLE_EQ(cells[0]->materialModel()->transitionModel()->mediaRightTime(), k.taken) << k.old;
    }
    EXPECT_FALSE(c.addTransitionModel(transition(1), 3)) << "no junction there";
    EXPECT_FALSE(c.addTransitionModel(transition(1), -1));
    EXPECT_CONSISTENT();
}

TEST_F(Transitions, MarkersAreCentredOnJunctionsAtAnyScale) {
    ZVTrackContent& c = *content;
    ASSERT_TRUE(c.addTransitionModel(transition(1), 0));
    ASSERT_TRUE(c.addTransitionModel(transition(1), 1));
    cells[1]->materialModel()->transitionModel()->setMediaRightTime(0.1); // too short: re-shown with 1 s
    for (double scale : {120.0, 37.0, 240.0}) {
        c.setSecondWidth(scale);
        ASSERT_EQ(c.transitionViewDic().size(), 2);
        // Junction times are the running sums of the clip lengths, 1 and 1 + 2. At 37 points per
        // second the centres are at 37 and 111 and both markers are 37 wide; the second would be
        // only 3.7 wide had its 0.1 s been used.
        const double junctions[] = {1, 3};
        for (int i = 0; i < 2; ++i) {
            const QRectF f = c.transitionViewDic().value(QString::number(i))->frame();
            EXPECT_DOUBLE_EQ(f.center().x(), junctions[i] * scale) << scale;
            EXPECT_DOUBLE_EQ(f.width(), scale) << scale;
            EXPECT_EQ(f.y(), 15);
            EXPECT_EQ(f.height(), 43);
        }
    }
    EXPECT_DOUBLE_EQ(cells[1]->materialModel()->transitionModel()->mediaRightTime(), 1);
    // A transition on the last clip has no junction and no marker.
    cells[2]->addTranitionToMaterial(transition(1));
    c.updateTransitionViewFrame();
    EXPECT_EQ(c.transitionViewDic().size(), 2);
    EXPECT_CONSISTENT();
}

TEST_F(Transitions, DraggingAnEdgeResizesAndTheReleaseReachesTheEngine) {
    ZVTrackContent& c = *content;
    ASSERT_TRUE(c.addTransitionModel(transition(1), 1));
    auto* marker = c.transitionViewDic().value(QStringLiteral("1"));
    ASSERT_NE(marker, nullptr);
    const QRectF before = marker->frame(); // centred on 3 s: 300..420
    c.setTransitionIndex(1);
    c.transitionMouseDown(before.right() - 2);
    EXPECT_EQ(c.clickedPostion(), static_cast<quint64>(TransitionGripRight));
    EXPECT_TRUE(marker->transitionSelected());
    EXPECT_TRUE(cells[1]->transitionSelected());
    // The marker is 120 wide and the pointer moves 60 outwards: the width becomes 180, which at
    // 120 points per second is 1.5 s. The model follows during the drag, before the button is
    // released.
    c.transitionMouseDragged(before.right() - 2 + 60);
    EXPECT_DOUBLE_EQ(marker->frame().width(), 180) << "half the move on each side";
    EXPECT_DOUBLE_EQ(marker->frame().center().x(), 360);
    EXPECT_DOUBLE_EQ(cells[1]->materialModel()->transitionModel()->mediaRightTime(), 1.5);
    c.transitionMouseDragged(before.right() + 10000);
    EXPECT_DOUBLE_EQ(cells[1]->materialModel()->transitionModel()->mediaRightTime(), 5);
    // The clips added by the fixture have left records too; emptying the history here means that
    // the count of 1 further down belongs to the resize alone.
    ZVTrackUndoManager::sharedManager().removeAllRecords();
    c.transitionMouseUp();
    const ZVTrackMaterialModelPtr resized = cells[1]->materialModel()->transitionModel();
    EXPECT_DOUBLE_EQ(resized->mediaRightTime(), 5);

    // A press on the body only selects.
    c.transitionMouseDown(marker->frame().center().x());
    EXPECT_EQ(c.clickedPostion(), static_cast<quint64>(TransitionGripBody));
    const QRectF held = marker->frame();
    c.transitionMouseDragged(held.center().x() + 50);
    EXPECT_EQ(marker->frame(), held);
    EXPECT_CONSISTENT();

    // The resize is a step of the history: undo gives back the length, redo the new one.
    ASSERT_EQ(undoCount(), 1);
    undo();
    // Undo changes the length inside the same model object and does not put another in its place.
    // The model already read 5 before the release, so the 1 s given back has to be remembered from
    // before the drag.
    EXPECT_EQ(cells[1]->materialModel()->transitionModel(), resized);
    EXPECT_DOUBLE_EQ(resized->mediaRightTime(), 1);
    EXPECT_CONSISTENT();
    redo();
    EXPECT_DOUBLE_EQ(resized->mediaRightTime(), 5);
    EXPECT_CONSISTENT();
}

TEST_F(Transitions, RemovingClearsTheSelectionAndRebuildsMarkers) {
    ZVTrackContent& c = *content;
    ASSERT_TRUE(c.addTransitionModel(transition(1), 0));
    ASSERT_TRUE(c.addTransitionModel(transition(1), 1));
    c.setTransitionIndex(1);
    EXPECT_TRUE(c.removeTransitionAtIndex(1));
    EXPECT_EQ(c.transitionIndex(), -1);
    EXPECT_EQ(cells[1]->materialModel()->transitionModel(), nullptr);
    EXPECT_EQ(c.transitionViewDic().keys(), QList<QString>{QStringLiteral("0")});
    EXPECT_FALSE(c.removeTransitionAtIndex(1)) << "no marker left there";
    EXPECT_FALSE(c.removeTransitionAtIndex(5));
    EXPECT_CONSISTENT();
}

// Dropping a transition on a junction, replacing it and deleting the selected one are each a step of
// the history: undo gives back exactly the transition there was, and nothing else; redo the next.
TEST_F(Transitions, AddReplaceAndDeleteAreUndoneExactly) {
    ZVTrackContent& c = *content;
    ZVTrackUndoManager::sharedManager().removeAllRecords();
    const ZVTrackMaterialModelPtr lead = cells[0]->materialModel();
    const auto drop = [&](const ZVTrackMaterialModelPtr& t) {
        // The junction is found from the playhead, here 0.05 s before the first clip ends, so at
        // 0.95 s on a 1-second clip.
        c.setSeekTime(lead->timelineEnd() - 0.05);
        return c.addTransitionMaterialView(t);
    };
    const ZVTrackMaterialModelPtr first = transition(1);
    const ZVTrackMaterialModelPtr second = transition(1);
    ASSERT_TRUE(drop(first));
    first->setMediaRightTime(2); // as a resize leaves it
    c.updateVirualVideoTransitionAtIndex(0);
    // The second transition was made with 1 s and takes over the 2 s of the first, which the
    // history below relies on. The direct change of length adds no record, hence three records and
    // not four.
    ASSERT_TRUE(drop(second));
    ASSERT_EQ(lead->transitionModel(), second);
    c.setTransitionIndex(0);
    cells[0]->setTransitionSelected(true);
    c.deleteSelectedMaterialView();
    ASSERT_EQ(lead->transitionModel(), nullptr);
    ASSERT_EQ(undoCount(), 3);

    // Entry i is the state after the first i steps; undoing the delete therefore leads to entry 2,
    // the second transition at 2 s, then to the first at 2 s, then to none.
    const std::vector<std::pair<ZVTrackMaterialModelPtr, double>> history = {{nullptr, 0}, {first, 2}, {second, 2}};
    for (int step = 2; step >= 0; --step) {
        undo();
        EXPECT_EQ(lead->transitionModel(), history[step].first) << "undo to step " << step;
        if (history[step].first) {
            EXPECT_DOUBLE_EQ(history[step].first->mediaRightTime(), history[step].second);
        }
        EXPECT_EQ(c.transitionViewDic().size(), history[step].first ? 1 : 0);
        EXPECT_EQ(c.mainTrackMaterialArray().size(), 3) << "undo took a clip away";
        EXPECT_CONSISTENT();
    }
    redo();
    redo();
    EXPECT_EQ(lead->transitionModel(), second);
    redo();
    EXPECT_EQ(lead->transitionModel(), nullptr);
    EXPECT_EQ(c.transitionViewDic().size(), 0);
    EXPECT_CONSISTENT();
}

TEST_F(Transitions, TitlesNeverGetATransition) {
    ZVTrackContent& c = *content;
    auto title = clip(MaterialTypeTitle, 1);
    c.addMaterialViewWithSeekTime(title, 0);
    c.refreshMainTrackMaterialArray();
    const qint64 at = c.mainTrackMaterialArray().indexOf(c.cellOfMaterial(title));
    ASSERT_GE(at, 0);
    EXPECT_FALSE(c.addTransitionModel(transition(1), at));
    // Set on the model directly, past the refusal, to show that the marker update leaves titles
    // out by itself.
    title->setTransitionModel(transition(1));
    c.updateTransitionViewFrame();
    EXPECT_FALSE(c.transitionViewDic().contains(QString::number(at)));
}

// A folder of `n` transition packages copied from the shipped ones.
QString packageFolder(const zvtest::TempDir& dir, int n) {
    const QString root = QString::fromStdString(dir.file("catalogue"));
    const QDir shipped(zv::Paths::resourcePath(QStringLiteral("transitions")));
    const QStringList names = shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (int i = 0; i < n && i < names.size(); ++i) {
        QDir().mkpath(root + QLatin1Char('/') + names[i]);
        QFile::copy(shipped.filePath(names[i] + QStringLiteral("/config.json")),
                    root + QLatin1Char('/') + names[i] + QStringLiteral("/config.json"));
    }
    return root;
}

// The flag is taken by reference and read again while the main loop runs, so a callback delivered
// there can end the wait; a copy would never change. The wait gives up after 20 seconds.
bool waitFor(const bool& flag) {
    return zv::Dispatch::runMainLoopUntil([&flag] { return flag; }, 20000);
}

TEST_F(Transitions, RandomFillGivesEveryJunctionADifferentTransition) {
    ZVTrackContent& c = *content;
    zvtest::TempDir dir;
    ASSERT_GE(ZVTrackContent::readAllTransitionItems(zv::Paths::resourcePath(QStringLiteral("transitions"))).size(), 5);
    const QString five = packageFolder(dir, 5);
    bool done = false;
    int failed = -1;
    c.randomTransition(five, [&](int f) {
        failed = f;
        done = true;
    });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(failed, 0);
    const auto t0 = cells[0]->materialModel()->transitionModel();
    const auto t1 = cells[1]->materialModel()->transitionModel();
    ASSERT_TRUE(t0 && t1);
    EXPECT_EQ(t0->materialType(), MaterialTypeTransition);
    EXPECT_NE(t0->filePath(), t1->filePath());
    EXPECT_TRUE(t0->filePath().startsWith(five));
    EXPECT_EQ(c.transitionViewDic().size(), 2);
    EXPECT_CONSISTENT();
}

TEST_F(Transitions, RandomFillFromTheBuiltInCatalogueIsOneUndoStep) {
    // No folder given: the catalogue the library's tiles show, which lists its items twice ("all"
    // and their own category) and keeps each package beside its list, but for those the material
    // server serves: their packages are fetched from the server in use and unpacked into the cache.
    const ShippedServer server;
    ASSERT_FALSE(server.address().isEmpty());
    ZVTrackContent& c = *content;
    const QString bundle = ZVTrackContent::defaultTransitionCatalogue();
    const QString cache = ZVFileManager::sharedManager().netMaterialPath() + QStringLiteral("/transition/");
    const auto items = ZVTrackContent::readAllTransitionItems(bundle);
    ASSERT_GE(items.size(), 5);
    QSet<QString> keys;
    int served = 0;
    for (const MaterialItemModel& item : items) {
        if (item.materialItemPath.isEmpty()) {
            EXPECT_FALSE(item.file_package.isEmpty()) << item.name.toStdString();
            ++served;
        } else {
            EXPECT_TRUE(QFileInfo::exists(item.materialItemPath)) << item.name.toStdString();
        }
        keys.insert(item.itemKey());
    }
    EXPECT_GE(served, 1) << "the catalogue has a transition the server serves";
    EXPECT_EQ(keys.size(), items.size()) << "each item once";
    // More junctions than the catalogue has transitions: every junction still gets one.
    for (int i = 0; i < items.size(); ++i) {
        // Three clips plus one per item make two more junctions than items: 5 items would give 8
        // clips and 7 junctions, so at least two picks have to repeat.
        cells.push_back(c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1), 0));
    }
    c.refreshMainTrackMaterialArray();
    const qsizetype junctions = c.mainTrackMaterialArray().size() - 1;
    const auto records = undoCount();
    bool done = false;
    int failed = -1;
    c.randomTransition({}, [&](int f) {
        failed = f;
        done = true;
    });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(failed, 0);
    auto filled = [&c] {
        int n = 0;
        for (qsizetype i = 0; i + 1 < c.mainTrackMaterialArray().size(); ++i) {
            n += c.mainTrackMaterialArray()[i]->materialModel()->transitionModel() ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(filled(), junctions);
    QSet<QString> first;
    // The first items.size() junctions use up the catalogue once; only the ones after them repeat
    // a transition.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto t = c.mainTrackMaterialArray()[i]->materialModel()->transitionModel();
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->filePath().startsWith(bundle) || t->filePath().startsWith(cache)) << t->filePath().toStdString();
        EXPECT_TRUE(QFileInfo::exists(t->filePath())) << t->filePath().toStdString();
        first.insert(t->filePath());
    }
    EXPECT_EQ(first.size(), items.size()) << "all different while the catalogue lasts";
    EXPECT_EQ(c.transitionViewDic().size(), junctions);
    EXPECT_CONSISTENT();
    ASSERT_EQ(undoCount(), records + 1);
    undo();
    EXPECT_EQ(filled(), 0);
    EXPECT_TRUE(c.transitionViewDic().isEmpty());
    EXPECT_CONSISTENT();
    redo();
    EXPECT_EQ(filled(), junctions);
    EXPECT_CONSISTENT();
}

// A catalogue whose packages cannot be fetched: the fill ends, reports each junction, attaches
// nothing and writes nothing outside the cache.
TEST_F(Transitions, FailedDownloadsLeaveJunctionsAsTheyWere) {
    ZVTrackContent& c = *content;
    zvtest::TempDir dir;
    const QString root = QString::fromStdString(dir.file("net"));
    QDir().mkpath(root);
    QFile cat(root + QStringLiteral("/category.json"));
    ASSERT_TRUE(cat.open(QIODevice::WriteOnly));
    cat.write(R"({"data": [{"materialId": 9}]})");
    cat.close();
    QFile list(root + QStringLiteral("/SaveList_9.json"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"({"data": [{"id": "1", "name": "a", "file_package": "http://127.0.0.1:1/a.zip"},
                            {"id": "2", "name": "..", "file_package": "http://127.0.0.1:1/b.zip"},
                            {"id": "3", "name": "c", "file_package": "http://127.0.0.1:1/c.zip"}]})");
    list.close();
    const auto items = ZVTrackContent::readAllTransitionItems(root);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].categoryName, QStringLiteral("transition"));

    // An item named ".." must not reach the cache's clean-up.
    const QString net = ZVFileManager::sharedManager().netMaterialPath();
    QDir().mkpath(net + QStringLiteral("/transition"));
    // Joined to the transition folder, ".." would name the net material folder above it, and
    // clearing that would take this file along; its survival is checked at the end.
    QFile keep(net + QStringLiteral("/transition/keep"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    bool done = false;
    int failed = -1;
    c.randomTransition(root, [&](int f) {
        failed = f;
        done = true;
    });
    ASSERT_TRUE(waitFor(done));
    // Counted per junction, not per item: three items, two junctions, two failures.
    EXPECT_EQ(failed, 2);
    // The fill picks at random and may miss this item, so it is asked for directly.
    MaterialItemModel climbing = items[1];
    EXPECT_EQ(ZVTrackContent::getTransitionMaterial(climbing), nullptr);
    EXPECT_TRUE(QFile::exists(net + QStringLiteral("/transition/keep")));
    for (auto* cell : cells) {
        EXPECT_EQ(cell->materialModel()->transitionModel(), nullptr);
    }
    EXPECT_TRUE(c.transitionViewDic().isEmpty());
}

} // namespace
