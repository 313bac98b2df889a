#include "timeline_test_support.h"
#include "support/test_paths.h"

#include "data/ZVEditViewManager.h"
#include "kit/ZVFlippedView.h"
#include "platform/Dispatch.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tltest;

namespace {

class TrackContentView : public ::testing::Test, public TimelineFixture {
protected:
    void SetUp() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }
    void TearDown() override { ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone); }

    // Picture-in-picture clips end to end up to `seconds`.
    void fillTo(double seconds) {
        for (double t = 0; t < seconds; t += 5) {
            content->setSeekTime(t);
            content->addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 5), 0);
        }
    }
};

TEST_F(TrackContentView, ContentIsSizedFromTheTimelineLength) {
    ZVTrackContent& c = *content;
    EXPECT_DOUBLE_EQ(c.contentFrame().width(), 1200) << "no clips: one and a half view widths";
    fillTo(30);
    ASSERT_DOUBLE_EQ(c.maxSeekTime(), 30);
    c.setFrame(QRectF(0, 0, 800, 300));
    EXPECT_DOUBLE_EQ(c.contentFrame().width(), 30 * 120 + 800) << "the end of a long timeline stays reachable";
    for (auto* row : c.contentItemArray()) {
        EXPECT_DOUBLE_EQ(row->frame().width(), 30 * 120 + 800);
    }

    // The same through a real resize of a shown view.
    c.show();
    c.resize(1000, 320);
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(c.contentFrame().width(), 30 * 120 + 1000);
    EXPECT_EQ(c.contentView()->width(), 30 * 120 + 1000);
    EXPECT_EQ(c.seekView()->height(), 320);
    EXPECT_EQ(c.scrollView()->geometry(), QRect(0, 0, 1000, 320));
}

TEST_F(TrackContentView, KeepingThePlayheadInView) {
    ZVTrackContent& c = *content;
    c.show();
    fillTo(40);
    QTest::qWait(10);
    c.scrollView()->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(c.scrollOffsetX(), 0);

    c.setSeekTime(20);
    c.scrollContentView(20);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), 2400 - 400) << "a time beyond the right edge is centred";
    EXPECT_EQ(c.scrollView()->horizontalScrollBar()->value(), 2000);
    EXPECT_EQ(c.seekView()->geometry().x(), qRound(400 - 0.5));

    c.setSeekTime(1);
    c.scrollContentView(1);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), 120) << "a time left of the view comes to its left edge";

    c.setSeekTime(3);
    c.scrollContentView(3);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), 120) << "a visible time only moves the playhead";
    EXPECT_EQ(c.seekView()->geometry().x(), qRound(360 - 120 - 0.5));

    // The user's own scrolling moves the offset and the playhead with it.
    c.scrollView()->horizontalScrollBar()->setValue(300);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), 300);
    EXPECT_EQ(c.seekView()->geometry().x(), qRound(360 - 300 - 0.5));

    c.setIsScrolling(true);
    c.scrollContentView(35);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), 300) << "nothing while the user scrolls";
}

