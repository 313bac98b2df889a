/*
 * Checks a column of row headers: where each header stands, which number it shows, where an added
 * row goes and what scrolling reports. The tests feed lists of row types to a ZVTrackCategoryView
 * and compare the resulting items, read back as y, height and label, with whole expected lists.
 * The fixture gives each test a fresh view with five rows. Two rules run through the numbers:
 * headers stand 2 points apart, and they are counted within their type, not down the column.
 */
#include "timelineviews/ZVTrackCategoryView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVLabel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<ZVTrackCategoryModel> rowsOf(std::initializer_list<quint64> types) {
    QList<ZVTrackCategoryModel> rows;
    for (quint64 t : types)
        rows.append(ZVTrackCategoryModel(t));
    return rows;
}

// A plain value, so that a whole column can be compared in one expectation; the defaulted operator
// compares all three members.
struct Row {
    int y;
    int height;
    QString label;
    bool operator==(const Row&) const = default;
};

// Reads the item widgets and not the row list, so a header that was not moved or renumbered after
// a change shows up as a difference.
std::vector<Row> shown(const ZVTrackCategoryView& v) {
    std::vector<Row> out;
    for (auto* item : v.itemArray())
        out.push_back({item->y(), item->height(), item->numberLable()->stringValue()});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.y << ", " << r.height << ", \"" << r.label.toStdString() << "\"}";
}

class TrackCategoryView : public ::testing::Test {
protected:
    void SetUp() override {
        view.setFrame(QRectF(0, 0, 90, 200));
        view.setDataSourceArray(start);
    }
    QList<ZVTrackCategoryModel> start = rowsOf({0, 1, 3, 6, 7});
    ZVTrackCategoryView view;
};

TEST_F(TrackCategoryView, StartRowsStandBesideTheTimelineRows) {
    // The header of type 0 has no number. Tall rows step by 73 + 2 = 75 and low ones by 33 + 2 =
    // 35, so the third starts at 150 and the last at 150 + 35 + 35 = 220.
    EXPECT_EQ(shown(view), (std::vector<Row>{{0, 73, ""}, {75, 73, "1"}, {150, 33, "1"}, {185, 33, "1"}, {220, 33, "1"}}));
    // The last header ends at 220 + 33 = 253, which leaves 12 points free below it.
    EXPECT_EQ(view.contentView()->height(), 265);
    EXPECT_EQ(view.itemArray()[0]->width(), 90);
    EXPECT_EQ(view.bottomLineView()->geometry(), QRect(0, 190, 90, 10));
    EXPECT_EQ(start.size(), 5) << "the caller's row list is left as it was";
    EXPECT_EQ(view.dataSourceArray(), start);

    // A second list replaces the rows (numbers start again); an empty one shows none.
    view.setDataSourceArray(rowsOf({0, 6, 6}));
    EXPECT_EQ(shown(view), (std::vector<Row>{{0, 73, ""}, {75, 33, "1"}, {110, 33, "2"}}));
    view.setDataSourceArray({});
    EXPECT_TRUE(view.itemArray().isEmpty());
    // Looks for the widgets themselves, since emptying the array alone could leave old headers on
    // the content view. No event loop runs in between, so children merely scheduled for deletion
    // would be found too.
    EXPECT_TRUE(view.contentView()->findChildren<ZVTrackCategoryItem*>().isEmpty());
    EXPECT_EQ(view.contentView()->height(), 0);
}

TEST_F(TrackCategoryView, NewTracksJoinTheirKind) {
    // The new row goes behind the existing row of type 1: it takes y 150 and the number 2, and the
    // three rows below move down by 75.
    view.addCategory(ZVTrackCategoryModel(TrackTypePIP));
    EXPECT_EQ(shown(view), (std::vector<Row>{{0, 73, ""},
                                             {75, 73, "1"},
                                             {150, 73, "2"},
                                             {225, 33, "1"},
                                             {260, 33, "1"},
                                             {295, 33, "1"}}));
    EXPECT_EQ(view.contentView()->height(), 340);

    view.addCategory(ZVTrackCategoryModel(TrackTypeEffect));
    QList<quint64> types;
    for (const auto& r : view.dataSourceArray())
        types.append(r.trackType());
    // There was no row of type 4, so the new one stands between types 3 and 6 and starts counting
    // at 1.
    EXPECT_EQ(types, (QList<quint64>{0, 1, 1, 3, 4, 6, 7}));
    EXPECT_EQ(view.itemArray()[4]->y(), 260);
    EXPECT_EQ(view.itemArray()[4]->numberLable()->stringValue(), "1");
    EXPECT_EQ(view.itemArray()[6]->y(), 330);

    // A row for a kind after every other goes at the end.
    ZVTrackCategoryView empty;
    empty.setFrame(QRectF(0, 0, 90, 100));
    empty.addCategory(ZVTrackCategoryModel(TrackTypeAudio));
    EXPECT_EQ(shown(empty), (std::vector<Row>{{0, 33, "1"}}));
}

TEST_F(TrackCategoryView, NamesOfRowKinds) {
    // The language belongs to a shared manager, so it is set here and not taken over from an
    // earlier test.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(ZVTrackCategoryView::getTrackType(TrackTypeMain), "Video");
    EXPECT_EQ(ZVTrackCategoryView::getTrackType(TrackTypeAudio), "Audio");
    EXPECT_EQ(ZVTrackCategoryView::getTrackType(TrackTypeSubtitle), "");
    EXPECT_EQ(ZVTrackCategoryView::getTrackType(42), "");
}

struct BoundsDelegate : ZVTrackCategoryViewDelegate {
    std::vector<QRectF> bounds;
    void trackCategoryBoundsChanged(ZVTrackCategoryView*, const QRectF& r) override { bounds.push_back(r); }
};

TEST_F(TrackCategoryView, ScrollingTheColumnReportsItsVisibleRows) {
    BoundsDelegate d;
    view.setMDelegate(&d);
    view.setFrame(QRectF(0, 0, 90, 120));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A negative angle delta scrolls down, and 120 is one notch. The event goes to the viewport,
    // where a scroll area takes its wheel input.
    QWheelEvent wheel(QPointF(40, 60), view.mapToGlobal(QPointF(40, 60)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.scrollView()->viewport(), &wheel);
    ASSERT_FALSE(d.bounds.empty());
    EXPECT_GT(d.bounds.back().y(), 0);
    EXPECT_EQ(d.bounds.back().y(), view.scrollView()->verticalScrollBar()->value());
    EXPECT_EQ(d.bounds.back().height(), 120);
}

// Each kind of row is told by its header's picture: no two kinds share one (the subtitle and the
// recording rows once both showed a microphone).
TEST_F(TrackCategoryView, EveryRowKindHasItsOwnIcon) {
    view.setDataSourceArray(rowsOf({0, 1, 2, 3, 4, 5, 6, 7}));
    const auto& items = view.itemArray();
    ASSERT_EQ(items.size(), 8);
    QList<QImage> icons;
    for (auto* item : items) {
        // QImage treats images of different formats as unequal, so without one common format the
        // same picture stored in two ways would pass as two icons.
        const QImage icon = item->imageView()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull());
        icons.append(icon);
    }
    // Starting b at a + 1 compares each pair once: 28 pairs for 8 icons.
    for (int a = 0; a < icons.size(); ++a) {
        for (int b = a + 1; b < icons.size(); ++b) {
            EXPECT_NE(icons[a], icons[b]) << "row kinds " << a << " and " << b << " show the same icon";
        }
    }
}

} // namespace
