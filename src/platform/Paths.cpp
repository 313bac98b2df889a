/*
 * Works out where the program's folders are, from environment variables with fallbacks, and does
 * the low-level file work on them: bounded reads, temporaries and atomic replacement. A write goes
 * to a temporary beside the target and is then renamed over it, so the old content stays until the
 * new is complete. Temporary names carry the process id, which lets removeStaleTemporaries tell
 * leftovers of ended processes from files still in use. Writes refuse paths that
 * isProtectedFromOverwrite reports, and failures are worded through words() and failureReason().
 */
#include "platform/Paths.h"

#include "platform/OwnFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace zv {

namespace {

// The path comes back whether or not the folder could be made; a failure shows when something is
// opened in it.
QString ensured(const QString& dir) {
    QDir().mkpath(dir);
    return dir;
}

// A variable set to nothing counts as unset, as the fallback is used for both.
QString envDir(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Reads a folder from ~/.config/user-dirs.dirs (XDG_VIDEOS_DIR="$HOME/Videos").
QString userDirsEntry(const QString& key) {
    QFile f(envDir("XDG_CONFIG_HOME", Paths::homeDirectory() + "/.config") + "/user-dirs.dirs");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream in(&f);
    // The key must be the first thing on the line after blanks, so lines commented out with # do
    // not match. The first matching line wins.
    const QRegularExpression re(QStringLiteral("^\\s*%1\\s*=\\s*\"(.*)\"\\s*$").arg(key));
    while (!in.atEnd()) {
        const auto m = re.match(in.readLine());
        if (m.hasMatch()) {
            QString v = m.captured(1);
            v.replace(QStringLiteral("$HOME"), Paths::homeDirectory());
            return v;
        }
    }
    return {};
}

// The environment comes first, then user-dirs.dirs, then a named folder in the home directory. The
// folder is not created.
QString userDir(const char* envName, const QString& key, const QString& fallbackName) {
    QString v = qEnvironmentVariable(envName);
    if (v.isEmpty()) {
        v = userDirsEntry(key);
    }
    // A user-dirs entry equal to $HOME means "disabled".
    if (v.isEmpty() || QDir(v) == QDir(Paths::homeDirectory())) {
        v = Paths::homeDirectory() + "/" + fallbackName;
    }
    return v;
}

} // namespace

namespace Paths {

QString homeDirectory() {
    return envDir("HOME", QDir::homePath());
}

QString cachesRoot() {
    return ensured(envDir("XDG_CACHE_HOME", homeDirectory() + "/.cache") + "/" + kAppIdentifier);
}

QString configRoot() {
    return ensured(envDir("XDG_CONFIG_HOME", homeDirectory() + "/.config") + "/" + kAppIdentifier);
}

QString moviesDirectory() {
    return userDir("XDG_VIDEOS_DIR", QStringLiteral("XDG_VIDEOS_DIR"), "Videos");
}

QString documentsDirectory() {
    return userDir("XDG_DOCUMENTS_DIR", QStringLiteral("XDG_DOCUMENTS_DIR"), "Documents");
}

QString temporaryDirectory() {
    return QDir::tempPath();
}

// Tries the environment variable, then folders around the executable, then the path set at build
// time or a plain relative "resources". The variable is taken as given, without a look at the
// disk.
QString resourcesRoot() {
    const QString env = qEnvironmentVariable("ZV_RESOURCES_DIR");
    if (!env.isEmpty()) {
        return env;
    }
    // applicationDirPath() needs an application object, so before one exists these candidates are
    // skipped and a later call may give another answer.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {exeDir + "/resources", exeDir + "/../resources", exeDir + "/../../resources",
                                         exeDir + "/../share/zvedit/resources"}) {
            // A folder counts only if it has a "strings" subfolder, so an unrelated "resources"
            // nearby is passed over.
            if (QFileInfo(candidate + "/strings").isDir()) {
                return QDir(candidate).canonicalPath();
            }
        }
    }
#ifdef ZV_SOURCE_RESOURCES
    return QStringLiteral(ZV_SOURCE_RESOURCES);
#else
    return QStringLiteral("resources");
#endif
}

