/*
 * Checks how clip models become objects of the video engine and how those objects are changed and
 * taken away again. A test builds a model with clip(), hands it to a ZVTrackMaterialEngine bound
 * to the fixture's virtual video, then compares the engine's own state with what the model asked
 * for. That state comes back as JSON through describe(), and findByHandle() picks out the entry
 * whose handle the model stored. Where the calls themselves matter, takeTrace() and traceHas()
 * look at the recorded call list instead. Models count time in seconds, mostly, while the engine's
 * JSON counts in microseconds, so 1.5 is expected back as 1500000.
 */
#include "data/ZVFileManager.h"
#include "data/ZVSubtitlePicture.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "platform/Json.h"
#include "rdve_caption.h"
#include "rdve_diag.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>

using zv::json::Json;

namespace {

// Returns a null Json both when the engine gives no text and when the text does not parse, so a
// caller sees one kind of failure. The text belongs to the diagnostic interface and goes back
// through rdVEDiagFree once it is parsed; the returned value holds its own copy.
Json describe(RDVE_HANDLE vv) {
    char* text = rdVEDiagDescribe(vv);
    if (!text) {
        return {};
    }
    auto parsed = zv::json::parse(text);
    rdVEDiagFree(text);
    return parsed ? *parsed : Json{};
}

// Handles are compared as text, so this must print a pointer just as the engine's JSON does.
// Changing the format on one side alone makes every findByHandle() lookup come back null.
std::string hex(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// An entry without a "handle" key counts as an empty string and so never matches. No match gives a
// null Json, which is why most tests assert on is_null() first and print the dump they searched.
Json findByHandle(const Json& list, const void* handle) {
    for (const auto& e : list) {
        if (e.value("handle", std::string()) == hex(handle)) {
            return e;
        }
    }
    return {};
}

// Splits the recorded calls into lines and skips empty ones. For "a\n\nb" the loop stores "a",
// finds end equal to start at the second line break and stores nothing, then takes "b" up to the
// end of the text because no line break follows it.
std::vector<std::string> takeTrace() {
    std::vector<std::string> lines;
    char* text = rdVEDiagTakeTrace();
    if (!text) {
        return lines;
    }
    std::string all(text);
    rdVEDiagFree(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        if (end > start) {
            lines.push_back(all.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

bool traceHas(const std::vector<std::string>& lines, const std::string& call) {
    for (const auto& l : lines) {
        // The call name must stand at position 0 and be followed by a space or the end of the
        // line. Without that, a line for rdVESetMediaAnimationAngle would also count as
        // rdVESetMediaAnimation, and the tests look for both.
        if (l.rfind(call + " ", 0) == 0 || l == call) {
            return true;
        }
    }
    return false;
}

// Shared media for the whole suite: made once.
class ClipTranslation : public ::testing::Test {
protected:
    // The video and the tone last 10 s, which matches the total time clip() writes into each
    // model, so cuts have to stay within 0 to 10. Video and photo are both 160 × 90, the same
    // shape as the 320 × 180 frame, so an uncropped clip fills the frame without borders.
    static void SetUpTestSuite() {
        dir = new zvtest::TempDir();
        zvtest::VideoSpec spec;
        spec.width = 160;
        spec.height = 90;
        spec.fps = 10;
        spec.seconds = 10;
        spec.toneHz = 440;
        spec.color = "blue";
        ASSERT_TRUE(zvtest::makeColorVideo(dir->file("clip.mp4"), spec));
        ASSERT_TRUE(zvtest::makeColorImage(dir->file("photo.png"), "green", 160, 90));
        ASSERT_TRUE(zvtest::makeTone(dir->file("tone.wav"), 440, 10));
        QImage caption(80, 20, QImage::Format_ARGB32);
        caption.fill(QColor(255, 0, 0));
        ASSERT_TRUE(caption.save(QString::fromStdString(dir->file("caption.png"))));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override {
        // The handle is checked first because the next line passes it on. The frame size is given
        // both to the engine handle and to the wrapper object; placement is worked out in
        // fractions of this frame, so the two have to agree.
        ASSERT_NE(video.hVirualVideo(), nullptr);
        ASSERT_GE(rdVESetFrameSize(video.hVirualVideo(), 320, 180), 0);
        video.setVideoFrameSize(QSizeF(320, 180));
        engine.setVirualVideo(&video);
    }
    // The trace switch takes no handle and so is not tied to one test's video. Turning it off here
    // also covers tests that leave it on or stop early at a failed assertion.
    void TearDown() override { rdVEDiagSetTrace(0); }

    // origin is the place on the timeline; left and right cut the source file. All three are in
    // seconds, and the clip lasts (right - left) / speed on the timeline. Tests set speed,
    // placement and other settings on the returned model before they add it, since adding is what
    // carries them to the engine.
    static ZVTrackMaterialModelPtr clip(quint64 kind, const std::string& file, double origin, double left,
                                        double right) {
        auto m = std::make_shared<ZVTrackMaterialModel>();
        m->setMaterialType(kind);
        m->setFilePath(QString::fromStdString(dir->file(file)));
        m->setMediaOriginTime(origin);
        m->setMediaLeftTime(left);
        m->setMediaRightTime(right);
        m->setMediaTotalTime(10);
        m->setWidth(160);
        m->setHeight(90);
        return m;
    }

    static inline zvtest::TempDir* dir = nullptr;
    // Declared before the engine, which keeps a pointer to it, so that the engine is destroyed
    // first. Each test runs on a new fixture object and therefore starts with its own video.
    VEVirualVideo video;
    ZVTrackMaterialEngine engine;
};

TEST_F(ClipTranslation, EveryPictureKindBecomesItsEngineObjectWithMicrosecondTimes) {
    struct Case {
        quint64 kind;
        const char* file;
        double speed;
        const char* sceneKind;
        int64_t start, end; // µs on the timeline
        bool repeat, pip;
    };
    // Each case cuts the source from 2 to 8 s and starts at 10 s, so the end is 10 + 6 / speed:
    // speed 2 gives 13 s, speed 0.5 gives 22 s, and speed 1 gives 16 s.
    const Case cases[] = {
        {MaterialTypeVideo, "clip.mp4", 2.0, "scene", 10000000, 13000000, false, false},
        {MaterialTypePhoto, "photo.png", 1.0, "scene", 10000000, 16000000, false, false},
        {MaterialTypeSticker, "photo.png", 0.5, "scene", 10000000, 22000000, true, false},
        {MaterialTypePIPVideo, "clip.mp4", 1.0, "pipScene", 10000000, 16000000, false, true},
        {MaterialTypePIPPhoto, "photo.png", 1.0, "pipScene", 10000000, 16000000, false, true},
        {MaterialTypePIPSticker, "photo.png", 1.0, "pipScene", 10000000, 16000000, true, true},
        // A bad speed from a damaged file plays at 1 instead of dividing by zero.
        {MaterialTypeVideo, "clip.mp4", 0.0, "scene", 10000000, 16000000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " speed " + std::to_string(c.speed));
        auto m = clip(c.kind, c.file, 10, 2, 8);
        m->media()->setVideoSpeed(c.speed);
        rdVEDiagSetTrace(1);
        // The result is dropped so that calls recorded earlier do not turn up in the list read
        // after the add.
        takeTrace();
        engine.addMaterialToVirualVideo(m);
        const auto calls = takeTrace();
        rdVEDiagSetTrace(0);
        EXPECT_TRUE(traceHas(calls, "rdVEPreviewSeek"));
        EXPECT_FALSE(traceHas(calls, "rdVEPreviewConintue")) << "a clip further on is only sought";
        ASSERT_NE(m->hScene(), nullptr);
        ASSERT_NE(m->media()->hMedia(), nullptr);
        const Json d = describe(video.hVirualVideo());
        const Json scene = findByHandle(d["scenes"], m->hScene());
        ASSERT_FALSE(scene.is_null()) << d.dump();
        EXPECT_EQ(scene["kind"], c.sceneKind);
        EXPECT_EQ(scene["added"], true);
        EXPECT_EQ(scene["startUs"], c.start);
        EXPECT_EQ(scene["endUs"], c.end);
        const Json media = findByHandle(scene["media"], m->media()->hMedia());
        ASSERT_FALSE(media.is_null()) << scene.dump();
        // The cut stays in source time whatever the speed, while the media's timeline starts at 0
        // within its scene and has the sped-up length. At speed 2 that is a cut of 2000000 to
        // 8000000 played over 0 to 3000000.
        EXPECT_EQ(media["cutTime"], Json({2000000, 8000000}));
        EXPECT_EQ(media["timeLine"], Json({0, c.end - c.start}));
        EXPECT_DOUBLE_EQ(media["speed"].get<double>(), c.speed > 0 ? c.speed : 1.0);
        EXPECT_EQ(media["repeat"].get<int>() != 0, c.repeat);
        const SLIDE_RECT r = m->media()->showRect();
        if (c.pip) {
            // Never placed: half size, centred.
            EXPECT_TRUE(m->media()->isInPIP());
            EXPECT_FLOAT_EQ(m->media()->scale(), 0.5f);
            EXPECT_FLOAT_EQ(r.right - r.left, 0.5f);
            // A sum of 1 puts the centre at 0.5; with the width of 0.5 checked above, the box runs
            // from 0.25 to 0.75.
            EXPECT_FLOAT_EQ(r.left + r.right, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(r.left, 0);
            EXPECT_FLOAT_EQ(r.right, 1);
        }
        EXPECT_EQ(media["showRect"][2].get<double>(), static_cast<double>(r.right)) << media.dump();
        // Adding a clip moves the playhead to its start, here 10 s, and the wrapper remembers that
        // in seconds.
        EXPECT_DOUBLE_EQ(video.seekTime(), 10.0);
        // The same engine object serves all the cases and holds one clip at a time, so the clip
        // has to go before the next one comes.
        engine.removeMaterialOfVirualVideo();
    }
}

TEST_F(ClipTranslation, FiltersOverlaysAndAudioGetTheirOwnObjects) {
    auto filter = clip(MaterialTypeFilter, "photo.png", 1.5, 0, 2.25);
    engine.addMaterialToVirualVideo(filter);
    ASSERT_NE(filter->hScene(), nullptr);
    // Every further clip gets an engine of its own on the same video, so all of them exist side by
    // side when the state is described below.
    ZVTrackMaterialEngine overlayEngine(&video);
    auto overlay = clip(MaterialTypeOverlay, "clip.mp4", 0, 1, 4);
    overlayEngine.addMaterialToVirualVideo(overlay);
    ASSERT_NE(overlay->hScene(), nullptr);
    ZVTrackMaterialEngine musicEngine(&video);
    auto music = clip(MaterialTypeMusic, "tone.wav", 4, 1, 7);
    music->audio()->setAudioSpeed(0.5);
    // Set before the add, so the new audio object must start out with the volume already
    // multiplied in: a factor of 1 becomes 0.5.
    video.setGlobalVolume(0.5);
    musicEngine.addMaterialToVirualVideo(music);
    ASSERT_NE(music->audio()->hAudio(), nullptr);

    ZVTrackMaterialEngine effectEngine(&video);
    auto effect = clip(MaterialTypeEffect, "photo.png", 0, 0, 1);
    effectEngine.addMaterialToVirualVideo(effect);

    // A kind outside the table creates nothing.
    const std::string beforeUnknown = describe(video.hVirualVideo()).dump();
    ZVTrackMaterialEngine unknownEngine(&video);
    auto unknown = clip(16, "clip.mp4", 0, 0, 1);
    unknownEngine.addMaterialToVirualVideo(unknown);
    EXPECT_EQ(unknown->hScene(), nullptr);
    // Comparing the whole description rather than just the scene list also catches a stray audio
    // or caption object.
    EXPECT_EQ(describe(video.hVirualVideo()).dump(), beforeUnknown);

    const Json d = describe(video.hVirualVideo());
    // An effect clip is reported with the same scene kind as a filter clip; only the handle tells
    // the two apart.
    EXPECT_EQ(findByHandle(d["scenes"], effect->hScene())["kind"], "filter");
    const Json f = findByHandle(d["scenes"], filter->hScene());
    EXPECT_EQ(f["kind"], "filter") << d.dump();
    EXPECT_EQ(f["startUs"], 1500000);
    // The length is right minus left: 1.5 + 2.25 = 3.75 s for the filter. The overlay further down
    // is cut from 1 to 4 s and placed at 0, so it ends at 3 s, not at 4.
    EXPECT_EQ(f["endUs"], 3750000);
    const Json o = findByHandle(d["scenes"], overlay->hScene());
    EXPECT_EQ(o["kind"], "overlay") << d.dump();
    EXPECT_EQ(o["startUs"], 0);
    EXPECT_EQ(o["endUs"], 3000000);
    const Json a = findByHandle(d["audioMedias"], music->audio()->hAudio());
    ASSERT_FALSE(a.is_null()) << d.dump();
    EXPECT_EQ(a["startUs"], 4000000);
    EXPECT_EQ(a["endUs"], 16000000) << "6 s of source at half speed";
    EXPECT_EQ(a["cutInUs"], 1000000);
    EXPECT_EQ(a["cutOutUs"], 7000000);
    EXPECT_DOUBLE_EQ(a["speed"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(a["factor"].get<double>(), 0.5) << "the global volume";
}

TEST_F(ClipTranslation, OnlyNonDefaultSettingsReachTheEngine) {
    // Defaults: no colour, beauty, blend, mask, animation, fade, voice or volume call; always
    // crop, placement and one call per region.
    auto plain = clip(MaterialTypeVideo, "clip.mp4", 0, 0, 4);
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setStartTime(0.5);
    zoom->setDurationTime(1.25);
    // Given in fractions of the picture. The engine model works out rtZoom from it when the clip
    // is added, and for an uncropped clip that fills the frame both must come out equal.
    zoom->setOriginRtZoom(makeSlideRect(0.1f, 0.1f, 0.6f, 0.6f));
    plain->media()->zoomModelArrayRef().push_back(zoom);
    rdVEDiagSetTrace(1);
    takeTrace();
    // The trace covers this single add, so the two lists below speak for one plain clip with one
    // zoom region and nothing else. A new setting that is sent even at its default value belongs
    // in neither list until that is decided.
    engine.addMaterialToVirualVideo(plain);
    const auto calls = takeTrace();
    for (const char* never :
         {"rdVESetMediaAnimationAngle", "rdVESetMediaFlip", "rdVESetMediaContrast", "rdVESetMediaSaturation",
          "rdVESetMediaBright", "rdVESetMediaWhiteBalance", "rdVESetMediaSharp", "rdVESetMediaVignette",
          "rdVESetMediaBeautyBlurIntensity", "rdVESetMediaBlendMode", "rdVESetMediaMaskImg", "rdVESetMediaAnimation",
          "rdVESetMediaFactor", "rdVESetMediaFadeTime", "rdVESetMediaAudioEffect", "rdVESetMediaAudioNsLevel",
          "rdVESetMediaTransparency", "rdVESetMediaChromaKey", "rdVEMediaAddMosaic"}) {
        EXPECT_FALSE(traceHas(calls, never)) << never;
    }
    // At timeline start 0 the preview plays for a moment so that the first frame shows.
    for (const char* always :
         {"rdVESetMediaClip", "rdVESetMediaShowRect", "rdVEMediaAddZoom", "rdVEPreviewSeek", "rdVEPreviewConintue"}) {
        EXPECT_TRUE(traceHas(calls, always)) << always;
    }
    ASSERT_NE(zoom->hZoom(), nullptr);
    EXPECT_EQ(zoom->rtZoom(), zoom->originRtZoom());

    // Every setting that differs from its default, including opacity and chroma key.
    ZVTrackMaterialEngine other(&video);
    auto styled = clip(MaterialTypePIPVideo, "clip.mp4", 0, 0, 4);
    // A reference into the model that styled owns, so styled has to outlive it. Every setting has
    // to be in place before the add further down.
    VEMedia& m = *styled->media();
    m.setVideoRotate(90);
    m.setVideoFlip(1);
    m.setContrast(20);
    m.setSaturability(-30);
    m.setBrightness(15);
    m.setTonality(5);
    m.setSharpen(40);
    m.setVignetting(25);
    m.setBeautyBlurIntensity(60);
    m.setMediaBlend(2);
    m.setAudioFactor(0.5f);
    // Fade lengths are in microseconds already, unlike the clip times: 1000000 is one second and
    // reaches the engine unchanged.
    m.setAudioFadeIn(1000000);
    m.setAudioEffect(3);
    m.setAudioNsLevel(2);
    m.setAlpha(0.25f);
    m.setNEnable(1);
    m.setClrG(255);
    m.setOriginClipRect(makeSlideRect(0.25f, 0, 0.75f, 1));
    auto mosaic = std::make_shared<VEMosaicModel>();
    mosaic->setOriginRtMosaic(makeSlideRect(0.2f, 0.2f, 0.4f, 0.4f));
    m.mosaicModelArrayRef().push_back(mosaic);
    // Media volume 0.5 times global volume 0.5 gives the 0.25 expected below. The opacity is 0.25
    // as well, but that one comes from setAlpha alone.
    video.setGlobalVolume(0.5);
    other.addMaterialToVirualVideo(styled);
    ASSERT_NE(m.hMedia(), nullptr);
    const Json d = describe(video.hVirualVideo());
    const Json media = findByHandle(findByHandle(d["scenes"], styled->hScene())["media"], m.hMedia());
    ASSERT_FALSE(media.is_null()) << d.dump();
    EXPECT_EQ(media["angle"], 90);
    EXPECT_EQ(media["flip"], 1);
    EXPECT_EQ(media["colour"]["contrast"], 20);
    EXPECT_EQ(media["colour"]["saturation"], -30);
    EXPECT_EQ(media["colour"]["bright"], 15);
    EXPECT_EQ(media["colour"]["whiteBalance"], 5);
    EXPECT_EQ(media["colour"]["sharp"], 40);
    EXPECT_EQ(media["colour"]["vignette"], 25);
    EXPECT_EQ(media["beauty"]["blur"], 60);
    EXPECT_EQ(media["blendMode"], 2);
    EXPECT_NEAR(media["audio"]["factor"].get<double>(), 0.25, 1e-6) << "factor × global volume";
    EXPECT_EQ(media["audio"]["fadeInUs"], 1000000);
    EXPECT_EQ(media["audio"]["effect"], 3);
    EXPECT_EQ(media["audio"]["nsLevel"], 2);
    EXPECT_NEAR(media["opacity"].get<double>(), 0.25, 1e-6);
    EXPECT_EQ(media["chromaKey"]["enable"], true);
    EXPECT_EQ(media["chromaKey"]["g"], 255);
    // Index 0 is the left edge of the crop. The check on clipRect after it shows that the stored
    // crop is applied as it stands.
    EXPECT_NEAR(media["clipRect"][0].get<double>(), 0.25, 1e-6);
    EXPECT_EQ(m.clipRect(), m.originClipRect());
    EXPECT_EQ(media["mosaics"].size(), 1u);
    EXPECT_NE(mosaic->hMosaic(), nullptr);
    // The crop halves the picture's width: the half-size placement becomes a quarter-wide box.
    const SLIDE_RECT r = m.showRect();
    // The crop leaves 80 × 90 pixels, which fit the frame at 160 × 180; half of that is 80 × 90,
    // or 0.25 of the frame's width. Centred, the box runs from 0.375 to 0.625, and the two edges
    // add up to 1.
    EXPECT_NEAR(r.left + r.right, 1.0, 1e-6);
}

TEST_F(ClipTranslation, StoredPlacementKeepsItsCentreAndFollowsScaleAndCrop) {
    auto m = clip(MaterialTypePIPPhoto, "photo.png", 0, 0, 3);
    m->media()->setShowRect(makeSlideRect(0.5f, 0.5f, 0.9f, 0.9f)); // centre (0.7, 0.7)
    // The stored box is 0.4 wide, but only its centre is kept; the size is worked out again from
    // scale and crop. The result is 40 / 320 = 0.125 wide and 45 / 180 = 0.25 high, so the box
    // runs from about 0.6375 to 0.7625 across and from 0.575 to 0.825 down.
    m->media()->setScale(0.25f);
    m->media()->setOriginClipRect(makeSlideRect(0, 0, 0.5f, 1)); // half as wide: 80 × 90
    engine.addMaterialToVirualVideo(m);
    const SLIDE_RECT r = m->media()->showRect();
    EXPECT_NEAR((r.left + r.right) / 2, 0.7, 1e-5);
    EXPECT_NEAR((r.top + r.bottom) / 2, 0.7, 1e-5);
    // 80 × 90 fits a 320 × 180 frame at 160 × 180, then a quarter of that.
    EXPECT_NEAR((r.right - r.left) * 320, 40, 1e-3);
    EXPECT_NEAR((r.bottom - r.top) * 180, 45, 1e-3);
}

TEST_F(ClipTranslation, RemovalLeavesTheVirtualVideoAsBeforeAndNullsEveryHandle) {
    auto base = clip(MaterialTypeVideo, "clip.mp4", 0, 0, 2);
    ZVTrackMaterialEngine baseEngine(&video);
    baseEngine.addMaterialToVirualVideo(base);
    // Taken with another clip in place, so removal has to leave a neighbour's objects alone and
    // cannot pass by simply emptying the video.
    const std::string before = describe(video.hVirualVideo()).dump();
    // The description shows what hangs on the video; the handle count also notices an object that
    // was taken off the video but not released.
    const int64_t handlesBefore = rdVEDiagLiveHandles();

    auto m = clip(MaterialTypeVideo, "clip.mp4", 2, 0, 4);
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setDurationTime(1);
    m->media()->zoomModelArrayRef().push_back(zoom);
    auto delogo = std::make_shared<VEDeLogoModel>();
    m->media()->deLogoModelArrayRef().push_back(delogo);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setFilePath(QString::fromStdString(dir->file("caption.png")));
    piece->setRtShow(makeSlideRect(0.1f, 0.8f, 0.9f, 0.95f));
    m->subtitleArrayRef().push_back(piece);
    engine.addMaterialToVirualVideo(m);
    // The caption and the background image come in by further calls after the add, and a single
    // removal has to take them down together with the scene.
    engine.addSubtitle(piece, m, 0);
    engine.addBackgroundImageMedia(m->media(), QString::fromStdString(dir->file("photo.png")));
    // The handles are checked for being set here so that the null checks after the removal prove a
    // change.
    ASSERT_NE(engine.hBackgroundMedia(), nullptr);
    ASSERT_NE(piece->hCaption(), nullptr);
    ASSERT_NE(zoom->hZoom(), nullptr);
    ASSERT_GT(rdVEDiagLiveHandles(), handlesBefore);

    engine.removeMaterialOfVirualVideo();
    EXPECT_EQ(describe(video.hVirualVideo()).dump(), before);
    EXPECT_EQ(rdVEDiagLiveHandles(), handlesBefore) << "every engine object of the clip is released";
    EXPECT_EQ(m->hScene(), nullptr);
    EXPECT_EQ(m->media()->hMedia(), nullptr);
    EXPECT_EQ(engine.hBackgroundMedia(), nullptr);
    EXPECT_EQ(zoom->hZoom(), nullptr);
    EXPECT_EQ(delogo->hDeLogo(), nullptr);
    EXPECT_EQ(piece->hCaption(), nullptr);
    EXPECT_EQ(m->subtitleArray().size(), 1u) << "the caption pieces are the clip's content and stay";

    // Audio clips go the same way.
    auto music = clip(MaterialTypeVoice, "tone.wav", 0, 0, 3);
    // The engine emptied above is used again, so removal must leave it ready for a clip of another
    // kind.
    engine.addMaterialToVirualVideo(music);
    ASSERT_NE(music->audio()->hAudio(), nullptr);
    engine.removeMaterialOfVirualVideo();
    EXPECT_EQ(music->audio()->hAudio(), nullptr);
    EXPECT_EQ(describe(video.hVirualVideo()).dump(), before);
}

TEST_F(ClipTranslation, SplitOffSoundStaysSilentThroughMuteAndVolume) {
    auto m = clip(MaterialTypeVideo, "clip.mp4", 0, 0, 4);
    m->setHasAudioTrack(true);
    engine.addMaterialToVirualVideo(m);
    // Describes the video anew on every call, so it returns the factor the engine holds at that
    // moment and not the one in the model.
    const auto factor = [&] {
        const Json d = describe(video.hVirualVideo());
        return findByHandle(findByHandle(d["scenes"], m->hScene())["media"], m->media()->hMedia())["audio"]["factor"]
            .get<double>();
    };
    m->media()->setAudioFactor(0.8f);
    // Muting sends 0 but leaves the model's 0.8 as it is. Unmuting works the factor out again as
    // 0.8 × 1, and the global volume of 0.5 then makes it 0.4.
    engine.changeVideoMuteState(true);
    EXPECT_DOUBLE_EQ(factor(), 0);
    engine.changeVideoMuteState(false);
    EXPECT_NEAR(factor(), 0.8, 1e-6);
    engine.globalVolumeChanged(0.5);
    EXPECT_NEAR(factor(), 0.4, 1e-6);

    // From here on the clip's sound is meant to live elsewhere, so 0 must win over both inputs.
    // Unmute and volume change each write a factor to the engine, and without the split they would
    // give 0.8 × volume: 0.4 after the unmute and 0.8 at full volume.
    engine.splitAudioAtMaterial();
    EXPECT_TRUE(m->media()->audioSplit());
    EXPECT_DOUBLE_EQ(factor(), 0);
    engine.changeVideoMuteState(true);
    engine.changeVideoMuteState(false);
    EXPECT_DOUBLE_EQ(factor(), 0) << "unmuting must not double the split-off sound";
    engine.globalVolumeChanged(1.0);
    EXPECT_DOUBLE_EQ(factor(), 0);
}

TEST_F(ClipTranslation, RetimingAndBackgroundKeepTheSpedUpEnd) {
    auto m = clip(MaterialTypeVideo, "clip.mp4", 1, 0, 6);
    m->media()->setVideoSpeed(2);
    engine.addMaterialToVirualVideo(m);
    const auto sceneOf = [&] { return findByHandle(describe(video.hVirualVideo())["scenes"], m->hScene()); };
    // 6 s of source at speed 2 last 3 s, so a clip that starts at 1 s ends at 4 s.
    EXPECT_EQ(sceneOf()["endUs"], 4000000);

    // The model is changed first and updateSceneTimeline then carries it to the engine. Now 8 s at
    // speed 2 last 4 s, so the scene runs from 2.5 to 6.5 s. The second argument is where the
    // playhead goes, not a clip time.
    m->setMediaOriginTime(2.5);
    m->setMediaRightTime(8);
    engine.updateSceneTimeline(m, 3.25);
    Json s = sceneOf();
    EXPECT_EQ(s["startUs"], 2500000);
    EXPECT_EQ(s["endUs"], 6500000);
    EXPECT_EQ(s["media"][0]["cutTime"], Json({0, 8000000}));
    EXPECT_DOUBLE_EQ(video.seekTime(), 3.25);

    m->media()->setBackgroundType(2);
    m->media()->setBackgroundImagePath(QString::fromStdString(dir->file("photo.png")));
    // The background image becomes a second media in the same scene. Its arrival must not stretch
    // the scene to the 8 s of uncut source, which would end at 10.5 s.
    engine.configMediaBackground(m->media());
    ASSERT_NE(engine.hBackgroundMedia(), nullptr);
    s = sceneOf();
    EXPECT_EQ(s["endUs"], 6500000) << "a background change keeps the sped-up length";
    EXPECT_EQ(s["media"].size(), 2u);

    // Changing from an image to a plain colour has to remove the image media again, which brings
    // the scene back to one media that carries the colour itself.
    m->media()->setBackgroundType(0);
    m->media()->setBackgroundColor(QColor(255, 0, 0));
    engine.configMediaBackground(m->media());
    EXPECT_EQ(engine.hBackgroundMedia(), nullptr);
    s = sceneOf();
    EXPECT_EQ(s["endUs"], 6500000);
    ASSERT_EQ(s["media"].size(), 1u);
    EXPECT_EQ(s["media"][0]["bkColor"], 0xFF00u);
    EXPECT_EQ(s["media"][0]["timeLine"], Json({0, 4000000}));
}

TEST_F(ClipTranslation, TransitionsAreSetOnTheHeldClipsScene) {
    auto m = clip(MaterialTypeVideo, "clip.mp4", 0, 0, 4);
    engine.addMaterialToVirualVideo(m);
    auto transition = clip(MaterialTypeTransition, "photo.png", 0, 0, 1.5);
    // The clip has to be added first, because the transition goes onto the scene of the clip this
    // engine already holds. Its length is right minus left, 1.5 s.
    engine.addMaterialToVirualVideo(transition);
    EXPECT_EQ(engine.materialModel(), m) << "a transition never becomes the held clip";
    Json t = findByHandle(describe(video.hVirualVideo())["scenes"], m->hScene())["transition"];
    EXPECT_EQ(t["type"], "grayImage");
    EXPECT_EQ(t["durationUs"], 1500000);
    EXPECT_EQ(m->transitionModel(), transition);

    // Takes off the transition alone: the clip's scene is still found by its handle afterwards and
    // reports the type "none".
    engine.removeTransitionMaterialOfVirualVideo();
    t = findByHandle(describe(video.hVirualVideo())["scenes"], m->hScene())["transition"];
    EXPECT_EQ(t["type"], "none");
    EXPECT_EQ(m->transitionModel(), nullptr);
}

TEST_F(ClipTranslation, CaptionClipSurvivesRemoveAndAddAgain) {
    // A subtitle clip read from a project: its stored pieces are taken over, their text drawn
    // again when a frame shows it (no picture file).
    auto m = clip(MaterialTypeSpeechSubtitle, "", 1, 0, 2.5);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    piece->setTextContent("Hello");
    piece->setTextColor(QColor(255, 255, 0));
    piece->setFontSize(300);
    piece->setRtShow(makeSlideRect(0.1f, 0.7f, 0.9f, 0.9f));
    piece->setMotion(2);
    // Pieces from a project come in through this separate list, and the add moves them into
    // subtitleArray, where the engine gives them their captions.
    m->setSubtitleDocArray(std::vector<ZVSubtitleBaseModelPtr>{piece});
    engine.addMaterialToVirualVideo(m);
    ASSERT_EQ(m->subtitleArray().size(), 1u);
    ASSERT_NE(piece->hCaption(), nullptr);
    EXPECT_TRUE(piece->filePath().isEmpty());
    EXPECT_GT(piece->aspectRatio(), 1.0) << "the picture's proportions are known before it is drawn";

    // Reads the piece's handle on every call, since removing and adding again gives the piece a
    // new caption.
    const auto captionOf = [&] { return findByHandle(describe(video.hVirualVideo())["captions"], piece->hCaption()); };
    Json c = captionOf();
    EXPECT_EQ(c["startUs"], 1000000);
    EXPECT_EQ(c["endUs"], 3500000);
    EXPECT_EQ(c["animation"], 2);
    EXPECT_EQ(c["animationUs"], 1000000) << "an animation without a length lasts 1 s";
    EXPECT_EQ(piece->nTimelineEnd(), 3500000);

    engine.removeMaterialOfVirualVideo();
    EXPECT_EQ(piece->hCaption(), nullptr);
    EXPECT_TRUE(describe(video.hVirualVideo())["captions"].empty());
    // The piece has to stay in subtitleArray for the second add. The count of one caption after
    // that add shows that the stored list is not taken over twice.
    ASSERT_EQ(m->subtitleArray().size(), 1u);

    engine.addMaterialToVirualVideo(m);
    ASSERT_NE(piece->hCaption(), nullptr);
    c = captionOf();
    // The caption's path starts with a marker instead of naming a file, which fits the empty
    // filePath seen above: the text is drawn when a frame needs it.
    EXPECT_EQ(c["path"].get<std::string>().rfind("zv_caption:", 0), 0u) << c["path"];
    EXPECT_EQ(describe(video.hVirualVideo())["captions"].size(), 1u);

    // And a real frame inside its time shows it over the picture beneath.
    ZVTrackMaterialEngine backdrop(&video);
    // The blue clip runs from 0 to 4 s, so it lies beneath both sampled moments, 0.5 s before the
    // caption starts and 2.0 s within it.
    backdrop.addMaterialToVirualVideo(clip(MaterialTypeVideo, "clip.mp4", 0, 0, 4));
    const std::string out = dir->file("caption_export.mp4");
    ASSERT_GE(rdVESetOutPath(video.hVirualVideo(), out.c_str()), 0);
    rdVESetVideoCodec(video.hVirualVideo(), "libx264");
    rdVESetFPS(video.hVirualVideo(), 10);
    rdVESetVideoBitrate(video.hVirualVideo(), 2000);
    // The output path, codec, frame rate and bitrate are set before the init, and the export below
    // runs after it.
    rdVEEditMediaInit(video.hVirualVideo());
    // Counts yellow pixels of the exported file inside the caption's box. A frame that cannot be
    // read counts as 0, which the check at 2.0 s then reports as a failure.
    const auto yellowInBox = [&](double seconds) {
        RDVE_SNAPSHOT snap = rdVEMediaSnapshotOpen(out.c_str());
        std::vector<uint8_t> bgra(320 * 180 * 4);
        const bool ok = snap && rdVEMediaSnapshotBGRA(snap, 1, int64_t(seconds * 1e6), 320, 180, bgra.data()) > 0;
        rdVEMediaSnapshotClose(snap);
        int count = 0;
        const SLIDE_RECT box = piece->rtShow();
        for (int y = int(box.top * 180); ok && y < int(box.bottom * 180); ++y) {
            for (int x = int(box.left * 320); x < int(box.right * 320); ++x) {
                const uint8_t* px = &bgra[(size_t(y) * 320 + x) * 4];
                // Pixels are stored as blue, green, red, alpha. Yellow needs high red and green
                // and low blue, so the blue clip fails on all three; the limits are loose because
                // the encoded video does not keep colours exactly.
                count += (px[2] > 160 && px[1] > 160 && px[0] < 110) ? 1 : 0;
            }
        }
        return count;
    };
    // Read right before the export, so that drawings made earlier for the preview do not count.
    const int64_t paintedBefore = rdVECaptionPaintings();
    ASSERT_EQ(rdVEEditMedia(video.hVirualVideo()), 1);
    EXPECT_GT(rdVECaptionPaintings(), paintedBefore) << "drawn as the export reached it";
    EXPECT_GT(yellowInBox(2.0), 20) << "the caption's text in a frame inside its time";
    EXPECT_EQ(yellowInBox(0.5), 0) << "nothing before the caption starts";

    // Re-timing moves the caption with the clip.
    m->setMediaOriginTime(4);
    engine.updateSceneTimeline(m, 4);
    c = captionOf();
    EXPECT_EQ(c["startUs"], 4000000);
    EXPECT_EQ(c["endUs"], 6500000);
}

// Ten thousand subtitles read from a project get their captions without a picture each: none is
// written to the caption folder, and only those a frame shows are drawn.
TEST_F(ClipTranslation, TenThousandSubtitlesOpenWithoutAPictureOfEach) {
    const QString folder = ZVFileManager::sharedManager().subtitlesImagePath();
    const auto pictures = [&] { return QDir(folder).entryList(QDir::Files).size(); };
    // Both counts are taken as a starting point, because the folder and the painting counter are
    // not reset for this test.
    const qsizetype picturesBefore = pictures();
    const int64_t paintedBefore = rdVECaptionPaintings();
    constexpr int kCount = 10000;
    std::vector<ZVTrackMaterialModelPtr> clips;
    for (int i = 0; i < kCount; ++i) {
        // The clips lie end to end, half a second each: the last one starts at 4999.5 s and ends
        // at 5000 s. Just the first covers the start of the timeline.
        auto m = clip(MaterialTypeSpeechSubtitle, "", 0.5 * i, 0, 0.5);
        auto piece = std::make_shared<ZVSubtitleTextModel>();
        piece->setTextContent(QStringLiteral("Line %1 of the talk").arg(i));
        piece->setFontSize(60);
        piece->setRtShow(makeSlideRect(0.1f, 0.8f, 0.9f, 0.9f));
        m->setSubtitleDocArray(std::vector<ZVSubtitleBaseModelPtr>{piece});
        engine.addMaterialToVirualVideo(m);
        // The engine moves on to the next clip each time, so the models are kept here for the
        // handle checks after the loop.
        clips.push_back(m);
    }
    for (int i : {0, kCount / 2, kCount - 1}) {
        ASSERT_EQ(clips[size_t(i)]->subtitleArray().size(), 1u);
        EXPECT_NE(clips[size_t(i)]->subtitleArray()[0]->hCaption(), nullptr) << i;
    }
    EXPECT_EQ(describe(video.hVirualVideo())["captions"].size(), size_t(kCount));
    EXPECT_EQ(pictures(), picturesBefore) << "caption pictures written at open";
    // Only what a frame of the preview showed (the first caption, at the playhead) is drawn.
    EXPECT_LE(rdVECaptionPaintings() - paintedBefore, 4) << "caption pictures drawn at open";
    // One engine added all the clips, so the captions are cleared in one go on the virtual video
    // instead of clip by clip.
    rdVEClearCaptions(video.hVirualVideo());
}

TEST_F(ClipTranslation, TextClipOfThisRunKeepsItsEditedPiecesWhenAddedAgain) {
    for (quint64 kind : {MaterialTypeText, MaterialTypeTitle}) {
        SCOPED_TRACE(kind);
        // The fixture creates no such template, so the pieces cannot be built from a file; they
        // have to come from the list the test fills.
        auto m = clip(kind, "template/none.json", 0, 0, 2);
        auto piece = std::make_shared<ZVSubtitleTextModel>();
        piece->setTextContent("Edited");
        piece->setFilePath(QString::fromStdString(dir->file("caption.png")));
        piece->setRtShow(makeSlideRect(0.2f, 0.2f, 0.8f, 0.4f));
        m->subtitleArrayRef().push_back(piece);
        engine.addMaterialToVirualVideo(m);
        ASSERT_NE(piece->hCaption(), nullptr);
        engine.removeMaterialOfVirualVideo();
        engine.addMaterialToVirualVideo(m);
        ASSERT_EQ(m->subtitleArray().size(), 1u);
        // Compares the pointers, so a new piece with the same text would fail: the edited object
        // itself has to survive.
        EXPECT_EQ(m->subtitleArray()[0], piece);
        EXPECT_NE(piece->hCaption(), nullptr);
        EXPECT_EQ(m->selectedSubtitle(), 0);
        EXPECT_EQ(m->hScene(), nullptr) << "a title lives in captions only";
        engine.removeMaterialOfVirualVideo();
    }
}

TEST_F(ClipTranslation, FailedCaptionGetsNoSetterCalls) {
    auto m = clip(MaterialTypeSubtitle, "", 0, 0, 2);
    auto piece = std::make_shared<ZVSubtitleTextModel>();
    // The fixture never creates this picture. Creating the caption is still tried, as the trace
    // shows, but it yields no handle, and the calls that would need one must be left out.
    piece->setFilePath(QString::fromStdString(dir->file("missing.png")));
    m->subtitleArrayRef().push_back(piece);
    rdVEDiagSetTrace(1);
    takeTrace();
    engine.addMaterialToVirualVideo(m);
    const auto calls = takeTrace();
    EXPECT_EQ(piece->hCaption(), nullptr);
    EXPECT_TRUE(traceHas(calls, "rdVECreateCaption"));
    EXPECT_FALSE(traceHas(calls, "rdVESetCaptionAnimation"));
    EXPECT_FALSE(traceHas(calls, "rdVEAddCaption"));
}

TEST(TextBoxFit, FollowsThePicturesProportions) {
    ZVSubtitleTextModel wide;
    wide.setRtShow(makeSlideRect(0.1f, 0.1f, 0.9f, 0.3f)); // 0.8 × 0.2 of a 16:9 frame
    wide.setAspectRatio(2.0);                              // picture twice as wide as high
    // Boxes are in fractions of the frame, so the picture's ratio is first divided by the frame's:
    // 2 / (16 / 9) = 1.125. A single line keeps its height of 0.2 and gets the width 0.2 × 1.125 =
    // 0.225, which moves the right edge to 0.325.
    ZVTrackMaterialEngine::fitTextBox(wide, 16.0 / 9.0);
    EXPECT_FLOAT_EQ(wide.rtShow().right, static_cast<float>(0.1f + 0.2f * (2.0 / (16.0 / 9.0))));
    EXPECT_FLOAT_EQ(wide.rtShow().bottom, 0.3f);

    ZVSubtitleTextModel twoLines;
    twoLines.setRtShow(makeSlideRect(0.1f, 0.1f, 0.9f, 0.3f));
    twoLines.setAspectRatio(2.0);
    // With more than one line the width is kept and the height follows: 0.8 / 1.125 is about
    // 0.711, so the bottom edge goes to about 0.811 while the right edge stays at 0.9.
    twoLines.setMultiLine(2);
    ZVTrackMaterialEngine::fitTextBox(twoLines, 16.0 / 9.0);
    EXPECT_FLOAT_EQ(twoLines.rtShow().right, 0.9f);
    EXPECT_FLOAT_EQ(twoLines.rtShow().bottom, static_cast<float>(0.1f + 0.8f / (2.0 / (16.0 / 9.0))));
}

// The argument is looked up as a resource name. A relative path, an absolute path and a name
// without a resource all give an empty result, so a caller has to expect an empty string.
TEST(MaskResource, OnlyNamesAResourceNeverAPath) {
    EXPECT_TRUE(ZVTrackMaterialEngine::maskResourcePath("../../etc/passwd").isEmpty());
    EXPECT_TRUE(ZVTrackMaterialEngine::maskResourcePath("/tmp/x").isEmpty());
    EXPECT_TRUE(ZVTrackMaterialEngine::maskResourcePath("no_such_mask").isEmpty());
}

} // namespace
