/*
 * Checks that controls given a text key show the new language after a switch, while a label given
 * a plain string keeps it. The language lives in a shared manager, so the switch helper changes it
 * for the whole process and then posts the notification.
 */
#include "data/ZVLanguageManager.h"
#include "kit/CustomBtn.h"
#include "kit/YZButton.h"
#include "kit/ZVButton.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <gtest/gtest.h>

namespace {

void switchLanguage(ZVLanguageType type) {
    ZVLanguageManager::sharedManager().setCurrentLanguageType(type);
    // Posted after the type is set, so that whoever reads its text again in response already finds
    // the new language.
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
}

TEST(KitLanguage, KeyedTextsAreReadAgainInTheNewLanguage) {
    // The manager is shared, so the starting language is set here and not assumed. The last switch
    // of the test returns to it.
    switchLanguage(ZVLanguageTypeEnglish);
    ZVLabel label;
    label.setLocalizedKey("OkBtn");
    ZVGraphicButton graphic;
    graphic.resize(120, 30);
    graphic.setTitleKey("CancelBtn");
    ZVButton push;
    push.setTitleKey("OkBtn");
    YZButton icon;
    icon.setExplainKey("StartTime");
    CustomBtn drawn;
    drawn.setTitleKey("Duration");
    ASSERT_EQ(label.stringValue(), "OK");
    EXPECT_EQ(graphic.titleLabel()->stringValue(), "Cancel");
    EXPECT_EQ(push.title(), "OK");
    EXPECT_EQ(icon.explainString(), "Start");
    EXPECT_EQ(drawn.title(), "Duration");

    switchLanguage(ZVLanguageTypeChinese);
    EXPECT_EQ(label.stringValue(), QStringLiteral("确定"));
    EXPECT_EQ(graphic.titleString(), QStringLiteral("取消"));
    // The button's inner label is checked besides its own title, as the label is a separate object
    // with its own text.
    EXPECT_EQ(graphic.titleLabel()->stringValue(), QStringLiteral("取消"));
    EXPECT_EQ(push.title(), QStringLiteral("确定"));
    EXPECT_EQ(icon.explainString(), QStringLiteral("开始时间"));
    EXPECT_EQ(drawn.title(), QStringLiteral("时长"));

    // A text set by its owner is the owner's: a language change leaves it alone.
    ZVLabel own;
    own.setStringValue("Fixed");
    switchLanguage(ZVLanguageTypeEnglish);
    EXPECT_EQ(own.stringValue(), "Fixed");
    EXPECT_EQ(label.stringValue(), "OK");
}

} // namespace
