/*
 * Checks a row of name, slider, editable number, unit and reset button, from its plain geometry up
 * to real mouse and keyboard input. The static layoutFor is tested on sizes alone; the fixture's
 * tests put a row in an active window and compare its current value, the slider's position on a 0
 * to 100 scale and the text with one decimal. A recording delegate shows which changes are
 * reported and how often. Typed text is committed by a click outside the field, which is why SetUp
 * waits for the window to become active.
 */
#include "kit/YZButton.h"
#include "support/test_paths.h"
#include "kit/ZVEditSliderView.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the reports in order, so a test can count them and compare neighbours. They arrive as
// float while the row's value is a double, hence the float comparisons.
struct Listener : ZVEditSliderViewDelegate {
    std::vector<float> values;
    void editSliderView(ZVEditSliderView*, float v) override { values.push_back(v); }
};

struct RowFixture : ::testing::Test {
    QWidget window;
    // A child of `window`, which deletes it; this pointer does not own the row.
    ZVEditSliderView* row = nullptr;
    Listener listener;
    void SetUp() override {
        // The window is 80 high and the row 35, which leaves an empty strip below it for clicks
        // outside.
        window.resize(420, 80);
        row = new ZVEditSliderView(&window);
        row->setGeometry(0, 0, 400, 35);
        row->setNameString(QStringLiteral("Opacity"));
        row->setUnitString(QStringLiteral("%"));
        row->setMDelegate(&listener);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A click outside ends editing only in the key window; a real window system activates late.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The first click opens the field's editor, and selecting all before Backspace empties it, so
    // an empty `text` commits an empty field and not the old number. An ASSERT that fails here
    // ends this helper, not the test that called it.
    void typeAndClickOutside(const QString& text) {
        ZVLabel* field = row->textField();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(field->isEditing());
        field->fieldEditor()->selectAll();
        QTest::keyClick(field->fieldEditor(), Qt::Key_Backspace);
        QTest::keyClicks(field->fieldEditor(), text);
        // At y 60 the point is below the row, whose bottom edge is at 35.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 60));
        ASSERT_FALSE(field->isEditing());
    }
};

} // namespace

TEST(ZVEditSliderViewLayout, RowOf400By35) {
    ZVEditSliderView::Metrics m;
    auto l = ZVEditSliderView::layoutFor(QSizeF(400, 35), m);
    // The right-hand parts are stacked from the edge: reset takes 365 to 400, unit 340 to 365,
    // field 280 to 340. The slider gets what is left between the name's 70 plus a gap of 10 and a
    // gap of 15 before the field: 265 - 80 = 185.
    EXPECT_EQ(l.name, QRectF(0, 0, 70, 35));
    EXPECT_EQ(l.slider, QRectF(80, 5, 185, 25));
    EXPECT_EQ(l.field, QRectF(280, 5, 60, 25));
    EXPECT_EQ(l.unit, QRectF(340, 0, 25, 35));
    EXPECT_EQ(l.reset, QRectF(365, 0, 35, 35));
    m.showUnit = false;
    l = ZVEditSliderView::layoutFor(QSizeF(400, 35), m);
    // The 25 of the hidden unit go to the slider: the field moves from 280 to 305 and the slider
    // grows from 185 to 210.
    EXPECT_EQ(l.field, QRectF(305, 5, 60, 25));
    EXPECT_EQ(l.slider, QRectF(80, 5, 210, 25));
}

TEST_F(RowFixture, WidgetsFollowTheLayout) {
    EXPECT_EQ(row->slider()->geometry(), QRect(80, 5, 185, 25));
    EXPECT_EQ(row->textField()->geometry(), QRect(280, 5, 60, 25));
    EXPECT_TRUE(row->unitLabel()->isVisible());
    // The geometry is read straight after the call, so setShowUnit has to lay the row out at once
    // and not leave it to the event loop.
    row->setShowUnit(false);
    EXPECT_FALSE(row->unitLabel()->isVisible());
    EXPECT_EQ(row->textField()->geometry(), QRect(305, 5, 60, 25));
    EXPECT_EQ(row->slider()->geometry(), QRect(80, 5, 210, 25));
}

