#pragma once
// Reading sound back through the ffmpeg command line (an independent decoder): mono float
// samples at a chosen rate, and the frequency of a tone in them.

#include "fixtures/media_fixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace zvtest {

// The file's sound as mono float samples at `rate`; `raw` is a scratch path. Empty on failure.
inline std::vector<float> decodeMono(const std::string& file, const std::string& raw, int rate) {
    std::vector<float> out;
    if (!runFfmpeg({"-i", file, "-vn", "-ac", "1", "-ar", std::to_string(rate), "-f", "f32le", raw}))
        return out;
    std::ifstream in(raw, std::ios::binary);
    in.seekg(0, std::ios::end);
    out.resize(size_t(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size() * sizeof(float)));
    return out;
}

// A tone's frequency from its rising zero crossings, away from the first and last tenth.
inline double toneFrequency(const std::vector<float>& s, int rate) {
    size_t a = s.size() / 10, b = s.size() - s.size() / 10;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        crossings += (s[i - 1] < 0 && s[i] >= 0) ? 1 : 0;
    return b > a ? crossings * double(rate) / double(b - a) : 0;
}

// The amplitude of a tone of `hz` in the samples over `span` seconds around `t` (Goertzel); 0 where
// the window is not all inside them.
inline double toneLevel(const std::vector<float>& s, int rate, double t, double span, int hz) {
    const double from = t - span / 2;
    const size_t n = size_t(span * rate), a = size_t(std::max(0.0, from) * rate);
    if (from < 0 || n == 0 || a + n > s.size())
        return 0;
    const double c = 2 * std::cos(2 * M_PI * hz / rate);
    double p1 = 0, p2 = 0;
    for (size_t i = a; i < a + n; ++i) {
        const double p0 = s[i] + c * p1 - p2;
        p2 = p1;
        p1 = p0;
    }
    return 2 * std::sqrt(std::max(0.0, p1 * p1 + p2 * p2 - c * p1 * p2)) / double(n);
}

} // namespace zvtest
