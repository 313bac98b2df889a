// Building the export's engine project from clip records: what each kind of clip becomes, with the
// engine's own description as the witness, and what is (not) written back into the records.
#include "data/ZVTrackMaterialEngine.h"
#include "export/ZVExportProject.h"
#include "export_test_support.h"
#include "support/engine_describe.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using zv::json::Json;

// Each test adds records to one engine project and reads back what the engine says it holds. Tests
// that need a fresh project destroy vv before making the next, so one is alive at a time and
// TearDown frees the last.
class ExportProject : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    RDVE_HANDLE vv = nullptr;
    // The three paths are references into the shared media set, which outlives each fixture, so
    // nothing is copied or generated per test.
    const std::string& video = zvtest::ExportMedia::shared().video;
    const std::string& picture = zvtest::ExportMedia::shared().picture;
    const std::string& tone = zvtest::ExportMedia::shared().tone;

    void SetUp() override {
        ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
        ASSERT_GE(rdVESetFrameSize(vv, 320, 180), 0);
    }
    void TearDown() override { rdVEVirtualVideoDestory(vv); }

    // Times are in seconds: start is the place on the timeline, while in and out mark the stretch
    // of the source that is used. With 4, 2 and 10 the clip sits at 4 s and uses 8 s of source.
    static ZVTrackMaterialModelPtr clip(quint64 kind, const std::string& path, double start, double in, double out) {
        return zvtest::exportClip(kind, path, start, in, out);
    }
    // Takes a new snapshot at each call, so it has to be called after the clip is added. The times
    // in it are in microseconds.
    Json describe() { return zvtest::describeVirtualVideo(vv); }
};

TEST_F(ExportProject, ADoubleSpeedClipIsTimedByItsSpeed) {
    auto m = clip(MaterialTypeVideo, video, 4, 2, 10);
    m->media()->setVideoSpeed(2);
    // Tracing is switched on and the text gathered so far is thrown away, so that what is taken
    // after the clip is added holds the calls of that step.
    rdVEDiagSetTrace(1);
    rdVEDiagFree(rdVEDiagTakeTrace());
    ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
    char* trace = rdVEDiagTakeTrace();
    rdVEDiagSetTrace(0);
    // The text is copied before it is freed, and a null trace becomes an empty string, which then
    // fails the search below instead of crashing.
    const std::string calls = trace ? trace : "";
    rdVEDiagFree(trace);
    // The scene is created with the unshortened length: 4 s plus 8 s of source ends at 12 s. The
    // speed of 2 then cuts this to 4 s, which is why the engine reports an end at 8 s below.
    EXPECT_NE(calls.find("rdVECreateScene 4000000 12000000"), std::string::npos) << calls;
    const Json d = describe();
    ASSERT_EQ(d["scenes"].size(), 1u) << d.dump();
    const Json& s = d["scenes"][0];
    EXPECT_EQ(s["kind"], "scene");
    EXPECT_EQ(s["startUs"], 4000000);
    EXPECT_EQ(s["endUs"], 8000000);
    const Json& media = s["media"][0];
    // The media's place is counted from the start of its scene, so it runs from 0 to 4 s although
    // the scene starts at 4 s. The cut is in source time and keeps the full 2 to 10 s.
    EXPECT_EQ(media["timeLine"], Json({0, 4000000}));
    EXPECT_EQ(media["cutTime"], Json({2000000, 10000000}));
    EXPECT_DOUBLE_EQ(media["speed"].get<double>(), 2.0);
    // The record is shared with the editor's timeline, so handles made for the export project must
    // not be stored in it. They would point into a project that goes away with the export.
    EXPECT_EQ(m->media()->hMedia(), nullptr) << "the record keeps the timeline's handles";
    EXPECT_EQ(m->hScene(), nullptr);
}

