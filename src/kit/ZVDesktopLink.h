#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace ZVDesktopLink {
// Opens a file or web address in the desktop's application for it. False when the desktop has no
// launcher: Qt then only writes a warning on stderr, so the caller must tell the user.
bool open(const QUrl& url);
// Opens the folder that holds `path` in the desktop's file manager. Without one the user is told
// where the file is (a warning over `parent`'s window, not waited for); false then.
bool showFolderOf(const QString& path, QWidget* parent);
// Opens `folder` itself; without a file manager the user is told its path, as above.
bool showFolder(const QString& folder, QWidget* parent);
// Opens a web address in the browser; without one the user is told the address to copy.
bool openAddress(const QString& address, QWidget* parent);
} // namespace ZVDesktopLink
