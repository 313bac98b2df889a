/*
 * Checks voice-over recording at three levels: the encoder fed with computed tones, the record
 * manager that wraps the encoder in takes, and the panel that drives the manager. Sound is either
 * pushed straight into the encoder or captured from a private PulseAudio daemon that plays known
 * frequencies, and the finished MP3 is read back for its length, loudness and pitch. Tests that
 * need the daemon are skipped where it cannot start. PULSE_SERVER, the project volume, the
 * language and the shown edit view are shared by the whole process, so a test that changes one
 * affects those after it. Takes can finish after the stop call has returned, so such results are
 * awaited with the event loop running.
 */
#include "speech/EncodeManager.h"
#include "speech/ZVAudioRecordManager.h"
#include "speech/ZVRecordView.h"
#include "support/hang_bound.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVHintView.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "support/file_readback.h"
#include "support/test_paths.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace N = zv::Notification;

namespace {

// Lays the samples out as raw 32-bit values in the machine's own byte order, four bytes each,
// which is the form the encoder and the level meter take.
std::vector<uint8_t> bytesOf(std::initializer_list<int32_t> samples) {
    std::vector<uint8_t> out(samples.size() * 4);
    std::memcpy(out.data(), samples.begin(), out.size());
    return out;
}

// A planar two-channel buffer of a sine tone, `frames` long, starting at frame `from`.
std::vector<uint8_t> planarTone(int hz, int frames, int from) {
    // Planar means one whole channel after the other: entries 0 to frames - 1 are the first
    // channel, frames to 2 * frames - 1 the second.
    std::vector<int32_t> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * hz * (from + i) / 44100.0);
        // Both channels carry the same sample. The peak is half of full scale, about 1073741823,
        // so the conversion to int32_t cannot overflow.
        s[size_t(i)] = s[size_t(frames + i)] = int32_t(v * 2147483647.0);
    }
    std::vector<uint8_t> out(s.size() * 4);
    std::memcpy(out.data(), s.data(), out.size());
    return out;
}

