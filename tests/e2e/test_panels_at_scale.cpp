// The clip editing panels in a 1000-clip project, in the whole editor on the offscreen platform:
// each is opened from its menu command (the transition panel by a double-click on its junction), a
// value is changed, the panel is finished and the change undone, with the main thread's watchdog on.
// No turn of any step may hold the main thread for more than 50 ms of its processor time.
#include "data/project_test_support.h"
#include "fixtures/media_fixtures.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "editing/ZVEditTransView.h"
#include "kit/YZButton.h"
#include "kit/ZVEditSliderView.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/Paths.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainWindowController.h"
#include "timeline/ZVTrackConsistency.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timelineviews/BottomToolView.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAbstractButton>
#include <QAction>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace W = zv::MainTurnWatchdog;

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

bool sanitized() {
    return std::getenv("ZV_SANITIZER_RUN") != nullptr;
}

// Half the clips cut from one video on the main track, a quarter pictures in picture, a quarter texts.
bool writeProject(const QString& video, const QString& picture, int clips, const QString& path) {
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
        dic[QStringLiteral("0")].push_back(m);
    }
    for (int i = 0; i < clips / 4; ++i) {
        ZVTrackMaterialModelPtr p = still->copy();
        p->setMaterialType(MaterialTypePIPPhoto);
        p->setMediaLeftTime(0);
        p->setMediaRightTime(1.5);
        p->setMediaOriginTime(4.0 * i + 0.25);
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
    return writer.saveDocAsFile(path, rows, dic);
}

