/*
 * Checks how the track panel turns edits and library items into records. The first test builds
 * zoom, crop and mosaic undo records from shared model objects, then changes or compares the
 * sources to show that the records hold their own copies. The second runs a table of category ids
 * and names through libraryItemRecord and checks the kind, the opening and ending flags and the
 * name that come out. It ends with inputs that must give no record.
 */
#include "timelineviews/ZVTrackMainView.h"
#include "timelineviews/ZVTrackMainViewRecords.h"

#include "data/MaterialAliasModel.h"
#include "data/MaterialItemModel.h"
#include "data/ZVLanguageManager.h"
#include "fixtures/media_fixtures.h"
#include "platform/Notifications.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

namespace K = zv::NotificationKey;

// Undo records keep the states they were given, not the panel's live objects.
TEST(TrackRoutingRecords, RecordsHoldCopies) {
    auto clip = std::make_shared<ZVTrackMaterialModel>();

    auto before = std::make_shared<VEZoomModel>();
    auto after = std::make_shared<VEZoomModel>();
    // The flag is on while the record is made and switched off afterwards, so a record that shared
    // this object would report false at the end.
    after->setIsNeedDisplay(true);
    auto zoom = ZVTrackMainViewRecords::changeZoom(clip, 2, before, after);
    EXPECT_EQ(zoom->undoType(), UndoTypeChangeZoom);
    EXPECT_EQ(zoom->materialModel(), clip);
    EXPECT_EQ(zoom->zoomIndex(), 2);
    ASSERT_TRUE(zoom->changedZoomModel());
    EXPECT_NE(zoom->changedZoomModel(), after) << "the zoom panel keeps editing its own segment";
    after->setIsNeedDisplay(false);
    EXPECT_TRUE(zoom->changedZoomModel()->isNeedDisplay());

    auto media = std::make_shared<VEMedia>();
    // The medium's own left edge, 0.5, differs from the 0 and 0.25 passed as before and after, so
    // a mix-up between the three rectangles shows in the checks below.
    media->setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
    auto move = ZVTrackMainViewRecords::cropBoxMove(clip, media, makeSlideRect(0, 0, 0.5f, 0.5f),
                                                    makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(move->undoType(), UndoTypeEditMaterial);
    EXPECT_FLOAT_EQ(move->originMedia()->showRect().right, 0.5f);
    EXPECT_FLOAT_EQ(move->changedMedia()->showRect().left, 0.25f);
    EXPECT_FLOAT_EQ(media->showRect().left, 0.5f) << "the clip's own medium is left alone";

    auto mosaicBefore = std::make_shared<VEMedia>();
    mosaicBefore->setMosaicModelArray({std::make_shared<VEMosaicModel>()});
    // One mosaic before and two after, with index 1 possible only in the second list, so the
    // counts and the index tell which medium each half of the record came from.
    mosaicBefore->setSelectedMosaic(0);
    auto mosaicAfter = std::make_shared<VEMedia>();
    mosaicAfter->setMosaicModelArray({std::make_shared<VEMosaicModel>(), std::make_shared<VEMosaicModel>()});
    mosaicAfter->setSelectedMosaic(1);
    auto mosaic = ZVTrackMainViewRecords::mosaicMedia(clip, mosaicBefore, mosaicAfter);
    EXPECT_EQ(mosaic->mosaicModelArray().size(), 1u);
    EXPECT_EQ(mosaic->changedMosaicModelArray().size(), 2u);
    EXPECT_EQ(mosaic->changedSelectedMosaic(), 1);
    // Different pointers mean that the mosaics themselves were copied, not just the list that
    // holds them.
    EXPECT_NE(mosaic->mosaicModelArray()[0], mosaicBefore->mosaicModelArray()[0]);
}

// What a library item becomes on the timeline: kind by category, name from the item or its aliases.
TEST(TrackRoutingRecords, LibraryItemRecord) {
    zvtest::TempDir dir;
    ASSERT_TRUE(zvtest::makeColorImage(dir.file("sticker.png"), "red", 32, 32));
    // The name expected for category 42 is its English alias, so the language is fixed first; the
    // manager is shared, and another test may have left a different one set.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);

    struct Case {
        const char* category;
        const char* name;
        const char* en;
        const char* zh;
        quint64 kind;
        bool ending, opening;
        const char* expectedName;
    } cases[] = {
        {"7", "Star", "", "", MaterialTypeSticker, false, false, "Star"},
        {"42", "", "The end", "结束", MaterialTypeTitle, true, false, "The end"},
        {"41", "", "", "开场", MaterialTypeTitle, false, true, "开场"},
        {"43", "", "", "", MaterialTypeText, false, false, ""},
    };
    for (const Case& c : cases) {
        auto item = std::make_shared<MaterialItemModel>();
        item->materialItemPath = QString::fromStdString(dir.file("sticker.png"));
        item->category_id = QString::fromLatin1(c.category);
        auto alias = std::make_shared<MaterialAliasModel>();
        alias->en_US = QString::fromUtf8(c.en);
        alias->zh_CN = QString::fromUtf8(c.zh);
        // Each row passes the sticker kind here, so the title and text kinds expected for 42, 41
        // and 43 can come only from the category.
        const QVariantMap info{{K::trackMaterialType, qulonglong(MaterialTypeSticker)},
                               {K::materialItemName, QString::fromUtf8(c.name)},
                               {K::materialItem, QVariant::fromValue(item)},
                               {K::alias_list, QVariant::fromValue(alias)}};
        const ZVTrackMaterialModelPtr record = ZVTrackMainView::libraryItemRecord(info);
        // Ends the test on a null record, since the checks below dereference it.
        ASSERT_TRUE(record) << c.category;
        EXPECT_EQ(record->materialType(), c.kind) << c.category;
        EXPECT_EQ(record->isTextEnding(), c.ending);
        EXPECT_EQ(record->isTextOpening(), c.opening);
        EXPECT_EQ(record->hasTextVideo(), c.kind == MaterialTypeTitle);
        EXPECT_EQ(record->name(), QString::fromUtf8(c.expectedName)) << c.category;
        EXPECT_EQ(record->alias_list(), alias);
    }

    // An item without a file adds nothing.
    auto empty = std::make_shared<MaterialItemModel>();
    EXPECT_FALSE(ZVTrackMainView::libraryItemRecord({{K::materialItem, QVariant::fromValue(empty)}}));
    EXPECT_FALSE(ZVTrackMainView::libraryItemRecord({}));
}

} // namespace
