// The clip editing panels in a 1000-clip project, in the whole editor on the offscreen platform:
// each is opened from its menu command (the transition panel by a double-click on its junction), a
// value is changed, the panel is finished and the change undone, with the main thread's watchdog on.
// No turn of any step may hold the main thread for more than 50 ms of its processor time.
#include "data/project_test_support.h"
#include "editor_session.h"
#include "mixed_project.h"
#include "fixtures/media_fixtures.h"
#include "support/longest_turn.h"

#include "data/VEMediaHelper.h"
#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditSegmentView.h"
#include "editing/ZVEditTransView.h"
#include "editing/ZVMosaicView.h"
#include "editing/ZVTailorView.h"
#include "engine/include/rdve_diag.h"
#include "kit/YZButton.h"
#include "kit/ZVEditSliderView.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/Paths.h"
#include "preview/ZVEnginePreviewView.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainWindowController.h"
#include "timeline/ZVTrackConsistency.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackTransitionView.h"
#include "timelineviews/BottomToolView.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace W = zv::MainTurnWatchdog;

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);

bool sanitized() {
    return std::getenv("ZV_SANITIZER_RUN") != nullptr;
}

// The longest wait for a new preview picture: a rebuild of the whole graph takes seconds in the
// sanitizer build.
int pictureWaitMs() {
    return sanitized() ? 30000 : 5000;
}

using e2e::shown;

void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

