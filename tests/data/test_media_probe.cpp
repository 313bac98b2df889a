/*
 * Probes small media files made on the spot and checks the records that come out: kind, times,
 * size, streams and cover. Local files go through getLocalMediaInfo and downloaded ones through
 * getNetworkMediaInfo, and their covers come from the shared file manager's cache, which an
 * environment variable moves into a temporary folder before the tests start. The clips are made
 * once and shared by the Probe tests, which add files of their own but leave the shared ones as
 * they are. Two further tests need no media: the sorting by extension and the conversion of a
 * pixel buffer to PNG.
 */
#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Probing caches thumbnails: keep them in the test's own cache folder.
class CacheHome : public ::testing::Environment {
public:
    // Runs before the first suite is set up, so the variable is in place before a test asks the
    // shared file manager for a path.
    void SetUp() override { qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.path())); }
    zvtest::TempDir dir;
};
// Registered while globals are initialised, before the tests run. GoogleTest takes ownership and
// deletes the object, so nothing here may delete it.
CacheHome* const cacheHome = static_cast<CacheHome*>(::testing::AddGlobalTestEnvironment(new CacheHome));

// Media made once for the whole suite.
class Probe : public ::testing::Test {
protected:
    // The steps are chained with &&, so the first failure skips the rest and leaves ok false.
    // Static members carry the result, because this runs without a test object and each test gets
    // a new one.
    static void SetUpTestSuite() {
        media = new zvtest::TempDir;
        ok = zvtest::makeColorVideo(
                 file("clip.mp4"),
                 {.color = "0x2040C0", .width = 320, .height = 240, .fps = 25, .seconds = 2, .toneHz = 440}) &&
             zvtest::makeColorImage(file("photo.jpg"), "yellow", 64, 48) &&
             QFile::rename(q(file("photo.jpg")), q(file("photo.JPG"))) &&
             zvtest::makeTone(file("tone.mp3"), 440, 1.5) &&
             zvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=1", "-c:v", "libvpx", "-pix_fmt",
                                "yuva420p", "-auto-alt-ref", "0", "-b:v", "200k", file("sticker.webm")}) &&
             zvtest::makeColorVideo(file("hd.mp4"),
                                    {.color = "0x00C000", .width = 1920, .height = 1080, .seconds = 0.2}) &&
             zvtest::makeIndexedVideo(file("indexed.mp4"), 25) &&
             zvtest::writeBytes(file("notes.mp4"), "this is not a video, only text\n");
        // Builds on files of the first chain: a.b is the picture under an extension of no kind,
        // and art.mp3 is the tone with a picture attached.
        ok = ok && QFile::copy(q(file("photo.JPG")), q(file("a.b"))) &&
             zvtest::makeColorImage(file("art.png"), "red", 200, 200) &&
             zvtest::runFfmpeg({"-i", file("tone.mp3"), "-i", file("art.png"), "-map", "0", "-map", "1", "-c", "copy",
                                "-id3v2_version", "3", "-disposition:v", "attached_pic", file("art.mp3")});
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    static std::string file(const std::string& name) { return media->file(name); }
    // A fatal failure in SetUp keeps the test body from running, so missing media shows as this
    // message and not as a row of odd probe results.
    void SetUp() override { ASSERT_TRUE(ok) << "could not make the media"; }

    static zvtest::TempDir* media;
    static bool ok;
};
zvtest::TempDir* Probe::media = nullptr;
bool Probe::ok = false;

} // namespace

