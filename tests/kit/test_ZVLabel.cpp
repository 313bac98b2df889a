// Events go through the window system layer, as a real click does.
#define QTEST_QPA_MOUSE_HANDLING
#include "kit/QYTextFiledCenter.h"
#include "kit/RDTextField.h"
#include "kit/ZVLabel.h"
#include "kit/ZVMouseDownMonitor.h"
#include "kit/ZVTextMeasure.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts presses reported inside and outside the label, so a test can tell one report from a
// repeated one.
struct CountingLabelDelegate : ZVLabelDelegate {
    int in = 0;
    int out = 0;
    void labelMouseDownInView(ZVLabel*, QMouseEvent*) override { ++in; }
    void labelMouseDownOutView(ZVLabel*, QMouseEvent*) override { ++out; }
};

struct CountingFieldDelegate : RDTextFieldDelegate {
    int down = 0;
    int up = 0;
    void actionMouseDownForTextFieldBlock(RDTextField*) override { ++down; }
    void actionMouseUpForTextFieldBlock(RDTextField*) override { ++up; }
};

// A window with an editable label, a push button elsewhere and a stepper beside the label.
class EditingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        label = new ZVLabel(window.get());
        // The label covers x 10 to 159 and the stepper starts at 165, so a click on the stepper is
        // outside the label's rectangle.
        label->setGeometry(10, 10, 150, 30);
        label->setEditable(true);
        label->setStringValue("12");
        label->setMDelegate(&delegate);
        stepper = new QSpinBox(window.get());
        stepper->setGeometry(165, 10, 40, 30);
        stepper->setFocusPolicy(Qt::NoFocus); // a stepper takes no keyboard focus
        button = new QPushButton("Other", window.get());
        button->setGeometry(200, 200, 100, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        window->show();
        window->activateWindow();
        // Activation matters: without an active window an outside click does not end an edit, as
        // WithoutAKeyWindowAnOutsideClickChangesNothing shows.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Deletes the window and its child widgets while the delegate member that the label points to
    // still exists.
    void TearDown() override { window.reset(); }

    std::unique_ptr<QWidget> window;
    // The three raw pointers are children of the window, which owns them; a test that deletes one
    // itself should clear the pointer.
    ZVLabel* label = nullptr;
    QSpinBox* stepper = nullptr;
    QPushButton* button = nullptr;
    CountingLabelDelegate delegate;
    int buttonClicks = 0;
};

TEST(ZVCenterYTextFieldCellTest, CentresShortTextAndKeepsTallTextAtTheTop) {
    struct Case {
        QRectF inherited;
        double textHeight;
        QRectF expected;
    };
    // Each row gives the inherited rectangle, the text height and the result. In the first, (40 -
    // 16) / 2 = 12 becomes the top and 16 the height; x and width pass through unchanged.
    const Case cases[] = {
        {{2, 0, 96, 40}, 16, {2, 12, 96, 16}}, // one line in a 40-point frame: centred
        {{2, 0, 96, 10}, 16, {2, 0, 96, 10}},  // text higher than the frame: drawn from the top
        {{2, 0, 96, 16}, 16, {2, 0, 96, 16}},  // exactly fitting: unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZVCenterYTextFieldCell::drawingRectForBounds(c.inherited, c.textHeight), c.expected);
    }
}

// Rows of the picture that hold ink of the text colour.
std::pair<int, int> inkRows(const QImage& image) {
    // Both stay -1 when no row holds ink, so callers have to check for that before using the
    // numbers.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The red channel is enough for white text on black, and the threshold drops the faint
            // edge pixels of smoothed glyphs.
            if (qRed(image.pixel(x, y)) > 128) {
                if (first < 0) {
                    first = y;
                }
                last = y;
                // One lit pixel settles the row, so the rest of it is skipped.
                break;
            }
        }
    }
    return {first, last};
}

