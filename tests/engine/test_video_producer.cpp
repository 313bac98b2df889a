// The engine's video producer: pictures picked by presentation time (variable frame rate,
// animated GIF), the decoder's 4:2:0 handed through without a converter, turned sources, and
// files that cannot be opened or vanish.
#include "engine_init.h"
#include "media_ff.h"
#include "services.h"
#include "fixtures/media_fixtures.h"
#include "rdve.h"
#include "rdve_diag.h"
#include "support/file_readback.h"
#include "support/resident_memory.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <mlt++/Mlt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

// Decoders see every core busy elsewhere (as few threads as a seek takes) while this lives.
struct NoSpareCores {
    NoSpareCores() { zv::engine::ff::setSpareCoresForTests(0); }
    ~NoSpareCores() { zv::engine::ff::setSpareCoresForTests(-1); }
};

struct TimedSource {
    const char* name;
    // ffmpeg arguments making it (the output path follows)
    std::vector<std::string> args;
    int frames; // output frames checked at 25 fps
};

TEST(VideoProducer, ExportShowsTheSourcePictureOfEachOutputTime) {
    zvtest::TempDir dir;
    const TimedSource cases[] = {
        // frame n at 37n ms, odd frames 20 ms later still: never on the output's 40-ms grid
        {"vfr.mkv",
         {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25", "-vf",
          "geq=lum='mod(N*8,256)':cb=128:cr=128,settb=1/1000,setpts='(37*N+20*mod(N,2))/1000/TB'", "-frames:v", "20",
          "-fps_mode", "passthrough", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"},
         14},
        // 10 pictures a second: output frames 0..2 show picture 0, 3..4 picture 1, ...
        // (pure colours, which the GIF encoder's fixed palette holds without dithering)
        {"anim.gif",
         {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-vf",
          "format=rgb24,geq=r='255*mod(N,2)':g='255*mod(floor(N/2),2)':b='255*mod(floor(N/4),2)'", "-frames:v", "6",
          "-loop", "0"},
         14},
    };
    for (const TimedSource& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir.file(c.name);
        std::vector<std::string> args = c.args;
        args.push_back(src);
        ASSERT_TRUE(zvtest::runFfmpeg(args));

        RDVE_HANDLE vv = rdVEVirtualVideoCreate();
        ASSERT_NE(vv, nullptr);
        const int64_t len = int64_t(c.frames) * 40000;
        RDVE_SCENE sc = rdVECreateScene(0, len);
        RDVE_MEDIA m = rdVESceneAddMedia(sc, src.c_str());
        ASSERT_NE(m, nullptr) << "a timed source is a clip";
        rdVESetMediaTimeLine(m, 0, len);
        rdVESetMediaCutTime(m, 0, len);
        ASSERT_GE(rdVEAddScene(vv, sc), 0);
        const std::string out = dir.file(std::string(c.name) + ".out.mp4");
        ASSERT_GE(rdVESetFrameSize(vv, 320, 240), 0);
        rdVESetVideoCodec(vv, "libx264");
        rdVESetFPS(vv, 25);
        rdVESetVideoBitrate(vv, 4000);
        ASSERT_GE(rdVESetOutPath(vv, out.c_str()), 0);
        rdVEEditMediaInit(vv);
        ASSERT_EQ(rdVEEditMedia(vv), 1);
        rdVEEditStop(vv);
        rdVEVirtualVideoDestory(vv);

        for (int k = 0; k < c.frames; ++k) {
            zvtest::Rgb got, want;
            ASSERT_TRUE(zvtest::frameAt(out, (k + 0.5) / 25, got));
            ASSERT_TRUE(zvtest::frameAt(src, k / 25.0, want));
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got.at(160, 120)[ch], want.at(want.w / 2, want.h / 2)[ch], 6)
                    << "output frame " << k << " channel " << ch;
        }
    }
}

