// The project open dialog: progress display, finishing by itself, cancel, language change.
#include "kit/ZVOpenProgressWindowController.h"
#include "support/hang_bound.h"
#include "support/test_paths.h"

#include "data/ZVLanguageManager.h"
#include "data/project_test_support.h"
#include "fixtures/media_fixtures.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"

#include <QProgressBar>
#include <QTest>

using namespace projtest;

// The static initializer registers the environment before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// Keeps the reports in order of arrival, so one comparison checks which came, how often and in
// what sequence.
struct Recorder : ZVOpenProgressVCDelegate {
    QStringList events;
    void openProgressCompleted(ZVOpenProgressViewController*) override { events << QStringLiteral("completed"); }
    void openProgressCanceled(ZVOpenProgressViewController*) override { events << QStringLiteral("canceled"); }
};

// A project of `count` pictures on the main track, each its own file so that every one is probed.
QString projectOfPictures(const char* name, int count) {
    const QString dir = rootPath() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    const QString first = dir + QStringLiteral("/0.png");
    // Only the first picture is rendered; the others are copies under their own names, which is
    // cheaper for hundreds of files.
    zvtest::makeColorImage(first.toStdString(), "purple", 64, 48);
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const QString pic = dir + QStringLiteral("/%1.png").arg(i);
        if (i > 0) {
            QFile::copy(first, pic);
        }
        // The comma goes before each entry but the first, so two pictures give {...},{...} and the
        // JSON list has no trailing comma.
        list += (i ? "," : "") + QByteArray(R"({"FilePath": ")") + pic.toUtf8() + R"(", "EndCutTime": 1000000})";
    }
    const QString path = dir + QStringLiteral("/project.zvp");
    writeText(path, R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": [)" + list + "]}]}");
    return path;
}

// A project opened into its own manager, and the dialog that rebuilds it.
struct OpenDialog {
    // Opens the file before the panel gets the manager. The result is kept in a flag because
    // gtest's ASSERT macros cannot be used in a constructor; each test asserts it itself.
    explicit OpenDialog(const QString& path) {
        opened = pm.openFile(path, AspectRationTypeFromFile);
        panel->setProjectManager(&pm);
        panel->setMDelegate(&recorder);
        window.setContentViewController(panel);
    }
    // Declared before the window and so destroyed after it, since the panel shown there holds this
    // manager's address.
    ZVProjectManager pm;
    bool opened = false;
    ZVOpenProgressWindowController window;
    ZVOpenProgressViewController* panel = new ZVOpenProgressViewController;
    Recorder recorder;
};

} // namespace

// showProgress takes a fraction from 0 to 1. The value and the bar keep the decimals, 0.372 giving
// 37.2, while the label shows a whole number, "37%".
TEST(ZVOpenProgress, ShowsWholePercentAndTheExactBar) {
    ZVOpenProgressViewController panel;
    panel.showProgress(0.372);
    EXPECT_EQ(panel.percentLabel()->stringValue(), QStringLiteral("37%"));
    EXPECT_DOUBLE_EQ(panel.progrossVal(), 37.2);
    EXPECT_DOUBLE_EQ(panel.barValue(), 37.2);
    panel.showProgress(1);
    EXPECT_EQ(panel.percentLabel()->stringValue(), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(panel.barValue(), 100);
}

// With no materials to rebuild, the dialog has to close itself as accepted and report completion,
// without any click.
TEST(ZVOpenProgress, AProjectWithoutMaterialsFinishesAtOnce) {
    const QString path = rootPath() + QStringLiteral("/empty.zvp");
    writeText(path, R"({"AspectRation": 0, "TimeLine": [{"LineType": 0, "MaterialList": []}]})");
    OpenDialog d(path);
    ASSERT_TRUE(d.opened);
    ZVProjectManager& pm = d.pm;
    ZVOpenProgressWindowController& window = d.window;
    Recorder& recorder = d.recorder;
    // Should completion fail to arrive, this ends the loop with Rejected, and the test fails
    // instead of hanging.
    zv::Dispatch::after(5000, &window, [&window] { window.reject(); }); // safety net only
    EXPECT_EQ(window.runModal(), QDialog::Accepted);
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("completed")});
    EXPECT_FALSE(window.isVisible());
    // The file lists a single line of type 0, yet four categories are present once it is open.
    EXPECT_EQ(kindsOf(pm.categoryArray()), (std::vector<quint64>{0, 1, 3, 6}));
}

