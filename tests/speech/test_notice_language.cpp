// What the editor tells the user about its own files and about speech it could not make comes in
// the interface language: in Chinese no English sentence reaches the user (the paths it names stay
// as they are), and in English the English text is shown.
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVRecentlyManager.h"
#include "own_files_test_support.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "speech/ZVTTSManager.h"
#include "support/file_size_limit.h"
#include "text/ZVSubtitleStyleManager.h"
#include "timeline/timeline_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Provokes notices about the editor's own files and about failed speech, and inspects the wording
// that zv::notice recorded. A table pairs each situation with a trigger, and one test runs the
// table in both languages; a second test checks the reason texts directly. Language, notices and
// files are shared by the whole process, so the language is set and old notices are cleared before
// a trigger runs. This constant exists for its initialiser, which calls the folder setup before
// main starts the tests.
const bool kPrivateFolders = tltest::usePrivateCacheAndConfig();

using speechtest::removeWithCopies;
using speechtest::writeAll;

// Latin words of three letters or more once the paths the text names are taken out.
QStringList englishWords(QString text) {
    // A path runs from a slash to the first space or non-ASCII character. "/tmp/a.json" goes
    // whole, but of "/p/旅行.zvp" only "/p/" goes, and "zvp" would count as an English word.
    static const QRegularExpression kPath(QStringLiteral("/[!-~]*"));
    text.remove(kPath);
    QStringList words;
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{3,}"));
    for (auto it = kWord.globalMatch(text); it.hasNext();) {
        words << it.next().captured();
    }
    return words;
}

// One character from the CJK Unified Ideographs block is enough, so a half-translated text passes
// here; englishWords() has to catch the rest.
bool hasChinese(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

ZVSubtitleStylePresetModel presetNamed(const QString& title) {
    ZVSubtitleStylePresetModel preset;
    preset.titleString = title;
    preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
    preset.styleModel->style = std::make_shared<ZVSubtitleTextModel>();
    return preset;
}

class NoticeLanguage : public ::testing::Test, public tltest::TimelineFixture {
public:
    // Runs even when a fatal assertion cuts a test short during its Chinese round, so later tests
    // still start in English.
    void TearDown() override { ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish); }
};

// A trigger runs once per language, so it must clear away what its previous run left. The English
// part is looked for in the English round only.
struct Case {
    const char* name;
    const char* english; // a part of the English text
    std::function<void(NoticeLanguage&)> trigger;
};

