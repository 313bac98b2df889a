// Writing a folder into a zip file.
#include "data/UnpackUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

struct ZipCallbacks {
    const std::function<void(double)>* progress = nullptr;
    const std::function<bool()>* cancelled = nullptr;
};

void reportProgress(zip_t*, double fraction, void* state) {
    const auto* callbacks = static_cast<const ZipCallbacks*>(state);
    if (*callbacks->progress) {
        (*callbacks->progress)(fraction);
    }
}

int askCancel(zip_t*, void* state) {
    const auto* callbacks = static_cast<const ZipCallbacks*>(state);
    return (*callbacks->cancelled && (*callbacks->cancelled)()) ? 1 : 0;
}

} // namespace

bool UnpackUtil::createZipFileWithDirectory(const QString& directory, const QString& zipPath,
                                            const QString& entryPrefix,
                                            const std::function<void(double)>& progressBlock,
                                            const std::function<bool()>& isCancelled) {
    const QDir root(directory);
    if (!root.exists() || zipPath.isEmpty() || (isCancelled && isCancelled())) {
        return false;
    }
    int error = 0;
    // libzip writes into a temporary file beside the target and renames it only in zip_close, so a
    // discarded archive leaves nothing and an older file at the path stays as it was.
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, &zip_discard);

    QStringList entries;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << it.next();
    }
    entries.sort(); // a folder before what it holds, and the same order on every run
    for (const QString& path : entries) {
        const QFileInfo info(path);
        const QByteArray name = (entryPrefix + root.relativeFilePath(path)).toUtf8();
        if (info.isSymLink()) {
            continue; // the folder is ours; a link in it would pack whatever it points at
        }
        if (info.isDir()) {
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                return false;
            }
            continue;
        }
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            return false;
        }
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // Pictures, video and sound are compressed already: storing them is as small and much faster.
        const bool media = info.suffix().compare(QStringLiteral("zvp"), Qt::CaseInsensitive) != 0 &&
                           info.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) != 0;
        zip_set_file_compression(archive, zip_uint64_t(index), media ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }

    ZipCallbacks callbacks{&progressBlock, &isCancelled};
    zip_register_progress_callback_with_state(archive, 0.001, &reportProgress, nullptr, &callbacks);
    zip_register_cancel_callback_with_state(archive, &askCancel, nullptr, &callbacks);
    if (zip_close(archive) != 0) {
        return false; // the guard discards the archive together with libzip's temporary file
    }
    guard.release();
    return true;
}
