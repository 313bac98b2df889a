// The preview hub: the volume slider, the crop-box rules over a clip at speed 2, the recorder's
// start from a single item, and the clip tools' previews in the clip's own times.
#include "data/VEMediaHelper.h"
#include "data/ZVProjectManager.h"
#include "fixtures/media_fixtures.h"
#include "kit/VideoSlider.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "kit/YZButton.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVVideoMainView.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;
using zv::NotificationCenter;

namespace {
// Media shared by the suite's tests; the engine keeps its own hold on files it has opened.
zvtest::TempDir& suiteFolder() {
    // A function-local static is built on first use and destroyed at process exit, so the clip
    // written into the folder outlasts every test of the suite.
    static zvtest::TempDir folder;
    return folder;
}
} // namespace

namespace {

// The tests check the result right after the call, with no event loop turn between, so they rely
// on observers running inside the post.
void post(const QString& name, const QVariantMap& info = {}) {
    NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}

// Each test gets a new hub, while the project manager and the timeline video are process-wide
// singletons. SetUp therefore puts them in a known state and TearDown resets the video for the
// next test.
class MainView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        zv::preview::registerEngineViewFactory();
        zvtest::VideoSpec spec;
        spec.seconds = 12;
        spec.width = 160;
        spec.height = 90;
        video = QString::fromStdString(suiteFolder().file("hub.mp4"));
        // The clip is generated once because encoding is slow; every test then opens the same
        // path.
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
    }
    void SetUp() override {
        // The ratio and volume go in before the hub is built, so it starts from them; the slider
        // test expects this 0.5 to read as 50.
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9);
        VEMediaManager::shareVirualVideo().setGlobalVolume(0.5);
        hub = new ZVVideoMainView;
        hub->resize(676, 498); // a 640 x 360 picture
        hub->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(hub));
    }
    void TearDown() override {
        // The hub goes first, while the timeline video it shows still exists; only then are the
        // scenes and the engine object torn down.
        delete hub;
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.removeAllScene();
        vv.virtualVideoDestory();
        vv.setDisplayRatio(0);
        vv.setGlobalVolume(1);
        vv.setSeekTime(0);
    }
    // A 10-s cut played at speed 2 from 4 s on the timeline: it covers [4, 9).
    static ZVTrackMaterialModelPtr fastClip() {
        // The cut is 11 - 1 = 10 s of media, which speed 2 plays in 5 s, so it ends at 4 + 5 = 9
        // on the timeline.
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(MaterialTypeVideo);
        m->setFilePath(video);
        m->setWidth(160);
        m->setHeight(90);
        m->setMediaLeftTime(1);
        m->setMediaRightTime(11);
        m->setMediaTotalTime(12);
        m->setMediaOriginTime(4);
        // The media object has to be attached before the next lines reach through it to set the
        // rectangle and the speed.
        m->setMedia(std::make_shared<VEMedia>());
        m->media()->setShowRect(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
        m->media()->setVideoSpeed(2);
        return m;
    }

    // Has no parent widget, so the fixture owns it and TearDown deletes it.
    ZVVideoMainView* hub = nullptr;
    static inline QString video;
};

} // namespace

// The slider counts 0 to 100 and the project volume 0 to 1, so 0.5 shows as 50 and 80 is stored as
// 0.8.
TEST_F(MainView, TheVolumeSliderShowsTheProjectVolumeAndSetsIt) {
    ZVVolumeSliderView* slider = hub->volumeSlider();
    EXPECT_FLOAT_EQ(slider->slider()->doubleValue(), 50.0f);
    EXPECT_FALSE(slider->isVisible());
    QTest::mouseClick(hub->toolView()->volumeButton(), Qt::LeftButton);
    EXPECT_TRUE(slider->isVisible());
    slider->slider()->setDoubleValue(80);
    // The test calls the action itself after setting the value, standing in for the user's drag.
    slider->sliderAction();
    EXPECT_NEAR(VEMediaManager::shareVirualVideo().globalVolume(), 0.8, 1e-6);
    // A synthetic Leave sent straight to the hub hides the slider without depending on where the
    // real pointer is.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(hub, &leave);
    EXPECT_FALSE(slider->isVisible());
}

