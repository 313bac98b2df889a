/*
 * Runs the material cache against a temporary folder and checks which files it writes, which it
 * finds and which names it refuses. Below the net material path lies a folder per category, with
 * its catalogue and update-time files, and in it a folder per item, with thumbnail, package and
 * unpacked files. The look-ups work back from a material's path to its item folder, its thumbnail
 * or the address in the catalogue. Thumbnails for media from elsewhere on disk go to the local
 * folder, under a hash of their path. Each test has its own folder and manager, so the tests share
 * no state.
 */
#include "data/MaterialItemModel.h"
#include "data/ZVFileManager.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using zv::json::Json;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Makes missing parent folders and replaces an existing file. Returns true when the full text was
// accepted, so callers put it in ASSERT_TRUE and stop before checking files that are not there.
bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QByteArray pngBytes(const QColor& color, int w = 8, int h = 8) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the file's inode number, or 0 when stat fails. Comparing two readings tells a file left in
// place from one replaced by a new file at the same path.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

class MaterialCache : public ::testing::Test {
protected:
    // Must stay declared before m: members are initialised in this order, and m takes its root
    // from tmp.path().
    zvtest::TempDir tmp;
    // The root repeats an item name and holds the word "effect", which string surgery on paths would trip over.
    ZVFileManager m{q(tmp.path()) + "/cat/effects/cache"};
    QString net() const { return m.netMaterialPath(); }
};

} // namespace

TEST_F(MaterialCache, CataloguesAndUpdateTimesLiveInTheirCategoryFolder) {
    const Json list = {{"data", Json::array({{{"id", 7}, {"name", "a"}}})}};
    EXPECT_TRUE(m.saveMaterialCategory("music", list, "SaveList_12.json"));
    EXPECT_TRUE(QFileInfo(net() + "/music/SaveList_12.json").isFile());
    EXPECT_EQ(m.readCategoryItems("music", "SaveList_12.json"), list);
    EXPECT_TRUE(m.readCategoryItems("music", "SaveList_99.json").empty());

    EXPECT_TRUE(m.saveCategoryUpdateTime("music", Json{{"12", "1700000000"}}));
    EXPECT_TRUE(QFileInfo(net() + "/music/category_updatetime.json").isFile());
    EXPECT_EQ(m.readCategoryUpdateTime("music")["12"], "1700000000");

    // Names from the server never lead out of the cache.
    for (const auto& [category, file] : std::vector<std::pair<QString, QString>>{
             {"..", "x.json"}, {"../..", "x.json"}, {"music", "../x.json"}, {"/tmp", "x.json"}, {"a/b", "x.json"}}) {
        // The category must be a single folder name: even a/b, which would stay inside the cache,
        // is refused.
        EXPECT_FALSE(m.saveMaterialCategory(category, list, file)) << category.toStdString();
        EXPECT_TRUE(m.readCategoryItems(category, file).empty());
    }
    EXPECT_FALSE(QFileInfo::exists(m.cachesMainPath() + "/x.json"));
    EXPECT_FALSE(QFileInfo::exists(net() + "/x.json"));
}