// A PulseAudio daemon of the test's own (own runtime folder and socket) with a null sink;
// PULSE_SERVER points this process at it while the object lives.
class PrivatePulse {
public:
    // Blocks until the daemon answers or the tries run out. A failure throws nothing and only
    // leaves ok() false, so a test has to ask before it relies on the server.
    explicit PrivatePulse(const QStringList& modules) {
        const QString root = QString::fromStdString(dir_.path());
        QDir().mkpath(root + "/run");
        QDir().mkpath(root + "/home");
        // Open to the owner only, as the XDG rules demand of a runtime folder.
        QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root + "/run");
        env.insert("HOME", root + "/home");
        env.remove("PULSE_SERVER");
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(root + "/pulse.log");
        process_.setStandardErrorFile(root + "/pulse.log");
        // -n skips the default start-up script, so just the modules named here are loaded. Without
        // daemonizing, the server stays a direct child that the destructor can end, and the idle
        // time of -1 keeps it running while no client is connected. The null sink comes before the
        // caller's modules because those may name zv_sink.
        QStringList args{"-n",
                         "--daemonize=no",
                         "--exit-idle-time=-1",
                         "--disallow-exit",
                         "--use-pid-file=no",
                         "-L",
                         "module-native-protocol-unix socket=" + root + "/native auth-anonymous=1",
                         "-L",
                         "module-null-sink sink_name=zv_sink"};
        for (const QString& m : modules) {
            args << "-L" << m;
        }
        process_.start("pulseaudio", args);
        if (!process_.waitForStarted(3000)) {
            return;
        }
        // Both are read before the variable is overwritten: the flag tells an unset variable from
        // one set to an empty value, which qgetenv alone cannot.
        previous_ = qgetenv("PULSE_SERVER");
        hadPrevious_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + root + "/native").toUtf8());
        // A started process does not yet listen on its socket, so the server is asked up to 50
        // times with 100 ms between the tries, and the first answer ends the loop.
        for (int i = 0; i < 50 && !ok_; ++i) {
            ok_ = ZVAudioRecordManager::queryDevices(500).serverReachable;
            if (!ok_) {
                QTest::qWait(100);
            }
        }
    }
    ~PrivatePulse() {
        if (hadPrevious_) {
            qputenv("PULSE_SERVER", previous_);
        } else {
            qunsetenv("PULSE_SERVER");
        }
        if (process_.state() != QProcess::NotRunning) {
            // Asked politely first, then killed after three seconds, so a stuck daemon cannot
            // outlive the test.
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }
    bool ok() const { return ok_; }

private:
    // Declared before process_, so it is destroyed after it: the folder with the socket and the
    // log stays until the process object is gone.
    zvtest::TempDir dir_;
    QProcess process_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    bool ok_ = false;
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper it would leave only the helper and the test would go on.
#define REQUIRE_PULSE(pulse)                                                                                           \
    if (!(pulse).ok())                                                                                                 \
    GTEST_SKIP() << "pulseaudio could not be started here, so nothing can be captured"

// Collects the named notifications in the order they are posted. The object's own address is both
// the observer's key and what the callbacks write through, so an instance must stay where it was
// made; the destructor takes the observers off before the list goes.
struct Posted {
    QList<QPair<QString, QVariantMap>> events;
    explicit Posted(const QStringList& names) {
        for (const QString& n : names) {
            zv::NotificationCenter::defaultCenter().addObserver(this, n, [this, n](const zv::NotificationEvent& e) {
                events.append({n, e.userInfo});
            });
        }
    }
    ~Posted() { zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
    // Keeps the posting order, so first() on the result is the earliest event of that name and
    // last() the latest.
    QList<QVariantMap> of(const QString& name) const {
        QList<QVariantMap> out;
        for (const auto& e : events) {
            if (e.first == name)
                out.append(e.second);
        }
        return out;
    }
};

// ---- Encoder ----

TEST(VoiceOverEncoder, PlanarBuffersReachTheEncoderInterleaved) {
    // With two channels the first half of the input is one channel: 1, 2 and -1, -2 become the
    // pairs 1, -1 and 2, -2. Three frames are there to catch a split that works only for even
    // counts, and one channel has to pass through unchanged.
    struct Case {
        std::vector<uint8_t> in;
        int channels;
        std::vector<uint8_t> out;
    } cases[] = {
        {bytesOf({1, 2, -1, -2}), 2, bytesOf({1, -1, 2, -2})},
        {bytesOf({10, 20, 30, 40, 50, 60}), 2, bytesOf({10, 40, 20, 50, 30, 60})},
        {bytesOf({7, 8, 9}), 1, bytesOf({7, 8, 9})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EncodeManager::interleave(c.in.data(), int(c.in.size()), c.channels, out);
        EXPECT_EQ(out, c.out) << c.channels << " channel(s), " << c.in.size() << " bytes";
    }
}

TEST(VoiceOverEncoder, WritesWhatWasPushedAndStopsOnce) {
    zvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("Rec_tone.mp3"));
    EncodeManager enc;
    enc.initHandle();
    enc.setOutputPath(path);
    enc.setUpAudioSettings();
    ASSERT_TRUE(enc.startEncoderEncode());
    // 1,764,000 bytes: five seconds of two-channel 32-bit sound at 44.1 kHz.
    const int frames = 4410;
    // Each buffer starts where the last one ended (i * frames), so the sine runs on without a jump
    // at the seams that would disturb the measured pitch.
    for (int i = 0; i < 50; ++i) {
        const auto buf = planarTone(440, frames, i * frames);
        enc.encoderPushAudio(buf.data(), int(buf.size()));
    }
    EXPECT_EQ(enc.nTotalAudiosize(), 1764000);
    // One second is 44100 frames * 2 channels * 4 bytes = 352,800 bytes, so 1,764,000 bytes are 5
    // seconds, reported in milliseconds.
    EXPECT_DOUBLE_EQ(enc.countRecordedDuration(), 5000);
    EXPECT_TRUE(enc.stopEncoderEncode());
    EXPECT_FALSE(enc.stopEncoderEncode()) << "a second stop does nothing";
    const auto late = planarTone(440, frames, 0);
    enc.encoderPushAudio(late.data(), int(late.size()));
    EXPECT_EQ(enc.nTotalAudiosize(), 1764000) << "nothing is taken after the stop";

    const zvtest::FileInfo info = zvtest::readFileInfo(path.toStdString());
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.acodec, "mp3");
    EXPECT_NEAR(info.audioDuration, 5.0, 0.1);
    double hz = 0;
    // A sine with a peak of 0.5 has an RMS of about 0.35, so 0.2 leaves room for encoding losses.
    // Planar data taken as interleaved would give each channel every second sample and so read
    // near 880 Hz, which the next check would catch.
    EXPECT_GT(zvtest::rmsBetween(path.toStdString(), 1.0, 4.0, &hz), 0.2);
    EXPECT_NEAR(hz, 440, 10) << "both channels kept their samples in order";
}

TEST(VoiceOverEncoder, AFailedStartWritesNothingAndAcceptsNothing) {
    zvtest::TempDir dir;
    // The parent folders are never made, so the output file cannot be opened and the start has to
    // fail.
    const QString path = QString::fromStdString(dir.file("missing/folder/Rec.mp3"));
    EncodeManager enc;
    enc.setOutputPath(path);
    enc.setUpAudioSettings();
    EXPECT_FALSE(enc.startEncoderEncode());
    const auto buf = planarTone(440, 1024, 0);
    // A caller may go on pushing after a failed start; the byte count has to stay at zero.
    enc.encoderPushAudio(buf.data(), int(buf.size()));
    EXPECT_EQ(enc.nTotalAudiosize(), 0);
    EXPECT_FALSE(enc.stopEncoderEncode());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---- Takes ----

QStringList editorTemporariesIn(const QString& folder) {
    QStringList out;
    // Hidden is needed because an editor temporary's name can begin with a dot, and entryList
    // leaves such files out unless asked.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (zv::isEditorTemporaryName(name)) {
            out << name;
        }
    }
    return out;
}

