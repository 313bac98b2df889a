#pragma once
// Reading sound back through the ffmpeg command line (an independent decoder): mono float
// samples at a chosen rate, and the frequency of a tone in them.

#include "fixtures/media_fixtures.h"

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

} // namespace zvtest
