// The transport bar: time labels, the play-state transitions, frame steps, the end of playback,
// switching what it drives, the guard on user input, and a real timeline played for 2 s.
#include "data/VEMediaHelper.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "kit/YZButton.h"
#include "kit/ZVGraphicMenu.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoToolView.h"
#include "preview_test_support.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace N = zv::Notification;
using zv::NotificationCenter;

namespace {
// Media shared by the suite's tests; the engine keeps its own hold on files it has opened.
zvtest::TempDir& suiteFolder() {
    static zvtest::TempDir folder;
    return folder;
}
} // namespace

namespace {

// Records the values of one notification's "sliderSeekTime".
struct SeekLog {
    QString name;
    std::vector<double> times;
    explicit SeekLog(const QString& n) : name(n) {
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const zv::NotificationEvent& e) {
            times.push_back(e.userInfo.value(QStringLiteral("sliderSeekTime")).toDouble());
        });
    }
    ~SeekLog() { NotificationCenter::defaultCenter().removeObserver(this); }
};

struct Delegate : ZVVideoToolViewDelegate {
    std::vector<PlayState> states;
    std::vector<double> seeks;
    void videoToolViewTrackPlayStateChanged(ZVVideoToolView*, PlayState s) override { states.push_back(s); }
    void videoToolViewSeekTimeChanged(ZVVideoToolView*, double t) override { seeks.push_back(t); }
};

class ToolView : public ::testing::Test {
protected:
    void SetUp() override {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        window.resize(700, 100);
        bar = new ZVVideoToolView(&window);
        bar->resize(700, 100);
        bar->setMDelegate(&delegate);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    // The engine is not asked for anything here: the timeline video has no engine object, so every
    // engine call is refused and the bar's own state is what is checked.
    VEVirualVideo& timeline() { return VEMediaManager::shareVirualVideo(); }

    QWidget window;
    ZVVideoToolView* bar = nullptr;
    Delegate delegate;
};

} // namespace

