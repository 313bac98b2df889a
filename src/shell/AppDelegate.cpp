#include "shell/AppDelegate.h"

#include "editing/ZVEditingPanels.h"
#include "export/ZVExportViewController.h"
#include "preview/EngineViewFactory.h"
#include "shell/ZVSubtitlePanel.h"
#include "speech/ZVSpeechServices.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVTextServices.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVRecentlyManager.h"
#include "kit/ZVDesktopLink.h"
#include "platform/OwnFiles.h"
#include "platform/Dispatch.h"
#include "platform/DispatchGuard.h"
#include "platform/HeapTrim.h"
#include "platform/NotificationCenter.h"
#include "rdve_start.h"
#include "platform/Notifications.h"
#include "shell/HomeViewController.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeViewController.h"
#include "shell/WelcomeWindowController.h"

#include <QApplication>
#include <QTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

namespace N = zv::Notification;

namespace {
QPointer<AppDelegate>& sharedDelegate() {
    static QPointer<AppDelegate> delegate;
    return delegate;
}
} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    sharedDelegate() = this;
    nameMenuCommandsInLongTurns();
    buildMainMenu();
    const QPointer<AppDelegate> self(this);
    zv::notice::setTeller([self](const QString& text) {
        if (self) {
            self->showNotice(text);
        }
    });
}

AppDelegate::~AppDelegate() {
    zv::notice::setTeller({});
    if (mainWC_) {
        delete mainWC_.data();
    }
}

AppDelegate* AppDelegate::sharedAppDelegate() {
    return sharedDelegate();
}

void AppDelegate::registerServices() {
    zv::HeapTrim::start();
    ZVTextServices::install();
    ZVSubtitlePanel::registerPanel();
    zv::preview::registerEngineViewFactory();
    zv::editing::registerPanels();
    registerSpeechServices([] { return orderVoiceLanguages(installedVoiceLanguages()); });
    ZVTrackContent::setExportDialogOpener(
        [](const ZVTrackContent::ZVExportClips& clips, bool isPartExport, QWidget* parent) {
            return ZVExportViewController::showExportDialog(clips, isPartExport, parent);
        });
    ZVTrackContent::setPartExportHandler([](const ZVMaterialViewDic& cells, double, bool) {
        ZVExportMaterialDic clips;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            QList<ZVTrackMaterialModelPtr>& row = clips[it.key().toLongLong()];
            for (const ZVTrackMaterialView* cell : it.value()) {
                if (cell && cell->materialModel()) {
                    row.append(cell->materialModel());
                }
            }
        }
        ZVExportViewController::showExportDialog(clips, true, QApplication::activeWindow());
    });
}

WelcomeViewController* AppDelegate::welcomeView() const {
    return welcomeWindow_ ? welcomeWindow_->contentViewController() : nullptr;
}

MainWindowController* AppDelegate::mainWC() const {
    return mainWC_;
}

HomeViewController* AppDelegate::homeVC() const {
    return mainWC_ ? mainWC_->contentViewController() : nullptr;
}

bool AppDelegate::isWelcomeWindowKey() const {
    return welcomeWindow_ && QApplication::activeWindow() == welcomeWindow_.get();
}

QWidget* AppDelegate::dialogParent() const {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    if (mainWC_ && mainWC_->isVisible()) {
        return mainWC_;
    }
    return welcomeWindow_.get();
}

void AppDelegate::warn(const QString& text) {
    if (warningHandler_) {
        warningHandler_(text);
        return;
    }
    QMessageBox::warning(dialogParent(), QApplication::applicationDisplayName(), text);
}

