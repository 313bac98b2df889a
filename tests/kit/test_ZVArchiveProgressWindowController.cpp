// The project archive sheet: a run to the finished state and its links, cancel, a failed archive,
// the customer-service address from the settings.
#include "kit/ZVArchiveProgressWindowController.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include "data/ZVLanguageManager.h"
#include "data/project_test_support.h"
#include "fixtures/media_fixtures.h"
#include "kit/CustomBtn.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QTest>
#include <QUrlQuery>

using namespace projtest;

// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// owns the environment and deletes it; the variable merely gives the call a place at namespace
// scope.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// A timeline of `count` pictures on the main track, each its own file.
struct Pictures {
    // The qualified name is needed because the member called rows hides the function of the same
    // name inside its own initialiser.
    std::vector<ZVTrackCategoryModel> rows = projtest::rows({TrackTypeMain});
    ZVMaterialArrayDic cells;
    // One image is generated and then copied under the names 1.png, 2.png and so on, which gives
    // every clip its own file without drawing each picture again. The name picks the folder, so
    // tests should use different ones.
    Pictures(const char* name, int count) {
        const QString dir = rootPath() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        const QString first = dir + QStringLiteral("/0.png");
        zvtest::makeColorImage(first.toStdString(), "purple", 64, 48);
        for (int i = 0; i < count; ++i) {
            const QString pic = dir + QStringLiteral("/%1.png").arg(i);
            if (i > 0) {
                // QFile::copy does not overwrite, so a picture already present under that name is
                // kept.
                QFile::copy(first, pic);
            }
            cells[QStringLiteral("0")].push_back(clip(pic, MaterialTypePhoto, i, 0, 1));
        }
    }
};

// An archive sheet over its own manager, revealing and browsing into lists instead of the desktop.
struct Sheet {
    // The manager and the timeline are handed to the panel before the window receives it, so the
    // panel is fully set up when the sheet is run.
    Sheet(const Pictures& timeline, const QString& zipPath) {
        pm.setArchiveZipFile(zipPath);
        // Marks the project as changed so that the tests can see what a run does to the flag: a
        // finished archive clears it, a cancelled or failed one leaves it set.
        pm.setIsProjectChanged(true);
        panel->setProjectManager(&pm);
        panel->setCategoryArray(timeline.rows);
        panel->setMaterialViewDic(timeline.cells);
        // Both actions capture this, so a Sheet must stay where it was built and not be copied or
        // moved.
        panel->setRevealAction([this](const QString& path) { revealed << path; });
        panel->setOpenUrlAction([this](const QUrl& url) { opened << url; });
        window.setContentViewController(panel);
    }
    // Declared before the window so that it is destroyed after it; the panel holds a pointer to
    // this manager.
    ZVProjectManager pm;
    ZVArchiveProgressWindowController window;
    ZVArchiveProgressViewController* panel = new ZVArchiveProgressViewController;
    QStringList revealed;
    QList<QUrl> opened;
};

// Creates the folder if needed and returns its path without a closing slash, so callers add the
// slash themselves.
QString folder(const char* name) {
    const QString dir = rootPath() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    return dir;
}

// Hidden entries are included so that a work folder with a leading dot is noticed too, and sorting
// by name lets two listings be compared directly.
QStringList listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the customer-service key for the length of a scope.
struct ServiceKey {
    explicit ServiceKey(const QString& key) {
        zv::UserDefaults::standardUserDefaults().setString(key, QStringLiteral("CustomerServiceAppKey"));
    }
    // Also runs when a failed ASSERT leaves the test early. Other tests expect no key to be set,
    // so it must not outlive its scope.
    ~ServiceKey() {
        zv::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("CustomerServiceAppKey"));
    }
};

} // namespace