// Each kind of notice, brought about as it happens to the user.
std::vector<Case> cases() {
    // The lambdas below outlive this function, so they capture these paths by value.
    const QString styleList = ZVSubtitleStyleManager::presetFolder() + QStringLiteral("/StyleList.json");
    const QString settings = zv::Paths::configRoot() + QStringLiteral("/notice-language-settings.json");
    return {
        {"a damaged preset list is set aside", "was damaged; it is kept as",
         [styleList](NoticeLanguage&) {
             removeWithCopies(styleList);
             // The text breaks off after one complete entry, with neither the array nor the object
             // closed.
             writeAll(styleList, R"({"StyleList": [{"DisplayName": "a"}, )");
             ZVSubtitleStyleManager::sharedManager().getStyleDataFromPresetJson();
             removeWithCopies(styleList);
         }},
        {"a damaged catalogue read as an array is set aside", "nothing of it could be read",
         [](NoticeLanguage&) {
             const QString path = ZVFileManager::sharedManager().netMaterialPath() + QStringLiteral("/text/x.json");
             removeWithCopies(path);
             writeAll(path, "not json");
             ZVFileManager::sharedManager().readArrayFromJsonFile(path);
             removeWithCopies(path);
         }},
        {"settings that cannot be read are left in place", "cannot be read",
         [settings](NoticeLanguage&) {
             removeWithCopies(settings);
             // A pipe exists at the name but is no regular file. A failed ASSERT in here leaves
             // only the lambda, and the calling test goes on.
             ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
             zv::UserDefaults defaults(settings);
             removeWithCopies(settings);
         }},
        {"settings that cannot be written", "Your settings could not be saved",
         [settings](NoticeLanguage&) {
             removeWithCopies(settings);
             zv::UserDefaults defaults(settings);
             // Declared after defaults, the limit is lifted before defaults is destroyed, so it
             // covers just the change and the synchronize() call.
             const zvtest::FileSizeLimit limit(8);
             defaults.setString(QStringLiteral("zh-Hans"), QStringLiteral("ZVUserLanguage"));
             defaults.synchronize();
         }},
        {"a preset that cannot be written", "was not saved",
         [styleList](NoticeLanguage&) {
             removeWithCopies(styleList);
             const zvtest::FileSizeLimit limit(8);
             // The title is Chinese so that a notice quoting it would not be taken for
             // untranslated English.
             ZVSubtitleStyleManager::sharedManager().saveAsPreset(presetNamed(QStringLiteral("样式")));
         }},
        {"recent covers that cannot be written", "could not be saved",
         [](NoticeLanguage&) {
             const zvtest::FileSizeLimit limit(8);
             ZVRecentlyManager::sharedManager().updateRecentlyDocFile(QStringLiteral("/p/旅行.zvp"),
                                                                      QStringLiteral("/c.jpg"));
         }},
        {"speech that cannot be written", "No speech clip was made",
         [](NoticeLanguage& fixture) {
             QString result;
             speechtest::speakOnAFullDisk(fixture.content.get(), QStringLiteral("Hello"), &result);
             EXPECT_EQ(result, QString());
         }},
    };
}

TEST_F(NoticeLanguage, EachNoticeSpeaksTheInterfaceLanguage) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        for (const unsigned language : {ZVLanguageTypeChinese, ZVLanguageTypeEnglish}) {
            ZVLanguageManager::sharedManager().setCurrentLanguageType(language);
            zv::notice::clearForTesting();
            c.trigger(*this);
            const QStringList told = zv::notice::toldSoFar();
            // Without this stop, a trigger that told nothing would pass the Chinese round, since
            // the loop below would have no text to check.
            ASSERT_FALSE(told.isEmpty());
            for (const QString& text : told) {
                if (language == ZVLanguageTypeChinese) {
                    EXPECT_TRUE(hasChinese(text)) << text.toStdString();
                    EXPECT_TRUE(englishWords(text).isEmpty()) << text.toStdString();
                }
            }
            if (language == ZVLanguageTypeEnglish) {
                // The texts are joined because a trigger may tell several things and only one
                // needs to hold the expected part.
                EXPECT_TRUE(told.join('\n').contains(QLatin1String(c.english))) << told.join('\n').toStdString();
            }
        }
    }
}

// The reasons the speech writer gives are read by the user inside that notice.
TEST_F(NoticeLanguage, SpeechReasonsSpeakTheInterfaceLanguage) {
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese);
    ZVTTSManager writer;
    QString why;
    // A default-built model gives the writer nothing to speak, so the call must return an empty
    // path and put its reason in why.
    ZVTTSSpeakModel nothing;
    EXPECT_EQ(writer.writeSpeakModelSync(nothing, zv::Paths::configRoot() + QStringLiteral("/speech"), {}, &why),
              QString());
    EXPECT_TRUE(hasChinese(why)) << why.toStdString();
    EXPECT_TRUE(englishWords(why).isEmpty()) << why.toStdString();
    // Why a write failed, for each failure the disk gives.
    for (const int code :
         {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, EISDIR, ENOENT, ENOTDIR, EFBIG, EIO, ENAMETOOLONG, EMFILE, ENFILE}) {
        // The codes go straight in, with no disk involved. A code that fell back to the system's
        // English message would be caught by the word check below.
        const QString reason = zv::failureReason(code);
        EXPECT_TRUE(hasChinese(reason)) << code << " " << reason.toStdString();
        EXPECT_TRUE(englishWords(reason).isEmpty()) << code << " " << reason.toStdString();
    }
}

} // namespace
