// The clip tools' single-clip preview on the real engine: what the build hands the engine, the
// sound factor, a refused file, the mosaic/de-logo delete touching one record; and the clip
// editor's placement commands on the picture; the text-animation preview.
#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVVideoContentView.h"
#include "preview_test_support.h"
#include "rdve_diag.h"
#include "support/engine_describe.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include <functional>

#include <gtest/gtest.h>

using zv::json::Json;

namespace {
// Media shared by the suite's tests; the engine keeps its own hold on files it has opened.
zvtest::TempDir& suiteFolder() {
    static zvtest::TempDir folder;
    return folder;
}
} // namespace

namespace {

// Each test gets its own window and picture area from PictureWindow, but the engine's timeline
// behind VEMediaManager::shareVirualVideo() is one for the whole process. SetUp() creates it
// through the view and TearDown() has to put it back, or the next test would start with this one's
// scenes, ratio and volume.
class ClipToolPreview : public ::testing::Test, public pvtest::PictureWindow {
protected:
    // Runs before the first fixture object exists, so the view factory is registered by the time a
    // PictureWindow builds its content view. The size and length of the file match what clip()
    // states, and the tone gives it a sound track for the volume checks.
    static void SetUpTestSuite() {
        zv::preview::registerEngineViewFactory();
        zvtest::VideoSpec spec;
        spec.color = "0x808080";
        spec.width = 320;
        spec.height = 180;
        spec.seconds = 10;
        spec.toneHz = 440;
        video = QString::fromStdString(suiteFolder().file("tools-grey.mp4"));
        ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
    }
    void SetUp() override { content->createTrackVirualVideo(); }
    // Tracing is switched off here because a test may end with it still on. The view goes before
    // the timeline it shows, and deleting it takes it out of its parent window, which therefore
    // does not delete it a second time. Ratio and volume belong to the shared timeline and would
    // outlast the test.
    void TearDown() override {
        rdVEDiagSetTrace(0);
        delete content;
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.removeAllScene();
        vv.virtualVideoDestory();
        vv.setDisplayRatio(0);
        vv.setGlobalVolume(1);
    }

    // Cuts the shared video from left to right, in seconds, and shows it over the whole picture.
    // The media has no engine handle yet: a test that needs the clip on the timeline adds it
    // through ZVTrackMaterialEngine.
    static ZVTrackMaterialModelPtr clip(double left, double right, double speed = 1) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(MaterialTypeVideo);
        m->setFilePath(video);
        m->setWidth(320);
        m->setHeight(180);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        m->setMediaTotalTime(10);
        m->setMedia(std::make_shared<VEMedia>());
        m->media()->setShowRect(makeSlideRect(0, 0, 1, 1));
        m->media()->setMediaSize(QSizeF(320, 180));
        m->media()->setVideoSpeed(speed);
        return m;
    }
    // The engine calls a build makes, one per line.
    std::string traceOfBuild(const ZVTrackMaterialModelPtr& m, double seekTime = 0) {
        rdVEDiagSetTrace(1);
        // Takes and drops whatever was recorded earlier, so that the result holds this build's
        // calls alone. The caller owns the text it takes, hence the free(), which accepts null as
        // well.
        free(rdVEDiagTakeTrace());
        content->addTrackMaterialToPreview(m, seekTime);
        char* t = rdVEDiagTakeTrace();
        // No recorded text may come back as null, from which a std::string must not be built.
        std::string s = t ? t : "";
        free(t);
        rdVEDiagSetTrace(0);
        return s;
    }
    // Gives a null Json unless the preview holds exactly one scene with exactly one media, so a
    // failed or doubled build shows up as null and not as the wrong entry.
    Json previewMediaJson() {
        Json d = zvtest::describeVirtualVideo(content->previewVirualVideo()->hVirualVideo());
        if (d["scenes"].size() != 1 || d["scenes"][0]["media"].size() != 1)
            return Json();
        return d["scenes"][0]["media"][0];
    }

    static inline QString video;
};

} // namespace

