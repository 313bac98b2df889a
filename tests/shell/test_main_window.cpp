// The main window's content: divider limits, one editing panel at a time, the draft autosave and
// the flows that replace the project (open, cancelled open, pending open, aspect-ratio change).
#include "shell_test_support.h"

#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "library/SourceMainView.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "shell/HomeViewController.h"
#include "shell/MainTitleView.h"
#include "shell/MainWindowController.h"
#include "shell/ZVSplitView.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>

#include <optional>

namespace N = zv::Notification;

namespace {

auto* const kTree = ::testing::AddGlobalTestEnvironment(new projtest::PrivateTree);
auto* const kServices = ::testing::AddGlobalTestEnvironment(new shelltest::Services);

// A panel standing for a module's: it logs what the main window asks of it and leaves like the
// crop panel does (type back to none, out of sight).
class LoggingPanel : public ZVEditPanel {
public:
    LoggingPanel(QString name, QStringList* log, QWidget* parent)
        : ZVEditPanel(parent), name_(std::move(name)), log_(log) {}
    void configure(quint64 type, const QVariantMap& info) override {
        *log_ << QStringLiteral("%1.configure(%2,%3)").arg(name_).arg(type).arg(info.value("tag").toString());
    }
    void removePanel() override {
        *log_ << name_ + QStringLiteral(".remove");
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        hide();
    }

private:
    QString name_;
    QStringList* log_;
};

// The draft folder and its fallback, the movies folder, both made unusable: a plain file stands
// where they would be, so the next autosave cannot be written whatever the clock says.
class DraftBlockers {
public:
    DraftBlockers()
        : videos_(qgetenv("XDG_VIDEOS_DIR")), stored_(defaults().stringForKey(zv::DefaultsKey::DraftSaveDirectory)) {
        const QString plain = QString::fromStdString(dir_.file("plain"));
        QFile f(plain);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        qputenv("XDG_VIDEOS_DIR", QFile::encodeName(plain));
        defaults().setString(plain + QStringLiteral("/drafts"), zv::DefaultsKey::DraftSaveDirectory);
    }
    ~DraftBlockers() {
        qputenv("XDG_VIDEOS_DIR", videos_);
        defaults().setString(stored_, zv::DefaultsKey::DraftSaveDirectory);
    }

private:
    static zv::UserDefaults& defaults() { return zv::UserDefaults::standardUserDefaults(); }
    zvtest::TempDir dir_;
    QByteArray videos_;
    QString stored_;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ZVProjectManager& pm = ZVProjectManager::sharedManager();
        pm.clearProjectData();
        pm.setIsNewFile(true);
        pm.setAspectRationType(AspectRationType16_9);
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        window = std::make_unique<MainWindowController>();
        home = new HomeViewController();
        home->setWarningHandler([this](const QString& text) { warnings << text; });
        window->setContentViewController(home);
        window->resize(1400, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        home->setDefaultSplitRect();
    }
    void TearDown() override {
        home->stopDraftTimer();
        window.reset();
        for (int s = 0; s < int(ZVEditPanelSlot::Count); ++s) {
            ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot(s), {});
        }
        HomeViewController::destroyTimelineVideo();
    }

    void registerPanels() {
        const std::pair<ZVEditPanelSlot, const char*> places[] = {
            {ZVEditPanelSlot::Editor, "editor"},    {ZVEditPanelSlot::Subtitle, "subtitle"},
            {ZVEditPanelSlot::Transition, "trans"}, {ZVEditPanelSlot::Tailor, "tailor"},
            {ZVEditPanelSlot::Zoom, "zoom"},        {ZVEditPanelSlot::Mosaic, "mosaic"},
            {ZVEditPanelSlot::Record, "record"}};
        for (const auto& [slot, name] : places) {
            const QString n = QLatin1String(name);
            ZVEditPanelRegistry::registerFactory(
                slot, [this, n](QWidget* parent) { return new LoggingPanel(n, &log, parent); });
        }
    }

    ZVTrackContent* track() const { return home->bottomMainView()->trackMainView()->contentView(); }