TEST_F(Probe, LocalFilesBecomeRecordsOfTheirKind) {
    struct Case {
        const char* name;
        bool image, audio, video, sound;
        double seconds; // 0: no times
        int width, height;
    };
    // A still picture gets 5 seconds. a.b shows that reading and sorting are separate steps: its
    // size is read, but the kind comes from the extension, so it has neither kind nor times.
    const Case cases[] = {
        {"clip.mp4", false, false, true, true, 2.0, 320, 240},
        {"photo.JPG", true, false, false, false, 5.0, 64, 48},
        {"tone.mp3", false, true, false, true, 1.5, 0, 0},
        {"sticker.webm", false, false, true, false, 1.0, 160, 120},
        {"a.b", false, false, false, false, 0.0, 64, 48}, // readable, but of no kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = q(file(c.name));
        const auto r = VEMediaHelper::getLocalMediaInfo(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->filePath(), path);
        EXPECT_EQ(r->name(), QString(c.name));
        EXPECT_EQ(r->fileSize(), quint64(QFileInfo(path).size()));
        EXPECT_EQ(r->zoom(), 0);
        EXPECT_EQ(r->volume(), 100);
        EXPECT_EQ(r->isImage(), c.image);
        EXPECT_EQ(r->isAudio(), c.audio);
        EXPECT_EQ(r->isVideo(), c.video);
        EXPECT_EQ(r->hasAudioTrack(), c.sound);
        EXPECT_EQ(r->mediaLeftTime(), 0.0);
        EXPECT_NEAR(r->mediaRightTime(), c.seconds, 0.1);
        EXPECT_EQ(r->mediaTotalTime(), r->mediaRightTime());
        EXPECT_EQ(r->width(), c.width);
        EXPECT_EQ(r->height(), c.height);
        if (c.image || c.video) {
            EXPECT_TRUE(QFileInfo(r->cover()).isFile()) << r->cover().toStdString();
        }
    }
}

TEST_F(Probe, LocalVideoCarriesItsStreamFactsAndCover) {
    // A path never probed before, so that its cover is made now.
    const QString path = q(file("fresh.mp4"));
    // Thumbnails are filed under a hash of the path, so a copy under a new name has none, even
    // though clip.mp4 may have been probed already.
    ASSERT_TRUE(QFile::copy(q(file("clip.mp4")), path));
    ASSERT_EQ(ZVFileManager::sharedManager().readThumbFromLocal(path), "");
    const auto r = VEMediaHelper::getLocalMediaInfo(path);
    EXPECT_EQ(r->videoEncoder(), "h264");
    EXPECT_EQ(r->audioEncoder(), "aac");
    EXPECT_EQ(r->nChannels(), 2);
    EXPECT_GT(r->audioBitRate(), 0);
    EXPECT_NEAR(r->frameRate(), 25, 0.01);
    EXPECT_NEAR(r->videoAspect(), 320.0 / 240.0, 0.01);
    // The cover is the cached thumbnail at the file's size (up to 600 high); the record keeps a
    // small copy of the first frame (a record per clip, a thousand clips).
    EXPECT_EQ(r->cover(), ZVFileManager::sharedManager().readThumbFromLocal(path));
    // The small copy fits into 128 x 96: 320 x 240 is scaled by 0.4.
    EXPECT_EQ(r->thumImage().size(), QSize(128, 96));
    const QImage cover(r->cover());
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.size(), QSize(320, 240));
    // The clip's colour 2040C0 is red 32, green 64 and blue 192; the bounds leave room for lossy
    // coding.
    const QColor c = cover.pixelColor(cover.width() / 2, cover.height() / 2);
    EXPECT_GT(c.blue(), 150);
    EXPECT_LT(c.red(), 90);
}

TEST_F(Probe, SoundWithArtworkGetsTheArtworkAsCover) {
    const auto r = VEMediaHelper::getLocalMediaInfo(q(file("art.mp3")));
    EXPECT_TRUE(r->isAudio());
    // Artwork is stored as a video stream inside the file, so having one must not make a sound a
    // video.
    EXPECT_FALSE(r->isVideo());
    EXPECT_NEAR(r->mediaTotalTime(), 1.5, 0.1);
    EXPECT_EQ(r->thumImage().size(), QSize(96, 96));
    const QImage cover(r->cover());
    ASSERT_FALSE(cover.isNull()) << r->cover().toStdString();
    EXPECT_GT(qRed(cover.pixel(cover.width() / 2, cover.height() / 2)), 180);
    // Without artwork there is no cover.
    EXPECT_EQ(VEMediaHelper::getLocalMediaInfo(q(file("tone.mp3")))->cover(), "");
}

