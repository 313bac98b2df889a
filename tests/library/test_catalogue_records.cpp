// Catalogue records and the library's kinds: the kind table, the text rule, the folders and the
// JSON of categories and items.
#include "data/MaterialItemModel.h"
#include "data/MediaExtensions.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "library/MaterialCategoryModel.h"
#include "library/SourceMaterialEnum.h"

#include "support/test_paths.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Sets the type field directly and so goes around setMaterialType(), which can turn a text item
// into a head or an end.
MaterialItemModel itemOf(int type, const QString& path = {}) {
    MaterialItemModel item;
    item.materialType = type;
    item.materialItemPath = path;
    return item;
}

} // namespace

TEST(CatalogueRecords, LocalFilesMapByTheSubstringRuleWithLaterListsWinning) {
    struct Case {
        const char* file;
        quint64 main;
        quint64 pip;
    };
    // The extension is searched as a substring in the video, audio and picture lists in that
    // order, and a later hit replaces an earlier one. So "mp" ends as a picture through ".bmp".
    // With no hit both columns give the plain video type, whereas a real video hit such as .webp
    // gives the PIP kind in the second.
    const Case cases[] = {
        {"/m/clip.MP4", MaterialTypeVideo, MaterialTypePIPVideo},
        {"/m/song.mp2", MaterialTypeMusic, MaterialTypeMusic},   // ".mp2v" (video), then audio
        {"/m/tape.rm", MaterialTypeMusic, MaterialTypeMusic},    // ".rmvb" (video), then audio
        {"/m/x.wm", MaterialTypeMusic, MaterialTypeMusic},       // ".wm" video and ".wma" audio
        {"/m/pic.gif", MaterialTypePhoto, MaterialTypePIPPhoto},
        {"/m/anim.webp", MaterialTypeVideo, MaterialTypePIPVideo},
        {"/m/x.mp", MaterialTypePhoto, MaterialTypePIPPhoto},    // "mp" occurs in all three lists (".bmp" last)
        {"/m/ends.", MaterialTypeVideo, MaterialTypeVideo},
        {"/m/a.x", MaterialTypeVideo, MaterialTypeVideo},
        {"/m/notes.txt", MaterialTypeVideo, MaterialTypeVideo},
    };
    for (const Case& c : cases) {
        const MaterialItemModel item = itemOf(LibraryMaterialLocal, c.file);
        // The last argument picks the column: 0 for the main track, 1 for picture in picture.
        // Audio is the same in both.
        EXPECT_EQ(item.switchMaterialTypeToTrackType(LibraryMaterialLocal, 0), c.main) << c.file;
        EXPECT_EQ(item.switchMaterialTypeToTrackType(LibraryMaterialLocal, 1), c.pip) << c.file;
    }
    EXPECT_TRUE(libraryExtensionMatches(MediaExtensions, libraryExtensionOf("x.mp")));
    // A single letter never matches, although "m" occurs in many entries.
    EXPECT_FALSE(libraryExtensionMatches(MediaExtensions, libraryExtensionOf("x.m")));
}

TEST(CatalogueRecords, OneListOfMediaExtensions) {
    // Every reader of the lists takes them from one place: no copy of them is left in the sources.
    const QString src = QString::fromStdString(zvtest::sourceResources()) + "/../src";
    QStringList copies;
    QDirIterator it(src, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Looks for pieces of the lists spelled with dots and without, so a copy in either form is
        // found.
        if (text.contains("m2ts,.tp,.trp") || text.contains("m2ts,tp,trp") || text.contains(".mp3,.mp2,.wma")) {
            copies << QFileInfo(f.fileName()).fileName();
        }
    }
    // Expecting the one file that owns the lists also guards the search itself: a wrong source
    // folder would leave the result empty and fail here.
    EXPECT_EQ(copies, QStringList{"MediaExtensions.cpp"});

    // The media list is the three lists without dots, pictures, video, audio; the readers agree.
    QString joined =
        zv::media::pictureExtensions() + "," + zv::media::videoExtensions() + "," + zv::media::audioExtensions();
    // The order of the three lists is part of the check, as the strings are compared whole.
    // remove() changes joined in place.
    EXPECT_EQ(MediaExtensions, joined.remove('.'));
    // Adding or removing an extension means changing this number as well.
    EXPECT_EQ(MediaExtensions.split(',').size(), 64);
    for (const QString& e : MediaExtensions.split(',')) {
        EXPECT_TRUE(ZVFileManager::isMediaFileName("clip." + e)) << e.toStdString();
    }
    // Case is ignored, but the entry must match in full, unlike the substring rule used for local
    // files.
    EXPECT_TRUE(zv::media::isWholeEntryOf(VideoExtensions, "WEBM"));
    EXPECT_FALSE(zv::media::isWholeEntryOf(VideoExtensions, "mp")) << "whole entries only";
    EXPECT_FALSE(zv::media::isWholeEntryOf(VideoExtensions, ""));
}

