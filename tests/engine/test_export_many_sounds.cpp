// Exports of many short audio media: each sounds at its place with its own tone and level and
// silence lies between them, a voice effect's filter graph is built once per clip and freed after
// it, the files read are not opened again and again as the clips take turns, and the sound is
// encoded beside the thread that composes the pictures.
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "support/file_readback.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
std::atomic<int> g_opens{0};
// audio frames handed to an encoder, by whether the thread handing them is the export's caller
thread_local bool t_exportCaller = false;
std::atomic<int> g_soundOnCaller{0}, g_soundAside{0};
} // namespace

// Every file FFmpeg opens in this process, counted at its open call (the executable exports it,
// so MLT's reader finds it first): MLT re-opens an evicted reader inside its own module, where no
// engine counter sees it.
extern "C" int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                                   AVDictionary** options) {
    using Open = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "avformat_open_input"));
    ++g_opens;
    return real ? real(ps, url, fmt, options) : AVERROR(ENOSYS);
}

extern "C" int avcodec_send_frame(AVCodecContext* c, const AVFrame* f) {
    using Send = int (*)(AVCodecContext*, const AVFrame*);
    static const auto real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "avcodec_send_frame"));
    if (c && f && c->codec_type == AVMEDIA_TYPE_AUDIO)
        ++(t_exportCaller ? g_soundOnCaller : g_soundAside);
    return real ? real(c, f) : AVERROR(ENOSYS);
}

namespace {

constexpr int64_t kSlotUs = 300000, kSoundUs = 200000; // 9 and 6 frames at 30 fps
// more files than MLT keeps readers open for by default (4)
constexpr int kTones[] = {330, 440, 550, 660, 880};
constexpr int kFiles = int(std::size(kTones));
constexpr int kRoomEffect = 10;

class ManySounds : public ::testing::Test {
protected:
    void SetUp() override {
        for (int hz : kTones) {
            tones.push_back(dir.file("tone" + std::to_string(hz) + ".wav"));
            ASSERT_TRUE(zvtest::makeTone(tones.back(), hz, 2));
        }
        level = zvtest::rmsBetween(tones[0], 0.5, 1.5);
        ASSERT_GT(level, 0.01);
    }
    // Exports `count` audio media, one per slot, the files taken in turn and every other medium
    // (or every one, `allWithEffect`) with a voice effect; returns the files opened by the export.
    // With a `picture`, a scene of it lies under them all and the export has pictures too.
    int exportSounds(int count, const std::string& out, int64_t slotUs = kSlotUs, int64_t soundUs = kSoundUs,
                     bool allWithEffect = false, const std::string& picture = "") {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
        if (!picture.empty()) {
            RDVE_SCENE sc = rdVECreateScene(0, count * slotUs);
            RDVE_MEDIA m = rdVESceneAddMedia(sc, picture.c_str());
            EXPECT_NE(m, nullptr);
            rdVESetMediaTimeLine(m, 0, count * slotUs);
            rdVESetMediaCutTime(m, 0, count * slotUs);
            EXPECT_GE(rdVEAddScene(vv, sc), 0);
            EXPECT_GE(rdVESetFrameSize(vv, 320, 240), 0);
            rdVESetVideoCodec(vv, "libx264");
            rdVESetFPS(vv, 30);
        }
        for (int k = 0; k < count; ++k) {
            const int64_t s = k * slotUs;
            RDVE_AUDIO a = rdVEAddAudioMedia(vv, tones[size_t(k % kFiles)].c_str(), 0, soundUs, s, s + soundUs, 1.0);
            EXPECT_NE(a, nullptr);
            if (allWithEffect || k % 2) {
                EXPECT_EQ(rdVESetAudioMediaEffect(a, kRoomEffect), 1);
            }
        }
        EXPECT_GE(rdVESetOutPath(vv, out.c_str()), 0);
        rdVESetAudioCodec(vv, "aac");
        rdVESetAudioChannels(vv, 2);
        rdVESetAudioSamples(vv, 44100);
        rdVESetAudioBitrate(vv, 128);
        const int before = g_opens.load();
        rdVEEditMediaInit(vv);
        t_exportCaller = true;
        EXPECT_EQ(rdVEEditMedia(vv), 1);
        t_exportCaller = false;
        const int opened = g_opens.load() - before;
        rdVEEditStop(vv);
        rdVEVirtualVideoDestory(vv);
        return opened;
    }
    zvtest::TempDir dir;
    std::vector<std::string> tones;
    double level = 0;
};

TEST_F(ManySounds, EachSoundsAtItsPlaceWithItsToneAndSilenceBetween) {
    // the effect's level on each tone, from a long medium of each alone
    const std::string alone = dir.file("alone.m4a");
    exportSounds(kFiles, alone, 1500000, 1000000, true);
    double withEffect[kFiles];
    for (int t = 0; t < kFiles; ++t) {
        withEffect[t] = zvtest::rmsBetween(alone, t * 1.5 + 0.3, t * 1.5 + 0.7);
        ASSERT_GT(withEffect[t], 0.1 * level);
    }
    const int count = 24;
    const std::string out = dir.file("many.m4a");
    exportSounds(count, out);
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE("medium " + std::to_string(k));
        const double s = k * kSlotUs / 1e6, e = s + kSoundUs / 1e6;
        double hz = 0;
        const double rms = zvtest::rmsBetween(out, s + 0.05, e - 0.05, &hz);
        EXPECT_NEAR(hz, kTones[k % kFiles], 15);
        const double want = k % 2 ? withEffect[k % kFiles] : level;
        EXPECT_NEAR(rms, want, 0.15 * want);
        EXPECT_LT(zvtest::rmsBetween(out, e + 0.03, e + 0.08), 0.05 * level) << "the gap after it";
    }
}