// The cases fix the byte order: red lands in bits 8 to 15, blue in bits 24 to 31, and the lowest
// byte stays zero. Half-transparent blue still gives 0xFF000000, so the alpha value is dropped
// altogether.
TEST_F(ExportProject, BackgroundColoursArePackedWithoutAlpha) {
    struct Case {
        QColor colour;
        uint32_t packed;
    };
    for (const Case& c : {Case{QColor::fromRgbF(1, 0, 0), 0xFF00u}, Case{QColor::fromRgbF(1, 1, 1), 0xFFFFFF00u},
                          Case{QColor::fromRgbF(0, 0, 1, 0.5), 0xFF000000u}}) {
        EXPECT_EQ(ZVTrackMaterialEngine::packedBackgroundColor(c.colour), c.packed) << c.colour.name().toStdString();
    }
    auto m = clip(MaterialTypeVideo, video, 0, 0, 2);
    m->media()->setBackgroundColor(QColor::fromRgbF(1, 1, 1));
    ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
    // The same white is sent through a whole clip, so that the packing helper and the value the
    // engine receives are known to agree.
    EXPECT_EQ(describe()["scenes"][0]["media"][0]["bkColor"].get<uint32_t>(), 0xFFFFFF00u);
}

// The path's ending decides the kind: .png is a grey image, .json and .frag are shaders. A length
// of 0 means that none was set and becomes 1 s, while other lengths are taken as they are.
TEST_F(ExportProject, TransitionsTakeTheirLengthAndKindFromTheRecord) {
    struct Case {
        const char* file;
        double seconds;
        const char* type;
        int64_t us;
    };
    const std::string shader = zvtest::sourceResources() + "/transitions/dissolve/config.json";
    const Case cases[] = {{"wipe.png", 0.5, "grayImage", 500000},
                          {"wipe.png", 0, "grayImage", 1000000},
                          {"config.json", 0.5, "shader", 500000},
                          {"x.frag", 2, "shader", 2000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.seconds));
        // Each case gets a project of its own, so scenes[0] is the scene just added and not one
        // left by the case before.
        rdVEVirtualVideoDestory(vv);
        vv = rdVEVirtualVideoCreate();
        auto m = clip(MaterialTypeVideo, video, 0, 0, 3);
        // Only config.json stands for a real file, taken from the source resources. The other
        // names are paths in the empty temporary folder, so their kind has to come from the name.
        auto t = clip(MaterialTypeTransition, std::string(c.file) == "config.json" ? shader : dir.file(c.file), 0, 0,
                      c.seconds);
        // The transition hangs on the clip it belongs to and is not added to the project by
        // itself, so adding the clip has to bring it along.
        m->setTransitionModel(t);
        ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
        const Json tr = describe()["scenes"][0]["transition"];
        EXPECT_EQ(tr["type"], c.type) << tr.dump();
        EXPECT_EQ(tr["durationUs"], c.us);
        EXPECT_EQ(tr["mode"], 3);
    }
}

TEST_F(ExportProject, CaptionsAnimateForOneSecondUnlessTold) {
    auto m = clip(MaterialTypeSubtitle, "", 1, 0, 3);
    struct Case {
        int motion;
        double time;
        int64_t us;
    };
    // Motion 2 without a time gets the default of 1 s, motion 0 means no animation and keeps 0,
    // and motion 3 with 0.25 s becomes 250000 microseconds. The default therefore applies only
    // where there is a motion.
    const Case cases[] = {{2, 0, 1000000}, {0, 0, 0}, {3, 0.25, 250000}};
    // The pieces are kept so that their handles can be checked once the export project has used
    // them.
    std::vector<ZVSubtitleBaseModelPtr> pieces;
    for (const Case& c : cases) {
        auto p = std::make_shared<ZVSubtitleBaseModel>();
        p->setFilePath(QString::fromStdString(picture));
        p->setRtShow(makeSlideRect(0.1f, 0.7f, 0.9f, 0.9f));
        p->setMotion(c.motion);
        p->setMotionTime(c.time);
        p->setAngle(30.7);
        pieces.push_back(p);
    }
    m->setSubtitleArray(pieces);
    ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
    const Json caps = describe()["captions"];
    ASSERT_EQ(caps.size(), 3u) << caps.dump();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(caps[i]["animation"], cases[i].motion);
        EXPECT_EQ(caps[i]["animationUs"], cases[i].us);
        // All pieces take their time from the clip: it starts at 1 s and uses 3 s, so each caption
        // runs from 1 s to 4 s.
        EXPECT_EQ(caps[i]["startUs"], 1000000);
        EXPECT_EQ(caps[i]["endUs"], 4000000);
        // 30.7 degrees arrives as 30: the fraction is cut off, not rounded.
        EXPECT_EQ(caps[i]["angle"], 30);
        EXPECT_EQ(caps[i]["status"], 1);
    }
    for (const auto& p : pieces) {
        EXPECT_EQ(p->hCaption(), nullptr);
    }
}