TEST_F(ClipToolPreview, AClipCutFrom2To8sAtSpeed2PlaysAloneFor3s) {
    auto m = clip(2, 8, 2);
    const std::string trace = traceOfBuild(m, 1.0);
    // The engine counts in microseconds. The cut from 2 to 8 s is 6 s of source, hence 6000000,
    // and at speed 2 it plays for 6 / 2 = 3 s, hence 3000000.
    EXPECT_NE(trace.find("rdVECreateScene 0 6000000"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" 0 3000000"), std::string::npos) << trace;
    EXPECT_TRUE(content->previewVideoView()->isVisible());
    ASSERT_TRUE(content->previewMedia());
    EXPECT_NE(content->previewMedia(), m->media()); // a copy; the clip's media is untouched
    // The clip was not added to the timeline here, so a handle on it could only have come from the
    // preview.
    EXPECT_EQ(m->media()->hMedia(), nullptr);
    const Json media = previewMediaJson();
    ASSERT_FALSE(media.is_null());
    EXPECT_EQ(media["timeLine"], Json::array({0, 3'000'000}));
    EXPECT_EQ(media["cutTime"], Json::array({2'000'000, 8'000'000}));
    EXPECT_DOUBLE_EQ(media["speed"].get<double>(), 2.0);
    EXPECT_EQ(media["path"], video.toStdString());

    // a reversed clip previews its reversed file when there is one
    m->media()->setIsReverse(true);
    // No file exists under this name, so the engine has something to refuse.
    m->media()->setReversePath(video + ".missing");
    traceOfBuild(m);
    EXPECT_EQ(content->previewMedia(), nullptr) << "a file the engine refuses builds nothing";
    Json d = zvtest::describeVirtualVideo(content->previewVirualVideo()->hVirualVideo());
    EXPECT_EQ(d["scenes"].size(), 0u) << d.dump();
    // The clip is still marked as reversed, but with no reversed file to its name the preview
    // falls back to the original.
    m->media()->setReversePath({});
    traceOfBuild(m);
    EXPECT_EQ(previewMediaJson()["path"], video.toStdString());
}

TEST_F(ClipToolPreview, OnlyNonZeroSettingsAndSoundReachTheEngine) {
    auto m = clip(0, 4);
    // A new clip has neutral settings, so none of the optional setters may be called; placement,
    // cut, timeline and speed are sent even so.
    std::string trace = traceOfBuild(m);
    for (const char* setter : {"rdVESetMediaContrast", "rdVESetMediaFlip", "rdVESetMediaFactor",
                               "rdVESetMediaFadeTime", "rdVESetMediaAudioEffect", "rdVESetMediaClip"})
        EXPECT_EQ(trace.find(setter), std::string::npos) << setter << "\n" << trace;
    for (const char* setter : {"rdVESetMediaShowRect", "rdVESetMediaDisplayMode", "rdVESetMediaTimeLine",
                               "rdVESetMediaCutTime", "rdVESetMediaPlaySpeed"})
        EXPECT_NE(trace.find(setter), std::string::npos) << setter;

    m->media()->setContrast(30);
    m->media()->setAudioFadeIn(500000);
    trace = traceOfBuild(m);
    EXPECT_NE(trace.find("rdVESetMediaContrast"), std::string::npos);
    EXPECT_NE(trace.find("rdVESetMediaFadeTime"), std::string::npos);
    // Saturation was left alone: one changed setting does not bring the other picture settings
    // along.
    EXPECT_EQ(trace.find("rdVESetMediaSaturation"), std::string::npos);

    // The expected factor is 0 when muted, otherwise the clip's factor times the global volume:
    // 1.5 * 0.5 = 0.75. The muted row would give 0.5 if mute were ignored.
    const struct {
        bool mute;
        float factor;
        double volume;
        double expected;
    } sound[] = {{true, 1.0f, 0.5, 0.0}, {false, 1.5f, 0.5, 0.75}, {false, 1.0f, 0.8, 0.8}};
    for (const auto& c : sound) {
        m->media()->setAudioMute(c.mute);
        m->media()->setAudioFactor(c.factor);
        // Mute, factor and volume are all set before the build, since the check reads the factor
        // which that build gave the preview's media.
        VEMediaManager::shareVirualVideo().setGlobalVolume(c.volume);
        traceOfBuild(m);
        EXPECT_NEAR(previewMediaJson()["audio"]["factor"].get<double>(), c.expected, 1e-6) << c.factor;
    }
}