// While a take runs nothing stands at its name (a killed editor leaves no empty file there, only a
// temporary the next start removes); the stop puts the whole file in place. A take too short to
// hold one frame of sound is reported and not kept.
TEST(VoiceOverTake, WrittenBesideItsNameAndPutInPlaceWholeOrNotAtAll) {
    zvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString path = folder + QStringLiteral("/Rec_take.mp3");
    ZVAudioRecordManager rec;
    rec.setOutputPath(path);
    ASSERT_TRUE(rec.startRecording());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(editorTemporariesIn(folder).size(), 1);
    // No capture runs in this test: the sound goes straight into the manager's encoder, 10 buffers
    // of 4410 frames, which make one second.
    for (int i = 0; i < 10; ++i) {
        const auto buf = planarTone(440, 4410, i * 4410);
        rec.encodeManager().encoderPushAudio(buf.data(), int(buf.size()));
    }
    EXPECT_TRUE(rec.stopRecording());
    EXPECT_FALSE(rec.lastTakeTooShort());
    EXPECT_NEAR(zvtest::readFileInfo(path.toStdString()).audioDuration, 1.0, 0.1);
    EXPECT_TRUE(editorTemporariesIn(folder).isEmpty());

    // An MP3 frame at 44.1 kHz holds 1152 samples per channel, so neither no sound at all nor 100
    // frames (about 2 ms) fills one. The same manager is used again, so a refused take must not
    // spoil the next start.
    for (int frames : {0, 100}) {
        SCOPED_TRACE(frames);
        const QString shortPath = folder + QStringLiteral("/Rec_short%1.mp3").arg(frames);
        rec.setOutputPath(shortPath);
        ASSERT_TRUE(rec.startRecording());
        if (frames > 0) {
            const auto buf = planarTone(440, frames, 0);
            rec.encodeManager().encoderPushAudio(buf.data(), int(buf.size()));
        }
        EXPECT_FALSE(rec.stopRecording());
        EXPECT_TRUE(rec.lastTakeTooShort());
        EXPECT_FALSE(QFileInfo::exists(shortPath));
        EXPECT_TRUE(editorTemporariesIn(folder).isEmpty());
    }
}

