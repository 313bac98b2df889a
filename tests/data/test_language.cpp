/*
 * Checks how .strings text becomes a table of keys and texts, and how a process-wide language
 * manager picks the table that localizedString reads. Setting a language type goes one way: the
 * type becomes a resource name such as zh-Hans, which is stored in the user defaults. initLanguage
 * goes the other way, from the stored name, or from the environment's locale when none is stored,
 * back to a type. The manager and the defaults outlive a single test, so the fixture clears both
 * around its tests. Views learn of a switch through a notification that is separate from the
 * switch itself.
 */
#include "data/ZVLanguageManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test starts with no language chosen and no stored choice.
class LanguageTest : public ::testing::Test {
protected:
    // Both must go: a cleared manager with a stored choice left behind would pick that choice up
    // again at the next initLanguage.
    void SetUp() override {
        ZVLanguageManager::sharedManager().resetForTesting();
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(zv::DefaultsKey::ZVUserLanguage);
    }
    void TearDown() override {
        ZVLanguageManager::sharedManager().resetForTesting();
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(zv::DefaultsKey::ZVUserLanguage);
    }
};

TEST(StringsParser, EntriesEscapesAndComments) {
    const QString text = QStringLiteral("/* block\n comment with \"quotes\" = \"no\"; */\n"
                                        "\"plain\" = \"Plain\";\n"
                                        "// line comment \"x\" = \"y\";\n"
                                        "\"quote\" = \"say \\\"hi\\\"\";\n"
                                        "\"slash\"=\"a\\\\b\";  \"newline\" = \"one\\ntwo\"; // trailing\n"
                                        "\"zh\" = \"中文\";\n"
                                        "\"unicode\" = \"\\U4E2D\";\n"
                                        "broken line without quotes;\n"
                                        "\"unclosed\" = \"oops\n"
                                        "\"after\" = \"still read\";\n"
                                        "\"plain\" = \"Later wins\";\n");
    const auto t = ZVLanguageManager::parseStringsText(text);
    EXPECT_EQ(t.value("plain"), "Later wins");
    EXPECT_EQ(t.value("quote"), "say \"hi\"");
    EXPECT_EQ(t.value("slash"), "a\\b");
    EXPECT_EQ(t.value("newline"), "one\ntwo");
    EXPECT_EQ(t.value("zh"), QString::fromUtf8("中文"));
    // The literal leaves a backslash, U and 4E2D for the parser, which must turn the escape and
    // its four hex digits into one character.
    EXPECT_EQ(t.value("unicode"), QString(QChar(0x4E2D)));
    // The value of unclosed has no end quote on its line. If it ran on, the opening quote of after
    // would close it and that entry would be lost, so the bad entry ends at the line break.
    EXPECT_EQ(t.value("after"), "still read");
    EXPECT_FALSE(t.contains("x"));
    EXPECT_FALSE(t.contains("no"));
    EXPECT_FALSE(t.contains("unclosed"));
}

