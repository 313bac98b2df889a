/*
 * Opens folders and addresses, and reveals files, by starting desktop helper programs without
 * waiting for them. Revealing a file tries dbus-send first, falls back to opening its folder with
 * xdg-open, and ends in a message box if that fails too. Each step passes the next one as a
 * failure callback, so the fallback may run long after the first call has returned. The callbacks
 * hold windows through QPointer, since a window may be gone by then.
 */
#include "kit/ZVDesktopLink.h"

#include "data/ZVLanguageManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

namespace {
int running = 0; // main thread only
} // namespace

// Counts launchers started and not yet ended; one that stays open with its application keeps this
// above zero.
int ZVDesktopLink::launchersRunning() {
    return running;
}

void ZVDesktopLink::runLauncher(const QString& program, const QStringList& arguments, std::function<void()> failed) {
    // No parent: a launcher that stays (xdg-open waits for some applications) is not killed when
    // its caller's window goes, nor when the editor quits.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared because either handler below may need the callback; clearing it after use releases
    // what it captured.
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         // A process that fails to start emits no finished signal, so exactly one
                         // of the two handlers lowers the count and schedules the deletion.
                         --running;
                         if ((status != QProcess::NormalExit || code != 0) && *report) {
                             (*report)();
                         }
                         *report = nullptr;
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return; // a crash or an end comes with finished
        }
        --running;
        if (*report) {
            (*report)();
        }
        *report = nullptr;
        process->deleteLater();
    });
    // Counted before start(), which may itself report FailedToStart and so lower the count again.
    ++running;
    process->start(program, arguments);
}

// False means xdg-open was not found, and `failed` is then not called. True means only that the
// launch was begun; a later failure arrives through `failed`.
bool ZVDesktopLink::open(const QUrl& url, std::function<void()> failed) {
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        return false;
    }
    runLauncher(launcher, {QString::fromUtf8(url.toEncoded())}, std::move(failed));
    return true;
}

void ZVDesktopLink::tell(const QString& message, QWidget* parent) {
    // Not waited for: the caller's turn ends at once, the box stays until the user reads it.
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), message,
                                QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("folderNoHandler"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Nobody keeps a pointer to the box, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

namespace {
// Returns false when the message has already been shown. After true the message may still appear
// later, if the launcher fails.
bool openOrTell(const QUrl& url, const QString& message, QWidget* parent) {
    QPointer<QWidget> owner(parent);
    // A window closed meanwhile: the word still reaches the user, over no window.
    if (ZVDesktopLink::open(url, [owner, message] { ZVDesktopLink::tell(message, owner); })) {
        return true;
    }
    ZVDesktopLink::tell(message, parent);
    return false;
}
} // namespace

// For /a/b.zip this opens /a. The two-argument arg() fills both places in one pass, so a %1 inside
// the file name is not itself replaced.
bool ZVDesktopLink::showFolderOf(const QString& path, QWidget* parent) {
    const QFileInfo info(path);
    return openOrTell(QUrl::fromLocalFile(info.absolutePath()),
                      localizedString(QStringLiteral("FolderNoHandler")).arg(info.fileName(), info.absolutePath()),
                      parent);
}

bool ZVDesktopLink::showFolder(const QString& folder, QWidget* parent) {
    const QString path = QFileInfo(folder).absoluteFilePath();
    return openOrTell(QUrl::fromLocalFile(path), localizedString(QStringLiteral("FolderNoHandlerAt")).arg(path),
                      parent);
}

void ZVDesktopLink::revealFile(const QString& path, QWidget* parent) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return; // nothing to show
    }
    // Made absolute because the file URL needs a full path, and the fallback reuses it later.
    const QString file = info.absoluteFilePath();
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (launcher.isEmpty()) {
        showFolderOf(file, parent);
        return;
    }
    // With --print-reply dbus-send waits for the file manager's answer and fails when none is on the bus.
    const QString item = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QPointer<QWidget> owner(parent);
    // An error reply, or none within 5000 milliseconds, also makes dbus-send exit with a failure,
    // and the callback then opens the folder instead.
    runLauncher(launcher,
                {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=5000"),
                 QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                 QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                 QStringLiteral("array:string:") + item, QStringLiteral("string:")},
                [owner, file] { showFolderOf(file, owner); });
}

// The address is used as given; no scheme is added if it lacks one.
bool ZVDesktopLink::openAddress(const QString& address, QWidget* parent) {
    return openOrTell(QUrl(address), localizedString(QStringLiteral("LinkNoHandler")).arg(address), parent);
}
