#include "support/hang_bound.h"
#include "support/test_paths.h"
#include "timeline_test_support.h"

#include "data/ZVClipLimits.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVThumbnailCache.h"
#include "kit/ZVFlippedView.h"
#include "platform/Dispatch.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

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
    const int visible = c.scrollView()->viewport()->width();
    EXPECT_EQ(c.contentView()->width(), visible) << "the content's widgets are never wider than the view";
    EXPECT_EQ(c.scrollView()->horizontalScrollBar()->maximum(), 30 * 120 + 1000 - visible)
        << "but the scroller reaches the whole content";
    EXPECT_CONSISTENT();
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

// The wheel over the clips scrolls the timeline sideways when it turns sideways or with Shift held,
// and leaves the sideways offset alone when it turns plainly (that scrolls the rows).
TEST_F(TrackContentView, WheelScrollsSidewaysWithShiftOrATiltedWheel) {
    ZVTrackContent& c = *content;
    c.show();
    c.resize(1000, 320);
    fillTo(40);
    QTest::qWait(10);
    // Delivered where the clips' own widgets leave it (the journey drives the real chain from a clip).
    QWidget* target = c.scrollView()->viewport();
    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at = target->mapFromGlobal(c.mapToGlobal(QPoint(100, 10)));
        QWheelEvent e(at, c.mapToGlobal(QPointF(100, 10)), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(target, &e);
    };
    struct Case {
        const char* what;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int direction; // of the sideways offset: +1 later, -1 earlier, 0 unchanged
    };
    const Case cases[] = {
        {"Shift and the wheel down", {0, -120}, Qt::ShiftModifier, +1},
        {"Shift and the wheel up", {0, 120}, Qt::ShiftModifier, -1},
        {"the wheel tilted right", {-120, 0}, Qt::NoModifier, +1},
        {"the wheel tilted left", {120, 0}, Qt::NoModifier, -1},
        {"the plain wheel", {0, -120}, Qt::NoModifier, 0},
    };
    for (const Case& k : cases) {
        c.scrollView()->horizontalScrollBar()->setValue(600);
        wheel(k.angle, k.modifiers);
        const double moved = c.scrollOffsetX() - 600;
        if (k.direction == 0) {
            EXPECT_EQ(moved, 0) << k.what;
        } else {
            EXPECT_GT(moved * k.direction, 20) << k.what;
        }
    }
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
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !c.isAutoScroll(); }, zvtest::kHangMs));
    EXPECT_EQ(c.scrollOffsetX(), 0);
    EXPECT_EQ(c.autoScrollTimer(), nullptr);
    // The pointer's position becomes a time on the frame grid; the cell shows that time.
    EXPECT_DOUBLE_EQ(dragged->materialModel()->mediaOriginTime(), ZVTrackGeometry::timeAtPosition(30, 120));
    EXPECT_DOUBLE_EQ(dragged->materialModel()->mediaOriginTime(), 8.0 / 30);
    EXPECT_DOUBLE_EQ(dragged->frame().x(), 8.0 / 30 * 120);

    // Rightwards; a second start keeps the first timer and its direction.
    c.startAutoScroll(1);
    zv::Timer* first = c.autoScrollTimer();
    c.startAutoScroll(0);
    EXPECT_EQ(c.autoScrollTimer(), first);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return c.scrollOffsetX() >= 45; }, zvtest::kHangMs))
        << "the view does not scroll on while the pointer stays at its edge";
    const double offset = c.scrollOffsetX(); // 15 points a step
    EXPECT_EQ(std::fmod(offset, 15), 0);
    EXPECT_DOUBLE_EQ(dragged->materialModel()->mediaOriginTime(),
                     ZVTrackGeometry::timeAtPosition(c.scrollView()->width() + offset - 50 - 20, 120));
    c.stopAutoScroll();
    EXPECT_FALSE(c.isAutoScroll());
    QTest::qWait(60);
    EXPECT_EQ(c.scrollOffsetX(), offset) << "stopped";

    // A negative grab offset stops at once and leaves the clip.
    const QRectF before = dragged->frame();
    c.setCurrentDragLocation(QPointF(-4, 0));
    c.scrollView()->horizontalScrollBar()->setValue(300);
    c.startAutoScroll(0);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !c.isAutoScroll(); }, zvtest::kHangMs));
    EXPECT_EQ(c.scrollOffsetX(), 285);
    EXPECT_EQ(dragged->frame(), before);

    // The drop (mouse-up) re-times the clip in the engine: all agree again.
    dragged->updateSceneTimeline(dragged->materialModel(), c.seekTime());
    EXPECT_CONSISTENT();
}

