#include "kit/ZVDesktopLink.h"
#include "support/test_paths.h"

#include "data/ZVLanguageManager.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// PATH holds only an empty folder of the test's: the desktop has no launcher. (A launcher's run is
// checked by the journey, on a real X desktop: the offscreen platform opens nothing.)
class DesktopLink : public ::testing::Test {
protected:
    zvtest::TempDir bin, media;
    QByteArray oldPath = qgetenv("PATH");
    QString file = QString::fromStdString(media.file("clip one.mp4"));

    void SetUp() override {
        QFile(file).open(QIODevice::WriteOnly);
        qputenv("PATH", QByteArray::fromStdString(bin.path()));
    }
    void TearDown() override { qputenv("PATH", oldPath); }
};

TEST_F(DesktopLink, WithoutAFileManagerTheUserIsToldWhereTheFileIs) {
    auto& languages = ZVLanguageManager::sharedManager();
    const unsigned before = languages.currentLanguageType();
    QWidget window;
    for (const auto& [language, tag] :
         {std::pair{ZVLanguageTypeEnglish, "en"}, std::pair{ZVLanguageTypeChinese, "zh"}}) {
        SCOPED_TRACE(tag);
        languages.setCurrentLanguageType(language);
        EXPECT_FALSE(ZVDesktopLink::showFolderOf(file, &window));
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->text().contains(QFileInfo(file).absolutePath())) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("clip one.mp4"))) << box->text().toStdString();
        box->grab().save(zvtest::screenshotPath(QStringLiteral("kit-no-folder-handler-%1.png").arg(tag)));
        box->close(); // deletes itself
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
    }
    languages.setCurrentLanguageType(before);
}

TEST_F(DesktopLink, WithoutAHandlerAFolderOrWebAddressIsShownToCopy) {
    QWidget window;
    const QString folder = QFileInfo(file).absolutePath();
    const QString address = QStringLiteral("https://example.org/help?topic=export");
    const std::pair<std::function<bool()>, QString> cases[] = {
        {[&] { return ZVDesktopLink::showFolder(folder, &window); }, folder},
        {[&] { return ZVDesktopLink::openAddress(address, &window); }, address},
    };
    for (const auto& [call, shown] : cases) {
        SCOPED_TRACE(shown.toStdString());
        EXPECT_FALSE(call());
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->text().contains(shown)) << box->text().toStdString();
        EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        box->close();
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
    }
}

} // namespace
