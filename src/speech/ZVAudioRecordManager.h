#pragma once
#include "platform/DispatchGuard.h"
#include "speech/EncodeManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// One capture source of the sound server: a microphone, or the monitor of an output (the
// computer's own sound).
struct ZVAudioDevice {
    QString name; // what the user reads
    QString uid;  // the server's source name
    bool isMonitor = false;
};

// What the sound server offers for recording.
struct ZVAudioDeviceList {
    bool serverReachable = false;
    QString error;                    // why the server could not be asked
    QList<ZVAudioDevice> microphones; // sources that are not monitors, in the server's order
    ZVAudioDevice computerSound;      // the default output's monitor (empty uid when none)
};

class ZVAudioRecordManager;

class ZVAudioRecordManagerDelegate {
public:
    virtual ~ZVAudioRecordManagerDelegate() = default;
    // The level of the last captured buffer, 0 to 1; main thread.
    virtual void audioRecordManagerRecordVolume(ZVAudioRecordManager*, double) {}
    // Capture could not start or broke off; main thread.
    virtual void audioRecordManagerCaptureFailed(ZVAudioRecordManager*, const QString&) {}
};

// Voice-over capture on PulseAudio: the microphone, the computer's sound (the default output's
// monitor) or both mixed, 44.1 kHz stereo signed 32-bit. A capture thread reads the server, hands
// each buffer (planar) to the encoder while a recording runs and reports its level. The editor
// creates no devices and changes none of the user's defaults: sources are chosen per stream.
class ZVAudioRecordManager : public QObject {
    Q_OBJECT
public:
    enum RecordType { RecordTypeMicrophone = 0, RecordTypeComputer = 1, RecordTypeBoth = 2 };
    static constexpr int kServerTimeoutMs = 2000;

    explicit ZVAudioRecordManager(QObject* parent = nullptr);
    ~ZVAudioRecordManager() override;

    ZVAudioRecordManagerDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVAudioRecordManagerDelegate* delegate) { mDelegate_ = delegate; }

    // Asks the server (PULSE_SERVER or the user's own) for its sources; blocks at most
    // kServerTimeoutMs, never starts a server. Any thread.
    static ZVAudioDeviceList queryDevices(int timeoutMs = kServerTimeoutMs);
    // Queries on a worker and stores the answer before `done` runs on the main thread (with the
    // manager still alive).
    void initAudioSession(std::function<void(const ZVAudioDeviceList&)> done);
    const ZVAudioDeviceList& devices() const { return devices_; }
    void setDevices(const ZVAudioDeviceList& devices) { devices_ = devices; }
    // The microphones the user may pick.
    QList<ZVAudioDevice> getAllRecordDevices() const { return devices_.microphones; }
    const ZVAudioDevice& builtInInputDevice() const { return builtInInputDevice_; }
    void switchInputDevice(const ZVAudioDevice& device);
    // Restarts capture on the type's sources: the microphone, the computer's sound, or both; a type
    // whose microphone is missing falls back to the computer's sound. False when nothing can be
    // captured.
    bool switchRecordType(int type);
    void audioSessionStopRunning();
    bool isCapturing() const { return capture_ != nullptr; }

    QString outputPath() const { return outputPath_; }
    void setOutputPath(const QString& path) { outputPath_ = path; }
    // True when the encoder took the file. The take is written under a temporary name beside the
    // output path: a killed editor leaves no broken file at it.
    bool startRecording();
    // True when a recording ran and its file is complete, now at the output path. The take holds
    // the sound of the time from its start to this call. A take too short to hold one frame of
    // sound is not kept (lastTakeTooShort).
    bool stopRecording();
    bool lastTakeTooShort() const { return lastTakeTooShort_; }
    // The shortest take kept, in frames: one MP3 frame.
    static constexpr int kMinTakeFrames = 1152;
    EncodeManager& encodeManager() { return *encodeManager_; }

    // Largest sample magnitude of signed 32-bit samples over 2^31 (0 for none).
    static double recordLevel(const uint8_t* data, size_t bytes);

private:
    struct Capture;
    void captured(const uint8_t* planar, int size, double level);

    ZVAudioRecordManagerDelegate* mDelegate_ = nullptr;
    ZVAudioDeviceList devices_;
    ZVAudioDevice builtInInputDevice_;
    std::unique_ptr<EncodeManager> encodeManager_;
    QString outputPath_;
    QString partialPath_;
    bool lastTakeTooShort_ = false;
    // The running take: when it started, the frames it took, and (once stopped; -1 before) the
    // frames its length holds.
    std::atomic<bool> takeRunning_{false};
    std::chrono::steady_clock::time_point takeStarted_;
    std::atomic<qint64> takeFrames_{0};
    std::atomic<qint64> takeFramesWanted_{-1};
    std::unique_ptr<Capture> capture_;
    std::shared_ptr<std::atomic<bool>> alive_;
    zv::DispatchGuard guard_; // made on the main thread; the capture thread carries it back
};
