// Voice effects and noise reduction on libavfilter, for the engine's audio filter service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zvfx {

// Voice effect codes as the audio page's list offers them.
enum VoiceEffect : int {
    VoiceNone = 0,
    VoiceMale,
    VoiceFemale,
    VoiceGriffin,
    VoiceCartoon,
    VoiceReverb,
    VoiceEchoWeak,
    VoiceEchoNormal,
    VoiceEchoMedium,
    VoiceEchoStrong,
    VoiceRoom,
    VoiceStage,
    VoiceKtv,
    VoiceFactory,
    VoiceArena,
    VoiceElectronic,
    VoiceOther,
    VoiceEffectCount
};

// The libavfilter chain for an effect code and a noise level (0 off, 1…4 increasing); empty when
// both are off. Unknown codes act as none; levels are clamped.
std::string audioFilterChain(int effect, int noiseLevel);

// Runs a libavfilter chain over planar float audio, block by block, keeping the stream's
// continuity between blocks. process() gives output that lags by the chain's own delay (zeros at
// the very start); push() / pull() with dropLeading(latency()) and input read ahead give output
// in step with the input.
class AudioFxChain {
public:
    AudioFxChain();
    ~AudioFxChain();
    AudioFxChain(const AudioFxChain&) = delete;
    AudioFxChain& operator=(const AudioFxChain&) = delete;

    // (Re)builds the graph when the chain, rate or channel count differ; false on failure.
    bool configure(const std::string& chain, int sampleRate, int channels);
    // Drops the stream state (after a seek); a chain that has taken no sound since it was built
    // has none to drop and is kept as it is.
    void reset();
    // Frees the graph (a clip that has played to its end); the next configure() builds it again.
    void release();
    // Processes `samples` frames in place; planes[c] points at channel c. False leaves the audio as it was.
    bool process(float* const* planes, int samples);
    const std::string& chain() const;

    // The chain's own delay in samples at the configured rate (0 when not configured): where an
    // impulse comes out, negative when early. Measured once per chain and rate.
    int latency() const;
    // Feeds `samples` frames; the output waits in the chain's queue. False on failure.
    bool push(const float* const* planes, int samples);
    // Output samples waiting.
    int available() const;
    // Takes `samples` frames of output (silence for what is missing). After a reset,
    // dropLeading(latency()) throws away the first output samples (or puts silence first).
    void pull(float* const* planes, int samples);
    void dropLeading(int skip);

    // Graphs built since the start and graphs alive now (process-wide, probes included): a clip's
    // chain is built once when it starts and freed when it ends, so a long export holds the few
    // that sound at once, not one per clip.
    static int64_t graphsBuilt();
    static int64_t graphsLive();
    // The most alive at once since the last call (which starts the next count from those alive).
    static int64_t takeGraphsPeak();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zvfx