class PanelsAtScale : public ::testing::Test {
protected:
    void SetUp() override {
        const QString video = QString::fromStdString(dir.file("clip.mp4"));
        const QString picture = QString::fromStdString(dir.file("still.png"));
        // every frame its own grey, so a change of speed shows in the picture too
        ASSERT_TRUE(zvtest::makeIndexedVideo(video.toStdString(), 75));
        ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0x2050C0", 160, 90));
        clips = sanitized() ? 100 : 1000;
        const QString project = QString::fromStdString(dir.file("big.zvp"));
        e2e::MixedProject shape;
        shape.mainPlacement = makeSlideRect(0.125f, 0, 0.875f, 1); // fitted, as the editor stores a placed clip
        shape.pipOffset = 0.25;
        ASSERT_TRUE(e2e::writeMixedProject(video, picture, clips, project, shape));

        home = e2e::openProject(
            app, project,
            [&](ZVTrackContent* c) { return c->materialViewDic()->value(QStringLiteral("0")).size() == clips / 2; },
            sanitized() ? 300000 : 120000);
        ASSERT_NE(home, nullptr) << "the project did not open";
        content = home->bottomMainView()->trackMainView()->contentView();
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
        const W::LongTurn longest = zvtest::longestTurnOnProcessor();
        auto [it, fresh] = best.try_emplace(name, std::make_pair(longest.cpuMs, longest.what));
        if (!fresh && longest.cpuMs < it->second.first) {
            it->second = {longest.cpuMs, longest.what};
        }
    }
    // A one-second dissolve after main-track clip `junction`; null when the timeline refused it.
    ZVTrackMaterialModelPtr addDissolve(int junction) {
        auto transition = std::make_shared<ZVTrackMaterialModel>();
        transition->setMaterialType(MaterialTypeTransition);
        transition->setFilePath(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")));
        transition->setMediaRightTime(1.0);
        return content->addTransitionModel(transition, junction) ? transition : nullptr;
    }
    // A dissolve on `junction`, the timeline scrolled to it, and the centre of its marker in the window.
    void dissolveInSight(int junction, ZVTrackMaterialModelPtr* transition, QPoint* marker) {
        ZVTrackMaterialView* lead = mainCell(junction);
        ASSERT_NE(lead, nullptr);
        *transition = addDissolve(junction);
        ASSERT_NE(*transition, nullptr);
        content->scrollContentView(lead->materialModel()->timelineEnd());
        zv::Dispatch::runMainLoopUntil([] { return false; }, 100);
        // the marker of this junction (every junction has one)
        QWidget* view = content->transitionViewDic().value(QString::number(junction));
        ASSERT_TRUE(view && view->isVisible()) << "no transition marker in sight";
        *marker = view->mapTo(window, view->rect().center());
    }
    QAction* menu(const char* id) { return app->menuItem(QString::fromLatin1(id)); }
    // A junction after an even main-track clip (its source's first two seconds), inside the project.
    // An odd clip ends on its source's last frames, whose greys wrap to near black, and the clip after
    // it begins on black: a dissolve between them is black at any length, so a new length shows nothing.
    int evenJunction() const { return std::min(60, clips / 4) & ~1; }
    // In time order: a click moves its cell to the end of its row's list of cells.
    ZVTrackMaterialView* mainCell(int i) const { return content->mainTrackMaterialArray().value(i); }
    void undo() {
        step(
            "undo", [&] { click(home->bottomMainView()->toolView()->undoButton()); }, [] { return true; });
    }
    // A main-track clip selected with the playhead inside it, as a click on the ruler and the clip leave it.
    void selectMainClip(int i, double into = 0.5) {
        ZVTrackMaterialView* cell = mainCell(i);
        ASSERT_NE(cell, nullptr);
        content->scrollContentView(cell->materialModel()->mediaOriginTime());
        home->bottomMainView()->trackMainView()->setSeekTime(cell->materialModel()->mediaOriginTime() + into);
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
        ZVTrackMaterialModelPtr transition;
        QPoint at;
        ASSERT_NO_FATAL_FAILURE(dissolveInSight(evenJunction(), &transition, &at));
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

// Stamps, on a clock the caller starts, the end of the first paint of a widget `match` accepts: a
// call queued from inside the paint event runs once the paint and the window's flush have finished.
class PaintClock : public QObject {
public:
    explicit PaintClock(std::function<bool(QObject*)> match) : match_(std::move(match)) {
        qApp->installEventFilter(this);
    }
    ~PaintClock() override { qApp->removeEventFilter(this); }
    void start() {
        clock_.start();
        paintedMs_ = -1;
        armed_ = true;
    }
    qint64 paintedMs() const { return paintedMs_; }
    bool painted() const { return paintedMs_ >= 0; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (armed_ && e->type() == QEvent::Paint && match_(o)) {
            armed_ = false;
            QMetaObject::invokeMethod(
                this, [this] { paintedMs_ = clock_.elapsed(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QObject*)> match_;
    QElapsedTimer clock_;
    qint64 paintedMs_ = -1;
    bool armed_ = false;
};

void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The wall-clock times a user waits for, at full scale: a panel's command until the panel is painted,
// and a slider step (or a step of a box drag) until the preview paints the picture it changed.
class PanelTimesAtScale : public PanelsAtScale {
protected:
    QList<ZVEnginePreviewView*> previews() const { return window->findChildren<ZVEnginePreviewView*>(); }
    // Brings the timeline's picture up to date with the whole project (its graph follows the model
    // on the preview's own thread), waits until no preview has taken a new picture for a while, then
    // keeps what each one shows.
    void settle() {
        free(rdVEDiagCheckGraph(VEMediaManager::shareVirualVideo().hVirualVideo(), 60000));
        int frames = -1;
        for (int i = 0; i < 40; ++i) {
            int now = 0;
            for (ZVEnginePreviewView* v : previews()) {
                now += v->frameCount();
            }
            if (now == frames) {
                break;
            }
            frames = now;
            zv::Dispatch::runMainLoopUntil([] { return false; }, 150);
        }
        before.clear();
        framesBefore.clear();
        for (ZVEnginePreviewView* v : previews()) {
            before.insert(v, v->currentFrame());
            framesBefore.insert(v, v->frameCount());
        }
    }
    // Sends the step's event and waits until a shown preview paints a picture other than the one
    // before, or, with `anyNew`, a picture drawn after the step (a box step over a one-colour frame
    // leaves the picture as it was).
    qint64 timeToPicture(const std::function<void()>& event, bool anyNew = false) {
        settle();
        PaintClock clock([this, anyNew](QObject* o) {
            auto* v = qobject_cast<ZVEnginePreviewView*>(o);
            if (!v || !v->isVisible() || v->currentFrame().isNull()) {
                return false;
            }
            return anyNew ? v->frameCount() > framesBefore.value(v) : v->currentFrame() != before.value(v);
        });
        clock.start();
        event();
        zv::Dispatch::runMainLoopUntil([&] { return clock.painted(); }, pictureWaitMs());
        return clock.painted() ? clock.paintedMs() : -1;
    }
    // A drag step of a slider: pressed at `from`, the measured step is the move to `to` (or, for a
    // value the clip takes when the slider is let go, the release there).
    qint64 sliderStep(QWidget* slider, double from, double to, bool onRelease) {
        const double y = slider->height() / 2.0;
        sendMouse(slider, QEvent::MouseButtonPress, {slider->width() * from, y}, Qt::LeftButton, Qt::LeftButton);
        if (onRelease) {
            sendMouse(slider, QEvent::MouseButtonRelease, {slider->width() * from, y}, Qt::LeftButton, Qt::NoButton);
            sendMouse(slider, QEvent::MouseButtonPress, {slider->width() * from, y}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(slider, QEvent::MouseMove, {slider->width() * to, y}, Qt::NoButton, Qt::LeftButton);
            return timeToPicture([&] {
                sendMouse(slider, QEvent::MouseButtonRelease, {slider->width() * to, y}, Qt::LeftButton, Qt::NoButton);
            });
        }
        const qint64 ms = timeToPicture([&] {
            sendMouse(slider, QEvent::MouseMove, {slider->width() * to, y}, Qt::NoButton, Qt::LeftButton);
        });
        sendMouse(slider, QEvent::MouseButtonRelease, {slider->width() * to, y}, Qt::LeftButton, Qt::NoButton);
        return ms;
    }
    // A step of a box drag in a crop, zoom or mosaic panel: its bottom-right handle pulled inwards.
    qint64 boxStep(QWidget* box) {
        // a first press fits a locked box to its shape: done before the measured gesture
        const QPointF middle(box->width() / 2.0, box->height() / 2.0);
        sendMouse(box, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
        const double m = ZVCropBoxView::kMargin;
        const QPointF corner(box->width() - m, box->height() - m);
        sendMouse(box, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        const QPointF inwards = corner - QPointF(box->width() / 4.0, box->height() / 4.0);
        const qint64 ms =
            timeToPicture([&] { sendMouse(box, QEvent::MouseMove, inwards, Qt::NoButton, Qt::LeftButton); }, true);
        sendMouse(box, QEvent::MouseButtonRelease, inwards, Qt::LeftButton, Qt::NoButton);
        return ms;
    }
    // The command until the panel is painted.
    qint64 openPanel(const char* command, const char* name) {
        const QString panel = QString::fromLatin1(name);
        PaintClock clock([panel](QObject* o) { return o->objectName() == panel && o->isWidgetType(); });
        clock.start();
        menu(command)->trigger();
        zv::Dispatch::runMainLoopUntil([&] { return clock.painted(); }, pictureWaitMs());
        return clock.painted() ? clock.paintedMs() : -1;
    }
    void finish(const char* button, const char* panel) {
        click(shown(window, QString::fromLatin1(button)));
        zv::Dispatch::runMainLoopUntil([&] { return shown(window, QString::fromLatin1(panel)) == nullptr; }, 5000);
        undo();
    }
    // A dissolve on a junction past the selected clip, its length panel opened by a double-click on
    // the junction's marker (which puts the playhead 0.05 s into the transition): the panel's opening,
    // its slider step, and its Done (which rebuilds the transition in the engine) until the preview
    // has drawn a picture of the graph with the new length.
    void transitionSteps(int round) {
        ZVTrackMaterialModelPtr transition;
        QPoint at;
        ASSERT_NO_FATAL_FAILURE(dissolveInSight(evenJunction() + 2 * round, &transition, &at));
        {
            PaintClock opened([](QObject* o) { return o->objectName() == QLatin1String("ZVEditTransView"); });
            opened.start();
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
            zv::Dispatch::runMainLoopUntil([&] { return opened.painted(); }, pictureWaitMs());
            record("open the transition panel", opened.painted() ? opened.paintedMs() : -1);
        }
        auto* panel = shown<ZVEditTransView>(window, QStringLiteral("ZVEditTransView"));
        ASSERT_NE(panel, nullptr) << "a double-click on the junction opened no length panel";
        ASSERT_EQ(panel->transitionModel(), transition) << "the panel opened on another junction";
        QWidget* slider = panel->sliderView()->slider();
        const double y = slider->height() / 2.0;
        // 0.1 + 4.9 x the fraction: 1.08 s at the press, 1.57 s at the measured move
        sendMouse(slider, QEvent::MouseButtonPress, {slider->width() * 0.2, y}, Qt::LeftButton, Qt::LeftButton);
        // The step changes no picture (the engine takes the length at Done): its time is the handling
        // of the move, the marker's redraw included, until the loop is idle again.
        QElapsedTimer handled;
        handled.start();
        sendMouse(slider, QEvent::MouseMove, {slider->width() * 0.3, y}, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        record("transition length step", handled.elapsed());
        sendMouse(slider, QEvent::MouseButtonRelease, {slider->width() * 0.3, y}, Qt::LeftButton, Qt::NoButton);
        EXPECT_NEAR(transition->mediaRightTime(), 0.1 + 4.9 * 0.3, 0.05);
        record("transition Done",
               timeToPicture([&] { click(panel->findChild<QWidget*>(QStringLiteral("TransDoneButton"))); }));
        EXPECT_FALSE(panel->isVisible());
    }
    void record(const std::string& what, qint64 ms) {
        auto [it, fresh] = times.try_emplace(what, ms);
        if (!fresh && (it->second < 0 || (ms >= 0 && ms < it->second))) {
            it->second = ms;
        }
    }

    QHash<ZVEnginePreviewView*, QImage> before;
    QHash<ZVEnginePreviewView*, int> framesBefore;
    // Per measure, the best of its rounds in ms (-1: never reached).
    std::map<std::string, qint64> times;
};

// A panel opens within 100 ms of its command; a slider or box step reaches the picture within 50 ms.
qint64 goal(const std::string& what) {
    return what.rfind("open", 0) == 0 ? 100 : 50;
}

TEST_F(PanelTimesAtScale, PanelsOpenAndSliderStepsReachThePreviewInTime) {
    // Where the main-track clip shows uncovered: after the picture in picture above it and its caption.
    constexpr double kUncovered = 1.9;
    const ZVTrackConsistency::Mode checking = ZVTrackConsistency::mode();
    const auto restore = qScopeGuard([checking] { ZVTrackConsistency::setMode(checking); });
    ZVTrackConsistency::setMode(ZVTrackConsistency::Mode::Off);

    struct SliderCase {
        quint64 tab;
        const char* slider;
        double from, to;
        bool onRelease;
    };
    // The clip editor's sliders that change the picture of a main-track video clip. Speed comes last
    // and only slows the clip: the clip then still lies under the playhead, at other frames.
    const SliderCase sliders[] = {
        {EditTabItemTypeVideo, "rotateSlider", 0.2, 0.3, false},
        {EditTabItemTypeVideo, "zoomSlider", 0.4, 0.5, false},
        {EditTabItemTypePalette, "brightnessSlider", 0.6, 0.8, false},
        {EditTabItemTypePalette, "tonalitySlider", 0.6, 0.9, false},
        {EditTabItemTypePalette, "vignettingSlider", 0.5, 0.9, false},
        {EditTabItemTypeVideo, "speedSlider", 0.05, 0.07, true},
    };
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(selectMainClip(40, kUncovered));
        record("open the clip editor", openPanel("Menu_EditClip", "ZVEditMainView"));
        auto* editor = shown<ZVEditMainView>(window, QStringLiteral("ZVEditMainView"));
        ASSERT_NE(editor, nullptr);
        for (const SliderCase& c : sliders) {
            const qint64 index = editor->editTypeArray().indexOf(c.tab);
            ASSERT_GE(index, 0) << c.slider;
            editor->segmentView()->clickButton(editor->segmentView()->buttons().value(int(index)));
            auto* slider = shown(editor, QString::fromLatin1(c.slider));
            ASSERT_NE(slider, nullptr) << c.slider << " is not on its page";
            record(std::string("clip editor ") + c.slider, sliderStep(slider, c.from, c.to, c.onRelease));
        }
        finish("EditDoneButton", "ZVEditMainView");

        ASSERT_NO_FATAL_FAILURE(selectMainClip(40, kUncovered));
        record("open the crop panel", openPanel("Menu_Crop", "ZVTailorView"));
        auto* crop = shown<ZVTailorView>(window, QStringLiteral("ZVTailorView"));
        ASSERT_NE(crop, nullptr);
        record("crop box step", boxStep(crop->cropBoxView()));
        finish("ZVTailorViewDoneButton", "ZVTailorView");

        ASSERT_NO_FATAL_FAILURE(selectMainClip(40, kUncovered));
        record("open the zoom panel", openPanel("Menu_Zoom", "ZVZoomView"));
        auto* zoom = shown<ZVZoomView>(window, QStringLiteral("ZVZoomView"));
        ASSERT_NE(zoom, nullptr);
        record("zoom box step", boxStep(zoom->cropBoxView()));
        finish("ZVZoomViewDoneButton", "ZVZoomView");

        ASSERT_NO_FATAL_FAILURE(selectMainClip(40, kUncovered));
        record("open the mosaic panel", openPanel("Menu_Mosaic", "ZVMosaicView"));
        auto* mosaic = shown<ZVMosaicView>(window, QStringLiteral("ZVMosaicView"));
        ASSERT_NE(mosaic, nullptr);
        click(mosaic->findChild<QWidget*>(QStringLiteral("MosaicAddMosaicButton")));
        ASSERT_FALSE(mosaic->mosaicItemArray().isEmpty()) << "the added mosaic has no box";
        QWidget* box = mosaic->mosaicItemArray().back();
        record("mosaic box step", boxStep(box));
        finish("MosaicDoneButton", "ZVMosaicView");

        ASSERT_NO_FATAL_FAILURE(transitionSteps(round));

        const bool allInTime = std::all_of(times.begin(), times.end(),
                                           [&](const auto& t) { return t.second >= 0 && t.second <= goal(t.first); });
        if (allInTime || sanitized()) {
            break;
        }
    }
    for (const auto& [what, ms] : times) {
        std::printf("%-34s %4lld ms (goal %lld ms)\n", what.c_str(), static_cast<long long>(ms),
                    static_cast<long long>(goal(what)));
        EXPECT_GE(ms, 0) << what << ": the preview showed no new picture";
        // Wall-clock times on a machine shared with other jobs: the goal is checked with room to
        // spare, so that only a step that waits for something (a delayed refresh, a rebuild of the
        // whole graph) fails here; the figures printed are the ones to compare with the goal.
        if (!sanitized()) {
            EXPECT_LE(ms, 4 * goal(what)) << what;
        }
    }
}

} // namespace
