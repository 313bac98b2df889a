// The crop box: angle snapping, press zones, moving, scaling and turning through real mouse events.
#include "preview/CropBoxView.h"
#include "preview_test_support.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The enclosing view: counts the presses and releases the box hands on.
struct Parent : QWidget {
    int presses = 0, releases = 0;
    QPointF lastPress;
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        lastPress = e->position();
    }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

struct Recorder : CropBoxViewDelegate {
    int downs = 0, drags = 0, ups = 0;
    std::vector<double> angles;
    void cropBoxViewMouseDown(CropBoxView*, QMouseEvent*) override { ++downs; }
    void cropBoxViewMouseDragged(CropBoxView*, QMouseEvent*) override { ++drags; }
    void cropBoxViewMouseUp(CropBoxView*, QMouseEvent*) override { ++ups; }
    void cropBoxViewAngleChanged(CropBoxView*, double a) override { angles.push_back(a); }
};

struct Fixture {
    Parent parent;
    CropBoxView* box;
    Recorder rec;
    Fixture(QSize view = {640, 360}) {
        parent.resize(view + QSize(100, 100));
        box = new CropBoxView(QRectF(QPointF(50, 50), QSizeF(view)), &parent);
        box->setDelegate(&rec);
        parent.show();
    }
    void press(QPointF p) { QTest::mousePress(box, Qt::LeftButton, {}, p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(box, Qt::LeftButton, {}, p.toPoint()); }
    void gesture(QPointF from, QPointF to) { pvtest::gesture(box, from, to); }
};

TEST(CropBox, AngleIsWholeDegreesSnappedNearRightAngles) {
    struct Case {
        double in, out;
    };
    for (Case c : {Case{359.6, 0}, {91.9, 90}, {92, 92}, {450, 90}, {-1.5, 0}, {-181, -181}, {-30.7, -30}, {725, 5},
                   {88, 88}, {89, 90}, {181, 180}, {269, 270}, {358, 358}, {-90, -90}}) {
        EXPECT_EQ(CropBoxView::normalizedAngle(c.in), c.out) << c.in;
    }
    CropBoxView box(QRectF(0, 0, 200, 200), nullptr);
    box.setClipRect(QRectF(50, 50, 100, 40));
    box.setAngle(359.6);
    EXPECT_EQ(box.angle(), 0);
    // the handle lies 30 points below the bottom edge at 0 degrees, to the left at 90
    EXPECT_EQ(box.circleFrame().center(), QPointF(100, 70 + 50));
    box.setAngle(91);
    EXPECT_NEAR(box.circleFrame().center().x(), 100 - 50, 1e-9);
    EXPECT_NEAR(box.circleFrame().center().y(), 70, 1e-9);
    // a box with no height keeps its handle where it was
    const QRectF before = box.circleFrame();
    box.setClipRect(QRectF(10, 10, 100, 0));
    box.setAngle(0);
    EXPECT_EQ(box.circleFrame(), before);
}

TEST(CropBox, PressZonesOfSmallBoxesThroughRealPresses) {
    Fixture f;
    struct Case {
        QRectF box;
        double angle;
        QPointF at; // in the box view
        unsigned zone;
    };
    const QRectF narrow(100, 100, 10, 40); // centre (105, 120)
    const QRectF tiny(300, 200, 4, 4);     // centre (302, 202)
    const QRectF wide(100, 100, 100, 50);  // centre (150, 125)
    for (const Case& c : {
             // 3 points inside the left edge at the middle: the left handle, not the inside
             Case{narrow, 0, {103, 120}, CropBoxZoneLeft},
             // corner zones of a 10-wide box reach 8 outside and 5 inside: 13 wide
             Case{narrow, 0, {93, 100}, CropBoxZoneTopLeft},
             Case{narrow, 0, {102, 95}, CropBoxZoneTop},
             Case{narrow, 0, {91, 95}, CropBoxZoneNone},
             Case{wide, 0, {150, 125}, CropBoxZoneInside},
             Case{wide, 0, {205, 125}, CropBoxZoneRight},
             Case{wide, 0, {150, 155}, CropBoxZoneBottom},
             Case{wide, 0, {196, 146}, CropBoxZoneBottomRight},
             // a corner square of a tiny box overlaps the mid-edge zones: the higher number wins
             Case{tiny, 0, {301, 203}, CropBoxZoneBottom},
             Case{tiny, 0, {303, 201}, CropBoxZoneRight},
             // turned by 90 degrees the box's left side faces up
             Case{wide, 90, {150, 125 - 25 + 3}, CropBoxZoneInside},
             Case{wide, 90, {150, 125 - 50 + 3}, CropBoxZoneLeft},
         }) {
        f.box->setClipRect(c.box);
        f.box->setAngle(c.angle);
        f.box->setIsHiddenCircle(true);
        f.press(c.at);
        f.release(c.at);
        EXPECT_EQ(f.box->touchPositon(), c.zone) << c.at.x() << "," << c.at.y() << " angle " << c.angle;
    }
    EXPECT_EQ(f.rec.downs, 12);
    EXPECT_EQ(f.rec.ups, 12);
}

TEST(CropBox, TheRotationHandleKeepsItsPressOthersArePassedOn) {
    Fixture f;
    f.box->setClipRect(QRectF(100, 100, 100, 50));
    f.box->setAngle(0);
    f.box->setIsHiddenCircle(false);
    const QPointF handle = f.box->circleFrame().center();
    EXPECT_EQ(handle, QPointF(150, 125 + 55));
    f.press(handle);
    EXPECT_EQ(f.box->touchPositon(), CropBoxZoneRotate);
    EXPECT_EQ(f.parent.presses, 0);
    f.release(handle);
    f.press(QPointF(150, 125));
    EXPECT_EQ(f.parent.presses, 1);
    EXPECT_EQ(f.parent.lastPress, QPointF(200, 175)); // in the parent's own coordinates
    f.release(QPointF(150, 125));
    EXPECT_EQ(f.parent.releases, 2);
}

TEST(CropBox, MovingKeepsTheTurnedBoxTouchingTheView) {
    Fixture f; // a 640 x 360 view
    struct Case {
        double angle;
        double toX; // where the drag would put the box's left edge
        double x;   // where it lands
    };
    const double half45 = (150 * std::sqrt(0.5) - 100) / 2; // half of bounding width minus width
    for (Case c : {Case{0, 700, 640}, {0, -300, -100}, {0, 200, 200}, {45, 700, 640 + half45},
                   {45, -300, -100 - half45}}) {
        f.box->setClipRect(QRectF(100, 100, 100, 50));
        f.box->setAngle(c.angle);
        f.gesture(QPointF(150, 125), QPointF(150 + c.toX - 100, 125));
        EXPECT_NEAR(f.box->clipRect().x(), c.x, 1e-6) << c.angle << " " << c.toX;
        EXPECT_EQ(f.box->clipRect().size(), QSizeF(100, 50));
    }
    EXPECT_EQ(f.rec.drags, 5);
}

TEST(CropBox, HandlesScaleUniformlyAboutTheCentreDownToEightPoints) {
    Fixture f;
    const QRectF start(200, 100, 100, 50); // centre (250, 125)
    struct Case {
        QPointF press, to;
        QSizeF size;
    };
    for (const Case& c : {
             // a corner dragged straight out to twice its distance doubles both sides
             Case{{300, 150}, {350, 175}, {200, 100}},
             // an edge handle scales both sides too
             Case{{300, 125}, {325, 125}, {150, 75}},
             // a tenth of the way: 10 x 5 is below the minimum, the smaller side becomes 8
             Case{{300, 150}, {255, 127.5}, {16, 8}},
             // through the centre to the far side: smallest size, proportions kept
             Case{{300, 150}, {220, 110}, {16, 8}},
         }) {
        f.box->setClipRect(start);
        f.box->setAngle(0);
        f.gesture(c.press, c.to);
        EXPECT_NEAR(f.box->clipRect().width(), c.size.width(), 1e-6);
        EXPECT_NEAR(f.box->clipRect().height(), c.size.height(), 1e-6);
        EXPECT_NEAR(f.box->clipRect().center().x(), 250, 1e-6);
        EXPECT_NEAR(f.box->clipRect().center().y(), 125, 1e-6);
    }
    // a tall box keeps its width at the minimum
    EXPECT_EQ(CropBoxView::scaledRect(QRectF(0, 0, 50, 100), {50, 100}, {25, 50}).size(), QSizeF(8, 16));
}

TEST(CropBox, TurningFollowsThePointerAroundTheCentre) {
    Fixture f;
    const QRectF r(200, 100, 100, 50); // centre (250, 125)
    struct Case {
        QPointF to;
        double angle;
    };
    for (Case c : {Case{{250, 20}, 180}, {{250, 300}, 0}, {{100, 125}, 90}, {{400, 125}, 270},
                   // 10 points left of straight below, far away: under 2 degrees snaps to 0
                   {{240, 525}, 0},
                   {{240, 225}, 5}}) {
        f.box->setClipRect(r);
        f.box->setAngle(0);
        f.box->setIsHiddenCircle(false);
        f.gesture(f.box->circleFrame().center(), c.to);
        EXPECT_EQ(f.box->angle(), c.angle) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(f.box->clipRect(), r); // turning never moves or scales
    }
    EXPECT_EQ(f.rec.angles, (std::vector<double>{180, 0, 90, 270, 0, 5}));
    EXPECT_EQ(f.rec.drags, 0);
}

} // namespace
