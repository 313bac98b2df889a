/*
 * Checks two kinds of menu by sending them real pointer input: a settings menu built from a list
 * of titles, and a plain QMenu holding a single custom item. Small delegates record what each
 * click reports, and the tests then compare the recorded indices and the menu's visibility. In
 * both cases a click has to reach the delegate and close the menu.
 */
#include "kit/BaseMenuItemView.h"
#include "support/pointer.h"
#include "support/test_paths.h"
#include "kit/ZVSettingPopUpMenu.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Chooser : ZVSettingPopUpMenuDelegate {
    std::vector<long> chosen;
    void settingPopUpMenu(ZVSettingPopUpMenu*, long index) override { chosen.push_back(index); }
};

struct ItemClicks : BaseMenuItemViewDelegate {
    std::vector<long> indices;
    void menuItemViewClicked(BaseMenuItemView* item) override { indices.push_back(item->currentIndex()); }
};

} // namespace

TEST(ZVSettingPopUpMenu, TitlesBecomeTaggedRows) {
    struct Row {
        QStringList titles;
        std::vector<long> tags;
    };
    // The first title never becomes a row, and the others are tagged from 1 by their place in the
    // list: A, B, C gives B tag 1 and C tag 2. One title or none gives no rows.
    const Row rows[] = {
        {{"A", "B", "C"}, {1, 2}},
        {{"A"}, {}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        ZVSettingPopUpMenu menu;
        menu.setTitleArray(row.titles);
        std::vector<long> tags;
        for (ZVSettingPopUpMenuItem* item : menu.menuItems()) {
            tags.push_back(item->viewTag());
        }
        EXPECT_EQ(tags, row.tags) << row.titles.join(',').toStdString();
    }
    ZVSettingPopUpMenu menu;
    menu.setTitleArray({"A", "B", "C"});
    menu.setTitleArray({"X", "Y"});
    QStringList shown;
    for (ZVSettingPopUpMenuItem* item : menu.menuItems()) {
        shown << item->contentView()->titleString();
    }
    // Each call drops its own first title, so A and X are both absent.
    EXPECT_EQ(shown, QStringList({"B", "C", "Y"})); // a second list is appended
}

TEST(ZVSettingPopUpMenu, HoverHighlightsOneRowAndAClickReportsItsTag) {
    ZVSettingPopUpMenu menu;
    Chooser chooser;
    menu.setMDelegate(&chooser);
    menu.setTitleArray({"Resolution", "1920x1080", "1280x720", "640x360"});
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Four titles give three rows, so items[2] is "640x360" with tag 3.
    const auto items = menu.menuItems();
    ASSERT_EQ(items.size(), 3);

    ASSERT_TRUE(zvtest::movePointer(items[0]->contentView(), QPoint(40, 10)));
    EXPECT_TRUE(items[0]->isSelected());
    ASSERT_TRUE(zvtest::movePointer(items[1]->contentView(), QPoint(40, 10)));
    // Moving to the next row must clear both the flag and the visible background of the one
    // before.
    EXPECT_FALSE(items[0]->isSelected());
    EXPECT_FALSE(items[0]->contentView()->backgroundView()->isVisible());
    EXPECT_TRUE(items[1]->isSelected());
    EXPECT_TRUE(items[1]->contentView()->backgroundView()->isVisible());
    menu.grab().save(zvtest::screenshotPath(QStringLiteral("kit-settingmenu.png")));

    QTest::mouseClick(items[2]->contentView(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(chooser.chosen, std::vector<long>{3});
    EXPECT_FALSE(menu.isVisible());
    for (ZVSettingPopUpMenuItem* item : items) {
        EXPECT_FALSE(item->isSelected());
    }
}

TEST(BaseMenuItemView, ClickClosesTheMenuAndReportsTheItem) {
    QMenu menu;
    ItemClicks clicks;
    auto* item = new BaseMenuItemView(QStringLiteral("Reveal in folder"), 0, &menu);
    item->setDelegate(&clicks);
    menu.addAction(item);
    // The view's paramIndex is 1 for an item built with index 0, while the delegate gets 0 from
    // currentIndex().
    EXPECT_EQ(item->contextView()->paramIndex, 1);
    menu.popup(QPoint(50, 50));
    // popup() returns at once, so wait until the window is on screen before sending it mouse
    // events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseMove(item->contextView(), QPoint(30, 10));
    EXPECT_TRUE(item->contextView()->isMouseInside());
    menu.grab().save(zvtest::screenshotPath(QStringLiteral("kit-basemenuitem.png")));
    QTest::mouseClick(item->contextView(), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(clicks.indices, std::vector<long>{0});
    EXPECT_FALSE(menu.isVisible());
}
