/*
 * Runs one table of texts through both integer formatters, then checks a scroll bar inside a real
 * scroll area: its thickness, the rectangle its knob is drawn in and its opacity after scrolling.
 * The line width belongs to the scroller class and not to one bar, so a change to it outlives the
 * object and has to be undone.
 */
#include "kit/OnlyIntegerValueFormatter.h"
#include "support/test_paths.h"
#include "kit/ZVScroller.h"

#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

TEST(OnlyIntegerValueFormatter, AcceptsWholeInt32AndRefusesTheRest) {
    struct Row {
        const char* text;
        bool plain;
        bool minus;
    };
    // The two formatters differ in a single row, the lone "-", which the second accepts so that a
    // negative number can be typed. The row of zeros shows that the value counts and not the
    // number of digits.
    const Row rows[] = {
        {"", true, true},
        {"0", true, true},
        {"42", true, true},
        {"-42", true, true},
        {"+7", true, true},
        {" 12 ", true, true},
        {"-", false, true},
        {"+", false, false},
        {"4.2", false, false},
        {"12a", false, false},
        {"a12", false, false},
        {"1e3", false, false},
        {"- 5", false, false},
        {"2147483647", true, true},
        {"-2147483648", true, true},
        // Beyond the 32-bit range: refused, so the export's numbers never overflow.
        {"2147483648", false, false},
        {"-2147483649", false, false},
        {"99999999999999999999", false, false},
        {"0000000000042", true, true},
    };
    OnlyIntegerValueFormatter plain;
    OnlyIntegerValueHaveMinusFormatter minus;
    for (const Row& row : rows) {
        const QString text = QString::fromLatin1(row.text);
        EXPECT_EQ(plain.isPartialStringValid(text), row.plain) << row.text;
        EXPECT_EQ(minus.isPartialStringValid(text), row.minus) << row.text;
        // validate takes its arguments by non-const reference, so it gets a copy. Intermediate and
        // Invalid both count as refused here.
        QString input = text;
        int pos = 0;
        EXPECT_EQ(plain.validate(input, pos) == QValidator::Acceptable, row.plain) << row.text;
    }
}

TEST(ZVScroller, ThicknessFollowsTheClassWideLineWidth) {
    QScrollArea area;
    auto* content = new QWidget;
    // Larger than the 300 by 300 area both ways, so both bars have something to scroll. The area
    // takes ownership of the content and the bars.
    content->resize(600, 900);
    area.setWidget(content);
    area.setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    area.setHorizontalScrollBar(new ZVScroller(Qt::Horizontal));
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.resize(300, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(area.verticalScrollBar()->width(), 10);
    EXPECT_EQ(area.horizontalScrollBar()->height(), 10);

    ZVScroller::setLineWidth(12);
    EXPECT_EQ(ZVScroller().sizeHint().width(), 12);
    // Put back because the width would otherwise stay at 12 for every scroller that follows.
    ZVScroller::setLineWidth(10);

    // A knob part with a negative origin is drawn from 0, 10 wide.
    EXPECT_EQ(ZVScroller::knobDrawRect(QRectF(-3, 2, 40, 8)), QRectF(0, 2, 10, 8));
    // Across the other axis y goes from -4 to 0 and the height from 30 to 10, while x and the
    // width stay as given.
    EXPECT_EQ(ZVScroller::knobDrawRect(QRectF(1, -4, 8, 30)), QRectF(1, 0, 8, 10));

    auto* bar = static_cast<ZVScroller*>(area.verticalScrollBar());
    bar->setValue(bar->maximum());
    EXPECT_DOUBLE_EQ(bar->alphaValue(), 1);
    area.grab().save(zvtest::screenshotPath(QStringLiteral("kit-scroller.png")));
}
