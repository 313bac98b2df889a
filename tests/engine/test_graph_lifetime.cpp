// Graph lifetime: every graph the engine builds (per export, per preview refresh) is released with
// its tractor, so decoders, filters and their open files do not pile up while the user edits.
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_view.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <mlt++/Mlt.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

// Holds one reference to every producer and filter MLT's factory makes while it lives; whatever
// holds more than that later is still owned by someone. Transitions are not held (a transition
// holds the tracks it mixes, so holding it would keep the graph): one that outlives its tractor
// keeps that graph's producers, which then show here.
class ServiceWatch {
public:
    ServiceWatch() {
        for (const char* ev : {"producer-create-done", "filter-create-done"})
            mlt_events_listen(mlt_factory_event_object(), this, ev, &ServiceWatch::onCreated);
    }
    ~ServiceWatch() {
        mlt_events_disconnect(mlt_factory_event_object(), this);
        for (auto& [p, w] : seen)
            for (int i = 0; i < w.refs; ++i)
                mlt_properties_close(p); // the last reference closes through the service's own close
    }
    size_t count() const { return seen.size(); }
    // Names of the services someone else still holds.
    std::vector<std::string> alive() const {
        std::vector<std::string> out;
        for (const auto& [p, w] : seen)
            // MLT 7.12's loader never lets go of the normalisers it attaches (a bare producer made
            // and closed outside the engine leaks them too): not the engine's to release
            // a service another one owns ("_zv_owned": zv_video's sound) goes with its owner, which
            // is checked itself
            if (mlt_properties_ref_count(p) > w.refs && !mlt_properties_get_int(p, "_loader") &&
                !mlt_properties_get_int(p, "_zv_owned"))
                out.push_back(w.name + "(" +
                              (mlt_properties_get(p, "resource") ? mlt_properties_get(p, "resource") : "") + ")");
        return out;
    }

private:
    struct Watched {
        std::string name;
        int refs = 0;
    };
    std::map<mlt_properties, Watched> seen;

    static void onCreated(mlt_properties, void* self, mlt_event_data data) {
        auto* d = static_cast<mlt_factory_event_data*>(mlt_event_data_to_object(data));
        // MLT 7.12 passes the address of its pointer to the new service
        if (!d || !d->service || !*static_cast<void**>(d->service))
            return;
        auto p = static_cast<mlt_properties>(*static_cast<void**>(d->service));
        mlt_properties_inc_ref(p);
        Watched& w = static_cast<ServiceWatch*>(self)->seen[p];
        w.name = d->name ? d->name : "?";
        ++w.refs;
    }
};

// The view is a count of the pictures it was handed (from the preview's thread).
using FrameCount = std::atomic<int>;
void* makeView(void*) {
    return new FrameCount(0);
}
void sink(void* view, const uint8_t*, int32_t, int32_t, int32_t, int64_t) {
    ++*static_cast<FrameCount*>(view);
}