QString resourcePath(const QString& relative) {
    return resourcesRoot() + "/" + relative;
}

// The shipped bundle wins over the one from the build tree. With neither present and no build path
// compiled in, the shipped path is returned though nothing is there.
QString materialsBundleRoot() {
    const QString env = qEnvironmentVariable("ZV_MATERIALS_BUNDLE");
    if (!env.isEmpty()) {
        return env;
    }
    const QString shipped = resourcePath(QStringLiteral("Materials.bundle"));
    if (QFileInfo(shipped).isDir()) {
        return shipped;
    }
#ifdef ZV_BUILD_MATERIALS_BUNDLE
    return QStringLiteral(ZV_BUILD_MATERIALS_BUNDLE);
#else
    return shipped;
#endif
}

} // namespace Paths

QString md5Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Compares cleaned text without asking the disk. The slash is added so that "/a/b" holds "/a/b/c"
// but not "/a/bc"; a root of "/" already ends in one.
bool isPathAtOrBelow(const QString& root, const QString& path) {
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    return !r.isEmpty() && (p == r || p.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/')));
}

// Gives an empty string for anything that does not end strictly below the root. With root "/a/b",
// "x/../../c" cleans to "/a/c" and is refused, and "x/.." is refused because it is the root
// itself.
QString pathBelow(const QString& root, const QString& relative) {
    if (root.isEmpty() || relative.startsWith(QLatin1Char('/'))) {
        return {};
    }
    const QString r = QDir::cleanPath(root);
    const QString full = QDir::cleanPath(r + QLatin1Char('/') + relative);
    return full != r && isPathAtOrBelow(r, full) ? full : QString();
}

// The path is hashed as spelled: "/a/b" and "/a//b" give different digests.
QString stablePathDigest(const QString& path) {
    return md5Hex(path.toUtf8());
}

namespace {

// isEditorTemporaryName spells both of these out again in its pattern; change them together, or
// leftovers are no longer recognised.
const QString kTemporaryPrefix = QStringLiteral(".zvedit-tmp-");
const QString kTemporarySuffix = QStringLiteral(".zvpart");

QString randomTag() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i) {
        // sizeof counts the closing zero, so 63 - 1 = 62, and bounded() gives an index from 0 to
        // 61.
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    }
    return tag;
}

// write() may take fewer bytes than offered, so this goes on from `done` until all are taken. One
// call offers at most 1 GiB. After a failure part of the data may already be in the file.
bool writeAll(int fd, const char* data, qint64 size, int* code) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(std::min<qint64>(size - done, 1 << 30)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *code = n < 0 ? errno : ENOSPC; // a write that takes nothing has no room
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

// Signal 0 delivers nothing and only checks that the process is there. The range test comes first
// because kill() takes zero and negative numbers as process groups, and a larger number would not
// fit pid_t.
bool isProcessRunning(qint64 pid) {
    // EPERM: it runs under another user.
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Builds a name such as ".zvedit-tmp-4321-aB3xYz-list.json.zvpart". It lies in the target's own
// folder because rename() cannot cross file systems. Nothing is created here, so callers must
// create it in a way that fails if the name is taken.
QString temporarySiblingPath(const QString& folder, const QString& name, const QString& extension) {
    // Short enough that the whole name stays within the file system's 255 bytes.
    QString shortName = name.left(80);
    // A slash would make the name reach into another folder.
    shortName.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString path = folder + QLatin1Char('/') + kTemporaryPrefix + QString::number(QCoreApplication::applicationPid()) +
                   QLatin1Char('-') + randomTag() + QLatin1Char('-') + shortName + kTemporarySuffix;
    if (!extension.isEmpty()) {
        // The extension goes last, so the file ends as its format expects. isEditorTemporaryName
        // accepts 1 to 8 letters or digits here; a temporary with another ending would not be
        // swept up.
        path += QLatin1Char('.') + extension;
    }
    return path;
}

QString temporaryPathFor(const QString& target, const QString& extension) {
    const QFileInfo info(target);
    return temporarySiblingPath(info.absolutePath(), info.fileName(), extension);
}

// The temporary is gone afterwards either way: renamed on success, removed on failure, so the
// caller must not use it again.
bool moveTemporaryIntoPlace(const QString& temporary, const QString& target, int* errorCode) {
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0) {
        return true;
    }
    // Saved first, since removing the temporary may change errno.
    const int code = errno;
    QFile::remove(temporary);
    if (errorCode) {
        *errorCode = code;
    }
    return false;
}

// `pid` is written only on a match. Its ten digits at most fit a qint64, and isProcessRunning
// turns down values too large for pid_t. Dots match line breaks too, because a file name may
// contain them.
bool isEditorTemporaryName(const QString& fileName, qint64* pid) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.zvedit-tmp-(\\d{1,10})-[A-Za-z0-9]{6}-.*\\.zvpart(\\.[A-Za-z0-9]{1,8})?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (m.hasMatch() && pid) {
        *pid = m.captured(1).toLongLong();
    }
    return m.hasMatch();
}

