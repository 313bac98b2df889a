#include "kit/ZVDesktopLink.h"

#include <QDesktopServices>
#include <QStandardPaths>

bool ZVDesktopLink::open(const QUrl& url) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}