TEST_F(ClipToolPreview, DeletingTheSelectedMosaicLeavesTheDeLogoRegion) {
    auto m = clip(0, 4);
    ZVTrackMaterialEngine engine;
    // The clip goes on the timeline first and is then built again for the preview, so each region
    // exists twice in the engine, once on either media. The delete has to keep both in step.
    engine.addMaterialToVirualVideo(m);
    const VEMediaPtr t = m->media();
    ASSERT_TRUE(t->hMedia());
    traceOfBuild(m);
    content->mosaicViewInitShow(t);

    // A new box is drawn on the still picture at once, not at its first drag.
    const std::string stillRefresh =
        "rdVEPreviewRefresh " + zvtest::handleText(content->previewVirualVideo()->hVirualVideo());
    // Does for any step what traceOfBuild() does for a build: clears the record, runs the step and
    // returns the calls it made.
    auto traced = [](const std::function<void()>& step) {
        rdVEDiagSetTrace(1);
        free(rdVEDiagTakeTrace());
        step();
        char* t = rdVEDiagTakeTrace();
        std::string out = t ? t : "";
        free(t);
        rdVEDiagSetTrace(0);
        return out;
    };
    auto mosaic = std::make_shared<VEMosaicModel>();
    mosaic->setRtMosaic(makeSlideRect(0.1f, 0.1f, 0.3f, 0.3f));
    // mosaicAddToPreviewVideo() is given only the media, so the new record must already be in its
    // array and selected.
    t->mosaicModelArrayRef().push_back(mosaic);
    t->setSelectedMosaic(0);
    std::string trace = traced([&] { content->mosaicAddToPreviewVideo(t); });
    EXPECT_NE(trace.find(stillRefresh), std::string::npos) << trace;
    auto delogo = std::make_shared<VEDeLogoModel>();
    delogo->setRtDeLogo(makeSlideRect(0.6f, 0.6f, 0.9f, 0.9f));
    t->deLogoModelArrayRef().push_back(delogo);
    t->setSelectedDeLogo(0);
    trace = traced([&] { content->deLogoAddToPreviewVideo(t); });
    EXPECT_NE(trace.find(stillRefresh), std::string::npos) << trace;
    t->setSelectedDeLogo(-1); // the panel keeps one selection at a time
    ASSERT_TRUE(mosaic->hMosaic());
    ASSERT_TRUE(delogo->preDeLogo());

    // Counts the regions of one kind on the timeline's media, found by its handle. A media that is
    // not found gives 99, which none of the checks expects, so it cannot pass for "no regions
    // left".
    auto regions = [&](const char* kind) {
        Json d = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo());
        for (const auto& s : d["scenes"])
            for (const auto& me : s["media"])
                if (me["handle"] == zvtest::handleText(t->hMedia()))
                    return me[kind].size();
        return size_t(99);
    };
    ASSERT_EQ(regions("mosaics"), 1u);
    ASSERT_EQ(regions("deLogos"), 1u);

    // Only the mosaic is selected at this point; the de-logo selection was cleared above.
    trace = traced([&] { content->deleteMosicAtPreviewView(t); });
    EXPECT_NE(trace.find(stillRefresh), std::string::npos) << trace;
    EXPECT_TRUE(t->mosaicModelArray().empty());
    EXPECT_EQ(t->deLogoModelArray().size(), 1u);
    EXPECT_EQ(t->selectedDeLogo(), 0); // the de-logo is selected next, not deleted
    EXPECT_EQ(regions("mosaics"), 0u);
    EXPECT_EQ(regions("deLogos"), 1u);
    // The preview's own media has kept its de-logo region too.
    EXPECT_EQ(previewMediaJson()["deLogos"].size(), 1u);

    // cancel rebuilds exactly one region per record
    content->mosaicCancelAction(t);
    // A rebuild that did not first remove the old regions would show two de-logos here, and one
    // that went by stale records would bring the mosaic back.
    EXPECT_EQ(regions("mosaics"), 0u);
    EXPECT_EQ(regions("deLogos"), 1u);
    EXPECT_TRUE(content->trackVideoView()->isVisible());
}

