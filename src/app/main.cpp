#include "data/ZVProjectManager.h"
#include "platform/MainTurnWatchdog.h"
#include "platform/Paths.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeWindowController.h"
#include "shell/ZVSingleInstance.h"
#include "shell/ZVTestProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include <clocale>

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    // QApplication takes the numeric locale from the environment; the engine's
    // property strings need a dot as decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(zv::kAppIdentifier);
    QApplication::setApplicationDisplayName(QStringLiteral("ZV Editor"));
    QApplication::setDesktopFileName(QStringLiteral("zvedit"));

    QStringList files;
    for (const QString& arg : app.arguments().mid(1)) {
        if (!arg.startsWith(QLatin1Char('-'))) {
            files << arg;
        }
    }
    // A second start hands its files to the running editor and ends.
    ZVSingleInstance instance;
    if (instance.handOver(files)) {
        return 0;
    }

    // Editors that were killed leave their autosave drafts and interrupted writes behind; the
    // newest draft stays for recovery.
    ZVProjectManager::cleanStaleDrafts();
    AppDelegate::registerServices();

    ZVTestProbe::startIfRequested(&app);
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    if (!files.isEmpty()) {
        delegate.openFiles(files);
    }
    delegate.applicationDidFinishLaunching();
    if (qEnvironmentVariableIsSet("ZV_STARTUP_TIMING")) {
        // Once the first window has been shown and its first events handled.
        QTimer::singleShot(0, [&started] {
            std::fprintf(stderr, "zvedit: first window shown after %lld ms\n", static_cast<long long>(started.elapsed()));
        });
    }
    instance.listen([&delegate](const QStringList& handed) {
        if (!handed.isEmpty()) {
            delegate.openFiles(handed);
            return;
        }
        QWidget* front = delegate.mainWC() && delegate.mainWC()->isVisible()
                             ? static_cast<QWidget*>(delegate.mainWC())
                             : static_cast<QWidget*>(delegate.welcomeWindow());
        if (front) {
            front->show();
            front->raise();
            front->activateWindow();
        }
    });
    // Watched from the loop's first turn: the launch above is timed on its own (ZV_STARTUP_TIMING).
    zv::MainTurnWatchdog::installFromEnvironment();
    return QApplication::exec();
}
