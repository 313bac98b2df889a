// The details of an archive, save or open failure are read by the user: they come in the
// interface language, with the file, folder or key they name kept as it is.
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Latin words of three letters or more, outside the quoted or path parts the message names.
QStringList englishWords(QString text, const QStringList& named) {
    for (const QString& n : named) {
        text.remove(n);
    }
    QStringList words;
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{3,}"));
    for (auto it = kWord.globalMatch(text); it.hasNext();) {
        words << it.next().captured();
    }
    return words;
}

class ErrorDetails : public ::testing::Test {
protected:
    void SetUp() override { ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeChinese); }
    void TearDown() override { ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish); }
    zvtest::TempDir dir;
    QString root() const { return QString::fromStdString(dir.path()); }
};

} // namespace

TEST_F(ErrorDetails, ArchiveSaveAndOpenDetailsAreTranslated) {
    ZVProjectManager pm;
    // Archive: no file chosen, and a folder that cannot be written.
    EXPECT_EQ(pm.archiveDocToZipFile({}, {}, {}, {}).error, localizedString("ArchiveNoFile"));
    pm.setArchiveDocFile(root() + "/Trip.zvp");
    const QString absent = root() + "/absent";
    pm.setArchiveZipFile(absent + "/Trip.zip");
    const QString archive = pm.archiveDocToZipFile({}, {}, {}, {}).error;
    EXPECT_FALSE(archive.isEmpty());
    EXPECT_TRUE(englishWords(archive, {absent}).isEmpty()) << archive.toStdString();
    // The zip made, but its name taken by a folder of the user's: the last step fails, with its reason.
    const QString taken = root() + "/Taken.zip";
    ASSERT_TRUE(QDir().mkpath(taken + "/kept"));
    pm.setArchiveZipFile(taken);
    const QString renamed = pm.archiveDocToZipFile({}, {}, {}, {}).error;
    EXPECT_TRUE(renamed.contains(QDir::toNativeSeparators(taken))) << renamed.toStdString();
    EXPECT_TRUE(renamed.contains(localizedString("SaveReasonNotAFile"))) << renamed.toStdString();
    EXPECT_TRUE(englishWords(renamed, {QDir::toNativeSeparators(taken)}).isEmpty()) << renamed.toStdString();
    EXPECT_TRUE(QFileInfo(taken + "/kept").isDir());

    // Save: a folder stands where the file would go.
    const QString blocked = root() + "/blocked.zvp";
    ASSERT_TRUE(QDir().mkpath(blocked));
    pm.setProjectFile(blocked);
    EXPECT_FALSE(pm.saveDocToDraftWithArray({}, {}));
    const QString save = pm.lastSaveError();
    EXPECT_TRUE(save.contains(QDir::toNativeSeparators(blocked)));
    EXPECT_TRUE(englishWords(save, {QDir::toNativeSeparators(blocked)}).isEmpty()) << save.toStdString();

    // Open: what is wrong in the file, for each kind of problem the reader reports.
    struct Case {
        const char* text;
        const char* named; // the key or place the detail names, kept as written
    };
    const Case cases[] = {
        {"not json at all", ""},
        {"[1, 2]", ""},
        {R"({"AspectRation": 1})", "TimeLine"},
        {R"({"AspectRation": 1, "AspectRation": 2, "TimeLine": []})", "AspectRation"},
        {R"({"AspectRation": "wide", "TimeLine": []})", "AspectRation"},
        {R"({"AspectRation": 1, "TimeLine": {}})", "TimeLine"},
        {R"({"AspectRation": 0, "TimeLine": [{"MaterialList": [{"StartCutTime": 3, "EndCutTime": 1}]}]})",
         "TimeLine[0].MaterialList[0].EndCutTime StartCutTime"},
        {R"({"AspectRation": 0, "TimeLine": [{"MaterialList": [{"EndCutTime": 86400000001}]}]})", "MaterialList[0]"},
        {"long path", "TimeLine[0].MaterialList[0].FilePath"},
        {"long name", "TimeLine[0].MaterialList[0].strDisplayText"},
        {"many rows", "TimeLine[100]"},
    };
    for (const Case& c : cases) {
        const QString path = root() + "/damaged.zvp";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray clip = R"({"AspectRation": 0, "TimeLine": [{"MaterialList": [{)";
        if (c.text == std::string("long path")) {
            f.write(clip + R"("FilePath": ")" + QByteArray(5000, 'p') + R"("}]}]})");
        } else if (c.text == std::string("long name")) {
            f.write(clip + R"("strDisplayText": ")" + QByteArray(70000, 'n') + R"("}]}]})");
        } else if (c.text == std::string("many rows")) {
            QByteArray rows = R"({"AspectRation": 0, "TimeLine": [)";
            for (int i = 0; i < 101; ++i) {
                rows += QByteArray(i ? "," : "") + R"({"LineType": 1})";
            }
            f.write(rows + "]}");
        } else {
            f.write(c.text);
        }
        f.close();
        EXPECT_FALSE(pm.openFile(path, AspectRationTypeFromFile));
        const QString open = pm.lastOpenError();
        EXPECT_TRUE(open.startsWith(localizedString("ProjectOpenFailed"))) << open.toStdString();
        EXPECT_TRUE(englishWords(open, QStringList{QDir::toNativeSeparators(path)} +
                                           QString::fromLatin1(c.named).split(QLatin1Char(' ')))
                        .isEmpty())
            << c.text << " -> " << open.toStdString();
    }
}
