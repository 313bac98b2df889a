#pragma once

#include <QUrl>

namespace ZVDesktopLink {
// Opens a file or web address in the desktop's application for it. False when the desktop has no
// launcher: Qt then only writes a warning on stderr, so the caller must tell the user.
bool open(const QUrl& url);
} // namespace ZVDesktopLink
