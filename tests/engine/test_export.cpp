// Export: every container reads back with its streams and duration; audio levels follow the
// volume and fades; stop aborts and removes; progress; bad input fails cleanly.
#include "engine_test_util.h"
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "stoppable_work.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "vv_model.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>

// The sanitizer's allocator answers for the heap in its own build; glibc's answers otherwise.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Bytes the process holds from the heap now. Unlike resident memory, it does not move with
// freed memory kept for reuse, so a leak shows after a few runs.
int64_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes)
        return int64_t(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 mi = mallinfo2();
    return int64_t(mi.uordblks + mi.hblkhd);
}

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

class Export : public ::testing::Test {
protected:
    zvtest::TempDir dir;
    RDVE_HANDLE vv = nullptr;
    void SetUp() override {
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
    }
    void TearDown() override { rdVEVirtualVideoDestory(vv); }
    void fresh() {
        rdVEVirtualVideoDestory(vv);
        vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
    }

    std::string clip(const std::string& name, double seconds, int tone = 1000, const std::string& colour = "red") {
        std::string p = dir.file(name);
        zvtest::VideoSpec s;
        s.color = colour;
        s.seconds = seconds;
        s.toneHz = tone;
        EXPECT_TRUE(zvtest::makeColorVideo(p, s));
        return p;
    }
    RDVE_MEDIA scene(const std::string& path, int64_t s, int64_t e) {
        RDVE_SCENE sc = rdVECreateScene(s, e);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
        EXPECT_NE(m, nullptr);
        rdVESetMediaTimeLine(m, 0, e - s);
        rdVESetMediaCutTime(m, 0, e - s);
        EXPECT_GE(rdVEAddScene(vv, sc), 0);
        return m;
    }
    // A picture-in-picture scene of one medium in the lower right quarter.
    RDVE_MEDIA pipScene(const std::string& path, int64_t s, int64_t e) {
        RDVE_SCENE sc = rdVECreatePIPScene(s, e);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, path.c_str());
        EXPECT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0.5f, 0.5f, 1, 1});
        EXPECT_GE(rdVEAddScene(vv, sc), 0);
        return m;
    }
    // An indexed clip at 25 fps (frame n grey n * 8) with a 440-Hz tone as long as it.
    std::string indexedWithTone(const std::string& name, int frames, int gop) {
        zvtest::IndexedSpec spec;
        spec.frames = frames;
        spec.gop = gop;
        spec.audio = "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=" + std::to_string(frames / 25.0);
        std::string p = dir.file(name);
        EXPECT_TRUE(zvtest::makeIndexedVideo(p, spec));
        return p;
    }
    // The grey at (fx, fy) of the frame of `out` at `tOut` matches the source's picture at `tSrc`.
    static void expectSourceFrame(const std::string& out, double tOut, double fx, double fy, const std::string& src,
                                  double tSrc, int tolerance = 6) {
        zvtest::Rgb got, want;
        ASSERT_TRUE(zvtest::frameAt(out, tOut, got));
        ASSERT_TRUE(zvtest::frameAt(src, tSrc, want));
        const uint8_t *g = got.at(int(got.w * fx), int(got.h * fy)), *w = want.at(want.w / 2, want.h / 2);
        EXPECT_NEAR((g[0] + g[1] + g[2]) / 3, (w[0] + w[1] + w[2]) / 3, tolerance) << "at " << tOut << " s";
    }
    // Encodes the vv into `out` with the usual settings.
    void encode(const std::string& out, bool video, bool audio) {
        settings(out, video, audio);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
    }
    void settings(const std::string& out, bool video, bool audio, const char* vcodec = "libx264",
                  const char* acodec = "aac") {
        if (video) {
            ASSERT_GE(rdVESetFrameSize(vv, 320, 240), 0);
            rdVESetVideoCodec(vv, vcodec);
            rdVESetFPS(vv, 25);
            rdVESetVideoBitrate(vv, 2000);
        }
        ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
        if (audio) {
            rdVESetAudioCodec(vv, acodec);
            rdVESetAudioChannels(vv, 2);
            rdVESetAudioSamples(vv, 44100);
            rdVESetAudioBitrate(vv, 128);
        }
    }
};

TEST_F(Export, EveryContainerReadsBackWithItsStreamsAndDuration) {
    scene(clip("a.mp4", 2.5), 0, 2000000);
    struct Case {
        const char* ext;
        bool video, audio;
        const char* vcodec;
        const char* acodec;
        const char* wantV; // codec name read back
        const char* wantA;
    };
    const Case cases[] = {
        {"mp4", true, true, "libx264", "aac", "h264", "aac"},
        {"mov", true, true, "h264", "aac", "h264", "aac"},
        {"mkv", true, true, "libx264", "aac", "h264", "aac"},
        {"avi", true, true, "mpeg4", "mp3", "mpeg4", "mp3"},
        {"wmv", true, true, "wmv2", "wmav2", "wmv2", "wmav2"},
        {"gif", true, false, "gif", "", "gif", ""},
        {"mp3", false, true, "", "mp3", "", "mp3"},
        {"aac", false, true, "", "aac", "", "aac"},
        {"m4a", false, true, "", "aac", "", "aac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        std::string out = dir.file(std::string("out.") + c.ext);
        RDVE_HANDLE v = rdVEVirtualVideoCreate();
        std::swap(v, vv);
        scene(dir.file("a.mp4"), 0, 2000000);
        settings(out, c.video, c.audio, c.vcodec, c.acodec);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        EXPECT_EQ(rdVEEditProgressEx(vv), 100.0);
        EXPECT_EQ(rdVEEditStop(vv), 1);
        rdVEVirtualVideoDestory(vv);
        std::swap(v, vv);
        zvtest::FileInfo fi = zvtest::readFileInfo(out);
        ASSERT_TRUE(fi.ok);
        EXPECT_EQ(fi.hasVideo, c.video);
        EXPECT_EQ(fi.hasAudio, c.audio);
        if (c.video) {
            EXPECT_EQ(fi.vcodec, c.wantV);
            EXPECT_EQ(fi.width, 320);
            EXPECT_EQ(fi.height, 240);
        }
        if (c.audio) {
            EXPECT_EQ(fi.acodec, c.wantA);
        }
        // video: one frame (25 fps); sound: the codec's priming and last frame (mp3: 1105 + 1152)
        if (c.video) {
            EXPECT_NEAR(fi.videoDuration, 2.0, 0.05);
        }
        if (c.audio) {
            EXPECT_NEAR(fi.audioDuration, 2.0, 0.08);
        }
    }
}

TEST_F(Export, FrameRateBitRatesAndSoundFormatReadBackFromTheFile) {
    // A busy picture (so the bit rate is what limits the size) and values none of the defaults
    // or the source share: 50 fps, 48 kHz, one channel.
    const std::string src = dir.file("busy.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:d=1.5:r=25,noise=alls=10:allf=t", "-f",
                                   "lavfi", "-i", "sine=f=500:d=1.5:sample_rate=44100", "-ac", "2", "-shortest",
                                   "-pix_fmt", "yuv420p", src}));
    struct Case {
        const char* ext;
        const char* vcodec;
        const char* acodec;
        int audioKbps;
    };
    for (const Case& c :
         {Case{"mp4", "libx264", "aac", 64}, Case{"avi", "mpeg4", "mp3", 96}, Case{"mkv", "libx264", "aac", 160}}) {
        SCOPED_TRACE(c.ext);
        int64_t sizes[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int kbps = i ? 2400 : 300;
            const std::string out = dir.file("rates" + std::to_string(kbps) + "." + c.ext);
            fresh();
            scene(src, 0, 1000000);
            settings(out, true, true, c.vcodec, c.acodec);
            rdVESetFPS(vv, 50);
            rdVESetVideoBitrate(vv, kbps);
            rdVESetAudioSamples(vv, 48000);
            rdVESetAudioChannels(vv, 1);
            rdVESetAudioBitrate(vv, c.audioKbps);
            rdVEEditMediaInit(vv);
            ASSERT_EQ(rdVEEditMedia(vv), 1);
            rdVEEditStop(vv);
            const zvtest::FileInfo fi = zvtest::readFileInfo(out);
            ASSERT_TRUE(fi.ok);
            EXPECT_NEAR(fi.fps, 50, 0.5);
            EXPECT_EQ(fi.sampleRate, 48000);
            EXPECT_EQ(fi.channels, 1);
            if (fi.audioBitRate > 0) {
                EXPECT_NEAR(double(fi.audioBitRate), c.audioKbps * 1000.0, c.audioKbps * 250.0);
            }
            struct stat st;
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            sizes[i] = st.st_size;
            // the picture's share of the file (a second of it) keeps to the asked rate; MPEG-4 part 2
            // cannot go that low on a busy picture, but its size still follows the rate
            const double videoKbps = (double(st.st_size) * 8 / 1000.0) - c.audioKbps * 1.1;
            if (std::string(c.vcodec) == "libx264") {
                EXPECT_LT(videoKbps, kbps * 1.6) << kbps;
            }
        }
        EXPECT_GT(sizes[1], 2 * sizes[0]);
    }
}

