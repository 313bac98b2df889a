/*
 * Checks a picker made of number columns with one shared stepper, and the time picker built on it,
 * by means of simulated keys and clicks. A typed or stepped value goes from the column through the
 * picker to the delegate, and the picker reads values for display from its data source; the
 * fixture uses one object for both roles, which closes the loop. The stepper acts on the selected
 * column, so a test clicks a column before it steps it. The time picker tests reach the columns
 * through sheetView and compare the combined result in seconds.
 */
#include "kit/ZVPickerView.h"
#include "support/test_paths.h"
#include "kit/ZVStepper.h"
#include "kit/ZVTimePickerView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Source : ZVPickerViewDataSource, ZVPickerViewDelegate {
    // The last value has three digits, to show that two digits are the least a column displays and
    // not a limit.
    std::vector<long> values{0, 5, 10, 123};
    // Logs each (column, value) report, so a test can also see that none was sent.
    std::vector<std::pair<long, long>> told;
    std::optional<long> numberOfComponentsInPickerView(ZVPickerView*) override { return long(values.size()); }
    long valueInPickerView(ZVPickerView*, long c) override { return values[c]; }
    // Stores the value as well as logging it; otherwise the picker would read the old number back
    // from this source.
    void pickerView(ZVPickerView*, long c, long v) override {
        values[c] = v;
        told.push_back({c, v});
    }
    // Gives a colon to the first three columns and an empty text to the last.
    std::optional<QString> unitStringValueInPickerView(ZVPickerView*, long c) override {
        return c < 3 ? QStringLiteral(":") : QString();
    }
};

// Overrides nothing, so the picker meets the interface's own default answer for the number of
// columns.
struct NoCount : ZVPickerViewDataSource {};

struct PickerFixture : ::testing::Test {
    QWidget window;
    ZVPickerView* picker = nullptr;
    Source source;
    void SetUp() override {
        window.resize(200, 60);
        picker = new ZVPickerView(&window);
        picker->setGeometry(10, 10, 120, 34);
        picker->setDataSource(&source);
        picker->setDelegate(&source);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Clicks into a column, selects its text and types over it. Empty keys just start the edit and
    // make the column the selected one.
    void typeInto(int column, const QString& keys) {
        ZVLabel* field = picker->titleLabels()[column];
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(field->isEditing());
        field->fieldEditor()->selectAll();
        for (QChar c : keys) {
            QTest::keyClick(field->fieldEditor(), c.toLatin1());
        }
    }
};

} // namespace

TEST_F(PickerFixture, ColumnsAndTexts) {
    ASSERT_EQ(picker->titleLabels().size(), 4);
    ASSERT_EQ(picker->unitLabels().size(), 4);
    // Columns repeat every 24 pixels from x = 2: a field of 16 and a unit of 8. Column 2 thus
    // starts at 2 + 2 * 24 = 50 and its unit at 50 + 16 = 66.
    const int fieldX[] = {2, 26, 50, 74};
    const int unitX[] = {18, 42, 66, 90};
    const char* texts[] = {"00", "05", "10", "123"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(picker->titleLabels()[i]->x(), fieldX[i]);
        EXPECT_EQ(picker->titleLabels()[i]->width(), 16);
        EXPECT_EQ(picker->unitLabels()[i]->x(), unitX[i]);
        EXPECT_EQ(picker->unitLabels()[i]->width(), 8);
        EXPECT_EQ(picker->titleLabels()[i]->stringValue(), QString::fromLatin1(texts[i]));
    }
    EXPECT_EQ(picker->getStringValue(0), QStringLiteral("00"));
    // No refresh follows, so getStringValue must ask the source again. "-5" already has two
    // characters and gets no zero.
    source.values[0] = -5;
    EXPECT_EQ(picker->getStringValue(0), QStringLiteral("-5"));
    // QRect::right() is x + width - 1, so this puts the stepper flush with the picker's right
    // edge.
    EXPECT_EQ(picker->stepper()->geometry().right(), picker->width() - 1);
}

TEST_F(PickerFixture, TypingClampsAtEveryKeystroke) {
    typeInto(1, QStringLiteral("7"));
    ASSERT_FALSE(source.told.empty());
    EXPECT_EQ(source.told.back(), std::make_pair(1L, 7L));
    // The 5 makes the text "75", which is above the range and is cut to 59 at once, not when the
    // edit ends.
    QTest::keyClick(picker->titleLabels()[1]->fieldEditor(), '5');
    EXPECT_EQ(source.told.back(), std::make_pair(1L, 59L));
    EXPECT_EQ(picker->titleLabels()[1]->stringValue(), QStringLiteral("59"));

    // A letter restores the source's value without telling it.
    const size_t before = source.told.size();
    picker->titleLabels()[1]->fieldEditor()->selectAll();
    QTest::keyClick(picker->titleLabels()[1]->fieldEditor(), 'x');
    EXPECT_EQ(source.told.size(), before);
    EXPECT_EQ(picker->titleLabels()[1]->stringValue(), QStringLiteral("59"));
}

