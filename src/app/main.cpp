#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "platform/Dispatch.h"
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
#include <QPalette>
#include <QTimer>

#include <cstdio>

#include <clocale>

namespace {

// The editor's windows draw themselves dark; the toolkit's own dialogs (file dialogs, message boxes)
// take this palette so that they do not stand out light among them. The editor's own views keep
// the default palette: several draw dark text on white rows of their own.
QPalette darkPalette() {
    const QColor window(0x2C, 0x2C, 0x2C), base(0x1E, 0x1E, 0x1E), text(0xDA, 0xDA, 0xDA), dim(0x80, 0x80, 0x80);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
    p.setColor(QPalette::Midlight, QColor(0x3F, 0x3F, 0x3F));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7A, 0xA9, 0xE4));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, dim);
    }
    return p;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    zv::MainTurnWatchdog::Watched<QApplication> app(argc, argv);
    // QApplication takes the numeric locale from the environment; the engine's
    // property strings need a dot as decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(zv::kAppIdentifier);
    QApplication::setApplicationDisplayName(QStringLiteral("ZV Editor"));
    QApplication::setDesktopFileName(QStringLiteral("zvedit"));
    for (const char* dialog : {"QFileDialog", "QMessageBox", "QInputDialog", "QProgressDialog"}) {
        QApplication::setPalette(darkPalette(), dialog);
    }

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
    // So do cut-off downloads, speech and list writes in the cache tree; walking the material cache
    // takes a while with a large library, so it is done beside the launch. A process that is gone
    // writes nothing more: its temporaries go however young they are.
    zv::Dispatch::global([] { ZVFileManager::sharedManager().removeWriterLeftovers(0); });
    AppDelegate::registerServices();

    ZVTestProbe::startIfRequested(&app);
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    if (!files.isEmpty()) {
        delegate.openFiles(files);
    }
    delegate.applicationDidFinishLaunching();
    delegate.prepareMainWindow();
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
