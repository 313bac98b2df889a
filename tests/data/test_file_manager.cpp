/*
 * Checks how the file manager makes folders, reads and writes JSON, deletes by extension,
 * recognises and shrinks pictures, and searches for media files. Most tests build their own
 * manager on a temporary folder; the first uses the shared instance, whose cache location is
 * redirected through an environment variable before any test runs. The bookmark store is shared by
 * the whole process, so tests that look at it first clear an entry, use a fresh path or compare
 * with an earlier count. Results are checked on disk as well as through return values.
 */
#include "data/EMBookmark.h"
#include "data/ZVFileManager.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using zv::json::Json;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// True only if every byte was accepted. The folder must already exist, as it is not made here.
bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives 0 when the file cannot be examined. A replaced file has a different inode from the one it
// replaces, which is how a rename is told from writing in place.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

// The shared instance must see the test's cache folder before anything else asks for it.
class CacheHome : public ::testing::Environment {
public:
    void SetUp() override { qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.path())); }
    zvtest::TempDir dir;
};
// Registered while globals are initialised, so SetUp runs ahead of the first test. The test
// framework owns and deletes the object; this pointer is kept only so that tests can read the
// folder's path.
CacheHome* const cacheHome = static_cast<CacheHome*>(::testing::AddGlobalTestEnvironment(new CacheHome));

} // namespace

TEST(FileManager, SharedInstanceMakesTheCacheTreeOnFirstUse) {
    const QString root = q(cacheHome->dir.path()) + "/zvedit";
    ZVFileManager& m = ZVFileManager::sharedManager();
    EXPECT_EQ(m.cachesMainPath(), root);
    const QStringList folders = {
        "Draft",           "Recently",    "ProjectConver",         "SubtitleStyle",
        "SubtitlesImage",  "NetMaterial", "NetMaterial/local",     "FreezeFrame",
        "ReverseTmpDir",   "TextToAudio", "TextToAudio/TempAudio", "TextToAudio/BackgroundMusic",
        "AudioToTextPath", "Record"};
    for (const QString& f : folders) {
        EXPECT_TRUE(QFileInfo(root + "/" + f).isDir()) << f.toStdString();
    }
    // Three of the fourteen folders above lie inside another one, which leaves 11 at the top
    // level. An extra folder would fail here.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 11);
    EXPECT_EQ(m.draftPath(), root + "/Draft");
    EXPECT_EQ(m.audioBGImagePath(), root + "/NetMaterial/local/audioBackground.jpg");
    EXPECT_EQ(m.ttsBGMusicDirectory(), root + "/TextToAudio/BackgroundMusic");
    EXPECT_EQ(m.ttsLocalMusicPath(), root + "/TextToAudio/LocalMusic.json");
    EXPECT_EQ(m.recordOutputDirectory(), root + "/Record");
    // The two file paths are only names at this point: making the tree creates folders but neither
    // of these files.
    EXPECT_FALSE(QFileInfo::exists(m.ttsLocalMusicPath()));
    EXPECT_FALSE(QFileInfo::exists(m.audioBGImagePath()));
    EXPECT_EQ(&ZVFileManager::sharedManager(), &m);
}

TEST(FileManager, CreateDirectoryBookmarksExistingFoldersAndLeavesFilesAlone) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    const QString existing = q(t.path()) + "/existing";
    ASSERT_TRUE(QDir().mkpath(existing));
    // The bookmark store outlives a single test, so the entry is removed first. Whatever is found
    // afterwards was put there by createDirectoryAtPath.
    EMBookmark::defaultShareBookmark().removeFileBookmarkInfoWithFilePath(existing);
    EXPECT_TRUE(m.createDirectoryAtPath(existing));
    EXPECT_FALSE(EMBookmark::defaultShareBookmark().resolvedPathForFilePath(existing).isEmpty());

    const QString file = q(t.path()) + "/plain";
    ASSERT_TRUE(writeText(file, "keep"));
    // A plain file in the way makes the call fail and keeps its content.
    EXPECT_FALSE(m.createDirectoryAtPath(file));
    EXPECT_EQ(readText(file), "keep");

    // Missing parents are made as well.
    EXPECT_TRUE(m.createDirectoryAtPath(q(t.path()) + "/a/b/c"));
    EXPECT_TRUE(QFileInfo(q(t.path()) + "/a/b/c").isDir());
    EXPECT_FALSE(m.createDirectoryAtPath(""));
}

