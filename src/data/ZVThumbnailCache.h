#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

// Decoded frames of media files for the timeline's thumbnails, shared by every cell: one opened
// snapshot reader per file (kept for the next ask, a few files at a time) and the pictures made,
// at the size they are shown, kept up to a byte budget (the least recently used go first).
// Safe on any thread; asks for the same file take turns on its reader, in time order.
class ZVThumbnailCache {
public:
    static ZVThumbnailCache& sharedCache();

    ZVThumbnailCache() = default; // a private cache (tests)
    ~ZVThumbnailCache();
    ZVThumbnailCache(const ZVThumbnailCache&) = delete;
    ZVThumbnailCache& operator=(const ZVThumbnailCache&) = delete;

    // The picture of `path` at source time `timeUs`, `size` pixels; null when the file cannot be read.
    QImage frame(const QString& path, int64_t timeUs, QSize size);

    void setByteLimit(qint64 bytes);
    qint64 bytesHeld() const;
    // Pictures decoded (misses) and taken from the cache (hits) so far.
    qint64 decodes() const { return decodes_.load(); }
    qint64 hits() const { return hits_.load(); }
    // Pictures read from a file at an earlier time than the one read before (each sends its decoder
    // back to a key frame).
    qint64 backwardReads() const { return backwardReads_.load(); }
    // Forgets every picture and closes every reader.
    void clear();

private:
    struct Reader;
    std::shared_ptr<Reader> readerFor(const QString& path);
    QImage cached(const QString& key); // null when not kept
    void keep(const QString& key, const QImage& picture);

    mutable std::mutex mutex_;
    qint64 byteLimit_ = 96LL * 1024 * 1024;
    qint64 bytes_ = 0;
    // Most recently used first.
    std::list<std::pair<QString, QImage>> pictures_;
    QHash<QString, std::list<std::pair<QString, QImage>>::iterator> byKey_;
    std::list<std::shared_ptr<Reader>> readers_;
    std::atomic<qint64> decodes_{0};
    std::atomic<qint64> hits_{0};
    std::atomic<qint64> backwardReads_{0};
};