TEST_F(ClipToolPreview, ANewCropKeepsTheClipCentredAtItsScale) {
    auto m = clip(0, 4);
    ZVTrackMaterialEngine engine;
    engine.addMaterialToVirualVideo(m);
    const VEMediaPtr t = m->media();
    t->setShowRect(makeSlideRect(0.2f, 0.2f, 0.6f, 0.6f)); // centred on (0.4, 0.4)
    t->setScale(0.5f);
    traceOfBuild(m);
    content->tailorViewInitShow(t);
    // a crop half as wide as high (points of a 320 x 180 still frame) fills the frame's height; the
    // clip takes that size times 0.5
    content->tailorCropBoxChanged(t, QSizeF(320, 180), QRectF(0, 0, 90, 180));
    const QSizeF frame = content->trackVideoView()->size();
    // The width is a divisor in the expected size below.
    ASSERT_GT(frame.width(), 0);
    const SLIDE_RECT r = t->showRect();
    EXPECT_NEAR((r.left + r.right) / 2, 0.4, 1e-5);
    EXPECT_NEAR((r.top + r.bottom) / 2, 0.4, 1e-5);
    // The crop is 90 / 180 = 0.5 as wide as high. At full frame height that is 0.5 * height, and
    // the scale of 0.5 halves it again. In a 640 x 360 frame the share of the width is 0.25 * 360
    // / 640, about 0.14.
    EXPECT_NEAR(r.right - r.left, 0.5 * 0.5 * frame.height() / frame.width(), 1e-3);
    EXPECT_NEAR(r.bottom - r.top, 0.5, 1e-3);
    // The crop is stored as a share of the still frame, 90 / 320 = 0.28125, on the clip and on the
    // preview's copy alike.
    EXPECT_FLOAT_EQ(t->clipRect().right, 90.f / 320);
    EXPECT_FLOAT_EQ(content->previewMedia()->clipRect().right, 90.f / 320);
}

// ---- the clip editor's placement commands ----

TEST_F(ClipToolPreview, ZoomCentreAndRestorePlaceTheBoxOnThePicture) {
    content->setTotalTime(10);
    // The expected boxes below are in pixels of a picture of exactly this size.
    ASSERT_EQ(content->trackVideoView()->size(), QSize(640, 360));
    auto m = std::make_shared<VEMedia>();
    m->setShowRect(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f)); // centred on (320, 180)
    content->setMedia(m);
    CropBoxView* box = content->cropBoxView();
    // The media travels as the notification's sender, which is how the view can tell whose command
    // it is.
    auto post = [&](const QString& name) { zv::NotificationCenter::defaultCenter().postNotification(name, m.get()); };
    namespace N = zv::Notification;

    // The media is fitted into 640 x 360, multiplied by the scale and centred. At 0.5 the wide one
    // becomes 320 x 180, at x = (640 - 320) / 2 = 160. The upright one is limited by the height:
    // 360 * 1080 / 1920 = 202.5 wide, at x = (640 - 202.5) / 2 = 218.75.
    const struct {
        QSizeF media;
        float scale;
        QRectF expected;
    } zooms[] = {
        {{1920, 1080}, 1.0f, {0, 0, 640, 360}},
        {{1920, 1080}, 0.5f, {160, 90, 320, 180}},
        {{1080, 1920}, 1.0f, {218.75, 0, 202.5, 360}},
    };
    for (const auto& z : zooms) {
        m->setMediaSize(z.media);
        m->setScale(z.scale);
        // Each row starts from the same centred box, so no row depends on the result of the one
        // before.
        m->setShowRect(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
        post(N::EditVideoZoomNotification);
        const QRectF r = box->clipRect();
        EXPECT_NEAR(r.x(), z.expected.x(), 0.01) << z.scale;
        EXPECT_NEAR(r.y(), z.expected.y(), 0.01);
        EXPECT_NEAR(r.width(), z.expected.width(), 0.01);
        EXPECT_NEAR(r.height(), z.expected.height(), 0.01);
        // The zoom also stores the box's position in the media, which the restore command further
        // down goes back to.
        EXPECT_FLOAT_EQ(m->point_x(), float(z.expected.x()));
    }

    box->setClipRect(QRectF(10, 10, 100, 50));
    post(N::EditVideoResetCenterNotification);
    // The size is kept and only the position changes: (640 - 100) / 2 = 270 and (360 - 50) / 2 =
    // 155.
    EXPECT_EQ(box->clipRect(), QRectF(270, 155, 100, 50));
    EXPECT_NEAR(m->showRect().left, 270.0 / 640, 1e-6);

    // restore puts the box back where the last zoom stored it, at the current size
    post(N::EditVideoLocationResetNotification);
    // 218.75 comes from the last row of the zoom table, while the size stays at 100 x 50 and does
    // not return to 202.5 x 360.
    EXPECT_NEAR(box->clipRect().x(), 218.75, 0.01);
    EXPECT_EQ(box->clipRect().size(), QSizeF(100, 50));

    // a media the picture does not know is not edited
    auto stranger = std::make_shared<VEMedia>();
    stranger->setShowRect(makeSlideRect(0, 0, 1, 1));
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoResetCenterNotification, stranger.get());
    // The box is 100 x 50 now, so a centring applied to the stranger would have moved its left
    // edge to 270 / 640.
    EXPECT_FLOAT_EQ(stranger->showRect().left, 0.0f);
}