class GraphLifetime : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    std::string clip, tone, grey, png;

    void SetUp() override {
        clip = dir.file("clip.mp4");
        zvtest::VideoSpec s;
        s.seconds = 1;
        s.width = 160;
        s.height = 120;
        s.toneHz = 440;
        ASSERT_TRUE(zvtest::makeColorVideo(clip, s));
        tone = dir.file("tone.wav");
        ASSERT_TRUE(zvtest::makeTone(tone, 660, 1));
        grey = dir.file("wipe.png");
        ASSERT_TRUE(zvtest::makeColorImage(grey, "gray", 160, 120));
        png = dir.file("caption.png");
        ASSERT_TRUE(zvtest::makeColorImage(png, "yellow", 40, 20));
    }

    // A vv whose graph has every kind of part: a black gap, a composited scene (colour background,
    // two media), a wipe into a plain full-frame scene, a caption and an audio track.
    RDVE_HANDLE makeVV() {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
        EXPECT_GE(rdVESetFrameSize(vv, 160, 120), 0);
        RDVE_SCENE a = rdVECreateScene(200000, 600000);
        RDVE_MEDIA m1 = rdVESceneAddMedia(a, clip.c_str());
        RDVE_MEDIA m2 = rdVESceneAddMedia(a, clip.c_str());
        EXPECT_NE(m1, nullptr);
        EXPECT_NE(m2, nullptr);
        rdVESetMediaShowRect(m2, SLIDE_RECT{0.5f, 0.5f, 1, 1});
        EXPECT_GE(rdVEAddScene(vv, a), 0);
        RDVE_SCENE b = rdVECreateScene(600000, 1000000);
        EXPECT_NE(rdVESceneAddMedia(b, clip.c_str()), nullptr);
        EXPECT_GE(rdVEAddScene(vv, b), 0);
        EXPECT_GE(rdVESetSceneTransitionWithGrayImage(vv, a, grey.c_str(), 200000), 0);
        RDVE_CAPTION c = rdVECreateCaption(vv, png.c_str(), 0, 800000, SLIDE_RECT{0.1f, 0.1f, 0.4f, 0.3f});
        EXPECT_NE(c, nullptr);
        EXPECT_GE(rdVEAddCaption(vv, 0, c), 0);
        EXPECT_NE(rdVEAddAudioMedia(vv, tone.c_str(), 0, 1000000, 0, 1000000, 1.0), nullptr);
        return vv;
    }

    static std::string join(const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v)
            s += x + " ";
        return s;
    }
};

TEST_F(GraphLifetime, ExportReleasesEveryServiceItBuilt) {
    RDVE_HANDLE vv = makeVV();
    std::string out = dir.file("out.mp4");
    ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVESetAudioCodec(vv, "aac");
    ServiceWatch watch;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(rdVEEditMediaInit(vv), 1);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        ASSERT_EQ(rdVEEditStop(vv), 1); // releases the export's graph
    }
    zvtest::FileInfo fi = zvtest::readFileInfo(out);
    EXPECT_TRUE(fi.hasVideo && fi.hasAudio);
    EXPECT_NEAR(fi.videoDuration, 1.0, 0.1);
    EXPECT_GT(watch.count(), 10u) << "the graph was built through the factory";
    EXPECT_EQ(join(watch.alive()), "");
    rdVEVirtualVideoDestory(vv);
}

TEST_F(GraphLifetime, PreviewRefreshesReleaseTheGraphsTheyReplace) {
    rdVESetViewFactory(&makeView, &sink, nullptr);
    RDVE_HANDLE vv = makeVV();
    ServiceWatch watch;
    ASSERT_GE(rdVEPreviewInit(vv), 0);
    auto* frames = static_cast<FrameCount*>(rdVEGetPreview(vv));
    ASSERT_NE(frames, nullptr);
    // the worker builds and lets go of graphs on its own thread: wait for it to settle
    auto settle = [&](size_t limit) {
        std::vector<std::string> left = watch.alive();
        for (int i = 0; i < 300 && left.size() > limit; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            left = watch.alive();
        }
        return left;
    };
    auto refresh = [&](int i) {
        int before = frames->load();
        rdVEPreviewSeek(vv, 100000 * i);
        rdVEPreviewRefresh(vv);
        for (int k = 0; k < 500 && *frames == before; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(*frames, before) << "the preview drew after refresh " << i;
    };
    refresh(0);
    size_t oneGraph = watch.alive().size();
    EXPECT_GT(oneGraph, 5u) << "the shown graph is held";
    for (int i = 1; i < 6; ++i)
        refresh(i);
    EXPECT_LE(settle(oneGraph).size(), oneGraph) << join(watch.alive());
    rdVEVirtualVideoDestory(vv);
    rdVEViewDetach(frames);
    delete frames;
    EXPECT_EQ(join(settle(0)), "");
}

} // namespace
