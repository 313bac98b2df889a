// The application delegate: voice languages, the menu and its commands, language switching, and
// opening projects handed over (a file that is not a project changes nothing).
#include "shell_test_support.h"

#include "kit/ZVArchiveProgressWindowController.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "library/SourceMainView.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/Notifications.h"
#include "preview/ZVVideoMainView.h"
#include "preview/ZVVideoToolView.h"
#include "shell/HomeViewController.h"
#include "shell/MainTitleView.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeWindowController.h"
#include "shell/ZVSingleInstance.h"
#include "shell/ZVSplitView.h"
#include "timeline/ZVTrackConsistency.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QEventLoop>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace N = zv::Notification;

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);
auto* const kServices = ::testing::AddGlobalTestEnvironment(new shelltest::Services);

TEST(VoiceLanguages, ZhAndEnLeadIdIsLeftOutEachCodeOnce) {
    const std::pair<QStringList, QStringList> cases[] = {
        {{"en-US", "zh-CN", "id-ID", "fr-FR", "en-GB"}, {"zh", "en", "fr"}},
        {{"zh-CN", "en-US"}, {"en", "zh"}},
        {{"de", "de-AT", "pt-BR", "zh-TW", "ja"}, {"zh", "de", "pt", "ja"}},
        {{"id-ID", "id"}, {}},
        {{}, {}},
    };
    for (const auto& [voices, expected] : cases) {
        EXPECT_EQ(AppDelegate::orderVoiceLanguages(voices), expected) << voices.join(',').toStdString();
    }
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheRunningEditor) {
    ZVSingleInstance running(QStringLiteral("handover"));
    QStringList received;
    bool called = false;
    ASSERT_TRUE(running.listen([&](const QStringList& files) {
        received = files;
        called = true;
    }));
    std::atomic<int> handed{-1};
    std::thread second([&handed] {
        ZVSingleInstance later(QStringLiteral("handover"));
        handed = later.handOver({QStringLiteral("/tmp/a b.zvp"), QStringLiteral("relative.zvp")}) ? 1 : 0;
    });
    shelltest::waitFor([&] { return called && handed >= 0; }, 10000);
    second.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(received, (QStringList{"/tmp/a b.zvp", QDir::current().absoluteFilePath("relative.zvp")}));
    // Nobody runs for another configuration: the start goes on as the editor.
    EXPECT_FALSE(ZVSingleInstance(QStringLiteral("nobody")).handOver({}, 300));
}

// An open waits for its file in a nested loop; a second start handing over meanwhile is opened
// after the first, never inside it.
TEST(SingleInstance, AHandOverDuringAnOpenIsOpenedAfterIt) {
    ZVSingleInstance running(QStringLiteral("handover-busy"));
    std::vector<QStringList> received;
    int depth = 0;
    int deepest = 0;
    std::atomic<bool> firstOpening{false};
    ASSERT_TRUE(running.listen([&](const QStringList& files) {
        deepest = std::max(deepest, ++depth);
        received.push_back(files);
        const bool first = files.value(0).endsWith(QLatin1String("first.zvp"));
        firstOpening = first;
        // As the open's read aside: the loop runs (no user input) until the file is read.
        QEventLoop wait;
        QTimer::singleShot(first ? 1500 : 10, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        --depth;
    }));
    std::thread first([] { ZVSingleInstance(QStringLiteral("handover-busy")).handOver({"/tmp/first.zvp"}); });
    // The second start comes while the first open waits.
    std::thread second([&firstOpening] {
        for (int i = 0; i < 500 && !firstOpening; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ZVSingleInstance(QStringLiteral("handover-busy")).handOver({"/tmp/second.zvp"});
    });
    const bool both = shelltest::waitFor([&] { return received.size() == 2 && depth == 0; }, 10000);
    first.join();
    second.join();
    ASSERT_TRUE(both);
    EXPECT_EQ(deepest, 1) << "the second open ran inside the first";
    EXPECT_EQ(received, (std::vector<QStringList>{{"/tmp/first.zvp"}, {"/tmp/second.zvp"}}));
}

class Delegate : public ::testing::Test {
protected:
    void SetUp() override {
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        app = shelltest::launchedEditor([this](const QString& text) { warnings << text; },
                                        [this](QWidget*, const QString& name, const QString& ext) {
                                            panels << name + QLatin1Char('.') + ext;
                                            return savePanelAnswer;
                                        },
                                        [this](QWidget*, const QString&) { return openPanelAnswer; });
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));
    }
    void TearDown() override {
        app.reset();
        HomeViewController::destroyTimelineVideo();
    }

    // A new 16:9 project from the welcome window, in the main window.
    void newProject() {
        ZVProjectManager::sharedManager().setIsNewFile(true);
        app->newProject(AspectRationType16_9);
        ASSERT_NE(app->mainWC(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWC()));
    }

    std::unique_ptr<AppDelegate> app;
    QStringList warnings;
    QStringList panels;
    QString savePanelAnswer;
    QString openPanelAnswer;
    zvtest::TempDir dir;
};

