// Sound and picture in step while the preview plays. SDL's "disk" driver stands in for a sound
// card: it writes what it plays to a file at the pace a device would, so the moment a stretch of
// sound is played is the moment its bytes reach the file. The clip turns from black to white and
// from silence to a tone at the same instant; the test compares when the view gets the white
// picture with when the tone is played.
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_view.h"
#include "support/engine_clips.h"
#include "support/test_paths.h"
#include "vv_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int W = 160, H = 120, Rate = 48000;

struct FlashView {
    std::mutex m;
    Clock::time_point whiteAt{}; // when the first white picture arrived
    int64_t whitePts = 0;        // and which one it was
    bool white = false;
};

void* makeView(void*) {
    return new FlashView;
}
void sink(void* view, const uint8_t* rgba, int32_t w, int32_t h, int32_t stride, int64_t pts) {
    auto* v = static_cast<FlashView*>(view);
    const uint8_t* p = rgba + size_t(h / 2) * stride + size_t(w / 2) * 4;
    std::lock_guard<std::mutex> lk(v->m);
    if (!v->white && p[0] > 128) {
        v->white = true;
        v->whiteAt = Clock::now();
        v->whitePts = pts;
    }
}

int32_t onFinish(void* ctx, void*) {
    static_cast<std::atomic<bool>*>(ctx)->store(true);
    return 1;
}

// A 3-s timeline of `clip` with its preview, reporting the end of playback in `finished`.
void previewOf(const std::string& clip, std::atomic<bool>& finished, RDVE_HANDLE& vv, FlashView*& view) {
    vv = rdVEVirtualVideoCreate();
    ASSERT_NE(vv, nullptr);
    rdVESetFrameSize(vv, W, H);
    rdVESetDisplayRatio(vv, float(W) / H);
    ASSERT_NE(zvtest::addFullFrameClip(vv, clip, 0, 3'000'000), nullptr);
    ASSERT_GE(rdVEPreviewInit(vv), 0);
    view = static_cast<FlashView*>(rdVEGetPreview(vv));
    ASSERT_NE(view, nullptr);
    rdVESetPreviewPlayFinishCallback(vv, &onFinish, &finished);
}