// The caller's thread composes the pictures and takes each frame's sound; the encoding of the sound
// runs beside it (on busy sound an AAC encoder costs as much as the pictures). Both streams share
// the file and end with the timeline, and each clip still sounds at its place.
TEST_F(ManySounds, SoundIsEncodedBesideTheCallersThreadAndKeepsItsPlace) {
    const std::string picture = dir.file("blue.mp4");
    zvtest::VideoSpec spec;
    spec.color = "blue";
    spec.seconds = 4;
    ASSERT_TRUE(zvtest::makeColorVideo(picture, spec)); // silent
    const int count = 10;
    const std::string out = dir.file("pictures.mp4");
    g_soundOnCaller = g_soundAside = 0;
    exportSounds(count, out, kSlotUs, kSoundUs, false, picture);
    EXPECT_EQ(g_soundOnCaller.load(), 0);
    const double seconds = count * kSlotUs / 1e6;
    EXPECT_GE(g_soundAside.load(), int(seconds * 44100 / 1024)) << "every frame of sound reached the encoder";
    const zvtest::FileInfo fi = zvtest::readFileInfo(out);
    ASSERT_TRUE(fi.hasVideo && fi.hasAudio);
    EXPECT_NEAR(fi.videoDuration, seconds, 0.05);
    EXPECT_NEAR(fi.audioDuration, seconds, 0.05);
    for (int k = 0; k < count; k += 2) { // the clips without an effect
        SCOPED_TRACE("medium " + std::to_string(k));
        const double s = k * kSlotUs / 1e6, e = s + kSoundUs / 1e6;
        double hz = 0;
        EXPECT_NEAR(zvtest::rmsBetween(out, s + 0.05, e - 0.05, &hz), level, 0.15 * level);
        EXPECT_NEAR(hz, kTones[k % kFiles], 15);
        EXPECT_LT(zvtest::rmsBetween(out, e + 0.03, e + 0.08), 0.05 * level) << "the gap after it";
    }
}

// A voice effect's graph is built once when its clip starts and freed after its last frame: an
// export holds one at a time, however many clips have one. Readers stay open while the clips
// take turns between files: an export of many clips opens what one of each file opens. A medium
// is a cut of its file's source: the playlists made are the tracks' and their chunks.
TEST_F(ManySounds, GraphsAreBuiltOncePerClipReadersOpenedOncePerFileAndNoPlaylistPerClip) {
    const int fewOpened = exportSounds(2 * kFiles, dir.file("few.m4a"));
    const int64_t built = rdVEDiagAudioGraphsBuilt(), live = rdVEDiagAudioGraphsLive();
    rdVEDiagTakeAudioGraphsPeak();
    const int count = 30;
    const int64_t playlists = rdVEDiagPlaylistsMade();
    const int manyOpened = exportSounds(count, dir.file("many.m4a"));
    EXPECT_LT(rdVEDiagPlaylistsMade() - playlists, count / 4) << "the tracks and their chunks";
    EXPECT_EQ(rdVEDiagAudioGraphsBuilt() - built, count / 2);
    EXPECT_LE(rdVEDiagTakeAudioGraphsPeak(), live + 1);
    EXPECT_EQ(rdVEDiagAudioGraphsLive(), live);
    EXPECT_GT(fewOpened, 0);
    EXPECT_LE(manyOpened, fewOpened);
}

} // namespace