// The visible widget with this object name (or of this class, when none has the name).
template <typename T = QWidget> T* shown(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>()) {
        if (w->isVisible() &&
            (w->objectName() == name || (w->objectName().isEmpty() && w->inherits(qPrintable(name))))) {
            return w;
        }
    }
    return nullptr;
}

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class PanelsAtScale : public ::testing::Test {
protected:
    void SetUp() override {
        const QString video = QString::fromStdString(dir.file("clip.mp4"));
        const QString picture = QString::fromStdString(dir.file("still.png"));
        zvtest::VideoSpec spec;
        spec.seconds = 3;
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
        ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0x2050C0", 160, 90));
        clips = sanitized() ? 100 : 1000;
        const QString project = QString::fromStdString(dir.file("big.zvp"));
        ASSERT_TRUE(writeProject(video, picture, clips, project));

        AppDelegate::registerServices();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        app = std::make_unique<AppDelegate>();
        app->applicationWillFinishLaunching();
        app->applicationDidFinishLaunching();
        ASSERT_TRUE(app->openFiles({project}));
        ASSERT_TRUE(zv::Dispatch::runMainLoopUntil(
            [&] {
                home = app->homeVC();
                if (!home || !home->isOpenedFile()) {
                    return false;
                }
                content = home->bottomMainView()->trackMainView()->contentView();
                return content->materialViewDic()->value(QStringLiteral("0")).size() == clips / 2 &&
                       !content->isLoading();
            },
            sanitized() ? 300000 : 120000))
            << "the project did not open";
        window = home->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Runs `action` in a turn of its own, then the loop until `done` and a little after it (the
    // turns the step brings, its autosave and redraws); the step's longest turn in processor time.
    void step(const char* name, const std::function<void()>& action, const std::function<bool()>& done) {
        W::clear();
        bool ran = false;
        zv::Dispatch::main([&] {
            action();
            ran = true;
        });
        const bool ok = zv::Dispatch::runMainLoopUntil([&] { return ran && done(); }, sanitized() ? 60000 : 15000);
        zv::Dispatch::runMainLoopUntil([] { return false; }, 300);
        EXPECT_TRUE(ok) << name << " did not come to its end";
        qint64 longest = 0;
        QString what;
        for (const W::LongTurn& t : W::longTurns()) {
            if (t.cpuMs > longest) {
                longest = t.cpuMs;
                what = t.what;
            }
        }
        auto [it, fresh] = best.try_emplace(name, std::make_pair(longest, what));
        if (!fresh && longest < it->second.first) {
            it->second = {longest, what};
        }
    }
    QAction* menu(const char* id) { return app->menuItem(QString::fromLatin1(id)); }
    ZVTrackMaterialView* mainCell(int i) const {
        return content->materialViewDic()->value(QStringLiteral("0")).value(i);
    }
    void undo() {
        step(
            "undo", [&] { click(home->bottomMainView()->toolView()->undoButton()); }, [] { return true; });
    }
    // A main-track clip selected with the playhead inside it, as a click on the ruler and the clip leave it.
    void selectMainClip(int i) {
        ZVTrackMaterialView* cell = mainCell(i);
        ASSERT_NE(cell, nullptr);
        content->scrollContentView(cell->materialModel()->mediaOriginTime());
        home->bottomMainView()->trackMainView()->setSeekTime(cell->materialModel()->mediaOriginTime() + 0.5);
        click(cell);
        zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
    }
    // Opens the panel `name` with the menu command, finishes it with `finish` after `change`.
    void panelCycle(const char* command, const char* name, const std::function<void(QWidget*)>& change,
                    const char* finish) {
        ASSERT_NO_FATAL_FAILURE(selectMainClip(40));
        const QString panel = QString::fromLatin1(name);
        step(
            command, [&] { menu(command)->trigger(); }, [&] { return shown(window, panel) != nullptr; });
        QWidget* open = shown(window, panel);
        ASSERT_NE(open, nullptr) << command << " opened no " << name;
        if (change) {
            step(
                "change a value", [&] { change(open); }, [] { return true; });
        }
        step(
            finish, [&] { click(shown(window, QString::fromLatin1(finish))); },
            [&] { return shown(window, panel) == nullptr; });
    }

    void TearDown() override {
        if (app && app->mainWC()) {
            app->mainWC()->close();
        }
        app.reset();
    }

    zvtest::TempDir dir;
    int clips = 0;
    std::unique_ptr<AppDelegate> app;
    HomeViewController* home = nullptr;
    ZVTrackContent* content = nullptr;
    QWidget* window = nullptr;
    // Per step, the lowest of its attempts' longest turns (processor ms) and what ran in it.
    std::map<std::string, std::pair<qint64, QString>> best;
};

TEST_F(PanelsAtScale, EveryPanelOpensAppliesAndUndoesInShortTurns) {
    // The self-check compares every clip with the engine after each operation: a cost of test runs only.
    const ZVTrackConsistency::Mode checking = ZVTrackConsistency::mode();
    const auto restore = qScopeGuard([checking] { ZVTrackConsistency::setMode(checking); });
    ZVTrackConsistency::setMode(ZVTrackConsistency::Mode::LogFirst);
    W::install(50);
    const auto off = qScopeGuard([] { W::install(0); });

    const auto byName = [](const char* n) {
        return [n](QWidget* panel) { click(panel->findChild<QWidget*>(QString::fromLatin1(n))); };
    };
    // The best of three rounds: a turn stretched by another process on a shared machine is not the editor's.
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(
            panelCycle("Menu_EditClip", "ZVEditMainView", byName("rightRotateBtn"), "EditDoneButton"));
        undo();
        ASSERT_NO_FATAL_FAILURE(panelCycle("Menu_Crop", "ZVTailorView", {}, "ZVTailorViewDoneButton"));
        undo();
        ASSERT_NO_FATAL_FAILURE(panelCycle("Menu_Zoom", "ZVZoomView", {}, "ZVZoomViewDoneButton"));
        undo();
        ASSERT_NO_FATAL_FAILURE(
            panelCycle("Menu_Mosaic", "ZVMosaicView", byName("MosaicAddMosaicButton"), "MosaicDoneButton"));
        undo();

        // A transition on a junction, its panel opened by a double-click there, 3 s set, Done.
        // past the selected clip, and inside the main track of the sanitizer's smaller project too
        const int junction = std::min(60, clips / 4);
        ZVTrackMaterialView* lead = mainCell(junction);
        ASSERT_NE(lead, nullptr);
        auto transition = std::make_shared<ZVTrackMaterialModel>();
        transition->setMaterialType(MaterialTypeTransition);
        transition->setFilePath(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")));
        transition->setMediaRightTime(1.0);
        ASSERT_TRUE(content->addTransitionModel(transition, junction));
        content->scrollContentView(lead->materialModel()->timelineEnd());
        zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
        QWidget* marker = shown(window, QStringLiteral("ZVTrackTransitionView"));
        ASSERT_NE(marker, nullptr) << "no transition marker in sight";
        const QPoint at = marker->mapTo(window, marker->rect().center());
        step(
            "transition panel", [&] { QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at); },
            [&] { return shown(window, QStringLiteral("ZVEditTransView")) != nullptr; });
        auto* panel = shown<ZVEditTransView>(window, QStringLiteral("ZVEditTransView"));
        ASSERT_NE(panel, nullptr) << "a double-click on the junction opened no length panel";
        step(
            "transition length", [&] { panel->sliderView()->setCurrentValue(3.0); }, [] { return true; });
        step(
            "transition Done", [&] { click(panel->findChild<QWidget*>(QStringLiteral("TransDoneButton"))); },
            [&] { return !panel->isVisible(); });
        EXPECT_EQ(panel->transitionModel(), transition) << "the panel opened on another junction";
        EXPECT_DOUBLE_EQ(transition->mediaRightTime(), 3.0);

        const bool allShort = std::all_of(best.begin(), best.end(), [](const auto& s) { return s.second.first <= 50; });
        if (allShort || sanitized()) {
            break;
        }
    }
    if (sanitized()) {
        return; // turn lengths are measured in the optimised build
    }
    for (const auto& [name, turn] : best) {
        EXPECT_LE(turn.first, 50) << name << ": a main-thread turn of " << turn.first
                                  << " ms on the processor: " << turn.second.toStdString();
    }
}

} // namespace