QString makeTemporarySiblingFolder(const QString& folder, const QString& name, QString* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = temporarySiblingPath(folder, name);
        // mkdir itself is the test for a free name, so no other process can take it between a
        // check and the creation. Mode 0700 keeps the folder to its owner.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            return path;
        }
        // Only a name already taken is worth another random tag; other errors would come back on
        // each try.
        if (errno != EEXIST) {
            if (error) {
                *error = words("WorkingFolderNotMade", "A working folder could not be made in %1: %2")
                             .arg(QDir::toNativeSeparators(folder), failureReason(errno));
            }
            return {};
        }
    }
    return {};
}

// An entry goes only if its name is ours, its process has ended and it is old enough: with
// staleAfterSecs 3600, one changed within the last hour stays. This process's own temporaries are
// spared since its id is running. The result counts what was really removed.
int removeStaleTemporaries(const QString& folder, qint64 staleAfterSecs) {
    int removed = 0;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-staleAfterSecs);
    const QDir dir(folder);
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        qint64 pid = 0;
        if (!isEditorTemporaryName(f.fileName(), &pid) || isProcessRunning(pid) || f.lastModified() > before) {
            continue;
        }
        // A link is removed as a link, never followed.
        const bool ok =
            f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath());
        removed += ok ? 1 : 0;
    }
    return removed;
}