TEST_F(Delegate, EveryPostingCommandPostsItsNotificationOnlyFromTheMainWindow) {
    for (const auto& [id, name] : AppDelegate::postingCommands()) {
        shelltest::Counter posted(name);
        QAction* item = app->menuItem(id);
        ASSERT_NE(item, nullptr) << id.toStdString();
        item->trigger();
        EXPECT_EQ(posted.count, 0) << "welcome window key: " << id.toStdString();
    }
    newProject();
    // Commands that open a dialog (import) find it closed again.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    closer.start(50);
    // The menu bar of the main window carries the menus.
    EXPECT_EQ(app->mainWC()->menuBar()->actions().size(), app->mainMenu()->actions().size());
    for (const auto& [id, name] : AppDelegate::postingCommands()) {
        shelltest::Counter posted(name);
        app->menuItem(id)->trigger();
        EXPECT_EQ(posted.count, 1) << id.toStdString();
    }
}

TEST_F(Delegate, SaveWithoutAFileAsksForOneSaveAsAndArchiveDoNothingFromTheWelcomeWindow) {
    shelltest::Counter saved(N::MenuFileSaveProjectNotification);
    shelltest::Counter archived(N::MenuFileArchiveProjectNotification);
    app->saveProjectAs();
    app->archiveProject();
    app->saveProject();
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_EQ(saved.count + archived.count, 0);

    newProject();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    app->homeVC()->stopDraftTimer();
    pm.setProjectFile(QString());
    // Cancelled: nothing changes.
    app->saveProject();
    EXPECT_EQ(panels, QStringList{"My project.zvp"});
    EXPECT_EQ(saved.count, 0);
    EXPECT_TRUE(pm.projectFile().isEmpty());

    savePanelAnswer = QString::fromStdString(dir.file("chosen"));
    app->saveProject();
    EXPECT_EQ(saved.count, 1);
    pm.waitForSaves(); // Save writes on the save queue; the file is the project's once written
    EXPECT_EQ(pm.projectFile(), savePanelAnswer + QStringLiteral(".zvp"));
    EXPECT_FALSE(pm.isNewFile());
    EXPECT_TRUE(QFileInfo::exists(pm.projectFile()));

    // With a file, Save writes there without a panel.
    panels.clear();
    app->saveProject();
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_EQ(saved.count, 2);

    savePanelAnswer = QString::fromStdString(dir.file("backup.zip"));
    // The archive window runs modally until the user dismisses its finished state.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* sheet = qobject_cast<ZVArchiveProgressViewController*>(w);
            if (sheet && sheet->isArchived()) {
                QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton, {}, sheet->cancelButton()->rect().center());
                return;
            }
        }
    });
    dismiss.start(50);
    app->archiveProject();
    dismiss.stop();
    EXPECT_EQ(panels, QStringList{"Project archive.zip"});
    EXPECT_EQ(pm.archiveZipFile(), savePanelAnswer);
    EXPECT_EQ(archived.count, 1);
    // The timeline ran the archive window to its end: the zip is there.
    EXPECT_GT(QFileInfo(savePanelAnswer).size(), 0);
}

