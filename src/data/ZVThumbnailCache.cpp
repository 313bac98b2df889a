#include "data/ZVThumbnailCache.h"

#include "rdve.h"

#include <condition_variable>
#include <set>
#include <vector>

namespace {
// Readers kept open: each holds a decoder, and a screen of thumbnails shows a few files.
constexpr size_t kOpenReaders = 8;
} // namespace

struct ZVThumbnailCache::Reader {
    explicit Reader(QString p) : path(std::move(p)) {}
    ~Reader() {
        if (handle) {
            rdVEMediaSnapshotClose(handle);
        }
    }
    // The time asked for next: the nearest waiting at or after the last one read, so that the
    // decoder goes on forward; the earliest when none lies ahead. Called with `mutex` held.
    int64_t nextTime() const {
        const auto ahead = waiting.lower_bound(position);
        return ahead != waiting.end() ? *ahead : *waiting.begin();
    }

    const QString path;
    // One decode at a time on a reader. Asks that wait take their turn in time order: the cells of
    // a screen ask together, and served as they came each one sent the decoder back to a key frame.
    std::mutex mutex;
    std::condition_variable turn;
    bool busy = false;
    int64_t position = INT64_MIN; // source time of the last picture read
    std::multiset<int64_t> waiting;
    // Used only by the ask whose turn it is.
    RDVE_SNAPSHOT handle = nullptr;
    bool opened = false;
};

namespace {
// Holds a reader's turn from its start to the end of the scope.
class ReaderTurn {
public:
    ReaderTurn(std::mutex& mutex, std::condition_variable& turn, bool& busy)
        : mutex_(mutex), turn_(turn), busy_(busy) {}
    ~ReaderTurn() {
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        turn_.notify_all();
    }
    ReaderTurn(const ReaderTurn&) = delete;
    ReaderTurn& operator=(const ReaderTurn&) = delete;

private:
    std::mutex& mutex_;
    std::condition_variable& turn_;
    bool& busy_;
};
} // namespace

ZVThumbnailCache& ZVThumbnailCache::sharedCache() {
    // Never destroyed: readers must not be closed after the engine has gone at exit.
    static ZVThumbnailCache* const cache = new ZVThumbnailCache;
    return *cache;
}

ZVThumbnailCache::~ZVThumbnailCache() {
    clear();
}

void ZVThumbnailCache::setByteLimit(qint64 bytes) {
    std::lock_guard lock(mutex_);
    byteLimit_ = std::max<qint64>(0, bytes);
    keep(QString(), QImage()); // trims
}

qint64 ZVThumbnailCache::bytesHeld() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void ZVThumbnailCache::clear() {
    std::list<std::shared_ptr<Reader>> readers;
    {
        std::lock_guard lock(mutex_);
        pictures_.clear();
        byKey_.clear();
        bytes_ = 0;
        readers.swap(readers_);
    }
    // Readers close when their last user lets go, outside the lock.
}

std::shared_ptr<ZVThumbnailCache::Reader> ZVThumbnailCache::readerFor(const QString& path) {
    std::lock_guard lock(mutex_);
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
        if ((*it)->path == path) {
            readers_.splice(readers_.begin(), readers_, it);
            return readers_.front();
        }
    }
    readers_.push_front(std::make_shared<Reader>(path));
    while (readers_.size() > kOpenReaders) {
        readers_.pop_back(); // closes when a decode still using it ends
    }
    return readers_.front();
}

// Called with mutex_ held.
void ZVThumbnailCache::keep(const QString& key, const QImage& picture) {
    if (!key.isEmpty() && !picture.isNull() && !byKey_.contains(key)) {
        pictures_.emplace_front(key, picture);
        byKey_.insert(key, pictures_.begin());
        bytes_ += picture.sizeInBytes();
    }
    while (bytes_ > byteLimit_ && !pictures_.empty()) {
        bytes_ -= pictures_.back().second.sizeInBytes();
        byKey_.remove(pictures_.back().first);
        pictures_.pop_back();
    }
}

QImage ZVThumbnailCache::cached(const QString& key) {
    std::lock_guard lock(mutex_);
    const auto it = byKey_.constFind(key);
    if (it == byKey_.constEnd()) {
        return {};
    }
    pictures_.splice(pictures_.begin(), pictures_, *it);
    ++hits_;
    return pictures_.front().second;
}

QImage ZVThumbnailCache::frame(const QString& path, int64_t timeUs, QSize size) {
    if (path.isEmpty() || size.width() <= 0 || size.height() <= 0 || size.width() > 4096 || size.height() > 4096) {
        return {};
    }
    const QString key = QStringLiteral("%1x%2@%3|").arg(size.width()).arg(size.height()).arg(timeUs) + path;
    if (QImage kept = cached(key); !kept.isNull()) {
        return kept;
    }
    const std::shared_ptr<Reader> reader = readerFor(path);
    {
        std::unique_lock readerLock(reader->mutex);
        reader->waiting.insert(timeUs);
        reader->turn.wait(readerLock, [&] { return !reader->busy && reader->nextTime() == timeUs; });
        reader->waiting.erase(reader->waiting.find(timeUs));
        reader->busy = true;
        if (timeUs < reader->position) {
            ++backwardReads_;
        }
        reader->position = timeUs;
    }
    const ReaderTurn held(reader->mutex, reader->turn, reader->busy);
    // Another ask for the same picture may have made it while this one waited.
    if (QImage kept = cached(key); !kept.isNull()) {
        return kept;
    }
    QImage picture;
    {
        if (!reader->opened) {
            reader->opened = true;
            reader->handle = rdVEMediaSnapshotOpen(path.toUtf8().constData());
        }
        if (!reader->handle) {
            return {};
        }
        std::vector<uint8_t> buffer(size_t(size.width()) * size_t(size.height()) * 4);
        if (rdVEMediaSnapshotBGRA(reader->handle, 1, timeUs, size.width(), size.height(), buffer.data()) <= 0) {
            return {};
        }
        // Blue, green, red, alpha in memory is Qt's 32-bit ARGB on a little-endian machine.
        picture = QImage(buffer.data(), size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32).copy();
        ++decodes_;
    }
    std::lock_guard lock(mutex_);
    keep(key, picture);
    return picture;
}