    // Opens a project file the way the application delegate does, and waits for the load.
    void openProject(const QString& path) {
        ZVProjectManager& pm = ZVProjectManager::sharedManager();
        pm.setIsNewFile(false);
        ASSERT_TRUE(pm.openFile(path, AspectRationTypeFromFile));
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileOpenProjectNotification);
        ASSERT_TRUE(shelltest::waitFor([this] { return home->isOpenedFile(); }));
    }

    std::unique_ptr<MainWindowController> window;
    HomeViewController* home = nullptr;
    QStringList warnings;
    QStringList log;
    zvtest::TempDir dir;
};

// The missing-media box names a person's worth of files: the first ten, each cut in the middle to a
// line, and how many more; ten thousand missing files of PATH_MAX each are no wall of text.
TEST(MissingMedia, TheMessageNamesTheFirstFilesEachCutToALine) {
    ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
    const QString shortPath = QStringLiteral("/media/a.mp4");
    const QString longPath = QStringLiteral("/") + QString(4000, QLatin1Char('d')) + QStringLiteral("/clip.mp4");
    struct Case {
        QStringList files;
        int lines;         // after the heading
        const char* more;  // the last line, or nothing
    };
    QStringList many;
    for (int i = 0; i < 10000; ++i) {
        many << longPath + QString::number(i);
    }
    const Case cases[] = {
        {{shortPath}, 1, nullptr},
        {{longPath}, 1, nullptr},
        {many.mid(0, 10), 10, nullptr},
        {many.mid(0, 11), 11, "…and 1 more"},
        {many, 11, "…and 9990 more"},
    };
    for (const Case& c : cases) {
        const QStringList lines = HomeViewController::missingMediaMessage(c.files).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.lines + 1) << c.files.size();
        EXPECT_EQ(lines[0], localizedString(QStringLiteral("MissingMediaWarning")));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), HomeViewController::kMissingMediaChars);
        }
        if (c.more) {
            EXPECT_EQ(lines.last(), QString::fromUtf8(c.more));
        }
    }
    EXPECT_EQ(HomeViewController::missingMediaMessage({shortPath}).split(QLatin1Char('\n'))[1], shortPath);
    // A cut line keeps the folder's start and the file's name.
    const QString cut = HomeViewController::missingMediaMessage({longPath}).split(QLatin1Char('\n'))[1];
    EXPECT_TRUE(cut.startsWith(QStringLiteral("/ddd")) && cut.endsWith(QStringLiteral("/clip.mp4"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026)));
}

TEST(SplitLimits, DividersAreHeldBetweenTheirLimits) {
    struct Case {
        Qt::Orientation o;
        int divider;
        std::pair<int, int> expected;
    } cases[] = {
        {Qt::Vertical, 0, {316, 900 - 316}},
        {Qt::Vertical, 1, {415, 900 - 316}},
        {Qt::Horizontal, 0, {570, 1400 - 500}},
        {Qt::Horizontal, 1, {500, 1400 - 500}},
        {Qt::Horizontal, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeViewController::splitLimits(c.o, c.divider, QSize(1400, 900)), c.expected)
            << "orientation " << int(c.o) << " divider " << c.divider;
    }
}

TEST_F(MainWindow, DraggingTheLibraryDividerStopsAtItsLimits) {
    ZVSplitView* split = home->horizontalSplitView();
    QSplitterHandle* handle = split->handle(1);
    ASSERT_NE(handle, nullptr);
    const int w = home->width();
    auto drag = [&](int toX) {
        const QPoint globalStart = split->mapToGlobal(QPoint(split->dividerPosition(0), split->height() / 2));
        const QPoint start = handle->mapFromGlobal(globalStart);
        QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &press);
        const QPoint target = split->mapToGlobal(QPoint(toX, split->height() / 2));
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(target), target, Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(handle, &release);
    };
    drag(100);
    EXPECT_EQ(split->dividerPosition(0), 570);
    drag(w - 100);
    EXPECT_EQ(split->dividerPosition(0), w - 500);
    drag(700);
    EXPECT_EQ(split->dividerPosition(0), 700);
}