TEST_F(Delegate, ALanguageSwitchRetitlesTheMenuAndTellsEveryView) {
    // An item without a key keeps its title.
    QAction* plain = app->menuItem(QStringLiteral("Menu_File"))->menu()->addAction(QStringLiteral("Plain"));
    shelltest::Counter changed(N::ChangeLanguageNotification);
    app->showHelp(1002);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_File"))->text(), QStringLiteral("文件"));
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_File"))->menu()->title(), QStringLiteral("文件"));
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_SaveProject"))->text(), QStringLiteral("保存项目"));
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_New16_9"))->text(), QStringLiteral("16:9 宽屏"));
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_English"))->text(), QStringLiteral("English"));
    EXPECT_EQ(plain->text(), QStringLiteral("Plain"));
    EXPECT_EQ(ZVLanguageManager::sharedManager().currentLanguageType(), unsigned(ZVLanguageTypeChinese));

    app->showHelp(1001);
    app->showHelp(1001);
    EXPECT_EQ(changed.count, 3);
    EXPECT_EQ(app->menuItem(QStringLiteral("Menu_File"))->text(), QStringLiteral("File"));
    EXPECT_EQ(app->mainMenu()->title(), QStringLiteral("ZV Editor"));

    QStringList opened;
    app->setUrlAction([&opened](const QString& url) { opened << url; });
    app->showHelp(100);
    app->showHelp(300);
    app->showHelp(7);
    EXPECT_EQ(opened, (QStringList{"https://zveditor.org/tutorials", "https://zveditor.org/faq"}));
}

// A help link on a desktop without a launcher for it tells the user, with the address to open
// elsewhere, instead of a line on stderr only.
TEST_F(Delegate, HelpLinkWithoutALauncherTellsTheAddress) {
    QStringList warned;
    app->setWarningHandler([&warned](const QString& text) { warned << text; });
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path()));
    app->showHelp(200);
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains(localizedString(QStringLiteral("HomeUrl")))) << warned[0].toStdString();
    // A launcher that starts and finds no browser is no better: the user is told when it ends.
    QFile launcher(QString::fromStdString(dir.file("xdg-open")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nexit 3\n");
    launcher.close();
    launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner);
    app->showHelp(200);
    EXPECT_TRUE(shelltest::waitFor([&warned] { return warned.size() == 2; }));
    qputenv("PATH", path);
    ASSERT_EQ(warned.size(), 2);
    EXPECT_TRUE(warned[1].contains(localizedString(QStringLiteral("HomeUrl")))) << warned[1].toStdString();
}

TEST_F(Delegate, AFileThatIsNotAProjectIsRefusedAndChangesNothing) {
    newProject();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    ASSERT_TRUE(shelltest::waitFor([&pm] { return !pm.projectFile().isEmpty(); }));
    const QString current = pm.projectFile();
    MainWindowController* window = app->mainWC();
    const QString bad = QString::fromStdString(dir.file("broken.zvp"));
    ASSERT_TRUE(projtest::writeText(bad, "{\"not\": \"a project\"}"));
    shelltest::Counter opened(N::MenuFileOpenProjectNotification);

    EXPECT_FALSE(app->openFile(bad));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(opened.count, 0);
    EXPECT_EQ(pm.projectFile(), current);
    EXPECT_EQ(app->mainWC(), window);
    EXPECT_TRUE(app->homeVC()->isOpenedFile());
    EXPECT_EQ(projtest::readAll(bad), QByteArray("{\"not\": \"a project\"}"));
}

