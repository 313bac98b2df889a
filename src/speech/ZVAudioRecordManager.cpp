/*
 * Lists the sound server's sources, captures one or two of them on a thread, and writes takes
 * through the encoder. The main thread starts and stops; the capture thread reads buffers, mixes
 * them, reports the level and queues sound for a running take; a finisher thread can wait for a
 * take's last sound and close its file. The queue and the take's clock are shared under
 * takeMutex_. A device list must be stored and switchRecordType() called before a take has
 * anything to record. A take is measured by the clock, not by how much sound has arrived.
 */
#include "speech/ZVAudioRecordManager.h"

#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// About 23 ms of sound per buffer: the meter moves smoothly and a stop waits at most that long.
constexpr int kFramesPerBuffer = 1024;
// 1024 frames of 2 channels at 4 bytes a sample: 8192 bytes.
constexpr int kBufferBytes = kFramesPerBuffer * kChannels * 4;
// The longest a stop waits for the sound of the take's last moments.
constexpr int kStopWaitMs = 2500;

// Answer collected by the three callbacks below while queryDevices() turns the loop. Setting
// `done` or `failed` ends that loop.
struct Query {
    bool done = false;
    bool failed = false;
    QString error;
    std::string defaultSink;
    struct Source {
        ZVAudioDevice device;
        std::string monitorOf;
    };
    std::vector<Source> sources;
};

// Called once for each source with eol 0, then once more with a positive eol at the end of the
// list, or with a negative one on an error.
void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    if (eol < 0) {
        q->failed = true;
        q->error = QStringLiteral("the sound server did not list its sources");
        return;
    }
    if (eol > 0 || !info) {
        q->done = true;
        return;
    }
    Query::Source s;
    s.device.uid = QString::fromUtf8(info->name ? info->name : "");
    s.device.name = QString::fromUtf8(info->description && *info->description ? info->description : info->name);
    s.device.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    s.monitorOf = info->monitor_of_sink_name ? info->monitor_of_sink_name : "";
    q->sources.push_back(std::move(s));
}

// Second step of the query: keeps the default output's name, which later picks the right monitor,
// then asks for the sources.
void serverInfo(pa_context* c, const pa_server_info* info, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    if (info && info->default_sink_name) {
        q->defaultSink = info->default_sink_name;
    }
    if (pa_operation* op = pa_context_get_source_info_list(c, sourceInfo, q)) {
        // Dropping the reference does not cancel the request; its callback still comes.
        pa_operation_unref(op);
    } else {
        q->failed = true;
    }
}

// First step of the query: requests can be made only once the context is ready. The states on the
// way there are ignored.
void contextState(pa_context* c, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        if (pa_operation* op = pa_context_get_server_info(c, serverInfo, q)) {
            pa_operation_unref(op);
        } else {
            q->failed = true;
        }
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        q->failed = true;
        q->error = QString::fromUtf8(pa_strerror(pa_context_errno(c)));
        break;
    default:
        break;
    }
}

} // namespace

// ---- Devices ----

ZVAudioDeviceList ZVAudioRecordManager::queryDevices(int timeoutMs) {
    // The loop, the context and the answer all belong to this call, so it shares nothing with the
    // manager and can run on a worker.
    ZVAudioDeviceList out;
    Query q;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = loop ? pa_context_new(pa_mainloop_get_api(loop), "zvedit") : nullptr;
    if (!context) {
        out.error = QStringLiteral("the sound server's client could not be made");
        if (loop) {
            pa_mainloop_free(loop);
        }
        return out;
    }
    pa_context_set_state_callback(context, contextState, &q);
    // Never spawn a server: the editor only uses one that runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        q.failed = true;
        q.error = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!q.done && !q.failed && std::chrono::steady_clock::now() < deadline) {
        // The poll waits at most 50000 microseconds, so the deadline is looked at about every 50
        // ms even when the server is silent.
        if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
            break;
        }
    }
    // Disconnecting ends the context, which would call contextState() again and put an error into
    // `q` that has nothing to do with the query.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);

    // Covers both a failure and a timeout; a timeout leaves no error text, so the general one is
    // used.
    if (!q.done) {
        out.error = q.error.isEmpty() ? QStringLiteral("the sound server did not answer") : q.error;
        return out;
    }
    out.serverReachable = true;
    for (const Query::Source& s : q.sources) {
        if (!s.device.isMonitor) {
            out.microphones.append(s.device);
        } else if (out.computerSound.uid.isEmpty() || s.monitorOf == q.defaultSink) {
            // The default output's monitor; any monitor when the default output has none.
            out.computerSound = s.device;
        }
    }
    return out;
}