TEST_F(Probe, FilesTheEngineCannotReadKeepOnlyPathNameAndSize) {
    // notes.mp4 has a video extension but text inside, and missing.mov does not exist. Neither
    // counts as a video, so a matching extension alone sets no kind.
    for (const std::string& name : {std::string("notes.mp4"), std::string("missing.mov")}) {
        SCOPED_TRACE(name);
        const QString path = q(file(name));
        const auto r = VEMediaHelper::getLocalMediaInfo(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->filePath(), path);
        EXPECT_EQ(r->name(), q(name));
        EXPECT_EQ(r->fileSize(), quint64(QFileInfo(path).exists() ? QFileInfo(path).size() : 0));
        EXPECT_EQ(r->volume(), 100);
        EXPECT_FALSE(r->isImage() || r->isAudio() || r->isVideo() || r->hasAudioTrack());
        EXPECT_EQ(r->mediaTotalTime(), 0.0);
        EXPECT_EQ(r->mediaRightTime(), 0.0);
        EXPECT_TRUE(r->cover().isEmpty());
        EXPECT_EQ(r->width(), 0);
    }
}

TEST(ProbeKinds, ExtensionsAreWholeAndCaseBlind) {
    struct Case {
        const char* path;
        bool picture, sound, video, shader;
    };
    // The files need not exist, as just the name is looked at. x.mp must not pass for a part of
    // mp4 or mp3. x.json is nothing, while CONFIG.json is a shader file: for json the whole name
    // counts, even in capitals.
    const Case cases[] = {
        {"/a/photo.JPG", true, false, false, false},   {"/a/clip.webm", false, false, true, false},
        {"/a/x.mp", false, false, false, false},       {"/a/x.wm", false, false, true, false},
        {"/a/x.rm", false, true, false, false},        {"/a/a.b", false, false, false, false},
        {"/a/x.od", false, false, false, false},       {"/a/x.json", false, false, false, false},
        {"/a/CONFIG.json", false, false, false, true}, {"/a/wipe.frag", false, false, false, true},
        {"/a/mp4", false, false, true, false}, // no dot: the whole name is the extension
        {"/a/x.webp", false, false, true, false},      {"/a/song.M4A", false, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VEMediaHelper::isPictureFile(c.path), c.picture) << c.path;
        EXPECT_EQ(VEMediaHelper::isSoundFile(c.path), c.sound) << c.path;
        EXPECT_EQ(VEMediaHelper::isVideoFile(c.path), c.video) << c.path;
        EXPECT_EQ(VEMediaHelper::isShaderFile(c.path), c.shader) << c.path;
    }
}

TEST_F(Probe, DownloadedMaterialsUseTheirItemThumbnail) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString net = files.netMaterialPath();

    // A sticker: a video whose cover is the item's thumbnail.
    const QString sticker = net + "/sticker/s1/s1.webm";
    ASSERT_TRUE(QDir().mkpath(net + "/sticker/s1"));
    ASSERT_TRUE(QFile::copy(q(file("sticker.webm")), sticker));
    ASSERT_TRUE(zvtest::makeColorImage((net + "/sticker/s1/thumb.png").toStdString(), "white", 50, 50));
    const auto s = VEMediaHelper::getNetworkMediaInfo(sticker);
    // A download is named after its item folder, without an extension, where a local file keeps
    // its full file name.
    EXPECT_EQ(s->name(), "s1");
    EXPECT_TRUE(s->isVideo());
    EXPECT_EQ(s->cover(), net + "/sticker/s1/thumb.png");
    EXPECT_NEAR(s->mediaTotalTime(), 1.0, 0.1);
    // The 4:3 shape comes from the 160 x 120 video; the item's thumbnail, used as cover, is a
    // square of 50.
    EXPECT_EQ(s->thumImage().size(), QSize(128, 96));
    EXPECT_EQ(s->width(), 160);
    EXPECT_TRUE(s->videoEncoder().isEmpty()); // codecs are not taken for downloads

    // A transition shader is probed through its thumbnail: 5 seconds, the thumbnail's size.
    const QString shader = net + "/transition/t1/t1.frag";
    ASSERT_TRUE(QDir().mkpath(net + "/transition/t1"));
    ASSERT_TRUE(zvtest::writeBytes(shader.toStdString(), "void main(){}"));
    ASSERT_TRUE(zvtest::makeColorImage((net + "/transition/t1/thumb.jpeg").toStdString(), "gray", 90, 60));
    const auto t = VEMediaHelper::getNetworkMediaInfo(shader);
    EXPECT_FALSE(t->isImage() || t->isAudio() || t->isVideo());
    EXPECT_EQ(t->cover(), net + "/transition/t1/thumb.jpeg");
    EXPECT_EQ(t->mediaLeftTime(), 0.0);
    EXPECT_EQ(t->mediaRightTime(), 5.0);
    EXPECT_EQ(t->mediaTotalTime(), 5.0);
    EXPECT_EQ(t->width(), 90);
    EXPECT_EQ(t->height(), 60);

    // Without a thumbnail: the times, no size.
    const QString bare = net + "/transition/t2/t2.frag";
    ASSERT_TRUE(QDir().mkpath(net + "/transition/t2"));
    ASSERT_TRUE(zvtest::writeBytes(bare.toStdString(), "void main(){}"));
    const auto b = VEMediaHelper::getNetworkMediaInfo(bare);
    EXPECT_EQ(b->mediaTotalTime(), 5.0);
    EXPECT_EQ(b->width(), 0);
    EXPECT_EQ(b->volume(), 100);
}

