/*
 * Checks the conversions between numbers and text for clock times, dates, string ranges, digests,
 * ratios, file names and text sizes. Clock values come in as microseconds or seconds and leave as
 * HH:MM:SS text, which a parser turns back into seconds. Most cases compare one call with a
 * literal, while the round trip chains formatter and parser to show that a displayed time survives
 * being read again. The tests share no state.
 */
#include "data/VETypes.h"
#include "data/ZVStringExtension.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(ClockTexts, FromMicroseconds) {
    EXPECT_EQ(ZVTime::formatTime(3725000000LL), "01:02:05");
    // Hours don't wrap into days: 90000 s stays 25 hours.
    EXPECT_EQ(ZVTime::formatTime(90000000000LL), "25:00:00");
    EXPECT_EQ(ZVTime::formatTime(0), "00:00:00");
    // 1.234567 s keeps its first two decimals here and only one in the next check; the rest is
    // dropped.
    EXPECT_EQ(ZVTime::getHHMMSSMSTime(1234567), "00:00:01.23");
    EXPECT_EQ(ZVTime::getHHMMSSTSTime(1234567), "00:00:01.2");
    EXPECT_EQ(ZVTime::getHHMMSSMSTime(59990000), "00:00:59.99");
    EXPECT_EQ(ZVTime::getHHMMSSMSTime(-5000000), "00:00:00.00"); // nothing negative on screen
}

TEST(ClockTexts, FromSeconds) {
    EXPECT_EQ(ZVTime::getMMSSFromSS("0"), "00:00:00.00");
    EXPECT_EQ(ZVTime::getMMSSFromSS(2.3), "00:00:02.30");
    // 1.29 has no exact double, so a plain cut to hundredths risks losing one. The text must still
    // end in .29, while 1.239 below is cut to .23.
    EXPECT_EQ(ZVTime::getMMSSFromSS(1.29), "00:00:01.29");
    EXPECT_EQ(ZVTime::getMMSSFromSS(3723.45), "01:02:03.45");
    EXPECT_EQ(ZVTime::getMMSSFromSS("61.5"), "00:01:01.50");
    EXPECT_EQ(ZVTime::getMMSSFromSS(1.239), "00:00:01.23"); // cut, not rounded
}

TEST(ClockTexts, Parser) {
    struct Case {
        const char* text;
        double seconds;
    };
    // All three fields are required, so "02:03.45" gives 0 rather than 123.45. Decimals count by
    // place: ".5" is 0.5 and ".05" is 0.05. Unreadable text also gives 0, so the result alone
    // can't tell it from a real zero time.
    const Case cases[] = {{"01:02:03.45", 3723.45},
                          {"02:03.45", 0},
                          {"00:00:01.5", 1.5},
                          {"00:00:01.05", 1.05},
                          {"00:00:.5", 0.5},
                          {"00:00:07", 7},
                          {"00:01:00.00", 60},
                          {"10:00:00.99", 36000.99},
                          {"a:b:c", 0},
                          {"", 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ZVTime::getTimeIntervalWithHHMMSSMS(c.text), c.seconds, 1e-9) << c.text;
    }
}

// A time typed in hundredths goes through the engine's microseconds and back to the same text.
TEST(ClockTexts, RoundTripThroughFormatterAndParserIsStable) {
    // 7 shares no factor with 100, so the steps reach each hundredths value from .00 to .99. The
    // last k is 99995, or 00:16:39.95, so hours stay 00 here.
    for (int k = 0; k < 100000; k += 7) {
        const double seconds = k / 100.0;
        const QString shown = ZVTime::getHHMMSSMSTime(ZVSecondsToMicroseconds(seconds));
        const double parsed = ZVTime::getTimeIntervalWithHHMMSSMS(shown);
        ASSERT_NEAR(parsed, seconds, 1e-9) << shown.toStdString();
        ASSERT_EQ(ZVTime::getMMSSFromSS(parsed), shown);
        ASSERT_EQ(ZVTime::getHHMMSSMSTime(ZVSecondsToMicroseconds(parsed)), shown);
    }
    // 129 isn't a multiple of 7, so the loop skips 1.29 s.
    EXPECT_EQ(ZVTime::getHHMMSSMSTime(ZVSecondsToMicroseconds(ZVTime::getTimeIntervalWithHHMMSSMS("00:00:01.29"))),
              "00:00:01.29");
}