TEST_F(Delegate, OpeningAnotherProjectSavesTheOpenOneFirstAndReusesTheKeyWindow) {
    const QString first = QString::fromStdString(dir.file("first.zvp"));
    const QString second = QString::fromStdString(dir.file("second.zvp"));
    ASSERT_TRUE(shelltest::writeProject(first, 1));
    ASSERT_TRUE(shelltest::writeProject(second, 2));
    ASSERT_TRUE(app->openFile(first));
    ASSERT_TRUE(shelltest::waitFor([this] { return app->homeVC() && app->homeVC()->isOpenedFile(); }));
    MainWindowController* window = app->mainWC();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ZVTrackContent* track = app->homeVC()->bottomMainView()->trackMainView()->contentView();
    app->homeVC()->stopDraftTimer();

    // An edit made since the last autosave, on the record alone: the engine and the cell do not
    // follow it, so the timeline's self-check is off for the rest of this test.
    ASSERT_EQ(track->materialViewDic()->value(QStringLiteral("0")).size(), 1);
    const ZVTrackConsistency::Mode checking = ZVTrackConsistency::mode();
    const auto restore = qScopeGuard([checking] { ZVTrackConsistency::setMode(checking); });
    ZVTrackConsistency::setMode(ZVTrackConsistency::Mode::Off);
    track->materialViewDic()->value(QStringLiteral("0")).first()->materialModel()->setMediaRightTime(0.5);

    openPanelAnswer = second;
    app->openProject();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(shelltest::waitFor([this] { return app->homeVC()->isOpenedFile(); }));
    EXPECT_EQ(app->mainWC(), window);
    EXPECT_EQ(ZVProjectManager::sharedManager().projectFile(), second);
    EXPECT_EQ(track->materialViewDic()->value(QStringLiteral("0")).size(), 2);
    ZVProjectManager reread;
    ASSERT_TRUE(reread.openFile(first, AspectRationTypeFromFile));
    reread.initProjectData({});
    ASSERT_EQ(reread.materialArrayDic().value(QStringLiteral("0")).size(), 1u);
    EXPECT_DOUBLE_EQ(reread.materialArrayDic().value(QStringLiteral("0")).front()->mediaRightTime(), 0.5);
}

TEST_F(Delegate, ClosingTheMainWindowSavesAndBringsTheWelcomeWindowBack) {
    newProject();
    zv::NotificationCenter::defaultCenter().postNotification(
        N::sourceLocalItemAdd, nullptr,
        {{QStringLiteral("trackMaterialModel"),
          QVariant::fromValue(VEMediaHelper::getLocalMediaInfo(shelltest::sampleVideo()))}});
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    // the clip lands on the timeline after its media is read, which a loaded machine delays past
    // the first autosave (which names the file)
    ZVTrackContent* track = app->homeVC()->bottomMainView()->trackMainView()->contentView();
    ASSERT_TRUE(shelltest::waitFor([&pm, track] {
        return !pm.projectFile().isEmpty() && track->materialViewDic()->value(QStringLiteral("0")).size() == 1;
    }));
    app->mainWC()->close();
    EXPECT_FALSE(app->mainWC()->isVisible());
    EXPECT_TRUE(app->welcomeWindow()->isVisible());
    EXPECT_TRUE(pm.projectFile().isEmpty());
    // a new project's every save takes a fresh time-stamped name: the newest recent entry is the
    // file the close wrote
    const auto recent = ZVRecentlyManager::sharedManager().catchWelcomeData();
    ASSERT_FALSE(recent.empty());
    ZVProjectManager reread;
    ASSERT_TRUE(reread.openFile(recent.front().projectPath, AspectRationTypeFromFile))
        << reread.lastOpenError().toStdString();
    reread.initProjectData({});
    EXPECT_EQ(reread.materialArrayDic().value(QStringLiteral("0")).size(), 1u);
}

} // namespace

namespace {

// What a user sees of a main window's project, to compare a reused window with a fresh one.
struct ProjectLook {
    QImage bottom; // toolbar and timeline
    QImage transport;
    QList<int> vertical;
    QList<int> horizontal;
    QString title;
    QString autosave;
    qint64 libraryTab = -1;
    // The widget with the keyboard, by class and place in its window (windows are compared too).
    QString focus;