TEST(ToolViewTime, FormatsHoursMinutesSecondsAndRoundedHundredths) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00.00"},
        {3'723'500'000, "01:02:03.50"},
        {59'990'000, "00:00:59.99"},
        {360'000'000'000, "100:00:00.00"},
        {3'723'450'000, "01:02:03.45"}, // truncating the double's fraction gave .44
        {59'999'999, "00:01:00.00"},    // rounding carries into the seconds
        {-1'500'000, "-00:00:01.50"},
    };
    for (const auto& [us, text] : cases)
        EXPECT_EQ(ZVVideoToolView::formatTime(us), QString::fromLatin1(text)) << us;
}

TEST_F(ToolView, PlayStatesFollowTheTransitionTable) {
    SeekLog seeks(N::VideoSliderSeekChangedNotification);
    bar->setTrackVirualVideo(&timeline(), 1.0, 10.0);
    EXPECT_TRUE(bar->isTrack());
    EXPECT_EQ(bar->playTimeField()->text(), "00:00:01.00");
    EXPECT_EQ(bar->totalTimeField()->text(), "00:00:10.00");
    EXPECT_FLOAT_EQ(bar->videoSlider()->doubleValue(), 10.0f);

    // stopped → playing: the clock runs and the shared position is written
    timeline().setSeekTime(0);
    bar->playPauseAction();
    EXPECT_EQ(bar->trackPlayState(), 1);
    EXPECT_TRUE(bar->isClockRunning());
    EXPECT_DOUBLE_EQ(timeline().seekTime(), 1.0);
    EXPECT_EQ(bar->playPauseButton()->explainString(), localizedString("PauseBtn"));

    // playing → paused: the clock is suspended, not destroyed
    bar->playPauseAction();
    EXPECT_EQ(bar->trackPlayState(), 0);
    EXPECT_TRUE(bar->hasClock());
    EXPECT_FALSE(bar->isClockRunning());
    EXPECT_EQ(bar->playPauseButton()->explainString(), localizedString("PlayBtn"));

    // paused → playing → a frame step pauses
    bar->playPauseAction();
    EXPECT_EQ(bar->trackPlayState(), 1);
    bar->nextFrameAction();
    EXPECT_EQ(bar->trackPlayState(), 0);
    EXPECT_FALSE(bar->isClockRunning());

    // stop: back to 0, the clock gone, a seek to 0 announced
    seeks.times.clear();
    bar->stopAction();
    EXPECT_EQ(bar->trackPlayState(), -1);
    EXPECT_FALSE(bar->hasClock());
    EXPECT_DOUBLE_EQ(bar->seekTime(), 0);
    EXPECT_EQ(seeks.times, std::vector<double>{0.0});
    EXPECT_EQ(delegate.states, (std::vector<PlayState>{1, 0, 1, 0, -1}));

    // a frame step from stopped stays stopped
    bar->nextFrameAction();
    EXPECT_EQ(bar->trackPlayState(), -1);

    // nothing to play: play only makes sure no clock runs
    bar->setTotalTime(0);
    bar->playPauseAction();
    EXPECT_EQ(bar->trackPlayState(), -1);
    EXPECT_FALSE(bar->hasClock());
}

TEST_F(ToolView, FrameStepsStopAtBothEnds) {
    bar->setTrackVirualVideo(&timeline(), 0.02, 10.0);
    bar->previousFrameAction();
    EXPECT_DOUBLE_EQ(bar->seekTime(), 0);
    EXPECT_DOUBLE_EQ(timeline().seekTime(), 0);
    bar->setSeekTime(9.99);
    bar->nextFrameAction();
    EXPECT_DOUBLE_EQ(bar->seekTime(), 10.0);
    bar->nextFrameAction();
    EXPECT_DOUBLE_EQ(bar->seekTime(), 10.0);
    EXPECT_EQ(delegate.seeks.back(), 10.0);
    bar->setSeekTime(4.0);
    bar->previousFrameAction();
    EXPECT_NEAR(bar->seekTime(), 3.95, 1e-9);
}

TEST_F(ToolView, TheEndKeepsTheTimelineAtItsLengthAndReturnsASingleItemToZero) {
    SeekLog seeks(N::VideoSliderSeekChangedNotification);
    bar->setTrackVirualVideo(&timeline(), 3.0, 8.0);
    bar->playPauseAction();
    ASSERT_EQ(bar->trackPlayState(), 1);
    bar->doPlayComplete();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return bar->trackPlayState() == -1; }, zvtest::kHangMs));
    EXPECT_DOUBLE_EQ(bar->seekTime(), 8.0);
    EXPECT_EQ(bar->playTimeField()->text(), "00:00:08.00");
    EXPECT_FALSE(bar->hasClock());
    EXPECT_TRUE(seeks.times.empty());
    // a second report (the clock's end test and the engine's both arrive) changes nothing
    bar->doPlayComplete();
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(bar->seekTime(), 8.0);

    VEVirualVideo item;
    bar->setPreviewVirualVideo(&item, 1.0, 4.0);
    EXPECT_FALSE(bar->isTrack());
    bar->playPauseAction();
    ASSERT_EQ(bar->previewPlayState(), 1);
    bar->doPlayComplete();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return bar->previewPlayState() == -1; }, zvtest::kHangMs));
    EXPECT_DOUBLE_EQ(bar->seekTime(), 0);
    EXPECT_EQ(bar->playTimeField()->text(), "00:00:00.00");
    // no clip tool open: a single item's position concerns nobody
    EXPECT_TRUE(seeks.times.empty());
}

TEST_F(ToolView, PausingTheTimelineKeepsOrClampsThePosition) {
    VEVirualVideo item;
    bar->setPreviewVirualVideo(&item, 0, 4.0);
    bar->playPauseAction();
    ASSERT_EQ(bar->previewPlayState(), 1);
    bar->pauseTrackVirualVideo(&timeline(), 2.5, 10.0);
    EXPECT_TRUE(bar->isTrack());
    EXPECT_EQ(bar->previewPlayState(), -1);
    EXPECT_EQ(bar->trackPlayState(), 0);
    EXPECT_FALSE(bar->hasClock());
    EXPECT_DOUBLE_EQ(bar->seekTime(), 2.5);

    bar->pauseTrackVirualVideo(&timeline(), -1, 12.0); // -1 keeps the position
    EXPECT_DOUBLE_EQ(bar->seekTime(), 2.5);
    EXPECT_DOUBLE_EQ(timeline().seekTime(), 2.5);
    bar->pauseTrackVirualVideo(&timeline(), 20.0, 6.0); // clamped by the length in force before
    EXPECT_DOUBLE_EQ(bar->seekTime(), 12.0);
    EXPECT_DOUBLE_EQ(bar->totalTime(), 6.0);

    // a negative length is no video at all
    bar->setPreviewVirualVideo(&item, 0, -1);
    EXPECT_TRUE(bar->isTrack());
}