TEST(ZVOpenProgress, CancelEndsTheDialogAtOnceAndCompletesLater) {
    // Enough pictures to keep the rebuild busy while the watcher below waits for its moment.
    const QString path = projectOfPictures("many", 400);
    OpenDialog d(path);
    ASSERT_TRUE(d.opened);
    ZVProjectManager& pm = d.pm;
    ZVOpenProgressWindowController& window = d.window;
    ZVOpenProgressViewController* panel = d.panel;
    Recorder& recorder = d.recorder;

    bool shot = false;
    // Runs inside the modal loop, which blocks the test body, and checks every 5 ms whether the
    // dialog can be cancelled.
    zv::Timer watcher;
    watcher.setInterval(5);
    watcher.setHandler([&] {
        // Progress is on a scale of 0 to 100, so this waits until the rebuild is really under way.
        // The empty event list prevents a second click once the cancel has been reported.
        if (window.isVisible() && panel->progrossVal() > 2 && recorder.events.isEmpty()) {
            if (!shot) {
                // Holds the result of the save, so the check after the loop also fails if the
                // picture could not be written.
                shot = window.grab().save(zvtest::screenshotPath(QStringLiteral("project-open-progress.png")));
            }
            QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        }
    });
    watcher.start();
    zv::Dispatch::after(20000, &window, [&window] { window.reject(); }); // safety net only
    EXPECT_EQ(window.runModal(), QDialog::Rejected);
    watcher.stop();
    EXPECT_TRUE(shot);
    // Only the cancel may have been reported when the loop returns; the completion belongs to the
    // wait further down.
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("canceled")});
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(pm.isCancelOpen());
    // The rebuild goes on without building clips, then still reports completion.
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return recorder.events.size() == 2; }, zvtest::kHangMs));
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("canceled"), QStringLiteral("completed")}));
    // Key "0" is the main track, the one the pictures were written to.
    EXPECT_TRUE(pm.materialArrayDic().value(QStringLiteral("0")).empty());
    EXPECT_TRUE(pm.projectFile().isEmpty()); // the partial timeline never saves over the file
}

TEST(ZVOpenProgress, LanguageChangeRetextsAllButThePercentage) {
    ZVLanguageManager& lang = ZVLanguageManager::sharedManager();
    // Sets a known starting language, since the shared manager may hold another one from an
    // earlier test.
    lang.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    ZVOpenProgressViewController panel;
    panel.showProgress(0.5);
    const QString englishTitle = panel.titleLabel()->stringValue();
    EXPECT_EQ(englishTitle, localizedString(QStringLiteral("LoadProject")));
    EXPECT_EQ(panel.messageLabel()->stringValue(), localizedString(QStringLiteral("Projectloading")));
    EXPECT_EQ(panel.cancelButton()->title(), localizedString(QStringLiteral("CancelBtn")));
    lang.switchLanguageAndNotify(ZVLanguageTypeChinese);
    // Compared with the saved English text: a check against localizedString alone would also pass
    // if the switch had changed nothing.
    EXPECT_NE(panel.titleLabel()->stringValue(), englishTitle);
    EXPECT_EQ(panel.messageLabel()->stringValue(), localizedString(QStringLiteral("Projectloading")));
    EXPECT_EQ(panel.cancelButton()->title(), QString::fromUtf8("取消"));
    EXPECT_EQ(panel.percentLabel()->stringValue(), QStringLiteral("50%"));
    panel.grab().save(zvtest::screenshotPath(QStringLiteral("project-open-progress-zh.png")));
    // Leaves the shared manager in English for the tests that follow.
    lang.switchLanguageAndNotify(ZVLanguageTypeEnglish);
}

// Closing the window differs from the cancel button: the manager is not told to stop, so the
// rebuild runs to its end with no dialog on screen.
TEST(ZVOpenProgress, ClosingTheWindowEndsTheLoopButNotTheRebuild) {
    const QString path = projectOfPictures("closed", 150);
    OpenDialog d(path);
    ASSERT_TRUE(d.opened);
    zv::Timer watcher;
    watcher.setInterval(5);
    watcher.setHandler([&] {
        // Once the window is closed it is no longer visible, so later ticks do nothing.
        if (d.window.isVisible() && d.panel->progrossVal() > 2) {
            d.window.close();
        }
    });
    watcher.start();
    zv::Dispatch::after(20000, &d.window, [&d] { d.window.reject(); }); // safety net only
    EXPECT_EQ(d.window.runModal(), QDialog::Rejected);
    watcher.stop();
    // Closing reports nothing by itself, neither a cancel nor a completion.
    EXPECT_TRUE(d.recorder.events.isEmpty());
    EXPECT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return !d.recorder.events.isEmpty(); }, zvtest::kHangMs));
    EXPECT_EQ(d.recorder.events, QStringList{QStringLiteral("completed")});
    EXPECT_FALSE(d.pm.isCancelOpen());
    // All 150 clips arrive and the project keeps its file path, whereas a cancel leaves the track
    // empty and clears the path.
    EXPECT_EQ(d.pm.materialArrayDic().value(QStringLiteral("0")).size(), 150u);
    EXPECT_EQ(d.pm.projectFile(), path);
}