TEST(ZVLabelTest, DrawsOneLineVerticallyCentredAndTallTextFromTheTop) {
    ZVLabel label;
    label.resize(200, 40);
    label.setFont(ZVTextMeasure::systemFont(13));
    label.setTextColor(Qt::white);
    label.setLayerBackgroundColor(Qt::black);
    label.setStringValue("Hxg");
    const auto [top, bottom] = inkRows(label.grab().toImage());
    ASSERT_GE(top, 0);
    // The text's line box is centred; the glyphs' ink sits within it.
    const QFontMetricsF fm(label.font());
    // With a line height of 16, for example, the line box would run from 12 to 28; the checks
    // below allow one more pixel at each end for rounding.
    const double lineTop = (40 - fm.height()) / 2;
    EXPECT_GE(top, int(lineTop) - 1);
    EXPECT_LE(bottom, int(lineTop + fm.height()) + 1);
    // The middle of the 40-high label is 20; the ink may sit up to 3 pixels off it, because glyphs
    // do not fill their line box evenly.
    EXPECT_NEAR((top + bottom) / 2.0, 20.0, 3.0);

    // Half the height and a far longer text: only one line fits, and it has to end in an ellipsis
    // (U+2026).
    label.resize(200, 20);
    label.setStringValue("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    const auto [tallTop, tallBottom] = inkRows(label.grab().toImage());
    EXPECT_LE(tallTop, 4);
    // Proves that something was drawn at all, since a top of -1 would also pass the check above.
    EXPECT_GE(tallBottom, 0);
    const QStringList lines = label.displayedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QChar(0x2026))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith("one two"));
}

TEST_F(EditingWindow, OutsideClickEndsEditingOnceAndRemovesTheMonitor) {
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(delegate.in, 1);
    ASSERT_TRUE(label->isEditing());
    EXPECT_TRUE(label->hasLocalMonitor());

    // A click on the label's own area keeps editing.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 15));
    EXPECT_TRUE(label->isEditing());
    EXPECT_EQ(delegate.out, 0);

    // End moves the caret behind "12" and drops any selection, so the typed 3 gives "123" and does
    // not replace the text.
    QTest::keyClick(label->fieldEditor(), Qt::Key_End);
    QTest::keyClicks(label->fieldEditor(), "3");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(delegate.out, 1);
    EXPECT_FALSE(label->hasLocalMonitor());
    EXPECT_EQ(buttonClicks, 1) << "the click that ends editing still reaches its target";
    EXPECT_EQ(label->stringValue(), "123");

    // No monitor any more: a second outside click reports nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(delegate.out, 1);
    EXPECT_EQ(buttonClicks, 2);
}

// An outside press is not enough to end an edit: the stepper is exempt, so that it can change the
// value being edited. Elsewhere the right button counts as much as the left.
TEST_F(EditingWindow, StepperBesideTheFieldKeepsTheEditAndRightClickEndsIt) {
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(label->isEditing());
    QTest::mouseClick(stepper, Qt::LeftButton);
    EXPECT_TRUE(label->hasLocalMonitor());
    EXPECT_EQ(delegate.out, 0);
    EXPECT_TRUE(label->isEditing());

    // The point (350, 100) is bare window, clear of the label, the stepper and the button.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(350, 100));
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(delegate.out, 1);
    EXPECT_FALSE(label->hasLocalMonitor());
}

TEST_F(EditingWindow, WithoutAKeyWindowAnOutsideClickChangesNothing) {
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(label->hasLocalMonitor());
    // Leaves the application without an active window while the label is still editing, so the
    // next click meets the monitor in that state.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(350, 100));
    EXPECT_EQ(delegate.out, 0);
    EXPECT_TRUE(label->hasLocalMonitor());
}