class Producer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zv::engine::ensureInit());
        profile = std::make_unique<Mlt::Profile>();
        profile->set_width(320);
        profile->set_height(240);
        profile->set_frame_rate(25, 1);
        profile->set_progressive(1);
        profile->set_colorspace(709); // as the engine's profiles: its BT.709 clips pass through unconverted
    }
    zvtest::TempDir dir;
    std::unique_ptr<Mlt::Profile> profile;

    std::unique_ptr<Mlt::Producer> open(const std::string& path) {
        auto p = std::make_unique<Mlt::Producer>(*profile, "zv_video", path.c_str());
        return p->is_valid() ? std::move(p) : nullptr;
    }
    // The picture at `pos` in `format` (at w x h when both are set, else its own size); null when
    // there is none.
    static const uint8_t* image(Mlt::Producer& p, int pos, mlt_image_format& format, int& w, int& h,
                                std::unique_ptr<Mlt::Frame>& keep) {
        p.seek(pos);
        keep.reset(p.get_frame());
        if (!keep)
            return nullptr;
        return keep->get_image(format, w, h);
    }
    // Shows picture `pos` of an indexed file and checks its grey: `step` a picture.
    static void expectGrey(Mlt::Producer& p, int pos, int step) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        const uint8_t* img = image(p, pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr) << "picture " << pos;
        EXPECT_NEAR(img[(h / 2) * w + w / 2], step * pos, 1) << "picture " << pos;
    }
};

TEST_F(Producer, FilesThatCannotBeOpenedMakeNoProducer) {
    const std::string text = dir.file("notes.mp4"), fifo = dir.file("pipe.mp4"), empty = dir.file("empty.mp4");
    ASSERT_TRUE(zvtest::writeBytes(text, "not a video at all, just some words"));
    ASSERT_TRUE(zvtest::writeBytes(empty, ""));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {dir.file("missing.mp4"), text, empty, fifo, std::string()})
        EXPECT_EQ(open(p), nullptr) << p;
    // a sound file has no pictures for this producer
    const std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(zvtest::makeTone(tone, 440, 0.5));
    EXPECT_EQ(open(tone), nullptr);
}

