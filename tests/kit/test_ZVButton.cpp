/*
 * Checks how a titled button changes its colours, border and picture as its state changes, both
 * through direct state calls and through simulated pointer events. The macro must precede the
 * QTest include, so that events pass through the platform window layer and Qt produces enter and
 * leave itself. The fixture shows one button in a window, counts its clicks and parks the pointer
 * outside it, so each test begins without hover.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/ZVButton.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ZVButtonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        button = new ZVButton("OK", window.get());
        button->setGeometry(50, 50, 100, 32);
        // The handler captures the fixture; TearDown deletes the window and its button while the
        // counter still exists.
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++clicks; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseMove(window.get(), QPoint(250, 150));
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<QWidget> window;
    ZVButton* button = nullptr;
    int clicks = 0;
};

TEST_F(ZVButtonWindow, DefaultLooksPerState) {
    // At rest: grey title on a light background, no border while hasBorder is off.
    EXPECT_EQ(button->titleColor(), QColor(0x616266));
    // QColor built from a plain 0xRRGGBB value ignores the alpha part and is opaque, so these
    // values compare directly with the button's colours.
    EXPECT_EQ(button->layerBackgroundColor(), QColor(0xF2F3FA));
    EXPECT_EQ(button->layerBorderWidth(), 0);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(button->layerBackgroundColor(), QColor(0xE8E9EB));
    EXPECT_EQ(button->layerBorderWidth(), 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    button->setHasBorder(true);
    button->setButtonState(ButtonStateSelected);
    // The same state would have no border without the flag: the width becomes 2 because both the
    // selected state and hasBorder are set.
    EXPECT_EQ(button->layerBorderWidth(), 2);
    EXPECT_EQ(button->layerBorderColor(), QColor(0x6482FA));
    EXPECT_EQ(button->titleColor(), QColor(0x5574F2));
    EXPECT_EQ(button->layerBackgroundColor(), QColor(0xE0E7FF));
    // Drawn: the selected background fills the middle.
    EXPECT_EQ(button->grab().toImage().pixelColor(5, 16), QColor(0xE0E7FF));
}

TEST_F(ZVButtonWindow, SelectionIsAppliedOnceAndIgnoresThePointer) {
    // Looks may already have been applied during set-up, so the test counts from here. Setting the
    // same state twice must add one, not two.
    const int before = button->lookApplications();
    button->setButtonState(ButtonStateSelected);
    button->setButtonState(ButtonStateSelected);
    EXPECT_EQ(button->lookApplications(), before + 1);
    EXPECT_TRUE(button->selected());

    QTest::mouseMove(button);
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
    // Hover is tracked apart from the state, so a selected button knows that the pointer is over
    // it and still keeps its selected look.
    EXPECT_TRUE(button->hover());
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(button->layerBackgroundColor(), QColor(0xE0E7FF));
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(button->buttonState(), ButtonStateSelected);
    // Selection blocks the pressed look but not the click itself.
    EXPECT_EQ(clicks, 1);

    // A new title on a selected button is coloured with the normal colour until the next state change.
    button->setTitle("Apply");
    EXPECT_EQ(button->titleColor(), QColor(0x616266));

    button->setButtonState(ButtonStateNormal);
    EXPECT_FALSE(button->selected());
}

TEST_F(ZVButtonWindow, OnlyTheNormalPictureKeepsShowing) {
    QPixmap pm(12, 12);
    pm.fill(Qt::red);
    button->setNormalImage(pm);
    // Setting an unchanged state is ignored, so the test leaves the normal state and returns to
    // have it applied with the new picture.
    button->setButtonState(ButtonStateHover);
    button->setButtonState(ButtonStateNormal);
    for (unsigned s : {1u, 2u, 3u}) {
        button->setButtonState(s);
        // No picture was given for other states, so the same pixmap, recognised by its cache key,
        // must remain.
        EXPECT_EQ(button->defaultImage().cacheKey(), pm.cacheKey());
    }
}

TEST_F(ZVButtonWindow, DisabledButtonTakesNoPressedLook) {
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_NE(button->buttonState(), ButtonStateHighlight);
    EXPECT_NE(button->layerBackgroundColor(), QColor(0xE8E9EB));
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ZVButtonWindow, HoverEntersAndLeavesOncePerPass) {
    // Resizes to widths 100, 101 and 102 before the pointer arrives, to show that entering and
    // leaving still work after size changes.
    for (int i = 0; i < 3; ++i) {
        button->resize(100 + i, 32);
    }
    QTest::mouseMove(button, QPoint(10, 10));
    EXPECT_EQ(button->buttonState(), ButtonStateHover);
    // Hover uses the same background as the resting look, so the colour alone cannot tell them
    // apart and the state is checked as well.
    EXPECT_EQ(button->layerBackgroundColor(), QColor(0xF2F3FA));
    QTest::mouseMove(window.get(), QPoint(250, 150));
    EXPECT_EQ(button->buttonState(), ButtonStateNormal);
    EXPECT_FALSE(button->hover());
}

} // namespace