TEST_F(MainWindow, OnePanelAtATimeOverTheLibrary) {
    registerPanels();
    auto post = [](const QString& name, const QVariantMap& info = {}) {
        zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
    };
    ZVEditViewManager& panels = ZVEditViewManager::sharedManager();

    post(N::TailorViewShowNotification, {{"tag", "crop"}, {"seekTime", 0.0}});
    EXPECT_EQ(panels.editViewShowType(), quint64(EditViewShowTypeTailor));
    ZVEditPanel* tailor = home->editPanel(ZVEditPanelSlot::Tailor);
    ASSERT_NE(tailor, nullptr);
    EXPECT_TRUE(tailor->isVisible());
    EXPECT_EQ(tailor->geometry(), home->sourceMainView()->rect());

    // The subtitle panel replaces the crop panel, announces itself and starts the autosave.
    shelltest::Counter showed(N::AddSubtitleViewShowedNotification);
    home->stopDraftTimer();
    log.clear();
    post(N::AddSubtitleViewShowNotification, {{"tag", "sub"}, {"subtitleIndex", 2}});
    EXPECT_EQ(log, (QStringList{"tailor.remove", "subtitle.configure(3,sub)"}));
    EXPECT_EQ(panels.editViewShowType(), quint64(EditViewShowTypeAddSubtitle));
    EXPECT_EQ(showed.count, 1);
    EXPECT_EQ(showed.last.value("subtitleIndex").toInt(), 2);
    EXPECT_TRUE(home->isDraftTimerRunning());

    // Clip and text requests share one editor.
    post(N::videoConfigView, {{"tag", "clip"}});
    ZVEditPanel* editor = home->editPanel(ZVEditPanelSlot::Editor);
    log.clear();
    post(N::ShowTextSetsNotification, {{"tag", "text"}});
    EXPECT_EQ(home->editPanel(ZVEditPanelSlot::Editor), editor);
    EXPECT_EQ(log, (QStringList{"editor.remove", "editor.configure(2,text)"}));
    EXPECT_EQ(panels.editViewShowType(), quint64(EditViewShowTypeText));

    // "RemoveVideoConfig" closes the editor alone; closing all removes the made panels in order,
    // never the subtitle panel.
    post(N::TransViewShowNotification, {{"tag", "t"}});
    log.clear();
    post(N::RemoveVideoConfig);
    EXPECT_EQ(log, (QStringList{"editor.remove"}));
    post(N::TransViewShowNotification, {{"tag", "t"}});
    log.clear();
    home->closeEditView();
    EXPECT_EQ(log, (QStringList{"trans.remove", "editor.remove", "trans.remove", "tailor.remove"}));
}

TEST_F(MainWindow, AShowRequestWithoutARegisteredPanelChangesNothing) {
    zv::NotificationCenter::defaultCenter().postNotification(N::ZoomViewShowNotification, nullptr, {{"seekTime", 0.0}});
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));
    EXPECT_EQ(home->editPanel(ZVEditPanelSlot::Zoom), nullptr);
}

TEST_F(MainWindow, TheFirstAutosaveTickWritesANewProjectAtOnce) {
    // The window appeared with a new project: the first tick comes without waiting ten seconds.
    ASSERT_TRUE(home->isOpenedFile());
    ASSERT_TRUE(shelltest::waitFor([] { return !ZVProjectManager::sharedManager().projectFile().isEmpty(); }));
    const QString file = ZVProjectManager::sharedManager().projectFile();
    EXPECT_TRUE(QFileInfo::exists(file));
    // The title bar hears of the write once it has landed.
    EXPECT_TRUE(shelltest::waitFor([this] {
        return home->titleView()->saveDraftLabel()->stringValue().startsWith(QStringLiteral("Autosaved  "));
    }));

    // Starting again keeps the one timer: no second immediate write.
    home->startDraftTimer();
    const QDateTime written = QFileInfo(file).lastModified();
    QTest::qWait(300);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_TRUE(home->isDraftTimerRunning());

    // While a project is loading nothing is written and the label stays.
    home->setIsOpenedFile(false);
    home->titleView()->saveDraftLabel()->setStringValue(QStringLiteral("before"));
    EXPECT_FALSE(home->autosaveDraft());
    EXPECT_EQ(home->titleView()->saveDraftLabel()->stringValue(), QStringLiteral("before"));
}

