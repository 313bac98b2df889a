#pragma once
#include "rdve.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

// The voice-over's recording encoder: 44.1 kHz stereo signed 32-bit sound in, captured as planar
// buffers, an MP3 file out through the engine's apiEncoder… calls. Pushes come from the capture
// thread and the stop from the main thread: one lock keeps them apart, so nothing reaches a closed
// handle.
class EncodeManager {
public:
    // How long a stop waits for the encoder to report the file complete.
    static constexpr int kStopTimeoutMs = 5000;

    EncodeManager();
    ~EncodeManager();
    EncodeManager(const EncodeManager&) = delete;
    EncodeManager& operator=(const EncodeManager&) = delete;

    // A fresh encoder handle; an earlier one is closed first.
    void initHandle();
    void setOutputPath(const QString& path);
    QString outputPath() const { return outputPath_; }
    void setUpAudioSettings();
    // True when the encoder took the file (the recording runs).
    bool startEncoderEncode();
    // One captured buffer (planar for two channels); ignored unless a recording runs.
    void encoderPushAudio(const uint8_t* data, int size);
    // Ends the recording: trailers, then waits (bounded) until the file is complete and closes the
    // handle. True when the file was completed; a second call does nothing and returns false.
    bool stopEncoderEncode();

    bool isWorking() const;
    // Milliseconds of two-channel 32-bit sound pushed since the start.
    double countRecordedDuration() const;
    qint64 nTotalAudiosize() const;

    int audioBitrate = 12800;
    int audioChannels = 2;
    int audioSamples = 44100;

    // Planar 32-bit samples (first channel's, then the second's) to interleaved frames; one
    // channel is copied as it is.
    static void interleave(const uint8_t* planar, int size, int channels, std::vector<uint8_t>& out);

private:
    void closeHandleLocked();

    mutable std::mutex mutex_;
    APIENC_HANDLE handle_ = nullptr;
    bool isWorking_ = false;
    qint64 nTotalAudiosize_ = 0;
    QString outputPath_;
    std::vector<uint8_t> interleaved_;
};
