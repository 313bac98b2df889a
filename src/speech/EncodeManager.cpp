/*
 * Records pushed sound into a file through one engine encoder handle. A recording follows a fixed
 * order: create the handle, set the output path and the audio settings, start, push buffers, stop.
 * Stopping closes the handle, so the next recording begins again at initHandle and sets path and
 * format anew. The mutex guards the handle, the running flag and the byte count, and it stays held
 * across the engine calls.
 */
#include "speech/EncodeManager.h"

#include <chrono>
#include <cstring>
#include <thread>

EncodeManager::EncodeManager() {
    initHandle();
}

EncodeManager::~EncodeManager() {
    // Runs before the lock is taken, because stopEncoderEncode locks the same non-recursive mutex
    // itself.
    stopEncoderEncode();
    std::lock_guard<std::mutex> lock(mutex_);
    closeHandleLocked();
}

void EncodeManager::closeHandleLocked() {
    if (handle_) {
        apiEncoderClose(handle_);
        handle_ = nullptr;
    }
}

void EncodeManager::initHandle() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeHandleLocked();
    isWorking_ = false;
    handle_ = apiEncoderCreate();
}

void EncodeManager::setOutputPath(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    outputPath_ = path;
    apiEncoderSetOutputPath(handle_, path.toUtf8().constData());
}

void EncodeManager::setUpAudioSettings() {
    std::lock_guard<std::mutex> lock(mutex_);
    // 2: signed 32-bit samples, as the capture delivers them.
    apiEncoderSetAudioSrcContext(handle_, audioChannels, audioSamples, 2);
    apiEncoderSetAudioBitrate(handle_, double(audioBitrate));
    apiEncoderSetAudioEncodeContext(handle_, audioChannels, audioSamples);
}

bool EncodeManager::startEncoderEncode() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int r = apiEncoderEncode(handle_);
    apiEncoderSetLimitTime(handle_, 0);
    apiEncoderSetLimitSize(handle_, 0);
    if (r >= 0 && handle_) {
        isWorking_ = true;
        // The count restarts with each recording, since countRecordedDuration works from it.
        nTotalAudiosize_ = 0;
    }
    return isWorking_;
}

void EncodeManager::interleave(const uint8_t* planar, int size, int channels, std::vector<uint8_t>& out) {
    out.resize(size_t(std::max(size, 0)));
    if (size <= 0) {
        return;
    }
    if (channels < 2) {
        std::memcpy(out.data(), planar, size_t(size));
        return;
    }
    const size_t frames = size_t(size) / 4 / 2;
    auto* dst = reinterpret_cast<int32_t*>(out.data());
    // Two stereo frames arrive as L0 L1 R0 R1 in 16 bytes: frames is 16 / 4 / 2 = 2, and the loop
    // writes L0 R0 L1 R1. memcpy does the reading because planar need not be aligned for 32-bit
    // access.
    for (size_t i = 0; i < frames; ++i) {
        int32_t a, b;
        std::memcpy(&a, planar + 4 * i, 4);
        std::memcpy(&b, planar + 4 * (frames + i), 4);
        dst[2 * i] = a;
        dst[2 * i + 1] = b;
    }
    // An odd tail (never from the capture, which hands whole frames) would be dropped by the encoder.
    out.resize(frames * 8);
}

void EncodeManager::encoderPushAudio(const uint8_t* data, int size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isWorking_ || !handle_ || !data || size <= 0) {
        return;
    }
    interleave(data, size, audioChannels, interleaved_);
    APIENC_AUDIO_PACKET packet{interleaved_.data(), int32_t(interleaved_.size()), 0};
    apiEncoderPushAudio(handle_, &packet);
    nTotalAudiosize_ += size;
}

bool EncodeManager::stopEncoderEncode() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isWorking_) {
        return false;
    }
    isWorking_ = false;
    apiEncodePushVideoTrailer(handle_);
    apiEncodePushAudioTrailer(handle_);
    // The engine completes the file inside the trailer; the wait is bounded all the same, so a
    // stuck encoder cannot hold the window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    int done = apiEncodeIsDone(handle_);
    // Only 0 keeps the wait going, and only 1 counts as success below. The lock is held meanwhile,
    // so a concurrent push blocks until the stop is over and then finds isWorking_ false.
    while (done == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = apiEncodeIsDone(handle_);
    }
    closeHandleLocked();
    return done == 1;
}

bool EncodeManager::isWorking() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isWorking_;
}

qint64 EncodeManager::nTotalAudiosize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nTotalAudiosize_;
}

double EncodeManager::countRecordedDuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (audioSamples <= 0) {
        return 0;
    }
    return double((nTotalAudiosize_ / 8) / audioSamples * 1000);
}