TEST_F(MainView, CropBoxRulesCountTheClipOverItsTimelineLength) {
    // A 20 s timeline keeps every time in the table below inside the project.
    post(N::timelineSlider, {{K::trackTotalTime, 20.0}});
    auto m = fastClip();
    ZVTrackMaterialView cell;
    cell.setMaterialModel(m);
    CropBoxView* box = hub->contentView()->cropBoxView();

    // The span is half-open: 4.0 shows the box and 9.0 does not. 13.0 would fall inside 4 + 10 =
    // 14 if the speed were ignored.
    const std::pair<double, bool> ruleA[] = {{3.9, false}, {4.0, true}, {8.9, true}, {9.0, false}, {13.0, false}};
    for (const auto& [t, shown] : ruleA) {
        hub->cropBoxRuleA(&cell, t);
        EXPECT_EQ(box->isVisible(), shown) << "A at " << t;
    }
    // B and C count the same span (the cut length without the speed reached 14 s)
    for (const auto& [t, shown] : ruleA) {
        // Rules B and C take only a time, so rule A first selects the cell and shows the box at
        // 5.0, inside the span; each check then starts from a visible box.
        hub->cropBoxRuleA(&cell, 5.0);
        ASSERT_TRUE(box->isVisible());
        hub->cropBoxRuleC(t);
        EXPECT_EQ(box->isVisible(), shown) << "C at " << t;
        hub->cropBoxRuleA(&cell, 5.0);
        hub->cropBoxRuleB(t);
        EXPECT_EQ(box->isVisible(), shown) << "B at " << t;
    }
    // a selected transition shows no box; a playing timeline leaves rule A alone
    cell.setTransitionSelected(true);
    // 4.5 lies inside [4, 9), so only the selected transition can be what hides the box.
    hub->cropBoxRuleA(&cell, 4.5);
    EXPECT_FALSE(box->isVisible());
    post(N::TrackMaterialHiddenCropBox);
    EXPECT_EQ(hub->contentView()->materialView(), nullptr);
}

TEST_F(MainView, RecordingFromASingleItemPlaysTheTimelineAtThePlayhead) {
    post(N::timelineSlider, {{K::trackTotalTime, 12.0}});
    post(N::sourceAddToPreview, {{K::filePath, video}});
    ASSERT_EQ(hub->currentPreviewPath(), video);
    ASSERT_FALSE(hub->toolView()->isTrack());
    // The engine handle serves as an identity: if it is unchanged after the second post, the
    // preview was not rebuilt.
    const RDVE_HANDLE single = hub->contentView()->previewVirualVideo()->hVirualVideo();
    post(N::sourceAddToPreview, {{K::filePath, video}}); // the same file again: nothing rebuilt
    EXPECT_EQ(hub->contentView()->previewVirualVideo()->hVirualVideo(), single);

    VEMediaManager::shareVirualVideo().setSeekTime(3.0);
    post(N::RecordViewStartNotification);
    EXPECT_TRUE(hub->toolView()->isTrack());
    // Play states are 1 for playing, 0 for paused and -1 for stopped.
    EXPECT_EQ(hub->toolView()->trackPlayState(), 1);
    EXPECT_EQ(hub->toolView()->virualVideo(), &VEMediaManager::shareVirualVideo());
    EXPECT_TRUE(hub->toolView()->isRecording());
    EXPECT_TRUE(hub->contentView()->trackVideoView()->isVisible());
    EXPECT_EQ(hub->currentPreviewPath(), QString(""));

    post(N::RecordViewStopNotification);
    EXPECT_FALSE(hub->toolView()->isRecording());
    EXPECT_EQ(hub->toolView()->trackPlayState(), -1);
}

TEST_F(MainView, ClipToolsPreviewTheClipInItsOwnTimes) {
    post(N::timelineSlider, {{K::trackTotalTime, 30.0}});
    auto m = fastClip();
    // The timeline position 6.0 becomes 6 - 4 = 2 s into the clip, and the length is 10 / 2 = 5 s.
    // Both are in played seconds, after the speed, not in media seconds.
    hub->zoomViewShowNotification({{K::materialModel, QVariant::fromValue(m)}, {K::seekTime, 6.0}});
    ZVVideoToolView* bar = hub->toolView();
    EXPECT_FALSE(bar->isTrack());
    EXPECT_DOUBLE_EQ(bar->seekTime(), 2.0);
    EXPECT_DOUBLE_EQ(bar->totalTime(), 5.0);

    // Again relative to the clip's start: 7 - 4 = 3, and 8.5 - 4 = 4.5 for the mosaic below.
    post(N::ZoomAddToVideoNotification, {{K::trackMedia, QVariant::fromValue(m->media())}, {K::trackSeekTime, 7.0}});
    EXPECT_DOUBLE_EQ(bar->seekTime(), 3.0);
    EXPECT_DOUBLE_EQ(bar->totalTime(), 5.0); // not the timeline's 30 s
    post(N::MosaicAddActionNotification, {{K::trackMedia, QVariant::fromValue(m->media())}, {K::trackSeekTime, 8.5}});
    EXPECT_DOUBLE_EQ(bar->seekTime(), 4.5);

    // Finishing the tool returns the bar to the timeline, so 8.5 is now taken as it is and the
    // length is again the 30 s posted at the start.
    post(N::ZoomDoneActionNotification, {{K::trackMedia, QVariant::fromValue(m->media())}, {K::trackSeekTime, 8.5}});
    EXPECT_TRUE(bar->isTrack());
    EXPECT_DOUBLE_EQ(bar->seekTime(), 8.5);
    EXPECT_DOUBLE_EQ(bar->totalTime(), 30.0);
    EXPECT_TRUE(hub->contentView()->trackVideoView()->isVisible());
}
