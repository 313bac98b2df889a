#include "platform/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>

namespace zv {

namespace {

QString ensured(const QString& dir) {
    QDir().mkpath(dir);
    return dir;
}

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

QString resourcesRoot() {
    const QString env = qEnvironmentVariable("ZV_RESOURCES_DIR");
    if (!env.isEmpty()) {
        return env;
    }
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {exeDir + "/resources", exeDir + "/../resources", exeDir + "/../../resources",
                                         exeDir + "/../share/zvedit/resources"}) {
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

bool isPathAtOrBelow(const QString& root, const QString& path) {
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    return !r.isEmpty() && (p == r || p.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/')));
}

QString pathBelow(const QString& root, const QString& relative) {
    if (root.isEmpty() || relative.startsWith(QLatin1Char('/'))) {
        return {};
    }
    const QString r = QDir::cleanPath(root);
    const QString full = QDir::cleanPath(r + QLatin1Char('/') + relative);
    return full != r && isPathAtOrBelow(r, full) ? full : QString();
}

QString stablePathDigest(const QString& path) {
    return md5Hex(path.toUtf8());
}

bool writeFileAtomically(const QString& path, const QByteArray& data, bool waitForDisk) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    if (!waitForDisk) {
        // QSaveFile always syncs before its rename: the same steps without the sync.
        QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                 QStringLiteral(".XXXXXX"));
        if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush()) {
            return false;
        }
        temporary.close();
        if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) !=
            0) {
            return false; // the temporary file removes itself
        }
        temporary.setAutoRemove(false);
        return true;
    }
    // QSaveFile writes a temporary file beside the target and renames it on commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace zv
