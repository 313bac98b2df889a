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
} // namespace ZVDesktopLink