// Writes a tone into a pulse pipe source's FIFO a second ahead of time, half a second at a time, as
// some servers hand a source's sound over: a capture then reads sound from after the moment it reads.
class SoundAhead {
public:
    explicit SoundAhead(const QString& fifo) : fifo_(fifo.toStdString()) {
        thread_ = std::thread([this] { run(); });
    }
    ~SoundAhead() {
        // The flag has to be set before the join, or the loops in run() would not end. The thread
        // may be asleep until its next step, so this can take up to about half a second.
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        // The module made the FIFO and reads it; opening without a reader would wait for ever.
        int fd = -1;
        // A non-blocking open for writing fails at once while nobody reads the FIFO, so it is
        // tried again every 10 ms, for about two seconds at most.
        for (int i = 0; i < 200 && fd < 0 && !stop_; ++i) {
            fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (fd < 0) {
            return;
        }
        constexpr int kRate = 44100, kStepMs = 500;
        auto write = [&](int ms) {
            // Two 16-bit samples per frame: 500 ms make 22050 frames, so 44100 values and 88,200
            // bytes.
            std::vector<int16_t> s(size_t(kRate) * ms / 1000 * 2);
            for (size_t i = 0; i < s.size() / 2; ++i) {
                // written_ counts the frames of all earlier calls, which keeps the sine's phase
                // running on from one block to the next.
                s[2 * i] = s[2 * i + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(written_ + i) / kRate));
            }
            written_ += s.size() / 2;
            const char* p = reinterpret_cast<const char*>(s.data());
            // Never blocked: a server that stops reading (its source suspended) must not hold the test.
            for (size_t left = s.size() * 2; left > 0 && !stop_;) {
                // A pipe may take only part of the block, so the pointer and the rest move on by
                // what was taken. EAGAIN means the pipe is full and is waited out; another failure
                // drops the rest of this block.
                const ssize_t n = ::write(fd, p, left);
                if (n > 0) {
                    p += n;
                    left -= size_t(n);
                } else if (n < 0 && errno == EAGAIN) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                } else {
                    return;
                }
            }
        };
        const auto begun = std::chrono::steady_clock::now();
        write(1000); // a second ahead from the start
        for (int step = 1; !stop_; ++step) {
            // Each step is timed from the common beginning (step 3 is due at 1500 ms), so late
            // wake-ups do not add up and eat into the second of lead.
            std::this_thread::sleep_until(begun + std::chrono::milliseconds(step * kStepMs));
            write(kStepMs);
        }
        ::close(fd);
    }

    std::string fifo_;
    std::atomic<bool> stop_{false};
    size_t written_ = 0;
    std::thread thread_;
};

