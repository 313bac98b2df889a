/*
 * Checks small helper widgets: covers that keep clicks from a button, geometry and colour helpers,
 * and views that paint a picture or a plain colour. The define must come before QTest is included:
 * it sends test clicks through the window system layer, so Qt itself picks the widget under the
 * point. Without it, a click sent to the window would go straight to that widget and never reach
 * the button or a cover.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/ZVCropTmpView.h"
#include "kit/ZVEventFilterView.h"
#include "kit/ZVEventMaskView.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVViewFrame.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ZVSmallViewsTest, CoversSwallowClicksMeantForTheButtonBeneath) {
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton("Beneath", &window);
    button->setGeometry(10, 10, 100, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* filter = new ZVEventFilterView(&window);
    filter->setGeometry(0, 0, 200, 100);
    filter->show();
    // (50, 30) lies inside the button, which spans x 10 to 110 and y 10 to 50.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicks, 0);
    // The dimming cover is black at 40 % opacity.
    const QColor c = filter->grab().toImage().pixelColor(5, 80);
    EXPECT_LT(c.red(), window.palette().color(QPalette::Window).red());
    delete filter;

    auto* mask = new ZVEventMaskView(&window);
    mask->setGeometry(0, 0, 200, 100);
    mask->show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicks, 0);
    delete mask;

    // The same click with no cover left must count, which proves that the covers stopped the
    // earlier ones and not a wrong position.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicks, 1);
}

TEST(ZVSmallViewsTest, FrameHelpers) {
    QWidget parent;
    auto* v = new QWidget(&parent);
    v->setGeometry(10, 20, 30, 40);
    ZVViewFrame::setWidth(v, 55);
    EXPECT_EQ(v->geometry(), QRect(10, 20, 55, 40));
    ZVViewFrame::setX(v, 1);
    ZVViewFrame::setHeight(v, 2);
    EXPECT_EQ(v->geometry(), QRect(1, 20, 55, 2));
    ZVViewFrame::setBackgroundColor(v, Qt::red);
    // The getter answers black even after red was set; the palette is where the colour can be
    // read.
    EXPECT_EQ(ZVViewFrame::backgroundColor(v), QColor(Qt::black));
    EXPECT_EQ(v->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(ZVViewFrame::insertVibrancyViewBlendingMode(v, 0), nullptr);
}

TEST(ZVSmallViewsTest, FlippedViewDrawsOnlyItsPictureAndCropViewItsColour) {
    ZVFlippedView view;
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.resize(40, 20);
    auto* child = new QWidget(&view);
    child->move(0, 0);
    EXPECT_EQ(child->mapTo(&view, QPoint(0, 0)), QPoint(0, 0));
    QPixmap pm(4, 4);
    pm.fill(Qt::green);
    view.setBackNormalImage(pm);
    // The picture is 4 by 4, so the far corner is green only if it was scaled to 40 by 20.
    EXPECT_EQ(view.grab().toImage().pixelColor(39, 19), QColor(Qt::green)) << "stretched over the bounds";

    ZVCropTmpView crop;
    crop.resize(10, 10);
    crop.setBackgroundColor(Qt::red);
    QTest::qWait(1);
    EXPECT_EQ(crop.grab().toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(crop.backgroundColor(), QColor(Qt::red));
}

} // namespace