TEST_F(Export, AnOddFrameSizeIsNeverChangedSilently) {
    // The encoders need even sizes: the setter refuses an odd one (either side) and the vv keeps
    // the size it had, so nothing rounds it into another size later.
    scene(clip("a.mp4", 1.5), 0, 1000000);
    const std::string out = dir.file("odd.mp4");
    settings(out, true, false);
    ASSERT_GE(rdVESetFrameSize(vv, 322, 242), 0);
    for (auto [w, h] : {std::pair{321, 241}, std::pair{1919, 1080}, std::pair{1920, 1079}})
        EXPECT_EQ(rdVESetFrameSize(vv, w, h), RDVE_E_ARG) << w << "x" << h;
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    rdVEEditStop(vv);
    const zvtest::FileInfo fi = zvtest::readFileInfo(out);
    EXPECT_EQ(fi.width, 322);
    EXPECT_EQ(fi.height, 242);
}

// The picture FFmpeg's command line decodes at time t (its own reading of the file's colour
// tags and range), as RGB24.
bool ffmpegRgb(const std::string& path, double t, const std::string& raw, zvtest::Rgb& out, int w, int h) {
    if (!zvtest::runFfmpeg(
            {"-ss", std::to_string(t), "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}))
        return false;
    std::ifstream in(raw, std::ios::binary);
    out.w = w;
    out.h = h;
    out.px.assign(size_t(w) * h * 3, 0);
    in.read(reinterpret_cast<char*>(out.px.data()), std::streamsize(out.px.size()));
    return in.gcount() == std::streamsize(out.px.size());
}

TEST_F(Export, ColoursOfEverySourceMatchWhatFfmpegDecodes) {
    // Bars of red, green, blue and cyan, stored with each matrix and range a source may have
    // (tagged or not), in SD and HD: the export shows every bar as FFmpeg decodes the source.
    struct Case {
        const char* name;
        const char* matrix; // what the RGB bars are converted with
        const char* range;
        std::vector<std::string> tags;
        int w, h;
    };
    const Case cases[] = {
        {"bt709 limited", "bt709", "tv", {"-colorspace", "bt709", "-color_range", "tv"}, 320, 240},
        {"bt709 full", "bt709", "pc", {"-colorspace", "bt709", "-color_range", "pc"}, 320, 240},
        {"bt601 limited", "bt601", "tv", {"-colorspace", "smpte170m", "-color_range", "tv"}, 320, 240},
        {"bt601 full", "bt601", "pc", {"-colorspace", "smpte170m", "-color_range", "pc"}, 320, 240},
        {"untagged limited", "bt601", "tv", {}, 320, 240},
        {"HD bt601 limited", "bt601", "tv", {"-colorspace", "smpte170m", "-color_range", "tv"}, 1280, 720},
        {"HD untagged matrix, full", "bt601", "pc", {"-color_range", "pc"}, 1280, 720},
    };
    const char* bars[] = {"0xFF0000", "0x00FF00", "0x0000FF", "0x00FFFF"};
    for (const Case& c : cases) {
        const int w = c.w, h = c.h;
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
        std::string graph;
        for (int i = 0; i < 4; ++i)
            graph += "color=" + std::string(bars[i]) + ":s=" + std::to_string(w / 4) + "x" + std::to_string(h) +
                     ":d=0.2[b" + std::to_string(i) + "];";
        graph += "[b0][b1][b2][b3]hstack=inputs=4[out0]";
        const std::string src = dir.file("bars.mp4"), out = dir.file("bars_out.mp4");
        std::vector<std::string> args = {
            "-f",  "lavfi",
            "-i",  graph,
            "-vf", std::string("scale=out_color_matrix=") + c.matrix + ":out_range=" + c.range + ",format=yuv420p"};
        args.insert(args.end(), c.tags.begin(), c.tags.end());
        args.insert(args.end(), {"-c:v", "libx264", "-qp", "0", src});
        ASSERT_TRUE(zvtest::runFfmpeg(args));
        fresh();
        scene(src, 0, 200000);
        settings(out, true, false);
        ASSERT_GE(rdVESetFrameSize(vv, w, h), 0);
        ASSERT_GE(rdVESetDisplayRatio(vv, float(w) / h), 0);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        zvtest::Rgb want, got;
        ASSERT_TRUE(ffmpegRgb(src, 0.1, dir.file("want.rgb"), want, w, h));
        ASSERT_TRUE(ffmpegRgb(out, 0.1, dir.file("got.rgb"), got, w, h));
        for (int i = 0; i < 4; ++i) {
            const int x = (2 * i + 1) * w / 8, y = h / 2;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got.at(x, y)[ch], want.at(x, y)[ch], 3) << "bar " << bars[i] << " channel " << ch;
        }
        std::remove(src.c_str());
        std::remove(out.c_str());
    }
}

TEST_F(Export, ScalersOfTheRenderThreadsEndWithTheExport) {
    // A picture in picture is scaled by the compositor on the export's render threads; their
    // scalers go with them, so repeated exports hold none.
    const std::string a = clip("a.mp4", 1.5), b = clip("b.mp4", 1.5, 0, "blue");
    const int64_t before = rdVEDiagLiveScalers();
    for (int i = 0; i < 3; ++i) {
        fresh();
        scene(a, 0, 1000000);
        pipScene(b, 0, 1000000);
        const std::string out = dir.file("pip" + std::to_string(i) + ".mp4");
        settings(out, true, false);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        zvtest::Rgb f;
        ASSERT_TRUE(zvtest::frameAt(out, 0.5, f));
        EXPECT_GT(f.at(240, 180)[2], 200) << "the scaled picture is drawn";
    }
    EXPECT_LE(rdVEDiagLiveScalers(), before + 2); // at most the caller's own
}

TEST_F(Export, ScalersAreMadeOncePerSizeNotPerPicture) {
    // Two pictures in picture of different sizes alternate on each render thread within every
    // frame: each size keeps its own scaler for the whole export.
    const std::string a = clip("a.mp4", 1.5), b = clip("b.mp4", 1.5, 0, "blue"), c = clip("c.mp4", 1.5, 0, "lime");
    scene(a, 0, 1000000);
    for (auto [path, rect] :
         {std::pair{b, SLIDE_RECT{0.5f, 0.5f, 1, 1}}, std::pair{c, SLIDE_RECT{0, 0, 0.25f, 0.25f}}}) {
        RDVE_SCENE pip = rdVECreatePIPScene(0, 1000000);
        RDVE_MEDIA m = rdVESceneAddMedia(pip, path.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaShowRect(m, rect);
        ASSERT_GE(rdVEAddScene(vv, pip), 0);
    }
    const std::string out = dir.file("two_pips.mp4");
    settings(out, true, false);
    const int64_t before = rdVEDiagScalersMade();
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    rdVEEditStop(vv);
    // two sizes on each of at most four render threads (a scaler per picture would be ~2 per frame)
    EXPECT_LE(rdVEDiagScalersMade() - before, 8);
    zvtest::Rgb f;
    ASSERT_TRUE(zvtest::frameAt(out, 0.5, f));
    EXPECT_GT(f.at(240, 180)[2], 200) << "the larger picture is drawn";
    EXPECT_GT(f.at(40, 30)[1], 200) << "the smaller picture is drawn";
}

TEST_F(Export, AudioMediumLevelFollowsVolumeAndFades) {
    std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 1000, 4));
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, tone.c_str(), 0, 4000000, 0, 4000000, 1.0);
    ASSERT_NE(a, nullptr);
    rdVESetAudioMediaFadeTime(a, 1000000, 0);
    rdVESetAudioMediaVolFactor(a, 0.5);
    std::string out = dir.file("tone_out.m4a");
    settings(out, false, true);
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    rdVEEditStop(vv);
    // full-scale sine: rms 0.707 of amplitude; the lavfi sine has amplitude 1/8
    double full = zvtest::rmsBetween(tone, 2.0, 3.0);
    ASSERT_GT(full, 0.01);
    double start = zvtest::rmsBetween(out, 0.0, 0.1);
    double mid = zvtest::rmsBetween(out, 0.45, 0.55);
    double after = zvtest::rmsBetween(out, 2.0, 3.0);
    EXPECT_LT(start, 0.1 * full * 0.5) << start;
    EXPECT_NEAR(mid, 0.5 * 0.5 * full, 0.1 * full) << mid;
    EXPECT_NEAR(after, 0.5 * full, 0.06 * full) << after;
}

