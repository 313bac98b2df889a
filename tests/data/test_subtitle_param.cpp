/*
 * Checks the subtitle settings object on its own: its defaults, the floor on animation time, and
 * what copy() and mutableCopy() carry over. Values are set through the setters and read back from
 * the same object or its copy, so the tests share no state.
 */
#include "data/SubtitleParam.h"
#include "data/ZVLanguageManager.h"

#include <gtest/gtest.h>

namespace {

TEST(SubtitleParam, Defaults) {
    SubtitleParam p;
    EXPECT_EQ(p.alpha(), 1.0);
    EXPECT_FALSE(p.backColor().isValid());
    EXPECT_EQ(p.fontColor(), QColor(Qt::white));
    EXPECT_EQ(p.shadowColor(), QColor(Qt::black));
    EXPECT_EQ(p.bordColor(), QColor(Qt::white));
    EXPECT_EQ(p.fontSize(), 50);
    EXPECT_EQ(p.alignment(), "left");
    EXPECT_EQ(p.alignmentType(), 1);
    EXPECT_TRUE(p.editable());
    EXPECT_TRUE(p.useBackClr());
    EXPECT_EQ(p.fontFile(), "");
    EXPECT_EQ(p.nTimelineStart(), 0);
    EXPECT_EQ(p.nTimelineEnd(), 3000000);
    EXPECT_EQ(p.showRect(), QRectF(double(0.2f), double(0.4f), double(0.13f), double(0.1f)));
    EXPECT_EQ(p.caption(), nullptr);
    EXPECT_EQ(p.textContent(), localizedString("EnterTextContent"));
    EXPECT_NE(p.textContent(), "EnterTextContent"); // the key has a translation
}

TEST(SubtitleParam, MotionTimeOfAnAnimationIsNeverZero) {
    SubtitleParam p;
    // The motion is set before the time. With motion 3 a time of 0 reads back as 1.0; with motion
    // 0 it stays 0.
    p.setMotion(3);
    p.setMotionTime(0);
    EXPECT_EQ(p.motionTime(), 1.0);
    p.setMotion(0);
    p.setMotionTime(0);
    EXPECT_EQ(p.motionTime(), 0.0);
}

TEST(SubtitleParam, CopyKeepsValuesAndNamesTheSameCaption) {
    SubtitleParam p;
    p.setMotionTime(0.7f);
    // An invented handle that is only compared, never dereferenced here.
    p.setCaption(reinterpret_cast<RDVE_CAPTION>(0x77));
    p.setTextContent("Hello");
    p.setBackColor(QColor(1, 2, 3));
    p.setNTimelineStart(2000000);
    p.setLeft(0.1);
    p.setBottom(0.9);
    auto c = p.copy();
    EXPECT_EQ(c->motionTime(), double(0.7f));
    EXPECT_EQ(c->caption(), p.caption());
    EXPECT_EQ(c->textContent(), "Hello");
    EXPECT_EQ(c->backColor(), QColor(1, 2, 3));
    // The 2000000 set above plus the default end value of 3000000.
    EXPECT_EQ(c->nTimelineStart() + c->nTimelineEnd(), 5000000); // 2 s to 5 s
    EXPECT_EQ(c->slideRect().left, 0.1f);
    EXPECT_EQ(c->slideRect().bottom, 0.9f);
    c->setTextContent("Changed");
    EXPECT_EQ(p.textContent(), "Hello");

    SubtitleParam animated;
    // No motion time is set here, yet the copy has to report 1.0.
    animated.setMotion(2);
    auto ac = animated.mutableCopy();
    EXPECT_EQ(ac->motionTime(), 1.0);
}

} // namespace
