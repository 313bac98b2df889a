// Helpers of the effect suites: MLT with the engine's services, generated pictures written as
// files and read back through MLT's own producers, and frame/sample access.
#pragma once

#include "engine_init.h"

#include <mlt++/Mlt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace fxtest {

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[((size_t)y * w + x) * 4]; }
    uint8_t* at(int x, int y) { return &px[((size_t)y * w + x) * 4]; }
};

// MLT started by the engine, with the effect services registered (checked by making one).
inline bool init() {
    zv::engine::ensureInit();
    mlt_profile p = mlt_profile_init(nullptr);
    mlt_filter f = mlt_factory_filter(p, "zv_colour", nullptr);
    const bool ok = f != nullptr;
    if (f)
        mlt_filter_close(f);
    mlt_profile_close(p);
    return ok;
}

// A profile of the given size (25 fps, square pixels), owned by the caller.
inline std::unique_ptr<Mlt::Profile> profile(int w, int h) {
    auto p = std::make_unique<Mlt::Profile>();
    p->set_width(w);
    p->set_height(h);
    p->set_frame_rate(25, 1);
    p->set_sample_aspect(1, 1);
    p->set_display_aspect(w, h);
    p->set_progressive(1);
    p->set_colorspace(709);
    return p;
}

// Writes an RGB picture as a binary PPM (FFmpeg reads it as a still picture).
inline bool writePpm(const std::string& path, int w, int h, const std::function<void(int, int, uint8_t*)>& fill) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<uint8_t> row((size_t)w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            fill(x, y, &row[(size_t)x * 3]);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

// A textured test picture: horizontal luma ramp, vertical hue bands, fine checker detail.
inline void patternPixel(int x, int y, uint8_t* p, int w, int h) {
    const int band = (y * 4) / h;
    const int ramp = 40 + (x * 170) / w;
    const int chk = ((x / 4 + y / 4) & 1) ? 18 : -18;
    const int r = band == 0 ? ramp + 40 : band == 1 ? ramp - 20 : band == 2 ? ramp - 30 : ramp;
    const int g = band == 0 ? ramp - 20 : band == 1 ? ramp + 40 : band == 2 ? ramp - 10 : ramp;
    const int b = band == 0 ? ramp - 30 : band == 1 ? ramp - 20 : band == 2 ? ramp + 40 : ramp;
    auto c = [](int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    p[0] = c(r + chk);
    p[1] = c(g + chk);
    p[2] = c(b + chk);
}

inline Rgba frameRgba(Mlt::Producer& prod, int pos, int w, int h) {
    if (pos > 0 && prod.get_int("_fx_primed") == 0) {
        // MLT's avformat still-picture producer shows white when its first decoded frame is not 0.
        prod.set("_fx_primed", 1);
        prod.seek(0);
        std::unique_ptr<Mlt::Frame> f0(prod.get_frame());
        mlt_image_format fmt = mlt_image_rgba;
        int fw = w, fh = h;
        if (f0)
            f0->get_image(fmt, fw, fh, 0);
    }
    prod.seek(pos);
    std::unique_ptr<Mlt::Frame> f(prod.get_frame());
    Rgba out;
    if (!f)
        return out;
    mlt_image_format fmt = mlt_image_rgba;
    int fw = w, fh = h;
    const uint8_t* img = f->get_image(fmt, fw, fh, 0);
    if (!img || fmt != mlt_image_rgba)
        return out;
    out.w = fw;
    out.h = fh;
    out.px.assign(img, img + (size_t)fw * fh * 4);
    return out;
}

// The frame at `pos` of the picture or clip at `path`, through `service` set up by `setup`
// (no filter when `service` is null).
inline Rgba renderWith(Mlt::Profile& prof, const std::string& path, const char* service,
                       const std::function<void(Mlt::Filter&)>& setup, int w, int h, int pos = 0) {
    Mlt::Producer prod(prof, path.c_str());
    if (!prod.is_valid())
        return {};
    if (!service)
        return frameRgba(prod, pos, w, h);
    Mlt::Filter f(prof, service);
    if (!f.is_valid())
        return {};
    if (setup)
        setup(f);
    prod.attach(f);
    return frameRgba(prod, pos, w, h);
}

inline double meanLuma(const Rgba& a, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0)
        x1 = a.w;
    if (y1 < 0)
        y1 = a.h;
    double s = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = a.at(x, y);
            s += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        }
    return s / ((double)(x1 - x0) * (y1 - y0));
}

