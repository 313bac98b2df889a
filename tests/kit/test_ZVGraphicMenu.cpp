/*
 * Checks a pop-up menu built from a list of models, from the frames of its rows to the click that
 * closes it. setDataSource hands over the models, reloadMenuItems builds the row views from them,
 * and showMenuInView moves the menu into a host view, places it and starts watching for mouse
 * presses outside. Clicks on enabled rows come back through the delegate as an index into the data
 * source. The fixture adds a plain push button, whose click count tells whether a press got past
 * the menu. The define stands before the QTest include so that hover and leave events come from
 * the window layer.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/ZVFlippedView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVGraphicMenu.h"
#include "kit/ZVLabel.h"
#include "kit/ZVMouseDownMonitor.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct RecordingDelegate : ZVGraphicMenuDelegate {
    QList<int> clicked;
    void graphicMenu(ZVGraphicMenu*, int index) override { clicked.push_back(index); }
};

class MenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        button = new QPushButton("Behind", window.get());
        button->setGeometry(20, 300, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        menu = new ZVGraphicMenu(window.get());
        menu->hide();
        // 81 is the content height of the three items from fillABC, so they fill the menu exactly.
        menu->resize(200, 81);
        menu->setMDelegate(&delegate);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Takes the window and the menu down while `delegate` still exists; left to the order of the
    // members, `delegate` would go first.
    void TearDown() override { window.reset(); }

    // The separator is an item of its own, so B has index 2 and not 1. The rows change with the
    // reload, which has to follow the new data source.
    void fillABC(bool bEnabled = true) {
        ZVGraphicModel b("B");
        b.viewEnable = bEnabled;
        menu->setDataSource(QList<ZVGraphicModel>{ZVGraphicModel("A"), ZVGraphicModel::separator(), b});
        menu->reloadMenuItems();
    }

    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    ZVGraphicMenu* menu = nullptr;
    RecordingDelegate delegate;
    int buttonClicks = 0;
};

TEST_F(MenuWindow, RowsSeparatorsAndClicksByIndex) {
    fillABC();
    const auto views = menu->itemViews();
    ASSERT_EQ(views.size(), 3);
    // Rows are 34 high with a margin of 3, and 200 - 6 = 194 wide. A ends at 37, the line sits at
    // 37 + 3 = 40 and is 1 high, B starts at 41 + 3 = 44 and ends at 78, and the bottom margin
    // makes 81.
    EXPECT_EQ(views[0]->geometry(), QRect(3, 3, 194, 34));
    EXPECT_EQ(views[1]->geometry(), QRect(8, 40, 184, 1));
    EXPECT_EQ(views[2]->geometry(), QRect(3, 44, 194, 34));
    EXPECT_EQ(menu->contentHeight(), 81);

    menu->showMenuInView(window.get(), QPointF(100, 50));
    QTest::mouseClick(views[2], Qt::LeftButton);
    EXPECT_EQ(delegate.clicked, QList<int>{2});
    // A click on the separator line or the margins reports nothing and keeps the menu open.
    QTest::mouseClick(views[1], Qt::LeftButton);
    // (1, 1) is in the margin of 3 around the rows: inside the menu, so it does not count as an
    // outside click.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(delegate.clicked, QList<int>{2});
    EXPECT_TRUE(menu->isShown());

    // An empty data source keeps the rows that were there.
    menu->dataSource().clear();
    menu->reloadMenuItems();
    EXPECT_EQ(menu->itemViews().size(), 3);
}

TEST(ZVGraphicMenuPlacement, HangsBelowThePointInsideTheView) {
    struct Case {
        QPointF point;
        bool flipped;
        QPointF expected;
    };
    // The view is 600 x 400 and the menu 200 x 120. x 500 would end at 700, so it moves back to
    // 400. With a bottom-left origin, hanging below 50 means 50 - 120 = -70, which is held at 0;
    // with a top-left origin 350 would end at 470 and moves back to 280.
    const Case cases[] = {
        {{500, 10}, true, {400, 10}}, // pushed left to stay inside
        {{50, 50}, false, {50, 0}},   // bottom-left origin: below the point, clamped at the bottom
        {{50, 350}, true, {50, 280}}, // the same case with a top-left origin
        {{10, 20}, true, {10, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZVGraphicMenu::menuOrigin({600, 400}, {200, 120}, c.point, c.flipped), c.expected);
    }
}

TEST_F(MenuWindow, ShowsInTheHostAndAnOutsideClickClosesItAndIsSwallowed) {
    fillABC();
    auto* host = new ZVFlippedView(window.get());
    host->setGeometry(0, 0, 600, 400);
    host->show();
    // The host covers the whole window. Without raising the button above it, the host would take
    // the click and a count of 0 would prove nothing about the menu.
    button->raise();
    menu->resize(200, 120);
    menu->showMenuInView(host, QPointF(500, 10));
    EXPECT_EQ(menu->parentWidget(), host);
    EXPECT_EQ(menu->geometry(), QRect(400, 10, 200, 120));
    EXPECT_TRUE(menu->hasLocalMonitor());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(menu->isShown());
    EXPECT_FALSE(menu->hasLocalMonitor());
    EXPECT_EQ(buttonClicks, 0) << "the click that closes the menu does nothing else";

    // Closed: clicks reach their targets again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
}

TEST_F(MenuWindow, DisabledRowsAreDimmedKeepTheirBackgroundAndAreIgnored) {
    fillABC(false);
    menu->showMenuInView(window.get(), QPointF(100, 50));
    auto* rowA = qobject_cast<ZVGraphicButton*>(menu->itemViews()[0]);
    auto* rowB = qobject_cast<ZVGraphicButton*>(menu->itemViews()[2]);
    // The casts give null for a view of another class, so this stops the test before a null row is
    // used.
    ASSERT_TRUE(rowA && rowB);
    EXPECT_NEAR(rowB->titleLabel()->textColor().alphaF(), 0.35, 0.01);

    QTest::mouseMove(rowB);
    EXPECT_EQ(rowB->layerBackgroundColor(), QColor(86, 86, 86));
    QTest::mousePress(rowB, Qt::LeftButton);
    EXPECT_EQ(rowB->layerBackgroundColor(), QColor(86, 86, 86));
    QTest::mouseRelease(rowB, Qt::LeftButton);
    // A ZVGraphicButton with the dimmed look still sends its action, so it is up to the menu to
    // keep a disabled row's index from the delegate.
    EXPECT_TRUE(delegate.clicked.isEmpty());

    // An enabled row lights up blue under the pointer and goes back to grey when it leaves.
    QTest::mouseMove(rowA);
    EXPECT_EQ(rowA->layerBackgroundColor(), QColor(38, 135, 255));
    QTest::mouseMove(window.get(), QPoint(500, 300));
    EXPECT_EQ(rowA->layerBackgroundColor(), QColor(86, 86, 86));
}

TEST_F(MenuWindow, AMenuThatDiesTakesItsMonitorWithIt) {
    fillABC();
    menu->showMenuInView(window.get(), QPointF(100, 50));
    // The monitor is shared by the whole process, so the test compares counts and does not expect
    // 0.
    const int before = ZVMouseDownMonitor::shared().monitorCount();
    delete menu;
    menu = nullptr;
    EXPECT_EQ(ZVMouseDownMonitor::shared().monitorCount(), before - 1);
    // A watcher left behind would act for a deleted menu or swallow this click; the button getting
    // it shows that the watcher is gone.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
}

TEST_F(MenuWindow, ItemWithAnUnknownPictureShowsOnlyItsTitle) {
    menu->setDataSource(QList<ZVGraphicModel>{ZVGraphicModel("Only title", "no-such-picture")});
    menu->reloadMenuItems();
    auto* row = qobject_cast<ZVGraphicButton*>(menu->itemViews()[0]);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->normalImage().isNull());
    // The title gets the whole row less 5 on either side, 194 - 10 = 184; no space is kept for the
    // picture that was not found.
    EXPECT_EQ(row->titleLabel()->geometry(), QRect(5, 0, 184, 34));
}

} // namespace
