#include "data/UnpackUtil.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <memory>

bool UnpackUtil::isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':'))) {
        return false;
    }
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QStringLiteral("..")) {
            return false;
        }
    }
    return true;
}

bool UnpackUtil::unzipFileAtPath(const QString& zipPath, const QString& destination) {
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error), &zip_discard);
    if (!archive || !QDir().mkpath(destination)) {
        return false;
    }
    const QString root = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Every name is checked before anything is written, so a hostile package leaves nothing behind.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        zip_uint8_t os = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), zip_uint64_t(i), 0, &os, &attributes);
        const bool isLink = os == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
        if (!isSafeEntryName(name) || isLink || !(target == root || target.startsWith(root + QLatin1Char('/')))) {
            return false;
        }
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target)) {
                return false;
            }
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0) {
            return false;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0),
                                                                &zip_fclose);
        if (!file) {
            return false;
        }
        QByteArray data;
        char buffer[64 * 1024];
        zip_int64_t n = 0;
        while ((n = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
            data.append(buffer, qsizetype(n));
        }
        if (n < 0 || !zv::writeFileAtomically(target, data)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> UnpackUtil::unpackPackage(const QString& zipPath) {
    const QString folder = QFileInfo(zipPath).absolutePath();
    const bool ownFolder = zipPath.contains(QStringLiteral("/transition"), Qt::CaseInsensitive) ||
                           zipPath.contains(QStringLiteral("/effect"), Qt::CaseInsensitive) ||
                           zipPath.contains(QStringLiteral("/mediaAnimate"), Qt::CaseInsensitive);
    const QString destination = ownFolder ? folder : QFileInfo(folder).absolutePath();
    if (!unzipFileAtPath(zipPath, destination)) {
        return std::nullopt;
    }
    return zipPath;
}