TEST_F(MaterialCache, ItemThumbnailsAndUpdateTimes) {
    // Before a thumbnail exists the answer is its path without a suffix, not an empty text; once
    // saved, the suffix is part of the answer.
    EXPECT_EQ(m.readMaterialItemImage("i1", "sticker"), net() + "/sticker/i1/thumb");
    EXPECT_TRUE(m.saveMaterialItemImageData("i1", "sticker", pngBytes(Qt::red)));
    EXPECT_EQ(m.readMaterialItemImage("i1", "sticker"), net() + "/sticker/i1/thumb.png");
    EXPECT_EQ(QImage(net() + "/sticker/i1/thumb.png").pixelColor(1, 1), QColor(Qt::red));
    EXPECT_FALSE(m.saveMaterialItemImageData("i2", "sticker", QByteArray()));
    // As an item name, .. would turn sticker/../thumb.png into a file right below the net path.
    EXPECT_FALSE(m.saveMaterialItemImageData("..", "sticker", pngBytes(Qt::red)));
    EXPECT_FALSE(QFileInfo::exists(net() + "/thumb.png"));

    EXPECT_EQ(m.readMaterialItem("i1", "sticker"), std::nullopt);
    // The clock is read on both sides of the call, so the check holds even if a second passes in
    // between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_TRUE(m.saveMaterialItemUpdateTime("i1", "sticker"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const std::optional<QString> stored = m.readMaterialItem("i1", "sticker");
    ASSERT_TRUE(stored.has_value());
    bool isNumber = false;
    const qint64 value = stored->toLongLong(&isNumber);
    EXPECT_TRUE(isNumber) << stored->toStdString();
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
    EXPECT_TRUE(m.saveMaterialItemUpdateTime("i1", "sticker", QString("2024-01-02")));
    EXPECT_EQ(m.readMaterialItem("i1", "sticker"), QString("2024-01-02"));
    // A file without the member gives no value, not an empty text.
    ASSERT_TRUE(writeText(net() + "/sticker/i3/updatetime.json", "{\"other\": 1}"));
    EXPECT_EQ(m.readMaterialItem("i3", "sticker"), std::nullopt);
}

TEST_F(MaterialCache, UsableItemsAndTheFileToUseFollowKindAndSuffixOrder) {
    struct Case {
        const char* item;
        std::vector<const char*> files; // relative to the item folder
        bool usable;
        int kind;
        const char* chosen; // "" for none
    };
    // The kind sets which suffixes count and in what order. trans and trans2 hold the same files,
    // yet kind 7 finds trans.jpeg and kind 8 finds nothing. In shader the .frag file wins over
    // grey.jpeg, and in backdrop b.MOV wins over b.png although its suffix is in capitals. A thumb
    // file is passed over even when its suffix fits, as with thumb.jpeg in trans.
    const Case cases[] = {
        {"onlythumb", {"thumb.png"}, false, 10, ""},
        {"withsound", {"thumb.png", "a.mp3"}, true, 11, "a.mp3"},
        {"trans", {"thumb.jpeg", "trans.jpeg"}, true, 7, "trans.jpeg"},
        {"trans2", {"thumb.jpeg", "trans.jpeg"}, true, 8, ""},
        {"shader", {"trans/grey.jpeg", "trans/wipe.frag"}, true, 7, "trans/wipe.frag"},
        {"backdrop", {"backdrop/b.png", "backdrop/b.MOV"}, true, 2, "backdrop/b.MOV"},
        {"local", {"v.mp4"}, true, 0, ""},
        {"effect1", {"effect1/config.json", "effect1/readme.txt"}, true, 6, "effect1/config.json"},
        // A package named after its video is not the video; nor is a settings file that only ends like one.
        {"clip.mp4", {"clip.mp4.zip", "myconfig.json.txt"}, false, 1, ""},
        {"nothing", {"notes.txt"}, false, 9, ""},
        // What a download or an unpack is still writing, or a killed one left, is not the item yet.
        {"downloading", {"thumb.png", ".zvedit-tmp-4242-abcdef-a.mp3.zvpart.mp3"}, false, 11, ""},
        {"unpacking", {".zvedit-tmp-4242-abcdef-effect.zvpart/config.json"}, false, 6, ""},
        {"halfway", {"done/config.json", "done/.zvedit-tmp-4242-abcdef-b.mp4.zvpart.mp4"}, true, 1, ""},
    };
    for (const Case& c : cases) {
        for (const char* f : c.files) {
            ASSERT_TRUE(writeText(net() + "/cat1/" + c.item + "/" + f, "x"));
        }
        EXPECT_EQ(m.isExistMaterialItem(c.item, "cat1"), c.usable) << c.item;
        const QString expected = *c.chosen ? net() + "/cat1/" + c.item + "/" + c.chosen : QString();
        EXPECT_EQ(m.getMaterialItemFilePath(c.item, "cat1", c.kind), expected) << c.item;
    }
    EXPECT_FALSE(m.isExistMaterialItem("missing", "cat1"));
    EXPECT_EQ(m.getMaterialItemFilePath("missing", "cat1", 1), "");
}

