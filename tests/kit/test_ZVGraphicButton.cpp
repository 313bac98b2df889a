/*
 * Checks a button whose picture, title, colours and border follow its state, and whose state
 * follows the pointer. The first tests set styles and a state by hand, or call the static
 * layoutFor with a stubbed text width, so they need no pointer. The others share a fixture with a
 * shown window and drive the button through hover, press, release and leave, counting actions and
 * hover reports. The define has to come before QTest is included: it makes QTest send mouse events
 * through the window layer, where Qt works out enter and leave events itself.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "support/pointer.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each call makes a new pixmap with a cacheKey of its own, by which a test can tell that a control
// shows this very picture and not one that looks the same.
QPixmap square(int side, QColor color = Qt::yellow) {
    QPixmap pm(side, side);
    pm.fill(color);
    return pm;
}

// Counts the hover reports of the control's tracking region.
class CountingButton : public ZVGraphicButton {
public:
    using ZVGraphicButton::ZVGraphicButton;
    // Both counters run from construction, so a test sets them to 0 just before the moves it wants
    // to count.
    int entered = 0;
    int exited = 0;

protected:
    void mouseEntered() override {
        // The base call has to stay: without it the subclass would cut off the hover handling that
        // the tests are about.
        ++entered;
        ZVGraphicButton::mouseEntered();
    }
    void mouseExited() override {
        ++exited;
        ZVGraphicButton::mouseExited();
    }
};

class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        button = new CountingButton(window.get());
        // Covers x 50 to 150 and y 50 to 80, so the window point (250, 150) used by the tests is
        // well outside.
        button->setGeometry(50, 50, 100, 30);
        button->setTitleString("Go");
        button->setAction([this](ZVGraphicButton*) { ++actions; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Members are destroyed in reverse order, which would end `actions` before `window`. Resetting
    // here deletes the button, whose action writes to `actions`, while the fixture is still whole.
    void TearDown() override { window.reset(); }

    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child, and not valid after TearDown.
    CountingButton* button = nullptr;
    int actions = 0;
};

TEST(ZVGraphicButtonTest, NewControlHasTheDefaultLook) {
    ZVGraphicButton b;
    b.resize(100, 30);
    b.setTitleString("Title");
    EXPECT_EQ(b.titleLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(b.titleLabel()->font().pixelSize(), 14);
    EXPECT_EQ(b.titleLabel()->alignment(), ZVTextFieldBase::AlignCenter);
    EXPECT_EQ(b.graphicInterval(), 4);
    EXPECT_FALSE(b.layerBackgroundColor().isValid());
    EXPECT_EQ(b.layerBorderWidth(), 0);
    // With no picture the label covers the whole control, and its centre alignment places the
    // text.
    EXPECT_EQ(b.titleLabel()->geometry(), QRect(0, 0, 100, 30));
}

TEST(ZVGraphicButtonTest, StateStylesFallBackToNormal) {
    struct Case {
        double normalRadius;
        // -1 means not set, which is different from 0.
        double stateRadius;
        unsigned state;
        double expectedRadius;
    };
    const Case cases[] = {
        {6, -1, ButtonStateHover, 6},     // unset hover radius: the normal one
        {6, 0, ButtonStateHover, 0},      // 0 is a value of its own: square corners
        {6, -1, ButtonStateHighlight, 6}, //
        {6, 2, ButtonStateSelected, 2},   //
        {6, 9, 7, 0},                     // an unknown state changes nothing (the layer keeps state 0's value)
    };
    for (const auto& c : cases) {
        ZVGraphicButton b;
        b.resize(60, 30);
        b.setNormalCornerRadius(c.normalRadius);
        b.setNormalBackgroundColor(Qt::red);
        // The three states get the same radius, so a table row works for whichever state it names.
        b.setHoverCornerRadius(c.stateRadius);
        b.setHighlightCornerRadius(c.stateRadius);
        b.setSelectedCornerRadius(c.stateRadius);
        b.setButtonState(ButtonStateNormal);
        if (c.state == 7) {
            // Taken from 6 to 0 while the state is normal, so the expected 0 differs both from the
            // first radius and from the 9 given to the other states.
            b.setNormalCornerRadius(0);
        }
        b.setButtonState(c.state);
        EXPECT_EQ(b.layerCornerRadius(), c.expectedRadius) << "state " << c.state << " radius " << c.stateRadius;
    }

    // Drawn: square corners with hover radius 0, rounded with the default -1.
    ZVGraphicButton b;
    b.resize(60, 30);
    b.setNormalBackgroundColor(Qt::red);
    b.setNormalCornerRadius(6);
    b.setButtonState(ButtonStateHover);
    // The pixel at (0, 0) lies outside a corner rounded by 6, so it must not be red, while the one
    // at the centre is red either way.
    EXPECT_NE(b.grab().toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(b.grab().toImage().pixelColor(30, 15), QColor(Qt::red));
    b.setHoverCornerRadius(0);
    // The state is set again after the radius, so the new value is applied even though the button
    // was already in hover.
    b.setButtonState(ButtonStateHover);
    EXPECT_EQ(b.grab().toImage().pixelColor(0, 0), QColor(Qt::red));

    // Only the normal picture and colours set: every state shows them.
    ZVGraphicButton p;
    p.resize(60, 30);
    const QPixmap picture = square(16);
    p.setNormalImage(picture);
    p.setNormalBorderWidth(2);
    p.setNormalBorderColor(Qt::blue);
    for (unsigned s : {1u, 2u, 3u}) {
        p.setButtonState(s);
        EXPECT_EQ(p.imageView()->image().cacheKey(), picture.cacheKey());
        EXPECT_EQ(p.layerBorderWidth(), 2);
        EXPECT_EQ(p.layerBorderColor(), QColor(Qt::blue));
    }
}

TEST(ZVGraphicButtonTest, LaysOutPictureAndTitle) {
    // A fixed width keeps the frames independent of the installed fonts; the layout adds 8 to the
    // measured 30.
    const auto fixed = [](const QString&, double) { return 30.0; }; // tw = 38
    struct Case {
        int alignment;
        unsigned imageAlignment;
        QRectF image;
        QRectF title;
    };
    // Picture 20, gap 4 and title 38 make 62, which leaves 38 of the 100. Alignment 2 splits that
    // and starts at 19, 0 starts at the left edge, and 1 starts at 38 to end at the right. Image
    // alignment 1 swaps the order: title at 19, picture at 19 + 38 + 4 = 61. The picture's y is
    // (30 - 20) / 2 = 5.
    const Case cases[] = {
        {2, 0, {19, 5, 20, 20}, {43, 0, 38, 30}},
        {0, 0, {0, 5, 20, 20}, {24, 0, 38, 30}},
        {1, 0, {38, 5, 20, 20}, {62, 0, 38, 30}},
        {2, 1, {61, 5, 20, 20}, {19, 0, 38, 30}},
    };
    for (const auto& c : cases) {
        const auto l =
            ZVGraphicButton::layoutFor({100, 30}, {}, c.alignment, c.imageAlignment, 4, "Go", 14, {20, 20}, fixed);
        EXPECT_EQ(l.imageFrame, c.image) << c.alignment << "/" << c.imageAlignment;
        EXPECT_EQ(l.titleFrame, c.title) << c.alignment << "/" << c.imageAlignment;
    }
    // A tall picture is fitted to the height, never enlarged; insets shrink the room.
    const auto tall = ZVGraphicButton::layoutFor({100, 30}, {5, 10, 5, 10}, 0, 0, 4, "Go", 14, {40, 80}, fixed);
    // The insets take 5 above and below, leaving a height of 20. The 40 x 80 picture keeps its
    // proportions and shrinks to 10 x 20, starting at the left inset of 10.
    EXPECT_EQ(tall.imageFrame, QRectF(10, 5, 10, 20));
    // Picture alone: clamped to the room, centred.
    const auto alone = ZVGraphicButton::layoutFor({100, 30}, {}, 2, 0, 4, "", 14, {120, 10}, fixed);
    // The width is cut from 120 to 100 while the height stays 10, so this is a clamp and not a
    // scaling; y is (30 - 10) / 2 = 10.
    EXPECT_EQ(alone.imageFrame, QRectF(0, 10, 100, 10));
    // An empty picture is left out: no NaN frames, the title takes the room.
    const auto empty = ZVGraphicButton::layoutFor({100, 30}, {}, 2, 0, 4, "Go", 14, {20, 0}, fixed);
    EXPECT_FALSE(empty.hasImage);
    EXPECT_EQ(empty.titleFrame, QRectF(0, 0, 100, 30));

    // The control itself, resized to 100 x 30 with a 20 x 20 picture.
    ZVGraphicButton b;
    b.setTextWidthFunction(fixed);
    b.setTitleString("Go");
    b.setNormalImage(square(20));
    b.resize(100, 30);
    b.show(); // a hidden widget is laid out for its new size when it is shown
    EXPECT_EQ(b.imageView()->geometry(), QRect(19, 5, 20, 20));
    EXPECT_EQ(b.titleLabel()->geometry(), QRect(43, 0, 38, 30));
    // With the system font the title is measured for real: picture at (100 - 20 - 4 - tw) / 2.
    ZVGraphicButton real;
    real.setTitleString("Go");
    real.setNormalImage(square(20));
    real.resize(100, 30);
    real.show();
    // Measured with the same function and the same 8 of padding as the layout, because the width
    // of the system font differs between machines.
    const double tw = ZVTextMeasure::systemTextWidth("Go", 14) + 8;
    EXPECT_EQ(real.imageView()->x(), int(std::lround((100 - 20 - 4 - tw) / 2)));
    // 24 is the picture's 20 plus the gap of 4.
    EXPECT_EQ(real.titleLabel()->x(), real.imageView()->x() + 24);
    EXPECT_EQ(real.titleLabel()->height(), 30);
}

TEST_F(ButtonWindow, DisabledLookStillSendsTheAction) {
    // Turning the view off changes the look and not the behaviour: the white title drops to an
    // alpha of 0.35 in all four states, and a click still sends the action. Whoever wants clicks
    // ignored has to filter them in the action.
    button->setViewEnable(false);
    for (unsigned s : {0u, 1u, 2u, 3u}) {
        button->setButtonState(s);
        const QColor c = button->titleLabel()->textColor();
        // rgb() leaves the alpha out, so the colour and the dimming are checked apart.
        EXPECT_EQ(c.rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(c.alphaF(), 0.35, 0.01);
    }
    button->setButtonState(ButtonStateNormal);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
}

TEST_F(ButtonWindow, SelectedStateIsSticky) {
    // Once selected, the button keeps that state through hover, press, release and leave, though
    // the click still counts as an action.
    button->setButtonState(ButtonStateSelected);
    QTest::mouseMove(button);
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
    EXPECT_EQ(actions, 1);
    QTest::mouseMove(window.get(), QPoint(250, 150));
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
}

TEST_F(ButtonWindow, HoverPressAndReleaseOutside) {
    ASSERT_TRUE(zvtest::movePointer(button, button->rect().center()));
    EXPECT_EQ(button->buttonState(), ButtonStateHover);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(button->buttonState(), ButtonStateHighlight);
    EXPECT_TRUE(button->mouseDown());
    // The pointer leaves with the button held down. Qt goes on sending the mouse to the widget
    // that was pressed, so the button learns of the release outside, clears its pressed flag and
    // sends no action.
    QTest::mouseMove(window.get(), QPoint(250, 150));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_EQ(button->buttonState(), ButtonStateNormal);
    EXPECT_FALSE(button->mouseDown());
    EXPECT_EQ(actions, 0);
}

TEST_F(ButtonWindow, OneEntryGivesOneHoverAfterRepeatedUpdates) {
    // Parks the pointer outside first, so that the move onto the button below is a real entry.
    ASSERT_TRUE(zvtest::movePointer(window.get(), QPoint(250, 150)));
    for (int i = 0; i < 5; ++i) {
        // Resizing, hiding and showing all touch the tracking region. If an old region stayed
        // behind each time, one entry would be reported several times.
        button->resize(100 + i, 30);
        button->hide();
        button->show();
    }
    button->entered = button->exited = 0;
    ASSERT_TRUE(zvtest::movePointer(button, QPoint(10, 10)));
    // A move within the button is not a second entry, so the count stays at 1.
    ASSERT_TRUE(zvtest::movePointer(button, QPoint(20, 12)));
    EXPECT_EQ(button->entered, 1);
    ASSERT_TRUE(zvtest::movePointer(window.get(), QPoint(250, 150)));
    EXPECT_EQ(button->exited, 1);
    EXPECT_EQ(button->buttonState(), ButtonStateNormal);
}

TEST_F(ButtonWindow, LanguageChangeKeepsTheLayout) {
    const QRect before = button->titleLabel()->geometry();
    // The title is text the caller set, so a change of language has to leave both the words and
    // their frame alone.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(button->titleLabel()->geometry(), before);
    EXPECT_EQ(button->titleLabel()->stringValue(), "Go");
}

} // namespace