    static ProjectLook of(HomeViewController* home) {
        ProjectLook look;
        look.bottom = home->bottomMainView()->grab().toImage();
        look.transport = home->videoMainView()->toolView()->grab().toImage();
        look.vertical = home->verticalSplitView()->sizes();
        look.horizontal = home->horizontalSplitView()->sizes();
        look.title = home->titleView()->openFileLabel()->stringValue();
        look.autosave = home->titleView()->saveDraftLabel()->stringValue();
        look.libraryTab = home->sourceMainView()->menuView()->selectIndex();
        if (const QWidget* f = home->window()->focusWidget()) {
            const QPoint at = f->mapTo(home->window(), QPoint(0, 0));
            look.focus = QStringLiteral("%1 at %2,%3").arg(QLatin1String(f->metaObject()->className())).arg(at.x()).arg(at.y());
        }
        return look;
    }
};

void expectSameLook(const ProjectLook& fresh, const ProjectLook& now, const char* when) {
    EXPECT_TRUE(fresh.bottom == now.bottom) << when << ": the timeline panel differs from a fresh window's";
    EXPECT_TRUE(fresh.transport == now.transport) << when << ": the transport bar differs";
    EXPECT_EQ(fresh.vertical, now.vertical) << when;
    EXPECT_EQ(fresh.horizontal, now.horizontal) << when;
    EXPECT_EQ(fresh.title, now.title) << when;
    EXPECT_EQ(fresh.autosave.section(QLatin1Char(' '), 0, 0), now.autosave.section(QLatin1Char(' '), 0, 0)) << when;
    EXPECT_EQ(fresh.libraryTab, now.libraryTab) << when;
    EXPECT_EQ(fresh.focus, now.focus) << when << ": the keyboard is elsewhere";
}

} // namespace

