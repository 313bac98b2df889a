/*
 * Checks the number and text forms in which colours and strings are stored. Colours are read from
 * packed integers or hex text and written back with red in the lowest byte, while a second pair of
 * readers takes red above green above blue. Strings are escaped for the project file, parsed as
 * JSON and turned back into editor text. The last test feeds its own result into the next round,
 * so a change that adds up over several saves is caught.
 */
#include "data/ZVColor.h"
#include "data/ZVStringExtension.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(BGRColour, ReadingPacksBlueGreenRedAndAlphaInTheFourthByte) {
    // 255 fills the lowest byte, which is red, and 16711680 is 0xFF0000, which is blue. Both have
    // a zero fourth byte and still come out opaque. 2164195328 is 0x80FF0000, so its fourth byte
    // gives an alpha of 128/255.
    const QColor red = ZVColor::colorWithDecimalBGRValue(255);
    EXPECT_EQ(red, QColor::fromRgbF(1, 0, 0, 1));
    const QColor blue = ZVColor::colorWithDecimalBGRValue(16711680);
    EXPECT_EQ(blue, QColor::fromRgbF(0, 0, 1, 1));
    const QColor halfBlue = ZVColor::colorWithDecimalBGRValue(2164195328ull);
    EXPECT_EQ(halfBlue.red(), 0);
    EXPECT_EQ(halfBlue.blue(), 255);
    EXPECT_NEAR(halfBlue.alphaF(), 128.0 / 255.0, 1e-4);
}

TEST(BGRColour, WritingTruncatesChannelsAndDropsAlpha) {
    EXPECT_EQ(ZVColor::decimalBGRIntValue(QColor::fromRgbF(1, 0, 0, 1)), 255u);
    // 0.5 * 255 is 127.5 and is cut to 127, giving 0x7F7F7F or 8355711; rounding would give
    // 0x808080.
    EXPECT_EQ(ZVColor::decimalBGRIntValue(QColor::fromRgbF(0.5, 0.5, 0.5, 1)), 8355711u);
    EXPECT_EQ(ZVColor::decimalBGRIntValue(QColor::fromRgbF(0, 0, 1, 0.5)), 16711680u);
    EXPECT_EQ(ZVColor::decimalBGRIntValue(QColor()), 0u); // not convertible
    EXPECT_EQ(ZVColor::hexBGRStringValue(QColor::fromRgbF(0, 0, 1, 1)), "ff0000");
    EXPECT_EQ(ZVColor::hexBGRStringValue(QColor()), "");
    // A colour in another model is converted first.
    EXPECT_EQ(ZVColor::decimalBGRIntValue(QColor::fromHsv(240, 255, 255)), 16711680u);
    // Every byte read from a file writes back as the same byte.
    for (int b = 0; b < 256; ++b) {
        // The three channels get different values, for example 10, 245 and 5 for b = 10, so
        // swapped channels fail too. Since writing truncates, a channel read even slightly too low
        // would come back one less.
        const quint64 v = quint64(b) | (quint64(255 - b) << 8) | (quint64(b / 2) << 16);
        EXPECT_EQ(ZVColor::decimalBGRIntValue(ZVColor::colorWithDecimalBGRValue(v)), v) << b;
    }
    EXPECT_EQ(ZVColor::RGBValueArray(QColor::fromRgbF(1, 0.5, 0, 1)), (QList<int>{255, 127, 0}));
    EXPECT_TRUE(ZVColor::RGBValueArray(QColor()).isEmpty());
}

TEST(BGRColour, HexStringsAndRGBIntegers) {
    // Five digits are refused, six give an opaque colour, and eight carry the alpha in the first
    // two.
    EXPECT_FALSE(ZVColor::colorWithHexBGRString("0000f").isValid());
    EXPECT_EQ(ZVColor::colorWithHexBGRString("0000ff"), QColor::fromRgbF(1, 0, 0, 1));
    const QColor withAlpha = ZVColor::colorWithHexBGRString("80ff0000");
    EXPECT_EQ(withAlpha.blue(), 255);
    EXPECT_NEAR(withAlpha.alphaF(), 128.0 / 255.0, 1e-4);
    EXPECT_EQ(ZVColor::colorWithRGB(0xFF8000), QColor(255, 128, 0));
    EXPECT_NEAR(ZVColor::colorWithRGB(0x00FF00, 0.25).alphaF(), 0.25, 1e-4);
    // This is 0x80FF0000 again, but here the byte below alpha is red, where the BGR reader finds
    // blue.
    const QColor rgba = ZVColor::colorWithRGBA(2164195328u);
    EXPECT_EQ(rgba.red(), 255);
    EXPECT_EQ(rgba.blue(), 0);
    EXPECT_NEAR(rgba.alphaF(), 128.0 / 255.0, 1e-4);
}

TEST(ProjectStringEncoding, EscapesTheHanRangeAndLineFeeds) {
    EXPECT_EQ(ZVString::utf8ToUnicode(QString(QChar(0x4E2D)) + "a"), "\\u4e2da");
    EXPECT_EQ(ZVString::utf8ToUnicode("\n"), "\\r\\n");
    // Both ends of the range are exclusive: 0x4E00 and 0x9FFF stay as they are, while 0x9FFE is
    // escaped.
    EXPECT_EQ(ZVString::utf8ToUnicode(QString(QChar(0x4E00))), QString(QChar(0x4E00)));
    EXPECT_EQ(ZVString::utf8ToUnicode(QString(QChar(0x9FFF))), QString(QChar(0x9FFF)));
    EXPECT_EQ(ZVString::utf8ToUnicode(QString(QChar(0x9FFE))), "\\u9ffe");
    EXPECT_EQ(ZVString::utf8ToUnicode("plain \r text"), "plain \r text");
    EXPECT_EQ(ZVString::unicodeString("x\ny"), "x\\r\\ny");
}

// A text saved and opened again and again must come back as typed: no CR added per cycle,
// and quotes or backslashes must not break the file.
TEST(ProjectStringEncoding, SaveOpenCyclesKeepTheText) {
    const QString typed = QString::fromUtf8("第一行\nsecond \"quoted\" C:\\path\t end\n中文");
    QString text = typed;
    for (int cycle = 0; cycle < 3; ++cycle) {
        const QString fileText = QStringLiteral("{\"t\":") + ZVString::projectJsonStringLiteral(text) + "}";
        EXPECT_TRUE(fileText.contains("\\u7b2c")); // Han characters stand escaped in the file
        EXPECT_TRUE(fileText.contains("\\r\\n"));  // line feeds as CR LF, as the editor writes them
        const auto parsed = zv::json::parse(fileText.toStdString());
        ASSERT_TRUE(parsed) << fileText.toStdString();
        const QString read = zv::json::getString(*parsed, "t");
        EXPECT_TRUE(read.contains("\r\n"));
        text = ZVString::projectTextFromFile(read);
        EXPECT_EQ(text, typed) << "cycle " << cycle;
    }
}

} // namespace