TEST_F(ClipToolPreview, ResetRestoresAPictureInPictureClipAndItsZoomSegment) {
    content->setTotalTime(10);
    auto m = clip(0, 4);
    ZVTrackMaterialEngine engine;
    engine.addMaterialToVirualVideo(m);
    const VEMediaPtr t = m->media();
    ASSERT_TRUE(t->hMedia());
    // Rotation, placement, crop and zoom are all moved away from their defaults, so that each
    // check after the reset can tell a restored value from one that was never touched.
    t->setIsInPIP(true);
    t->setVideoRotate(30);
    t->setShowRect(makeSlideRect(0.0f, 0.0f, 0.3f, 0.3f));
    t->setClipRect(makeSlideRect(0.1f, 0.1f, 0.9f, 0.9f));
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setStartTime(2.5);
    zoom->setDurationTime(1.5);
    zoom->setOriginRtZoom(makeSlideRect(0, 0, 1, 1));
    zoom->setRtZoom(makeSlideRect(0.2f, 0.2f, 0.4f, 0.4f));
    // The zoom must exist in the engine as well as in the model, with the same times: 2.5 s and
    // 1.5 s are 2500000 and 1500000 microseconds.
    zoom->setHZoom(rdVEMediaAddZoom(t->hMedia(), 2'500'000, 1'500'000, zoom->rtZoom()));
    ASSERT_TRUE(zoom->hZoom());
    t->zoomModelArrayRef().push_back(zoom);
    content->setMedia(t);

    // Tracing starts only now, so the zoom added above is not in the record and the times found
    // below must come from the reset.
    rdVEDiagSetTrace(1);
    free(rdVEDiagTakeTrace());
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::EditVideoResetNotification, t.get());
    char* raw = rdVEDiagTakeTrace();
    const std::string trace = raw ? raw : "";
    free(raw);
    // The segment is sent to the engine again with its start and duration unchanged; only its
    // rectangle is reset.
    EXPECT_NE(trace.find(" 2500000 1500000"), std::string::npos) << trace;
    EXPECT_NE(trace.find("rdVESetMediaAnimationAngle"), std::string::npos);

    // a 16:9 clip in a 16:9 picture: half the fitted size, centred
    const SLIDE_RECT s = t->showRect();
    EXPECT_NEAR(s.right - s.left, 0.5, 1e-4);
    EXPECT_NEAR((s.left + s.right) / 2, 0.5, 1e-4);
    EXPECT_NEAR((s.top + s.bottom) / 2, 0.5, 1e-4);
    EXPECT_FLOAT_EQ(t->clipRect().left, 0.0f);
    // The rectangle went from 0.2 to 0.4 back to the whole frame, which is what the origin
    // rectangle holds.
    EXPECT_FLOAT_EQ(zoom->rtZoom().right, 1.0f);
    EXPECT_EQ(t->videoRotate(), 30); // the model keeps its turn; only the engine's is reset
    EXPECT_TRUE(content->cropBoxView()->isVisible());
    EXPECT_EQ(content->media(), t);
}

// ---- the text-animation preview ----

