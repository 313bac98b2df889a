/*
 * Checks a button that tracks the pointer itself: which callbacks a press, a leave and a release
 * cause, which picture each state shows, and where title and icon go. The fixture puts the button
 * in a shown window with the pointer parked away from it, since a click counts only after the
 * pointer has entered. Tests then move the pointer in before pressing. The last test draws a plain
 * view and reads its pixels.
 */
#include "kit/HWNButton.h"
#include "support/pointer.h"
#include "support/test_paths.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// One flat colour per picture lets a test tell from a single pixel which picture was chosen.
QPixmap solid(const QColor& c, int w = 10, int h = 10) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

// The window is a member and owns the button, so the button goes with it after each test. The
// counters start at zero for every test because a new fixture is built each time.
struct ButtonFixture : ::testing::Test {
    QWidget window;
    HWNButton* button = nullptr;
    int clicks = 0, enters = 0, exits = 0;
    void SetUp() override {
        window.resize(300, 100);
        // Park the pointer on the window's background first, so that showing it enters no button.
        ASSERT_TRUE(zvtest::movePointer(&window, QPoint(290, 90)));
        button = new HWNButton(&window);
        button->setGeometry(20, 20, 100, 30);
        button->mouseDownAction = [this](HWNButton*) { ++clicks; };
        button->mouseEntered = [this](HWNButton*) { ++enters; };
        button->mouseExited = [this](HWNButton*) { ++exits; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Parked again once the window is on screen, so that every test starts with the pointer
        // outside the button.
        ASSERT_TRUE(zvtest::movePointer(&window, QPoint(290, 90)));
    }
};

} // namespace

TEST_F(ButtonFixture, ClickCompletesOnlyWhenReleasedInside) {
    // Pressed without ever having been entered: no click.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    // Inside the button's bounds, yet not a click: being entered is a state the button keeps, not
    // something it works out from the release point.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(clicks, 0);

    ASSERT_TRUE(zvtest::movePointer(button, QPoint(50, 15)));
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(button->isPointerInside());
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_TRUE(button->isPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(clicks, 1);

    // Press, leave, release outside: no click.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    // The button is 100 wide, so x = 150 is outside. The move and the release both lie out there,
    // but the exit is counted once.
    QTest::mouseMove(button, QPoint(150, 15));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonFixture, DisabledButtonShowsNormalImageGreyTitleAndCallsNothing) {
    button->normalImage = solid(Qt::red);
    button->setContentTitle(QStringLiteral("Title"));
    button->setEnabled(false);
    EXPECT_EQ(button->currentIcon().toImage().pixelColor(0, 0), QColor(Qt::red));
    // The title turns grey when disabled, while the picture stays the normal one.
    EXPECT_EQ(button->currentTitleColor(), QColor(173, 173, 173));
    QTest::mouseMove(button, QPoint(50, 15));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(clicks, 0);
    // The content title is kept apart from the text of Qt's own button class, which stays empty.
    EXPECT_TRUE(button->text().isEmpty());
}

TEST_F(ButtonFixture, IconForStateFallsBack) {
    button->normalImage = solid(Qt::red);
    button->onImage = solid(Qt::green);
    button->selectedImage = solid(Qt::blue);
    EXPECT_EQ(button->currentIcon().toImage().pixelColor(0, 0), QColor(Qt::red));
    button->setSelected(true);
    // Selected with the pointer outside shows the selected picture; once the pointer is inside,
    // the `onImage` one wins over it.
    EXPECT_EQ(button->currentIcon().toImage().pixelColor(0, 0), QColor(Qt::blue));
    ASSERT_TRUE(zvtest::movePointer(button, QPoint(50, 15)));
    EXPECT_EQ(button->currentIcon().toImage().pixelColor(0, 0), QColor(Qt::green));
    // Pressed inside without a pressed picture: the selected picture stands in.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(button->currentIcon().toImage().pixelColor(0, 0), QColor(Qt::blue));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
}

TEST_F(ButtonFixture, TitleAndIconPlacement) {
    const QSizeF text(40, 16);
    // Centred without icon or position.
    EXPECT_EQ(button->titleRect(text, 0), QRectF(30, 7, 40, 16));
    button->titlePosition = HWNPosition::initWithTop(0, 10, 0, 0);
    // The 10 becomes the title's x, while y keeps its centred 7.
    EXPECT_EQ(button->titleRect(text, 0), QRectF(10, 7, 40, 16));
    // With an icon the two are centred as one block, the title right of the icon.
    button->titlePosition.reset();
    // Icon and title together are 20 + 40 = 60 wide, so the block starts at (100 - 60) / 2 = 20
    // and the title at 40.
    EXPECT_EQ(button->iconRect(QSizeF(20, 20), 40), QRectF(20, 5, 20, 20));
    EXPECT_EQ(button->titleRect(text, 20), QRectF(40, 7, 40, 16));
    button->contentImagePosition = 2;
    // Position 2 puts the icon flush right, at 100 - 20 = 80; position 1 puts it flush left with
    // the title straight after it, at 20.
    EXPECT_EQ(button->iconRect(QSizeF(20, 20), 40), QRectF(80, 5, 20, 20));
    button->contentImagePosition = 1;
    EXPECT_EQ(button->iconRect(QSizeF(20, 20), 40), QRectF(0, 5, 20, 20));
    EXPECT_EQ(button->titleRect(text, 20).x(), 20);
}

TEST_F(ButtonFixture, CheckTypeUsesThePlatformPress) {
    button->isCheckType = true;
    int platformClicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++platformClicks; });
    ASSERT_TRUE(zvtest::movePointer(button, QPoint(50, 15)));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(platformClicks, 1);
    // A check-type button sends Qt's `clicked` and also runs its own action, once each.
    EXPECT_EQ(clicks, 1);

    button->isCheckType = false;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(platformClicks, 1); // its own tracking sends no action
}

TEST(HWNView, DrawsColourRadiusAndBorder) {
    QWidget host;
    host.resize(140, 80);
    host.setStyleSheet(QStringLiteral("background: white"));
    auto* view = new HWNView(&host);
    view->setGeometry(20, 20, 100, 40);
    view->setBackGroundColor(QColor(38, 135, 255));
    view->setCornerRadius(8);
    view->setBorderWidth(2);
    view->setBordColor(Qt::black);
    auto* button = new HWNButton(&host);
    button->setGeometry(30, 28, 80, 24);
    button->setContentTitle(QStringLiteral("Drawn"));
    button->backGroundColor = QColor(27, 27, 27);
    button->cornerRadius = 4;
    button->underLine = true;
    // The button is a sibling of the view, not its child, so this image holds the view alone; only
    // the saved picture of the host shows both.
    const QImage img = view->grab().toImage();
    EXPECT_EQ(img.pixelColor(50, 5), QColor(38, 135, 255));
    // Row 0 lies in the 2 pixel border and row 5 below it; column 50 keeps clear of the rounded
    // corners.
    EXPECT_EQ(img.pixelColor(50, 0), QColor(Qt::black));
    host.grab().save(zvtest::screenshotPath(QStringLiteral("kit-hwn.png")));
}