// Scrolled with the scroll bar, the timeline made no thumbnails for the range that came into view.
TEST_F(TrackContentView, ThumbnailsOfTheNewRangeComeSoonAfterAScrollBarScroll) {
    zvtest::TempDir dir;
    const std::string file = dir.file("long.mp4");
    ASSERT_TRUE(makeToneVideo(file, 20));
    ZVTrackContent& c = *content;
    c.show();
    c.resize(800, 300);
    c.setSeekTime(0);
    c.addMaterialViewWithSeekTime(probedClip(QString::fromStdString(file), MaterialTypeVideo, 0, 20), 0);
    ZVTrackMaterialView* cell = c.mainTrackMaterialArray().value(0);
    ASSERT_NE(cell, nullptr);
    const double slot = ZVTrackMaterialView::thumbnailChoiceWidth(64, 48, cell->frame().height());
    ASSERT_GT(slot, 0);
    // Every slot that meets [from, from + view width) has its picture (with `exact`: its own, no
    // longer its key frame's).
    const auto rangeShown = [&](double from, bool exact = false) {
        const int width = c.scrollView()->viewport()->width();
        for (int n = int(from / slot); n * slot < std::min(from + width, cell->frame().width()); ++n) {
            if (!cell->drawPictureDictionary().contains(QString::number(n)) || (exact && !cell->pictureIsExact(n))) {
                return false;
            }
        }
        return true;
    };
    // The margin's slots too: back at the start, every one comes from the cache.
    const auto allExact = [&] {
        const auto& shown = cell->drawPictureDictionary();
        return std::all_of(shown.keyBegin(), shown.keyEnd(), [&](const QString& n) { return cell->pictureIsExact(n.toInt()); });
    };
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rangeShown(0, true) && allExact(); }, zvtest::kHangMs));

    QScrollBar* bar = c.scrollView()->horizontalScrollBar();
    for (int i = 0; i < 2; ++i) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd); // a click in the trough
    }
    const double offset = c.scrollOffsetX();
    ASSERT_GT(offset, 1000);
    ASSERT_EQ(bar->value(), int(offset));
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rangeShown(offset); }, zvtest::kHangMs))
        << "the slots in view after the scroll have no pictures a second later";
    EXPECT_FALSE(cell->drawPictureDictionary().contains(QStringLiteral("0"))) << "the slots scrolled away go";

    // Back at the start, the pictures come from the shared cache, not from the file again (once this
    // range's own pictures have replaced their key frames').
    ASSERT_TRUE(
        zv::Dispatch::runMainLoopUntil([&] { return rangeShown(offset, true) && allExact(); }, zvtest::kHangMs));
    const qint64 decodes = ZVThumbnailCache::sharedCache().decodes();
    bar->setValue(0);
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return rangeShown(0); }, zvtest::kHangMs));
    EXPECT_EQ(ZVThumbnailCache::sharedCache().decodes(), decodes);
}

// A three-hour timeline at the largest scale: no widget is wider than the view, the scroller reaches
// the end, and the last clip's cell is where its time says, under the pointer.
TEST_F(TrackContentView, ThreeHoursAtTheLargestScale) {
    ZVTrackContent& c = *content;
    c.show();
    c.setRegistersUndo(false);
    for (int i = 0; i < 36; ++i) {
        c.addMaterialViewWithSeekTime(clip(MaterialTypePhoto, 300), 0); // five minutes each
    }
    c.setSecondWidth(ZVClipLimits::kMaxSecondWidth);
    ASSERT_EQ(c.secondWidth(), 240);
    ASSERT_DOUBLE_EQ(c.maxSeekTime(), 3 * 3600);
    EXPECT_CONSISTENT();

    ZVTrackMaterialView* last = c.mainTrackMaterialArray().last();
    ZVTrackMaterialView* first = c.mainTrackMaterialArray().first();
    const double lastX = (3 * 3600 - 300) * 240.0;
    c.setSeekTime(3 * 3600 - 299.5);
    c.scrollContentView(c.seekTime());
    QTest::qWait(10);
    EXPECT_DOUBLE_EQ(last->frame().x(), lastX);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(first->isHidden()) << "far from the view";
    const double origin = c.scrollOffsetX();
    EXPECT_EQ(last->geometry().x(), std::max(-4L, std::lround(lastX - origin)));
    EXPECT_LE(last->width(), c.scrollView()->viewport()->width() + 8);
    // The pointer over the clip's start finds its cell.
    const QPoint at(qRound(lastX - origin) + 3, qRound(last->frame().y()) + 10);
    EXPECT_EQ(c.materialContentView()->childAt(at), static_cast<QWidget*>(last));
    EXPECT_CONSISTENT();

    // Scrolled by the user towards the end (the content goes on for one view width after it).
    QScrollBar* bar = c.scrollView()->horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), std::lround(std::ceil(c.contentFrame().width())) - c.scrollView()->viewport()->width());
    bar->setValue(bar->maximum() - 400);
    EXPECT_DOUBLE_EQ(c.scrollOffsetX(), bar->maximum() - 400);
    const QRect g = last->geometry();
    EXPECT_EQ(g.x() + g.width(), std::lround(3 * 3600 * 240.0 - c.scrollOffsetX())) << "its end where its time says";
    EXPECT_CONSISTENT();
    QTest::qWait(10);
    EXPECT_TRUE(c.grab().save(zvtest::screenshotPath(QStringLiteral("timeline-three-hours-end.png"))));

    // Zoomed out while scrolled near the end: the window stays inside the much shorter content.
    c.setSecondWidth(ZVClipLimits::kMinSecondWidth);
    const double lastOrigin = std::max(0.0, c.contentFrame().width() - c.scrollView()->viewport()->width());
    EXPECT_LE(c.scrollOffsetX(), lastOrigin);
    EXPECT_EQ(bar->value(), std::lround(c.scrollOffsetX()));
    EXPECT_CONSISTENT();
    // Following the playhead to the end keeps the window inside the content too.
    c.setSeekTime(c.maxSeekTime());
    c.scrollContentView(c.seekTime());
    EXPECT_LE(c.scrollOffsetX(), bar->maximum());
    EXPECT_EQ(bar->value(), std::lround(c.scrollOffsetX()));
    EXPECT_EQ(last->geometry().right() + 1, std::lround(3 * 3600 - c.scrollOffsetX())) << "drawn where its time says";

    // Back to the start at the smallest scale: the whole project in view.
    bar->setValue(0);
    EXPECT_DOUBLE_EQ(last->frame().x(), 3 * 3600 - 300);
    EXPECT_CONSISTENT();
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