// Return commits and keeps editing, while Escape goes back to the last committed text. The order
// here shows that this is "99" and not the initial "12".
TEST_F(EditingWindow, EscapeRestoresTheTextAndReturnSendsTheAction) {
    int actions = 0;
    int ends = 0;
    QObject::connect(label, &ZVTextFieldBase::action, [&] { ++actions; });
    QObject::connect(label, &ZVTextFieldBase::controlTextDidEndEditing, [&] { ++ends; });
    QTest::mouseClick(label, Qt::LeftButton);
    label->fieldEditor()->selectAll();
    QTest::keyClicks(label->fieldEditor(), "99");
    EXPECT_EQ(label->fieldEditor()->text(), "99");
    // The value follows the editor at each key, before anything is committed.
    EXPECT_EQ(label->stringValue(), "99");
    QTest::keyClick(label->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(label->isEditing()) << "Return keeps the field editing with its text selected";
    // Return left "99" selected, so this 5 replaces it and gives Escape something to undo.
    QTest::keyClicks(label->fieldEditor(), "5");
    QTest::keyClick(label->fieldEditor(), Qt::Key_Escape);
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(label->stringValue(), "99");
    // Return reports one end although the field goes on editing, and Escape reports the second.
    EXPECT_EQ(ends, 2);
}

TEST_F(EditingWindow, AFieldThatDiesTakesItsMonitorWithIt) {
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(label->hasLocalMonitor());
    // The monitor centre is shared, so the test compares with the count before and does not expect
    // zero afterwards.
    const int before = ZVMouseDownMonitor::shared().monitorCount();
    delete label;
    // The label is already gone; the fixture must not keep a pointer to it.
    label = nullptr;
    EXPECT_EQ(ZVMouseDownMonitor::shared().monitorCount(), before - 1);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(delegate.out, 0);
    EXPECT_EQ(buttonClicks, 1);
}

// Unlike an editable ZVLabel, this field only reports a press to its delegate and leaves it to the
// owner to begin the edit.
TEST_F(EditingWindow, RDTextFieldReportsClicksAndDoesNotStartEditing) {
    auto* field = new RDTextField(window.get());
    field->setGeometry(10, 100, 120, 24);
    field->show();
    CountingFieldDelegate fieldDelegate;
    field->setMouseDelegate(&fieldDelegate);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(fieldDelegate.down, 1);
    EXPECT_FALSE(field->isEditing());

    // The owner starts the edit; the first outside click ends it and reports once.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(field->isEditing());
    // The up report belongs to the end of the edit, so the second outside click below must not
    // raise the count.
    EXPECT_EQ(fieldDelegate.up, 1);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(fieldDelegate.up, 1);
    // The delegate is a local that dies with this test body, whereas the field lives on until
    // TearDown deletes the window.
    field->setMouseDelegate(nullptr);
}

// A label that was not made editable must let the press through. The click is aimed at the label,
// and the catcher below it has to count it.
TEST(ZVLabelTest, LabelPassesClicksToTheViewBeneath) {
    QWidget parent;
    parent.resize(200, 100);
    int presses = 0;
    // The catcher is declared after the parent and before the label. Locals are destroyed in
    // reverse, so each child detaches from its parent before that parent could try to delete it.
    struct Catcher : QWidget {
        int* presses;
        explicit Catcher(int* p) : presses(p) {}
        void mousePressEvent(QMouseEvent*) override { ++*presses; }
    } catcher(&presses);
    catcher.setParent(&parent);
    catcher.setGeometry(0, 0, 200, 100);
    ZVLabel label(&catcher);
    label.setStringValue("label");
    label.setGeometry(10, 10, 100, 30);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(label.isEditing());
}

TEST(QYTextFiledCenterTest, DrawsOnlyItsText) {
    QYTextFiledCenter field;
    field.resize(120, 30);
    field.setTextColor(Qt::red);
    field.setOringeY(12.5);
    // The half survives, so the offset is not cut to a whole number.
    EXPECT_EQ(field.oringeY(), 12.5);
    QImage empty = field.grab().toImage();
    field.setStringValue("Text");
    QImage drawn = field.grab().toImage();
    EXPECT_NE(empty, drawn);
    // (119, 29) is the last pixel of the 120 by 30 field, away from the text. Equal alpha there
    // with and without text shows that drawing the text fills nothing behind it.
    EXPECT_EQ(drawn.pixelColor(119, 29).alpha(), empty.pixelColor(119, 29).alpha()) << "no background of its own";
}

} // namespace