TEST_F(RowFixture, RangeMapsOntoThePercentSlider) {
    struct Row {
        double min, max, value, slider;
        const char* text;
    };
    // The slider shows (value - min) / (max - min) as a percentage: 1.5 in 0 to 2 is 75, and 0 in
    // -100 to 100 is 50. The text is rounded to one decimal but the slider is not, so 12.34 reads
    // 12.3 and still sits at 12.34.
    for (const Row& r : {Row{0, 2, 1.5, 75, "1.5"}, Row{-100, 100, 0, 50, "0.0"}, Row{0, 100, 12.34, 12.34, "12.3"}}) {
        row->setMinValue(r.min);
        row->setMaxValue(r.max);
        row->setCurrentValue(r.value);
        EXPECT_FLOAT_EQ(row->slider()->doubleValue(), r.slider) << r.value;
        EXPECT_EQ(row->textField()->stringValue(), QString::fromLatin1(r.text));
    }
    // Bounds move the slider but tell nobody.
    listener.values.clear();
    row->setMinValue(0);
    row->setMaxValue(10);
    EXPECT_TRUE(listener.values.empty());
    // An empty range has no slider position: nothing divides, the slider stays.
    const double before = row->slider()->doubleValue();
    row->setMaxValue(0);
    row->setCurrentValue(0);
    EXPECT_DOUBLE_EQ(row->slider()->doubleValue(), before);
}

TEST_F(RowFixture, ResetButtonFollowsTheDefault) {
    EXPECT_DOUBLE_EQ(row->defaultValue(), 1);
    row->setCurrentValue(1);
    EXPECT_TRUE(row->resetButton()->isHidden());
    row->setCurrentValue(2);
    EXPECT_FALSE(row->resetButton()->isHidden());
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-editslider.png")));
    // Earlier reports are dropped, so the single 1 expected below can only come from the click.
    listener.values.clear();
    QTest::mouseClick(row->resetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(row->currentValue(), 1);
    EXPECT_TRUE(row->resetButton()->isHidden());
    EXPECT_EQ(listener.values, std::vector<float>{1});

    row->setDefaultValue(50);
    EXPECT_TRUE(row->resetButton()->isHidden()); // until the next value is set
    // The same value 1 as before, yet setting it compares it with the new default of 50 and brings
    // the button back.
    row->setCurrentValue(1);
    EXPECT_FALSE(row->resetButton()->isHidden());
}

TEST_F(RowFixture, TypedValuesCommitOnAnOutsideClick) {
    struct Row {
        double min;
        const char* typed;
        double value;
        const char* shown;
    };
    // The row's own upper bound of 100 applies, so 250 becomes 100. The value passes through float
    // on its way, which is why 12.34f is expected and not the double 12.34. An empty field counts
    // as 0: with min 0 that is in range and gives the default 1, with min 10 it is too low and
    // gives 10.
    const Row rows[] = {
        {0, "250", 100, "100.0"},     {0, "-5", 0, "0.0"}, {0, "100", 100, "100.0"},
        {0, "12.34", 12.34f, "12.3"}, {0, "", 1, "1.0"}, // the default comes back
        {10, "", 10, "10.0"},                            // the empty text counts as 0 for the bounds
    };
    for (const Row& r : rows) {
        row->setMinValue(r.min);
        // No row of the table expects 50, so a commit that did nothing would be noticed.
        row->setCurrentValue(50);
        listener.values.clear();
        typeAndClickOutside(QString::fromLatin1(r.typed));
        EXPECT_DOUBLE_EQ(row->currentValue(), r.value) << r.typed;
        EXPECT_EQ(row->textField()->stringValue(), QString::fromLatin1(r.shown)) << r.typed;
        ASSERT_EQ(listener.values.size(), 1u) << r.typed;
        EXPECT_FLOAT_EQ(listener.values[0], static_cast<float>(r.value));
    }
}

TEST_F(RowFixture, DraggingTellsEveryStep) {
    row->setMinValue(0);
    row->setMaxValue(1);
    listener.values.clear();
    VideoSlider* slider = row->slider();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, 12));
    // The slider is 185 wide, so the steps of 37 land on 0, 37 and so on up to 185.
    for (int x = 0; x <= slider->width(); x += 37) {
        QTest::mouseMove(slider, QPoint(x, 12));
    }
    // Beyond the right end the value has to stay at the maximum, so the last report is 1 and not
    // more.
    QTest::mouseMove(slider, QPoint(slider->width() + 20, 12));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, 12));
    // A lower bound, so the test does not depend on how many of the moves lead to a report.
    ASSERT_GE(listener.values.size(), 4u);
    EXPECT_FLOAT_EQ(listener.values.front(), 0);
    EXPECT_FLOAT_EQ(listener.values.back(), 1);
    for (size_t i = 1; i < listener.values.size(); ++i) {
        EXPECT_GE(listener.values[i], listener.values[i - 1]);
    }
    EXPECT_EQ(row->textField()->stringValue(), QStringLiteral("1.0"));
}

TEST_F(RowFixture, ReadOnlyFieldCannotBeTyped) {
    row->setCanEdit(false);
    EXPECT_FALSE(row->textField()->isEditable());
    // An invalid QColor means no colour is set: a read-only field loses its background as well as
    // its editor.
    EXPECT_FALSE(row->textField()->layerBackgroundColor().isValid());
    QTest::mouseClick(row->textField(), Qt::LeftButton, {}, row->textField()->rect().center());
    EXPECT_FALSE(row->textField()->isEditing());
}
