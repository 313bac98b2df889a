// Voice effects and noise reduction (zv_audiofx) on real samples read through MLT.
#include "effects/fx_audio.h"
#include "fx_test_util.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <random>

namespace {

constexpr int kRate = 48000;

class FxAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fxtest::init());
        prof = fxtest::profile(64, 48);
    }
    std::string wav(const std::string& name, const std::vector<float>& s) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(fxtest::writeWav(p, s, kRate));
        return p;
    }
    std::vector<float> run(const std::string& path, int effect, int noise, int frames) {
        Mlt::Producer prod(*prof, path.c_str());
        EXPECT_TRUE(prod.is_valid());
        Mlt::Filter f(*prof, "zv_audiofx");
        EXPECT_TRUE(f.is_valid());
        f.set("effect", effect);
        f.set("noise", noise);
        prod.attach(f);
        int ch = 0;
        auto out = fxtest::audioOf(prod, frames, kRate, ch);
        EXPECT_GE(ch, 1);
        return out;
    }
    static double dominantHz(const std::vector<float>& x, size_t from) {
        const size_t n = 16384;
        const auto p = fxtest::powerSpectrum(x, from, n);
        size_t best = 1;
        for (size_t i = 2; i < p.size(); ++i)
            if (p[i] > p[best])
                best = i;
        return best * (double)kRate / n;
    }
    zvtest::TempDir dir;
    std::unique_ptr<Mlt::Profile> prof;
};