TEST_F(MainWindow, AFailedAutosaveSaysSoInTheTitleBar) {
    ASSERT_TRUE(shelltest::waitFor([] { return !ZVProjectManager::sharedManager().projectFile().isEmpty(); }));
    home->stopDraftTimer();
    const DraftBlockers blockers;
    ZVProjectManager::sharedManager().setIsNewFile(true);
    ZVProjectManager::sharedManager().setIsProjectChanged(true); // an edit to save
    // The write happens on the save queue; the title bar hears of it when it lands.
    EXPECT_TRUE(home->autosaveDraft());
    ASSERT_TRUE(shelltest::waitFor([this] { return home->titleView()->saveDraftFailed(); }));
    EXPECT_TRUE(home->titleView()->saveDraftLabel()->stringValue().startsWith(QStringLiteral("Autosave failed")));
}

// Save writes on the save queue: the command returns at once and the title bar (or a warning) follows.
TEST_F(MainWindow, SaveLandsInTheBackgroundAndAFailureIsToldWhenItLands) {
    const QString file = QString::fromStdString(dir.file("saved.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 3));
    openProject(file);
    home->stopDraftTimer();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    QFile::remove(file);
    home->titleView()->openFileLabel()->setStringValue(QStringLiteral("before"));
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileSaveProjectNotification);
    pm.waitForSaves();
    EXPECT_TRUE(QFileInfo::exists(file));
    ASSERT_TRUE(shelltest::waitFor(
        [this] { return home->titleView()->openFileLabel()->stringValue() == QStringLiteral("saved.zvp"); }));
    EXPECT_TRUE(warnings.isEmpty());

    // A folder now stands where the file was: the write fails and the user hears of it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileSaveProjectNotification);
    ASSERT_TRUE(shelltest::waitFor([this] { return !warnings.isEmpty(); }));
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("saved.zvp")));
    EXPECT_TRUE(pm.isProjectChanged());
    QDir().rmdir(file);
}

