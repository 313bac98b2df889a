// The recording encoder as the voice-over recorder drives it: 44.1 kHz stereo s32 interleaved
// packets of any size, trailers, a poll of IsDone, Close; read back with the ffmpeg command line.

#include "fixtures/media_fixtures.h"
#include "media_readback.h"
#include "support/test_paths.h"

#include "encoder.h"
#include "probe.h"
#include "rdve.h"
#include "snapshot.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Interleaved stereo s32 of a sine at `hz`.
std::vector<int32_t> tone(double hz, double seconds, int rate = 44100) {
    size_t n = size_t(seconds * rate);
    std::vector<int32_t> s(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // Half of full scale peaks near 1073741823, well inside int32_t.
        auto v = int32_t(std::lround(0.5 * 2147483647.0 * std::sin(2 * M_PI * hz * double(i) / rate)));
        // Both channels carry the same value, so mixing down to mono keeps the tone.
        s[2 * i] = v;
        s[2 * i + 1] = v;
    }
    return s;
}

// Path, source format, bit rate and output format go in before Encode, because set-up is refused
// once the recorder has started. The checks are EXPECT since ASSERT cannot be used in a function
// that returns a value; a failed step is reported and the caller still gets the handle.
APIENC_HANDLE startRecorder(const std::string& path) {
    APIENC_HANDLE h = apiEncoderCreate();
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(apiEncoderSetOutputPath(h, path.c_str()), RDVE_OK);
    EXPECT_EQ(apiEncoderSetAudioSrcContext(h, 2, 44100, 2), RDVE_OK);
    EXPECT_EQ(apiEncoderSetAudioBitrate(h, 12800), RDVE_OK);
    EXPECT_EQ(apiEncoderSetAudioEncodeContext(h, 2, 44100), RDVE_OK);
    EXPECT_GE(apiEncoderEncode(h), 0);
    // Limits are accepted after the start, unlike the bit rate. Zero cuts nothing off: the
    // five-second test runs with it and gets its full length back.
    EXPECT_EQ(apiEncoderSetLimitTime(h, 0), RDVE_OK);
    EXPECT_EQ(apiEncoderSetLimitSize(h, 0), RDVE_OK);
    return h;
}

// Pushes the bytes in packets whose sizes cycle through `sizes` (not multiples of a sample frame).
void pushAll(APIENC_HANDLE h, const std::vector<int32_t>& s, const std::vector<int>& sizes) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    size_t total = s.size() * sizeof(int32_t), at = 0, k = 0;
    while (at < total) {
        // The sizes repeat from the start when used up, and the last packet shrinks to what is
        // left: 1764000 bytes in packets of 4096 make 430 full ones and one of 2720. The list must
        // not be empty and needs a positive size, or the loop could not advance.
        size_t n = std::min(total - at, size_t(sizes[k++ % sizes.size()]));
        std::vector<uint8_t> copy(bytes + at, bytes + at + n); // caller-owned, gone after the call
        APIENC_AUDIO_PACKET p{copy.data(), int32_t(n), 0};
        EXPECT_EQ(apiEncoderPushAudio(h, &p), RDVE_OK);
        // Spoils the buffer once the call is back. An encoder that kept the pointer instead of
        // copying the bytes would encode this filler, and the tone checks would fail.
        std::fill(copy.begin(), copy.end(), 0xEE);
        at += n;
    }
}

