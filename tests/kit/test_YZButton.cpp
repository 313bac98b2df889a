/*
 * Drives the hover behaviour of image buttons by moving a simulated pointer over a real, exposed
 * window, then reads back picture, explanation label and delegate counts. The macro must come
 * before QTest is included: it sends mouse events through the platform window layer, so that Qt
 * itself works out the enter and leave events. Tests built on the fixture start with the pointer
 * parked off the button, so the first move onto it counts as an entry. Press, drag, click and
 * fixed-colour behaviour are checked on the related button classes in the same way.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/BackButton.h"
#include "kit/BaseButton.h"
#include "kit/YZButton.h"
#include "kit/YZMouseDownButton.h"
#include "kit/ZVButtonExtension.h"
#include "kit/ZVGraphicMenu.h"
#include "kit/ZVLabel.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QPixmap filled(QColor color) {
    QPixmap pm(16, 16);
    pm.fill(color);
    return pm;
}

// Counts enters and exits separately, because an exit can be reported without a matching enter, as
// the open menu test shows.
struct CountingDelegate : YZButtonDelegate {
    int entered = 0;
    int exited = 0;
    void buttonMouseEnter(YZButton*) override { ++entered; }
    void buttonMouseExited(YZButton*) override { ++exited; }
};

class YZWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 400);
        button = new YZButton(window.get());
        // The button runs from x 780 to 810 in a window 800 wide, so its explanation cannot start
        // at the button's left edge and has to be shifted. The point (5, 5) used for hovering is
        // still inside the window, at (785, 305).
        button->setGeometry(780, 300, 30, 30);
        button->setDefaultImage(normal);
        button->setSelectedImage(hover);
        button->updateImage();
        button->setExplainString("Play");
        button->setMDelegate(&delegate);
        window->show();
        // Simulated pointer events need an exposed window; a failed wait here ends the test before
        // its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseMove(window.get(), QPoint(100, 100));
    }
    // The window has to go first, taking its child button with it. Members are destroyed in
    // reverse order, so without this reset the delegate would be gone while the button still
    // pointed at it.
    void TearDown() override { window.reset(); }

    std::unique_ptr<QWidget> window;
    YZButton* button = nullptr;
    CountingDelegate delegate;
    QPixmap normal = filled(Qt::gray);
    QPixmap hover = filled(Qt::white);
};

TEST(YZButtonTest, ExplanationSitsBelowTheButtonInsideTheWindow) {
    struct Case {
        QRectF button;
        double contentWidth;
        double textWidth;
        QRectF expected;
    };
    // The frame is the text width plus 15, 20 high, and starts 5 below the button. First case: 24
    // + 15 = 39 wide, y = 300 + 30 + 5 = 335, and x = 800 - 39 = 761 instead of 780. Second case:
    // 50 + 15 = 65 fits, so x stays 10, with y = 10 + 30 + 5 = 45.
    const Case cases[] = {
        {{780, 300, 30, 30}, 800, 24, {761, 335, 39, 20}}, // pushed left to stay inside
        {{10, 10, 30, 30}, 800, 50, {10, 45, 65, 20}},     // from the button's left edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YZButton::explanationFrame(c.button, c.contentWidth, c.textWidth), c.expected);
    }
    EXPECT_EQ(YZButton::measureSinglelineStringSize(QString(), 12), QSizeF(0, 0));
}

TEST_F(YZWindow, HoverShowsThePictureAndTheExplanation) {
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_TRUE(button->mouseIn());
    // Copies of a QPixmap share their cache key, so this tells which of the two pictures is in use
    // without comparing pixels.
    EXPECT_EQ(button->image().cacheKey(), hover.cacheKey());
    ASSERT_TRUE(button->isExplanationShown());
    ZVLabel* label = button->warningLabel();
    // The label belongs to the window and not to the button, since a child widget is clipped to
    // its parent and this one lies below the button.
    EXPECT_EQ(label->parentWidget(), window.get());
    // The text width depends on the installed font, so the expected frame is computed from a
    // measurement instead of being written out.
    const double w = YZButton::measureSinglelineStringSize("Play", 12).width();
    EXPECT_EQ(label->geometry(), YZButton::explanationFrame({780, 300, 30, 30}, 800, w).toRect());
    EXPECT_EQ(label->stringValue(), "Play");
    EXPECT_EQ(delegate.entered, 1);

    QTest::mouseMove(window.get(), QPoint(100, 100));
    EXPECT_FALSE(button->mouseIn());
    EXPECT_EQ(button->image().cacheKey(), normal.cacheKey());
    EXPECT_FALSE(button->isExplanationShown());
    EXPECT_EQ(delegate.exited, 1);
}

// A tab switch hides the hovered button with its page and shows another page's button under the
// pointer: the hidden button's explanation goes, also when its text was emptied meanwhile (a
// language or state change), so that explanations never pile up.
TEST_F(YZWindow, ExplanationGoesWithItsHiddenPage) {
    // Searches the whole widget tree under the window, so a label left behind by either page's
    // button is counted too.
    const auto shown = [&] {
        int n = 0;
        for (ZVLabel* l : window->findChildren<ZVLabel*>()) {
            n += l->isVisible();
        }
        return n;
    };
    QWidget* pages[2];
    YZButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        // A child added to a window that is already visible stays hidden until it is shown, so
        // both pages start hidden.
        pages[i] = new QWidget(window.get());
        pages[i]->setGeometry(0, 0, 400, 200);
        buttons[i] = new YZButton(pages[i]);
        buttons[i]->setGeometry(50, 50, 30, 30);
        buttons[i]->setExplainString(i == 0 ? "First" : "Second");
    }
    pages[0]->show();
    QTest::mouseMove(buttons[0], QPoint(5, 5));
    ASSERT_TRUE(buttons[0]->isExplanationShown());
    for (int round = 0; round < 3; ++round) {
        // Rounds go from page 0 to 1, from 1 to 0, then from 0 to 1 again. In the last one the
        // button being left has its text emptied first, so hiding must not depend on the text
        // still being there.
        const int from = round % 2;
        if (round == 2) {
            buttons[from]->setExplainString(QString());
        }
        pages[from]->hide();
        pages[1 - from]->show();
        // Before the pointer moves again (a key switched the tabs, or the pointer rests).
        EXPECT_FALSE(buttons[from]->isExplanationShown()) << "round " << round;
        EXPECT_FALSE(buttons[from]->mouseIn()) << "round " << round;
        // The x offset grows with the round (6, 7, 8), so the pointer lands on a new point each
        // time and a move is really delivered.
        QTest::mouseMove(buttons[1 - from], QPoint(6 + round, 6));
        EXPECT_LE(shown(), 1) << "explanations pile up, round " << round;
    }
}

TEST_F(YZWindow, HoverIsRefusedUnderAnOpenMenu) {
    auto* menu = new ZVGraphicMenu(window.get());
    menu->resize(100, 50);
    // The menu is opened at (10, 10), far from the button at (780, 300), so the refusal comes from
    // a menu being open and not from it covering the button.
    menu->showMenuInView(window.get(), QPointF(10, 10));
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_FALSE(button->mouseIn());
    EXPECT_EQ(button->image().cacheKey(), normal.cacheKey());
    EXPECT_FALSE(button->isExplanationShown());
    EXPECT_EQ(delegate.entered, 0);
    // Leaving still hides and tells the delegate.
    QTest::mouseMove(window.get(), QPoint(300, 200));
    // The exit is reported although no enter was, so a delegate must not assume that the two calls
    // come in pairs.
    EXPECT_EQ(delegate.exited, 1);

    // Once the menu is closed, hovering works again.
    menu->hiddenMenuView();
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_TRUE(button->mouseIn());
    EXPECT_EQ(delegate.entered, 1);
}

TEST_F(YZWindow, NoHoverPictureOrExplanationLeavesThingsAlone) {
    button->setSelectedImage(QPixmap());
    button->setExplainString(QString());
    QTest::mouseMove(button, QPoint(5, 5));
    // The hover state is kept even when there is nothing to show for it; a null hover picture
    // leaves the normal one in place.
    EXPECT_TRUE(button->mouseIn());
    EXPECT_EQ(button->image().cacheKey(), normal.cacheKey());
    EXPECT_FALSE(button->isExplanationShown());
    // Without a text the label is never put into the window, so it still has no parent after the
    // hover.
    EXPECT_EQ(button->warningLabel()->parentWidget(), nullptr);
}

TEST_F(YZWindow, CustomDisabledLookStillClicks) {
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    // This changes the opacity but not whether the button accepts input, unlike
    // QWidget::setEnabled, so callers have to ignore the click themselves if they need that.
    button->setCustomEnabel(false);
    EXPECT_DOUBLE_EQ(button->opacity(), 0.4);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button->setCustomEnabel(true);
    EXPECT_DOUBLE_EQ(button->opacity(), 1.0);
}

TEST_F(YZWindow, MouseDownButtonDropsItsHoverPictureWhenPressed) {
    auto* b = new YZMouseDownButton(window.get());
    b->setGeometry(100, 300, 30, 30);
    b->setDefaultImage(normal);
    b->setSelectedImage(hover);
    b->setExplainString("Full screen");
    b->show();
    QTest::mouseMove(b, QPoint(5, 5));
    EXPECT_EQ(b->image().cacheKey(), hover.cacheKey());
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Pressing clears the hover state and its picture while the pointer is still over the button;
    // the explanation follows a separate rule and stays.
    EXPECT_FALSE(b->mouseIn());
    EXPECT_EQ(b->image().cacheKey(), normal.cacheKey());
    EXPECT_TRUE(b->isExplanationShown()) << "the explanation stays until the pointer leaves";
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

// Keeps just the latest report, so an empty map means that the delegate was not called.
struct RecordingBack : BackButtonDelegate {
    QVariantMap last;
    void goBackParams(const QVariantMap& params) override { last = params; }
};

TEST_F(YZWindow, BackButtonReportsItsDrag) {
    auto* back = new BackButton(window.get());
    back->setGeometry(100, 100, 40, 40);
    back->setTag(7);
    back->show();
    RecordingBack rec;
    back->setBackButtonDelegate(&rec);
    int clicks = 0;
    QObject::connect(back, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(back, Qt::LeftButton, {}, QPoint(10, 10));
    // The drag runs from (10, 10) to (40, 10), which gives the offset {30, 0}. The button is 40
    // wide, so x = 40 is just past its last column and the release does not count as a click.
    QTest::mouseMove(back, QPoint(40, 10));
    QTest::mouseRelease(back, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(rec.last.value("buttonposition").toString(), "{30, 0}");
    EXPECT_EQ(rec.last.value("buttonKey").toInt(), 7);
    EXPECT_EQ(clicks, 0);
}

TEST(ZVButtonExtensionTest, BackgroundIsAlwaysDarkGreyAndAnswersAreFixed) {
    BaseButton plain;
    // The colour passed in is ignored: red goes in and (41, 41, 41) comes out, through the
    // button's own property here and through the palette for a QPushButton.
    ZVButtonExtension::setBackgroundColor(&plain, Qt::red);
    EXPECT_EQ(plain.backgroundColor(), QColor(41, 41, 41));
    QPushButton push("x");
    ZVButtonExtension::setBackgroundColor(&push, Qt::red);
    EXPECT_EQ(push.palette().color(QPalette::Button), QColor(41, 41, 41));
    EXPECT_EQ(ZVButtonExtension::titleColor(&push), QColor(Qt::white));
    // The getter does not read the button: it answers black right after the setter stored dark
    // grey.
    EXPECT_EQ(ZVButtonExtension::backgroundColor(&push), QColor(Qt::black));
}

} // namespace
