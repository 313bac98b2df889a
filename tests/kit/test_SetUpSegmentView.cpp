/*
 * Checks a row of buttons of which one is selected: how wide they are, how clicks and
 * setCurrentIndex move the selection, and what a rebuild leaves behind. State 3 marks the selected
 * button and 0 the others, so the list of states shows the selection at a glance. The delegate
 * hears a click only when it changes the selection.
 */
#include "kit/SetUpSegmentView.h"
#include "support/test_paths.h"
#include "kit/ZVButton.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Clicks : SetUpSegmentButtonDelegete {
    std::vector<long> indices;
    void clickBtn(long index) override { indices.push_back(index); }
};

std::vector<unsigned> states(const SetUpSegmentView& view) {
    std::vector<unsigned> s;
    for (ZVButton* b : view.buttons()) {
        s.push_back(b->buttonState());
    }
    return s;
}

} // namespace

TEST(SetUpSegmentView, WidthFromTheMargin) {
    // Three buttons share 674, which does not divide evenly, hence the tolerance; two without a
    // margin share 696.
    EXPECT_NEAR(SetUpSegmentView::widthForInterval(3, 10), 224.67, 0.005);
    EXPECT_FLOAT_EQ(SetUpSegmentView::widthForInterval(2, 0), 348);
    EXPECT_FLOAT_EQ(SetUpSegmentView::widthForInterval(0, 10), 0); // no titles: nothing to divide
}

TEST(SetUpSegmentView, ClicksSelectAndReportOnce) {
    QWidget window;
    window.resize(720, 40);
    auto* view = new SetUpSegmentView(&window);
    view->setGeometry(0, 5, 700, 30);
    Clicks clicks;
    view->setSetUpsegmentButtonDelegate(&clicks);
    view->init({"Fit", "Fill", "Stretch"}, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ASSERT_EQ(view->buttons().size(), 3);
    // The first button is selected straight after init, before any click.
    EXPECT_EQ(states(*view), (std::vector<unsigned>{3, 0, 0}));
    EXPECT_EQ(view->buttons()[1]->x(), 236); // 224.67 + 10 + 1, on whole pixels
    EXPECT_EQ(view->buttons()[0]->x(), 10);
    EXPECT_EQ(view->buttons()[0]->layerBorderColor(), QColor(0x2388FF));
    EXPECT_EQ(view->buttons()[1]->layerBackgroundColor(), QColor(0x191919));
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-segment.png")));

    QTest::mouseClick(view->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(clicks.indices, std::vector<long>{2});
    EXPECT_EQ(states(*view), (std::vector<unsigned>{0, 0, 3}));
    QTest::mouseClick(view->buttons()[2], Qt::LeftButton);
    // The button was already selected, so the second click adds no further report.
    EXPECT_EQ(clicks.indices, std::vector<long>{2});

    struct Row {
        long asked;
        long selected;
    };
    // With three buttons the index is held within 0 to 2: -1 becomes 0 and 7 becomes 2.
    for (const Row& row : {Row{-1, 0}, Row{7, 2}, Row{1, 1}}) {
        view->setCurrentIndex(row.asked);
        EXPECT_EQ(view->currentIndex(), row.selected) << row.asked;
    }
}

TEST(SetUpSegmentView, RebuildForgetsTheOldButtons) {
    SetUpSegmentView view;
    view.resize(700, 30);
    view.init({"A", "B", "C"}, 10);
    view.initText({"X", "Y"}, 300);
    // No event loop runs in this test, so deferred deletions are carried out by hand; otherwise
    // buttons waiting for theirs would still be counted as children below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.buttons().size(), 2);
    EXPECT_EQ(view.findChildren<ZVButton*>().size(), 2);
    view.setCurrentIndex(7);
    EXPECT_EQ(view.currentIndex(), 1); // clamped to the buttons on screen
    EXPECT_EQ(states(view), (std::vector<unsigned>{0, 3}));
}

TEST(SetUpSegmentView, FreshViewHasNoButtons) {
    SetUpSegmentView view;
    EXPECT_EQ(view.currentIndex(), 0);
    EXPECT_TRUE(view.buttons().isEmpty());
    view.setCurrentIndex(5);
    EXPECT_EQ(view.currentIndex(), 5); // with no buttons the index is kept as given
}
