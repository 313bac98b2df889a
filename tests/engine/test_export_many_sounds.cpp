// Exports of many short audio media: each sounds at its place with its own tone and level and
// silence lies between them, a voice effect's filter graph is built once per clip and freed after
// it, and the files read are not opened again and again as the clips take turns.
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
    int exportSounds(int count, const std::string& out, int64_t slotUs = kSlotUs, int64_t soundUs = kSoundUs,
                     bool allWithEffect = false) {
        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        EXPECT_NE(vv, nullptr);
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
        EXPECT_EQ(rdVEEditMedia(vv), 1);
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