inline int maxDiff(const Rgba& a, const Rgba& b, int channels = 3) {
    int m = 0;
    for (size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
        if ((int)(i % 4) < channels)
            m = std::max(m, std::abs((int)a.px[i] - (int)b.px[i]));
    return m;
}

// Renders `samples` per frame of mono/stereo float audio from a producer through get_audio.
inline std::vector<float> audioOf(Mlt::Producer& prod, int frames, int rate, int& channelsOut) {
    std::vector<float> out;
    prod.seek(0);
    channelsOut = 0;
    for (int i = 0; i < frames; ++i) {
        std::unique_ptr<Mlt::Frame> f(prod.get_frame());
        if (!f)
            break;
        mlt_audio_format fmt = mlt_audio_float;
        int freq = rate, ch = 2;
        int samples = mlt_audio_calculate_frame_samples(25, rate, i);
        float* buf = static_cast<float*>(f->get_audio(fmt, freq, ch, samples));
        if (!buf || fmt != mlt_audio_float)
            break;
        channelsOut = ch;
        // keep channel 0 (planar)
        out.insert(out.end(), buf, buf + samples);
        prod.seek(i + 1);
    }
    return out;
}

} // namespace fxtest

namespace fxtest {

// Writes mono 16-bit PCM WAV.
inline bool writeWav(const std::string& path, const std::vector<float>& s, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = (uint32_t)s.size() * 2;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float v : s) {
        const int16_t q = (int16_t)std::lround(std::max(-1.f, std::min(1.f, v)) * 32767.f);
        std::fwrite(&q, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

// Power spectrum (|X|^2) of the first 2^k samples from `from`, Hann-windowed.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, size_t from, size_t n) {
    std::vector<double> re(n), im(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        re[i] = (from + i < x.size() ? x[from + i] : 0.0) * (0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * M_PI / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const double wr = std::cos(ang * k), wi = std::sin(ang * k);
                const double ur = re[i + k], ui = im[i + k];
                const double vr = re[i + k + len / 2] * wr - im[i + k + len / 2] * wi;
                const double vi = re[i + k + len / 2] * wi + im[i + k + len / 2] * wr;
                re[i + k] = ur + vr;
                im[i + k] = ui + vi;
                re[i + k + len / 2] = ur - vr;
                im[i + k + len / 2] = ui - vi;
            }
    }
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = re[i] * re[i] + im[i] * im[i];
    return p;
}

// A shaded 320 x 320 face the HOG detector recognises: oval centred at (160, 165), 140 x 190,
// brows, eyes at (133, 140) and (187, 140), nose, mouth, fine skin grain.
inline void drawnFacePixel(int x, int y, uint8_t* p) {
    static std::mt19937 rng(5);
    std::uniform_int_distribution<int> grain(-6, 6);
    auto g = [](float x, float y, float cx, float cy, float sx, float sy) {
        const float dx = (x - cx) / sx, dy = (y - cy) / sy;
        return std::exp(-(dx * dx + dy * dy));
    };
    const float fx = (x - 160) / 70.f, fy = (y - 165) / 95.f, d = fx * fx + fy * fy;
    float v;
    if (d < 1) {
        v = 190 - 40 * d + grain(rng);
        v -= 110 * g(x, y, 133, 140, 14, 7) + 110 * g(x, y, 187, 140, 14, 7);
        v -= 60 * g(x, y, 133, 120, 18, 4) + 60 * g(x, y, 187, 120, 18, 4);
        v -= 50 * g(x, y, 160, 185, 8, 6);
        v += 20 * g(x, y, 160, 165, 6, 20);
        v -= 90 * g(x, y, 160, 215, 24, 5);
    } else {
        v = 60 + 20 * g(x, y, 160, 60, 120, 40);
    }
    p[0] = (uint8_t)std::clamp(v * 1.05f, 0.f, 255.f);
    p[1] = (uint8_t)std::clamp(v * 0.8f, 0.f, 255.f);
    p[2] = (uint8_t)std::clamp(v * 0.65f, 0.f, 255.f);
}

// The jaw's row of the drawn face, and how many pixels of a row are skin (bright).
constexpr int kJawRow = 235;
inline int skinWidth(const Rgba& a, int y) {
    int n = 0;
    for (int x = 0; x < a.w; ++x)
        n += a.at(x, y)[0] > 120;
    return n;
}
// Dark pixels around the drawn face's eyes (what the eyes cover).
inline int darkEyeArea(const Rgba& a) {
    int n = 0;
    for (int y = 120; y < 160; ++y)
        for (int x = 105; x < 215; ++x)
            n += a.at(x, y)[0] < 110;
    return n;
}

} // namespace fxtest