TEST_F(MaterialCache, StaleItemsLoseTheirPackageOnly) {
    const QString item = net() + "/overlay/ov";
    ASSERT_TRUE(writeText(item + "/ov.zip", "zip"));
    ASSERT_TRUE(m.saveMaterialItemImageData("ov", "overlay", pngBytes(Qt::green)));
    // Without the unpacked folder nothing goes, not even the package.
    EXPECT_FALSE(m.removeMaterialItem("ov", "overlay"));
    EXPECT_TRUE(QFileInfo::exists(item + "/ov.zip"));

    ASSERT_TRUE(writeText(item + "/ov/deep/a.png", "x"));
    ASSERT_TRUE(m.saveMaterialItemUpdateTime("ov", "overlay", QString("1")));
    // Removes ov/ov with its nested content and ov.zip, but leaves the thumbnail and the update
    // time beside them.
    EXPECT_TRUE(m.removeMaterialItem("ov", "overlay"));
    EXPECT_FALSE(QFileInfo::exists(item + "/ov"));
    EXPECT_FALSE(QFileInfo::exists(item + "/ov.zip"));
    EXPECT_TRUE(QFileInfo::exists(item + "/thumb.png"));
    EXPECT_TRUE(QFileInfo::exists(item + "/updatetime.json"));

    // An unpacked "folder" that is a link to elsewhere is not emptied through the link.
    const QString elsewhere = q(tmp.path()) + "/elsewhere";
    ASSERT_TRUE(writeText(elsewhere + "/precious.txt", "x"));
    ASSERT_TRUE(QDir().mkpath(net() + "/overlay/ln"));
    // The link sits where the unpacked folder of item ln is expected, so following it would delete
    // precious.txt.
    ASSERT_TRUE(QFile::link(elsewhere, net() + "/overlay/ln/ln"));
    EXPECT_FALSE(m.removeMaterialItem("ln", "overlay"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/precious.txt"));
    EXPECT_FALSE(m.removeMaterialItem("..", "overlay"));
    EXPECT_FALSE(m.removeMaterialItem("ov", ".."));
    EXPECT_TRUE(QFileInfo(net()).isDir());
}

TEST_F(MaterialCache, ThumbnailOfADownloadedMaterial) {
    // Transitions keep their file in the item folder.
    ASSERT_TRUE(writeText(net() + "/transition/t1/t1.frag", "x"));
    ASSERT_TRUE(writeText(net() + "/transition/t1/thumb.jpeg", "x"));
    EXPECT_EQ(m.readThumbImageOfMaterial(net() + "/transition/t1/t1.frag"), net() + "/transition/t1/thumb.jpeg");
    // Effects unpack one level deeper than their thumbnail.
    ASSERT_TRUE(writeText(net() + "/effect/e1/e1/config.json", "x"));
    ASSERT_TRUE(writeText(net() + "/effect/e1/thumb.png", "x"));
    EXPECT_EQ(m.readThumbImageOfMaterial(net() + "/effect/e1/e1/config.json"), net() + "/effect/e1/thumb.png");
    // A thumbnail that does not exist yet, and one nested in a subfolder, give "thumb" itself.
    ASSERT_TRUE(writeText(net() + "/sticker/s1/inner/thumb.png", "x"));
    // s1.webm is not written here, so the answer rests on its path and on the item folder, where
    // no thumb file lies; the one in inner does not count.
    EXPECT_EQ(m.readThumbImageOfMaterial(net() + "/sticker/s1/s1.webm"), net() + "/sticker/s1/thumb");
}

TEST_F(MaterialCache, PackageLookUpsForMissingMaterials) {
    const QString stickers = net() + "/cat";
    // The first cat has no address and must be passed over for the second. dog has no package, so
    // its file address is used instead; the second cat has both, and the package comes first.
    const Json catalogue = {
        {"data", Json::array({
                     {{"name", "cat"}, {"file", ""}, {"file_package", ""}},
                     {{"name", "dog"}, {"file", "http://x/dog.png"}, {"file_package", ""}},
                     {{"name", "cat"}, {"file", "http://x/cat.webm"}, {"file_package", "http://x/cat.zip"}},
                 })}};
    ASSERT_TRUE(m.saveMaterialCategory("cat", Json{{"data", Json::array({{{"id", 1}, {"name", "Animals"}}})}},
                                       "category.json"));
    ASSERT_TRUE(m.saveCategoryUpdateTime("cat", Json{{"1", "5"}}));
    ASSERT_TRUE(m.saveMaterialCategory("cat", catalogue, "SaveList_1.json"));

    EXPECT_EQ(m.findPackagePathFromFile(stickers + "/SaveList_1.json", "cat"), "http://x/cat.zip");
    EXPECT_EQ(m.findPackagePathFromFile(stickers + "/SaveList_1.json", "dog"), "http://x/dog.png");
    EXPECT_EQ(m.findPackagePathFromFile(stickers + "/SaveList_1.json", "cow"), "");
    EXPECT_EQ(m.findPackagePathFromFile(stickers + "/category.json", "cat"), "");

    // The unpacked file is missing; the item and category share a name that also occurs in the cache root.
    const QString missing = stickers + "/cat/cat/cat.webm";
    // No catalogue is named in the call, so the manager has to work out category, item and
    // SaveList file from the path. Here the path below the net folder is cat/cat/cat/cat.webm:
    // category, item, unpacked folder, file.
    EXPECT_EQ(m.findFilePackagePath(missing, true), "http://x/cat.zip");
    EXPECT_EQ(m.findFilePackagePath(stickers + "/dog/dog.png", true), "http://x/dog.png");
    EXPECT_EQ(m.findFilePackagePath(stickers + "/cow/cow/cow.png", true), "");
    EXPECT_EQ(m.findFilePackagePath("cat.webm", true), "");

    ASSERT_TRUE(writeText(missing, "x"));
    EXPECT_EQ(m.findFilePackagePath(missing, true), missing);
    // With true an existing file answers with its own path; with false the file is not considered
    // and the catalogue's address comes back.
    EXPECT_EQ(m.findFilePackagePath(missing, false), "http://x/cat.zip");
}

TEST_F(MaterialCache, MusicIsFoundByTheDigestOfItsAddress) {
    const QString address = "https://music.example/a/song.mp3";
    // The key is the middle half of the MD5 digest in hex: digits 8 to 23 of 32, counted from 0.
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex()).mid(8, 16);
    // The query is cut off before hashing, so a new version number in the address leads to the
    // same cached file.
    EXPECT_EQ(ZVFileManager::musicCacheKeyForAddress(address + "?v=12"), key);
    EXPECT_EQ(ZVFileManager::musicCacheKeyForAddress(address), key);

    const Json catalogue = {{"data", Json::array({{{"name", "Other"}, {"file", "https://music.example/b.mp3"}},
                                                  {{"name", "Song"}, {"file", (address + "?v=12").toStdString()}}})}};
    ASSERT_TRUE(m.saveMaterialCategory("cloud_music", catalogue, "SaveList_3.json"));
    const QString path = net() + "/cloud_music/" + key + ".mp3";
    EXPECT_EQ(m.findMusicNameFromFile(net() + "/cloud_music/SaveList_3.json", key + ".mp3"), "Song");
    EXPECT_EQ(m.findMusicNameWithPath(path), "Song");
    // The address comes back with its query, as the catalogue has it, although the key was made
    // without it.
    EXPECT_EQ(m.findMuiscPackagePath(path), address + "?v=12");
    EXPECT_EQ(m.findMusicNameWithPath(net() + "/cloud_music/0123456789abcdef.mp3"), "");
    EXPECT_EQ(m.findMuiscPackagePath("song.mp3"), "");

    ASSERT_TRUE(writeText(path, "x"));
    // Once the file is there, both look-ups return the path itself, the name look-up included.
    EXPECT_EQ(m.findMusicNameWithPath(path), path);
    EXPECT_EQ(m.findMuiscPackagePath(path), path);
}

TEST_F(MaterialCache, LocalIndexFiles) {
    EXPECT_TRUE(m.readLocalMaterial().empty());
    const Json index = {{"data", Json::array({{{"filePath", "/v/a.mp4"}}})}};
    EXPECT_TRUE(m.saveLocalMaterial(index));
    EXPECT_TRUE(QFileInfo(net() + "/local/category.json").isFile());
    EXPECT_EQ(m.readLocalMaterial(), index);
    EXPECT_TRUE(m.saveTempLocalMaterial(Json{{"n", 1}}));
    EXPECT_TRUE(QFileInfo(net() + "/local/tempCategory.json").isFile());
    EXPECT_EQ(m.readTempLocalMaterial()["n"], 1);
    EXPECT_EQ(m.readLocalMaterial(), index);
}

TEST_F(MaterialCache, PictureThumbnailsAreMadeOnceOrThePictureServesItself) {
    const QString picture = q(tmp.file("photo.png"));
    ASSERT_TRUE(zvtest::makeColorImage(picture.toStdString(), "blue", 400, 200));
    const QString hash = ZVFileManager::localPathHash(picture);
    EXPECT_EQ(hash, ZVFileManager::localPathHash(picture));
    EXPECT_NE(hash, ZVFileManager::localPathHash(picture + "x"));
    bool isNumber = false;
    // The hash is decimal text that fits 64 bits, which also makes it usable as a folder name
    // below.
    hash.toULongLong(&isNumber);
    EXPECT_TRUE(isNumber);

    // Without a kind the call looks for an existing thumbnail and makes none.
    EXPECT_EQ(m.readThumbFromLocal(picture), "");
    const QString thumb = m.readThumbFromLocal(picture, ZVFileManager::LocalThumbPicture);
    EXPECT_EQ(thumb, net() + "/local/" + hash + "/thumb.jpg");
    const QImage image(thumb);
    // The longer side is brought down to 100: 400 x 200 becomes 100 x 50.
    EXPECT_EQ(image.size(), QSize(100, 50));
    // JPEG and colour conversion shift values a little, so a bound takes the place of an exact
    // colour.
    EXPECT_GT(qBlue(image.pixel(50, 25)), 180);
    EXPECT_EQ(m.readThumbFromLocal(picture), thumb);
    const ino_t first = inodeOf(thumb);
    EXPECT_EQ(m.readThumbFromLocal(picture, ZVFileManager::LocalThumbPicture), thumb);
    EXPECT_EQ(inodeOf(thumb), first);

    // When the thumbnail folder cannot be made, the picture is its own thumbnail.
    const QString blocked = q(tmp.file("blocked.png"));
    ASSERT_TRUE(zvtest::makeColorImage(blocked.toStdString(), "red", 20, 20));
    // A plain file at the path of the thumbnail folder keeps that folder from being created.
    ASSERT_TRUE(writeText(net() + "/local/" + ZVFileManager::localPathHash(blocked), "a file"));
    EXPECT_EQ(m.readThumbFromLocal(blocked, ZVFileManager::LocalThumbPicture), blocked);
    EXPECT_EQ(m.readThumbFromLocal(blocked, 7), "");

    EXPECT_EQ(m.saveThumbImageDataToLocal(QByteArray(), picture, "jpg"), "");
    // The suffix becomes part of the file name, so one with path parts is refused, like the empty
    // data above.
    EXPECT_EQ(m.saveThumbImageDataToLocal("x", picture, "/../../x"), "");
}

TEST_F(MaterialCache, VideoThumbnailIsTheFirstFrameTurnedUpright) {
    // A landscape clip stored with a 90° display rotation shows as portrait.
    const std::string plain = tmp.file("plain.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(plain, {.color = "0x00C000", .width = 320, .height = 240, .seconds = 1}));
    const QString rotated = q(tmp.file("rotated.mp4"));
    // Copying the stream leaves the stored frames at 320 x 240; the turn exists as metadata alone,
    // and whoever reads a frame has to apply it.
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated.toStdString()}));

    const QString thumb = m.readThumbFromLocal(rotated, ZVFileManager::LocalThumbVideo);
    ASSERT_FALSE(thumb.isEmpty());
    const QImage image(thumb);
    // Turned, the frame is 240 x 320; scaled to 100 high, its width is 240 * 100 / 320 = 75.
    EXPECT_EQ(image.size(), QSize(75, 100));
    EXPECT_GT(qGreen(image.pixel(37, 50)), 150);
    EXPECT_LT(qRed(image.pixel(37, 50)), 60);
    // Made once, then found.
    const ino_t first = inodeOf(thumb);
    EXPECT_EQ(m.readThumbFromLocal(rotated, ZVFileManager::LocalThumbVideo), thumb);
    EXPECT_EQ(inodeOf(thumb), first);
    EXPECT_EQ(m.readThumbFromLocal(q(tmp.file("none.mp4")), ZVFileManager::LocalThumbVideo), "");
}

