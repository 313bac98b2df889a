// Zipping a folder (the project archive); unpacking lives in UnpackUtil.cpp.
#include "data/UnpackUtil.h"

#include "data/ZVProjectManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

bool UnpackUtil::createZipFileWithDirectory(const QString& folder, const std::function<void(double)>& progress) {
    const QString root = QDir::cleanPath(folder);
    const QString zipPath = root + QStringLiteral(".zip");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    QStringList entries;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.append(base.relativeFilePath(it.next()));
    }
    if (entries.isEmpty()) {
        entries.append(QString()); // the empty folder itself
    }
    const QString top = QFileInfo(root).fileName();
    bool ok = true;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (ZVProjectManager::sharedManager().isCancelArchive()) {
            zip_discard(archive);
            QFile::remove(zipPath);
            return false;
        }
        const QString& entry = entries[i];
        const QString fullPath = entry.isEmpty() ? root : root + QLatin1Char('/') + entry;
        const QString name = entry.isEmpty() ? top : top + QLatin1Char('/') + entry;
        const QByteArray zipName = name.toUtf8();
        const QFileInfo info(fullPath);
        if (info.isDir() && !info.isSymLink()) {
            // A folder with contents is skipped: its files come as entries of their own.
            if (QDir(fullPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                ok = zip_dir_add(archive, zipName.constData(), ZIP_FL_ENC_UTF_8) >= 0 && ok;
            }
        } else {
            zip_source_t* source = zip_source_file(archive, QFile::encodeName(fullPath).constData(), 0, -1);
            if (!source || zip_file_add(archive, zipName.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
                if (source) {
                    zip_source_free(source);
                }
                ok = false;
            }
        }
        if (progress) {
            progress(double(float(i + 1) / float(entries.size())));
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}
