/*
 * Checks a title button's look, its geometry and its mouse handling against fixed numbers. Looks
 * are read back as values or from the pixels of a grabbed image, placement from static helpers
 * that need no widget. The define must come before QTest is included: it sends simulated mouse
 * events by way of the window, so that a move and a release aimed at the window still reach the
 * button that holds the press.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/CustomBtn.h"
#include "kit/ZVTextMeasure.h"

#include <QPainterPath>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Whether any pixel in the image is darker than the threshold (text ink on a light background).
int inkColumnsRightEdge(const QImage& image, QColor ink) {
    // Result when no pixel matches the ink; otherwise the rightmost matching column.
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 59, so the darker antialiased edge pixels of black
            // text count and the pale ones do not.
            if (std::abs(c.red() - ink.red()) < 60 && std::abs(c.green() - ink.green()) < 60 &&
                std::abs(c.blue() - ink.blue()) < 60) {
                right = std::max(right, x);
            }
        }
    }
    return right;
}

TEST(CustomBtnTest, DefaultsAndLinkLook) {
    CustomBtn b;
    const auto look = b.currentLook();
    EXPECT_EQ(look.title, QStringLiteral("按钮"));
    EXPECT_EQ(look.titleColor, QColor(Qt::black));
    EXPECT_EQ(look.font.pixelSize(), 17);
    EXPECT_FALSE(look.background.isValid());

    b.setTitle(QStringLiteral(""));
    EXPECT_EQ(b.currentLook().title, QString()) << "an empty title is a title of its own";

    b.setIsHighlighted(true);
    EXPECT_EQ(b.titleColor(), QColor(40, 135, 255));
    EXPECT_EQ(b.textUnderLineStyle(), 1);
    // Switching the highlight off sets a grey of its own; the black the button began with does not
    // come back.
    b.setIsHighlighted(false);
    EXPECT_EQ(b.titleColor(), QColor(197, 197, 197));
    EXPECT_EQ(b.textUnderLineStyle(), 0);
}

TEST(CustomBtnTest, CornersAndAlignment) {
    // Top corners rounded, bottom corners square.
    const QPainterPath path = CustomBtn::backgroundPath(QRectF(0, 0, 60, 30), 3, 6);
    // Half a pixel in from the corner is about 7.8 from the arc's centre at (6, 6), so a radius of
    // 6 leaves it out.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(59.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(0.5, 29.5)));
    EXPECT_TRUE(path.contains(QPointF(59.5, 29.5)));
    const QPainterPath all = CustomBtn::backgroundPath(QRectF(0, 0, 60, 30), -1, 6);
    EXPECT_FALSE(all.contains(QPointF(0.5, 29.5)));

    struct Case {
        int alignment;
        double x;
    };
    // A 60 wide title leaves 40 of 100 free: none, half or all of it goes to the left, and 7 lands
    // where 2 does.
    for (const auto& c : {Case{0, 0}, Case{1, 20}, Case{2, 40}, Case{7, 40}}) {
        EXPECT_EQ(CustomBtn::titleRect({100, 30}, {60, 20}, c.alignment), QRectF(c.x, 5, 60, 20));
    }

    // Drawn flush right: the title's ink ends at the right edge.
    CustomBtn b;
    b.resize(160, 30);
    b.setBackgroundColor(Qt::white);
    b.setTitle("Right");
    b.setTitleColor(Qt::black);
    b.setTextAlignment(2);
    const int right = inkColumnsRightEdge(b.grab().toImage(), Qt::black);
    EXPECT_GE(right, 150);
    b.setTextAlignment(0);
    EXPECT_LT(inkColumnsRightEdge(b.grab().toImage(), Qt::black), 100);
}

TEST(CustomBtnTest, PressedLookWhileHeldAndNoActionOutside) {
    QWidget window;
    window.resize(300, 100);
    auto* b = new CustomBtn(&window);
    b->setGeometry(10, 10, 120, 40);
    b->setTitle("Link");
    b->setBackgroundColor(Qt::white);
    b->setSelectedBackgroundColor(Qt::blue);
    int actions = 0;
    b->setAction([&](CustomBtn*) { ++actions; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_TRUE(b->mouseDown());
    EXPECT_EQ(b->grab().toImage().pixelColor(2, 2), QColor(Qt::blue));
    // The button took the press, so it gets this move and the release although both lie outside
    // it.
    QTest::mouseMove(&window, QPoint(250, 80));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(250, 80));
    EXPECT_FALSE(b->mouseDown());
    EXPECT_EQ(b->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(actions, 0);

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(actions, 1);

    // The same title again asks for no redraw; a new one does.
    const int before = b->displayRequests();
    b->setTitle("Link");
    EXPECT_EQ(b->displayRequests(), before);
    b->setTitle("Other");
    EXPECT_EQ(b->displayRequests(), before + 1);
}

} // namespace