TEST(FileManager, JsonReadersAlwaysGiveAContainerOfTheirKind) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        // Whether the object reader, and below it the array reader, is expected to hand back an
        // empty container for this text.
        bool objectIsEmpty;
        bool arrayIsEmpty;
    };
    const Case cases[] = {
        {"missing", nullptr, true, true},   {"array", "[1,2]", true, false},       {"number", "42", true, true},
        {"invalid", "{\"a\":", true, true}, {"object", "{\"a\": 1}", false, true}, {"string", "\"x\"", true, true},
    };
    for (const Case& c : cases) {
        const QString path = q(t.file(c.name));
        // Each reading on a fresh copy: a file that is not of the kind read is set aside.
        const auto read = [&](bool object, QString* problem) {
            // A copy set aside by the previous reading would otherwise satisfy the check for the
            // ".bad" file below.
            QFile::remove(path + ".bad");
            if (c.text) {
                EXPECT_TRUE(writeText(path, c.text));
            }
            return object ? m.readDictionaryFromJsonFile(path, problem) : m.readArrayFromJsonFile(path, problem);
        };
        QString objectProblem, arrayProblem;
        const Json object = read(true, &objectProblem);
        // The array reading comes second on purpose: the ".bad" check at the end of the loop sees
        // only what this reading left behind.
        const Json array = read(false, &arrayProblem);
        EXPECT_TRUE(object.is_object()) << c.name;
        EXPECT_TRUE(array.is_array()) << c.name;
        EXPECT_EQ(object.empty(), c.objectIsEmpty) << c.name;
        EXPECT_EQ(array.empty(), c.arrayIsEmpty) << c.name;
        // Only a file that is there and of the other kind (or no JSON) is a problem, kept aside.
        EXPECT_EQ(objectProblem.isEmpty(), !c.text || !c.objectIsEmpty) << c.name;
        // For the text "[1,2]" the object reader reports a problem and the array reader does not;
        // for {"a": 1} it is the other way round. A missing file is no problem for either.
        EXPECT_EQ(arrayProblem.isEmpty(), !c.text || !c.arrayIsEmpty) << c.name;
        EXPECT_EQ(QFileInfo::exists(path + ".bad"), c.text && c.arrayIsEmpty) << c.name;
    }
    // The array reading in the loop moved this file aside, so it is written again. The file
    // "array" is still in place, because its last reading matched its kind.
    ASSERT_TRUE(writeText(q(t.file("object")), "{\"a\": 1}"));
    EXPECT_EQ(m.readDictionaryFromJsonFile(q(t.file("object")))["a"], 1);
    EXPECT_EQ(m.readArrayFromJsonFile(q(t.file("array"))).size(), 2u);
}

TEST(FileManager, JsonWritesReplaceTheWholeFileThroughARename) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    const QString path = q(t.file("list.json"));
    EXPECT_FALSE(m.saveJsonData(Json{{"a", 1}}, ""));
    // A null value is refused just like an empty path, and no file appears.
    EXPECT_FALSE(m.saveJsonData(Json(), path));
    EXPECT_FALSE(QFileInfo::exists(path));

    // The long content goes first: if the short one were written over it in place, the leftover
    // tail would make the file unreadable as JSON.
    Json big = Json::object();
    for (int i = 0; i < 50; ++i) {
        big["key" + std::to_string(i)] = std::string(40, 'x');
    }
    ASSERT_TRUE(m.saveJsonData(big, path));
    const ino_t before = inodeOf(path);
    ASSERT_TRUE(m.saveJsonData(Json{{"short", true}}, path));
    const auto reread = zv::json::parse(readText(path).toStdString());
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(*reread, (Json{{"short", true}}));
    // A new file renamed over the old one: a crash mid-write cannot leave half a catalogue.
    EXPECT_NE(inodeOf(path), before);
    // The temporary file used for the rename must not stay behind either.
    EXPECT_EQ(QDir(q(t.path())).entryList(QDir::Files), QStringList{"list.json"});

    // A folder that does not exist is not made by the plain writer.
    EXPECT_FALSE(m.saveJsonData(Json{{"a", 1}}, q(t.path()) + "/nofolder/x.json"));

    // The folder form makes the folder, but keeps the name inside it.
    const QString folder = q(t.path()) + "/made";
    EXPECT_TRUE(m.saveJsonData(Json::array({1, 2}), "x.json", folder));
    EXPECT_EQ(m.readArrayFromJsonFile(folder + "/x.json").size(), 2u);
    // Names that climb out of the folder, are absolute, contain a backslash or are empty are
    // refused, so the file can land only directly inside the folder.
    for (const char* bad : {"../escape.json", "/abs.json", "..", "a\\b.json", ""}) {
        EXPECT_FALSE(m.saveJsonData(Json{{"a", 1}}, bad, folder)) << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(q(t.path()) + "/escape.json"));
}

