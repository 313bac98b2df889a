// Shared set-up of the project-file suites: a private cache/config/videos tree per executable and
// small builders of timeline rows and clips.
#pragma once

#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <QThread>

#include <signal.h>
#include <sys/resource.h>

#include <memory>

namespace projtest {

// The process's private folders; made before anything touches the shared cache or defaults.
class PrivateTree : public ::testing::Environment {
public:
    static zvtest::TempDir& root() {
        static zvtest::TempDir dir;
        return dir;
    }
    void SetUp() override {
        const std::string base = root().path();
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(base + "/cache"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
        qputenv("XDG_VIDEOS_DIR", QByteArray::fromStdString(base + "/videos"));
        QDir().mkpath(QString::fromStdString(base + "/videos"));
    }
};

inline QString rootPath() {
    return QString::fromStdString(PrivateTree::root().path());
}

inline QString net() {
    return ZVFileManager::sharedManager().netMaterialPath();
}

// Every file below a folder with its size and time, for "nothing was written" checks.
inline QStringList filesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A clip as the library makes it: probed, then given a fresh medium.
inline ZVTrackMaterialModelPtr clip(const QString& path, quint64 kind, double start, double left, double right,
                                    bool online = false) {
    ZVTrackMaterialModelPtr c =
        online ? VEMediaHelper::getNetworkMediaInfo(path) : VEMediaHelper::getLocalMediaInfo(path);
    c->setMaterialType(kind);
    c->setMedia(std::make_shared<VEMedia>());
    c->media()->setFilePath(path);
    c->setMediaOriginTime(start);
    c->setMediaTotalTime(right > 0 ? right : 1);
    c->setMediaLeftTime(left);
    c->setMediaRightTime(right);
    return c;
}

inline std::vector<ZVTrackCategoryModel> rows(std::initializer_list<quint64> kinds) {
    std::vector<ZVTrackCategoryModel> out;
    for (quint64 k : kinds) {
        out.emplace_back(k);
    }
    return out;
}

inline std::vector<quint64> kindsOf(const std::vector<ZVTrackCategoryModel>& rows) {
    std::vector<quint64> out;
    for (const auto& r : rows) {
        out.push_back(r.trackType());
    }
    return out;
}

using FileSizeLimit = zvtest::FileSizeLimit;

// Time-stamped names have whole seconds.
inline void waitForNextSecond() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now) {
        QThread::msleep(20);
    }
}

} // namespace projtest