// The length of a take follows the time between its start and its stop, every take of a session,
// whether the source hands its sound over late (a sink's monitor, seconds at a time) or ahead of
// time: the first take after the capture begins included, and as well when the stop returns at once
// and the take is finished off the main thread, even if the capture is told to stop meanwhile.
TEST(VoiceOverTake, EveryTakeOfASessionLastsFromItsStartToItsStop) {
    zvtest::TempDir fifoDir;
    const QString fifo = QString::fromStdString(fifoDir.file("ahead.fifo"));
    PrivatePulse pulse({"module-sine sink=zv_sink frequency=440",
                        "module-pipe-source source_name=zv_ahead format=s16le rate=44100 channels=2 file=" + fifo});
    REQUIRE_PULSE(pulse);
    // Declared after the daemon, so it is destroyed first: the writer stops while the FIFO still
    // has its reader, since writing to a pipe without one raises SIGPIPE.
    SoundAhead ahead(fifo);
    const ZVAudioDeviceList devices = ZVAudioRecordManager::queryDevices();
    ASSERT_FALSE(devices.computerSound.uid.isEmpty());
    const auto pipe = std::find_if(devices.microphones.begin(), devices.microphones.end(),
                                   [](const ZVAudioDevice& d) { return d.uid == QLatin1String("zv_ahead"); });
    // Has to be fatal, because the iterator is dereferenced below.
    ASSERT_NE(pipe, devices.microphones.end());
    // Takes of different lengths with different rests between them, as a user records again and again.
    const int lengthsMs[] = {1200, 2500, 1200, 1500, 900, 2200, 700, 1600, 1100, 2000, 800, 1400};
    // Read with the same index as lengthsMs, so both lists need the same number of entries, now
    // twelve.
    const int restsMs[] = {1500, 300, 700, 300, 1200, 200, 900, 400, 1000, 300, 600, 250};
    for (const int type : {ZVAudioRecordManager::RecordTypeComputer, ZVAudioRecordManager::RecordTypeMicrophone}) {
        SCOPED_TRACE(type == ZVAudioRecordManager::RecordTypeComputer ? "the sink's monitor" : "sound ahead of time");
        zvtest::TempDir dir;
        ZVAudioRecordManager rec;
        rec.setDevices(devices);
        rec.switchInputDevice(*pipe);
        int take = 0;
        for (const int lengthMs : lengthsMs) {
            SCOPED_TRACE(take);
            // Takes 0, 1, 4, 7 and 10 wait in the stop; 2, 3, 5, 6, 8, 9 and 11 are finished
            // afterwards. Take 3 has to stay in the second group, or the branch below that ends
            // the capture would never run.
            const bool finishedAfterwards = take >= 2 && take % 3 != 1;
            const QString path = QString::fromStdString(dir.file("Rec_" + std::to_string(take) + ".mp3"));
            rec.setOutputPath(path);
            // True for take 0 and again for take 4, since take 3 ends the capture. So both a first
            // and a restarted capture are followed by a take.
            if (!rec.isCapturing()) {
                ASSERT_TRUE(rec.switchRecordType(type)); // the panel (again)
                QTest::qWait(take == 0 ? 1000 : 300);
            }
            // The take starts somewhere inside startRecording and ends somewhere inside
            // stopRecording: its length lies between the time from the start's return to the stop's
            // call and the time from the start's call to the stop's return, each within 0.1 s (a
            // busy machine may hold the thread between a reading of the clock and the call).
            QElapsedTimer called;
            called.start();
            ASSERT_TRUE(rec.startRecording());
            QElapsedTimer returned;
            returned.start();
            QTest::qWait(lengthMs);
            const double atLeast = returned.elapsed() / 1000.0;
            double atMost = 0;
            if (finishedAfterwards) {
                // Empty until the callback has run, which tells "not finished yet" from "finished
                // with a failure".
                std::optional<bool> complete;
                rec.stopRecording([&](bool ok) { complete = ok; });
                atMost = called.elapsed() / 1000.0;
                EXPECT_FALSE(complete.has_value()) << "the stop waited for the take";
                EXPECT_TRUE(rec.isFinishingTake());
                if (take == 3) {
                    // Ends the capture while the take is still being finished; the checks below
                    // demand that the take is complete and of full length all the same.
                    rec.audioSessionStopRunning(); // the panel closed as it stopped
                    EXPECT_FALSE(rec.isCapturing());
                }
                // qWaitFor keeps the event loop running, so a completion handed back to this
                // thread can arrive.
                ASSERT_TRUE(QTest::qWaitFor([&] { return complete.has_value(); }, zvtest::kHangMs));
                ASSERT_TRUE(*complete);
                EXPECT_FALSE(rec.isFinishingTake());
            } else {
                ASSERT_TRUE(rec.stopRecording());
                atMost = called.elapsed() / 1000.0;
            }
            const double length = zvtest::readFileInfo(path.toStdString()).audioDuration;
            // For example, with 1.20 s from return to call and 1.25 s from call to return, a
            // length from 1.10 to 1.35 s passes.
            EXPECT_GE(length, atLeast - 0.1);
            EXPECT_LE(length, atMost + 0.1);
            // Before the increment: afterwards the last take would read past the end of the list.
            QTest::qWait(restsMs[take]); // the capture goes on between takes
            ++take;
        }
    }
}

// ---- Level and meter ----

