#include "kit/ZVDesktopLink.h"

#include "data/ZVLanguageManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

bool ZVDesktopLink::open(const QUrl& url) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

namespace {
// Not waited for: the caller's turn ends at once, the box stays until the user reads it.
bool openOrTell(const QUrl& url, const QString& message, QWidget* parent) {
    if (ZVDesktopLink::open(url)) {
        return true;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), message,
                                QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("folderNoHandler"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}
} // namespace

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

bool ZVDesktopLink::openAddress(const QString& address, QWidget* parent) {
    return openOrTell(QUrl(address), localizedString(QStringLiteral("LinkNoHandler")).arg(address), parent);
}