TEST_F(MaterialCache, AudioThumbnailIsItsArtworkWhenItHasSome) {
    const std::string tone = tmp.file("tone.mp3");
    ASSERT_TRUE(zvtest::makeTone(tone, 440, 1));
    const std::string cover = tmp.file("cover.png");
    ASSERT_TRUE(zvtest::makeColorImage(cover, "red", 200, 200));
    const QString withArt = q(tmp.file("art.mp3"));
    // Puts the picture into the MP3 as a second stream marked attached_pic, which is how artwork
    // appears to FFmpeg.
    ASSERT_TRUE(zvtest::runFfmpeg({"-i", tone, "-i", cover, "-map", "0", "-map", "1", "-c", "copy", "-id3v2_version",
                                   "3", "-disposition:v", "attached_pic", withArt.toStdString()}));

    const QString thumb = m.readThumbFromLocal(withArt, ZVFileManager::LocalThumbAudio);
    ASSERT_FALSE(thumb.isEmpty());
    const QImage image(thumb);
    EXPECT_EQ(image.size(), QSize(100, 100));
    EXPECT_GT(qRed(image.pixel(50, 50)), 180);
    // A sound without artwork gives an empty text; no substitute picture is made.
    EXPECT_EQ(m.readThumbFromLocal(q(tone), ZVFileManager::LocalThumbAudio), "");
}

TEST_F(MaterialCache, AudioBackgroundPictureIsNeverReplaced) {
    EXPECT_FALSE(m.isExistAudioBGImage());
    QImage first(40, 40, QImage::Format_RGB32);
    first.fill(Qt::red);
    EXPECT_TRUE(m.saveAudioBGImage(first));
    EXPECT_TRUE(m.isExistAudioBGImage());
    QImage second(40, 40, QImage::Format_RGB32);
    second.fill(Qt::blue);
    m.saveAudioBGImage(second);
    // The first picture, red, is still in the file. Blue would give a red value near 0.
    EXPECT_GT(qRed(QImage(m.audioBGImagePath()).pixel(20, 20)), 180);
}