// Trailers, then IsDone polled every millisecond as the recorder does (bounded here).
bool finish(APIENC_HANDLE h) {
    // Both trailers are sent even when the recording has sound only, as in most tests here.
    apiEncodePushVideoTrailer(h);
    apiEncodePushAudioTrailer(h);
    // At least 1 ms passes per round, so a recorder that never finishes fails the test after five
    // seconds or somewhat more. Only 1 counts as done; an error code just keeps the poll going.
    for (int i = 0; i < 5000; ++i) {
        if (apiEncodeIsDone(h) == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class EncoderTest : public ::testing::Test {
protected:
    zvtest::TempDir dir;
};

TEST_F(EncoderTest, UnevenPacketsGiveTheToneAtItsLength) {
    std::string mp3 = dir.file("voice.mp3");
    APIENC_HANDLE h = startRecorder(mp3);
    // A stereo frame is 8 bytes. The first three packets end at byte 8429, 5 bytes into a frame,
    // so the encoder has to keep the piece and join it to the next packet; losing it would shift
    // all later samples.
    pushAll(h, tone(440, 2.0), {1000, 4096, 3333, 17, 8192, 2, 12001});
    EXPECT_NE(apiEncodeIsDone(h), 1); // no trailer yet
    ASSERT_TRUE(finish(h));
    // Read before Close and compared with the file afterwards: once IsDone gives 1, closing must
    // add nothing.
    int64_t size = apiEncoderGetFileSize(h);
    // In milliseconds. The margin of 30 is just over one MP3 frame, 1152 samples or about 26 ms.
    EXPECT_NEAR(double(apiEncoderGetEncodedTimestamp(h)), 2000.0, 30.0);
    EXPECT_EQ(apiEncoderClose(h), RDVE_OK);
    ASSERT_TRUE(fs::exists(mp3));
    EXPECT_EQ(size, int64_t(fs::file_size(mp3)));

    zv::engine::ProbeInfo info;
    ASSERT_EQ(zv::engine::probeMedia(mp3.c_str(), info), RDVE_OK);
    EXPECT_EQ(info.audio.codec, "mp3");
    EXPECT_EQ(info.audio.sampleRate, 44100);
    EXPECT_EQ(info.audio.channels, 2);
    EXPECT_NEAR(info.audio.bitRate, 128000, 1000); // 12800 read as 128 kbit/s
    auto pcm = zvtest::decodeMono(mp3, dir.file("voice.f32"), 44100);
    EXPECT_NEAR(double(pcm.size()) / 44100.0, 2.0, 0.03);
    EXPECT_NEAR(zvtest::toneFrequency(pcm, 44100), 440.0, 3.0);
}

TEST_F(EncoderTest, FiveSecondsOfBytesIsFiveSecondsOfMp3) {
    std::string mp3 = dir.file("five.mp3");
    APIENC_HANDLE h = startRecorder(mp3);
    auto s = tone(1000, 5.0);
    // 220500 frames of 2 channels and 4 bytes each. If the encoder took the samples for 16-bit
    // ones, the MP3 would come out twice as long.
    ASSERT_EQ(s.size() * sizeof(int32_t), size_t(1764000));
    pushAll(h, s, {4096});
    ASSERT_TRUE(finish(h));
    apiEncoderClose(h);
    auto pcm = zvtest::decodeMono(mp3, dir.file("five.f32"), 44100);
    EXPECT_NEAR(double(pcm.size()) / 44100.0, 5.0, 0.03);
}

TEST_F(EncoderTest, PushAfterStopAndDuringStopIsHarmless) {
    std::string mp3 = dir.file("race.mp3");
    APIENC_HANDLE h = startRecorder(mp3);
    auto s = tone(440, 0.05);
    // Both threads push this one packet, which points into s, so s has to outlive the capture
    // thread.
    APIENC_AUDIO_PACKET p{reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size() * 4), 0};
    // A capture thread keeps pushing while the main thread ends the recording and closes it.
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    // The thread pushes straight through the end of the recording. It may see RDVE_OK, then
    // RDVE_E_STATE once the trailers are in, then RDVE_E_HANDLE after Close; any other result is
    // an error.
    std::thread capture([&] {
        while (!stop.load()) {
            int32_t r = apiEncoderPushAudio(h, &p);
            if (r == RDVE_OK)
                ++accepted;
            else
                EXPECT_TRUE(r == RDVE_E_STATE || r == RDVE_E_HANDLE) << r;
        }
    });
    // Twenty packets of 0.05 s put a second of sound in before the stop, which therefore lands in
    // the middle of a running capture.
    while (accepted.load() < 20)
        std::this_thread::yield();
    ASSERT_TRUE(finish(h));
    int64_t size = int64_t(fs::file_size(mp3));
    EXPECT_EQ(apiEncoderPushAudio(h, &p), RDVE_E_STATE); // after the trailers
    EXPECT_EQ(apiEncoderClose(h), RDVE_OK);
    // Gives the capture thread time to push at the closed handle before it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    capture.join();
    EXPECT_EQ(apiEncoderPushAudio(h, &p), RDVE_E_HANDLE); // after Close
    EXPECT_EQ(int64_t(fs::file_size(mp3)), size);
    auto pcm = zvtest::decodeMono(mp3, dir.file("race.f32"), 44100);
    // Each packet answered with RDVE_OK has to be in the file: 20 accepted ones mean 1.0 s. The
    // margin is the length of one packet.
    EXPECT_NEAR(double(pcm.size()) / 44100.0, accepted.load() * 0.05, 0.05);
}

TEST_F(EncoderTest, CloseWithoutTrailersStillCompletesTheFile) {
    std::string mp3 = dir.file("closed.mp3");
    APIENC_HANDLE h = startRecorder(mp3);
    // No trailer follows, so Close itself has to write out whatever is still waiting.
    pushAll(h, tone(440, 1.0), {7777});
    EXPECT_EQ(apiEncoderClose(h), RDVE_OK);
    auto pcm = zvtest::decodeMono(mp3, dir.file("closed.f32"), 44100);
    EXPECT_NEAR(double(pcm.size()) / 44100.0, 1.0, 0.03);
}

TEST_F(EncoderTest, LimitsAndFailures) {
    // A time limit drops what comes after it.
    std::string mp3 = dir.file("limited.mp3");
    APIENC_HANDLE h = startRecorder(mp3);
    // Replaces the 0 from startRecorder. pushAll expects RDVE_OK for every packet, so those past
    // 500 ms are accepted and dropped, not refused.
    EXPECT_EQ(apiEncoderSetLimitTime(h, 500), RDVE_OK);
    pushAll(h, tone(440, 1.5), {4096});
    ASSERT_TRUE(finish(h));
    apiEncoderClose(h);
    EXPECT_NEAR(double(zvtest::decodeMono(mp3, dir.file("limited.f32"), 44100).size()) / 44100.0, 0.5, 0.03);

    // A folder that does not exist: Encode fails, nothing is written, pushes are refused.
    std::string bad = dir.file("no/such/folder/x.mp3");
    h = apiEncoderCreate();
    apiEncoderSetOutputPath(h, bad.c_str());
    EXPECT_LT(apiEncoderEncode(h), 0);
    auto s = tone(440, 0.1);
    APIENC_AUDIO_PACKET p{reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size() * 4), 0};
    EXPECT_EQ(apiEncoderPushAudio(h, &p), RDVE_E_STATE);
    EXPECT_NE(apiEncodeIsDone(h), 1);
    // A recorder that failed to start still owns a valid handle, which has to be closed.
    EXPECT_EQ(apiEncoderClose(h), RDVE_OK);
    EXPECT_FALSE(fs::exists(bad));

    // Set-up values out of range are refused; set-up after the start is refused.
    h = apiEncoderCreate();
    EXPECT_EQ(apiEncoderSetAudioSrcContext(h, 2, 44100, 7), RDVE_E_ARG);
    EXPECT_EQ(apiEncoderSetAudioBitrate(h, -1), RDVE_E_ARG);
    EXPECT_EQ(apiEncoderSetAudioEncodeContext(h, 0, 44100), RDVE_E_ARG);
    EXPECT_LT(apiEncoderEncode(h), 0); // no path
    // The recorder is not running, yet the answer is RDVE_E_ARG: the packet is checked before the
    // state.
    EXPECT_EQ(apiEncoderPushAudio(h, nullptr), RDVE_E_ARG);
    apiEncoderClose(h);
    h = startRecorder(dir.file("late.mp3"));
    EXPECT_EQ(apiEncoderSetAudioBitrate(h, 25600), RDVE_E_STATE);
    EXPECT_LT(apiEncoderEncode(h), 0); // already started
    apiEncoderClose(h);

    zv::engine::MediaRecorder r;
    // Rates outside the range are pulled to its ends, 32 and 320 kbit/s, and still return RDVE_OK,
    // while the negative one above is refused.
    EXPECT_EQ(r.setAudioBitrate(12800), RDVE_OK);
    EXPECT_EQ(r.audioBitrateKbps(), 128);
    EXPECT_EQ(r.setAudioBitrate(100), RDVE_OK);
    EXPECT_EQ(r.audioBitrateKbps(), 32);
    EXPECT_EQ(r.setAudioBitrate(1e9), RDVE_OK);
    EXPECT_EQ(r.audioBitrateKbps(), 320);
}

TEST_F(EncoderTest, VideoHalfWritesH264InMp4) {
    std::string mp4 = dir.file("screen.mp4");
    APIENC_HANDLE h = apiEncoderCreate();
    apiEncoderSetOutputPath(h, mp4.c_str());
    EXPECT_EQ(apiEncoderSetImageSize(h, 160, 120), RDVE_OK);
    EXPECT_EQ(apiEncoderSetImageFormat(h, 1000), RDVE_OK);
    // The refusal must leave the format set just before in force, since the frames below still
    // have to encode.
    EXPECT_EQ(apiEncoderSetImageFormat(h, 5), RDVE_E_UNSUPPORTED);
    EXPECT_EQ(apiEncoderSetOutputSize(h, 160, 120), RDVE_OK);
    EXPECT_EQ(apiEncoderSetFps(h, 25.0f), RDVE_OK);
    EXPECT_EQ(apiEncoderSetVideoBitrate(h, 1000000), RDVE_OK);
    apiEncoderSetAudioSrcContext(h, 2, 44100, 2);
    apiEncoderSetAudioBitrate(h, 12800);
    apiEncoderSetAudioEncodeContext(h, 2, 44100);
    ASSERT_GE(apiEncoderEncode(h), 0);
    std::vector<uint8_t> red(160 * 120 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        // The bytes run blue, green, red, alpha, so 255 in the third and fourth makes opaque red.
        red[i] = 0;
        red[i + 1] = 0;
        red[i + 2] = 255;
        red[i + 3] = 255;
    }
    // Fifty frames 40 ms apart, from 0 to 1960 ms, fill two seconds at 25 fps.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(apiEncoderPushVideo(h, red.data(), i * 40), RDVE_OK);
    EXPECT_EQ(apiEncoderPushVideo(h, red.data(), 40), RDVE_E_ARG); // time went backwards
    // All the sound arrives after the last picture, so the recorder cannot count on the two coming
    // in step.
    pushAll(h, tone(440, 2.0), {4096});
    ASSERT_TRUE(finish(h));
    apiEncoderClose(h);

    zv::engine::ProbeInfo info;
    ASSERT_EQ(zv::engine::probeMedia(mp4.c_str(), info), RDVE_OK);
    EXPECT_EQ(info.video.codec, "h264");
    EXPECT_EQ(info.video.width, 160);
    EXPECT_EQ(info.audio.codec, "aac");
    EXPECT_NEAR(double(info.durationUs), 2000000.0, 80000.0);
    auto snap = zv::engine::SnapshotReader::open(mp4.c_str());
    ASSERT_TRUE(snap);
    std::vector<uint8_t> px(8 * 8 * 4);
    ASSERT_GT(snap->bgra(1, 1000000, 8, 8, px.data()), 0);
    // Not exactly 255 and 0, because the colour has been through lossy H.264.
    EXPECT_GE(px[2], 240);
    EXPECT_LE(px[1], 15);
}

TEST_F(EncoderTest, NullAndStaleHandles) {
    APIENC_HANDLE closed = apiEncoderCreate();
    ASSERT_EQ(apiEncoderClose(closed), RDVE_OK);
    RDVE_REVERSE other = rdVEMediaReverseCreate();
    uint8_t byte = 0;
    APIENC_AUDIO_PACKET p{&byte, 1, 0};
    // A null handle, one already closed, and a live one of another kind. Each call has to tell all
    // three from a recorder.
    for (APIENC_HANDLE h : {APIENC_HANDLE(nullptr), closed, APIENC_HANDLE(other)}) {
        EXPECT_EQ(apiEncoderSetOutputPath(h, "/tmp/x.mp3"), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetAudioSrcContext(h, 2, 44100, 2), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetAudioBitrate(h, 12800), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetAudioEncodeContext(h, 2, 44100), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetLimitTime(h, 0), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetLimitSize(h, 0), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderEncode(h), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderPushAudio(h, &p), RDVE_E_HANDLE);
        // The null packet does not change the answer: the handle is checked first.
        EXPECT_EQ(apiEncoderPushAudio(h, nullptr), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncodePushVideoTrailer(h), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncodePushAudioTrailer(h), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncodeIsDone(h), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderClose(h), RDVE_E_HANDLE);
        EXPECT_LT(apiEncoderGetFileSize(h), 0);
        EXPECT_LT(apiEncoderGetEncodedTimestamp(h), 0);
        EXPECT_EQ(apiEncoderSetImageSize(h, 16, 16), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetImageFormat(h, 1000), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetOutputSize(h, 16, 16), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetFps(h, 25), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderSetVideoBitrate(h, 1000), RDVE_E_HANDLE);
        EXPECT_EQ(apiEncoderPushVideo(h, &byte, 0), RDVE_E_HANDLE);
    }
    // apiEncoderClose refused this handle in the loop, so it is still open and needs its own close
    // function.
    rdVEMediaReverseClose(other);
}

} // namespace