std::vector<float> tone(double hz, double seconds, float amp = 0.5f) {
    std::vector<float> s((size_t)(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * (float)std::sin(2 * M_PI * hz * i / kRate);
    return s;
}

TEST_F(FxAudio, PitchEffectsMoveTheDominantFrequency) {
    const std::string path = wav("tone.wav", tone(440, 2.0));
    const double plain = dominantHz(run(path, 0, 0, 50), kRate / 2);
    EXPECT_NEAR(plain, 440, 6);
    struct Case {
        int code;
        double ratioMin, ratioMax;
    };
    for (const Case& c :
         {Case{zvfx::VoiceFemale, 1.2, 1.5}, Case{zvfx::VoiceCartoon, 1.6, 2.1}, Case{zvfx::VoiceMale, 0.7, 0.85}}) {
        SCOPED_TRACE(c.code);
        const double hz = dominantHz(run(path, c.code, 0, 50), kRate / 2);
        EXPECT_GT(hz / plain, c.ratioMin);
        EXPECT_LT(hz / plain, c.ratioMax);
    }
}

TEST_F(FxAudio, EchoAddsDelayedEnergy) {
    // A 100-ms burst, then silence.
    auto s = tone(600, 0.1);
    s.resize(kRate * 2, 0.f);
    const std::string path = wav("burst.wav", s);
    auto energy = [](const std::vector<float>& x, double t0, double t1) {
        double e = 0;
        for (size_t i = (size_t)(t0 * kRate); i < (size_t)(t1 * kRate) && i < x.size(); ++i)
            e += x[i] * x[i];
        return e;
    };
    const auto dry = run(path, 0, 0, 50);
    const auto wet = run(path, zvfx::VoiceEchoNormal, 0, 50);
    EXPECT_LT(energy(dry, 0.25, 1.0), 1e-3);
    EXPECT_GT(energy(wet, 0.25, 1.0), 0.05 * energy(dry, 0.0, 0.1));
    // The repeat comes later than the burst itself, not on top of it.
    EXPECT_LT(energy(wet, 0.15, 0.3), energy(wet, 0.3, 0.5));
}

// A voice-like source: harmonics with a little vibrato and an amplitude envelope.
std::vector<float> voiceLike(double seconds) {
    std::vector<float> s(size_t(kRate * seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = (double)i / kRate;
        const double f0 = 160 + 8 * std::sin(2 * M_PI * 5 * t);
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * M_PI * f0 * h * t) / h;
        s[i] = (float)(0.25 * v * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    }
    return s;
}

TEST_F(FxAudio, EveryEffectCodeSoundsDistinct) {
    const std::string path = wav("voice.wav", voiceLike(1.5));
    std::vector<std::vector<float>> outs;
    for (int code = 0; code < zvfx::VoiceEffectCount; ++code)
        outs.push_back(run(path, code, 0, 36));
    // Compare the spectra (the effects differ in delay, so samples alone would say little).
    std::vector<std::vector<double>> spec;
    for (const auto& o : outs) {
        auto p = fxtest::powerSpectrum(o, kRate / 2, 16384);
        double tot = 0;
        for (double v : p)
            tot += v;
        for (double& v : p)
            v = std::sqrt(v / std::max(tot, 1e-12));
        spec.push_back(p);
    }
    for (size_t a = 0; a < spec.size(); ++a)
        for (size_t b = a + 1; b < spec.size(); ++b) {
            double d = 0;
            for (size_t i = 0; i < spec[a].size(); ++i)
                d += (spec[a][i] - spec[b][i]) * (spec[a][i] - spec[b][i]);
            EXPECT_GT(std::sqrt(d), 0.05) << "codes " << a << " and " << b << " sound alike";
        }
}

// A voice effect changes how a voice sounds, not how loud it is: each keeps the level of its
// input (on the steady part, past the effects' own delays). The echoes and rooms scale their
// input so that repeats never clip, which on a continuous sound costs them a few decibels; the
// robot voice has no such reason to be quieter.
TEST_F(FxAudio, EveryEffectKeepsTheLevelOfItsInput) {
    const std::string path = wav("voice.wav", voiceLike(3.0));
    auto levelDb = [](const std::vector<float>& x) {
        double e = 0;
        size_t n = 0;
        for (size_t i = kRate; i < std::min(x.size(), size_t(kRate) * 5 / 2); ++i, ++n)
            e += double(x[i]) * x[i];
        return 10 * std::log10(std::max(e / std::max<size_t>(n, 1), 1e-12));
    };
    const double dry = levelDb(run(path, 0, 0, 75));
    for (int code = 1; code < zvfx::VoiceEffectCount; ++code) {
        const double wet = levelDb(run(path, code, 0, 75));
        RecordProperty("level_db_" + std::to_string(code), std::to_string(wet - dry));
        EXPECT_NEAR(wet, dry, code == zvfx::VoiceElectronic ? 4.0 : 9.0) << "code " << code;
    }
}

// A filter that reads memory it never wrote must not reach the mix: fresh allocations are
// filled with bytes that read as NaN, and every effect still gives finite, audible sound.
TEST_F(FxAudio, EveryEffectGivesFiniteSoundWhateverFreshMemoryHolds) {
    mallopt(M_PERTURB, 0x100); // allocations filled with 0xff (no effect under AddressSanitizer)
    const std::string path = wav("tone.wav", tone(300, 1.0));
    for (int code = 0; code < zvfx::VoiceEffectCount; ++code) {
        const auto out = run(path, code, 2, 25);
        ASSERT_FALSE(out.empty());
        size_t bad = 0;
        double energy = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (!std::isfinite(out[i]))
                ++bad;
            else if (i >= out.size() / 2)
                energy += double(out[i]) * out[i];
        }
        EXPECT_EQ(bad, 0u) << "code " << code;
        EXPECT_GT(energy / (out.size() / 2), 1e-4) << "code " << code << " is silent";
    }
    mallopt(M_PERTURB, 0);
}

TEST_F(FxAudio, NoiseReductionImprovesTheSnrOfAToneInWhiteNoise) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.f, 0.1f);
    auto s = tone(1000, 4.0, 0.2f);
    for (float& v : s)
        v += noise(rng);
    const std::string path = wav("noisy.wav", s);
    auto snr = [](const std::vector<float>& x) {
        const size_t n = 65536;
        const auto p = fxtest::powerSpectrum(x, (size_t)kRate * 5 / 2, n);
        const double bin = (double)kRate / n;
        double sig = 0, rest = 0;
        for (size_t i = 1; i < p.size(); ++i) {
            const double hz = i * bin;
            (std::abs(hz - 1000) < 15 ? sig : rest) += p[i];
        }
        return 10 * std::log10(sig / rest);
    };
    const double before = snr(run(path, 0, 0, 100));
    double last = before;
    for (int level = 1; level <= 4; ++level) {
        const double after = snr(run(path, 0, level, 100));
        SCOPED_TRACE(level);
        RecordProperty("snr_gain_level_" + std::to_string(level), std::to_string(after - before));
        EXPECT_GT(after, last - 0.5); // stronger levels never worse
        if (level == 3) {
            EXPECT_GE(after - before, 10.0) << "before " << before << " dB, after " << after << " dB";
        }
        last = after;
    }
}

TEST(FxAudioChain, UnknownCodesAreNoEffectAndTheChainsBuild) {
    EXPECT_EQ(zvfx::audioFilterChain(0, 0), "");
    EXPECT_EQ(zvfx::audioFilterChain(99, 0), "");
    EXPECT_EQ(zvfx::audioFilterChain(-3, 0), "");
    for (int code = 0; code < zvfx::VoiceEffectCount; ++code)
        for (int level = 0; level <= 4; ++level) {
            const auto chain = zvfx::audioFilterChain(code, level);
            if (chain.empty())
                continue;
            zvfx::AudioFxChain c;
            EXPECT_TRUE(c.configure(chain, 44100, 2)) << chain;
        }
}

} // namespace
