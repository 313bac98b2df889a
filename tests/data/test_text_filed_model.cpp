// Text field records of a text layout: keys of their own, colours from [r, g, b] arrays, a body's
// fields read as text field records.
#include "data/TextFiledModel.h"

#include <gtest/gtest.h>

namespace {
// Dereferences the parse result without a check, so the text passed in must be valid JSON.
zv::json::Json parsed(const char* text) {
    return *zv::json::parse(text);
}
} // namespace

TEST(TextFiledModel, KeysOfTheirOwnAndColoursFromArrays) {
    const TextFiledModel m = TextFiledModel::fromJson(parsed(R"({"fontColor": [255, 0, 0], "fontSize": 36,
        "backColor": [0, 128, 255], "delay": 0.5, "fadeInTime": 2, "fontName": "Noto Sans", "showRect": [0.1, 0.2, 0.3, 0.4],
        "alignment": "right", "textContent": "Hi", "vertical": 1, "motionTime": 1.5, "angle": 30.0, "editable": 1})"));
    EXPECT_EQ(m.textFontColor, QColor(255, 0, 0));
    EXPECT_EQ(m.textFontColor.alphaF(), 1.0f);
    EXPECT_FLOAT_EQ(m.textFontSize, 36);
    // 128 / 255 is about 0.502; a tolerance is used because QColor stores components as integers.
    EXPECT_NEAR(m.textBackColor.greenF(), 128.0 / 255, 1e-6);
    EXPECT_EQ(m.textBackColor.alphaF(), 1.0f);
    EXPECT_FLOAT_EQ(m.textDelay, 0.5f);
    EXPECT_EQ(m.textFadeInTime, 2);
    EXPECT_EQ(m.textFontName, QStringLiteral("Noto Sans"));
    EXPECT_EQ(m.textShowRect, parsed("[0.1, 0.2, 0.3, 0.4]")) << "the place is kept as given";
    EXPECT_EQ(m.textAlignment, QStringLiteral("right"));
    EXPECT_EQ(m.textContent, QStringLiteral("Hi"));
    EXPECT_EQ(m.textVertical, 1);
    EXPECT_FLOAT_EQ(m.textMotionTime, 1.5f);
    // Written as 30.0 in the record but held and compared as a whole number.
    EXPECT_EQ(m.textAngle, 30);
    EXPECT_EQ(m.textEditable, 1);
}

TEST(TextFiledModel, MissingOrMalformedValuesKeepZeroValues) {
    // The property names are not the keys: a record written under them reads as empty.
    const TextFiledModel named = TextFiledModel::fromJson(parsed(R"({"textFontSize": 36, "textFontName": "x",
        "fontColor": [255, 0], "backColor": "red"})"));
    EXPECT_FLOAT_EQ(named.textFontSize, 0);
    EXPECT_TRUE(named.textFontName.isEmpty());
    EXPECT_FALSE(named.textFontColor.isValid()) << "two components are no colour";
    EXPECT_FALSE(named.textBackColor.isValid());
    EXPECT_TRUE(named.textShowRect.empty());
    // A top-level array has no keys to look up; the result is an empty record and not an error.
    const TextFiledModel notObject = TextFiledModel::fromJson(parsed("[1, 2]"));
    EXPECT_FLOAT_EQ(notObject.textFontSize, 0);
}

TEST(TextFiledModel, ABodyReadsItsFieldsUnderText) {
    // The second text entry has only its content, so a field record need not be complete to be
    // kept.
    const TextBodyModel body = TextBodyModel::fromJson(parsed(R"({"width": 0.5, "height": 0.2, "centerX": 0.5,
        "centerY": 0.8, "text": [{"textContent": "A", "fontSize": 20}, {"textContent": "B"}],
        "backgroundArr": [{"name": "bg"}]})"));
    EXPECT_FLOAT_EQ(body.width, 0.5f);
    EXPECT_FLOAT_EQ(body.centerY, 0.8f);
    ASSERT_EQ(body.textModelArray.size(), 2u);
    EXPECT_EQ(body.textModelArray[0].textContent, QStringLiteral("A"));
    EXPECT_FLOAT_EQ(body.textModelArray[0].textFontSize, 20);
    EXPECT_EQ(body.textModelArray[1].textContent, QStringLiteral("B"));
    // The background list is compared as raw JSON, so its entries are carried along without being
    // turned into records.
    EXPECT_EQ(body.backgroundArr, parsed(R"([{"name": "bg"}])"));
}