// ---- Capture ----

struct ZVAudioRecordManager::Capture {
    // Joined by retireCapture(). The object has to outlive this thread, which uses it through a
    // plain pointer.
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{true}; // false once the thread has left its loop
    // A take being finished still needs this capture's sound; told to go meanwhile, it is stopped
    // by the take's finisher.
    std::mutex handover;
    // Both flags are guarded by `handover`: the first is set while a finisher needs the sound, the
    // second when retireCapture() was called in that time.
    bool heldForTake = false;
    bool retired = false;
};

ZVAudioRecordManager::ZVAudioRecordManager(QObject* parent)
    : QObject(parent), encodeManager_(std::make_unique<EncodeManager>()),
      alive_(std::make_shared<std::atomic<bool>>(true)), guard_(this) {
    // The encoder gets the same rate and channel count that the capture streams ask for.
    encodeManager_->audioBitrate = 12800;
    encodeManager_->audioSamples = kRate;
    encodeManager_->audioChannels = kChannels;
    encodeManager_->setUpAudioSettings();
}

ZVAudioRecordManager::~ZVAudioRecordManager() {
    *alive_ = false;
    // The order matters: a waiting finisher is told to hurry and joined first, so it no longer
    // holds the capture; then the capture thread is joined, as it calls into this object; last, a
    // take still open is closed, without waiting because there is no capture left.
    hurry_ = true;
    joinFinisher();
    audioSessionStopRunning();
    stopRecording();
}

void ZVAudioRecordManager::initAudioSession(std::function<void(const ZVAudioDeviceList&)> done) {
    QPointer<ZVAudioRecordManager> self(this);
    zv::Dispatch::global([self, done = std::move(done)] {
        const ZVAudioDeviceList list = queryDevices();
        zv::Dispatch::main([self, done, list] {
            // The manager may have been destroyed while the worker was asking the server.
            if (!self) {
                return;
            }
            self->devices_ = list;
            // The chosen microphone stays if it is still listed; otherwise the first one takes its
            // place, or none when the list is empty.
            if (self->builtInInputDevice_.uid.isEmpty() ||
                std::none_of(list.microphones.begin(), list.microphones.end(),
                             [&](const ZVAudioDevice& d) { return d.uid == self->builtInInputDevice_.uid; })) {
                self->builtInInputDevice_ = list.microphones.isEmpty() ? ZVAudioDevice{} : list.microphones.first();
            }
            if (done) {
                done(list);
            }
        });
    });
}

void ZVAudioRecordManager::switchInputDevice(const ZVAudioDevice& device) {
    if (!device.uid.isEmpty()) {
        // A running capture keeps the source names it started with, so the choice takes effect at
        // the next switchRecordType().
        builtInInputDevice_ = device;
    }
}

// The magnitude is taken in 64 bits because that of the lowest 32-bit value does not fit in 32. A
// sample of -2147483648 gives 1.0, one of 1073741824 gives 0.5. Bytes after the last whole sample
// are ignored.
double ZVAudioRecordManager::recordLevel(const uint8_t* data, size_t bytes) {
    int64_t peak = 0;
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        int32_t s;
        std::memcpy(&s, data + i, 4);
        peak = std::max<int64_t>(peak, std::llabs(int64_t(s)));
    }
    return double(peak) / 2147483648.0;
}

