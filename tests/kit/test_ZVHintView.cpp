/*
 * Checks a toast that removes itself after a fixed time, and an icon that changes its picture with
 * the pointer. The toast's frame is tested as plain arithmetic, its life by timers on the same
 * event loop, and its end by deleting the view it sits in. The toasts are held in QPointers, which
 * turn null once a toast is deleted. The icon is taken through entry, press, release and a second
 * entry, and its pictures are told apart by cacheKey.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/ZVHintView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVTitleMoreView.h"
#include "support/hang_bound.h"
#include "support/loop_mark.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ZVHintViewTest, ToastFrame) {
    // The box is the text width plus 40, centred in the view: 100 + 40 = 140 wide, at (600 - 140)
    // / 2 = 230.
    EXPECT_EQ(ZVHintView::hintFrame(600, 100), QRectF(230, 40, 140, 40));
    EXPECT_EQ(ZVHintView::hintFrame(600, 0), QRectF(280, 40, 40, 40)); // no text: a 40 x 40 box
    // Without a view to sit in no toast is made, so callers have to expect null.
    EXPECT_EQ(ZVHintView::showHint("x", nullptr), nullptr);
}

TEST(ZVHintViewTest, ToastLivesThreeSeconds) {
    QWidget view;
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Marks on the loop's own timeline either side of the toasts' life: the first is set before the
    // toasts and falls due before them, the second after them and falls due well after; timers fire
    // in that order however late a busy machine runs the loop.
    QPointer<ZVHintView> first, second;
    // Works on a toast that is already deleted too: the null test comes first, so isVisible is not
    // called on it.
    const auto shown = [](const QPointer<ZVHintView>& hint) { return hint && hint->isVisible(); };
    bool shownAtFirstMark = false;
    zvtest::LoopMark beforeTheEnd(ZVHintView::kLifeMs * 9 / 10, [&] { shownAtFirstMark = shown(first) && shown(second); });
    first = ZVHintView::showHint("Saved", &view);
    second = ZVHintView::showHint(QString(), &view);
    ASSERT_TRUE(first && second);
    bool goneAtSecondMark = false;
    zvtest::LoopMark wellAfter(ZVHintView::kLifeMs + 1500, [&] { goneAtSecondMark = !shown(first) && !shown(second); });
    const double w = ZVTextMeasure::singleLineSize("Saved", 15, 20).width();
    // The measured width can be fractional, while a widget's geometry is whole pixels, hence
    // toRect.
    EXPECT_EQ(first->geometry(), ZVHintView::hintFrame(600, w).toRect());
    EXPECT_EQ(first->hintLabel()->stringValue(), "Saved");
    EXPECT_EQ(second->geometry(), QRect(280, 40, 40, 40));
    EXPECT_FALSE(first->grab().isNull());

    ASSERT_TRUE(beforeTheEnd.waitReached());
    EXPECT_TRUE(shownAtFirstMark) << "a toast went before its life was over";
    // kHangMs bounds a hang and does not measure the toast's life; the two marks do that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first && !second; }, zvtest::kHangMs)) << "a toast stayed";
    ASSERT_TRUE(wellAfter.waitReached());
    EXPECT_TRUE(goneAtSecondMark);
}

TEST(ZVHintViewTest, ToastWhoseViewGoesFirstLeavesQuietly) {
    auto view = std::make_unique<QWidget>();
    view->resize(300, 200);
    QPointer<ZVHintView> hint = ZVHintView::showHint("Gone", view.get());
    ASSERT_TRUE(hint);
    // The toast is a child of the view and goes with it, long before its own time is up.
    view.reset();
    EXPECT_FALSE(hint);
    QTest::qWait(3100); // the removal block is dropped with the toast
}

TEST(ZVTitleMoreViewTest, SwapsPicturesAndReleaseShowsNormal) {
    QWidget window;
    window.resize(200, 100);
    auto* icon = new ZVTitleMoreView(&window);
    icon->setGeometry(20, 20, 24, 24);
    QPixmap normal(8, 8), hover(8, 8), pressed(8, 8);
    normal.fill(Qt::gray);
    hover.fill(Qt::white);
    pressed.fill(Qt::blue);
    // Handed over after they are filled: painting on a pixmap gives it a new cacheKey, and the
    // comparisons below would then fail.
    icon->setNormalImage(normal);
    icon->setHoverImage(hover);
    icon->setHighlightImage(pressed);
    int clicks = 0;
    QObject::connect(icon, &ZVTitleMoreView::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Puts the pointer outside first, so that the next move enters the icon.
    QTest::mouseMove(&window, QPoint(150, 80));
    QTest::mouseMove(icon);
    EXPECT_EQ(icon->image().cacheKey(), hover.cacheKey());
    QTest::mousePress(icon, Qt::LeftButton);
    EXPECT_EQ(icon->image().cacheKey(), pressed.cacheKey());
    QTest::mouseRelease(icon, Qt::LeftButton);
    EXPECT_EQ(icon->image().cacheKey(), normal.cacheKey()) << "normal after release, pointer still inside";
    EXPECT_EQ(clicks, 1);
    // Leaving and coming back is what brings the hover picture again; after the release the icon
    // stays normal while the pointer rests on it.
    QTest::mouseMove(&window, QPoint(150, 80));
    QTest::mouseMove(icon);
    EXPECT_EQ(icon->image().cacheKey(), hover.cacheKey());
}

} // namespace