TEST(VoiceOverLevel, PeakOverFullScaleAndTheMetersLitWidth) {
    // INT32_MIN is the edge case: its magnitude, 2147483648, does not fit an int32_t, yet it has
    // to count as exactly full scale.
    const auto full = bytesOf({0, INT32_MIN, 5});
    EXPECT_DOUBLE_EQ(ZVAudioRecordManager::recordLevel(full.data(), full.size()), 1.0);
    // The louder sample is the negative one: 2^30 / 2^31 = 0.5, while 2^29 would give 0.25. So the
    // sign must not matter and the largest magnitude wins.
    const auto half = bytesOf({-(1 << 30), 1 << 29});
    EXPECT_DOUBLE_EQ(ZVAudioRecordManager::recordLevel(half.data(), half.size()), 0.5);
    const auto silence = bytesOf({0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(ZVAudioRecordManager::recordLevel(silence.data(), silence.size()), 0.0);
    EXPECT_DOUBLE_EQ(ZVAudioRecordManager::recordLevel(full.data(), 3), 0.0) << "no whole sample";

    // The width stops at 487 for progress above 1. It is not a plain share of that: 0.01 of 487
    // would be 4.87, while 2 is expected.
    const std::pair<double, int> widths[] = {{0.5, 243}, {1.0, 487}, {0.01, 2}, {2.0, 487}};
    for (auto [p, w] : widths) {
        EXPECT_EQ(ZVRecordVolumeView::maskWidthForProgress(p), w) << p;
    }
}

// ---- Panel ----

class VoiceOverPanel : public ::testing::Test {
protected:
    // The host is the panel's parent and also carries its hints, which is where hintText() looks
    // for them.
    void SetUp() override {
        host.resize(700, 700);
        panel = new ZVRecordView(&host);
        panel->setGeometry(0, 0, 600, 640);
        panel->setHintHost(&host);
        host.show();
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeRecord);
    }
    // The manager is shared by the whole process, so the record view must not stay set for the
    // tests that follow.
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }
    QString hintText() const {
        // Takes the last hint found among the host's descendants, and gives an empty text when
        // there is none, so a missing hint fails the contains() checks without a crash.
        const auto hints = host.findChildren<ZVHintView*>();
        return hints.isEmpty() ? QString() : hints.last()->hintLabel()->stringValue();
    }
    QWidget host;
    // Owned by host through Qt's parent link and deleted with it, so it is not deleted here.
    ZVRecordView* panel = nullptr;
};