// An export gives back its graph when it ends: the decoders it opened close before the export is
// stopped or the video goes, however long the decoders' idle time.
TEST_F(Export, AnEndedExportHoldsNoDecoders) {
    rdVEDiagSetDecoderIdleMs(600000);
    const int64_t before = rdVEDiagOpenDecoders();
    scene(clip("held.mp4", 1), 0, 1000000);
    std::string out = dir.file("held_out.mp4");
    settings(out, true, true);
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    EXPECT_EQ(rdVEDiagOpenDecoders(), before);
    rdVEEditStop(vv);
    rdVEDiagSetDecoderIdleMs(0);
    zvtest::Rgb picture;
    ASSERT_TRUE(zvtest::frameAt(out, 0.5, picture));
    EXPECT_GT(picture.at(20, 20)[0], 200);
}

TEST_F(Export, AudioMediumTimelineAndCutPlaceThePartAsked) {
    // 440 Hz for a second, then 880 Hz: the cut keeps the second half, the timeline puts it at
    // 0.5 s .. 1.5 s of a 2-s video.
    const std::string two = dir.file("two.wav");
    ASSERT_TRUE(
        zvtest::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc='0.5*sin(2*PI*if(lt(t,1),440,880)*t)':s=44100:d=2", two}));
    scene(clip("grey.mp4", 2, 0, "gray"), 0, 2000000);
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, two.c_str(), 0, 2000000, 0, 2000000, 1.0);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(rdVESetAudioMediaCutTime(a, 1000000, 2000000), 1);
    ASSERT_EQ(rdVESetAudioMediaTimeline(a, 500000, 1500000), 1);
    const std::string out = dir.file("placed.m4a");
    encode(out, false, true);
    double hz = 0;
    EXPECT_LT(zvtest::rmsBetween(out, 0.05, 0.45), 0.01);
    EXPECT_GT(zvtest::rmsBetween(out, 0.6, 1.4, &hz), 0.2);
    EXPECT_NEAR(hz, 880, 20);
    EXPECT_LT(zvtest::rmsBetween(out, 1.55, 1.95), 0.01);
}

TEST_F(Export, AClipsOwnFadesShapeItsSound) {
    RDVE_MEDIA m = scene(clip("tone.mp4", 3, 1000), 0, 2000000);
    ASSERT_EQ(rdVESetMediaFadeTime(m, 800000, 800000), 1);
    const std::string out = dir.file("faded.m4a");
    encode(out, false, true);
    const double edgeIn = zvtest::rmsBetween(out, 0.0, 0.1), mid = zvtest::rmsBetween(out, 0.9, 1.1),
                 edgeOut = zvtest::rmsBetween(out, 1.9, 2.0);
    ASSERT_GT(mid, 0.02);
    EXPECT_LT(edgeIn, 0.25 * mid);
    EXPECT_LT(edgeOut, 0.25 * mid);
    EXPECT_GT(zvtest::rmsBetween(out, 0.4, 0.5), 0.3 * mid) << "half-way through the fade in";
}