// Text is drawn at the export's frame size when the export shows it, from no picture file.
TEST_F(ExportProject, TextIsRenderedAtTheExportFrameSize) {
    auto m = clip(MaterialTypeText, "", 0, 0, 2);
    auto text = std::make_shared<ZVSubtitleTextModel>();
    text->setTextContent("Hello");
    text->setFontSize(40);
    text->setRtShow(makeSlideRect(0.2f, 0.4f, 0.8f, 0.6f));
    m->setSubtitleArray({text});
    // The painted caption's picture size, from its "zv_caption:<width>:<height>:<key>".
    const auto pictureWidth = [&] {
        const Json caps = describe()["captions"];
        // Gives -1 unless there is exactly one caption and its path holds both sizes, so a missing
        // or differently drawn caption fails the greater-than-zero checks below.
        int w = 0, h = 0;
        return caps.size() == 1 && std::sscanf(caps[0].value("path", std::string()).c_str(), "zv_caption:%d:%d:", &w,
                                               &h) == 2
                   ? w
                   : -1;
    };
    ZVExportProject(vv, true, QSize(1280, 720)).addMaterialToVirualVideo(m);
    const int big = pictureWidth();
    EXPECT_GT(big, 0) << describe()["captions"].dump();
    EXPECT_TRUE(text->filePath().isEmpty()) << "the export wrote a picture";
    // the same piece for a smaller frame draws a smaller picture
    rdVEVirtualVideoDestory(vv);
    vv = rdVEVirtualVideoCreate();
    ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
    const int small = pictureWidth();
    // This check has to stand beside the next one: a failed read gives -1, which would also count
    // as less than the big picture.
    EXPECT_GT(small, 0);
    EXPECT_LT(small, big);
}

// The same five clips go through both kinds of export. With video they give three scenes, one
// caption and one audio media. Without it the text, the filter and the overlay drop out, and the
// video clip keeps its scene for the sound it carries.
TEST_F(ExportProject, AnAudioOnlyExportKeepsOnlySound) {
    auto text = clip(MaterialTypeText, "", 0, 0, 2);
    auto piece = std::make_shared<ZVSubtitleBaseModel>();
    piece->setFilePath(QString::fromStdString(picture));
    text->setSubtitleArray({piece});
    const std::vector<ZVTrackMaterialModelPtr> clips = {
        clip(MaterialTypeVideo, video, 0, 0, 2), text, clip(MaterialTypeFilter, picture, 0, 0, 2),
        clip(MaterialTypeOverlay, picture, 0, 0, 2), clip(MaterialTypeMusic, tone, 0, 1, 3)};
    for (bool hasVideo : {false, true}) {
        SCOPED_TRACE(hasVideo);
        rdVEVirtualVideoDestory(vv);
        vv = rdVEVirtualVideoCreate();
        ZVExportProject project(vv, hasVideo, QSize(320, 180));
        for (const auto& c : clips) {
            project.addMaterialToVirualVideo(c);
        }
        const Json d = describe();
        EXPECT_EQ(d["scenes"].size(), hasVideo ? 3u : 1u) << d.dump();
        EXPECT_EQ(d["scenes"][0]["kind"], "scene");
        EXPECT_EQ(d["captions"].size(), hasVideo ? 1u : 0u);
        ASSERT_EQ(d["audioMedias"].size(), 1u);
        // The music's source range is 1 to 3 s, so its cut starts at 1000000 whether or not there
        // is video.
        EXPECT_EQ(d["audioMedias"][0]["cutInUs"], 1000000);
    }
}