TEST_F(VoiceOverPanel, ClockMuteAndLockedSwitchesWhileRecording) {
    Posted posted({N::RecordViewStartNotification, N::RecordViewRecordingNotification, N::RecordViewStopNotification,
                   N::VideoVolumeChangedNotification});
    VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
    // A value other than 0 and 1, so that the check after the stop can tell a restored volume from
    // a default one.
    vv.setGlobalVolume(0.8);
    panel->muteButtonAction();
    ASSERT_EQ(panel->muteButton()->buttonState(), unsigned(ButtonStateSelected));

    panel->startRecordAction();
    ASSERT_TRUE(panel->isRecording());
    EXPECT_DOUBLE_EQ(vv.globalVolume(), 0.0) << "the project is silent while recording";
    EXPECT_EQ(posted.of(N::RecordViewStartNotification).size(), 1);
    EXPECT_EQ(posted.of(N::VideoVolumeChangedNotification).size(), 1);
    EXPECT_TRUE(panel->startButton()->isHidden());
    EXPECT_FALSE(panel->stopButton()->isHidden());
    ASSERT_FALSE(posted.of(N::RecordViewRecordingNotification).isEmpty());
    EXPECT_DOUBLE_EQ(posted.of(N::RecordViewRecordingNotification).first().value("totalTime").toDouble(), 0.1)
        << "the first tick comes at once";

    // The switches do not move while recording.
    panel->muteButtonAction();
    panel->pcSoundButtonAction();
    EXPECT_EQ(panel->muteButton()->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_EQ(panel->pcSoundButton()->buttonState(), unsigned(ButtonStateNormal));

    // The start has already made one tick, so 14 more give 15 ticks of 0.1 s, or 1.5 s. The test
    // does not run the event loop between the start and the stop, so that no timed tick is added
    // to the count.
    for (int i = 0; i < 14; ++i) {
        panel->recordTick();
    }
    EXPECT_EQ(panel->timeLabel()->stringValue(), "00:00:01.5");
    EXPECT_DOUBLE_EQ(posted.of(N::RecordViewRecordingNotification).last().value("totalTime").toDouble(), 1.5);

    panel->stopRecordAction();
    EXPECT_FALSE(panel->isRecording());
    EXPECT_DOUBLE_EQ(vv.globalVolume(), 0.8);
    EXPECT_EQ(posted.of(N::VideoVolumeChangedNotification).size(), 2);
    EXPECT_EQ(panel->timeLabel()->stringValue(), "00:00:00.0");
    // The panel was never configured here and no sound was pushed, yet the stop still has to be
    // announced, or listeners would stay in the recording state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted.of(N::RecordViewStopNotification).isEmpty(); }, zvtest::kHangMs))
        << "the recording state always ends";
    panel->stopRecordAction();
    EXPECT_EQ(posted.of(N::RecordViewStopNotification).size(), 1) << "a second stop does nothing";
    // The virtual video is shared too, so the 0.8 set above must not reach later tests.
    vv.setGlobalVolume(1.0);
}

TEST_F(VoiceOverPanel, AnEncoderThatCannotStartAnnouncesNothing) {
    Posted posted({N::RecordViewStartNotification, N::RecordViewStopNotification});
    // The recording folder's place is taken by a file: no recording file can be made there.
    const QString folder = ZVFileManager::sharedManager().recordOutputDirectory();
    // The folder has to go first, since a file cannot be created at a path where a folder stands.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    panel->startRecordAction();
    EXPECT_FALSE(panel->isRecording());
    EXPECT_FALSE(panel->startButton()->isHidden());
    EXPECT_TRUE(posted.events.isEmpty()) << "neither a start nor a file is announced";
    EXPECT_TRUE(hintText().contains("could not be written")) << hintText().toStdString();
    // The file goes before mkpath, which cannot make a folder where a file stands; later
    // recordings need the folder back.
    QFile::remove(folder);
    QDir().mkpath(folder);
}

TEST_F(VoiceOverPanel, WithoutASoundServerThePanelSaysSoAndCloses) {
    const QByteArray previous = qgetenv("PULSE_SERVER");
    zvtest::TempDir dir;
    // Names a socket in a fresh, empty folder, so connecting fails even on a machine that has a
    // sound server running.
    qputenv("PULSE_SERVER", QByteArray::fromStdString("unix:" + dir.file("no-server")));
    panel->show();
    panel->configure(EditViewShowTypeRecord, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isHidden(); }, zvtest::kHangMs));
    EXPECT_TRUE(hintText().contains("sound server")) << hintText().toStdString();
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));
    EXPECT_FALSE(panel->recordManager()->isCapturing());
    qputenv("PULSE_SERVER", previous);
}