TEST_F(Producer, KeepsDecodingAFileRemovedAfterItOpened) {
    const std::string clip = dir.file("gone.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 30, 25, 64, 48, 8));
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(unlink(clip.c_str()), 0);
    for (int pos : {20, 3}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        const uint8_t* img = image(*p, pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(fmt, mlt_image_yuv420p);
        ASSERT_EQ(w, 64);
        EXPECT_EQ(img[(h / 2) * w + w / 2], 8 * pos) << "picture " << pos;
    }
}

// A seek does not decode the unreferenced pictures that end well before its target; asks that
// land in such a hole afterwards (earlier frames, frames just before the target, other GOPs) must
// still get their own picture.
TEST_F(Producer, SeeksGiveTheirOwnPictureWhereBFramesWereSkipped) {
    for (int run = 0; run < 4; ++run) {
        const bool openGop = run & 1, still = run & 2;
        SCOPED_TRACE(std::string(openGop ? "open GOPs" : "closed GOPs") + (still ? ", paused" : ", playing"));
        const std::string clip = dir.file(openGop ? "open.mp4" : "closed.mp4");
        zvtest::IndexedSpec spec;
        spec.frames = 120;
        spec.step = 2;
        spec.gop = 100;
        spec.bframes = 3;
        spec.openGop = openGop;
        ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
        auto p = open(clip);
        ASSERT_NE(p, nullptr);
        p->set("zv.still", still ? 1 : 0); // a paused preview's seeks decode only what they show
        // back to the start, a jump far ahead (a seek), then a frame a little before it
        std::vector<int> asks;
        for (int before = 1; before <= 10; ++before)
            asks.insert(asks.end(), {2, 95, 95 - before});
        asks.insert(asks.end(), {40, 30, 101, 100, 99, 119, 1});
        // short jumps ahead (decoding on, or from the key frame at 100), then stepping back
        asks.insert(asks.end(), {60, 70, 90, 105});
        for (int pos = 104; pos >= 85; --pos)
            asks.push_back(pos);
        for (int pos : asks) {
            std::unique_ptr<Mlt::Frame> f;
            mlt_image_format fmt = mlt_image_yuv420p;
            int w = 0, h = 0;
            const uint8_t* img = image(*p, pos, fmt, w, h, f);
            ASSERT_NE(img, nullptr) << "picture " << pos;
            ASSERT_EQ(fmt, mlt_image_yuv420p);
            EXPECT_NEAR(img[(h / 2) * w + w / 2], 2 * pos, 1) << "picture " << pos;
        }
    }
}

TEST_F(Producer, HandsTheDecodersPlanesThroughAndConvertsOncePerFormat) {
    const std::string clip = dir.file("indexed.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 30, 25, 64, 48, 8));
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_int("meta.media.width"), 64);
    EXPECT_EQ(p->get_length(), 30);

    const int64_t made = rdVEDiagScalersMade();
    for (int pos : {0, 11, 12, 29}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 64, h = 48;
        const uint8_t* img = image(*p, pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(fmt, mlt_image_yuv420p);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        EXPECT_EQ(img[20 * 64 + 30], 8 * pos) << "luma of picture " << pos << " untouched";
        EXPECT_EQ(img[64 * 48 + 10 * 32 + 10], 128) << "chroma untouched";
    }
    EXPECT_EQ(rdVEDiagScalersMade(), made) << "4:2:0 to 4:2:0 needs no converter";

    // RGBA for a view at half size: limited-range luma 8n expanded and scaled in one pass, by one
    // converter for every picture
    for (int pos : {5, 25, 6}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_rgba;
        int w = 32, h = 24;
        const uint8_t* img = image(*p, pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(fmt, mlt_image_rgba);
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 24);
        const double want = (8 * pos - 16) * 255.0 / 219.0;
        EXPECT_NEAR(img[(10 * 32 + 15) * 4], want, 2) << "picture " << pos;
        EXPECT_EQ(img[(10 * 32 + 15) * 4 + 3], 255);
    }
    EXPECT_EQ(rdVEDiagScalersMade() - made, 1);
}

// At a 4:2:0 picture's own size swscale's fast path to RGBA left a row's last w % 16 pixels unwritten
// when that was under 8 (50 wide: 2), showing what the pool buffer held before.
TEST_F(Producer, RgbaAtTheSourcesOwnSizeReachesTheLastColumn) {
    for (int width : {50, 18, 6}) {
        zvtest::VideoSpec spec;
        spec.color = "0xE0E0E0";
        spec.seconds = 0.2;
        spec.width = width;
        spec.height = 24;
        const std::string clip = dir.file("light" + std::to_string(width) + ".mp4");
        ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));
        auto p = open(clip);
        ASSERT_NE(p, nullptr);
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_rgba;
        int w = width, h = 24;
        const uint8_t* img = image(*p, 1, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(fmt, mlt_image_rgba);
        ASSERT_EQ(w, width);
        for (int x : {0, w - 2, w - 1})
            for (int y : {0, h / 2, h - 1})
                EXPECT_GT(img[(size_t(y) * w + x) * 4], 200) << width << " wide, at " << x << "," << y;
    }
}

// Opening a file's sound reads its streams again (a picture decoded on the way): a paused preview
// asks for pictures alone and must not pay for it; sound, when asked, is the file's own.
TEST_F(Producer, OpensItsSoundReaderOnlyWhenSoundIsAskedFor) {
    const std::string clip = dir.file("toned.mp4");
    zvtest::VideoSpec spec;
    spec.color = "blue";
    spec.toneHz = 500;
    ASSERT_TRUE(zvtest::makeColorVideo(clip, spec));
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    const int64_t readers = rdVEDiagSoundReadersOpened();
    for (int pos : {0, 30, 12}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        ASSERT_NE(image(*p, pos, fmt, w, h, f), nullptr);
    }
    EXPECT_EQ(rdVEDiagSoundReadersOpened(), readers) << "pictures alone";

    for (int pos : {10, 11}) {
        p->seek(pos);
        std::unique_ptr<Mlt::Frame> f(p->get_frame());
        ASSERT_NE(f, nullptr);
        mlt_audio_format fmt = mlt_audio_f32le; // the decoder's own (nothing converts it here)
        int rate = 48000, channels = 2, samples = 1920;
        const auto* pcm = static_cast<const float*>(f->get_audio(fmt, rate, channels, samples));
        ASSERT_NE(pcm, nullptr);
        ASSERT_EQ(fmt, mlt_audio_f32le);
        ASSERT_GT(samples, 1000); // a frame's worth at the file's own rate (nothing resamples here)
        // a 500 Hz tone: loud, and crossing zero about 1000 times a second
        int crossings = 0;
        float peak = 0;
        for (int i = 1; i < samples; ++i) {
            peak = std::max(peak, std::fabs(pcm[i * channels]));
            crossings += (pcm[(i - 1) * channels] < 0) != (pcm[i * channels] < 0);
        }
        EXPECT_GT(peak, 0.05f) << "frame " << pos;
        EXPECT_NEAR(crossings, 1000 * samples / rate, 3) << "frame " << pos;
    }
    EXPECT_EQ(rdVEDiagSoundReadersOpened(), readers + 1) << "one reader for every frame's sound";

    // a muted source never opens one
    auto muted = open(clip);
    ASSERT_NE(muted, nullptr);
    muted->set("audio_index", -1);
    std::unique_ptr<Mlt::Frame> f(muted->get_frame());
    ASSERT_NE(f, nullptr);
    mlt_audio_format fmt = mlt_audio_f32le;
    int rate = 48000, channels = 2, samples = 1920;
    f->get_audio(fmt, rate, channels, samples);
    EXPECT_EQ(rdVEDiagSoundReadersOpened(), readers + 1);
}

// A source opened after others have closed decodes into the memory they let go of: no fresh
// (zeroed, faulted-in) picture buffers, and its own pictures in them.
TEST_F(Producer, ANewDecoderTakesThePictureMemoryOfClosedOnes) {
    const std::string first = dir.file("first.mp4"), second = dir.file("second.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(first, 30, 25, 320, 240, 8));
    ASSERT_TRUE(zvtest::makeIndexedVideo(second, 30, 25, 320, 240, 4));
    auto show = [&](Mlt::Producer& p, int pos, int step) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        const uint8_t* img = image(p, pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(w, 320);
        EXPECT_EQ(img[(h / 2) * w + w / 2], step * pos) << "picture " << pos;
    };
    {
        // several decoders at once let go of more than one will take, whatever its threads
        std::vector<std::unique_ptr<Mlt::Producer>> earlier;
        for (int i = 0; i < 3; ++i) {
            earlier.push_back(open(first));
            ASSERT_NE(earlier.back(), nullptr);
            for (int pos : {0, 10, 20})
                show(*earlier.back(), pos, 8);
        }
    }
    const int64_t made = rdVEDiagPictureBuffersMade();
    EXPECT_GT(made, 0);
    auto later = open(second);
    ASSERT_NE(later, nullptr);
    for (int pos : {5, 15, 25, 2})
        show(*later, pos, 4);
    EXPECT_EQ(rdVEDiagPictureBuffersMade(), made);
}

// An HD source decodes a run from its key frame into picture memory that faults in few pages: on
// a virtual machine each 4-KB page touched for the first time costs 20-35 us, 16 ms for the planes
// of a 1080p picture, and a paused seek into a source not shown before (what a ripple brings under
// the playhead) decoded its run into new buffers: that cost more than the decoding. The pictures
// are still the file's own.
TEST_F(Producer, AnHDRunFromAKeyFrameFaultsInFewPages) {
    std::string thp;
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            thp = line;
        std::fclose(f);
    }
    if (thp.empty() || thp.find("[never]") != std::string::npos)
        GTEST_SKIP() << "no transparent huge pages here";
    // a size of its own (no buffer another test let go of fits it); picture n is a grey of luma 40 + 6n
    const std::string clip = dir.file("hd.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=1904x1072:r=25:d=1.2", "-vf",
                                   "geq=lum='40+6*N':cb=128:cr=128", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                                   "100", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                                   "-color_trc", "bt709", clip}));
    const NoSpareCores fewThreads;
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    p->set("zv.still", 1);
    const auto faults = [] {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru); // a long run decodes on frame threads
        return int64_t(ru.ru_minflt);
    };
    std::unique_ptr<Mlt::Frame> f;
    mlt_image_format fmt = mlt_image_yuv420p;
    int w = 160, h = 90; // the preview's size: what is made of the picture costs little
    // The source reads the rest of its stream info with its first frame, a cost of its own (a
    // decoder opened and let go of, which the sanitizer's allocator does not hand on): counted apart.
    p->seek(24);
    f.reset(p->get_frame());
    f.reset();
    const int64_t faults0 = faults(), decoded0 = rdVEDiagPicturesDecoded();
    const uint8_t* img = image(*p, 24, fmt, w, h, f);
    const int64_t faulted = faults() - faults0, decoded = rdVEDiagPicturesDecoded() - decoded0;
    ASSERT_NE(img, nullptr);
    EXPECT_NEAR(img[(h / 2) * w + w / 2], 40 + 6 * 24, 2);
    EXPECT_GE(decoded, 25);
    // the decoder's own tables take about 2400 pages; the planes of the pictures the run holds
    // took 7500 more
    EXPECT_LT(faulted, 5000) << decoded << " pictures decoded";
}