TEST(FileManager, RemoveFileWithTypeTakesWholeExtensionsInAnyCaseAtTopLevelOnly) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    const QString dir = q(t.path()) + "/drafts";
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.zvp"));
    ASSERT_TRUE(QDir().mkpath(dir + "/sub"));
    for (const char* name : {"a.zvp", "b.ZVP", "c.Zvp", "keep.zvp.bak", "keep.txt", "zvp", "sub/inner.zvp"}) {
        ASSERT_TRUE(writeText(dir + "/" + name, "x"));
    }
    // The type may be given with a leading dot and in capitals; both are evened out before
    // comparing.
    EXPECT_TRUE(m.removeFileWithType(".ZVP", dir));
    QStringList left;
    for (const char* name : {"a.zvp", "b.ZVP", "c.Zvp", "keep.zvp.bak", "keep.txt", "zvp", "sub/inner.zvp"}) {
        if (QFileInfo::exists(dir + "/" + name)) {
            left << name;
        }
    }
    // A name without a dot is its own extension.
    EXPECT_EQ(left, (QStringList{"keep.zvp.bak", "keep.txt", "sub/inner.zvp"}));
    // A folder is kept even when its name carries the extension.
    EXPECT_TRUE(QFileInfo(dir + "/folder.zvp").isDir());
    EXPECT_FALSE(m.removeFileWithType("zvp", q(t.path()) + "/missing"));
    // The second argument has to be a folder; a file there counts as a failure, not as nothing to
    // do.
    EXPECT_FALSE(m.removeFileWithType("zvp", dir + "/keep.txt"));
}

TEST(FileManager, TypeForImageDataSniffsTheFirstBytes) {
    struct Case {
        QByteArray data;
        const char* kind;
    };
    // Lengths are passed wherever the data holds zero bytes, since a plain C string would end at
    // the first of them. In the 11-byte case WEBP starts at byte 7 instead of 8, so it must not
    // count.
    const Case cases[] = {
        {QByteArray("GIF89a"), "gif"},
        {QByteArray("II*\0", 4), "tiff"},
        {QByteArray("MM\0*", 4), "tiff"},
        {QByteArray("\x89PNG", 4), "png"},
        {QByteArray("\xFF\xD8\xFF", 3), "jpeg"},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), ""},
        {QByteArray("RIFF\0\0\0WEBP", 11), ""},
        {QByteArray("BM"), ""},
        {QByteArray(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVFileManager::typeForImageData(c.data), QString(c.kind)) << c.data.toHex().toStdString();
    }
}

TEST(FileManager, CompressOriginalImageMakesTheLongerSide100) {
    struct Case {
        int w, h, outW, outH;
    };
    // The longer side becomes 100 and the other follows in proportion: 20x150 gives 20 * 100 / 150
    // = 13.3, cut to 13. Sizes below 100 stay as they are and are not enlarged.
    const Case cases[] = {{99, 99, 99, 99},   {400, 200, 100, 50},  {200, 400, 50, 100},
                          {100, 20, 100, 20}, {300, 300, 100, 100}, {20, 150, 13, 100}};
    for (const Case& c : cases) {
        QImage in(c.w, c.h, QImage::Format_RGB32);
        in.fill(Qt::blue);
        const QImage out = ZVFileManager::compressOriginalImage(in);
        EXPECT_EQ(out.size(), QSize(c.outW, c.outH)) << c.w << "x" << c.h;
        EXPECT_EQ(QColor(out.pixel(out.width() / 2, out.height() / 2)), QColor(Qt::blue));
    }
    QImage small(99, 99, QImage::Format_RGB32);
    small.fill(Qt::red);
    // Copies of a QImage share a cache key until one is changed, so equal keys show that nothing
    // was redrawn.
    EXPECT_EQ(ZVFileManager::compressOriginalImage(small).cacheKey(), small.cacheKey()); // the picture itself
}