TEST_F(VoiceOverPanel, RecordsTheComputersSoundFromTheSinksMonitor) {
    // No microphone: the panel records what plays into the null sink (a 440 Hz tone).
    PrivatePulse pulse({"module-sine sink=zv_sink frequency=440"});
    REQUIRE_PULSE(pulse);
    Posted posted({N::RecordViewStopNotification});
    panel->show();
    panel->configure(EditViewShowTypeRecord, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->recordManager()->isCapturing(); }, zvtest::kHangMs));
    // The null sink's monitor is a source as well, but it must not be offered as a microphone.
    EXPECT_FALSE(panel->facilityButton()->isEnabled()) << "no microphone to pick";
    EXPECT_EQ(panel->pcSoundButton()->buttonState(), unsigned(ButtonStateSelected));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->volumeView()->progress() > 0.1; }, zvtest::kHangMs))
        << "the meter moves before recording";

    // Both languages, as a user sees them.
    auto& language = ZVLanguageManager::sharedManager();
    // The language manager is shared, so the language found here is put back after the loop.
    const unsigned previous = language.currentLanguageType();
    for (unsigned type : {unsigned(ZVLanguageTypeEnglish), unsigned(ZVLanguageTypeChinese)}) {
        language.switchLanguageAndNotify(type);
        EXPECT_EQ(panel->pcSoundButton()->titleString(), localizedString("RecordView_PCSound"));
        EXPECT_EQ(panel->statusLabel()->stringValue(), localizedString("RecordView_Ready"));
        panel->grab().save(zvtest::screenshotPath(
            QStringLiteral("voice-over-panel-%1.png").arg(type == ZVLanguageTypeChinese ? "zh" : "en")));
    }
    // Chinese was switched to last. The literal text matters because the loop compares
    // localizedString with itself, and a missing translation would pass there.
    EXPECT_EQ(panel->statusLabel()->stringValue(), QStringLiteral("准备就绪"));
    language.switchLanguageAndNotify(previous);

    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->isRecording());
    QTest::qWait(2000);
    // The click returns at once: the take's last sound is waited for off the main thread, and no
    // new take starts until it is in place.
    QTest::mouseClick(panel->stopButton(), Qt::LeftButton);
    ASSERT_FALSE(panel->isRecording());
    // Checked before the event loop runs again, so a notification seen here could only have been
    // posted within the click itself.
    EXPECT_TRUE(posted.of(N::RecordViewStopNotification).isEmpty()) << "the stop click waited for the take";
    EXPECT_FALSE(panel->startButton()->viewEnable());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted.of(N::RecordViewStopNotification).isEmpty(); }, zvtest::kHangMs));
    ASSERT_EQ(posted.of(N::RecordViewStopNotification).size(), 1);
    EXPECT_TRUE(panel->startButton()->viewEnable());
    const QString path = posted.of(N::RecordViewStopNotification).first().value("recordFilePath").toString();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Rec_"));
    const zvtest::FileInfo info = zvtest::readFileInfo(path.toStdString());
    ASSERT_TRUE(info.ok);
    EXPECT_NEAR(info.audioDuration, 2.0, 0.3);
    double hz = 0;
    // The window stays clear of both ends of the take of about two seconds, where the edges could
    // disturb the loudness and the pitch.
    EXPECT_GT(zvtest::rmsBetween(path.toStdString(), 0.3, 1.7, &hz), 0.01);
    EXPECT_NEAR(hz, 440, 20);

    // The next recording within the same second gets a file of its own.
    EXPECT_NE(ZVRecordView::recordFilePath(QFileInfo(path).absolutePath(), QDateTime::currentDateTime()), path);
    panel->closeButtonAction();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->recordManager()->isCapturing());
}

TEST_F(VoiceOverPanel, ClosingWhileRecordingStopsAndAnnouncesTheMicrophonesRecording) {
    PrivatePulse pulse({"module-sine-source source_name=zv_mic frequency=880"});
    REQUIRE_PULSE(pulse);
    Posted posted({N::RecordViewStopNotification});
    panel->show();
    panel->configure(EditViewShowTypeRecord, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->recordManager()->isCapturing(); }, zvtest::kHangMs));
    // The daemon has two sources, the sine source and the null sink's monitor; a count of one
    // shows that the monitor is left out.
    ASSERT_EQ(panel->facilityButton()->count(), 1);
    EXPECT_TRUE(panel->facilityButton()->isEnabled());
    // With a microphone present the panel starts on it, the opposite of the test above, where the
    // computer's sound was preselected.
    EXPECT_EQ(panel->pcSoundButton()->buttonState(), unsigned(ButtonStateNormal));

    panel->startRecordAction();
    QTest::qWait(1000);
    // Closed without a stop first: the recording state and the capture have to end within this
    // call, while the file may be announced later.
    panel->removePanel();
    EXPECT_FALSE(panel->isRecording());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->recordManager()->isCapturing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted.of(N::RecordViewStopNotification).isEmpty(); }, zvtest::kHangMs));
    ASSERT_EQ(posted.of(N::RecordViewStopNotification).size(), 1);
    const std::string path =
        posted.of(N::RecordViewStopNotification).first().value("recordFilePath").toString().toStdString();
    ASSERT_FALSE(path.empty());
    // The sine source hands its sound over in blocks of two seconds, so only a lower bound holds.
    EXPECT_GE(zvtest::readFileInfo(path).audioDuration, 0.9);
    double hz = 0;
    // Called for the pitch alone. The window ends at 0.8 s, inside the 0.9 s that the take is
    // known to last, and 880 Hz can only come from the source, since nothing plays into the sink.
    zvtest::rmsBetween(path, 0.2, 0.8, &hz);
    EXPECT_NEAR(hz, 880, 30) << "the microphone, not the computer's sound";
}

} // namespace