TEST_F(MainWindow, AnOpenedProjectShowsItsClipsAndName) {
    const QString file = QString::fromStdString(dir.file("three.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 3));
    openProject(file);
    EXPECT_EQ(home->titleView()->openFileLabel()->stringValue(), QStringLiteral("three.zvp"));
    EXPECT_EQ(track()->materialViewDic()->value(QStringLiteral("0")).size(), 3);
    EXPECT_EQ(ZVProjectManager::sharedManager().projectFile(), file);
    EXPECT_TRUE(home->isDraftTimerRunning());
}

// Opening a project writes nothing until the user edits it: the first autosave tick comes at
// once but finds no change, and a file the reader keeps is not rewritten by the writer.
TEST_F(MainWindow, AnOpenedProjectIsNotRewrittenUntilItIsEdited) {
    const QString file = QString::fromStdString(dir.file("untouched.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 3));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const QByteArray before = projtest::readAll(file);
    const QDateTime written = QFileInfo(file).lastModified();
    openProject(file);
    QTest::qWait(300); // the immediate first tick
    EXPECT_TRUE(home->autosaveDraft());
    EXPECT_EQ(projtest::readAll(file), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);

    // An edit is written by the next tick.
    track()->materialViewDic()->value(QStringLiteral("0")).front()->materialModel()->setMediaOriginTime(0.5);
    EXPECT_TRUE(home->autosaveDraft());
    ZVProjectManager::sharedManager().waitForSaves();
    EXPECT_NE(QFileInfo(file).lastModified(), written);
    EXPECT_FALSE(ZVProjectManager::sharedManager().isProjectChanged());
}

// The playhead is kept like an edit: the next autosave writes where it stands, so a reopened project
// starts where the user paused, not where the last edit was. An unmoved playhead writes nothing.
TEST_F(MainWindow, AMovedPlayheadIsWrittenByTheNextAutosave) {
    const QString file = QString::fromStdString(dir.file("playhead.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 3));
    openProject(file);
    home->stopDraftTimer();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    pm.waitForSaves();
    const auto savedPlayhead = [&] {
        return QJsonDocument::fromJson(projtest::readAll(file)).object().value(QStringLiteral("SeekTime")).toDouble(-1);
    };
    const QByteArray opened = projtest::readAll(file);
    struct Move {
        const char* how;
        std::function<void()> move;
        double us;
    };
    const Move moves[] = {
        {"the preview's slider",
         [&] {
             zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderSeekChangedNotification, nullptr,
                                                                      {{QStringLiteral("sliderSeekTime"), 1.5}});
         },
         1500000},
        {"playback paused",
         [&] {
             zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderTimerRunningNotification, nullptr,
                                                                      {{QStringLiteral("sliderSeekTime"), 2.25}});
         },
         2250000},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.how);
        m.move();
        EXPECT_TRUE(home->autosaveDraft());
        pm.waitForSaves();
        EXPECT_EQ(savedPlayhead(), m.us);
        EXPECT_FALSE(pm.isProjectChanged());
    }
    EXPECT_NE(projtest::readAll(file), opened);

    // Standing still: the next tick leaves the file as it is.
    const QByteArray written = projtest::readAll(file);
    const QDateTime stamp = QFileInfo(file).lastModified();
    QTest::qWait(20);
    EXPECT_TRUE(home->autosaveDraft());
    pm.waitForSaves();
    EXPECT_EQ(projtest::readAll(file), written);
    EXPECT_EQ(QFileInfo(file).lastModified(), stamp);
}

// Closing a project whose rows hold no clip still keeps it: its file is written and heads the
// recent list, so the project can be found again.
TEST_F(MainWindow, ClosingAProjectWithRowsButNoClipsKeepsItInTheRecentList) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    ASSERT_TRUE(shelltest::waitFor([&] { return !pm.projectFile().isEmpty(); })) << "the first autosave names the file";
    pm.waitForSaves();
    const QString file = pm.projectFile();
    ASSERT_TRUE(track()->exportClips().empty());
    ASSERT_FALSE(track()->dataSourceArray().isEmpty());
    ZVRecentlyManager& recent = ZVRecentlyManager::sharedManager();
    const QStringList before = recent.listedProjects();
    ASSERT_TRUE(home->closeApplication());
    // A new project is written under the time of its last save: the close names it once more.
    const QString kept = recent.recentlyOpenedFile().value(0);
    EXPECT_FALSE(before.contains(kept)) << "no new head of the recent list";
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(file).absolutePath());
}

// Save on a disk that takes only part of the project: the user is told which file and why, the
// title bar shows the failure, and the file keeps its last good content.
TEST_F(MainWindow, ASaveThatDoesNotFitSaysWhyAndKeepsTheFile) {
    const QString file = QString::fromStdString(dir.file("full.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 3));
    openProject(file);
    home->stopDraftTimer();
    const QByteArray before = projtest::readAll(file);
    {
        const projtest::FileSizeLimit full(rlim_t(before.size() / 2));
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileSaveProjectNotification);
        ZVProjectManager::sharedManager().waitForSaves(); // the write runs under the limit
    }
    ASSERT_TRUE(shelltest::waitFor([this] { return !warnings.empty(); }));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("larger than the system allows"))) << warnings.front().toStdString();
    EXPECT_TRUE(warnings.front().contains(file)) << warnings.front().toStdString();
    EXPECT_TRUE(home->titleView()->saveDraftFailed());
    EXPECT_EQ(projtest::readAll(file), before);
}

