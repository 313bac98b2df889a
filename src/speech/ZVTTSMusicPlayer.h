#pragma once
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Sound of a file or a web address decoded with libav, piece by piece.
namespace ZVSpeechAudio {
// Called with interleaved signed 16-bit frames; false stops the decoding.
using Chunk = std::function<bool(const int16_t* samples, size_t frames)>;
// Decodes the first audio stream of `address` (a path, or an http(s) address) at `rate` Hz with
// `channels` channels. `stop` (may be null) ends it early, also while a network read waits; a
// network read that stalls for `timeoutMs` fails. False when nothing could be opened or decoded.
bool decode(const QString& address, int rate, int channels, const Chunk& chunk, const std::atomic<bool>* stop = nullptr,
            int timeoutMs = 15000);
} // namespace ZVSpeechAudio

// Plays one piece of music at a time (the music pickers' auditions and the background music of
// a speech audition): decoded on a worker, played through PulseAudio (paced by the clock when no
// sound server answers, so the windows behave the same). A new play replaces the one playing.
class ZVTTSMusicPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    // Sees every piece that goes to the output, volume applied (tests listen here); on the worker.
    using Tap = std::function<void(const int16_t* samples, size_t frames)>;
    static void setOutputTap(Tap tap);

    explicit ZVTTSMusicPlayer(QObject* parent = nullptr);
    ~ZVTTSMusicPlayer() override;

    // `address`: a local path or a web address; `volume` 0 to 1. Nothing plays for an empty address.
    void play(const QString& address, double volume);
    // Silence at once; no end is reported for what was stopped.
    void stop();
    bool isPlaying() const;
    QString address() const { return address_; }

    // Runs on the main thread when the piece ended by itself (or could not be played).
    void setEndHandler(std::function<void(bool played)> handler) { end_ = std::move(handler); }

private:
    struct Item;
    std::shared_ptr<Item> item_;
    QString address_;
    std::function<void(bool)> end_;
};