TEST_F(Producer, TurnsASourceByItsDisplayRotation) {
    // 64x48 black with a white block in its top-left corner; this FFmpeg stores the tag "rotate=90"
    // as a display matrix that turns the picture a quarter counter-clockwise
    const std::string plain = dir.file("plain.mp4"), clip = dir.file("turned.mp4");
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=0.4", "-vf",
                                   "drawbox=x=0:y=0:w=16:h=16:color=white:t=fill", "-c:v", "libx264", "-qp", "0",
                                   "-pix_fmt", "yuv420p", plain}));
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", clip}));
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_int("meta.media.width"), 48);
    EXPECT_EQ(p->get_int("meta.media.height"), 64);
    for (mlt_image_format asked : {mlt_image_yuv420p, mlt_image_rgba}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = asked;
        int w = 0, h = 0;
        const uint8_t* img = image(*p, 2, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(w, 48);
        ASSERT_EQ(h, 64);
        const int bpp = fmt == mlt_image_rgba ? 4 : 1;
        auto at = [&](int x, int y) { return img[(size_t(y) * w + x) * bpp]; };
        // the top-left block lands bottom-left
        EXPECT_GT(at(4, h - 4), 200) << "format " << asked;
        EXPECT_LT(at(4, 4), 40) << "format " << asked;
        EXPECT_LT(at(w - 4, h - 4), 40) << "format " << asked;
    }
}