TEST_F(ToolView, SliderSeeksPostOnlyForTheTimelineOrAnOpenClipTool) {
    SeekLog seeks(N::VideoSliderSeekChangedNotification);
    VEVirualVideo item;
    bar->setPreviewVirualVideo(&item, 0, 4.0);
    bar->actionMouseDownForProgressSliderBlock(nullptr, bar->videoSlider(), 0.5f);
    EXPECT_DOUBLE_EQ(bar->seekTime(), 2.0);
    EXPECT_EQ(bar->previewPlayState(), 0); // started and paused first
    EXPECT_TRUE(seeks.times.empty());

    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeZoom);
    bar->actionProgressForProgressSliderBlock(nullptr, bar->videoSlider(), 0.25f);
    EXPECT_EQ(seeks.times, std::vector<double>{1.0});
    EXPECT_TRUE(delegate.seeks.empty());

    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    bar->setTrackVirualVideo(&timeline(), 0, 10.0);
    bar->actionMouseDownForProgressSliderBlock(nullptr, bar->videoSlider(), 0.3f);
    EXPECT_NEAR(delegate.seeks.back(), 3.0, 1e-6);
    EXPECT_NEAR(timeline().seekTime(), 3.0, 1e-6);

    bar->setIsRecording(true);
    bar->actionMouseDownForProgressSliderBlock(nullptr, bar->videoSlider(), 0.9f);
    EXPECT_NEAR(bar->seekTime(), 3.0, 1e-6);
    bar->setIsRecording(false);
    bar->setTotalTime(0);
    bar->actionMouseUpForProgressSliderBlock(nullptr, bar->videoSlider(), 0.9f);
    EXPECT_EQ(bar->videoSlider()->doubleValue(), 0);
}

TEST_F(ToolView, UserInputNeedsTheKeyWindowButCodeAlwaysStops) {
    bar->setTrackVirualVideo(&timeline(), 2.0, 10.0);
    bar->playPauseAction();
    ASSERT_EQ(bar->trackPlayState(), 1);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    NotificationCenter::defaultCenter().postNotification(N::MenuStopNotification);
    QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
    EXPECT_EQ(bar->trackPlayState(), 1); // not key: the menu command and the button are dropped

    bar->stopAction(); // the shell before it destroys the video, the end of a recording
    EXPECT_EQ(bar->trackPlayState(), -1);
    EXPECT_DOUBLE_EQ(bar->seekTime(), 0);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    NotificationCenter::defaultCenter().postNotification(N::MenuPlayPauseNotification);
    EXPECT_EQ(bar->trackPlayState(), 1);
    bar->setIsRecording(true);
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_EQ(bar->trackPlayState(), 1);
    bar->setIsRecording(false);
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_EQ(bar->trackPlayState(), 0);
}

// Quit Full Screen only leaves full screen (chosen in the window it entered it); Escape leaves it too
// and, outside full screen, is left to the window.
TEST_F(ToolView, QuitFullScreenOnlyLeavesAndEscapeLeaves) {
    NotificationCenter::defaultCenter().postNotification(N::MenuQuitFullScreenNotification);
    EXPECT_FALSE(window.isFullScreen()) << "Quit Full Screen entered full screen";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isFullScreen());
    NotificationCenter::defaultCenter().postNotification(N::MenuFullScreenNotification);
    ASSERT_TRUE(window.isFullScreen());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isFullScreen()) << "Escape kept full screen";
    NotificationCenter::defaultCenter().postNotification(N::MenuFullScreenNotification);
    ASSERT_TRUE(window.isFullScreen());
    NotificationCenter::defaultCenter().postNotification(N::MenuQuitFullScreenNotification);
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(ToolView, TheClockStopsWhenItsVideoGoes) {
    zv::preview::registerEngineViewFactory();
    VEVirualVideo item;
    // The view is the caller's (here nobody places it in a window).
    std::unique_ptr<QWidget> view(static_cast<QWidget*>(item.createPreviewWithDisplayRatio(16.0 / 9, QSizeF(64, 36))));
    ASSERT_TRUE(view);
    bar->setPreviewVirualVideo(&item, 0, 4.0);
    bar->playPauseAction();
    ASSERT_TRUE(bar->isClockRunning());
    item.virtualVideoDestory();
    EXPECT_FALSE(bar->hasClock());
    EXPECT_EQ(bar->previewPlayState(), -1);
    EXPECT_EQ(bar->hVirualVideo(), nullptr);
}