TEST(CatalogueRecords, CatalogueKindsMapToTimelineKinds) {
    struct Case {
        int type;
        quint64 main;
        quint64 pip;
    };
    // Only openings, backdrops and stickers have a PIP kind of their own. Clip animations and
    // unknown numbers such as 99 fall back to video in both columns.
    const Case cases[] = {
        {LibraryMaterialOpening, MaterialTypeVideo, MaterialTypePIPVideo},
        {LibraryMaterialBackdrop, MaterialTypePhoto, MaterialTypePIPPhoto},
        {LibraryMaterialText, MaterialTypeText, MaterialTypeText},
        {LibraryMaterialTextHead, MaterialTypeTitle, MaterialTypeTitle},
        {LibraryMaterialTextEnd, MaterialTypeTitle, MaterialTypeTitle},
        {LibraryMaterialEffect, MaterialTypeEffect, MaterialTypeEffect},
        {LibraryMaterialTransition, MaterialTypeTransition, MaterialTypeTransition},
        {LibraryMaterialOverlay, MaterialTypeOverlay, MaterialTypeOverlay},
        {LibraryMaterialSticker, MaterialTypeSticker, MaterialTypePIPSticker},
        {LibraryMaterialMusic, MaterialTypeMusic, MaterialTypeMusic},
        {LibraryMaterialSoundEffect, MaterialTypeMusic, MaterialTypeMusic},
        {LibraryMaterialClipAnimation, MaterialTypeVideo, MaterialTypeVideo},
        {99, MaterialTypeVideo, MaterialTypeVideo},
    };
    // An item without a path is enough here, since the kind is passed as an argument. The path
    // matters for filters, as the cases after the loop show.
    const MaterialItemModel item;
    for (const Case& c : cases) {
        EXPECT_EQ(item.switchMaterialTypeToTrackType(c.type, 0), c.main) << c.type;
        EXPECT_EQ(item.switchMaterialTypeToTrackType(c.type, 1), c.pip) << c.type;
    }
    // A filter taken from the effect folder is an effect.
    EXPECT_EQ(itemOf(LibraryMaterialFilter, "/c/effect/12_Glow/glow.frag")
                  .switchMaterialTypeToTrackType(LibraryMaterialFilter, 0),
              MaterialTypeEffect);
    // A filter from the filter folder stays a filter, in picture in picture too.
    EXPECT_EQ(itemOf(LibraryMaterialFilter, "/c/filter/warm/warm.frag")
                  .switchMaterialTypeToTrackType(LibraryMaterialFilter, 1),
              MaterialTypeFilter);
}

TEST(CatalogueRecords, TextItemsBecomeHeadsOrEndsByTheirTab) {
    // The language is fixed first because the tab titles are compared in their localized form.
    ZVLanguageManager::sharedManager().setCurrentLanguageString(QStringLiteral("en"));
    MaterialItemModel item;
    item.toolName = localizedString(QStringLiteral("TextHead"));
    ASSERT_NE(item.toolName, QStringLiteral("TextHead")) << "the string table knows the tab title";
    item.setMaterialType(LibraryMaterialText);
    // The text type was passed in, but the tab's title turned it into a head. The timeline kind
    // then follows the stored type.
    EXPECT_EQ(item.materialType, LibraryMaterialTextHead);
    EXPECT_EQ(item.switchMaterialTypeToTrackType(item.materialType, 0), MaterialTypeTitle);

    item.toolName = localizedString(QStringLiteral("TextEnd"));
    item.setMaterialType(LibraryMaterialText);
    EXPECT_EQ(item.materialType, LibraryMaterialTextEnd);

    item.toolName = QStringLiteral("Captions");
    item.setMaterialType(LibraryMaterialText);
    // A tab with any other title leaves the type as it was given.
    EXPECT_EQ(item.materialType, LibraryMaterialText);
    item.toolName = localizedString(QStringLiteral("TextHead"));
    item.setMaterialType(LibraryMaterialSticker);
    EXPECT_EQ(item.materialType, LibraryMaterialSticker) << "only text items follow their tab";
}

