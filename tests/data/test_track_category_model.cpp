/*
 * Checks how a timeline row derives its width class and icon from its type, and how material kinds
 * map to row types. The tables spell out raw numbers, so renumbering either set of types makes
 * these tests fail.
 */
#include "data/ZVTrackCategoryModel.h"
#include "data/ZVTrackMaterialModel.h"

#include <gtest/gtest.h>

TEST(TrackCategoryModel, TypeSetsHeightAndDefaultIcon) {
    struct Case {
        quint64 type;
        bool wide;
        const char* icon;
    } cases[] = {
        {0, true, "film"},
        {1, true, "imgTimeLine_PictureInVideo"},
        {2, false, "microphone"},
        {3, false, "wrords"},
        {4, false, "imgTimeLine_Effect"},
        {5, false, "imgTimeLine_Overlay"},
        {6, false, "music"},
        {7, false, "track_record"},
        {8, false, ""},
    };
    for (const Case& c : cases) {
        // A new row for each case keeps an earlier type's icon from affecting this one.
        ZVTrackCategoryModel row;
        row.setTrackType(c.type);
        EXPECT_EQ(row.isWide(), c.wide) << c.type;
        EXPECT_EQ(row.imageString(), QString::fromLatin1(c.icon)) << c.type;
    }

    // A chosen icon stays when the type changes; a copy carries all three fields.
    ZVTrackCategoryModel row;
    // The icon must be set before the type, or the check wouldn't show that a type change leaves
    // it alone.
    row.setImageString(QStringLiteral("custom"));
    row.setTrackType(6);
    EXPECT_EQ(row.imageString(), QStringLiteral("custom"));
    const ZVTrackCategoryModel copy = row;
    EXPECT_EQ(copy, row);
    EXPECT_EQ(copy.trackType(), 6u);
    EXPECT_FALSE(copy.isWide());
}

TEST(TrackCategoryModel, MaterialKindToRowKind) {
    // Indexed by material kind. The order isn't regular: kinds 10 and 12 share row type 4, while
    // 11 between them gets 8, the type without an icon above.
    const quint64 expected[16] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 8, 4, 5, 6, 7};
    for (quint64 kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(ZVTrackCategoryModel::trackTypeForMaterialType(kind), expected[kind]) << kind;
    }
    EXPECT_EQ(ZVTrackCategoryModel::maxSpareRowsForTrackType(TrackTypePIP), 10);
    EXPECT_EQ(ZVTrackCategoryModel::maxSpareRowsForTrackType(TrackTypeOverlay), 2);
    EXPECT_EQ(ZVTrackCategoryModel::maxSpareRowsForTrackType(TrackTypeSubtitle), 0);
}