TEST_F(Probe, SnapshotsScaleDownToTheHeightOnly) {
    struct Case {
        const char* name;
        QSizeF size;
        double height;
        QSize expected;
    };
    // The width follows the height and is cut to a whole number: 1920 * 300 / 1080 = 533.3 gives
    // 533, and 1920 * 100 / 1080 = 177.8 gives 177. The clip of height 240 is below 300 and is not
    // enlarged.
    const Case cases[] = {
        {"hd.mp4", {1920, 1080}, 300, {533, 300}},
        {"clip.mp4", {320, 240}, 300, {320, 240}},
        {"hd.mp4", {1920, 1080}, 1080, {1920, 1080}},
        {"hd.mp4", {1920, 1080}, 100, {177, 100}},
    };
    for (const Case& c : cases) {
        const QImage image = VEMediaHelper::firstFrameOfMedia(q(file(c.name)), c.size, c.height);
        EXPECT_EQ(image.size(), c.expected) << c.name << " at " << c.height;
        if (!image.isNull()) {
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_EQ(centre.alpha(), 255);
            EXPECT_GT(centre.green() + centre.blue(), 150) << c.name;
        }
    }
    EXPECT_TRUE(VEMediaHelper::firstFrameOfMedia(q(file("notes.mp4")), {320, 240}, 300).isNull());
    EXPECT_TRUE(VEMediaHelper::firstFrameOfMedia(q(file("clip.mp4")), {0, 0}, 300).isNull());
}

TEST_F(Probe, SnapshotTakesTheFrameAtTheAskedTime) {
    // Frame n of the indexed clip is a grey of luma 8n; at 25 fps, 0.4 s is frame 10.
    const QImage frame = VEMediaHelper::snapshotFrameOfMedia(q(file("indexed.mp4")), 400000, {320, 240}, 240);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    // Frame 10 has 8 * 10 = 80. Its neighbours have 72 and 88, so a tolerance of 6 tells them
    // apart.
    EXPECT_NEAR(qGray(frame.pixel(160, 120)), 80, 6);
    const QImage first = VEMediaHelper::firstFrameOfMedia(q(file("indexed.mp4")), {320, 240}, 240);
    ASSERT_FALSE(first.isNull());
    EXPECT_LT(qGray(first.pixel(160, 120)), 12);
}

TEST(ProbePng, BgraBufferBecomesAPngOfTheSameColours) {
    // Two pixels: opaque blue and half-transparent red, as B, G, R, A bytes.
    std::vector<uint8_t> buffer = {255, 0, 0, 255, 0, 0, 255, 128};
    // Reads 2 * 1 * 4 = 8 bytes and works in the caller's buffer, so its contents are changed
    // afterwards.
    const QByteArray png = VEMediaHelper::BGRASaveImgFile(2, 1, buffer.data());
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255, 255));
    // Red stays 255 at alpha 128, so colours are not multiplied by alpha on the way.
    EXPECT_EQ(image.pixelColor(1, 0).red(), 255);
    EXPECT_EQ(image.pixelColor(1, 0).alpha(), 128);
    EXPECT_EQ(buffer[0], 0); // swapped in place to R, G, B, A
    EXPECT_EQ(buffer[2], 255);
    EXPECT_TRUE(VEMediaHelper::BGRASaveImgFile(0, 1, buffer.data()).isEmpty());
}
