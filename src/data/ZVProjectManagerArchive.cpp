// Packing the project and copies of its local media into one zip file.
#include "data/UnpackUtil.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "data/ZVWriteFailure.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kMaterialFolder = QStringLiteral("Material");

// The first and the last part of a file name split at "." (both the whole name without a ".").
std::pair<QString, QString> nameParts(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    return {name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), -1)};
}

// The archive's form of online music: the catalogue address's digest under "*Music", which the
// reader finds or downloads again. Empty when the catalogue no longer knows the music.
QString onlineMusicPath(const ZVFileManager& files, const QString& filePath) {
    QString address = files.findMuiscPackagePath(filePath);
    if (address.isEmpty()) {
        address = files.findFilePackagePath(filePath, false);
    }
    if (address.isEmpty()) {
        return {};
    }
    const QString lastComponent = address.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
    if (!lastComponent.contains(QLatin1Char('.'))) {
        return {};
    }
    return QStringLiteral("*Music/") + ZVFileManager::musicCacheKeyForAddress(address) + QLatin1Char('.') +
           lastComponent.section(QLatin1Char('.'), -1);
}

// Copies a file into the material folder once; true when the copy is there afterwards.
bool copyOnce(const QString& source, const QString& target) {
    return QFileInfo::exists(target) || QFile::copy(source, target);
}

} // namespace

QString ZVProjectManager::archiveCopyName(const QString& filePath) {
    const auto [first, last] = nameParts(filePath);
    return first + QLatin1Char('_') + zv::stablePathDigest(filePath) + QLatin1Char('.') + last;
}

QString ZVProjectManager::archiveCoverName(const QString& filePath) {
    // The writer stores every "jpeg" of a cover path as "jpg"; the copy's name must survive that.
    QString name =
        nameParts(filePath).first + QLatin1Char('_') + zv::stablePathDigest(filePath) + QStringLiteral(".png");
    return name.replace(QStringLiteral("jpeg"), QStringLiteral("jpg"));
}

void ZVProjectManager::setArchiveZipFile(const QString& path) {
    archiveZipFile_ = path;
    const QFileInfo info(path);
    const QString base = info.fileName().contains(QLatin1Char('.'))
                             ? info.fileName().left(info.fileName().lastIndexOf(QLatin1Char('.')))
                             : info.fileName();
    archiveDocFile_ = info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".zvp");
    // The work folder is made fresh by each run; a folder of the archive's name beside the zip is
    // the user's and is never touched.
    archiveDirectory_.clear();
}

