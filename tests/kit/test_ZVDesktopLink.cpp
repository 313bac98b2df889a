/*
 * Runs the calls that open folders and web addresses against a PATH the test controls, and checks
 * both what the launchers were asked and what the user was told. The fixture points PATH at a
 * temporary folder, where small scripts can take the place of xdg-open and dbus-send. A failed
 * call puts a message box named folderNoHandler under the window passed in, and the tests look it
 * up by that name. With no launcher the box is there when the call returns; a launcher's failure
 * is known once its process has ended, so those checks wait on the event loop.
 */
#include "kit/ZVArchiveProgressWindowController.h"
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

// PATH holds only a folder of the test's: empty, the desktop has no launcher; launchers put there
// are shell scripts that log their arguments and end with the code they are given. (A real
// launcher's run is checked by the journey, on a real X desktop.)
class DesktopLink : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: `media` has to exist before `file`
    // asks it for a path.
    zvtest::TempDir bin, media;
    // Read while the fixture is built, so it holds the real PATH before SetUp replaces it.
    QByteArray oldPath = qgetenv("PATH");
    // The space in the name matters to the reveal cases: the logged argument has to be the encoded
    // URL, with clip%20one.mp4 at its end.
    QString file = QString::fromStdString(media.file("clip one.mp4"));

    // Opening for writing is enough to create the file, and the temporary QFile closes it again;
    // the tests need its path, not its content. PATH is changed for the whole process, so the
    // launchers it starts inherit it as well.
    void SetUp() override {
        QFile(file).open(QIODevice::WriteOnly);
        qputenv("PATH", QByteArray::fromStdString(bin.path()));
    }
    // Later tests in this process need the real PATH back; gtest runs TearDown after a fatal
    // assertion too.
    void TearDown() override { qputenv("PATH", oldPath); }

    // A launcher named `name` that logs its arguments and ends with `code`.
    QString launcher(const QString& name, int code) {
        const QString path = QString::fromStdString(bin.file(name.toStdString()));
        const QString log = path + QStringLiteral(".log");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The shell is named by its full path because PATH holds no other programs. Printing "$@"
        // with '%s\n' gives one line per argument, and >> keeps the lines of earlier calls. With
        // code 3 the script ends in "exit 3".
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n").arg(log).arg(code).toUtf8());
        // Closing writes out the buffered text before anything can run the script; Linux may also
        // refuse to execute a file that is still open for writing.
        f.close();
        // A search along PATH takes executable files, so without this bit the launcher would count
        // as missing.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return log;
    }
    // A log that does not exist yet reads as an empty list, so a caller can poll before the
    // launcher has run. Skipping empty parts drops the piece after the last newline, and would
    // drop an empty argument as well.
    static QStringList logged(const QString& log) {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    }
};

TEST_F(DesktopLink, WithoutAFileManagerTheUserIsToldWhereTheFileIs) {
    auto& languages = ZVLanguageManager::sharedManager();
    // The language manager is shared by the process, so the language found here is put back at the
    // end.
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
        // Folder and file name are looked for separately: the wording around them changes with the
        // language, these two parts do not.
        EXPECT_TRUE(box->text().contains(QFileInfo(file).absolutePath())) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("clip one.mp4"))) << box->text().toStdString();
        box->grab().save(zvtest::screenshotPath(QStringLiteral("kit-no-folder-handler-%1.png").arg(tag)));
        box->close(); // deletes itself
        // The box stays a child of `window` until the event loop has deleted it. Without this wait
        // the second language could find the first one's box under the same name.
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
    }
    languages.setCurrentLanguageType(before);
}

TEST_F(DesktopLink, WithoutAHandlerAFolderOrWebAddressIsShownToCopy) {
    QWidget window;
    const QString folder = QFileInfo(file).absolutePath();
    const QString address = QStringLiteral("https://example.org/help?topic=export");
    // The lambdas hold references to the locals above, which outlive the loop. Each call is paired
    // with the text its box has to show.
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
        // The user is expected to copy the folder or address from the box, which needs text that
        // the mouse can select.
        EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        box->close();
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
    }
}

// A launcher that starts is not a success: one that ends with an error (xdg-open without an
// application, dbus-send without a file manager on the bus) tells the user as a missing one does;
// one that ends well tells nothing.
TEST_F(DesktopLink, ALauncherThatFailsAfterStartingTellsTheUser) {
    const QString folder = QFileInfo(file).absolutePath();
    const QString address = QStringLiteral("https://example.org/help");
    struct Case {
        const char* what;
        int xdgOpen; // exit code; -1: none on the PATH
        // Same scale as xdgOpen: -1 leaves it off the PATH, 0 is success, 1 an error.
        int dbusSend;
        std::function<void(QWidget*)> call;
        QString told; // "" when nothing is to be told
    };
    // Codes 3 and 4 show that more than one non-zero exit counts as failure. The reveal rows with
    // dbus-send at 1 cover both ends of the fallback: xdg-open missing, and xdg-open failing too.
    const Case cases[] = {
        {"folder, xdg-open fails", 3, -1, [&](QWidget* w) { ZVDesktopLink::showFolderOf(file, w); }, folder},
        {"address, xdg-open fails", 4, -1, [&](QWidget* w) { ZVDesktopLink::openAddress(address, w); }, address},
        {"folder, xdg-open works", 0, -1, [&](QWidget* w) { ZVDesktopLink::showFolder(folder, w); }, {}},
        {"reveal, no file manager on the bus, no xdg-open", -1, 1,
         [&](QWidget* w) { ZVArchiveProgressViewController::revealInFileViewer(file, w); }, folder},
        {"reveal, no file manager on the bus, xdg-open fails", 3, 1,
         [&](QWidget* w) { ZVArchiveProgressViewController::revealInFileViewer(file, w); }, folder},
        {"reveal, the file manager answers", -1, 0,
         [&](QWidget* w) { ZVArchiveProgressViewController::revealInFileViewer(file, w); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `bin` is shared by all the cases. An old script would still be found on the PATH, and
        // since logs are appended to, an old line would satisfy the next case's wait.
        for (const char* name : {"xdg-open", "dbus-send", "xdg-open.log", "dbus-send.log"}) {
            QFile::remove(QString::fromStdString(bin.file(name)));
        }
        const QString xdgLog = c.xdgOpen >= 0 ? launcher(QStringLiteral("xdg-open"), c.xdgOpen) : QString();
        const QString dbusLog = c.dbusSend >= 0 ? launcher(QStringLiteral("dbus-send"), c.dbusSend) : QString();
        // A new window for each case, so a box found under it belongs to this case.
        QWidget window;
        c.call(&window);
        // Each launcher that is there was asked.
        if (!dbusLog.isEmpty()) {
            // The launcher is a process of its own, so its log is polled rather than read once.
            QTRY_VERIFY(logged(dbusLog).contains(QStringLiteral("array:string:") +
                                                 QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)));
        }
        // When dbus-send ends with 0 the reveal is done and xdg-open need not be asked; with -1 or
        // 1 an xdg-open that is present has to show up in its log.
        if (!xdgLog.isEmpty() && c.dbusSend != 0) {
            QTRY_VERIFY(!logged(xdgLog).isEmpty());
        }
        // Has to come before the check for silence: while a launcher is still running, a missing
        // box would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ZVDesktopLink::launchersRunning() == 0, 10000);
        if (c.told.isEmpty()) {
            EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")), 10000);
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler"));
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->text().contains(c.told)) << box->text().toStdString();
        box->close();
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("folderNoHandler")));
    }
}

} // namespace
