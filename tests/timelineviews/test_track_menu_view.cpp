/*
 * Exercises the pop-up track menu through real widgets: row layout, placement, choosing, outside
 * clicks and highlighting. A fixture builds one menu inside an exposed host window and hands it a
 * recording delegate, so each test starts from seven entries that give six rows and one separator.
 * Tests then show the menu, send pointer events through Qt, and compare geometry, visibility, the
 * event monitor and the recorded calls.
 */
#include "timelineviews/NSTrackMenuView.h"

#include "kit/ZVFlippedView.h"
#include "kit/ZVLabel.h"
#include "support/pointer.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<ZVTrackMenuModel> panelEntries() {
    QList<ZVTrackMenuModel> rows;
    // The value becomes menuType; 0, with empty strings, yields the separator, so entry 6 sits at
    // data source index 6 but is the sixth row.
    for (quint64 t : {1, 2, 3, 4, 5, 0, 6})
        rows.append({t, t ? QStringLiteral("music") : QString(), t ? QStringLiteral("entry %1").arg(t) : QString()});
    return rows;
}

struct MenuDelegate : NSTrackMenuViewDelegate {
    // Vectors keep each call, so a choice reported twice would fail the comparison.
    std::vector<qint64> indexes;
    std::vector<quint64> types;
    void trackMenuViewSelectedAtIndex(NSTrackMenuView*, qint64 i) override { indexes.push_back(i); }
    void trackMenuViewSelectedWithModel(NSTrackMenuView*, const ZVTrackMenuModel& m) override {
        types.push_back(m.menuType);
    }
};

class TrackMenuView : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(500, 400);
        menu = new NSTrackMenuView(QRectF(0, 0, 176, 40), &host);
        // A child not explicitly hidden would appear together with the host when that is shown.
        menu->hide();
        menu->setMDelegate(&delegate);
        menu->setDataSource(panelEntries());
        behind = new QPushButton(QStringLiteral("behind"), &host);
        // Clear of the menu, which spans x 10 to 186 and y 10 to 227 when shown at (10, 10).
        behind->setGeometry(300, 300, 80, 30);
        host.show();
        // isVisible() on a child also needs a visible host, so a failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Parent of the menu and the button, which it deletes, so no TearDown is needed.
    QWidget host;
    NSTrackMenuView* menu = nullptr;
    QPushButton* behind = nullptr;
    MenuDelegate delegate;
};

TEST_F(TrackMenuView, RowsSeparatorAndHeight) {
    std::vector<QRect> rows;
    for (auto* item : menu->itemArray())
        rows.push_back(item->geometry());
    // Five rows end at 3 + 5 × 34 = 173; the separator lies at 176 and the next row starts at 180,
    // ending at 214, plus 3 of padding gives 217.
    EXPECT_EQ(rows, (std::vector<QRect>{QRect(3, 3, 170, 34), QRect(3, 37, 170, 34), QRect(3, 71, 170, 34),
                                        QRect(3, 105, 170, 34), QRect(3, 139, 170, 34), QRect(3, 180, 170, 34)}));
    ASSERT_EQ(menu->separatorArray().size(), 1);
    EXPECT_EQ(menu->separatorArray()[0]->geometry(), QRect(8, 176, 160, 1));
    EXPECT_EQ(menu->height(), 217);
    EXPECT_EQ(menu->contentView()->height(), 217);
    EXPECT_EQ(menu->itemArray()[5]->viewTag(), 6) << "tags are indexes in the data source";
    EXPECT_EQ(menu->itemArray()[0]->titleLabel()->stringValue(), "entry 1");

    // A rebuild replaces the rows; a tall list scrolls in a 204-pt window.
    QList<ZVTrackMenuModel> tall;
    for (int i = 1; i <= 7; ++i)
        tall.append({quint64(i), {}, QString::number(i)});
    menu->setDataSource(tall); // 3 + 7 × 34 + 3 = 244
    EXPECT_EQ(menu->itemArray().size(), 7);
    EXPECT_EQ(menu->contentView()->findChildren<ZVTrackMenuItem*>().size(), 7) << "no stale rows";
    EXPECT_TRUE(menu->separatorArray().isEmpty());
    EXPECT_EQ(menu->contentView()->height(), 244);
    // The earlier 217-high list was shown whole, while this one is cut to 204, exactly six rows of
    // 34.
    EXPECT_EQ(menu->height(), 204);
    EXPECT_EQ(menu->scrollView()->height(), 204);
}

TEST_F(TrackMenuView, ChoosingAnEntryReportsItAndCloses) {
    menu->showMenuInView(&host, QPointF(20, 30));
    EXPECT_EQ(menu->geometry(), QRect(20, 30, 176, 217)) << "hangs below the point";
    EXPECT_TRUE(menu->hasEventMonitor());
    QTest::mouseClick(menu->itemArray()[2], Qt::LeftButton, {}, QPoint(50, 10));
    // Index 2 holds menuType 3, so the two callbacks must report different numbers for one click.
    EXPECT_EQ(delegate.indexes, (std::vector<qint64>{2}));
    EXPECT_EQ(delegate.types, (std::vector<quint64>{3}));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(menu->hasEventMonitor());

    // Near the bottom of the host the menu hangs above the point.
    menu->showMenuInView(&host, QPointF(20, 350));
    // 350 + 217 would pass the host's height of 400, so the bottom edge goes on the point: 350 -
    // 217 = 133.
    EXPECT_EQ(menu->geometry(), QRect(20, 133, 176, 217));
    // A click on the separator's margin does nothing.
    QTest::mouseClick(menu->contentView(), Qt::LeftButton, {}, QPoint(100, 177));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(delegate.indexes.size(), 1u);
}

TEST_F(TrackMenuView, AClickOutsideClosesAndStillActs) {
    int clicked = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++clicked; });
    menu->showMenuInView(&host, QPointF(10, 10));
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(behind, Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    // The closing click must still reach the button, exactly once.
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(delegate.indexes.empty());

    NSTrackMenuView orphan;
    // With no view to show in, the menu stays hidden and installs no monitor.
    orphan.showMenuInView(nullptr, QPointF(0, 0));
    EXPECT_FALSE(orphan.hasEventMonitor());
    EXPECT_FALSE(orphan.isVisible());
}

TEST_F(TrackMenuView, HighlightFollowsThePointer) {
    menu->showMenuInView(&host, QPointF(10, 10));
    auto* first = menu->itemArray()[0];
    auto* second = menu->itemArray()[1];
    ASSERT_TRUE(zvtest::movePointer(first, QPoint(40, 15)));
    EXPECT_TRUE(first->isSelected());
    ASSERT_TRUE(zvtest::movePointer(second, QPoint(40, 15)));
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    // A host point right of the menu, so leaving the rows altogether must clear the highlight.
    ASSERT_TRUE(zvtest::movePointer(&host, QPoint(450, 50)));
    EXPECT_FALSE(second->isSelected());
}

} // namespace
