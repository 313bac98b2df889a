#include "data/UnpackUtil.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// Whether any folder from below `root` down to `path`'s parent is a symbolic link (or not a folder):
// writing there could land outside root.
bool passesThroughLink(const QString& root, const QString& path) {
    const QStringList parts = path.mid(root.size() + 1).split(QLatin1Char('/'));
    QString at = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += QLatin1Char('/') + parts[i];
        struct stat st {};
        if (lstat(QFile::encodeName(at).constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            return true;
        }
    }
    return false;
}

// Streams one entry into a fresh file beside its target and renames it into place: a link
// already standing at the target's name is replaced, never followed. The fresh file bears the
// editor's temporary name, with this process in it, so that a start after a kill removes it.
// False when the entry grows past `budget` bytes (which is then reduced by what was written).
bool streamEntry(zip_file_t* entry, const QString& target, quint64& budget) {
    int fd = -1;
    QByteArray partialName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partialName = QFile::encodeName(zv::temporaryPathFor(target));
        fd = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    while (ok && (n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
        if (quint64(n) > budget) {
            ok = false;
            break;
        }
        budget -= quint64(n);
        for (zip_int64_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ok = ok && n == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(partialName.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(partialName.constData());
    }
    return ok;
}

} // namespace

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
    if (count < 0 || count > kMaxEntries) {
        return false; // checking and writing each of a flood of entries would take minutes
    }
    // Every name and size is checked before anything is written, so a hostile package leaves nothing behind.
    quint64 declared = 0;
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
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            return false;
        }
        const quint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        if (st.size > kMaxUnpackedBytes - declared || st.size / std::max<quint64>(packed, 1) > kMaxRatio) {
            return false;
        }
        declared += st.size;
    }
    // The headers' sizes may lie: the bytes really written are held to the same total.
    quint64 budget = declared;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (target == root) {
            continue;
        }
        const QString folder = name.endsWith(QLatin1Char('/')) ? target : QFileInfo(target).absolutePath();
        if (passesThroughLink(root, folder + QStringLiteral("/x")) || !QDir().mkpath(folder) ||
            passesThroughLink(root, folder + QStringLiteral("/x"))) {
            return false;
        }
        if (name.endsWith(QLatin1Char('/'))) {
            continue;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0),
                                                                &zip_fclose);
        if (!file || !streamEntry(file.get(), target, budget)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> UnpackUtil::unpackPackage(const QString& zipPath) {
    // Packages live in <kind>/<item>/<file>.zip; the kind folder is compared as a whole name.
    const QString folder = QFileInfo(zipPath).absolutePath();
    const QString kind = QFileInfo(folder).absoluteDir().dirName();
    bool ownFolder = false;
    for (const char* k : {"transition", "effect", "mediaAnimate"}) {
        ownFolder = ownFolder || kind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    const QString destination = ownFolder ? folder : QFileInfo(folder).absolutePath();
    if (!unzipFileAtPath(zipPath, destination)) {
        return std::nullopt;
    }
    return zipPath;
}