void AppDelegate::showNotice(const QString& text) {
    if (warningHandler_) {
        warningHandler_(text);
        return;
    }
    if (QApplication::activeModalWidget()) {
        // Not under a modal window, where it could not be closed: it shows once that one is done.
        QTimer::singleShot(250, this, [this, text] { showNotice(text); });
        return;
    }
    if (auto* open = qobject_cast<QMessageBox*>(noticeBox_.data()); open && open->isVisible()) {
        open->setText(open->text() + QStringLiteral("\n\n") + text);
        return;
    }
    QWidget* parent = mainWC_ && mainWC_->isVisible() ? static_cast<QWidget*>(mainWC_.data())
                                                      : static_cast<QWidget*>(welcomeWindow_.get());
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                                parent);
    box->setObjectName(QStringLiteral("ZVFileNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    noticeBox_ = box;
}

void AppDelegate::warnOpenSaveFailed() {
    warn(localizedString(QStringLiteral("OpenSaveFailed")) + QStringLiteral("\n") +
         ZVProjectManager::sharedManager().lastSaveCause());
}

// ---- Launch ----

void AppDelegate::applicationWillFinishLaunching() {
    ZVLanguageManager::sharedManager().initLanguage();
    startEngine();
}

void AppDelegate::startEngine() {
    if (engineStarting_) {
        return;
    }
    engineStarting_ = true;
    // MLT loads its modules on the engine's first use, most of a second: they load on a background
    // thread while the first window comes up (a main-thread engine call made meanwhile waits).
    zvEnginePrepareStart();
    const QPointer<AppDelegate> self(this);
    zv::Dispatch::global([self] {
        zvEngineStart();
        zv::Dispatch::main([self] {
            if (self) {
                self->engineDidStart();
            }
        });
    });
}

void AppDelegate::engineDidStart() {
    // New subtitles copy the default caption style: the list must exist before the first one. It
    // is fitted to the shared video's frame, which needs the engine; a subtitle made before the
    // steps end fits it at once.
    const QPointer<AppDelegate> self(this);
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArrayInSteps([self] {
        if (self) {
            self->engineStarted_ = true;
        }
    });
}

void AppDelegate::applicationDidFinishLaunching() {
    voiceLanguages_ = orderVoiceLanguages(installedVoiceLanguages());
    setupWelcomeWindowController();
    // Creates the project save folder when it is missing.
    ZVRecentlyManager::sharedManager().draftSaveDirectory();
    retitleMainMenu();
    if (!isFromOpen_) {
        welcomeWindow_->showWindow();
        welcomeWindow_->activateWindow();
    }
}

QStringList AppDelegate::orderVoiceLanguages(const QStringList& voiceLanguages) {
    QStringList codes;
    for (const QString& language : voiceLanguages) {
        const QString code = language.section(QLatin1Char('-'), 0, 0);
        if (code.isEmpty() || codes.contains(code) || code == QLatin1String("id")) {
            continue;
        }
        if (code == QLatin1String("zh") || code == QLatin1String("en")) {
            codes.prepend(code);
        } else {
            codes.append(code);
        }
    }
    return codes;
}

QStringList AppDelegate::installedVoiceLanguages() {
    static const QStringList languages = [] {
        QStringList out;
        espeak_ng_InitializePath(nullptr);
        const espeak_VOICE** voices = espeak_ListVoices(nullptr);
        for (int i = 0; voices && voices[i]; ++i) {
            // A voice's languages: a priority byte, then a name, repeated; a zero byte ends the list.
            // The first name that is a two-letter code (with its region) speaks for the voice.
            QString chosen;
            for (const char* p = voices[i]->languages; p && *p;) {
                const QString name = QString::fromUtf8(p + 1);
                if (chosen.isEmpty()) {
                    chosen = name;
                }
                if (name.section(QLatin1Char('-'), 0, 0).size() == 2) {
                    chosen = name;
                    break;
                }
                p += 1 + qstrlen(p + 1) + 1;
            }
            if (!chosen.isEmpty()) {
                out << chosen;
            }
        }
        return out;
    }();
    return languages;
}

void AppDelegate::setupWelcomeWindowController() {
    if (welcomeWindow_) {
        return;
    }
    ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
    welcomeWindow_ = std::make_unique<WelcomeWindowController>();
    for (QAction* top : mainMenu_->actions()) {
        if (QMenu* menu = top->menu()) {
            // Shortcuts work while the welcome window is key (the command decides whether to act).
            for (QAction* item : menu->actions()) {
                welcomeWindow_->addAction(item);
            }
        }
    }
    WelcomeViewController* content = welcomeWindow_->contentViewController();
    content->setJumpToMainBlock([this, content](const QString& path) {
        if (!path.isEmpty()) {
            openProjectPath(path);
            return;
        }
        ZVProjectManager::sharedManager().setIsNewFile(true);
        newProject(content->mainMenuIndex());
    });
}

void AppDelegate::setupMainWindowController(bool reuseKeyWindow) {
    if (reuseKeyWindow && mainWC_ && QApplication::activeWindow() == mainWC_) {
        return;
    }
    if (mainWC_) {
        // The window stays and shows the next project as a new one would: its project has been
        // saved or replaced, and a rebuilt window would hold the main thread for its whole tree.
        HomeViewController* home = homeVC();
        home->resetProjectViews();
        const bool shown = mainWC_->isVisible();
        if (welcomeWindow_) {
            welcomeWindow_->hide();
        }
        mainWC_->show();
        if (shown) {
            home->projectAppeared(); // as the show of a hidden window does
        }
        mainWC_->raise();
        mainWC_->activateWindow();
        home->setDefaultSplitRect();
        return;
    }
    HomeViewController* home = buildMainWindow();
    if (welcomeWindow_) {
        welcomeWindow_->hide();
    }
    mainWC_->show();
    mainWC_->raise();
    mainWC_->activateWindow();
    home->setDefaultSplitRect();
}

HomeViewController* AppDelegate::buildMainWindow() {
    auto* home = new HomeViewController();
    mainWC_ = new MainWindowController();
    mainWC_->setAttribute(Qt::WA_DeleteOnClose, false);
    installMenus(mainWC_->menuBar());
    mainWC_->setContentViewController(home);
    mainWC_->setWindowTitle(QApplication::applicationDisplayName());
    if (mainWindowSetup_) {
        mainWindowSetup_(home);
    }
    if (welcomeWindow_) {
        home->setInitalWindow(welcomeWindow_.get());
    }
    mainWC_->center();
    return home;
}

void AppDelegate::prepareMainWindow() {
    if (mainWC_) {
        return;
    }
    buildMainWindow();
    mainWC_->prefaultFirstPaint();
}

void AppDelegate::newProject(int type) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    pm.setAspectRationType(type);
    // A new project always starts in a window showing a new project.
    setupMainWindowController(!pm.isNewFile());
    if (!pm.isNewFile()) {
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileOpenProjectNotification);
    }
}