// A graph of a thousand files makes a source of each: where the container's header tells the size,
// rate and length, a source reads the stream info (which decodes pictures) only before its first
// frame, and what only that reading tells (here the field order) is on that frame and on later
// sources of the file.
TEST_F(Producer, SourcesReadTheStreamInfoOnlyWhenAFrameIsAsked) {
    const std::string seed = dir.file("seed.mp4"), laced = dir.file("laced.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(seed, 30, 25, 64, 48, 8));
    ASSERT_TRUE(zvtest::runFfmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x64:r=50:d=0.8", "-vf",
                                   "tinterlace=mode=interleave_top,setfield=tff", "-c:v", "libx264", "-flags",
                                   "+ildct+ilme", "-x264-params", "interlaced=1:tff=1", "-pix_fmt", "yuv420p", laced}));
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(dir.file("c" + std::to_string(i) + ".mp4"));
        std::filesystem::copy_file(seed, files.back());
    }
    const int64_t before = zv::engine::streamInfosRead();
    std::vector<std::unique_ptr<Mlt::Producer>> sources;
    for (const std::string& f : files) {
        sources.push_back(open(f));
        ASSERT_NE(sources.back(), nullptr) << f;
        EXPECT_EQ(sources.back()->get_length(), 30) << f;
        EXPECT_EQ(sources.back()->get_int("meta.media.width"), 64) << f;
    }
    auto interlaced = open(laced);
    ASSERT_NE(interlaced, nullptr);
    EXPECT_EQ(interlaced->get_length(), 20);
    EXPECT_EQ(zv::engine::streamInfosRead(), before) << "made from the header alone";

    expectGrey(*sources[3], 12, 8);
    EXPECT_EQ(zv::engine::streamInfosRead(), before + 1) << "only the source shown";

    std::unique_ptr<Mlt::Frame> f;
    mlt_image_format fmt = mlt_image_yuv420p;
    int w = 0, h = 0;
    ASSERT_NE(image(*interlaced, 5, fmt, w, h, f), nullptr);
    EXPECT_EQ(f->get_int("progressive"), 0);
    EXPECT_EQ(f->get_int("top_field_first"), 1);
    EXPECT_EQ(interlaced->get_length(), 20) << "the length the graph was built with stays";
    const int64_t afterShown = zv::engine::streamInfosRead();
    EXPECT_EQ(afterShown, before + 2);
    auto again = open(laced);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_int("meta.media.progressive"), 0) << "a later source takes what was read";
    ASSERT_NE(image(*again, 5, fmt, w, h, f), nullptr);
    EXPECT_EQ(zv::engine::streamInfosRead(), afterShown);
}

} // namespace