TEST(PreviewSync, TheToneIsHeardWhenTheFlashIsSeen) {
    zvtest::TempDir dir;
    std::string played = dir.file("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    rdVESetViewFactory(&makeView, &sink, nullptr);

    // black and silent for 2 s, then white with a 1-kHz tone (B-frames, GOPs of 25)
    std::string clip = dir.file("flash.mov");
    char video[160], audio[160];
    std::snprintf(video, sizeof video, "color=c=black:s=%dx%d:r=25:d=3,geq=lum='if(gte(N,50),235,16)':cb=128:cr=128", W,
                  H);
    std::snprintf(audio, sizeof audio,
                  "aevalsrc='if(gte(t,2),0.5*sin(2*PI*1000*t),0)|if(gte(t,2),0.5*sin(2*PI*1000*t),0)':s=%d:d=3", Rate);
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio,           //
                                   "-c:v", "libx264", "-bf", "3", "-g", "25", "-qp", "1",            //
                                   "-x264-params", "b-adapt=0", "-pix_fmt", "yuv420p",               //
                                   "-c:a", "pcm_s16le", clip}));

    // reordered pictures in a container that seeks exactly: the clip's producer runs with its own
    // speed set to skip MLT's seek pre-roll, which must not silence the sound
    zv::engine::SourceInfo info;
    ASSERT_TRUE(zv::engine::openSource(clip, info));
    ASSERT_TRUE(zv::engine::keyframeSeekExact(info));

    std::atomic<bool> finished{false};
    RDVE_HANDLE vv = nullptr;
    FlashView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(previewOf(clip, finished, vv, view));

    // when each stretch of sound was played: the file's size over time
    std::vector<std::pair<Clock::time_point, off_t>> growth;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        off_t last = -1;
        while (watching.load()) {
            struct stat st;
            if (stat(played.c_str(), &st) == 0 && st.st_size != last) {
                last = st.st_size;
                growth.emplace_back(Clock::now(), last);
            }
            std::this_thread::sleep_for(500us);
        }
    });
    rdVEPreview(vv);
    auto end = Clock::now() + 10s;
    while (!finished.load() && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms); // the tail of the sound reaches the file
    rdVEPreviewStop(vv);
    watching = false;
    watcher.join();
    ASSERT_TRUE(finished.load()) << "played to the end";

    Clock::time_point whiteAt;
    {
        std::lock_guard<std::mutex> lk(view->m);
        ASSERT_TRUE(view->white) << "the white picture reached the view";
        // a player may skip a late picture: the one shown stands for the picture clock at its time
        ASSERT_GE(view->whitePts, 2'000'000);
        ASSERT_LT(view->whitePts, 2'200'000);
        whiteAt = view->whiteAt - std::chrono::microseconds(view->whitePts - 2'000'000);
    }
    // the first loud sample (stereo 16-bit at 48 kHz)
    std::ifstream in(played, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    auto loud = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(int(s)) > 4000; });
    ASSERT_NE(loud, samples.end()) << "the tone was played";
    off_t onset = off_t(loud - samples.begin()) * 2;
    // the write that carried the onset, and where in it the onset lies
    auto carrier = std::find_if(growth.begin(), growth.end(), [&](const auto& g) { return g.second > onset; });
    ASSERT_NE(carrier, growth.end());
    off_t chunkStart = carrier == growth.begin() ? 0 : std::prev(carrier)->second;
    auto toneAt = carrier->first + std::chrono::microseconds(int64_t((onset - chunkStart) / 4) * 1'000'000 / Rate);
    double lagMs = std::chrono::duration<double, std::milli>(whiteAt - toneAt).count();
    // what viewers notice: sound more than 45 ms ahead of the picture, or 125 ms behind it
    EXPECT_GT(lagMs, -125.0) << "the picture comes " << -lagMs << " ms before the sound";
    EXPECT_LT(lagMs, 45.0) << "the picture comes " << lagMs << " ms after the sound";
    std::printf("picture minus sound: %.1f ms\n", lagMs);

    rdVEVirtualVideoDestory(vv);
    rdVEViewDetach(view);
    delete view;
}

// A sound device that takes its sound slower than real time (SDL's disk driver made to wait 100 ms
// between writes) must not slow the pictures down: they keep the clock, and the device gets less
// sound instead.
TEST(PreviewSync, PicturesKeepTheClockWhenTheSoundDeviceLags) {
    zvtest::TempDir dir;
    std::string played = dir.file("slow.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "100", 1); // slower than real time for any buffer up to 4096 samples
    rdVESetViewFactory(&makeView, &sink, nullptr);

    zvtest::IndexedSpec spec;
    spec.frames = 75; // 3 s at 25 fps, with a tone
    spec.audio = "sin(2*PI*440*t):s=48000:c=stereo:d=3";
    std::string clip = dir.file("clip.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));

    std::atomic<bool> finished{false};
    RDVE_HANDLE vv = nullptr;
    FlashView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(previewOf(clip, finished, vv, view));

    auto t0 = Clock::now();
    rdVEPreview(vv);
    while (!finished.load() && Clock::now() < t0 + 10s)
        std::this_thread::sleep_for(5ms);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    int64_t shown = 0, dropped = 0;
    rdVEPreviewStats(vv, &shown, &dropped);
    rdVEPreviewStop(vv);
    ASSERT_TRUE(finished.load()) << "played to the end";
    // paced by this device, 3 s would take several times as long
    EXPECT_LT(wall, 4.0) << "3 s of timeline took " << wall << " s";
    EXPECT_GE(shown, 70) << dropped << " skipped";
    struct stat st {};
    ASSERT_EQ(stat(played.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0) << "the sound still went to the device";
    std::printf("sound written: %.2f s in %.2f s\n", double(st.st_size) / (Rate * 4), wall);

    unsetenv("SDL_DISKAUDIODELAY");
    rdVEVirtualVideoDestory(vv);
    rdVEViewDetach(view);
    delete view;
}

} // namespace