TEST_F(PickerFixture, EndingAnEditPadsToTwoDigits) {
    typeInto(2, QStringLiteral("3"));
    // Padding waits for the end of the edit and touches the text only: the field shows "03" while
    // the source was told 3.
    QTest::keyClick(picker->titleLabels()[2]->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(picker->titleLabels()[2]->stringValue(), QStringLiteral("03"));
    EXPECT_EQ(source.told.back(), std::make_pair(2L, 3L));
}

// A click at y = 3 hits the up arrow and one at y = 20 the down arrow. A plain picker wraps at the
// ends of its range, so 59 steps up to 0 and back down to 59.
TEST_F(PickerFixture, StepperWorksOnTheClickedColumnAndWraps) {
    // Before any click: column 0, range 0 to 59.
    QTest::mouseClick(picker->stepper(), Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_EQ(picker->titleLabels()[0]->stringValue(), QStringLiteral("01"));
    EXPECT_EQ(source.told.back(), std::make_pair(0L, 1L));

    source.values[2] = 59;
    // The source was changed directly, so the picker has to be asked to load the new value.
    picker->refreshData();
    typeInto(2, QString());
    // The stepper beside the editing field keeps the edit going.
    QTest::mouseClick(picker->stepper(), Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_TRUE(picker->titleLabels()[2]->isEditing());
    EXPECT_EQ(source.told.back(), std::make_pair(2L, 0L));
    EXPECT_EQ(picker->titleLabels()[2]->stringValue(), QStringLiteral("00"));
    QTest::mouseClick(picker->stepper(), Qt::LeftButton, {}, QPoint(6, 20));
    EXPECT_EQ(source.told.back(), std::make_pair(2L, 59L));
}

TEST(ZVPickerView, SourceWithoutCountShowsOnlyTheStepper) {
    NoCount source;
    ZVPickerView picker;
    picker.setDataSource(&source);
    EXPECT_TRUE(picker.titleLabels().isEmpty());
    EXPECT_NE(picker.stepper(), nullptr);
}

// The time is cut to hundredths, not rounded, but exact hundredths must survive: 0.29 * 100 is
// 28.999999999999996 in a double, and plain truncation would show 28.
TEST(ZVTimePickerView, TimesRoundTripToTheHundredth) {
    ZVTimePickerView picker;
    picker.resize(120, 34);
    struct Row {
        double seconds;
        const char* shown;
    };
    // 3725.5 is one hour, two minutes and 5.5 seconds. 360000 is 100 hours, which takes three
    // digits. 1.296 shows as 1.29.
    const Row rows[] = {
        {3725.5, "01:02:05.50"}, {0, "00:00:00.00"},     {1.29, "00:00:01.29"},    {0.29, "00:00:00.29"},
        {2.3, "00:00:02.30"},    {59.99, "00:00:59.99"}, {360000, "100:00:00.00"}, {1.296, "00:00:01.29"},
    };
    for (const Row& row : rows) {
        picker.setTimeInterval(row.seconds);
        EXPECT_EQ(picker.timeText(), QString::fromLatin1(row.shown)) << row.seconds;
        QString fields;
        for (ZVLabel* field : picker.sheetView()->titleLabels()) {
            fields += field->stringValue();
        }
        // The columns joined without separators must match the text, so both displays agree.
        EXPECT_EQ(fields, QString(QString::fromLatin1(row.shown)).remove(':').remove('.')) << row.seconds;
        // This row loses its third decimal, so it cannot come back as it went in.
        if (row.seconds != 1.296) {
            EXPECT_EQ(picker.timeInterval(), row.seconds) << row.seconds;
        }
    }
}

TEST(ZVTimePickerView, ColumnsKeepTheirOwnRanges) {
    QWidget window;
    window.resize(200, 60);
    auto* picker = new ZVTimePickerView(&window);
    picker->setGeometry(10, 10, 120, 34);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picker->setTimeInterval(59); // 00:00:59.00
    ZVPickerView* sheet = picker->sheetView();

    ZVLabel* minutes = sheet->titleLabels()[1];
    QTest::mouseClick(minutes, Qt::LeftButton, {}, minutes->rect().center());
    minutes->fieldEditor()->selectAll();
    QTest::keyClicks(minutes->fieldEditor(), QStringLiteral("75"));
    EXPECT_EQ(minutes->stringValue(), QStringLiteral("59"));
    // The minutes typed as 75 are cut to 59, and the 59 seconds set before stay: 59 * 60 + 59 =
    // 3599.
    EXPECT_DOUBLE_EQ(picker->timeInterval(), 59 * 60 + 59);

    // The arrows stop at a column's ends and never reach into the next column.
    ZVLabel* seconds = sheet->titleLabels()[2];
    QTest::mouseClick(seconds, Qt::LeftButton, {}, seconds->rect().center());
    QTest::mouseClick(sheet->stepper(), Qt::LeftButton, {}, QPoint(6, 3));
    // Stepping up from 59 stays at 59; the plain picker in the fixture would wrap to 0.
    EXPECT_EQ(seconds->stringValue(), QStringLiteral("59"));
    EXPECT_DOUBLE_EQ(picker->timeInterval(), 59 * 60 + 59); // minutes untouched

    ZVLabel* hours = sheet->titleLabels()[0];
    QTest::mouseClick(hours, Qt::LeftButton, {}, hours->rect().center());
    QTest::mouseClick(sheet->stepper(), Qt::LeftButton, {}, QPoint(6, 20)); // down from 00 stays 00
    EXPECT_EQ(hours->stringValue(), QStringLiteral("00"));
    ZVLabel* hundredths = sheet->titleLabels()[3];
    QTest::mouseClick(hundredths, Qt::LeftButton, {}, hundredths->rect().center());
    QTest::mouseClick(sheet->stepper(), Qt::LeftButton, {}, QPoint(6, 20));
    EXPECT_EQ(hundredths->stringValue(), QStringLiteral("00"));
    QTest::mouseClick(sheet->stepper(), Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_EQ(hundredths->stringValue(), QStringLiteral("01"));
    // The hundredths went from 00 to 01, and the other columns kept their values: 3599.01.
    EXPECT_DOUBLE_EQ(picker->timeInterval(), 59 * 60 + 59.01);
    window.grab().save(zvtest::screenshotPath(QStringLiteral("kit-timepicker.png")));
}

// Keyboard focus has to move the selected column just as a click does; otherwise the 8 would go to
// column 0 and overwrite the 4.
TEST_F(PickerFixture, TabbingToAFieldMakesItTheTypedColumn) {
    typeInto(0, QStringLiteral("4"));
    ZVLabel* second = picker->titleLabels()[1];
    QTest::keyClick(picker->titleLabels()[0]->fieldEditor(), Qt::Key_Tab);
    ASSERT_TRUE(second->isEditing());
    EXPECT_EQ(picker->selectedIndex(), 1);
    QTest::keyClicks(second->fieldEditor(), QStringLiteral("8"));
    EXPECT_EQ(source.told.back(), std::make_pair(1L, 8L));
    EXPECT_EQ(source.values[0], 4);
}

// Digits typed from the first field fill hours, minutes, seconds and hundredths in turn, each within
// its range; a full last column starts again.
TEST(ZVTimePickerView, TypedDigitsFillTheColumnsInOrder) {
    struct Row {
        const char* keys;
        double seconds;
    };
    // "01020550" reads as 01, 02, 05, 50. In "99999999" the first three pairs are cut to 59 and
    // the last stays 99. "000010" stops before the hundredths, which remain 0. In "0000000012"
    // eight digits fill all columns and the final 12 overwrites the hundredths, giving 0.12.
    const Row rows[] = {
        {"00001000", 10.0}, {"00000250", 2.5}, {"01020550", 3725.5}, {"99999999", 59 * 3600 + 59 * 60 + 59.99},
        {"000010", 10.0},   {"0000000012", 0.12},
    };
    for (const Row& row : rows) {
        // A new window and picker for each row, so no focus or half-filled column carries over.
        QWidget window;
        window.resize(200, 60);
        auto* picker = new ZVTimePickerView(&window);
        picker->setGeometry(10, 10, 120, 34);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A starting value other than zero shows that typed digits replace the old ones: the 07
        // seconds must not survive in any row.
        picker->setTimeInterval(7.0);
        ZVLabel* hours = picker->sheetView()->titleLabels()[0];
        ASSERT_TRUE(hours->becomeFirstResponder());
        for (const char* k = row.keys; *k; ++k) {
            // Looked up again for every key, because a full column passes the focus on to the next
            // one.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << row.keys;
            QTest::keyClick(focus, *k);
        }
        EXPECT_DOUBLE_EQ(picker->timeInterval(), row.seconds) << row.keys;
    }
}
