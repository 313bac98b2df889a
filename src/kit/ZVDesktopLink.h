#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// Files, folders and web addresses handed to the desktop. A launcher that starts is not yet a
// success: xdg-open without an application for the address, or dbus-send without a file manager on
// the bus, start and then end with an error. Every opener here waits for the launcher's end (without
// blocking: the main loop goes on) and reports a failure then.
namespace ZVDesktopLink {
// Runs `program` with `arguments`; `failed` runs once on the main thread when it cannot be started or
// ends with a non-zero code or a crash. Its output is dropped. Main thread.
void runLauncher(const QString& program, const QStringList& arguments, std::function<void()> failed);
// How many launchers have not ended yet (their failures are still to come).
int launchersRunning();
// Opens a file or web address in the desktop's application for it. False at once when the desktop
// has no launcher; `failed` runs later when the launcher found nothing to open it with.
bool open(const QUrl& url, std::function<void()> failed = {});
// A warning over `parent`'s window (not waited for), selectable so that a path can be copied.
void tell(const QString& message, QWidget* parent);
// Opens the folder that holds `path` in the desktop's file manager. Without one the user is told
// where the file is (a warning over `parent`'s window); false when that is known at once.
bool showFolderOf(const QString& path, QWidget* parent);
// Opens `folder` itself; without a file manager the user is told its path, as above.
bool showFolder(const QString& folder, QWidget* parent);
// Shows `path` selected in the file manager that answers on the session bus; without one, its
// folder as showFolderOf does (and so the user is told the folder's path when nothing opens it).
void revealFile(const QString& path, QWidget* parent);
// Opens a web address in the browser; without one the user is told the address to copy.
bool openAddress(const QString& address, QWidget* parent);
} // namespace ZVDesktopLink