// The editor builds its main window hidden while it launches; the first New shows that window, and
// it shows what a window built by the New shows.
// A long menu command is reported by the command, whether chosen in its menu or by its shortcut:
// without it every such turn reads "MouseButtonRelease to QMenu".
TEST_F(Delegate, ALongTurnNamesTheMenuCommandThatRanInIt) {
    namespace W = zv::MainTurnWatchdog;
    newProject();
    QAction* item = app->menuItem(QStringLiteral("Menu_DeselectAll"));
    ASSERT_NE(item, nullptr);
    QObject::connect(item, &QAction::triggered, app.get(), [] { QThread::msleep(80); });
    W::install(50);
    const auto restore = qScopeGuard([] { W::install(0); });
    auto reported = [](const char* how) {
        QTest::qWait(20); // the loop waits again: the turn ends
        const std::vector<W::LongTurn> turns = W::longTurns();
        ASSERT_EQ(turns.size(), 1u) << how;
        EXPECT_TRUE(turns[0].what.contains(QStringLiteral("action Menu_DeselectAll"))) << how << ": "
                                                                                        << turns[0].what.toStdString();
    };

    QMenu* edit = app->menuItem(QStringLiteral("Menu_Edit")) ? app->menuItem(QStringLiteral("Menu_Edit"))->menu()
                                                             : nullptr;
    ASSERT_NE(edit, nullptr);
    edit->popup(app->mainWC()->geometry().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    const QPoint at = edit->actionGeometry(item).center();
    QTest::mouseMove(edit, at);
    W::clear();
    QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    reported("chosen in the menu");

    app->mainWC()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWC()));
    W::clear();
    QTest::keyClick(app->mainWC(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    reported("by its shortcut");
}

TEST_F(Delegate, AMainWindowPreparedAtLaunchIsTheOneTheFirstProjectShows) {
    newProject();
    HomeViewController* built = app->homeVC();
    ASSERT_TRUE(shelltest::waitFor(
        [&] { return !built->titleView()->saveDraftLabel()->stringValue().trimmed().isEmpty(); }));
    const ProjectLook fresh = ProjectLook::of(built);
    app.reset();
    HomeViewController::destroyTimelineVideo();

    app = shelltest::launchedEditor([this](const QString& text) { warnings << text; }, {}, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow()));
    app->prepareMainWindow();
    MainWindowController* prepared = app->mainWC();
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(prepared->isVisible());
    EXPECT_TRUE(app->welcomeWindow()->isVisible());
    newProject();
    EXPECT_EQ(app->mainWC(), prepared) << "the first project built another window";
    HomeViewController* home = app->homeVC();
    ASSERT_TRUE(
        shelltest::waitFor([&] { return !home->titleView()->saveDraftLabel()->stringValue().trimmed().isEmpty(); }));
    expectSameLook(fresh, ProjectLook::of(home), "prepared at launch");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Delegate, ANewProjectKeepsTheMainWindowAndShowsWhatAFreshWindowShows) {
    newProject();
    HomeViewController* home = app->homeVC();
    ZVTrackContent* track = home->bottomMainView()->trackMainView()->contentView();
    // The first autosave has landed once the title bar says so.
    auto autosaved = [&] {
        return shelltest::waitFor(
            [&] { return !home->titleView()->saveDraftLabel()->stringValue().trimmed().isEmpty(); });
    };
    ASSERT_TRUE(autosaved());
    const ProjectLook fresh = ProjectLook::of(home);
    MainWindowController* window = app->mainWC();
    ZVBottomMainView* bottom = home->bottomMainView();

    // A project worked on: a clip, a zoom, a moved divider, another library tab, a changed title.
    auto work = [&] {
        zv::NotificationCenter::defaultCenter().postNotification(
            N::sourceLocalItemAdd, nullptr,
            {{QStringLiteral("trackMaterialModel"),
              QVariant::fromValue(VEMediaHelper::getLocalMediaInfo(shelltest::sampleVideo()))}});
        ASSERT_TRUE(
            shelltest::waitFor([track] { return track->materialViewDic()->value(QStringLiteral("0")).size() == 1; }));
        home->bottomMainView()->toolView()->scaleUpAction();
        home->verticalSplitView()->dragDivider(0, home->verticalSplitView()->dividerPosition(0) - 40);
        SourceMenuView* tabs = home->sourceMainView()->menuView();
        tabs->sourceMenuItemCilcked(tabs->items().at(2));
        home->titleView()->setTitleString(QStringLiteral("worked-on.zvp"));
        ASSERT_NE(ProjectLook::of(home).bottom, fresh.bottom);
    };
    work();
    app->menuItem(QStringLiteral("Menu_New16_9"))->trigger();
    ASSERT_TRUE(shelltest::waitFor([&] { return home->isOpenedFile() && !track->isLoading(); }));
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(app->mainWC(), window);
    EXPECT_EQ(app->homeVC(), home);
    EXPECT_EQ(home->bottomMainView(), bottom) << "the widget tree was rebuilt";
    EXPECT_TRUE(track->materialViewDic()->value(QStringLiteral("0")).isEmpty());
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());
    expectSameLook(fresh, ProjectLook::of(home), "File > New");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // Closed to the welcome window and back with New: the same window again, and its close button
    // still runs the close flow (which saves the project).
    work();
    window->close();
    ASSERT_FALSE(window->isVisible());
    ASSERT_TRUE(app->welcomeWindow()->isVisible());
    newProject();
    EXPECT_EQ(app->mainWC(), window);
    ASSERT_TRUE(shelltest::waitFor([&] { return home->isOpenedFile(); }));
    ASSERT_TRUE(autosaved());
    expectSameLook(fresh, ProjectLook::of(home), "welcome window's New");
    work();
    const auto before = ZVRecentlyManager::sharedManager().catchWelcomeData().size();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(app->welcomeWindow()->isVisible());
    EXPECT_EQ(ZVRecentlyManager::sharedManager().catchWelcomeData().size(), before + 1) << "the close did not save";
}