TEST(StringsParser, ShippedTablesParseWithSameKeys) {
    const QString root = QString::fromStdString(zvtest::sourceResources()) + "/strings/";
    const auto en = ZVLanguageManager::loadStringsFile(root + "en/Localizable.strings");
    const auto zh = ZVLanguageManager::loadStringsFile(root + "zh-Hans/Localizable.strings");
    // Two empty tables would have the same keys, so the comparison below proves something once
    // this holds.
    ASSERT_FALSE(en.isEmpty());
    EXPECT_EQ(en.value("Menu_Appname"), "ZV Editor");
    EXPECT_EQ(zh.value("Menu_Appname"), QString::fromUtf8("ZV 剪辑"));
    QStringList missing;
    for (auto it = en.begin(); it != en.end(); ++it) {
        if (!zh.contains(it.key())) {
            missing << "zh-Hans lacks " + it.key();
        }
    }
    for (auto it = zh.begin(); it != zh.end(); ++it) {
        if (!en.contains(it.key())) {
            missing << "en lacks " + it.key();
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST_F(LanguageTest, SwitchingChangesTextsAndTheCallersPostReachesObservers) {
    auto& m = ZVLanguageManager::sharedManager();
    m.setCurrentLanguageType(ZVLanguageTypeEnglish);
    EXPECT_TRUE(ZVLanguageManager::isEnglishLanguage());
    EXPECT_EQ(localizedString("Menu_Appname"), "ZV Editor");

    // A view re-reads its text when the language-change notification arrives.
    QString shown = localizedString("Menu_Appname");
    int calls = 0;
    int owner = 0;
    // The callback holds references to calls and shown, so it must be removed before these locals
    // go out of scope.
    zv::NotificationCenter::defaultCenter().addObserver(&owner, zv::Notification::ChangeLanguageNotification,
                                                        [&](const zv::NotificationEvent&) {
                                                            ++calls;
                                                            shown = localizedString("Menu_Appname");
                                                        });
    m.setCurrentLanguageType(ZVLanguageTypeChinese);
    EXPECT_EQ(calls, 0) << "switching itself posts nothing";
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, QString::fromUtf8("ZV 剪辑"));
    EXPECT_FALSE(ZVLanguageManager::isEnglishLanguage());
    EXPECT_EQ(m.currentLanguageType(), 1u);
    // What is stored is the resource name, not the number 1, and that is the text initLanguage
    // reads back.
    EXPECT_EQ(zv::UserDefaults::standardUserDefaults().stringForKey("ZVUserLanguage"), "zh-Hans");

    // Switching twice to the same language leaves the same state.
    m.setCurrentLanguageType(ZVLanguageTypeChinese);
    EXPECT_EQ(m.currentLanguageType(), 1u);
    EXPECT_EQ(m.bundle(), "zh-Hans");

    m.setCurrentLanguageType(ZVLanguageTypeEnglish);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::ChangeLanguageNotification);
    EXPECT_EQ(shown, "ZV Editor");
    EXPECT_EQ(zv::UserDefaults::standardUserDefaults().stringForKey("ZVUserLanguage"), "en");

    // The command's helper switches and posts in one step.
    m.switchLanguageAndNotify(ZVLanguageTypeChinese);
    // Two posts by hand, after the switch to Chinese and after the one back to English, plus this
    // one make three.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(shown, QString::fromUtf8("ZV 剪辑"));
    m.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(shown, "ZV Editor");

    // An unknown type counts as English for its resource name.
    EXPECT_EQ(ZVLanguageManager::resourceNameForType(7), "en");
    zv::NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(LanguageTest, MissingKeyShowsTheKeyInEitherLanguage) {
    auto& m = ZVLanguageManager::sharedManager();
    m.setCurrentLanguageType(ZVLanguageTypeChinese);
    EXPECT_EQ(localizedString("No.Such.Key"), "No.Such.Key");
    m.setCurrentLanguageType(ZVLanguageTypeEnglish);
    EXPECT_EQ(localizedString("No.Such.Key"), "No.Such.Key");
}

TEST_F(LanguageTest, InitLanguageRestoresTheStoredChoice) {
    struct Case {
        const char* stored;
        unsigned int type;
        // Told from a non-empty bundle, since type 0 stands both for English and for no language
        // set.
        bool languageSet;
    };
    // en-GB counts as English although the table is named en. fr has no match, so the type stays 0
    // and the bundle stays empty.
    const Case cases[] = {{"zh-Hans", 1, true}, {"en-GB", 0, true}, {"en", 0, true}, {"fr", 0, false}};
    for (const auto& c : cases) {
        // Without the reset the language of the previous case would still be set and initLanguage
        // would leave it alone.
        ZVLanguageManager::sharedManager().resetForTesting();
        zv::UserDefaults::standardUserDefaults().setString(c.stored, "ZVUserLanguage");
        ZVLanguageManager::sharedManager().initLanguage();
        EXPECT_EQ(ZVLanguageManager::sharedManager().currentLanguageType(), c.type) << c.stored;
        EXPECT_EQ(!ZVLanguageManager::sharedManager().bundle().isEmpty(), c.languageSet) << c.stored;
    }
    // Once a language is set, a second restore changes nothing.
    ZVLanguageManager::sharedManager().resetForTesting();
    zv::UserDefaults::standardUserDefaults().setString("zh-Hans", "ZVUserLanguage");
    ZVLanguageManager::sharedManager().initLanguage();
    zv::UserDefaults::standardUserDefaults().setString("en", "ZVUserLanguage");
    ZVLanguageManager::sharedManager().initLanguage();
    EXPECT_EQ(ZVLanguageManager::sharedManager().currentLanguageType(), 1u);
}

TEST_F(LanguageTest, FirstStartStoresThePreferredLocalisation) {
    const QByteArray oldLanguage = qgetenv("LANGUAGE");
    const QByteArray oldLang = qgetenv("LANG");
    const QByteArray oldAll = qgetenv("LC_ALL");
    const QByteArray oldMsg = qgetenv("LC_MESSAGES");
    // LC_ALL and LC_MESSAGES take precedence over LANG in the usual locale rules, so they have to
    // be out of the way for the cases to decide.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    struct Case {
        const char* language;
        const char* lang;
        const char* expected;
    };
    // LANGUAGE is a colon-separated list in order of preference: in fr:zh_CN the first has no
    // match, so the second gives zh-Hans before LANG is asked. zh_TW does not count as zh-Hans and
    // falls to en, as do C and an empty LANG.
    const Case cases[] = {{"", "zh_CN.UTF-8", "zh-Hans"}, {"", "en_GB.UTF-8", "en"}, {"fr:zh_CN", "de_DE", "zh-Hans"},
                          {"", "zh_TW.UTF-8", "en"},      {"", "C", "en"},           {"", "", "en"}};
    for (const auto& c : cases) {
        qputenv("LANGUAGE", c.language);
        qputenv("LANG", c.lang);
        EXPECT_EQ(ZVLanguageManager::getPreferredLanguage(), c.expected) << c.language << " / " << c.lang;
    }
    qputenv("LANGUAGE", "");
    qputenv("LANG", "zh_CN.UTF-8");
    ZVLanguageManager::sharedManager().resetForTesting();
    zv::UserDefaults::standardUserDefaults().removeObjectForKey("ZVUserLanguage");
    ZVLanguageManager::sharedManager().initLanguage();
    EXPECT_EQ(zv::UserDefaults::standardUserDefaults().stringForKey("ZVUserLanguage"), "zh-Hans");
    EXPECT_EQ(ZVLanguageManager::sharedManager().currentLanguageType(), 1u);
    // The stored choice is written to the file at once.
    zv::UserDefaults reread(zv::UserDefaults::standardUserDefaults().filePath());
    EXPECT_EQ(reread.stringForKey("ZVUserLanguage"), "zh-Hans");

    // qgetenv gives an empty array for an unset variable, so LANGUAGE and LANG may come back as
    // set but empty, while the two LC variables stay unset if they had no text.
    qputenv("LANGUAGE", oldLanguage);
    qputenv("LANG", oldLang);
    if (!oldAll.isEmpty()) {
        qputenv("LC_ALL", oldAll);
    }
    if (!oldMsg.isEmpty()) {
        qputenv("LC_MESSAGES", oldMsg);
    }
}

} // namespace