bool AppDelegate::checkProjectFile(const QString& path, ZVProjectManager& scratch) {
    // Read and parsed off the main thread: the windows keep painting while a large file is read.
    // The wait takes no input, so nothing the user does starts another open meanwhile.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool read = false;
    QEventLoop wait;
    // Once `finished` is set this function may return and the loop go: the worker touches nothing
    // of this frame after that, and the loop is asked about only on the main thread.
    QEventLoop* const loop = &wait;
    const zv::DispatchGuard waiting(loop);
    zv::Dispatch::global([&scratch, &path, &read, finished, loop, waiting] {
        read = scratch.openFile(path, AspectRationTypeFromFile);
        finished->store(true);
        zv::Dispatch::main(waiting, [loop] { loop->quit(); });
    });
    if (!finished->load()) {
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (read) {
        return true;
    }
    warn(scratch.lastOpenError());
    return false;
}

bool AppDelegate::openFile(const QString& path) {
    if (!openProjectPath(path)) {
        return false;
    }
    isFromOpen_ = true;
    return true;
}

bool AppDelegate::openFiles(const QStringList& paths) {
    return !paths.isEmpty() && openFile(paths.first());
}

bool AppDelegate::openProjectPath(const QString& path) {
    // Read once, aside: a file that is not a project changes nothing on screen.
    ZVProjectManager read;
    if (!checkProjectFile(path, read)) {
        return false;
    }
    // The project on screen is written before another replaces it.
    if (HomeViewController* home = homeVC(); home && mainWC_->isVisible() && !home->saveBeforeReplacing()) {
        warnOpenSaveFailed();
        return false;
    }
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    if (!pm.adoptOpenedFile(read)) {
        warn(pm.lastOpenError());
        return false;
    }
    pm.setIsNewFile(false); // only once the file is the project: a failed adopt leaves it as it was
    // An open main window takes the project (at once when key, else once it becomes key).
    if (!mainWC_ || !mainWC_->isVisible()) {
        setupMainWindowController(false);
    }
    VEMediaManager::shareVirualVideo().setDisplayRatio(0);
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileOpenProjectNotification);
    return true;
}

// ---- Commands ----

void AppDelegate::newProjectFromMenu(int type) {
    if (HomeViewController* home = homeVC(); home && mainWC_->isVisible() && !isWelcomeWindowKey()) {
        if (!home->saveBeforeReplacing()) {
            warnOpenSaveFailed();
            return;
        }
        home->stopDraftTimer();
        home->setIsOpenedFile(false);
        HomeViewController::destroyTimelineVideo();
        ZVProjectManager::sharedManager().clearProjectData();
    }
    ZVProjectManager::sharedManager().setIsNewFile(true);
    newProject(type);
}

