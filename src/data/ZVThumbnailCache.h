#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// Decoded frames of media files for the timeline's thumbnails, shared by every cell: one opened
// snapshot reader per file (kept for the next ask, a few files at a time) and the pictures made,
// at the size they are shown, kept up to a byte budget (the least recently used go first).
//
// Asks are served by a few workers of the editor's pool, one decode per file at a time. An ask may
// take a quick picture first: the key frame at or before its time, one picture decoded instead of
// every picture from that key frame on (seconds of a long-GOP 1080p source). Every quick picture is
// made before any exact one; then the exact pictures follow, those ranked first before the others,
// and for each file the one nearest ahead of where its decoder stands, so that a screen of cells
// decodes forward through the file once. An ask no longer wanted is dropped before its decode.
// Safe on any thread.
class ZVThumbnailCache {
public:
    static ZVThumbnailCache& sharedCache();

    ZVThumbnailCache() = default; // a private cache (tests)
    ~ZVThumbnailCache();          // drops what waits and waits for the decodes running
    ZVThumbnailCache(const ZVThumbnailCache&) = delete;
    ZVThumbnailCache& operator=(const ZVThumbnailCache&) = delete;

    enum class Stage {
        Quick,   // the key frame's picture; the exact one follows
        Exact,   // the picture at the time asked (the last call)
        Dropped, // no longer wanted (the last call)
        Failed,  // the file cannot be read (the last call)
    };
    struct Request {
        QString path;
        int64_t timeUs = 0; // source time
        QSize size;         // pixels
        bool quickFirst = false;
        int rank = 0; // among exact pictures, lower first
        // Asked on a worker right before the ask's decode; false drops it. Null: always wanted.
        std::function<bool()> wanted;
        // Called once per stage, on a worker (or at once on the caller's thread when the picture is
        // kept): Quick at most once, then one of the last three.
        std::function<void(const QImage&, Stage)> deliver;
    };
    void request(Request ask);

    // The picture of `path` at source time `timeUs`, `size` pixels, waiting for it; null when the file
    // cannot be read. Not for the editor's pool threads (the workers run there).
    QImage frame(const QString& path, int64_t timeUs, QSize size);

    void setByteLimit(qint64 bytes);
    qint64 bytesHeld() const;
    // Exact pictures decoded (misses), key-frame pictures made (the asks of one key frame's stretch share its
    // decode), and pictures taken from the cache (hits).
    qint64 decodes() const { return decodes_.load(); }
    qint64 quickDecodes() const { return quickDecodes_.load(); }
    qint64 hits() const { return hits_.load(); }
    // Exact pictures read from a file at an earlier time than the one read before (each sends its
    // decoder back to a key frame).
    qint64 backwardReads() const { return backwardReads_.load(); }
    // While held, asks wait and no decode starts (tests queue a screen of asks before the first is served).
    void setHeld(bool held);
    // Forgets every picture and closes the readers no ask is using.
    void clear();
    // Readers kept now (each holds a decoder and its pictures). Once no ask has come for
    // `readerRestMs` (5 s; tests set less), the readers close: an editor at rest keeps no decoder
    // for the thumbnails it has made. Needs the main loop.
    int openReaders() const;
    void setReaderRestMs(int ms);

private:
    struct Reader;
    struct Ask;
    using Pictures = std::list<std::pair<QString, QImage>>;

    void work();
    // The next ask to serve and its reader (marked busy), or none; asks no longer wanted go to `dropped`.
    std::shared_ptr<Ask> pickLocked(std::shared_ptr<Reader>& reader, std::vector<std::shared_ptr<Ask>>& dropped);
    void serve(const std::shared_ptr<Reader>& reader, const std::shared_ptr<Ask>& ask);
    QImage decode(Reader& reader, int mode, const Ask& ask);
    std::shared_ptr<Reader> readerForLocked(const QString& path);
    void closeIdleReadersLocked(std::vector<std::shared_ptr<Reader>>& closing);
    // Called by the last worker to end: closes the readers once no ask came for the rest time.
    void closeReadersAtRestLocked();
    // Moves the readers nobody uses or waits for out of the cache; they close when the caller
    // lets go of the list, outside the lock.
    std::vector<std::shared_ptr<Reader>> takeIdleReadersLocked();
    QImage cached(const QString& key); // null when not kept
    void keep(const QString& key, const QImage& picture);
    void trimLocked();

    // Pictures and readers.
    mutable std::mutex mutex_;
    qint64 byteLimit_ = 96LL * 1024 * 1024;
    qint64 bytes_ = 0;
    Pictures pictures_; // most recently used first
    QHash<QString, Pictures::iterator> byKey_;
    std::list<std::shared_ptr<Reader>> readers_; // most recently used first
    int workers_ = 0;
    int readerRestMs_ = 5000;
    quint64 restGeneration_ = 0; // moved by every worker that ends: a rest check of an older one is void
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // rest checks outliving a private cache see it gone
    bool closing_ = false;
    bool held_ = false;
    std::condition_variable workersDone_;

    std::atomic<qint64> decodes_{0};
    std::atomic<qint64> quickDecodes_{0};
    std::atomic<qint64> hits_{0};
    std::atomic<qint64> backwardReads_{0};
};