// The old capture is stopped before the sources are chosen, so when this returns false nothing is
// being captured. For both sources without a microphone the computer's sound is used alone, and
// without computer sound the microphone alone.
bool ZVAudioRecordManager::switchRecordType(int type) {
    audioSessionStopRunning();
    QStringList sources;
    const QString mic = builtInInputDevice_.uid;
    const QString computer = devices_.computerSound.uid;
    if (type == RecordTypeMicrophone && !mic.isEmpty()) {
        sources = {mic};
    } else if (type == RecordTypeBoth && !mic.isEmpty()) {
        sources = {mic};
        if (!computer.isEmpty()) {
            sources.append(computer);
        }
    } else if (!computer.isEmpty()) {
        sources = {computer};
    } else if (!mic.isEmpty()) {
        sources = {mic};
    }
    if (sources.isEmpty()) {
        return false;
    }

    capture_ = std::make_shared<Capture>();
    // The thread gets a plain pointer and no share in the ownership. If it held the last
    // reference, it would destroy its own joinable std::thread, which ends the program.
    Capture* capture = capture_.get();
    QPointer<ZVAudioRecordManager> self(this);
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    // Carries an error from the capture thread to the main thread, where the delegate is read and
    // called.
    auto report = [self, alive](const QString& error) {
        zv::Dispatch::main([self, alive, error] {
            if (*alive && self && self->mDelegate_) {
                self->mDelegate_->audioRecordManagerCaptureFailed(self, error);
            }
        });
    };
    std::vector<std::string> names;
    for (const QString& s : sources) {
        names.push_back(s.toStdString());
    }
    capture->thread = std::thread([this, capture, names, report] {
        pa_sample_spec spec{PA_SAMPLE_S32LE, kRate, kChannels};
        pa_buffer_attr attr;
        // The value -1 leaves a setting to the server; only the fragment size is fixed, to have
        // the sound delivered in pieces of one buffer.
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = kBufferBytes;
        std::vector<pa_simple*> streams;
        for (const std::string& name : names) {
            int error = 0;
            pa_simple* s = pa_simple_new(nullptr, "zvedit", PA_STREAM_RECORD, name.c_str(), "Voice-over", &spec,
                                         nullptr, &attr, &error);
            if (!s) {
                report(QString::fromUtf8(pa_strerror(error)));
                // The counts then differ, so the reading loop is skipped and any stream already
                // open is freed below.
                break;
            }
            streams.push_back(s);
        }
        if (streams.size() == names.size()) {
            std::vector<int32_t> mixed(kFramesPerBuffer * kChannels), other(mixed.size());
            std::vector<uint8_t> planar(kBufferBytes);
            while (!capture->stop) {
                int error = 0;
                // Blocks until a full buffer is there; a stop is therefore noticed between
                // buffers.
                if (pa_simple_read(streams[0], mixed.data(), kBufferBytes, &error) < 0) {
                    report(QString::fromUtf8(pa_strerror(error)));
                    break;
                }
                if (streams.size() > 1) {
                    // Both sources, summed and held within the sample range.
                    if (pa_simple_read(streams[1], other.data(), kBufferBytes, &error) < 0) {
                        report(QString::fromUtf8(pa_strerror(error)));
                        break;
                    }
                    for (size_t i = 0; i < mixed.size(); ++i) {
                        // Summed in 64 bits first: 2000000000 + 1000000000 is 3000000000, held at
                        // 2147483647 where a 32-bit sum would overflow.
                        mixed[i] = int32_t(std::clamp<int64_t>(int64_t(mixed[i]) + other[i], INT32_MIN, INT32_MAX));
                    }
                }
                const double level = recordLevel(reinterpret_cast<const uint8_t*>(mixed.data()), kBufferBytes);
                // The encoder takes the capture as planar buffers, one channel after the other.
                auto* dst = reinterpret_cast<int32_t*>(planar.data());
                // Interleaved L0 R0 L1 R1 becomes L0 L1 and so on in the first half, R0 R1 and so
                // on in the second.
                for (int i = 0; i < kFramesPerBuffer; ++i) {
                    dst[i] = mixed[size_t(2 * i)];
                    dst[kFramesPerBuffer + i] = mixed[size_t(2 * i + 1)];
                }
                captured(capture, planar.data(), kBufferBytes, level);
            }
        }
        // Tells finishTake() that no more sound will come, so it does not wait until its deadline
        // after a read error.
        capture->reading = false;
        for (pa_simple* s : streams) {
            pa_simple_free(s);
        }
    });
    return true;
}

// Runs on the capture thread for each buffer. The level is reported whether or not a take runs, so
// the meter also works before recording.
void ZVAudioRecordManager::captured(const Capture* from, const uint8_t* planar, int size, double level) {
    const int frames = size / (kChannels * 4);
    {
        // Only a running take's own capture feeds it. A source may hand its sound over late or
        // ahead of time (a sink's monitor seconds at a time): the sound waits here and goes to the
        // encoder only as far as the take has lasted, so a take never holds more than its time.
        std::lock_guard lock(takeMutex_);
        if (takeRunning_ && from == takeCapture_.load()) {
            const auto* samples = reinterpret_cast<const int32_t*>(planar);
            for (int c = 0; c < kChannels; ++c) {
                waiting_[size_t(c)].insert(waiting_[size_t(c)].end(), samples + size_t(c) * frames,
                                           samples + size_t(c + 1) * frames);
            }
            pushDueLocked();
        }
    }
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    zv::Dispatch::main(guard_, [this, alive, level] {
        if (*alive && mDelegate_) {
            mDelegate_->audioRecordManagerRecordVolume(this, level);
        }
    });
}