void AppDelegate::openProject() {
    const QString folder = ZVRecentlyManager::sharedManager().draftSaveDirectory();
    const QString path = openPanel_ ? openPanel_(dialogParent(), folder)
                                    : QFileDialog::getOpenFileName(dialogParent(), QString(), folder,
                                                                   QStringLiteral("ZV Editor project (*.zvp)"));
    if (path.isEmpty()) {
        return; // cancelled: nothing changes
    }
    openProjectPath(path);
}

void AppDelegate::saveProject() {
    if (isWelcomeWindowKey() || !homeVC()) {
        return;
    }
    if (!ZVProjectManager::sharedManager().projectFile().isEmpty()) {
        zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileSaveProjectNotification);
    } else {
        saveProjectAs();
    }
}

namespace {
QString withExtension(QString path, const QString& extension) {
    if (!path.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive)) {
        path += QLatin1Char('.') + extension;
    }
    return path;
}
} // namespace

QString AppDelegate::askSavePath(const QString& nameKey, const QString& extension, const QString& filter) {
    const QString name = localizedString(nameKey);
    const QString path =
        savePanel_ ? savePanel_(dialogParent(), name, extension)
                   : QFileDialog::getSaveFileName(
                         dialogParent(), QString(),
                         ZVRecentlyManager::sharedManager().draftSaveDirectory() + QLatin1Char('/') + name, filter);
    return path.isEmpty() ? path : withExtension(path, extension);
}

void AppDelegate::saveProjectAs() {
    if (isWelcomeWindowKey() || !homeVC()) {
        return;
    }
    const QString path = askSavePath(QStringLiteral("SavePanelName"), QStringLiteral("zvp"),
                                     QStringLiteral("ZV Editor project (*.zvp)"));
    if (path.isEmpty()) {
        return;
    }
    // The chosen file becomes the project's only once it is written: a failed Save As leaves
    // later saves and autosaves going to the file the project had.
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileSaveProjectNotification, nullptr,
                                                             {{zv::NotificationKey::filePath, path}});
}

void AppDelegate::archiveProject() {
    if (isWelcomeWindowKey() || !homeVC()) {
        return;
    }
    const QString path = askSavePath(QStringLiteral("ArchiveSavePanelName"), QStringLiteral("zip"),
                                     QStringLiteral("Zip archive (*.zip)"));
    if (path.isEmpty()) {
        return;
    }
    ZVProjectManager::sharedManager().setArchiveZipFile(path);
    zv::NotificationCenter::defaultCenter().postNotification(N::MenuFileArchiveProjectNotification);
}

void AppDelegate::quitApp() {
    // Every window closes through its own close flow (the main window saves first). A window that
    // stays (its project could not be saved and the user kept it) keeps the editor running: quitting
    // anyway would close it once more and ask the same question again.
    QApplication::closeAllWindows();
    const QWidgetList tops = QApplication::topLevelWidgets();
    if (std::any_of(tops.cbegin(), tops.cend(), [](const QWidget* w) { return w->isVisible(); })) {
        return;
    }
    QApplication::quit();
}

void AppDelegate::postCommand(const QString& notification) {
    // Commands act on the main window only; the welcome window and a missing main window take none.
    if (isWelcomeWindowKey() || !homeVC() || !mainWC_->isVisible()) {
        return;
    }
    zv::NotificationCenter::defaultCenter().postNotification(notification);
}

void AppDelegate::openUrlForKey(const QString& key) {
    const QString url = localizedString(key);
    if (urlAction_) {
        urlAction_(url);
    } else {
        // Without a browser (none, or one that fails) the user still gets the address, to open it elsewhere.
        const QString told = localizedString(QStringLiteral("LinkNoHandler")).arg(url);
        if (!ZVDesktopLink::open(QUrl(url), [this, told] { warn(told); })) {
            warn(told);
        }
    }
}

void AppDelegate::showHelp(int tag) {
    switch (tag) {
    case 100:
        openUrlForKey(QStringLiteral("TeachUrl"));
        break;
    case 200:
        openUrlForKey(QStringLiteral("HomeUrl"));
        break;
    case 300:
        openUrlForKey(QStringLiteral("QAUrl"));
        break;
    case 1001:
        setLange(ZVLanguageTypeEnglish);
        break;
    case 1002:
        setLange(ZVLanguageTypeChinese);
        break;
    default:
        break;
    }
}

void AppDelegate::setLange(unsigned int type) {
    ZVLanguageManager::sharedManager().setCurrentLanguageType(type);
    zv::NotificationCenter::defaultCenter().postNotification(N::ChangeLanguageNotification);
    retitleMainMenu();
}
