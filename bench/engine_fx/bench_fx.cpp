// Per-frame cost of each effect family at its panel's middle value on a 1280x720 picture,
// measured through MLT (producer -> effect -> get_image), minus nothing: the "none" case is
// the cost of the producer alone. 30 fps needs 33 ms per frame per core.
//
//   taskset -c 0,1 build/bench/engine_fx/engine_fx_bench
#include "effects/fx_audio.h"
#include "effects/fx_beauty.h"
#include "effects/fx_blend.h"
#include "effects/fx_transitions.h"
#include "engine_init.h"

#include <benchmark/benchmark.h>
#include <mlt++/Mlt.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the video effects per 1280x720 picture and the audio effects per 1600-sample block. The
// filter cases go through runFilter, which attaches one service to a still-picture producer and
// pulls frames from it. They share one Env, built on first use, that holds the profile and the
// paths of the generated input files. The transition, blend, face detection and audio cases call
// zvfx directly on plain buffers. Setup stays ahead of each benchmark loop, so only the work
// inside the loop is timed.
constexpr int W = 1280, H = 720;

// The profile is held by pointer so that it is built in the constructor body, after ensureInit has
// run; a plain member would be constructed before it.
struct Env {
    std::unique_ptr<Mlt::Profile> profile;
    std::string picture, mask, look;
    Env() {
        zv::engine::ensureInit();
        profile = std::make_unique<Mlt::Profile>();
        profile->set_width(W);
        profile->set_height(H);
        profile->set_frame_rate(30, 1);
        profile->set_sample_aspect(1, 1);
        // 1280:720 equals 16:9 with square pixels, so these settings agree with each other, and
        // the test picture has the profile's exact size.
        profile->set_display_aspect(16, 9);
        profile->set_progressive(1);
        const std::string dir = "/tmp/zv_fx_bench";
        std::system(("mkdir -p " + dir).c_str());
        picture = dir + "/picture.ppm";
        mask = dir + "/mask.ppm";
        look = dir + "/look.json";
        FILE* f = std::fopen(picture.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // skin-toned ellipse on a textured background
                const float nx = (x - W / 2.f) / 180.f, ny = (y - H / 2.f) / 240.f;
                unsigned char p[3];
                // The ellipse is centred at (640, 360) with half-axes 180 and 240, so it spans x
                // 460 to 820 and y 120 to 600. The face_rect in BM_BeautyEffectsOnAFace relies on
                // this position.
                if (nx * nx + ny * ny < 1) {
                    p[0] = 200;
                    p[1] = 150;
                    p[2] = 120;
                } else {
                    p[0] = (unsigned char)(x * 255 / W);
                    p[1] = (unsigned char)(y * 255 / H);
                    // Blue alternates between 60 and 180 in 8-pixel squares: at x = 8, y = 0 the
                    // sum is 1, which gives 180. This puts hard edges over the smooth red and
                    // green ramps.
                    p[2] = (unsigned char)(((x / 8 + y / 8) & 1) * 120 + 60);
                }
                std::fwrite(p, 1, 3, f);
            }
        // Closing flushes the buffered pixels, which must be on disk before a producer opens the
        // file.
        std::fclose(f);
        f = std::fopen(mask.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", 320, 180);
        for (int i = 0; i < 320 * 180; ++i) {
            // Rows are 320 wide, so i % 320 is the column: the left half is black and the right
            // half white.
            const unsigned char v = (unsigned char)(i % 320 < 160 ? 0 : 255), p[3] = {v, v, v};
            std::fwrite(p, 1, 3, f);
        }
        std::fclose(f);
        // The temporary stream is destroyed at the end of this statement, which closes and flushes
        // the file.
        std::ofstream(look) << R"({"contrast":30,"saturation":-20,"whitebalance":25,"vignette":40})";
    }
};

Env& env() {
    // Built once, on the first call, so the files are written once per run. runFilter makes that
    // call before its timed loop.
    static Env e;
    return e;
}

// A null service measures the producer alone; setup is then not called and may be empty. Otherwise
// setup sets the filter's properties before it is attached.
void runFilter(benchmark::State& state, const char* service, const std::function<void(Mlt::Filter&)>& setup) {
    Env& e = env();
    Mlt::Producer prod(*e.profile, e.picture.c_str());
    std::unique_ptr<Mlt::Filter> filter;
    if (service) {
        filter = std::make_unique<Mlt::Filter>(*e.profile, service);
        if (!filter->is_valid()) {
            state.SkipWithError("service missing");
            // Returning here keeps the loop from running after the error, as the benchmark library
            // requires.
            return;
        }
        setup(*filter);
        prod.attach(*filter);
    }
    int pos = 0;
    for (auto _ : state) {
        // Positions cycle through 0 to 99, so a long run stays within the first 100 frames.
        prod.seek(pos++ % 100);
        std::unique_ptr<Mlt::Frame> f(prod.get_frame());
        // The compositor asks for YUV 4:2:2 or RGBA; RGBA is the dearer for the YUV colour path.
        mlt_image_format fmt = mlt_image_rgba;
        // get_image takes the format and size by reference and may change them, so they are set
        // afresh for each frame.
        int w = W, h = H;
        // MLT does the filter work here, when the image is asked for, not in get_frame.
        benchmark::DoNotOptimize(f->get_image(fmt, w, h, 0));
    }
    // The rate is iterations divided by CPU time, as no case here selects real time: 10 ms per
    // frame shows as 100.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_None(benchmark::State& s) {
    runFilter(s, nullptr, {});
}
void BM_Colour(benchmark::State& s) {
    runFilter(s, "zv_colour", [](Mlt::Filter& f) {
        f.set("contrast", 50);
        f.set("saturation", 50);
        f.set("brightness", 50);
        f.set("whitebalance", 50);
        f.set("sharpen", 50);
        f.set("vignette", 50);
    });
}
void BM_Regions(benchmark::State& s) {
    runFilter(s, "zv_regions", [](Mlt::Filter& f) {
        f.set("mosaic", "0.1,0.1,0.4,0.4;0.6,0.6,0.9,0.9");
        f.set("delogo", "0.7,0.05,0.95,0.2");
        f.set("zoom", "0,100000000,0.25,0.25,0.75,0.75");
    });
}
void BM_ChromaKey(benchmark::State& s) {
    runFilter(s, "zv_chromakey", [](Mlt::Filter& f) {
        f.set("g", 255);
        f.set("lower", 50);
        f.set("edge", 50);
    });
}
void BM_Mask(benchmark::State& s) {
    runFilter(s, "zv_mask", [](Mlt::Filter& f) { f.set("resource", env().mask.c_str()); });
}
void BM_Look(benchmark::State& s) {
    runFilter(s, "zv_look", [](Mlt::Filter& f) { f.set("resource", env().look.c_str()); });
}
void BM_BlurFill(benchmark::State& s) {
    runFilter(s, "zv_blurfill", [](Mlt::Filter&) {});
}
void BM_Beauty(benchmark::State& s) {
    // The model is loaded and waited for before runFilter starts, which keeps the loading out of
    // the timing.
    zvfx::faceModelInit("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    zvfx::faceModelWait(60000);
    runFilter(s, "zv_beauty", [](Mlt::Filter& f) {
        f.set("blur", 50);
        f.set("bright", 50);
        f.set("tone", 50);
        f.set("thin", 50);
        f.set("eye", 50);
    });
}
void BM_BeautyEffectsOnAFace(benchmark::State& s) {
    // The effect kernels on a known face (detection replaced by a fixed box).
    zvfx::faceModelWait(60000);
    runFilter(s, "zv_beauty", [](Mlt::Filter& f) {
        // Read as x, y, width and height, this matches the drawn ellipse: 0.36 * 1280 is about 461
        // and 0.28 * 1280 about 358, against its left edge at 460 and width of 360.
        f.set("face_rect", "0.36,0.17,0.28,0.66");
        f.set("blur", 50);
        f.set("bright", 50);
        f.set("tone", 50);
        f.set("thin", 50);
        f.set("eye", 50);
    });
}
void BM_BeautyDetectEveryFrame(benchmark::State& s) {
    // Worst case: the detector itself on a 720p frame (it runs once per few frames in playback).
    std::vector<uint8_t> img((size_t)W * H * 4, 128);
    for (auto _ : s)
        benchmark::DoNotOptimize(zvfx::detectFaces(img.data(), W, H));
}
void BM_Transition(benchmark::State& s) {
    const int kind = (int)s.range(0);
    // The two flat inputs differ, 200 against 40, and 0.5 below renders the midpoint of the
    // transition.
    std::vector<uint8_t> a((size_t)W * H * 4, 200), b((size_t)W * H * 4, 40), out((size_t)W * H * 4);
    for (auto _ : s)
        zvfx::renderTransitionRgba(kind, a.data(), b.data(), out.data(), W, H, 0.5f);
    s.SetLabel(zvfx::transitionKindName(kind));
    s.counters["fps"] = benchmark::Counter((double)s.iterations(), benchmark::Counter::kIsRate);
}
void BM_BlendRow(benchmark::State& s) {
    // One iteration blends all 720 rows, so the result is per picture. The buffers are not
    // refilled between iterations.
    std::vector<uint8_t> top((size_t)W * H * 4, 100), bottom((size_t)W * H * 4, 180);
    for (auto _ : s)
        for (int y = 0; y < H; ++y)
            zvfx::blendRowRgba((int)s.range(0), top.data() + (size_t)y * W * 4, bottom.data() + (size_t)y * W * 4, W,
                               0.8f);
    s.counters["fps"] = benchmark::Counter((double)s.iterations(), benchmark::Counter::kIsRate);
}
void BM_Voice(benchmark::State& s) {
    const int code = (int)s.range(0);
    zvfx::AudioFxChain chain;
    chain.configure(zvfx::audioFilterChain(code, 0), 48000, 2);
    // 1600 samples are 48000 / 30, one video frame's worth of audio.
    std::vector<float> l(1600), r(1600);
    float* planes[2] = {l.data(), r.data()};
    int n = 0;
    for (auto _ : s) {
        for (int i = 0; i < 1600; ++i)
            l[i] = r[i] = 0.3f * std::sin(0.05f * (n + i));
        // Advancing n keeps the sine's phase continuous across blocks; restarting at 0 would put a
        // jump at each boundary.
        n += 1600;
        chain.process(planes, 1600);
    }
    // One iteration is one 30-fps frame of audio: a rate above 30 keeps up with real time.
    s.counters["frames_per_s"] = benchmark::Counter((double)s.iterations(), benchmark::Counter::kIsRate);
}
void BM_NoiseReduction(benchmark::State& s) {
    zvfx::AudioFxChain chain;
    chain.configure(zvfx::audioFilterChain(0, (int)s.range(0)), 48000, 2);
    // The buffers start as silence and are not refilled, so each pass gets what the previous one
    // left.
    std::vector<float> l(1600), r(1600);
    float* planes[2] = {l.data(), r.data()};
    for (auto _ : s)
        chain.process(planes, 1600);
    s.counters["frames_per_s"] = benchmark::Counter((double)s.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromaKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Look)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Beauty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautyEffectsOnAFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautyDetectEveryFrame)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, hence the - 1; each kind is reported as its own benchmark.
BENCHMARK(BM_Transition)->DenseRange(0, zvfx::TrKindCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendRow)->Arg(zvfx::BlendMultiply)->Arg(zvfx::BlendSoftLight)->Unit(benchmark::kMillisecond);
// Starts at 1 because code 0 is the one BM_NoiseReduction passes to measure noise reduction
// without a voice effect.
BENCHMARK(BM_Voice)->DenseRange(1, zvfx::VoiceEffectCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseReduction)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