// While the take runs, its due length follows the clock: 0.5 s is 500000 * 44100 / 1000000 = 22050
// frames. After markTakeEnd() the length is fixed.
void ZVAudioRecordManager::pushDueLocked() {
    qint64 due = takeFramesWanted_;
    if (due < 0) {
        due = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - takeStarted_)
                  .count() *
              kRate / 1000000;
    }
    // With 22050 frames due, 21504 taken and 1024 waiting, 546 go to the encoder and 478 stay for
    // the next call. Both channels hold equally many samples, so the first speaks for both.
    const qint64 n = std::min<qint64>(due - takeFrames_, qint64(waiting_[0].size()));
    if (n > 0) {
        std::vector<uint8_t> buffer(size_t(n) * kChannels * 4);
        for (int c = 0; c < kChannels; ++c) {
            // The buffer is planar too: channel c starts after c * n samples.
            std::memcpy(buffer.data() + size_t(c) * size_t(n) * 4, waiting_[size_t(c)].data(), size_t(n) * 4);
            waiting_[size_t(c)].erase(waiting_[size_t(c)].begin(), waiting_[size_t(c)].begin() + n);
        }
        encodeManager_->encoderPushAudio(buffer.data(), int(buffer.size()));
        takeFrames_ += n;
    }
    // Sound far ahead of the take is not kept for ever.
    const size_t kept = size_t(kRate) * kMaxWaitingSeconds;
    // At most 441000 frames a channel are kept. The oldest go first, and equally many from each
    // channel, so left and right stay in step.
    if (waiting_[0].size() > kept) {
        for (auto& channel : waiting_) {
            channel.erase(channel.begin(), channel.end() - ptrdiff_t(kept));
        }
    }
}

// Does nothing for a null capture, and a second call finds the thread no longer joinable. The lock
// is released before the join, so a finisher is not held up by it.
void ZVAudioRecordManager::retireCapture(const std::shared_ptr<Capture>& capture) {
    if (!capture) {
        return;
    }
    {
        std::lock_guard lock(capture->handover);
        if (capture->heldForTake) {
            capture->retired = true;
            return;
        }
    }
    capture->stop = true;
    if (capture->thread.joinable()) {
        capture->thread.join();
    }
}

void ZVAudioRecordManager::audioSessionStopRunning() {
    // The member is emptied first, so a new capture can be set up even when the old one is left to
    // a finisher.
    retireCapture(std::exchange(capture_, nullptr));
}

// Blocks the caller until the finisher thread has ended; without one it just clears the flag.
void ZVAudioRecordManager::joinFinisher() {
    if (finisher_.joinable()) {
        finisher_.join();
    }
    finishing_ = false;
}

// ---- Recording ----

bool ZVAudioRecordManager::startRecording() {
    if (outputPath_.isEmpty()) {
        return false;
    }
    // Waits for an earlier take to be finished, since the encoder and the temporary path are used
    // by one take at a time.
    stopRecording();
    lastTakeTooShort_ = false;
    const QFileInfo target(outputPath_);
    // The encoder reads the kind of file from the name's end, so the temporary keeps it.
    partialPath_ = zv::temporarySiblingPath(target.absolutePath(), target.fileName(), target.suffix());
    EncodeManager& enc = *encodeManager_;
    enc.initHandle();
    enc.setOutputPath(partialPath_);
    enc.setUpAudioSettings();
    if (!enc.startEncoderEncode()) {
        QFile::remove(partialPath_);
        partialPath_.clear();
        return false;
    }
    // The take becomes visible to the capture thread only after the encoder has started. Under the
    // lock its clock, counters and empty queue change together, so no buffer meets a half-reset
    // take.
    std::lock_guard lock(takeMutex_);
    takeStarted_ = std::chrono::steady_clock::now();
    takeFrames_ = 0;
    takeFramesWanted_ = -1;
    for (auto& channel : waiting_) {
        channel.clear();
    }
    // Null when nothing is being captured; then no buffer matches and the take receives no sound.
    takeCapture_ = capture_.get();
    takeRunning_ = true;
    return true;
}