namespace {

// Waits until no decoder is open (or the time-out); the closing thread works in the background.
bool waitAllClosed(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (rdVEDiagOpenDecoders() > 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(Producer, ManySourcesKeepFewDecodersOpenAndIdleOnesClose) {
    const std::string clip = dir.file("many.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 30, 25, 64, 48, 8));
    rdVEDiagSetDecoderIdleMs(60'000); // only the cap closes decoders while the sources are read
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(10)));
    std::vector<std::unique_ptr<Mlt::Producer>> sources;
    for (int i = 0; i < 40; ++i) {
        sources.push_back(open(clip));
        ASSERT_NE(sources.back(), nullptr);
    }
    EXPECT_EQ(rdVEDiagOpenDecoders(), 0) << "a source opens its decoder on its first picture";
    int64_t most = 0, mostThreads = 0;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < sources.size(); ++i) {
            const int pos = int(i % 30);
            std::unique_ptr<Mlt::Frame> f;
            mlt_image_format fmt = mlt_image_yuv420p;
            int w = 0, h = 0;
            const uint8_t* img = image(*sources[i], pos, fmt, w, h, f);
            ASSERT_NE(img, nullptr);
            ASSERT_EQ(w, 64);
            EXPECT_EQ(img[(h / 2) * w + w / 2], 8 * pos) << "source " << i << " round " << round;
            most = std::max(most, rdVEDiagOpenDecoders());
            mostThreads = std::max(mostThreads, rdVEDiagDecoderThreads());
            // a source used once is at rest a little later: the cap closes it rather than a busy one
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 8 == 0 ? 120 : 2));
        }
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 13) << "40 sources read one after another";
    EXPECT_LE(mostThreads, 4 * most);
    // resting sources close; asked again, they reopen and show the same pictures
    rdVEDiagSetDecoderIdleMs(100);
    EXPECT_TRUE(waitAllClosed(std::chrono::seconds(5)));
    EXPECT_EQ(rdVEDiagDecoderThreads(), 0);
    for (int pos : {17, 4}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        const uint8_t* img = image(*sources[3], pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img[(h / 2) * w + w / 2], 8 * pos) << "reopened, picture " << pos;
    }
    EXPECT_TRUE(waitAllClosed(std::chrono::seconds(5)));

    // sources of one file asked in turn (items following one another) pass one decoder along
    rdVEDiagSetDecoderIdleMs(60'000);
    for (auto [source, pos] : {std::pair{0, 5}, std::pair{1, 6}, std::pair{2, 29}, std::pair{0, 2}}) {
        std::unique_ptr<Mlt::Frame> f;
        mlt_image_format fmt = mlt_image_yuv420p;
        int w = 0, h = 0;
        const uint8_t* img = image(*sources[size_t(source)], pos, fmt, w, h, f);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img[(h / 2) * w + w / 2], 8 * pos) << "source " << source << " picture " << pos;
        EXPECT_EQ(rdVEDiagOpenDecoders(), 1) << "source " << source;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    rdVEDiagSetDecoderIdleMs(0);
    sources.clear();
    EXPECT_EQ(rdVEDiagOpenDecoders(), 0);
    EXPECT_EQ(rdVEDiagDecoderThreads(), 0);
}