TEST(DateTexts, CalendarYearAroundNewYear) {
    // 30 December 2024 belongs to week 1 of 2025: the calendar year must still show 2024.
    const QDateTime d(QDate(2024, 12, 30), QTime(23, 5, 9), Qt::LocalTime);
    // Seconds are left out, and two spaces part date and time.
    EXPECT_EQ(ZVDate::monthToSecondStringValue(d), "2024/12/30  23:05");
    EXPECT_EQ(ZVDate::stringValue(d), "20241230_230509");
    EXPECT_EQ(ZVDate::hhssStringValue(d), "23:05");
    const QDateTime jan(QDate(2021, 1, 1), QTime(0, 0), Qt::LocalTime); // week 53 of 2020
    EXPECT_EQ(ZVDate::monthToSecondStringValue(jan), "2021/01/01  00:00");
}

TEST(StringOps, RangesDigestsAndRatios) {
    using ZVString::Range;
    // The range covers the text between the delimiters, without them: "b" at index 2.
    const Range r = ZVString::rangeBetween("a<b>c", "<", ">");
    EXPECT_EQ(r.location, 2);
    EXPECT_EQ(r.length, 1);
    EXPECT_FALSE(ZVString::rangeBetween("abc", "<", ">").found());
    // Start and end are pattern text: "." matches any character.
    const Range p = ZVString::rangeBetween("xAyBz", ".A", "B");
    // ".A" matches "xA" at 0 and 1, so the range starts at 2 and holds "y".
    EXPECT_EQ(p.location, 2);
    EXPECT_EQ(p.length, 1);
    EXPECT_FALSE(ZVString::rangeBetween("a(b)c", "(", ")").found()); // invalid pattern: nothing found
    EXPECT_TRUE(ZVString::isValidRange("abc", {0, 3}));
    EXPECT_FALSE(ZVString::isValidRange("abc", {3, 0}));
    EXPECT_FALSE(ZVString::isValidRange("abc", {}));
    // The split is at the first "=", so later ones stay in the result.
    EXPECT_EQ(ZVString::subStringFromString("key=value=x", "="), "value=x");
    EXPECT_TRUE(ZVString::subStringFromString("abc", "z").isNull());

    EXPECT_EQ(ZVString::MD5ForLower32Bate(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ZVString::MD5ForLower32Bate("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The short digest is characters 9 to 24 of the 32-character one.
    EXPECT_EQ(ZVString::MD5ForLower16Bate("abc"), "3cd24fb0d6963f7d");
    EXPECT_EQ(ZVString::MD5ForUpper16Bate("abc"), "3CD24FB0D6963F7D");
    EXPECT_EQ(ZVString::MD5ForUpper32Bate("abc"), "900150983CD24FB0D6963F7D28E17F72");

    // The expected quotient is computed in float and then widened; a double division would differ
    // and fail.
    EXPECT_DOUBLE_EQ(ZVString::ratioValue("16:9"), double(16.0f / 9.0f));
    // Anything but two parts with a non-zero divisor gives 0.
    EXPECT_EQ(ZVString::ratioValue("16"), 0);
    EXPECT_EQ(ZVString::ratioValue("1:2:3"), 0);
    EXPECT_EQ(ZVString::ratioValue("1:0"), 0);
    EXPECT_EQ(ZVString::charValue(QString::fromUtf8("中")), QByteArray("\xe4\xb8\xad"));
}

TEST(Help, TimestampFileNameAndTextSizes) {
    const QString name = Help::getTimestampFileName("jpg");
    ASSERT_TRUE(name.endsWith(".jpg"));
    // Without ".jpg" the name is a count of microseconds since the epoch, allowed to be 5 s off
    // the clock.
    const qint64 us = name.chopped(4).toLongLong();
    EXPECT_NEAR(double(us), double(QDateTime::currentMSecsSinceEpoch()) * 1000.0, 5e6);
    QFont font;
    font.setPointSize(20);
    const QSizeF one = Help::sizeLineFeedWithFont(font, QSizeF(400, 300), "Hello");
    const QSizeF two = Help::sizeLineFeedWithFont(font, QSizeF(400, 300), "Hello\nHello");
    EXPECT_GT(one.width(), 0);
    EXPECT_LE(one.width(), 400);
    EXPECT_GT(two.height(), one.height());
    const QSizeF capped = Help::sizeLineFeedWithFont(font, QSizeF(50, 300), "A very long line of text indeed");
    EXPECT_LE(capped.width(), 50);
    EXPECT_TRUE(Help::customFontArrayWithPath("").isEmpty());
    EXPECT_TRUE(Help::customFontArrayWithPath("/no/such/font.ttf").isEmpty());
}

} // namespace