TEST_F(MainWindow, ACancelledOpenNeverWritesThePartialLoadOverItsFile) {
    const QString file = QString::fromStdString(dir.file("big.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 60));
    const QByteArray before = projtest::readAll(file);
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    pm.setIsNewFile(false);
    ASSERT_TRUE(pm.openFile(file, AspectRationTypeFromFile));
    // The cancel button is pressed as soon as the dialog runs.
    QTimer::singleShot(0, home, [this] {
        ASSERT_NE(home->openProgressWindow(), nullptr);
        QTest::mouseClick(home->openProgressWindow()->contentViewController()->cancelButton(), Qt::LeftButton);
    });
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileOpenProjectNotification);
    // The reader's late completion turns the window into an empty new project.
    ASSERT_TRUE(shelltest::waitFor([this] { return home->isOpenedFile(); }));
    EXPECT_NE(pm.projectFile(), file);
    EXPECT_TRUE(track()->materialViewDic()->value(QStringLiteral("0")).isEmpty());
    EXPECT_TRUE(home->autosaveDraft());
    pm.waitForSaves();
    EXPECT_NE(pm.projectFile(), file);
    EXPECT_EQ(projtest::readAll(file), before);
}

TEST_F(MainWindow, AnOpenWhileAnotherWindowIsKeyWaitsForTheWindowAndStopsTheAutosave) {
    const QString file = QString::fromStdString(dir.file("later.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 2));
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    pm.setIsNewFile(false);
    ASSERT_TRUE(pm.openFile(file, AspectRationTypeFromFile));
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileOpenProjectNotification);
    EXPECT_TRUE(home->isShowOpenProgress());
    EXPECT_FALSE(home->isDraftTimerRunning());
    EXPECT_FALSE(home->isOpenedFile());
    QTest::qWait(100);
    EXPECT_EQ(home->openProgressWindow(), nullptr);

    window->activateWindow();
    ASSERT_TRUE(shelltest::waitFor([this] { return home->isOpenedFile(); }));
    EXPECT_EQ(track()->materialViewDic()->value(QStringLiteral("0")).size(), 2);
    EXPECT_EQ(pm.projectFile(), file);
}

TEST_F(MainWindow, AnAspectChangeContinuesInANewFileAndLeavesTheOpenedOneAlone) {
    const QString file = QString::fromStdString(dir.file("ratio.zvp"));
    ASSERT_TRUE(shelltest::writeProject(file, 2));
    openProject(file);
    const QByteArray before = projtest::readAll(file);
    ZVProjectManager& pm = ZVProjectManager::sharedManager();

    // A project that cannot be written first keeps its ratio and its file.
    const QString folder = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    std::optional<DraftBlockers> blockers(std::in_place);
    EXPECT_FALSE(home->videoAspectRationChangedNotification(AspectRationType1_1));
    EXPECT_EQ(pm.projectFile(), file);
    EXPECT_EQ(pm.aspectRationType(), int(AspectRationType16_9));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(track()->materialViewDic()->value(QStringLiteral("0")).size(), 2);
    blockers.reset();

    EXPECT_TRUE(home->videoAspectRationChangedNotification(AspectRationType1_1));
    ASSERT_TRUE(shelltest::waitFor([this] { return home->isOpenedFile(); }));
    EXPECT_EQ(pm.aspectRationType(), int(AspectRationType1_1));
    EXPECT_NE(pm.projectFile(), file);
    EXPECT_TRUE(pm.projectFile().startsWith(folder));
    EXPECT_EQ(track()->materialViewDic()->value(QStringLiteral("0")).size(), 2);
    EXPECT_EQ(projtest::readAll(file), before);
}

TEST_F(MainWindow, ALanguageSwitchRerendersTheTitleBar) {
    // The first autosave's time is on the title bar once its write has landed.
    ASSERT_TRUE(shelltest::waitFor([this] {
        return home->titleView()->saveDraftLabel()->stringValue().startsWith(QStringLiteral("Autosaved  "));
    }));
    home->titleView()->initMoreMenu();
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeChinese);
    EXPECT_TRUE(home->titleView()->saveDraftLabel()->stringValue().startsWith(QStringLiteral("已自动保存  ")));
    EXPECT_EQ(home->titleView()->moreMenu()->actions().first()->text(), QStringLiteral("联系客服"));
    ZVLanguageManager::sharedManager().switchLanguageAndNotify(ZVLanguageTypeEnglish);
    EXPECT_EQ(home->titleView()->moreMenu()->actions().first()->text(), QStringLiteral("Customer Service"));
}

} // namespace
