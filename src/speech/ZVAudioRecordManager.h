#pragma once
#include "platform/DispatchGuard.h"
#include "speech/EncodeManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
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
    // sound is not kept (lastTakeTooShort). Waits for the take's last sound, which the server may
    // hand over seconds later: the panel stops with the other form.
    bool stopRecording();
    // As stopRecording(), but the take ends here and is finished off the main thread: `done` runs
    // on the main thread (with the manager alive) once the file is in place or given up. Until then
    // the capture goes on for the take (even after audioSessionStopRunning) and isFinishingTake().
    void stopRecording(std::function<void(bool complete)> done);
    bool isFinishingTake() const { return finishing_; }
    bool lastTakeTooShort() const { return lastTakeTooShort_; }
    // The shortest take kept, in frames: one MP3 frame.
    static constexpr int kMinTakeFrames = 1152;
    EncodeManager& encodeManager() { return *encodeManager_; }

    // Largest sample magnitude of signed 32-bit samples over 2^31 (0 for none).
    static double recordLevel(const uint8_t* data, size_t bytes);

private:
    struct Capture;
    void captured(const Capture* from, const uint8_t* planar, int size, double level);
    // Ends the running take now: its length from its start to this moment.
    void markTakeEnd();
    // Waits for the ended take's sound from `capture` (at most a while), then closes the file and
    // puts it in place. Any thread; true when the file is at the output path.
    bool finishTake(const std::shared_ptr<Capture>& capture);
    // Stops a capture and waits for its thread; one still feeding a take being finished is left
    // to the finisher, which stops it when the take has its sound.
    static void retireCapture(const std::shared_ptr<Capture>& capture);
    void joinFinisher();

    ZVAudioRecordManagerDelegate* mDelegate_ = nullptr;
    ZVAudioDeviceList devices_;
    ZVAudioDevice builtInInputDevice_;
    std::unique_ptr<EncodeManager> encodeManager_;
    QString outputPath_;
    QString partialPath_;
    std::atomic<bool> lastTakeTooShort_{false};
    // The running take: when it started, the frames it took, and (once stopped; -1 before) the
    // frames its length holds.
    std::atomic<bool> takeRunning_{false};
    std::chrono::steady_clock::time_point takeStarted_;
    std::atomic<qint64> takeFrames_{0};
    std::atomic<qint64> takeFramesWanted_{-1};
    std::chrono::steady_clock::time_point takeEndDeadline_;
    // The capture whose sound the take holds: another (a switch of sources while a stopped take
    // waits for its last sound) neither feeds nor counts for it.
    std::atomic<const Capture*> takeCapture_{nullptr};
    // Held while a buffer is judged and pushed, and while a take starts or ends.
    std::mutex takeMutex_;
    // The running take's sound not yet due (planar, one list per channel), and the most kept.
    std::array<std::vector<int32_t>, 2> waiting_;
    static constexpr int kMaxWaitingSeconds = 10;
    // Hands the encoder the waiting sound that the take's time so far (or its length, once
    // stopped) holds; takeMutex_ held.
    void pushDueLocked();
    std::shared_ptr<Capture> capture_;
    std::thread finisher_;
    bool finishing_ = false;         // main thread: a stopped take is being finished
    quint64 finishGeneration_ = 0;   // main thread: which finisher is the latest
    std::atomic<bool> hurry_{false}; // the manager goes: a take being finished waits no longer
    std::shared_ptr<std::atomic<bool>> alive_;
    zv::DispatchGuard guard_; // made on the main thread; the capture thread carries it back
};