TEST_F(Export, MediumSoundFollowsItsFactorAndMute) {
    // a plain full-frame clip is the main track itself, where every sound is mixed
    const std::string src = clip("t.mp4", 2);
    const double level = zvtest::rmsBetween(src, 0.5, 1.5);
    ASSERT_GT(level, 0.01);
    for (float factor : {0.25f, 0.0f}) {
        SCOPED_TRACE(factor);
        fresh();
        RDVE_MEDIA m = scene(src, 0, 2000000);
        rdVESetMediaFactor(m, factor);
        std::string out = dir.file("quiet.mp4");
        settings(out, true, true);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        EXPECT_NEAR(zvtest::rmsBetween(out, 0.5, 1.5), factor * level, 0.05 * level);
    }
}

// Audible picture-in-picture clips and animated captions are cuts of their sources, not playlists
// of their own, and the filters they carry count from the cut's own in-point: the clip shows the
// frame of its cut and sounds at its gain, faded in from where it starts; the caption plays its
// motion in from its own start.
TEST_F(Export, AudiblePipClipsAndAnimatedCaptionsAreCutsThatKeepTheirFilters) {
    const std::string white = dir.file("white.png");
    ASSERT_TRUE(zvtest::makeColorImage(white, "white", 64, 32));
    const std::string src = indexedWithTone("indexed.mp4", 125, 25); // 5 s, a 440-Hz tone
    zvtest::VideoSpec black;
    black.color = "black";
    black.seconds = 5;
    const std::string base = dir.file("black.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(base, black));
    scene(base, 0, 5000000);
    // measured: [1, 3) s cut from 1 s of its source, half its level, faded in over 1 s
    RDVE_MEDIA m = pipScene(src, 1000000, 3000000);
    ASSERT_EQ(rdVESetMediaCutTime(m, 1000000, 3000000), 1);
    ASSERT_EQ(rdVESetMediaFactor(m, 0.5f), 1);
    ASSERT_EQ(rdVESetMediaFadeTime(m, 1000000, 0), 1);
    // typewriter over its first second, in the upper left quarter
    RDVE_CAPTION cap = rdVECreateCaption(vv, white.c_str(), 0, 2000000, SLIDE_RECT{0, 0, 0.5f, 0.5f});
    ASSERT_NE(cap, nullptr);
    rdVEAddCaption(vv, 0, cap);
    rdVESetCaptionAnimation(vv, cap, 8);
    rdVESetCaptionAnimationTime(vv, cap, 1000000);
    // more of each after 4 s, for the count; the clips with a voice effect or noise reduction too
    constexpr int kMore = 7;
    for (int i = 0; i < kMore; ++i) {
        const int64_t at = 4000000 + i * 120000;
        RDVE_MEDIA more = pipScene(src, at, at + 120000);
        rdVESetMediaFadeTime(more, 40000, 40000);
        if (i % 2)
            rdVESetMediaAudioEffect(more, 1 + i);
        else
            rdVESetMediaAudioNsLevel(more, 1 + i % 4);
        RDVE_CAPTION c = rdVECreateCaption(vv, white.c_str(), at, at + 120000, SLIDE_RECT{0, 0, 0.5f, 0.5f});
        rdVEAddCaption(vv, 0, c);
        rdVESetCaptionAnimation(vv, c, 2);
    }
    const int64_t before = rdVEDiagPlaylistsMade();
    const std::string out = dir.file("cuts.mp4");
    encode(out, true, true);
    // the tracks and their chunks, not one for each of the 16 items
    EXPECT_LT(rdVEDiagPlaylistsMade() - before, kMore + 1);

    expectSourceFrame(out, 2.02, 0.75, 0.75, src, 2.02);
    const double full = zvtest::rmsBetween(src, 1.0, 3.0);
    ASSERT_GT(full, 0.05);
    struct Level {
        double t, gain;
    };
    for (const Level& l : {Level{0.5, 0}, Level{1.25, 0.125}, Level{1.75, 0.375}, Level{2.5, 0.5}, Level{3.5, 0}})
        EXPECT_NEAR(zvtest::rmsBetween(out, l.t - 0.05, l.t + 0.05) / full, l.gain, 0.06) << "at " << l.t << " s";

    auto lit = [&](double t, double fx) {
        zvtest::Rgb f;
        EXPECT_TRUE(zvtest::frameAt(out, t, f));
        const uint8_t* p = f.at(int(f.w * fx), f.h / 4);
        return (p[0] + p[1] + p[2]) / 3 > 128;
    };
    EXPECT_TRUE(lit(0.5, 0.05));
    EXPECT_FALSE(lit(0.5, 0.45)) << "half-way through the typewriter";
    EXPECT_TRUE(lit(1.5, 0.45));
}

// Media whose file is gone (never there, or removed after it was added) draws black and plays
// silence where it stands; the rest of the project exports as it would.
TEST_F(Export, OfflineMediaExportBlackAndSilent) {
    const std::string red = clip("red.mp4", 1, 1000);
    const std::string gone = clip("gone.mp4", 1, 440, "white");
    const std::string pip = clip("pip.mp4", 1, 440, "white");
    const std::string tone = dir.file("music.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 660, 2));
    scene(red, 0, 1000000);
    scene(gone, 1000000, 2000000);
    pipScene(pip, 0, 2000000);
    ASSERT_NE(rdVEAddAudioMedia(vv, tone.c_str(), 0, 0, 1000000, 2000000, 1.0), nullptr);
    // a clip whose file was missing when the project was read: a scene without media
    RDVE_SCENE never = rdVECreateScene(2000000, 3000000);
    EXPECT_EQ(rdVESceneAddMedia(never, dir.file("never.mp4").c_str()), nullptr);
    ASSERT_GE(rdVEAddScene(vv, never), 0);
    for (const std::string& p : {gone, pip, tone})
        ASSERT_EQ(std::remove(p.c_str()), 0);

    const std::string out = dir.file("offline.mp4");
    encode(out, true, true);
    EXPECT_NEAR(zvtest::readFileInfo(out).duration, 3.0, 0.1);
    zvtest::Rgb px;
    ASSERT_TRUE(zvtest::frameAt(out, 0.5, px));
    EXPECT_GT(px.at(40, 40)[0], 200) << "the red clip is there";
    EXPECT_LT(px.at(280, 200)[1], 40) << "the offline picture-in-picture draws nothing";
    for (double t : {1.5, 2.5}) {
        ASSERT_TRUE(zvtest::frameAt(out, t, px)) << t;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LT(px.at(160, 120)[ch], 30) << "black at " << t;
    }
    EXPECT_GT(zvtest::rmsBetween(out, 0.2, 0.8), 0.01);
    EXPECT_LT(zvtest::rmsBetween(out, 1.2, 2.8), 0.002) << "offline clips and music are silent";
}

TEST_F(Export, UpperLayersAddTheirSoundOnlyWhenAudible) {
    // MLT takes a tractor's sound from its top-most track that has any: a layer must either be
    // mixed in or give none
    const std::string main = clip("main.mp4", 2, 1000), other = clip("other.mp4", 2, 440, "blue");
    double mainHz = 0;
    const double level = zvtest::rmsBetween(main, 0.3, 1.7, &mainHz);
    enum Layer { MutedPip, AudiblePip, CaptionWithSound, FastAudioFromAClip };
    for (Layer layer : {MutedPip, AudiblePip, CaptionWithSound, FastAudioFromAClip}) {
        SCOPED_TRACE(int(layer));
        fresh();
        scene(main, 0, 2000000);
        if (layer == FastAudioFromAClip) {
            // sound taken from a clip at double speed: heard, and its pictures never shown
            RDVE_AUDIO a = rdVEAddAudioMedia(vv, other.c_str(), 0, 0, 0, 1000000, 1.0);
            ASSERT_NE(a, nullptr);
            rdVESetAudioMediaPlaySpeed(a, 2.0);
        } else if (layer == CaptionWithSound) {
            RDVE_CAPTION c = rdVECreateCaption(vv, other.c_str(), 0, 2000000, SLIDE_RECT{0.25f, 0.8f, 0.75f, 0.95f});
            ASSERT_NE(c, nullptr);
            rdVEAddCaption(vv, 0, c);
        } else {
            RDVE_SCENE ps = rdVECreatePIPScene(0, 2000000);
            RDVE_MEDIA pm = rdVESceneAddMedia(ps, other.c_str());
            ASSERT_NE(pm, nullptr);
            rdVESetMediaShowRect(pm, SLIDE_RECT{0.5f, 0.5f, 1, 1});
            if (layer == MutedPip)
                rdVESetMediaFactor(pm, 0.0f);
            ASSERT_GE(rdVEAddScene(vv, ps), 0);
        }
        std::string out = dir.file("layers.mp4");
        settings(out, true, true);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        double hz = 0;
        const double got = zvtest::rmsBetween(out, 0.3, 1.7, &hz);
        zvtest::Rgb picture;
        ASSERT_TRUE(zvtest::frameAt(out, 0.5, picture));
        EXPECT_GT(picture.at(20, 20)[0], 200) << "the main clip's red";
        if (layer == FastAudioFromAClip) {
            EXPECT_NEAR(zvtest::rmsBetween(out, 0.2, 0.8), level * std::sqrt(2.0), 0.08 * level);
            continue;
        }
        if (layer == AudiblePip) {
            EXPECT_NEAR(got, level * std::sqrt(2.0), 0.08 * level); // two unrelated tones
        } else {
            EXPECT_NEAR(got, level, 0.05 * level);
            EXPECT_NEAR(hz, mainHz, 0.02 * mainHz);
        }
    }
}

TEST_F(Export, AReorderedMp4CutMidwayKeepsItsFramesAndSound) {
    // B-frames in closed GOPs of an MP4: seeks into it skip MLT's pre-roll, which must change
    // neither the pictures of the cut nor the sound taken from the same file
    std::string src = indexedWithTone("reordered.mp4", 125, 24);
    zv::engine::SourceInfo info;
    ASSERT_TRUE(zv::engine::openSource(src, info));
    ASSERT_TRUE(zv::engine::keyframeSeekExact(info));

    RDVE_SCENE sc = rdVECreateScene(0, 2000000);
    RDVE_MEDIA m = rdVESceneAddMedia(sc, src.c_str());
    ASSERT_NE(m, nullptr);
    rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
    rdVESetMediaTimeLine(m, 0, 2000000);
    rdVESetMediaCutTime(m, 1'000'000, 3'000'000); // from frame 25, just after a key frame
    rdVESetMediaFactor(m, 0.0f);
    ASSERT_GE(rdVEAddScene(vv, sc), 0);
    // the same file's sound as an audio medium, from 2.5 s
    ASSERT_NE(rdVEAddAudioMedia(vv, src.c_str(), 2'500'000, 4'500'000, 0, 2'000'000, 1.0), nullptr);
    std::string out = dir.file("reordered_out.mp4");
    settings(out, true, true);
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    rdVEEditStop(vv);

    for (int n : {0, 1, 23, 24, 49})
        expectSourceFrame(out, (n + 0.5) / 25, 0.5, 0.5, src, (n + 25 + 0.5) / 25, 4);
    double level = zvtest::rmsBetween(src, 1.0, 4.0);
    ASSERT_GT(level, 0.1);
    EXPECT_NEAR(zvtest::rmsBetween(out, 0.2, 1.8), level, 0.06 * level);
    zvtest::FileInfo fi = zvtest::readFileInfo(out);
    EXPECT_NEAR(fi.audioDuration, 2.0, 0.08);
}

// Many short main-track clips (cuts of one shared source) and picture-in-picture items of the same
// file, read at once by the export's parallel render threads: every clip and item shows its own
// part of the file.
TEST_F(Export, ManyShortCutsOfOneFileOnParallelThreads) {
    std::string src = indexedWithTone("indexed.mp4", 100, 12);
    const int n = 60;
    const int64_t clipUs = 120'000; // three frames
    auto cutFrame = [](int i) { return (i * 37) % 90; };
    for (int i = 0; i < n; ++i) {
        RDVE_SCENE sc = rdVECreateScene(i * clipUs, (i + 1) * clipUs);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, src.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0, 0, 1, 1});
        rdVESetMediaTimeLine(m, 0, clipUs);
        rdVESetMediaCutTime(m, cutFrame(i) * 40'000, cutFrame(i) * 40'000 + clipUs);
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
    }
    // items in the lower right quarter, two frames long, a frame apart, from another part of the file
    const int pips = 40;
    auto pipFrame = [](int k) { return (k * 13) % 90; };
    for (int k = 0; k < pips; ++k) {
        RDVE_SCENE sc = rdVECreatePIPScene(k * 120'000, k * 120'000 + 80'000);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, src.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaShowRect(m, SLIDE_RECT{0.5f, 0.5f, 1, 1});
        rdVESetMediaCutTime(m, pipFrame(k) * 40'000, pipFrame(k) * 40'000 + 80'000);
        rdVESetMediaFactor(m, 0.0f);
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
    }
    std::string out = dir.file("cuts.mp4");
    encode(out, true, true);
    EXPECT_NEAR(zvtest::readFileInfo(out).duration, n * clipUs / 1e6, 0.1);
    for (int i : {0, 1, 17, 30, 44, 59}) // the main track, outside the items' quarter
        expectSourceFrame(out, (3 * i + 1.5) / 25, 0.25, 0.25, src, (cutFrame(i) + 1.5) / 25);
    for (int k : {0, 9, 21, 39})
        expectSourceFrame(out, (3 * k + 1.5) / 25, 0.75, 0.75, src, (pipFrame(k) + 1.5) / 25);
    EXPECT_GT(zvtest::rmsBetween(out, 0.5, 6.5), 0.2) << "the clips' sound plays";
}

// Items that never overlap share a track and one compositor: each is drawn in its own box, and a
// hidden one that still sounds draws nothing over the main track.
TEST_F(Export, ItemsSharingATrackKeepTheirOwnBoxes) {
    std::string blue = clip("blue.mp4", 2, 1000, "blue");
    std::string src = indexedWithTone("indexed.mp4", 50, 5);
    scene(blue, 0, 2'000'000);
    struct Item {
        int64_t start;
        int cutFrame;
        SLIDE_RECT box;
        bool shown;
    };
    const Item items[] = {{0, 10, {0.5f, 0.5f, 1, 1}, true},
                          {600'000, 30, {0, 0, 0.5f, 0.5f}, true},
                          {1'200'000, 20, {0.5f, 0.5f, 1, 1}, false}};
    for (const Item& it : items) {
        RDVE_SCENE sc = rdVECreatePIPScene(it.start, it.start + 400'000);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, src.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaShowRect(m, it.box);
        rdVESetMediaCutTime(m, it.cutFrame * 40'000, it.cutFrame * 40'000 + 400'000);
        if (!it.shown) {
            ASSERT_GE(rdVESetSceneStatus(sc, 0), 0);
        }
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
    }
    std::string out = dir.file("boxes.mp4");
    encode(out, true, true);
    auto isBlue = [&](double t, double fx, double fy) {
        zvtest::Rgb got;
        EXPECT_TRUE(zvtest::frameAt(out, t, got));
        if (got.w <= 0)
            return false;
        const uint8_t* p = got.at(int(got.w * fx), int(got.h * fy));
        return p[2] > p[0] + 80 && p[2] > p[1] + 80;
    };
    const double lowerRight[2] = {0.75, 0.75}, upperLeft[2] = {0.25, 0.25};
    for (size_t i = 0; i < std::size(items); ++i) {
        const Item& it = items[i];
        const double t = it.start / 1e6 + 0.22; // frame 5.5 of the item
        const bool inUpperLeft = it.box.left == 0;
        const double* own = inUpperLeft ? upperLeft : lowerRight;
        const double* other = inUpperLeft ? lowerRight : upperLeft;
        EXPECT_TRUE(isBlue(t, other[0], other[1])) << "item " << i << " stays out of the other box";
        if (it.shown)
            expectSourceFrame(out, t, own[0], own[1], src, (it.cutFrame + 5.5) / 25);
        else
            EXPECT_TRUE(isBlue(t, own[0], own[1])) << "a hidden item draws nothing";
    }
}

// A stop ends the encode where it is: the rest of the source is never decoded (however fast the
// machine, the stop is made as soon as the first picture is), and no file is left.
TEST_F(Export, StopDuringEncodeAbortsAndLeavesNoFile) {
    // long enough to be stopped mid-way; with sound, its encoder's own thread must end too
    constexpr int kSeconds = 40, kFps = 25;
    const std::string src = clip("long.mp4", kSeconds, 440);
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "pictures and sound" : "pictures");
        fresh();
        scene(src, 0, int64_t(kSeconds) * 1000000);
        std::string out = dir.file(sound ? "stopped_av.mp4" : "stopped.mp4");
        settings(out, true, sound);
        rdVEEditMediaInit(vv);
        const int64_t decodedBefore = rdVEDiagPicturesDecoded();
        std::atomic<int> result{-100};
        // the encode waits at its second frame until stopped: the stop always comes while it runs
        const StoppableWorkHeld hold(2);
        std::thread worker([&] { result = rdVEEditMedia(vv); });
        EXPECT_TRUE(hold.waitHeld()) << "the encode never began";
        EXPECT_LT(rdVEEditProgressEx(vv), 100.0);
        EXPECT_EQ(rdVEEditStop(vv), 1);
        worker.join();
        EXPECT_NE(result.load(), 1);
        EXPECT_LT(rdVEDiagPicturesDecoded() - decodedBefore, kSeconds * kFps * 3 / 4)
            << "the stop let the encode run on through the source";
        EXPECT_FALSE(exists(out));
    }
}

// Whoever reads 100 % may take the file at once: the moment the poll first reads it, the file at
// its name already reads back whole. Judged at that moment, not after the run has returned, so the
// time between the run's end and the test's own bookkeeping decides nothing.
TEST_F(Export, ProgressReachesHundredOnlyWhenTheFileIsComplete) {
    scene(clip("p.mp4", 3, 0), 0, 3000000);
    std::string out = dir.file("p_out.mp4");
    settings(out, true, false);
    rdVEEditMediaInit(vv);
    EXPECT_EQ(rdVEEditProgressEx(vv), 0.0);
    std::atomic<bool> ended{false};
    std::atomic<bool> sawHundred{false};
    double durationAtHundred = -1;
    std::thread poll([&] {
        // One more reading after the run has ended, so that a run faster than the first reading
        // is judged too.
        for (bool last = false; !last;) {
            last = ended.load();
            if (rdVEEditProgressEx(vv) >= 100.0) {
                durationAtHundred = zvtest::readFileInfo(out).duration;
                sawHundred = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int rc = rdVEEditMedia(vv);
    ended = true;
    poll.join();
    EXPECT_EQ(rc, 1);
    ASSERT_TRUE(sawHundred.load()) << "the run ended without reaching 100 %";
    EXPECT_NEAR(durationAtHundred, 3.0, 0.08) << "100 % while the file was not yet whole";
    EXPECT_EQ(rdVEEditProgressEx(vv), 100.0);
}

TEST_F(Export, BadInputFailsCleanlyAndWritesNothing) {
    std::string text = dir.file("fake.mp4");
    ASSERT_TRUE(zvtest::writeBytes(text, "this is not a video\n"));
    std::string good = clip("good.mp4", 2, 0);
    std::string truncated = dir.file("trunc.mp4");
    {
        FILE* in = fopen(good.c_str(), "rb");
        FILE* o = fopen(truncated.c_str(), "wb");
        std::vector<char> buf(4096);
        size_t n = fread(buf.data(), 1, buf.size(), in);
        fwrite(buf.data(), 1, n / 2, o);
        fclose(in);
        fclose(o);
    }
    RDVE_SCENE sc = rdVECreateScene(0, 1000000);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(rdVESceneAddMedia(sc, dir.file("missing.mp4").c_str()), nullptr);
    EXPECT_EQ(rdVESceneAddMedia(sc, text.c_str()), nullptr);
    EXPECT_EQ(rdVESceneAddMedia(sc, truncated.c_str()), nullptr);
    EXPECT_EQ(rdVESceneAddMedia(sc, ""), nullptr);
    EXPECT_EQ(rdVESceneCreateMedia(nullptr), nullptr);
    EXPECT_EQ(rdVEAddAudioMedia(vv, text.c_str(), 0, 0, 0, 1000000, 1.0), nullptr);
    EXPECT_EQ(rdVECreateCaption(vv, text.c_str(), 0, 1000000, SLIDE_RECT{0, 0, 1, 1}), nullptr);
    // zero-length and inverted time ranges
    EXPECT_EQ(rdVECreateScene(1000000, 1000000), nullptr);
    EXPECT_EQ(rdVECreatePIPScene(2000000, 1000000), nullptr);
    EXPECT_EQ(rdVECreateScene(-5, 10), nullptr);
    EXPECT_LT(rdVEUpdateSceneTimeline(sc, 500, 500), 0);
    // speeds
    RDVE_MEDIA m = rdVESceneAddMedia(sc, good.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_LT(rdVESetMediaPlaySpeed(m, -1.0), 0);
    EXPECT_LT(rdVESetMediaPlaySpeed(m, 0.0), 0);
    EXPECT_LT(rdVESetMediaPlaySpeed(m, std::nan("")), 0);
    EXPECT_LT(rdVESetMediaPlaySpeed(m, INFINITY), 0);
    EXPECT_LT(rdVESetMediaTransparency(m, std::nan("")), 0);
    EXPECT_LT(rdVESetMediaFactor(m, std::nanf("")), 0);
    EXPECT_LT(rdVESetMediaShowRect(m, SLIDE_RECT{std::nanf(""), 0, 1, 1}), 0);
    EXPECT_LT(rdVESetMediaTimeLine(m, 100, 100), 0);
    // unsupported output and missing folder
    EXPECT_LT(rdVESetOutPath(vv, dir.file("out.xyz").c_str()), 0);
    EXPECT_LT(rdVESetOutPath(vv, (dir.path() + "/no/such/dir/out.mp4").c_str()), 0);
    // nothing to encode: -5 at once, progress stays 0, no file
    std::string out = dir.file("empty.mp4");
    ASSERT_GE(rdVESetFrameSize(vv, 320, 240), 0);
    ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
    rdVESetVideoCodec(vv, "libx264");
    rdVEEditMediaInit(vv);
    EXPECT_EQ(rdVEEditMedia(vv), RDVE_E_STATE);
    EXPECT_EQ(rdVEEditProgressEx(vv), 0.0);
    EXPECT_FALSE(exists(out));
    rdVEDeleteScene(sc);
}

TEST_F(Export, AudioSpeedKeepsThePitchAndShortensTheSpan) {
    std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 1000, 4));
    RDVE_AUDIO a = rdVEAddAudioMedia(vv, tone.c_str(), 0, 4000000, 0, 2000000, 1.0);
    ASSERT_NE(a, nullptr);
    rdVESetAudioMediaPlaySpeed(a, 2.0);
    std::string out = dir.file("fast.m4a");
    settings(out, false, true);
    rdVEEditMediaInit(vv);
    ASSERT_EQ(rdVEEditMedia(vv), 1);
    rdVEEditStop(vv);
    EXPECT_NEAR(zvtest::readFileInfo(out).audioDuration, 2.0, 0.08);
    double hz = 0;
    double rms = zvtest::rmsBetween(out, 0.5, 1.5, &hz);
    EXPECT_GT(rms, 0.02);
    EXPECT_NEAR(hz, 1000, 60); // not 2000: the pitch is kept
}

// The fastest speeds the editor allows on 48 kHz sound, as a sound clip and as a video clip's own sound:
// the pitch keeper is never asked for a rate beyond what it takes, and the tone keeps its pitch.
TEST_F(Export, SpeedsAboveFourKeepThePitchOf48kHzSound) {
    const std::string tone = dir.file("tone48.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 1000, 21, 48000));
    zvtest::VideoSpec spec;
    spec.seconds = 21;
    spec.toneHz = 1000;
    const std::string toned = dir.file("toned48.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(toned, spec));
    for (const bool asVideo : {false, true}) {
        for (const double speed : {5.0, 10.0}) {
            SCOPED_TRACE(std::string(asVideo ? "video clip" : "sound clip") + " at " + std::to_string(speed));
            rdVEClearScenes(vv);
            rdVEClearAudioMedias(vv);
            const int64_t cut = int64_t(2'000'000 * speed);
            RDVE_SCENE sc = nullptr;
            if (asVideo) {
                sc = rdVECreateScene(0, 2'000'000);
                RDVE_MEDIA m = rdVESceneAddMedia(sc, toned.c_str());
                ASSERT_NE(m, nullptr);
                rdVESetMediaTimeLine(m, 0, 2'000'000);
                rdVESetMediaCutTime(m, 0, cut);
                rdVESetMediaPlaySpeed(m, speed);
                ASSERT_GE(rdVEAddScene(vv, sc), 0);
            } else {
                RDVE_AUDIO a = rdVEAddAudioMedia(vv, tone.c_str(), 0, cut, 0, 2'000'000, 1.0);
                ASSERT_NE(a, nullptr);
                rdVESetAudioMediaPlaySpeed(a, speed);
            }
            const std::string out = dir.file(asVideo ? "fast48.mp4" : "fast48.m4a");
            settings(out, asVideo, true);
            rdVEEditMediaInit(vv);
            ASSERT_EQ(rdVEEditMedia(vv), 1);
            rdVEEditStop(vv);
            EXPECT_NEAR(zvtest::readFileInfo(out).audioDuration, 2.0, 0.1);
            // after the pitch keeper's latency, which at a tenth of the pitch is a few tenths of a second
            for (int half = 0; half < 2; ++half) {
                double hz = 0;
                const double rms = zvtest::rmsBetween(out, 0.5 + half * 0.7, 1.1 + half * 0.7, &hz);
                EXPECT_GT(rms, 0.02) << "half " << half;
                EXPECT_NEAR(hz, 1000, 60) << "half " << half;
            }
        }
    }
}

// A video clip's own sound at another speed: as long as its pictures, with the pitch kept and no gaps.
TEST_F(Export, AVideoClipsSoundFollowsItsSpeedWithThePitchKept) {
    const std::string toned = clip("toned.mp4", 2, 1000);
    for (double speed : {0.5, 2.0}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        rdVEClearScenes(vv);
        const int64_t span = int64_t(2'000'000 / speed);
        RDVE_SCENE sc = rdVECreateScene(0, span);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, toned.c_str());
        ASSERT_NE(m, nullptr);
        rdVESetMediaTimeLine(m, 0, span);
        rdVESetMediaCutTime(m, 0, 2'000'000);
        rdVESetMediaPlaySpeed(m, speed);
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
        const std::string out = dir.file("speed.mp4");
        settings(out, true, true);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        const double seconds = span / 1e6;
        EXPECT_NEAR(zvtest::readFileInfo(out).audioDuration, seconds, 0.1);
        // every quarter sounds, at the source's pitch (after the pitch keeper's first tenths)
        for (int q = 0; q < 4; ++q) {
            double hz = 0;
            const double from = std::max(0.15, seconds * (q + 0.1) / 4);
            const double rms = zvtest::rmsBetween(out, from, seconds * (q + 0.9) / 4, &hz);
            EXPECT_GT(rms, 0.02) << "quarter " << q;
            EXPECT_NEAR(hz, 1000, 60) << "quarter " << q;
        }
    }
}

TEST_F(Export, SeveralVirtualVideosEncodeAtOnce) {
    std::string a = clip("a.mp4", 2, 440, "red"), b = clip("b.mp4", 1, 880, "blue");
    struct Job {
        RDVE_HANDLE vv;
        std::string out;
        double seconds;
        int rc = -100;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 3; ++i) {
        Job j{rdVEVirtualVideoCreate(), dir.file("par" + std::to_string(i) + ".mp4"), i == 1 ? 1.0 : 2.0};
        RDVE_SCENE sc = rdVECreateScene(0, int64_t(j.seconds * 1e6));
        RDVE_MEDIA m = rdVESceneAddMedia(sc, (i == 1 ? b : a).c_str());
        ASSERT_NE(m, nullptr);
        ASSERT_GE(rdVEAddScene(j.vv, sc), 0);
        rdVESetFrameSize(j.vv, 320, 240);
        rdVESetOutPath(j.vv, j.out.c_str());
        rdVESetVideoCodec(j.vv, "libx264");
        rdVESetAudioCodec(j.vv, "aac");
        rdVEEditMediaInit(j.vv);
        jobs.push_back(j);
    }
    std::vector<std::thread> threads;
    for (Job& j : jobs)
        threads.emplace_back([&j] { j.rc = rdVEEditMedia(j.vv); });
    for (auto& t : threads)
        t.join();
    for (Job& j : jobs) {
        EXPECT_EQ(j.rc, 1);
        EXPECT_EQ(rdVEEditStop(j.vv), 1);
        zvtest::FileInfo fi = zvtest::readFileInfo(j.out);
        EXPECT_TRUE(fi.hasVideo && fi.hasAudio);
        EXPECT_NEAR(fi.videoDuration, j.seconds, 0.05);
        rdVEVirtualVideoDestory(j.vv);
    }
}

// Many short audio-only exports in one process, four at a time: each must finish (or fail) within
// its time limit. An encoder thread that ended before its consumer was marked running used to leave
// the export polling forever (seen about once in a few dozen exports on a busy machine).
TEST_F(Export, RepeatedAudioOnlyExportsNeverHang) {
    std::string tone = dir.file("beep.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 880, 0.3));
    const int kRounds = 8, kLanes = 4;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        struct Run {
            RDVE_HANDLE vv = nullptr;
            std::string out;
            std::future<int32_t> rc;
        };
        std::vector<Run> runs(kLanes);
        for (int k = 0; k < kLanes; ++k) {
            Run& r = runs[size_t(k)];
            r.vv = rdVEVirtualVideoCreate();
            ASSERT_NE(r.vv, nullptr);
            ASSERT_NE(rdVEAddAudioMedia(r.vv, tone.c_str(), 0, 300000, 0, 300000, 1.0), nullptr);
            bool mp3 = (round + k) % 2;
            r.out = dir.file("beep" + std::to_string(round) + "_" + std::to_string(k) + (mp3 ? ".mp3" : ".m4a"));
            ASSERT_GE(rdVESetOutPath(r.vv, r.out.c_str()), 0);
            rdVESetAudioCodec(r.vv, mp3 ? "mp3" : "aac");
            ASSERT_EQ(rdVEEditMediaInit(r.vv), 1);
        }
        for (Run& r : runs)
            r.rc = std::async(std::launch::async, [vv = r.vv] { return rdVEEditMedia(vv); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (Run& r : runs) {
            SCOPED_TRACE(r.out);
            if (r.rc.wait_until(deadline) != std::future_status::ready) {
                ADD_FAILURE() << "export did not finish";
                rdVEEditStop(r.vv); // unwinds the poll so that the test can go on
            }
            EXPECT_EQ(r.rc.get(), 1);
            rdVEEditStop(r.vv);
            rdVEVirtualVideoDestory(r.vv);
            zvtest::FileInfo fi = zvtest::readFileInfo(r.out);
            EXPECT_TRUE(fi.hasAudio);
            EXPECT_NEAR(fi.audioDuration, 0.3, 0.08);
        }
    }
}

// Every export builds a graph of its own (consumer, tractor, every item's producer and decoder):
// all of it must go with the export, so that exporting again and again in one session holds no
// more memory. A graph left behind holds megabytes; MLT itself keeps a few kilobytes for every
// file it opens, which is what the bound allows.
TEST_F(Export, RepeatedExportsHoldNoMoreMemory) {
    const std::string a = clip("a.mp4", 1.2), b = clip("b.mp4", 1.2, 0, "blue");
    const std::string picture = dir.file("caption.png"), tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeColorImage(picture, "yellow", 160, 40));
    ASSERT_TRUE(zvtest::makeTone(tone, 660, 1.0));
    const std::string out = dir.file("again.mp4");
    auto exportOnce = [&] {
        fresh();
        scene(a, 0, 1000000);
        // short items of every kind, each with producers of its own in the graph
        for (int i = 0; i < 10; ++i) {
            const int64_t s = i * 100000, e = s + 80000;
            rdVEAddCaption(vv, 0, rdVECreateCaption(vv, picture.c_str(), s, e, SLIDE_RECT{0.2f, 0.8f, 0.8f, 0.95f}));
            RDVE_SCENE sc = rdVECreatePIPScene(s, e);
            RDVE_MEDIA m = rdVESceneAddMedia(sc, b.c_str());
            rdVESetMediaShowRect(m, SLIDE_RECT{0.5f, 0.5f, 1, 1});
            rdVEAddScene(vv, sc);
            rdVEAddAudioMedia(vv, tone.c_str(), 0, e - s, s, e, 0.5);
        }
        settings(out, true, true);
        rdVEEditMediaInit(vv);
        EXPECT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        fresh(); // the project goes too, as the editor's export project does
    };
    // the first runs fill what lives as long as the process (codec tables, scalers, MLT's pool)
    for (int i = 0; i < 2; ++i)
        exportOnce();
    const int64_t before = heapInUse();
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds && !HasFailure(); ++i)
        exportOnce();
    const int64_t grown = heapInUse() - before;
    zvtest::FileInfo fi = zvtest::readFileInfo(out);
    EXPECT_TRUE(fi.hasVideo && fi.hasAudio);
    EXPECT_LT(grown, kRounds * 512 * 1024)
        << "the heap grew by " << grown / 1024 << " KB over " << kRounds << " exports";
}

} // namespace