TEST_F(ClipToolPreview, AnimationPreviewsReplaceTheirCaptionsAndLeaveThePiecesTimelineAlone) {
    const QString picture = QString::fromStdString(suiteFolder().file("caption.png"));
    // The captions need a real image file because the engine opens it.
    ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "0xFFFFFF", 64, 32));
    auto text = std::make_shared<ZVTrackMaterialModel>();
    text->setMaterialType(MaterialTypeSubtitle);
    text->setFilePath(picture);
    auto animated = std::make_shared<ZVSubtitleBaseModel>();
    animated->setFilePath(picture);
    // A motion is chosen but no motion time is set, which leads to the default of 1 s checked
    // below.
    animated->setMotion(3);
    animated->setRtShow(makeSlideRect(0.1f, 0.1f, 0.5f, 0.3f));
    auto still = std::make_shared<ZVSubtitleBaseModel>();
    still->setFilePath(picture);
    still->setRtShow(makeSlideRect(0.1f, 0.6f, 0.5f, 0.8f));
    still->setMotionTime(0.5); // no animation: its own time (the engine refuses an empty one)
    // the pieces' timeline captions and times
    animated->setNTimelineStart(4'000'000);
    animated->setNTimelineEnd(9'000'000);
    // The preview must leave this handle on the piece as it is. Its own captions are kept apart
    // and are reached through previewCaption().
    const RDVE_CAPTION timelineCaption = reinterpret_cast<RDVE_CAPTION>(0x1234);
    animated->setHCaption(timelineCaption);
    text->setSubtitleArray({animated, still});

    // Asks for the preview's virtual video on each call, since a new preview may have replaced the
    // one before.
    auto captions = [&] {
        return zvtest::describeVirtualVideo(content->previewVirualVideo()->hVirualVideo())["captions"];
    };
    content->subtitleChangeMotionInEdit(text);
    ASSERT_TRUE(content->previewVirualVideo());
    Json c = captions();
    ASSERT_EQ(c.size(), 2u) << c.dump();
    // The captions come in the order of the subtitle array, so index 0 is the animated piece and
    // index 1 the still one, which shows for its own 0.5 s.
    EXPECT_EQ(c[0]["endUs"], 1'000'000); // an animation with no time plays for 1 s
    EXPECT_EQ(c[0]["animationUs"], 1'000'000);
    EXPECT_EQ(c[1]["endUs"], 500'000);
    ASSERT_TRUE(content->previewCaption(animated.get()));
    EXPECT_EQ(content->previewCaption(animated.get())->endUs, 1'000'000);
    // The preview runs from 0 to 1 s in its own video; writing those times into the piece would
    // move it away from 4 to 9 s on the timeline.
    EXPECT_EQ(animated->nTimelineStart(), 4'000'000);
    EXPECT_EQ(animated->nTimelineEnd(), 9'000'000);
    EXPECT_EQ(animated->hCaption(), timelineCaption);

    animated->setMotionTime(2.5);
    content->subtitleChangeMotionInEdit(text); // again, before the first one ended
    c = captions();
    // Two and not four: the captions of the first preview are gone, although it was never played
    // to its end.
    ASSERT_EQ(c.size(), 2u) << c.dump();
    EXPECT_EQ(c[0]["endUs"], 2'500'000);
    EXPECT_TRUE(content->previewVideoView()->isVisible());

    // the end of the preview goes back to the timeline and forgets the single video's captions
    content->doPlayComplete();
    // The switch back may finish in a later turn of the main loop, so the loop runs until the
    // timeline's view shows, for kHangMs at the most.
    ASSERT_TRUE(
        zv::Dispatch::runMainLoopUntil([&] { return content->trackVideoView()->isVisible(); }, zvtest::kHangMs));
    EXPECT_EQ(content->previewVirualVideo(), nullptr);
    // The lookup must give null after the end; a caption pointer kept from the closed preview
    // would point at an object of a video that is gone.
    EXPECT_EQ(content->previewCaption(animated.get()), nullptr);
    EXPECT_EQ(animated->hCaption(), timelineCaption);

    // a clip without a file starts nothing
    text->setFilePath({});
    content->subtitleChangeMotionInEdit(text);
    // It was already null before the call, so a value here would mean that a new preview had been
    // started.
    EXPECT_EQ(content->previewVirualVideo(), nullptr);
}