void ZVAudioRecordManager::markTakeEnd() {
    // The take lasts from its start to now: the sound of that time, part of which the server may
    // still hold (a sink's monitor hands it over seconds at a time), is waited for a while.
    std::lock_guard lock(takeMutex_);
    const auto now = std::chrono::steady_clock::now();
    // Replaces the -1 of a running take, so the due length stops growing: a take of 2 s wants
    // 88200 frames, however late they arrive.
    takeFramesWanted_ =
        std::chrono::duration_cast<std::chrono::microseconds>(now - takeStarted_).count() * kRate / 1000000;
    takeEndDeadline_ = now + std::chrono::milliseconds(kStopWaitMs);
    pushDueLocked(); // sound that came ahead of time may complete the take at once
}

// Runs on the finisher thread, or on the caller's for the blocking stop. With a null capture there
// is nothing to wait for and the file is closed at once.
bool ZVAudioRecordManager::finishTake(const std::shared_ptr<Capture>& capture) {
    if (takeRunning_ && capture) {
        // Ends when the take has all its frames, the capture has left its loop, the manager is
        // being destroyed, or the deadline has passed. The mutex is not held here, so the capture
        // thread can go on delivering.
        while (takeFrames_.load() < takeFramesWanted_.load() && capture->reading && !hurry_ &&
               std::chrono::steady_clock::now() < takeEndDeadline_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    {
        std::lock_guard lock(takeMutex_);
        // Switched off under the lock before the encoder stops: a buffer being pushed is finished
        // first, and later ones are turned away.
        takeRunning_ = false;
        takeCapture_ = nullptr;
        for (auto& channel : waiting_) {
            channel.clear(); // sound after the take's end
        }
    }
    bool complete = encodeManager_->stopEncoderEncode();
    if (!partialPath_.isEmpty()) {
        const QString partial = std::exchange(partialPath_, QString());
        // The limit is 1152 * 2 * 4 = 9216 bytes. It is tested only when the encoder closed the
        // file properly, so a failed take is not reported as too short.
        lastTakeTooShort_ = complete && encodeManager_->nTotalAudiosize() < qint64(kMinTakeFrames) * kChannels * 4;
        // Never over a file already there: the output path is chosen free, and stays the user's if taken since.
        complete =
            complete && !lastTakeTooShort_ && !QFileInfo::exists(outputPath_) && QFile::rename(partial, outputPath_);
        if (!complete) {
            QFile::remove(partial);
        }
    }
    if (capture) {
        bool retired = false;
        {
            // Releasing the hold and reading `retired` under one lock leaves no gap: either
            // retireCapture() came earlier and the capture is stopped here, or it comes later and
            // stops the capture itself.
            std::lock_guard lock(capture->handover);
            capture->heldForTake = false;
            retired = capture->retired;
        }
        if (retired) {
            // Called after the lock is released, because retireCapture() takes the same mutex.
            retireCapture(capture);
        }
    }
    return complete;
}

// The capture needs no hold here: the calling thread is busy until the take is finished and cannot
// retire it meanwhile.
bool ZVAudioRecordManager::stopRecording() {
    joinFinisher();
    if (takeRunning_) {
        markTakeEnd();
    }
    return finishTake(capture_);
}

void ZVAudioRecordManager::stopRecording(std::function<void(bool complete)> done) {
    joinFinisher();
    // Stays null when no take runs; the finisher then has no sound to wait for, but `done` is
    // still called.
    std::shared_ptr<Capture> capture;
    if (takeRunning_) {
        markTakeEnd();
        capture = capture_;
        if (capture) {
            std::lock_guard lock(capture->handover);
            // Set before the finisher starts, so an audioSessionStopRunning() right after this
            // call already finds the capture held.
            capture->heldForTake = true;
        }
    }
    // The paths and the encoder are the finisher's until `done`: nothing on the main thread
    // touches them meanwhile (a new take or a stop waits for it first).
    finishing_ = true;
    // The thread keeps its own copy of the number, to be compared on the main thread with the
    // latest one.
    const quint64 generation = ++finishGeneration_;
    finisher_ = std::thread([this, capture, generation, done = std::move(done)] {
        const bool complete = finishTake(capture);
        zv::Dispatch::main(guard_, [this, generation, complete, done] {
            // A later stop or start has waited for this finisher already, and may have begun another.
            if (generation == finishGeneration_) {
                joinFinisher();
            }
            if (done) {
                done(complete);
            }
        });
    });
}