TEST_F(ToolView, TheAspectMenuPostsTheRowsRatio) {
    std::vector<int> types;
    NotificationCenter::defaultCenter().addObserver(&types, N::VideoAspectRationChangedNotification,
                                                    [&](const zv::NotificationEvent& e) {
                                                        types.push_back(e.userInfo.value("aspectRationType").toInt());
                                                    });
    bar->setAspectRationString("16:9");
    EXPECT_EQ(bar->videoPercentageButton()->text(), "16:9");
    QTest::mouseClick(bar->videoPercentageButton(), Qt::LeftButton);
    ZVGraphicMenu* menu = bar->graphicMenu();
    ASSERT_TRUE(menu->isShown());
    const auto rows = menu->itemViews();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(menu->dataSource()[5]->titleString, "6:7" + localizedString("ChannelsVideo"));
    QTest::mouseClick(rows[5], Qt::LeftButton, {}, rows[5]->rect().center());
    EXPECT_FALSE(menu->isShown());
    QTest::mouseClick(bar->videoPercentageButton(), Qt::LeftButton);
    QTest::mouseClick(menu->itemViews()[0], Qt::LeftButton, {}, menu->itemViews()[0]->rect().center());
    EXPECT_EQ(types, (std::vector<int>{5, 0}));
    NotificationCenter::defaultCenter().removeObserver(&types);
    EXPECT_TRUE(window.grab().save(zvtest::screenshotPath("video-tool-view.png")));
}

// ---- on the real engine ----

class ToolViewPlayback : public ToolView {
protected:
    static void SetUpTestSuite() {
        zv::preview::registerEngineViewFactory();
        zvtest::VideoSpec spec;
        spec.color = "0x2060C0";
        spec.width = 320;
        spec.height = 180;
        spec.seconds = 4;
        video = QString::fromStdString(suiteFolder().file("tool-blue.mp4"));
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
    }
    static inline QString video;
};

TEST_F(ToolViewPlayback, TwoSecondsOfTheTimelinePlayAndTheClockFollows) {
    pvtest::PictureWindow picture;
    picture.content->createTrackVirualVideo();
    auto clip = std::make_shared<ZVTrackMaterialModel>();
    clip->setMaterialType(MaterialTypeVideo);
    clip->setFilePath(video);
    clip->setMediaLeftTime(0);
    clip->setMediaRightTime(4);
    clip->setMediaTotalTime(4);
    clip->setMedia(std::make_shared<VEMedia>());
    clip->media()->setShowRect(makeSlideRect(0, 0, 1, 1));
    clip->media()->setMediaSize(QSizeF(320, 180));
    ZVTrackMaterialEngine engine;
    engine.addMaterialToVirualVideo(clip);
    ASSERT_TRUE(timeline().hVirualVideo());
    auto* view = picture.content->trackVideoView()->findChild<ZVEnginePreviewView*>();
    ASSERT_TRUE(view);

    window.activateWindow();
    SeekLog ticks(N::VideoSliderTimerRunningNotification);
    bar->setTrackVirualVideo(&timeline(), 0, 4.0);
    bar->playPauseAction();
    // a loaded machine may take a while to start the engine: time the bar from its first move
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return bar->seekTime() > 0; }, zvtest::kHangMs));
    const double start = bar->seekTime();
    const int framesBefore = view->frameCount();
    ticks.times.clear();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(2000);
    bar->playPauseAction();
    const double wall = clock.elapsed() / 1000.0;
    const double advanced = bar->seekTime() - start;
    EXPECT_EQ(bar->trackPlayState(), 0);
    EXPECT_GT(advanced, 1.0);
    EXPECT_LE(advanced, wall + 0.2);
    EXPECT_NEAR(bar->seekTime(), rdVEGetCurrentPlaybackTime(timeline().hVirualVideo()) / 1e6, 0.1);
    EXPECT_GT(ticks.times.size(), 20u); // the 10-ms clock posts on every tick
    EXPECT_NEAR(timeline().seekTime(), bar->seekTime(), 0.05);
    EXPECT_GT(view->frameCount() - framesBefore, 10); // 25 fps for ~2 s, some may be skipped

    // played to the end the timeline stays there
    bar->playPauseAction();
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return bar->trackPlayState() == -1; }, zvtest::kHangMs));
    EXPECT_DOUBLE_EQ(bar->seekTime(), 4.0);

    bar->stopAction();
    auto& vv = timeline();
    vv.removeAllScene();
    vv.virtualVideoDestory();
    vv.setDisplayRatio(0);
}
