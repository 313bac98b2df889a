// Caption pieces: JSON forms and their live values, and copies.
#include "data/ZVSubtitleBaseModel.h"

#include <gtest/gtest.h>

namespace {

using Json = ZVSubtitleBaseModel::Json;

std::shared_ptr<ZVSubtitleTextModel> textFrom(const char* json) {
    auto t = std::make_shared<ZVSubtitleTextModel>();
    t->setValuesFromJson(Json::parse(json));
    return t;
}

// Compares within a few float steps, because an edge worked out as one minus an inset need not
// match the literal bit for bit.
void expectRect(const SLIDE_RECT& r, float l, float t, float rr, float b) {
    EXPECT_FLOAT_EQ(r.left, l);
    EXPECT_FLOAT_EQ(r.top, t);
    EXPECT_FLOAT_EQ(r.right, rr);
    EXPECT_FLOAT_EQ(r.bottom, b);
}

TEST(CaptionModels, ColourArraysOfThreeNumbersAreOpaqueAnyOtherCountIsClear) {
    struct Case {
        const char* json;
        QColor text;
        QColor border;
    };
    const Case cases[] = {
        {R"({"fontColor": [255, 0, 0], "stokerColor": [0, 0, 255]})", QColor(255, 0, 0), QColor(0, 0, 255)},
        {R"({"fontColor": [255, 0]})", QColor(Qt::transparent), QColor(Qt::white)}, // no stokerColor: white kept
        {R"({"fontColor": [], "stokerColor": [1, 2, 3, 4]})", QColor(Qt::transparent), QColor(Qt::transparent)},
        {R"({"fontColor": "red"})", QColor(Qt::transparent), QColor(Qt::white)},
    };
    // Qt::transparent is black with alpha 0, so comparing rgba() also shows that the numbers of a
    // rejected array did not stay behind in red, green or blue: [255, 0] must give 0, 0, 0, 0.
    for (const Case& c : cases) {
        const auto t = textFrom(c.json);
        EXPECT_EQ(t->textColor().rgba(), c.text.rgba()) << c.json;
        EXPECT_EQ(t->borderColor().rgba(), c.border.rgba()) << c.json;
    }
    EXPECT_EQ(textFrom(R"({"shadowColorArray": [0, 128, 0]})")->shadowColor().rgba(), QColor(0, 128, 0).rgba());
    EXPECT_EQ(textFrom("{}")->shadowColor().rgba(), QColor(Qt::black).rgba()) << "the initial shadow colour";
}

TEST(CaptionModels, BackgroundColourIsTheSameWhicheverKeyComesFirst) {
    const auto a = textFrom(R"({"backColor": [10, 20, 30], "backColorAlpha": 0.5})");
    const auto b = textFrom(R"({"backColorAlpha": 0.5, "backColor": [10, 20, 30]})");
    EXPECT_EQ(a->backgroundColor(), b->backgroundColor());
    EXPECT_EQ(a->backgroundColor().red(), 10);
    // The tolerance leaves room for an alpha rounded to eight bits: 128/255 is about 0.502.
    EXPECT_NEAR(a->backgroundColor().alphaF(), 0.5, 0.01);
    // A colour of the wrong length stays clear even when the alpha key asks for full opacity.
    EXPECT_EQ(textFrom(R"({"backColor": [10, 20], "backColorAlpha": 1})")->backgroundColor().alpha(), 0);
}

TEST(CaptionModels, AlignmentStringsAreExactAndCaseSensitive) {
    auto t = std::make_shared<ZVSubtitleTextModel>();
    // Starting from 2 makes the next check meaningful: an unknown spelling that fell back to left
    // or centre would change the number. The string itself is stored as given, so the two can
    // disagree, as "Center" and 2 do below.
    t->setAlignment("right");
    EXPECT_EQ(t->textAlignment(), 2u);
    t->setAlignment("Center");
    EXPECT_EQ(t->textAlignment(), 2u) << "an unknown spelling leaves the alignment";
    EXPECT_EQ(t->alignment(), "Center");
    t->setAlignment("center");
    EXPECT_EQ(t->textAlignment(), 1u);
    t->setAlignment("left");
    EXPECT_EQ(t->textAlignment(), 0u);
}

TEST(CaptionModels, PlacementArraysBecomeRectangles) {
    // showRect holds distances from the four edges, so right is 1 - 0.1 = 0.9 and bottom is 1 -
    // 0.3 = 0.7. rtShowArray below holds the edges themselves and is taken over unchanged. In
    // both, three numbers instead of four give an empty rectangle at zero.
    expectRect(textFrom(R"({"showRect": [0.1, 0.2, 0.1, 0.3]})")->textShow(), 0.1f, 0.2f, 0.9f, 0.7f);
    expectRect(textFrom(R"({"showRect": [0.1, 0.2, 0.1]})")->textShow(), 0, 0, 0, 0);
    expectRect(textFrom(R"({"rtShowArray": [0.1, 0.2, 0.9, 0.7]})")->rtShow(), 0.1f, 0.2f, 0.9f, 0.7f);
    expectRect(textFrom(R"({"rtShowArray": [0.1, 0.2, 0.9]})")->rtShow(), 0, 0, 0, 0);
    ZVSubtitleColorModel colour;
    // The colour block reads showRect the same way: right is 1 - 0.25 = 0.75 and bottom is 1 - 0.5
    // = 0.5.
    colour.setValuesFromJson(Json::parse(R"({"color": [0, 255, 0], "showRect": [0.25, 0, 0.25, 0.5]})"));
    expectRect(colour.colorShow(), 0.25f, 0, 0.75f, 0.5f);
    EXPECT_EQ(colour.rgbColor().rgba(), QColor(0, 255, 0).rgba());
}

TEST(CaptionModels, ATextWithoutOpacityIsOpaqueAndKeysItLacksKeepTheirValues) {
    const auto t = textFrom(R"({"textContent": "Hi", "fontName": "Helvetica"})");
    EXPECT_DOUBLE_EQ(t->alpha(), 1.0);
    EXPECT_EQ(t->textContent(), "Hi");
    EXPECT_EQ(t->subtitleType(), unsigned(SubtitleTypeText));
    EXPECT_DOUBLE_EQ(textFrom(R"({"alpha": 0.25})")->alpha(), 0.25);
}

TEST(CaptionModels, CopiesHaveNoEngineCaptionAndKeepEveryValue) {
    auto t = textFrom(R"({"textContent": "A", "fontColor": [1, 2, 3], "bold": 1, "strokeWidth": 3,
                          "showRect": [0, 0, 0.5, 0.5], "multiLine": 2, "heightPercentage": 1.4, "motion": 3})");
    // An arbitrary non-null handle, which this test uses for comparison: the copy must come out
    // with null while the source keeps its own.
    t->setHCaption(reinterpret_cast<RDVE_CAPTION>(0x1234));
    t->setRtShow(makeSlideRect(0.1f, 0.2f, 0.3f, 0.4f));
    const auto c = std::static_pointer_cast<ZVSubtitleTextModel>(t->copy());
    EXPECT_EQ(c->hCaption(), nullptr);
    EXPECT_EQ(t->hCaption(), reinterpret_cast<RDVE_CAPTION>(0x1234));
    // The live colour and rectangle are compared besides the JSON. The array forms are not
    // refilled from the live values here, so equal JSON alone need not prove that those were
    // copied.
    EXPECT_EQ(c->toJson(), t->toJson());
    EXPECT_EQ(c->textColor(), t->textColor());
    EXPECT_TRUE(c->rtShow() == t->rtShow());