TEST(ZVArchiveProgress, FinishesWithThePathAndItsLinksThenOKCloses) {
    // Fixes the language first, because the window title is compared with a literal English text
    // further down.
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    const ServiceKey key(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const Pictures timeline("finish", 12);
    const QString zipPath = folder("finish-out") + QStringLiteral("/Trip.zip");
    Sheet s(timeline, zipPath);
    ZVArchiveProgressViewController* panel = s.panel;

    bool done = false;
    zv::Timer watcher;
    watcher.setInterval(5);
    // The checks run from a timer because runModal blocks the test body. The handler waits until
    // the sheet is visible and the archive has ended.
    watcher.setHandler([&] {
        if (done || !s.window.isVisible() || !panel->isArchived()) {
            return;
        }
        // Set before the checks and clicks, so a later tick returns at once and the links are not
        // clicked twice.
        done = true;
        EXPECT_TRUE(s.window.grab().save(zvtest::screenshotPath(QStringLiteral("project-archive-finished.png"))));
        EXPECT_TRUE(panel->messageLabel()->isVisible());
        EXPECT_TRUE(panel->archiveFileButton()->isVisible());
        EXPECT_TRUE(panel->serviceButton()->isVisible());
        EXPECT_TRUE(panel->openFolderButton()->isVisible());
        EXPECT_FALSE(panel->archiveProgress()->isVisible());
        EXPECT_FALSE(panel->percentLabel()->isVisible());
        // The path on one line, whole or cut in its middle; whole in its tip.
        const QString shown = panel->archiveFileButton()->title();
        // The end of the path survives any shortening, so the file name can be read even when the
        // middle is cut out.
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Trip.zip"))) << shown.toStdString();
        EXPECT_LE(QFontMetrics(*panel->archiveFileButton()->font()).horizontalAdvance(shown),
                  panel->archiveFileButton()->width())
            << shown.toStdString();
        EXPECT_EQ(panel->archiveFileButton()->toolTip(), zipPath);
        EXPECT_EQ(panel->messageLabel()->stringValue(), localizedString(QStringLiteral("Project_Save_message")));
        EXPECT_EQ(panel->cancelButton()->title(), localizedString(QStringLiteral("OkBtn")));
        // The window is named like its title band, in the language of the moment.
        EXPECT_EQ(s.window.windowTitle(), QStringLiteral("Project archive"));
        // Switching while the sheet is open shows that the title follows the change without
        // reopening. English is restored before the clicks.
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
        EXPECT_EQ(s.window.windowTitle(), QStringLiteral("项目打包"));
        ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
        QTest::mouseClick(panel->openFolderButton(), Qt::LeftButton);
        QTest::mouseClick(panel->archiveFileButton(), Qt::LeftButton);
        QTest::mouseClick(panel->serviceButton(), Qt::LeftButton);
        // Has to be the last click: after a finished run this button carries the OK title and
        // closes the sheet with Accepted.
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    });
    watcher.start();
    // If the finished state is never reached, this ends the modal loop with Rejected, so the test
    // fails at the next check instead of hanging.
    zv::Dispatch::after(20000, &s.window, [&s] { s.window.reject(); }); // safety net only
    EXPECT_EQ(s.window.runModal(), QDialog::Accepted);
    watcher.stop();
    ASSERT_TRUE(done);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_DOUBLE_EQ(panel->progrossVal(), 100);
    // The folder button and the path button both reveal the zip file itself, hence the same path
    // twice.
    EXPECT_EQ(s.revealed, (QStringList{zipPath, zipPath}));
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(s.opened.size(), 1);
    const QUrl url = s.opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/client"));
    QStringList keys;
    for (const auto& [k, v] : QUrlQuery(url).queryItems()) {
        keys << k;
    }
    // QUrlQuery keeps the order of its items, so this checks the order of the parameters as well
    // as their names.
    EXPECT_EQ(keys, (QStringList{"k", "wp", "qtype", "gid", "robotShuntSwitch"}));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("k")), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(QFileInfo(zipPath).isFile());
    EXPECT_FALSE(s.pm.isProjectChanged());
}