// The codec a closing decoder keeps for another file goes after the decoders' idle time also when
// no decoder is open any more (the last source of an edit gone): an idle editor holds no codec
// and none of its threads.
TEST_F(Producer, AKeptCodecGoesAfterTheIdleTimeWhenNoDecoderIsOpen) {
    const std::string clip = dir.file("kept.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 30, 25, 64, 48, 8)); // H.264, whose codecs are kept
    rdVEDiagSetDecoderIdleMs(100);
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(10)));
    rdVEDiagSetDecoderIdleMs(60'000); // nothing closes but what the test closes
    struct Restore {
        ~Restore() { rdVEDiagSetDecoderIdleMs(0); }
    } restore;
    {
        auto p = open(clip);
        ASSERT_NE(p, nullptr);
        expectGrey(*p, 5, 8);
    } // the source goes: its decoder closes, its codec kept
    ASSERT_EQ(rdVEDiagOpenDecoders(), 0);
    ASSERT_GE(zv::engine::ff::shelvedDecoders(), 1u);
    rdVEDiagSetDecoderIdleMs(100);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (zv::engine::ff::shelvedDecoders() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(zv::engine::ff::shelvedDecoders(), 0u);
}

// A paused preview's seek keeps the picture it shows and the one before, not the run a playing
// preview's render threads ask from (at 1080p that was 24 MB in every source a run of seeks
// touched). Pictures let go of past the store kept for new decoders leave the process: they had
// stayed resident in malloc's heaps.
TEST_F(Producer, PausedSeeksHoldFewPicturesAndPicturesLetGoOfLeaveTheProcess) {
    const int w = 1920, h = 1080;
    const std::string clip = dir.file("wide.mp4");
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, 60, 25, w, h, 4)); // one key frame: every seek decodes a run
    rdVEDiagSetDecoderIdleMs(100);
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(10)));
    rdVEDiagSetDecoderIdleMs(60'000); // only what the test closes closes
    zv::engine::ff::setSpareCoresForTests(0); // two frame threads for a long run, one otherwise
    struct Restore {
        ~Restore() {
            zv::engine::ff::setSpareCoresForTests(-1);
            rdVEDiagSetDecoderIdleMs(0);
        }
    } restore;
    const double picture = w * h * 1.5; // bytes of one 4:2:0 picture, without padding
    auto show = [&](Mlt::Producer& p, int pos) { expectGrey(p, pos, 4); };
    {
        auto p = open(clip);
        ASSERT_NE(p, nullptr);
        p->set("zv.still", 1);
        for (int pos : {50, 20, 40, 10, 55, 30}) {
            show(*p, pos);
            int64_t held = 0;
            rdVEDiagPictureMemory(&held, nullptr);
            // the two kept, the stream's references (three) and one in each frame thread (two);
            // the eight a playing preview keeps made that nine or more
            EXPECT_LE(double(held), 7 * picture) << "after a paused seek to " << pos;
        }
    }
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(5)));

    // ten sources playing: their decoders hold far more pictures than the store keeps
    std::vector<std::unique_ptr<Mlt::Producer>> sources;
    for (int i = 0; i < 10; ++i) {
        // copies: a source takes over a resting decoder of its own file
        const std::string copy = dir.file("wide" + std::to_string(i) + ".mp4");
        ASSERT_TRUE(std::filesystem::copy_file(clip, copy));
        sources.push_back(open(copy));
        ASSERT_NE(sources.back(), nullptr);
        for (int pos = 0; pos < 4; ++pos)
            show(*sources.back(), pos);
    }
    int64_t heldBefore = 0, keptBefore = 0;
    rdVEDiagPictureMemory(&heldBefore, &keptBefore);
    const double before = zvtest::residentMb();
    sources.clear();
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(5)));
    int64_t held = -1, kept = -1;
    rdVEDiagPictureMemory(&held, &kept);
    EXPECT_EQ(held, 0) << "every picture was let go of";
    EXPECT_LE(kept, int64_t(32) << 20) << "the store for new decoders is bounded";
    const double gone = double(heldBefore + keptBefore - kept) / (1024.0 * 1024.0);
    // A source not asked for a while rests and lets go of most of its pictures early, so on a busy
    // machine fewer are held here (down to about 45 MB against 90 on a quiet one); ten pictures'
    // worth still shows in the resident size.
    ASSERT_GE(gone, 30.0) << "pictures let go of past the store; held " << heldBefore / 1048576.0 << " MB, store "
                          << keptBefore / 1048576.0 << " MB before, store " << kept / 1048576.0 << " MB after";
    EXPECT_GE(before - zvtest::residentMb(), 0.8 * gone) << "resident before " << before << " MB; " << gone
                                                   << " MB of pictures let go of and not kept";
}

} // namespace

