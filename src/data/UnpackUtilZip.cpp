// Writing a folder into a zip file; unpacking lives in UnpackUtil.cpp.
#include "data/UnpackUtil.h"

#include "data/ZVProjectManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

using ZipHolder = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// libzip writes into a temporary file beside the target and renames it only in zip_close, so a
// discarded archive leaves nothing and an older file at the path stays as it was.
ZipHolder openZip(const QString& zipPath) {
    int error = 0;
    return ZipHolder(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error),
                     &zip_discard);
}

// Every path below `directory`, sorted so a folder comes before what it holds on every run.
// Links are left out: the folder is ours, and a link in it would pack whatever it points at.
QStringList entriesBelow(const QString& directory) {
    QStringList entries;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink()) {
            entries << path;
        }
    }
    entries.sort();
    return entries;
}

bool isFolderWithContents(const QString& path) {
    return QFileInfo(path).isDir() && !QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Adds one file or empty folder as `name`; the index of the entry, or -1.
zip_int64_t addEntry(zip_t* archive, const QString& path, const QByteArray& name) {
    if (QFileInfo(path).isDir()) {
        return zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
    }
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
    if (!source) {
        return -1;
    }
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
    }
    return index;
}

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
    ZipHolder archive = openZip(zipPath);
    if (!archive) {
        return false;
    }
    for (const QString& path : entriesBelow(directory)) {
        const QFileInfo info(path);
        const zip_int64_t index = addEntry(archive.get(), path, (entryPrefix + root.relativeFilePath(path)).toUtf8());
        if (index < 0) {
            return false;
        }
        // Pictures, video and sound are compressed already: storing them is as small and much faster.
        const bool media = !info.isDir() &&
                           info.suffix().compare(QStringLiteral("zvp"), Qt::CaseInsensitive) != 0 &&
                           info.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) != 0;
        if (media) {
            zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
    }
    ZipCallbacks callbacks{&progressBlock, &isCancelled};
    zip_register_progress_callback_with_state(archive.get(), 0.001, &reportProgress, nullptr, &callbacks);
    zip_register_cancel_callback_with_state(archive.get(), &askCancel, nullptr, &callbacks);
    if (zip_close(archive.get()) != 0) {
        return false; // the holder discards the archive together with libzip's temporary file
    }
    archive.release();
    return true;
}

bool UnpackUtil::createZipFileWithDirectory(const QString& folder, const std::function<void(double)>& progress) {
    const QString root = QDir::cleanPath(folder);
    const QString zipPath = root + QStringLiteral(".zip");
    if (!QFileInfo(root).isDir()) {
        return false;
    }
    ZipHolder archive = openZip(zipPath);
    if (!archive) {
        return false;
    }
    const QString top = QFileInfo(root).fileName();
    QStringList entries = entriesBelow(root);
    if (entries.isEmpty()) {
        entries << root; // the empty folder itself
    }
    const QDir base(root);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (ZVProjectManager::sharedManager().isCancelArchive()) {
            return false;
        }
        const QString relative = entries[i] == root ? QString() : base.relativeFilePath(entries[i]);
        const QString name = relative.isEmpty() ? top + QLatin1Char('/') : top + QLatin1Char('/') + relative;
        // A folder with contents gets no entry of its own (its files carry its name), but counts.
        if (!isFolderWithContents(entries[i]) && addEntry(archive.get(), entries[i], name.toUtf8()) < 0) {
            return false;
        }
        if (progress) {
            progress(double(float(i + 1) / float(entries.size())));
        }
    }
    if (zip_close(archive.get()) != 0) {
        return false;
    }
    archive.release();
    return true;
}