TEST_F(TrackContentView, AutoScrollClampsAndStops) {
    ZVTrackContent& c = *content;
    c.show();
    fillTo(40);
    auto* dragged = c.materialViewsOfTrack(1).value(2);
    ASSERT_NE(dragged, nullptr);
    c.setCurrentDragView(dragged);
    c.setOriginFrame(dragged->frame());
    c.setCurrentDragLocation(QPointF(20, 10));

    // Leftwards from 10 points: reaches 0 and stops on that step.
    c.scrollView()->horizontalScrollBar()->setValue(10);
    c.startAutoScroll(0);
    EXPECT_TRUE(c.isAutoScroll());
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !c.isAutoScroll(); }, 1000));
    EXPECT_EQ(c.scrollOffsetX(), 0);
    EXPECT_EQ(c.autoScrollTimer(), nullptr);
    EXPECT_DOUBLE_EQ(dragged->frame().x(), 30);
    EXPECT_DOUBLE_EQ(dragged->materialModel()->mediaOriginTime(), 30.0 / 120);

    // Rightwards; a second start keeps the first timer and its direction.
    c.startAutoScroll(1);
    zv::Timer* first = c.autoScrollTimer();
    c.startAutoScroll(0);
    EXPECT_EQ(c.autoScrollTimer(), first);
    QTest::qWait(140);
    const double offset = c.scrollOffsetX();
    EXPECT_GE(offset, 45) << "15 points every 40 ms";
    EXPECT_EQ(std::fmod(offset, 15), 0);
    EXPECT_DOUBLE_EQ(dragged->frame().x(), c.scrollView()->width() + offset - 50 - 20);
    c.stopAutoScroll();
    EXPECT_FALSE(c.isAutoScroll());
    QTest::qWait(60);
    EXPECT_EQ(c.scrollOffsetX(), offset) << "stopped";

    // A negative grab offset stops at once and leaves the clip.
    const QRectF before = dragged->frame();
    c.setCurrentDragLocation(QPointF(-4, 0));
    c.scrollView()->horizontalScrollBar()->setValue(300);
    c.startAutoScroll(0);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !c.isAutoScroll(); }, 1000));
    EXPECT_EQ(c.scrollOffsetX(), 285);
    EXPECT_EQ(dragged->frame(), before);
}

TEST_F(TrackContentView, GuideLines) {
    ZVTrackContent& c = *content;
    c.show();
    c.showLeftLine(300);
    c.showRightLine(420);
    EXPECT_TRUE(c.leftLineView()->isVisible());
    EXPECT_EQ(c.leftLineView()->geometry(), QRect(300, 0, 1, c.scrollView()->height()));
    EXPECT_EQ(c.rightLineView()->geometry().x(), 420);
    c.hiddenLeftLine();
    EXPECT_FALSE(c.leftLineView()->isVisible());
    EXPECT_TRUE(c.rightLineView()->isVisible());
}

TEST_F(TrackContentView, RightClickOnlyWithoutAnOpenPanel) {
    ZVTrackContent& c = *content;
    c.show();
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 3), 0);
    QTest::qWait(10);
    auto* shadow = c.materialShadowView();
    shadow->setFrame(QRectF(10, 10, 50, 20));
    shadow->show();
    const QPoint at(60, 100);
    QWidget* target = c.childAt(at);
    ASSERT_NE(target, nullptr);

    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeTailor);
    QTest::mouseClick(target, Qt::RightButton, {}, target->mapFrom(&c, at));
    EXPECT_TRUE(shadow->isVisible()) << "an open panel leaves the timeline as it is";

    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    QTest::mouseClick(target, Qt::RightButton, {}, target->mapFrom(&c, at));
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(TrackContentView, ScreenshotOfSeveralRows) {
    ZVTrackContent& c = *content;
    c.setFrame(QRectF(0, 0, 900, 330));
    c.show();
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2), 0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 1.5), 0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 2.5), 0);
    c.setSeekTime(1);
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 2), 0);
    c.setSeekTime(0.5);
    c.addMaterialViewWithSeekTime(clip(MaterialTypeText, 1.5), 0.5);
    c.setSeekTime(0);
    c.addMaterialViewWithSeekTime(clip(MaterialTypeMusic, 4), 0);
    c.setSeekTime(2.5);
    c.addMaterialViewWithSeekTime(clip(MaterialTypeVoice, 1), 0);
    c.setSeekTime(1);
    c.addMaterialViewWithSeekTime(clip(MaterialTypeTransition, 1), 0);
    c.refreshSeekTime(3 * 120);
    QTest::qWait(30);
    const QImage shot = c.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(zvtest::screenshotPath(QStringLiteral("timeline-timeline.png"))));
    // The playhead line is drawn in its colour at 3 s.
    const QColor line = shot.pixelColor(qRound(3 * 120.0), 200);
    EXPECT_EQ(line, QColor(39, 135, 255));
}

} // namespace