TEST(FileManager, JpegThumbnailsAreWrittenWhole) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(0, 200, 0));
    const QByteArray jpeg = ZVFileManager::imageToJpegData(picture);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(ZVFileManager::typeForImageData(jpeg), "jpeg");
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(decoded.size(), picture.size());
    // JPEG is lossy, so the green value may drift from 200 by up to 40.
    EXPECT_NEAR(qGreen(decoded.pixel(32, 24)), 200, 40);
    EXPECT_TRUE(ZVFileManager::imageToJpegData(QImage()).isEmpty());

    const QString dir = q(t.path()) + "/freeze";
    // The folder does not exist yet, so saving has to make it, and ".jpg" is added to the name. A
    // null picture gives an empty path and leaves no file.
    const QString path = m.saveThumbImage(picture, dir, "still");
    EXPECT_EQ(path, dir + "/still.jpg");
    EXPECT_EQ(QImage(path).size(), picture.size());
    EXPECT_EQ(m.saveThumbImage(QImage(), dir, "none"), "");
    EXPECT_FALSE(QFileInfo::exists(dir + "/none.jpg"));
}

TEST(FileManager, FindFilesGoesDeepTakesWholeExtensionsAndSurvivesLinkLoops) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    const QString root = q(t.path()) + "/drop";
    ASSERT_TRUE(QDir().mkpath(root + "/sub/a/b/c/d"));
    // Extensions that occur only inside a list entry (mp ⊂ mp4, od ⊂ mod, so ⊂ json) do not count.
    for (const char* name : {"a.MP4", "b.txt", "c", "d.m", "x.mp", "y.od", "z.json", "w.so", "sub/e.wav",
                             "sub/a/b/c/d/f.Mkv", "sub/a/b/.hidden.mov"}) {
        ASSERT_TRUE(writeText(root + "/" + name, "x"));
    }
    // A loop back to the top and a link to a folder outside: neither is followed.
    ASSERT_TRUE(QFile::link(root, root + "/sub/a/loop"));
    const QString outside = q(t.path()) + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeText(outside + "/o.mp4", "x"));
    ASSERT_TRUE(QFile::link(outside, root + "/sub/linked"));

    // The search is expected to enter hidden names and deep folders, and to compare extensions in
    // any case.
    const QStringList found = m.findFilesInPath(root);
    const QSet<QString> expected = {root + "/a.MP4", root + "/sub/e.wav", root + "/sub/a/b/c/d/f.Mkv",
                                    root + "/sub/a/b/.hidden.mov"};
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), expected);
    // Sets hide duplicates, so the count is compared too; a file reached twice would fail here.
    EXPECT_EQ(found.size(), expected.size());
    // Finding a file also bookmarks it, without a separate call.
    EXPECT_FALSE(EMBookmark::defaultShareBookmark().resolvedPathForFilePath(root + "/a.MP4").isEmpty());

    // The chosen path may itself be a link; several paths keep their order.
    const QStringList several = m.findFilesInDirectorys({root + "/sub/linked", root + "/a.MP4", root + "/nothing"});
    EXPECT_EQ(several, (QStringList{root + "/sub/linked/o.mp4", root + "/a.MP4"}));
    EXPECT_TRUE(m.findFilesInPath(root + "/b.txt").isEmpty());
}

// The import dialog's search bookmarks every file: the settings file is written once per search.
TEST(FileManager, FindingManyFilesWritesTheSettingsOnce) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    const QString root = q(t.path()) + "/many";
    ASSERT_TRUE(QDir().mkpath(root));
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(writeText(root + QStringLiteral("/clip%1.mp4").arg(i), "x"));
    }
    zv::UserDefaults& settings = EMBookmark::defaultShareBookmark().defaults();
    // Changes still pending from earlier tests are written out first, so they are not counted as
    // part of this search.
    settings.synchronize();
    const int before = settings.writeCount();
    EXPECT_EQ(m.findFilesInDirectorys({root}).size(), 300);
    // Forces out whatever the search left pending. One write for 300 bookmarks shows that they are
    // saved together and not one by one.
    settings.synchronize();
    EXPECT_EQ(settings.writeCount(), before + 1);
    // The last clip has to be bookmarked as well, so the single write is not gained by dropping
    // entries.
    EXPECT_FALSE(EMBookmark::defaultShareBookmark().resolvedPathForFilePath(root + "/clip299.mp4").isEmpty());
}

TEST(FileManager, ReversedVideoExistsWhenAnythingIsThere) {
    zvtest::TempDir t;
    ZVFileManager m(q(t.path()) + "/cache");
    EXPECT_FALSE(m.isExistRunBackwardVideo(q(t.file("r.mp4"))));
    // One letter is no video, yet it counts: only the presence of something at the path is tested,
    // never its content, and a folder will do too.
    ASSERT_TRUE(writeText(q(t.file("r.mp4")), "x"));
    EXPECT_TRUE(m.isExistRunBackwardVideo(q(t.file("r.mp4"))));
    EXPECT_TRUE(m.isExistRunBackwardVideo(q(t.path())));
}
