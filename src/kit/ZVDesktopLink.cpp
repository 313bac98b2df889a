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

bool ZVDesktopLink::showFolderOf(const QString& path, QWidget* parent) {
    const QFileInfo info(path);
    if (open(QUrl::fromLocalFile(info.absolutePath()))) {
        return true;
    }
    auto* box =
        new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                        localizedString(QStringLiteral("FolderNoHandler")).arg(info.fileName(), info.absolutePath()),
                        QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("folderNoHandler"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}