// Being marked as reversed is not enough: while no reversed file exists, the path is empty and the
// original is used. Both the whole-timeline and the per-clip builder have to make this choice
// alike.
TEST_F(ExportProject, AReversedClipUsesItsReversedFileOnceMade) {
    const std::string reversed = dir.file("reversed.mp4");
    zvtest::VideoSpec spec;
    spec.color = "green";
    spec.seconds = 1;
    spec.width = 64;
    spec.height = 36;
    ASSERT_TRUE(zvtest::makeColorVideo(reversed, spec));
    struct Case {
        std::string reversePath;
        std::string used;
    };
    for (const Case& c : {Case{reversed, reversed}, Case{"", video}}) {
        rdVEVirtualVideoDestory(vv);
        vv = rdVEVirtualVideoCreate();
        auto m = clip(MaterialTypeVideo, video, 0, 0, 2);
        m->media()->setIsReverse(true);
        m->media()->setReversePath(QString::fromStdString(c.reversePath));
        ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
        EXPECT_EQ(describe()["scenes"][0]["media"][0]["path"], c.used);
        // per clip as well
        RDVE_HANDLE part = rdVEVirtualVideoCreate();
        // The per-clip builder is a static function that works on a project given to it. The test
        // makes that project, so the test also destroys it.
        ASSERT_TRUE(ZVExportProject::addpartExportMaterial(m, part));
        EXPECT_EQ(zvtest::describeVirtualVideo(part)["scenes"][0]["media"][0]["path"], c.used);
        rdVEVirtualVideoDestory(part);
    }
}

// A per-clip file keeps the clip's timing and sound but not its look on the timeline. The clip is
// given a value of each sort first, so that a setting that slips through shows up as a difference
// from the default.
TEST_F(ExportProject, APerClipSceneIsFullFrameFromZeroWithoutTheClipsLooks) {
    auto m = clip(MaterialTypePIPVideo, video, 5, 2, 10);
    VEMedia& media = *m->media();
    media.setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
    media.setVideoSpeed(2);
    media.setVideoRotate(90);
    media.setContrast(40);
    media.setOriginClipRect(makeSlideRect(0.1f, 0.1f, 0.9f, 0.9f));
    media.setAudioFactor(0.5f);
    auto zoom = std::make_shared<VEZoomModel>();
    zoom->setOriginRtZoom(makeSlideRect(0, 0, 0.5f, 0.5f));
    zoom->setDurationTime(1);
    media.setZoomModelArray({zoom});
    ASSERT_TRUE(ZVExportProject::addpartExportMaterial(m, vv));
    const Json s = describe()["scenes"][0];
    EXPECT_EQ(s["kind"], "scene") << "a main-track scene even for picture-in-picture";
    EXPECT_EQ(s["startUs"], 0);
    // The clip's place at 5 s is ignored and it starts at 0. Its 8 s of source at double speed
    // last 4 s.
    EXPECT_EQ(s["endUs"], 4000000);
    const Json& md = s["media"][0];
    EXPECT_EQ(md["showRect"], Json({0, 0, 1, 1}));
    EXPECT_EQ(md["clipRect"], Json({0, 0, 1, 1}));
    EXPECT_EQ(md["angle"], 0);
    EXPECT_EQ(md["colour"]["contrast"], 0);
    EXPECT_TRUE(md["zooms"].empty());
    EXPECT_NEAR(md["audio"]["factor"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(md["cutTime"], Json({2000000, 10000000}));
    EXPECT_DOUBLE_EQ(md["speed"].get<double>(), 2.0);
    // the whole-timeline export keeps them, and writes no region handle into the record
    rdVEVirtualVideoDestory(vv);
    vv = rdVEVirtualVideoCreate();
    ZVExportProject(vv, true, QSize(320, 180)).addMaterialToVirualVideo(m);
    const Json whole = describe()["scenes"][0];
    EXPECT_EQ(whole["kind"], "pipScene");
    EXPECT_EQ(whole["media"][0]["angle"], 90);
    EXPECT_EQ(whole["media"][0]["zooms"].size(), 1u);
    // The engine now holds a zoom region, as the count above shows, yet its handle is not stored
    // in the zoom record, which belongs to the timeline.
    EXPECT_EQ(zoom->hZoom(), nullptr);
    // The clip region in the record still equals the original one after both exports, so neither
    // of them wrote a changed region back.
    EXPECT_TRUE(media.clipRect() == media.originClipRect());
    // kinds without a scene are refused per clip
    EXPECT_FALSE(ZVExportProject::addpartExportMaterial(clip(MaterialTypeMusic, tone, 0, 0, 2), vv));
}

} // namespace