// A seek that decodes a long run of pictures from its key frame (the picture after an edit or a
// jump) decodes on frame threads even while other processes keep every core busy, and a seek near
// its key frame on one; every picture stays its own.
// A long run from a key frame decodes on frame threads, chosen when the codec opens; a later seek
// whose share of threads differs never opens the codec again for it (3-5 ms and a thousand pages
// faulted in, more than the threads win) but trades it for a kept one with that share, which a
// decoder of a file of the same coding let go of when it closed resting. Every picture is the
// file's own.
TEST_F(Producer, ALongRunDecodesOnFrameThreadsAndARetuneOpensNoCodec) {
    const int cores = zv::engine::ff::usableCores();
    if (cores < 2)
        GTEST_SKIP() << "one core";
    const std::string clip = dir.file("long.mp4"), copy = dir.file("copy.mp4");
    zvtest::IndexedSpec spec;
    spec.frames = 120;
    spec.step = 2;
    spec.gop = 100;
    spec.bframes = 0;
    spec.width = 336; // a coding of its own: no codec other tests let go of is taken
    spec.height = 176;
    ASSERT_TRUE(zvtest::makeIndexedVideo(clip, spec));
    std::filesystem::copy_file(clip, copy); // another file (no hand-over), coded the same way
    rdVEDiagSetDecoderIdleMs(100); // the thread budget is whole
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(10)));
    rdVEDiagSetDecoderIdleMs(0);
    const NoSpareCores busyElsewhere;
    const auto show = [&](Mlt::Producer& p, int pos) { expectGrey(p, pos, 2); };
    auto p = open(clip);
    ASSERT_NE(p, nullptr);
    p->set("zv.still", 1);
    const int64_t opened = rdVEDiagCodecsOpened();
    // 60 and 99 are long runs from the key frame at 0; 102 is a short one from the key frame at 100
    for (auto [pos, threads, opens] : {std::tuple{60, 2, 1}, std::tuple{99, 2, 1}, std::tuple{102, 2, 1}}) {
        show(*p, pos);
        EXPECT_EQ(rdVEDiagDecoderThreads(), threads) << "picture " << pos;
        EXPECT_EQ(rdVEDiagCodecsOpened() - opened, opens) << "picture " << pos;
    }
    // the copy's short run opens a one-thread codec; both decoders close resting, their codecs kept
    auto other = open(copy);
    ASSERT_NE(other, nullptr);
    other->set("zv.still", 1);
    show(*other, 104);
    EXPECT_EQ(rdVEDiagCodecsOpened() - opened, 2);
    for (auto [source, pos] : {std::pair{p.get(), 102}, std::pair{other.get(), 104}}) {
        source->set("zv.still", 0); // asked again as playing: no paused picture keeps them open
        show(*source, pos);
        source->set("zv.still", 1);
    }
    rdVEDiagSetDecoderIdleMs(100);
    ASSERT_TRUE(waitAllClosed(std::chrono::seconds(10)));
    rdVEDiagSetDecoderIdleMs(0);
    show(*p, 3); // a short run: the kept one-thread codec
    EXPECT_EQ(rdVEDiagDecoderThreads(), 1);
    show(*p, 80); // a long run: the two-thread codec kept before
    EXPECT_EQ(rdVEDiagDecoderThreads(), 2);
    EXPECT_EQ(rdVEDiagCodecsOpened() - opened, 2);
}
