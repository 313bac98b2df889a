/*
 * Drives a real ruler widget with paints and mouse events and checks its ticks, its seeking and
 * its scroll offset. The rule behind the numbers is x = time × secondWidth − offsetX. Ticks and
 * offset corrections come out of a paint, so the tests set the scale, seek time and offset first
 * and then redraw before reading them. A recording delegate keeps the seek and offset callbacks in
 * the order they arrive.
 */
#include "timelineviews/ZVTrackRuler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct RulerDelegate : ZVTrackRulerDelegate {
    std::vector<double> seeks;
    std::vector<double> offsets;
    void trackRulerSeekTimeChanged(ZVTrackRuler*, double t) override { seeks.push_back(t); }
    void trackRulerOffsetXChanged(ZVTrackRuler*, double x) override { offsets.push_back(x); }
};

class TrackRuler : public ::testing::Test {
protected:
    void SetUp() override {
        ruler.setMDelegate(&delegate);
        ruler.resize(600, 30);
        ruler.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
    }
    // A real paint of the whole ruler.
    void redraw() { ruler.repaint(); }
    const ZVTrackRuler::Tick* longTickAt(double x) const {
        for (const auto& t : ruler.lastTicks())
            if (t.isLong && std::abs(t.x - x) < 1e-6)
                return &t;
        return nullptr;
    }
    void press(double x) { QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(qRound(x), 15)); }
    // The event is built by hand with the left button held and delivered at once, which allows
    // positions outside the widget such as -300.
    void drag(double x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 15), ruler.mapToGlobal(QPointF(x, 15)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &move);
    }

    ZVTrackRuler ruler;
    RulerDelegate delegate;
};

TEST(TrackRulerSteps, TickStepFollowsTheScale) {
    // Points are seconds × secondWidth, as in 30 × 0.4 = 12. The step doubles its way from 0.05 up
    // to 12.8 s, and the two out-of-range rows end like widths 1 and 240.
    struct Case {
        double secondWidth, seconds, points;
    } cases[] = {{240, 0.05, 12}, {120, 0.1, 12}, {100, 0.1, 10}, {50, 0.2, 10}, {30, 0.4, 12}, {1, 12.8, 12.8},
                 // out of range: clamped first
                 {0.2, 12.8, 12.8}, {1000, 0.05, 12}};
    for (const Case& c : cases) {
        const auto step = ZVTrackRuler::tickStep(c.secondWidth);
        EXPECT_NEAR(step.seconds, c.seconds, 1e-12) << c.secondWidth;
        EXPECT_NEAR(step.points, c.points, 1e-12) << c.secondWidth;
    }
}

// A label comes every ten ticks: at width 120 a tick is 12 px, so labels lie 120 px or one second
// apart; at width 1 a tick is 12.8 px, and the label at 128 px reads 2 min 8 s.
TEST_F(TrackRuler, LabelsEveryTenthTickFromThePlayhead) {
    struct Case {
        double secondWidth;
        double x;
        const char* label;
    } cases[] = {{120, 0, "00:00:00.00"}, {120, 120, "00:00:01.00"}, {120, 480, "00:00:04.00"},
                 {240, 120, "00:00:00.50"}, {1, 128, "00:02:08.00"}};
    for (const Case& c : cases) {
        ruler.setSecondWidth(c.secondWidth);
        ruler.setSeekTime(0);
        ruler.setOffsetX(0);
        redraw();
        const auto* tick = longTickAt(c.x);
        ASSERT_NE(tick, nullptr) << c.secondWidth << " at " << c.x;
        EXPECT_EQ(tick->label, QString::fromLatin1(c.label));
    }
    // Short ticks between the labels, one step apart, and nothing drawn beyond the right edge.
    ruler.setSecondWidth(120);
    redraw();
    int shortTicks = 0;
    for (const auto& t : ruler.lastTicks()) {
        EXPECT_LT(t.x, 600);
        EXPECT_GE(t.x, -5 * 12);
        // Adding 1200, a multiple of 12, keeps fmod's argument positive for ticks left of zero.
        EXPECT_NEAR(std::fmod(t.x + 1200, 12), 0, 1e-9);
        shortTicks += t.isLong ? 0 : 1;
        EXPECT_EQ(t.isLong, !t.label.isEmpty());
    }
    // 600 / 12 gives 50 ticks from the left edge on, five of them long, which leaves 45 short
    // ones.
    EXPECT_GT(shortTicks, 40);
    // The marker's colour sits at the playhead on the baseline side.
    const QImage shot = ruler.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 26), QColor(39, 135, 255));
}

TEST_F(TrackRuler, ClickAndDragSeekWithinTheTimeline) {
    ruler.setSecondWidth(100);
    ruler.setOffsetX(200);
    ruler.setMaxSeekTime(2);
    press(50); // 2.5 s lies beyond the end
    EXPECT_TRUE(delegate.seeks.empty());
    EXPECT_DOUBLE_EQ(ruler.seekTime(), 0);

    ruler.setMaxSeekTime(2.5);
    press(50);
    ASSERT_EQ(delegate.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.seeks.back(), 2.5);
    EXPECT_DOUBLE_EQ(ruler.seekShowX(), 50);

    drag(400); // (400 + 200) / 100 = 6 s: held at the end
    EXPECT_DOUBLE_EQ(delegate.seeks.back(), 2.5);
    drag(-300); // −1 s: held at the start
    EXPECT_DOUBLE_EQ(delegate.seeks.back(), 0);
    drag(10);
    EXPECT_DOUBLE_EQ(delegate.seeks.back(), 2.1);
    // One accepted press and three drags: a press beyond the end is dropped, while a drag beyond
    // it is held at the limit.
    EXPECT_EQ(delegate.seeks.size(), 4u);
}

TEST_F(TrackRuler, RedrawKeepsTheMarkerInPlaceWhenZooming) {
    ruler.setSecondWidth(120);
    ruler.setSeekTime(10);
    ruler.setOffsetX(10 * 120 - 300);
    redraw();
    ASSERT_DOUBLE_EQ(ruler.seekShowX(), 300);
    delegate.offsets.clear();
    ruler.setSecondWidth(60);
    EXPECT_DOUBLE_EQ(ruler.seekShowX(), 300) << "the marker waits for the redraw";
    // The paint keeps the marker at 300 by choosing a new offset: 10 × 60 − 300 = 300, down from
    // 900.
    redraw();
    ASSERT_FALSE(delegate.offsets.empty());
    EXPECT_DOUBLE_EQ(delegate.offsets.back(), 300);
    EXPECT_DOUBLE_EQ(ruler.offsetX(), 300);
    EXPECT_DOUBLE_EQ(ruler.seekShowX(), 300);
}

TEST_F(TrackRuler, NegativeOffsetIsResetOnRedraw) {
    ruler.setSecondWidth(120);
    ruler.setSeekTime(1);
    ruler.setOffsetX(-50);
    // 1 × 120 + 50 = 170; once the paint has set the offset to 0 the marker stands at 120.
    EXPECT_DOUBLE_EQ(ruler.seekShowX(), 170);
    redraw();
    EXPECT_DOUBLE_EQ(ruler.offsetX(), 0);
    EXPECT_DOUBLE_EQ(ruler.seekShowX(), 120);
    ASSERT_FALSE(delegate.offsets.empty());
    EXPECT_DOUBLE_EQ(delegate.offsets.back(), 0);
    EXPECT_NE(longTickAt(120), nullptr);
}

} // namespace
