#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class HomeViewController;
class ZVProjectManager;
class MainWindowController;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class WelcomeViewController;
class WelcomeWindowController;

// The application's delegate: decides which window is on screen (the welcome window or the main
// editing window), opens project files handed over at launch or later, starts new projects, holds
// the main menu and carries out its commands. One per process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Asks for a project file to open, starting in `folder`; "" when cancelled.
    using OpenPanel = std::function<QString(QWidget* parent, const QString& folder)>;
    // Asks where to save: the proposed name and the one allowed extension; "" when cancelled.
    using SavePanel = std::function<QString(QWidget* parent, const QString& name, const QString& extension)>;
    using UrlAction = std::function<void(const QString& url)>;
    using WarningHandler = std::function<void(const QString& text)>;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application (the last one made), or null.
    static AppDelegate* sharedAppDelegate();
    // Connects the modules the shell assembles: the engine's preview views and the export dialog
    // the timeline opens. Once, on the main thread, before the first window.
    static void registerServices();

    // ---- Launch ----
    // Restores the interface language before any window exists and starts the engine in the
    // background.
    void applicationWillFinishLaunching();
    // True once the engine has started and what waited for it (the default caption styles) is done.
    bool engineStarted() const { return engineStarted_; }
    // Voices, welcome window, save folder, subtitle styles, menu titles; shows the welcome window
    // unless a file was handed over.
    void applicationDidFinishLaunching();
    // A project handed over by the system or the command line. A file that does not read as a
    // project is refused with a warning and changes nothing; false then.
    bool openFile(const QString& path);
    // The first of the paths.
    bool openFiles(const QStringList& paths);
    void setupWelcomeWindowController();
    // Shows a main window: the key one is reused when `reuseKeyWindow`, else a new one replaces it.
    void setupMainWindowController(bool reuseKeyWindow = true);
    // Builds the main window hidden, as a closed project leaves it, so that the first project of a
    // run shows it instead of building its whole tree inside the user's click. The editor does this
    // while it launches, before its event loop runs.
    void prepareMainWindow();
    // A new project in an AspectRationType (0 to 5).
    void newProject(int type);

    // ---- State ----
    bool isFromOpen() const { return isFromOpen_; }
    const QStringList& voiceLanguages() const { return voiceLanguages_; }
    void* allTrackMaterialDic() const { return allTrackMaterialDic_; }
    void setAllTrackMaterialDic(void* dic) { allTrackMaterialDic_ = dic; }
    WelcomeWindowController* welcomeWindow() const { return welcomeWindow_.get(); }
    WelcomeViewController* welcomeView() const;
    MainWindowController* mainWC() const;
    HomeViewController* homeVC() const;
    // True while the welcome window is the key window.
    bool isWelcomeWindowKey() const;

    // Distinct language codes (the part before "-") of voice languages in the order given: "zh"
    // and "en" in front (the later met first), "id" left out, every code once.
    static QStringList orderVoiceLanguages(const QStringList& voiceLanguages);
    // The languages of the installed speech voices, one per voice.
    static QStringList installedVoiceLanguages();

    // ---- Main menu ----
    // The root menu: its title is the application's, its items the menus of the menu bar.
    QMenu* mainMenu() const { return mainMenu_.get(); }
    // The item carrying a localisation key as identifier, anywhere in the menu; null when none.
    QAction* menuItem(const QString& identifier) const;
    static QString identifier(const QAction* action);
    // Titles every item from its identifier in the current language (three levels deep).
    void retitleMainMenu();
    // Has the main-thread watchdog name the action a menu item or shortcut ran in a long turn.
    static void nameMenuCommandsInLongTurns();
    // Puts the menus into a window's menu bar.
    void installMenus(QMenuBar* bar) const;
    // The menu commands that only post a notification: identifier → notification name.
    static const std::vector<std::pair<QString, QString>>& postingCommands();

    // ---- Commands ----
    void newProjectFromMenu(int type);
    void openProject();
    void saveProject();
    void saveProjectAs();
    void archiveProject();
    void quitApp();
    // Posts a command's notification when the main window can take it.
    void postCommand(const QString& notification);
    void showHelp(int tag);
    void setLange(unsigned int type);

    // Seams for tests and for the desktop.
    void setOpenPanel(OpenPanel panel) { openPanel_ = std::move(panel); }
    void setSavePanel(SavePanel panel) { savePanel_ = std::move(panel); }
    void setUrlAction(UrlAction action) { urlAction_ = std::move(action); }
    void setWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }
    // Applied to every main window made from now on (tests drive the window's own dialogs).
    void setMainWindowSetup(std::function<void(HomeViewController*)> setup) { mainWindowSetup_ = std::move(setup); }

private:
    void startEngine();
    void engineDidStart();
    void buildMainMenu();
    void openUrlForKey(const QString& key);
    void warn(const QString& text);
    // What went wrong with a file the editor keeps for the user: a window that does not hold up
    // the work (notices that come while it is open are added to it).
    void showNotice(const QString& text);
    // The open project could not be written before another replaced it.
    void warnOpenSaveFailed();
    // Opens a project into the main window; false (nothing changed) when it cannot.
    bool openProjectPath(const QString& path);
    // Reads the file into a scratch state first: a file that is not a project changes nothing.
    bool checkProjectFile(const QString& path, ZVProjectManager& scratch);
    QWidget* dialogParent() const;
    // The save panel's answer with the extension added; "" when cancelled.
    QString askSavePath(const QString& nameKey, const QString& extension, const QString& filter);

    std::unique_ptr<WelcomeWindowController> welcomeWindow_;
    QPointer<MainWindowController> mainWC_;
    std::unique_ptr<QMenu> mainMenu_;
    bool isFromOpen_ = false;
    bool engineStarting_ = false;
    bool engineStarted_ = false;
    QStringList voiceLanguages_;
    void* allTrackMaterialDic_ = nullptr;
    OpenPanel openPanel_;
    SavePanel savePanel_;
    UrlAction urlAction_;
    WarningHandler warningHandler_;
    QPointer<QWidget> noticeBox_;
    std::function<void(HomeViewController*)> mainWindowSetup_;
    HomeViewController* buildMainWindow();
};
