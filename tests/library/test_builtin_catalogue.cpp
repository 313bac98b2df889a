// The built-in material catalogue: its look-ups on small made-up bundles, and the generated
// bundle itself (every listed item is present and has a file the timeline can use).
#include "data/MaterialItemModel.h"
#include "library/LocalMaterialsManager.h"
#include "library/MaterialCategoryModel.h"
#include "library/SourceMaterialEnum.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders as needed. The default content is one byte, so the file isn't empty.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A bundle in a temporary folder, made the catalogue's bundle for the test's life.
struct BundleFixture {
    // Must stay above root, whose initializer reads its path.
    zvtest::TempDir dir;
    QString root = QString::fromStdString(dir.path()) + "/Materials.bundle";
    // Only names the bundle; the folder itself appears with the first touch().
    BundleFixture() { qputenv("ZV_MATERIALS_BUNDLE", root.toUtf8()); }
    // Runs before the temporary folder is removed, so the variable never names a deleted one.
    ~BundleFixture() { qunsetenv("ZV_MATERIALS_BUNDLE"); }
    QString file(const QString& relative) const { return root + "/" + relative; }
};

// Fetches the item list or the category list and returns what the success block was given. The
// block writes to local variables by reference, so this works only while the requests answer
// before they return.
std::optional<zv::json::Json> listOf(const LocalMaterialsManager::Request& request, bool items) {
    std::optional<zv::json::Json> got;
    bool called = false;
    const auto success = [&](const std::optional<zv::json::Json>& json) {
        called = true;
        got = json;
    };
    if (items) {
        LocalMaterialsManager::backImgAndOpeningMaterialRequest(request, success);
    } else {
        LocalMaterialsManager::backImgAndOpeningContentRequest(request, success);
    }
    // Without this check, a block that was never called would look the same as one called with
    // nothing.
    EXPECT_TRUE(called) << "the success block runs before the request returns";
    return got;
}

// Each made-up list carries its own name under "n", which shows which file was read. No list gives
// an empty string.
QString nameIn(const std::optional<zv::json::Json>& json) {
    return json ? zv::json::getString(*json, "n") : QString();
}

} // namespace

TEST(BuiltInCatalogue, ListsComeFromTheRequestedFolder) {
    BundleFixture b;
    touch(b.file("Background/category.json"), R"({"n": "background"})");
    touch(b.file("sticker/category.json"), R"({"n": "sticker"})");
    touch(b.file("sticker/SaveList_7.json"), R"({"n": "seven"})");
    touch(b.file("sticker/SaveList_0.json"), R"({"n": "zero"})");
    touch(b.file("opening/category.json"), "{ not json");

    EXPECT_EQ(nameIn(listOf({{"type", "sticker"}}, false)), "sticker");
    // cloud_music, local and an empty type are answered from the Background folder. A catalogue
    // type whose file is missing or unreadable, such as overlay or opening here, doesn't fall
    // back.
    EXPECT_EQ(nameIn(listOf({{"type", "cloud_music"}}, false)), "background");
    EXPECT_EQ(nameIn(listOf({{"type", "local"}}, false)), "background");
    EXPECT_EQ(nameIn(listOf({{"type", ""}}, false)), "background");
    EXPECT_FALSE(listOf({{"type", "opening"}}, false)) << "unreadable JSON gives nothing";
    EXPECT_FALSE(listOf({{"type", "overlay"}}, false)) << "a missing file gives nothing";

    struct Case {
        const char* id;
        const char* expected;
    };
    // The id is read as a number and not pasted into the file name: "07" opens SaveList_7.json,
    // while "x7" and an empty id count as 0.
    for (const Case& c : {Case{"7", "seven"}, Case{"07", "seven"}, Case{"x7", "zero"}, Case{"", "zero"}}) {
        EXPECT_EQ(nameIn(listOf({{"type", "sticker"}, {"category_id", c.id}}, true)), c.expected) << c.id;
    }
    EXPECT_EQ(nameIn(listOf({{"type", "sticker"}}, true)), "zero") << "a missing id reads list 0";
}

TEST(BuiltInCatalogue, PresenceAndUsableFiles) {
    BundleFixture b;
    touch(b.file("opening/onlythumb/thumb.png"));
    touch(b.file("opening/clip/Clip.MP4"));
    touch(b.file("opening/two/thumb_big.mp4"));
    touch(b.file("opening/two/clip.mp4"));
    touch(b.file("transition/x/x.jpg"));
    touch(b.file("transition/fade/fade.jpeg"));
    touch(b.file("transition/fade/fade.frag"));
    touch(b.file("text/t/config.json"));
    touch(b.file("opening/nested/media/deep.mov"));

    // A thumbnail alone doesn't make an item present.
    EXPECT_FALSE(LocalMaterialsManager::isExistMaterialItem("onlythumb", "opening"));
    // The extension matches whatever its case, and the path below keeps the file's own spelling.
    EXPECT_TRUE(LocalMaterialsManager::isExistMaterialItem("clip", "opening"));
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("clip", "opening", LibraryMaterialOpening),
              b.file("opening/clip/Clip.MP4"));
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("two", "opening", LibraryMaterialOpening),
              b.file("opening/two/clip.mp4"));
    // The search goes down into subfolders of the item.
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("nested", "opening", LibraryMaterialOpening),
              b.file("opening/nested/media/deep.mov"));
    // Presence is the looser test: x has a file besides a thumbnail and so exists, but none that a
    // transition can use.
    EXPECT_TRUE(LocalMaterialsManager::isExistMaterialItem("x", "transition"));
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("x", "transition", LibraryMaterialTransition), "")
        << "a .jpg is not a transition file";
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("fade", "transition", LibraryMaterialTransition),
              b.file("transition/fade/fade.frag"))
        << "the list's order is the priority";
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("t", "text", LibraryMaterialText),
              b.file("text/t/config.json"));
    // The folder is the same as above; the type passed in decides which files count, so
    // config.json serves a text but not a text head.
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("t", "text", LibraryMaterialTextHead), "");
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("missing", "opening", LibraryMaterialOpening), "");
    // Keys are data: one that climbs out of the bundle finds nothing.
    touch(b.file("secret.mp4"));
    // From the opening folder ".." leads to the bundle's root, where secret.mp4 would be found if
    // the key were followed.
    EXPECT_FALSE(LocalMaterialsManager::isExistMaterialItem("..", "opening"));
    EXPECT_EQ(LocalMaterialsManager::getMaterialItemFilePath("..", "opening", LibraryMaterialOpening), "");
}