TEST(ZVArchiveProgress, CancelClosesAtOnceAndTheRunLeavesNothing) {
    // 150 pictures, against 12 in the finishing test, make the run long enough for the timer to
    // catch it half way.
    const Pictures timeline("cancel", 150);
    const QString out = folder("cancel-out");
    const QStringList before = listing(out);
    Sheet s(timeline, out + QStringLiteral("/Trip.zip"));
    ZVArchiveProgressViewController* panel = s.panel;
    bool shot = false;
    zv::Timer watcher;
    watcher.setInterval(5);
    watcher.setHandler([&] {
        // Progress above 2 means that work has really begun, and isArchived still being false
        // means that the button acts as cancel and not as OK. Once the click closes the window,
        // later ticks do nothing.
        if (s.window.isVisible() && panel->progrossVal() > 2 && !panel->isArchived()) {
            if (!shot) {
                // Takes the result of saving, so a screenshot that could not be written also fails
                // the check below.
                shot = s.window.grab().save(zvtest::screenshotPath(QStringLiteral("project-archive-progress.png")));
            }
            QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        }
    });
    watcher.start();
    zv::Dispatch::after(20000, &s.window, [&s] { s.window.reject(); }); // safety net only
    EXPECT_EQ(s.window.runModal(), QDialog::Rejected);
    watcher.stop();
    EXPECT_TRUE(shot);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_TRUE(s.pm.isCancelArchive());
    // The run stops at its next look at the flag and removes its work folder.
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return listing(out) == before; }, zvtest::kHangMs))
        << listing(out).join(' ').toStdString();
    // The sheet closes before the run has stopped, so the cancelled result arrives later and the
    // main loop has to be kept going until it does. The Sheet stays in scope meanwhile, as the run
    // still uses it.
    EXPECT_TRUE(
        zv::Dispatch::runMainLoopUntil([&] { return panel->result().status == ZVArchiveResult::Cancelled; }, zvtest::kHangMs));
    EXPECT_TRUE(s.pm.isProjectChanged());
}

TEST(ZVArchiveProgress, AFailedArchiveSaysSoAndOffersNoFile) {
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    const Pictures timeline("fail", 2);
    // The parent folder is deliberately not created, so the zip file cannot be written and the run
    // fails.
    Sheet s(timeline, rootPath() + QStringLiteral("/no-such-folder/Trip.zip"));
    ZVArchiveProgressViewController* panel = s.panel;
    bool done = false;
    zv::Timer watcher;
    watcher.setInterval(5);
    watcher.setHandler([&] {
        // isArchived tells that the run has ended, not that it succeeded; the outcome is in the
        // result's status, checked after the sheet closes.
        if (!done && s.window.isVisible() && panel->isArchived()) {
            done = true;
            EXPECT_EQ(panel->messageLabel()->stringValue(), localizedString(QStringLiteral("Project_Save_failed")));
            EXPECT_TRUE(panel->messageLabel()->isVisible());
            EXPECT_FALSE(panel->archiveFileButton()->isVisible());
            EXPECT_FALSE(panel->openFolderButton()->isVisible());
            EXPECT_FALSE(panel->serviceButton()->isVisible()) << "no service key is set";
            // The finished sheet follows a language change.
            ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
            EXPECT_EQ(panel->cancelButton()->title(), QString::fromUtf8("确定"));
            EXPECT_EQ(panel->messageLabel()->stringValue(), localizedString(QStringLiteral("Project_Save_failed")));
            EXPECT_TRUE(s.window.grab().save(zvtest::screenshotPath(QStringLiteral("project-archive-failed-zh.png"))));
            ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
            // Escape closes a sheet whose run has ended, which lets runModal return.
            QTest::keyClick(&s.window, Qt::Key_Escape);
        }
    });
    watcher.start();
    zv::Dispatch::after(20000, &s.window, [&s] { s.window.reject(); }); // safety net only
    s.window.runModal();
    watcher.stop();
    ASSERT_TRUE(done);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_EQ(panel->result().status, ZVArchiveResult::Failed);
    EXPECT_TRUE(s.pm.isProjectChanged());
}

TEST(ZVArchiveProgress, TheServiceAddressNeedsItsKeyFromTheSettings) {
    // No ServiceKey is alive yet at this point, and without a key there is no address at all.
    EXPECT_TRUE(ZVArchiveProgressViewController::serviceAddress().isEmpty());
    // Put into the query without escaping, this key would split into k=a and a second parameter
    // b=c. Reading the whole text back under k shows that it was encoded.
    const ServiceKey key(QStringLiteral("a&b=c"));
    const QUrl url = ZVArchiveProgressViewController::serviceAddress();
    // A key is one query value, whatever it holds.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("wp")), QStringLiteral("1"));
}