TEST(CatalogueRecords, FoldersAndItemKeys) {
    // Plain numbers are used on purpose instead of the enum's names, so a shifted value would be
    // noticed. 4 and 5 share one folder, and a number past the last kind gives an empty name.
    EXPECT_EQ(SourceMaterialEnum::stringFromType(0), "local");
    EXPECT_EQ(SourceMaterialEnum::stringFromType(4), "text");
    EXPECT_EQ(SourceMaterialEnum::stringFromType(5), "text");
    EXPECT_EQ(SourceMaterialEnum::stringFromType(11), "cloud_music");
    EXPECT_EQ(SourceMaterialEnum::stringFromType(13), "mediaAnimate");
    EXPECT_EQ(SourceMaterialEnum::stringFromType(14), "");

    MaterialItemModel item;
    item.name = QStringLiteral("Glow");
    item.category_id = QStringLiteral("12");
    item.categoryName = QStringLiteral("sticker");
    EXPECT_EQ(item.itemKey(), "Glow");
    item.categoryName = QStringLiteral("effect");
    // The same item gets another key once its folder is effect, where the category id is put in
    // front: 12 and Glow give "12_Glow". Anything that looks an item up by key must therefore set
    // categoryName first.
    EXPECT_EQ(item.itemKey(), "12_Glow");
}

TEST(CatalogueRecords, JsonOfCategoriesAndItems) {
    // Mixes the forms a record can take: ids as a number and as a string, optional fields left
    // out, and an entry that isn't an object.
    const auto catalogue = zv::json::Json::parse(R"({"data": [
        {"id": 3, "name": "Fun", "pid": 1, "update_time": 1700000000,
         "alias_list": {"en-US": "Fun", "zh-CN": "趣味", "zh-TW": "趣味"}},
        {"id": "1", "name": "All"},
        "not a record"]})");
    const auto categories = MaterialCategoryModel::categoriesOfCatalogue(catalogue);
    // Three entries go in and two come out: the bare string is skipped and doesn't spoil the rest.
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].materialId, "3");
    // Numbers are turned into strings for ids and times, so both spellings in the JSON read alike.
    EXPECT_EQ(categories[0].update_time, "1700000000");
    EXPECT_EQ(categories[0].pid, 1);
    ASSERT_TRUE(categories[0].alias_list);
    EXPECT_EQ(categories[0].alias_list->zh_CN, QString::fromUtf8("趣味"));
    EXPECT_EQ(categories[1].pid, 0) << "no pid: the all category";
    // A missing list stays unset, so readers must check it before use.
    EXPECT_FALSE(categories[1].alias_list);

    const auto items = MaterialItemModel::itemsOfCatalogue(zv::json::Json::parse(R"({"data": [
        {"id": 7, "category_id": 12, "name": "Glow", "file_package": "http://h/p.zip", "materialType": 6,
         "alias_list": {"en-US": "Glow"}, "unknown": true}]})"));
    // The key "unknown" has no field to go to and doesn't stop the record from being read.
    ASSERT_EQ(items.size(), 1u);
    const MaterialItemModel& glow = items[0];
    EXPECT_EQ(glow.materialItemId, "7");
    EXPECT_EQ(glow.category_id, "12");
    EXPECT_EQ(glow.materialType, LibraryMaterialEffect);
    ASSERT_TRUE(glow.alias_list);
    EXPECT_EQ(glow.alias_list->en_US, "Glow");
    // Written back and read again, the record is the same.
    const MaterialItemModel again = MaterialItemModel::jsonMapper().fromJson(MaterialItemModel::jsonMapper().toJson(glow));
    EXPECT_EQ(again.materialItemId, glow.materialItemId);
    EXPECT_EQ(again.category_id, glow.category_id);
    EXPECT_EQ(again.file_package, glow.file_package);
    EXPECT_EQ(again.alias_list->en_US, "Glow");
}