TEST(BuiltInCatalogue, Thumbnails) {
    BundleFixture b;
    touch(b.file("sticker/star/thumb.png"));
    touch(b.file("sticker/bare/bare.mp4"));
    EXPECT_EQ(LocalMaterialsManager::readMaterialItemImage("star", "sticker"), b.file("sticker/star/thumb.png"));
    EXPECT_EQ(LocalMaterialsManager::readMaterialItemImage("bare", "sticker"), b.file("sticker/bare/bare.png"))
        << "no thumb: the key's picture, unchecked";
    // Nothing was created for this key: for mediaAnimate the path is built from the key alone,
    // with thumb.jpg as the file name.
    EXPECT_EQ(LocalMaterialsManager::readMaterialItemImage("fade_in", "mediaAnimate"),
              b.file("mediaAnimate/fade_in/thumb.jpg"));
}

// The bundle the build generated: every catalogue holds real, usable materials.
TEST(BuiltInCatalogue, GeneratedBundleHoldsUsableMaterials) {
    // Uses the bundle named at build time in place of a temporary one, so this test needs no
    // fixture.
    qputenv("ZV_MATERIALS_BUNDLE", ZV_TEST_MATERIALS_BUNDLE);
    struct Need {
        int type;
        int atLeast;
    };
    // These are minimums, so materials can be added to a catalogue without changing the table.
    const Need needs[] = {{LibraryMaterialOpening, 6}, {LibraryMaterialBackdrop, 12}, {LibraryMaterialText, 8},
                          {LibraryMaterialEffect, 6},  {LibraryMaterialTransition, 16}, {LibraryMaterialFilter, 12},
                          {LibraryMaterialOverlay, 6}, {LibraryMaterialSticker, 12},   {LibraryMaterialClipAnimation, 16}};
    for (const Need& need : needs) {
        const QString folder = SourceMaterialEnum::stringFromType(need.type);
        const auto categories = listOf({{"type", folder}}, false);
        ASSERT_TRUE(categories) << folder.toStdString();
        const auto parsed = MaterialCategoryModel::categoriesOfCatalogue(*categories);
        ASSERT_GE(parsed.size(), 2u) << folder.toStdString();
        EXPECT_EQ(parsed[0].pid, 0) << "the first category lists everything";
        // The first category's id opens the list that holds every item, so one request per folder
        // covers its whole catalogue.
        const auto all = listOf({{"type", folder}, {"category_id", parsed[0].materialId}}, true);
        ASSERT_TRUE(all);
        auto items = MaterialItemModel::itemsOfCatalogue(*all);
        EXPECT_GE(int(items.size()), need.atLeast) << folder.toStdString();
        for (MaterialItemModel& item : items) {
            // Must be set before itemKey() is called, because the key depends on it: in the effect
            // folder the category id goes in front of the name.
            item.categoryName = folder;
            const QString key = item.itemKey();
            // An item the material server serves as a package has only its thumbnail here.
            const bool served = !item.file_package.isEmpty();
            EXPECT_TRUE(!served || item.file_package.startsWith(QStringLiteral("/files/packages/"))) << key.toStdString();
            // Each item must be on exactly one side: usable from the bundle, or served as a
            // package and then not present here.
            EXPECT_EQ(LocalMaterialsManager::isExistMaterialItem(key, folder), !served) << key.toStdString();
            const QString file = LocalMaterialsManager::getMaterialItemFilePath(key, folder, need.type);
            // A served item passes without a file; any other needs one that isn't empty.
            EXPECT_TRUE(served || (QFileInfo(file).isFile() && QFileInfo(file).size() > 0)) << key.toStdString();
            EXPECT_TRUE(QFileInfo::exists(LocalMaterialsManager::readMaterialItemImage(key, folder)))
                << "thumbnail of " << key.toStdString();
            // An ASSERT, because the next line dereferences the list.
            ASSERT_TRUE(item.alias_list) << key.toStdString();
            EXPECT_FALSE(item.alias_list->en_US.isEmpty());
        }
    }
    qunsetenv("ZV_MATERIALS_BUNDLE");
}