    ZVSubtitleColorModel colour;
    colour.setColor({9, 8, 7});
    colour.setHCaption(reinterpret_cast<RDVE_CAPTION>(0x99));
    const auto cc = std::static_pointer_cast<ZVSubtitleColorModel>(colour.copy());
    EXPECT_EQ(cc->hCaption(), nullptr);
    EXPECT_EQ(cc->rgbColor().rgba(), QColor(9, 8, 7).rgba()) << "a copied block keeps its colour";
    // The remaining kinds are copied through a base pointer, as code that holds a mixed list of
    // pieces would do it.
    for (const ZVSubtitleBaseModelPtr& p : {ZVSubtitleBaseModelPtr(std::make_shared<ZVSubtitleImageModel>()),
                                            ZVSubtitleBaseModelPtr(std::make_shared<ZVSubtitleVideoModel>()),
                                            ZVSubtitleBaseModelPtr(std::make_shared<ZVSubtitleBackModel>())}) {
        p->setHCaption(reinterpret_cast<RDVE_CAPTION>(0x77));
        const auto copy = p->copy();
        EXPECT_EQ(copy->hCaption(), nullptr);
        EXPECT_EQ(copy->subtitleType(), p->subtitleType());
        // typeid on the dereferenced pointers compares the dynamic types, so a copy made as the
        // base class would fail even if it carried the right subtitleType.
        EXPECT_EQ(typeid(*copy), typeid(*p));
    }
}

TEST(CaptionModels, AWrittenPieceReadsBackTheSame) {
    auto t = textFrom(R"({"textContent": "两行\nlines", "fontName": "Helvetica", "italic": 1, "alignment": "right",
                          "backColor": [1, 2, 3], "backColorAlpha": 0.5, "alpha": 0.5, "angle": 12.5})");
    t->setTextColor(QColor(10, 20, 30));
    t->setRtShow(makeSlideRect(0.1f, 0.8f, 0.9f, 0.95f));
    // The colour and rectangle were set as live values, so they are put into their array forms
    // before toJson() writes the piece; the fontColor check below depends on this step.
    t->fillArrayForms();
    const Json written = t->toJson();
    EXPECT_EQ(written["fontColor"], Json::parse("[10, 20, 30]"));
    EXPECT_FALSE(written.contains("hCaption"));
    ZVSubtitleTextModel back;
    // Reading must rebuild the live values from the arrays. Equal JSON covers the written keys,
    // and the checks after it cover the colour, rectangle and alignment number derived from them.
    back.setValuesFromJson(written);
    EXPECT_EQ(back.toJson(), written);
    EXPECT_EQ(back.textColor().rgba(), QColor(10, 20, 30).rgba());
    expectRect(back.rtShow(), 0.1f, 0.8f, 0.9f, 0.95f);
    EXPECT_EQ(back.textAlignment(), 2u);
}

} // namespace