ZVArchiveResult ZVProjectManager::archiveDocToZipFile(const QString& /*zipPath*/,
                                                      const std::vector<ZVTrackCategoryModel>& categoryArray,
                                                      const ZVMaterialArrayDic& materialViewDic,
                                                      const ZVProgressBlock& progressBlock) {
    ZVArchiveResult result;
    const QString zipFile = archiveZipFile_;
    const QString name = QFileInfo(archiveDocFile_).completeBaseName();
    if (zipFile.isEmpty() || name.isEmpty()) {
        result.error = localizedString(QStringLiteral("ArchiveNoFile"));
        return result;
    }
    const QString zipFolder = QFileInfo(zipFile).absolutePath();
    // Named so that a start after a crash finds and removes it; removed here on every way out.
    noteWorkFolder(zipFolder);
    QString why;
    const QString work = zv::makeTemporarySiblingFolder(zipFolder, name, &why);
    if (work.isEmpty()) {
        result.error = localizedString(QStringLiteral("ArchiveFolderNotWritable")).arg(zipFolder);
        return result;
    }
    const auto removeWork = qScopeGuard([work] { QDir(work).removeRecursively(); });
    archiveDirectory_ = work + QLatin1Char('/') + name;
    const QString materialFolder = archiveDirectory_ + QLatin1Char('/') + kMaterialFolder;
    if (!QDir().mkpath(materialFolder)) {
        result.error = localizedString(QStringLiteral("ArchiveFolderNotWritable")).arg(zipFolder);
        return result;
    }

    materialCount_.store(0);
    progressCount_.store(0);
    for (size_t i = 0; i < categoryArray.size(); ++i) {
        materialCount_ += qint64(materialViewDic.value(QString::number(qint64(i))).size());
    }

    // Each clip is written through a copy that names the archive's files, so the writer's rules
    // stay the one place that turns a clip into a material record.
    const ZVFileManager& files = ZVFileManager::sharedManager();
    const QString& net = files.netMaterialPath();
    ZVMaterialArrayDic archived;
    {
        for (size_t i = 0; i < categoryArray.size(); ++i) {
            const QString key = QString::number(qint64(i));
            const auto row = materialViewDic.constFind(key);
            if (row == materialViewDic.cend()) {
                continue;
            }
            std::vector<ZVTrackMaterialModelPtr>& cells = archived[key];
            for (const ZVTrackMaterialModelPtr& clip : *row) {
                if (isCancelArchive_.load()) {
                    result.status = ZVArchiveResult::Cancelled;
                    return result;
                }
                if (!clip) {
                    continue;
                }
                ZVTrackMaterialModelPtr copy = clip->copyKeepingSound();
                // Deep copies only: once cancelled, the sheet closes and the timeline may change
                // while the rest of this run still writes.
                if (clip->transitionModel()) {
                    copy->setTransitionModel(clip->transitionModel()->copyKeepingSound());
                }
                const QString path = clip->filePath();
                if (!path.isEmpty() && !path.contains(net)) {
                    const QString media = archiveCopyName(path);
                    if (!QFileInfo(path).isFile()) {
                        if (!result.missingFiles.contains(path)) {
                            result.missingFiles << path;
                        }
                    } else if (!copyOnce(path, materialFolder + QLatin1Char('/') + media)) {
                        result.error = localizedString(QStringLiteral("ArchiveCopyFailed")).arg(path);
                        return result;
                    }
                    copy->setFilePath(QStringLiteral("?") + kMaterialFolder + QLatin1Char('/') + media);
                    if (!clip->cover().isEmpty()) {
                        // A missing thumbnail is remade when the archive is opened: not worth a failure.
                        // A PNG medium's cover name is its own copy's name: the picture serves as both.
                        const QString cover = archiveCoverName(path);
                        if (cover != media && QFileInfo(clip->cover()).isFile()) {
                            copyOnce(clip->cover(), materialFolder + QLatin1Char('/') + cover);
                        }
                        copy->setCover(QStringLiteral("?") + kMaterialFolder + QLatin1Char('/') + cover);
                    }
                } else if (path.contains(QStringLiteral("/cloud_music/"), Qt::CaseInsensitive)) {
                    const QString music = onlineMusicPath(files, path);
                    if (!music.isEmpty()) {
                        copy->setFilePath(music);
                        copy->setCover(QStringLiteral("|Images/imgMusic.png"));
                    }
                }
                cells.push_back(std::move(copy));
                const qint64 done = ++progressCount_;
                if (progressBlock && materialCount_.load() > 0) {
                    progressBlock(double(done) / double(materialCount_.load()) * 0.5);
                }
            }
        }
    }

    ZVProjectModel root = projectModelWithArray(categoryArray, archived);
    root.TimeZoom = 360;
    progressCount_.store(materialCount_.load());
    const std::string text = root.toJsonText();
    const QString docFile = archiveDirectory_ + QLatin1Char('/') + name + QStringLiteral(".zvp");
    const std::string refusal = ZVProjectModel::writeRefusal(root, text.size());
    if (!refusal.empty()) {
        result.error = localizedString(QStringLiteral("ArchiveProjectNotWritten")) + QStringLiteral(" ") +
                       localizedString(QStringLiteral("SaveReasonUnreadable")).arg(QString::fromStdString(refusal));
        return result;
    }
    if (!zv::writeFileAtomically(docFile, QByteArray(text.data(), qsizetype(text.size())), true, &why)) {
        result.error = localizedString(QStringLiteral("ArchiveProjectNotWritten"));
        return result;
    }

    // Zipped under a temporary name and renamed when whole: a cut-off run leaves no broken
    // archive at the chosen name, and an older archive there stays until the new one replaces it.
    const QString partial = zv::temporarySiblingPath(zipFolder, QFileInfo(zipFile).fileName());
    const auto removePartial = qScopeGuard([partial] { QFile::remove(partial); });
    const bool zipped = UnpackUtil::createZipFileWithDirectory(
        archiveDirectory_, partial, name + QLatin1Char('/'),
        [&progressBlock](double f) {
            if (progressBlock) {
                progressBlock(f * 0.5 + 0.5);
            }
        },
        [this] { return isCancelArchive_.load(); });
    if (isCancelArchive_.load()) {
        result.status = ZVArchiveResult::Cancelled; // the partial file goes with the guard
        return result;
    }
    int code = 0;
    if (zipped && !zv::moveTemporaryIntoPlace(partial, zipFile, &code)) {
        result.error = localizedString(QStringLiteral("ArchiveNotWrittenBecause"))
                           .arg(QDir::toNativeSeparators(zipFile), writeFailureReason(code));
        return result;
    }
    if (!zipped) {
        result.error = localizedString(QStringLiteral("ArchiveNotWritten")).arg(QDir::toNativeSeparators(zipFile));
        return result;
    }
    result.status = ZVArchiveResult::Archived;
    setIsProjectChanged(false);
    return result;
}