// `data` is written only on success, so after a failure the caller's bytes are unchanged. A file
// of exactly maxBytes is still accepted.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* data, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (path.isEmpty()) {
        return fail(words("FileReasonNoName", "no file was named"));
    }
    // Non-blocking, so a FIFO with no writer cannot hold the caller; the type is checked on the
    // descriptor itself, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return fail(failureReason(errno));
    }
    // Closes the descriptor on each of the returns below.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return fail(failureReason(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return fail(words("FileReasonFolder", "it is a folder"));
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(words("FileReasonSpecial", "it is not a regular file (a device, a pipe or a socket)"));
    }
    // Turns a large file away before any memory is reserved for it.
    if (st.st_size > maxBytes) {
        return fail(words("FileReasonTooLarge", "it is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    // A file that grows while it is read is still held to the bound.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(failureReason(errno));
        }
        if (n == 0) {
            break;
        }
        // Checked before appending, so `bytes` does not grow past maxBytes.
        if (bytes.size() + n > maxBytes) {
            return fail(words("FileReasonTooLarge", "it is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
        }
        bytes.append(buffer, qsizetype(n));
    }
    *data = std::move(bytes);
    return true;
}

// Tries ".bad", then ".bad2", ".bad3" and so on. The isSymLink test also treats a link to nothing
// as a taken name. QFile::rename does not replace an existing file, so a name taken in between
// gives an empty result, not a lost copy.
QString keepDamagedFileAside(const QString& path) {
    QString bad = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(bad) || QFileInfo(bad).isSymLink(); ++n) {
        bad = path + QStringLiteral(".bad") + QString::number(n);
    }
    return QFile::rename(path, bad) ? bad : QString();
}

// Passes the whole array as a single piece, so both overloads share the steps below.
bool writeFileAtomically(const QString& path, const QByteArray& data, bool waitForDisk, QString* error,
                         int* errorCode) {
    return writeFileAtomically(
        path, [&data](const PieceWriter& write) { return write(data.constData(), data.size()); }, waitForDisk, error,
        errorCode);
}

// Until the rename the target is untouched, so a failure at any earlier step leaves the old file
// as it was. `produce` may call the writer many times and returns false to give up.
bool writeFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce,
                         bool waitForDisk, QString* error, int* errorCode) {
    // What an empty path reports; each later failure sets its own code before calling fail().
    int lastCode = EINVAL;
    const auto fail = [&path, error, errorCode, &lastCode](const QString& why) {
        if (error) {
            *error = words("FileNotWritten", "%1 could not be written: %2").arg(QDir::toNativeSeparators(path), why);
        }
        if (errorCode) {
            *errorCode = lastCode;
        }
        return false;
    };
    if (path.isEmpty()) {
        return fail(words("FileReasonNoName", "no file was named"));
    }
    QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo link(target);
    // A link to nothing is not followed: `target` stays the link itself, and the rename then
    // replaces it.
    if (link.isSymLink() && link.exists()) {
        target = link.canonicalFilePath(); // write through the link, which stays
    }
    // Protection goes by name without resolving links, so the name given and the file behind it
    // are both asked about.
    if (isProtectedFromOverwrite(path) || isProtectedFromOverwrite(target)) {
        lastCode = EPERM;
        return fail(
            words("FileReasonProtected", "the file there could not be read, so it is kept as it is and not replaced"));
    }
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        lastCode = ENOENT;
        return fail(
            words("FileReasonFolderNotMade", "the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    }
    const QByteArray targetName = QFile::encodeName(target);
    // Kept for its permissions. When nothing is there yet, the new file has mode 0666 less the
    // umask.
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        lastCode = EISDIR;
        return fail(words("FileReasonNotRegular", "it is not a regular file"));
    }
    int fd = -1;
    QByteArray temporaryName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryName = QFile::encodeName(temporarySiblingPath(folder, info.fileName()));
        // O_EXCL makes open fail if the name exists, so no other file is opened or emptied. Only
        // that clash is tried again, up to 100 times.
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        lastCode = errno;
        return fail(failureReason(lastCode));
    }
    int code = 0;
    qint64 total = 0;
    bool wrote = true;
    // `wrote` stays false once a piece has failed, so later pieces are refused and the result is
    // still a failure even if `produce` ignores the answer. `total` counts the accepted bytes for
    // the size check below.
    const PieceWriter write = [&](const char* piece, qint64 size) {
        wrote = wrote && size >= 0 && writeAll(fd, piece, size, &code);
        total += wrote ? size : 0;
        return wrote;
    };
    bool ok = produce(write) && wrote;
    // No system call failed, so there is no errno to report, and a code of 0 would read as
    // success.
    if (!ok && code == 0) {
        code = ECANCELED; // the content's maker gave up
    }
    // Done before the rename, so the new content does not appear under its name with other
    // permissions.
    if (ok && exists) {
        ::fchmod(fd, old.st_mode & 07777); // the file keeps its permissions; a failure here loses no data
    }
    struct stat written {};
    if (ok && ::fstat(fd, &written) != 0) {
        code = errno;
        ok = false;
    } else if (ok && written.st_size != total) {
        // The file holds fewer or more bytes than were accepted, so it must not replace the old
        // one.
        code = EIO;
        ok = false;
    }
    // The content has to reach the disk before the rename does; otherwise a power cut could leave
    // the name on an incomplete file.
    if (ok && waitForDisk && ::fsync(fd) != 0) {
        code = errno;
        ok = false;
    }
    // Delayed allocation may report a full disk only here.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    // The one step that changes the target: whoever opens the name gets the old file or the new
    // one, not a mixture.
    if (ok && ::rename(temporaryName.constData(), targetName.constData()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporaryName.constData());
        lastCode = code;
        return fail(failureReason(code));
    }
    if (waitForDisk) {
        // The rename itself reaches the disk with its folder.
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // If the folder cannot be opened the write still counts as done, since the new file is
        // already in place.
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    if (error) {
        error->clear();
    }
    if (errorCode) {
        *errorCode = 0;
    }
    return true;
}

} // namespace zv
