#include "data/ZVThumbnailCache.h"

#include "platform/Dispatch.h"
#include "rdve.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Readers kept open: each holds a decoder, and a screen of thumbnails shows a few files.
constexpr size_t kOpenReaders = 8;

// Decodes at once: one per file, and no more than half the cores (the preview decodes too), but two
// at least so that one long decode does not hold every other file's pictures.
int workerLimit() {
    static const int limit = std::clamp(QThread::idealThreadCount() / 2, 2, 4);
    return limit;
}

// Thumbnail decodes run on threads of their own at a lower priority: on a machine with few cores
// they would otherwise take the time the preview needs to show an edit's picture.
QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives to the end: workers may still end while statics go
        p->setMaxThreadCount(workerLimit());
        return p;
    }();
    return *pool;
}

void startDecode(std::function<void()> fn) {
    decodePool().start([fn = std::move(fn)] {
        static thread_local const bool lowered = [] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10); // this thread only
            return true;
        }();
        (void)lowered;
        fn();
    });
}

QString pictureKey(const char* kind, QSize size, int64_t timeUs, const QString& path) {
    return QStringLiteral("%1%2x%3@%4|").arg(QLatin1String(kind)).arg(size.width()).arg(size.height()).arg(timeUs) +
           path;
}
} // namespace

struct ZVThumbnailCache::Ask {
    explicit Ask(Request r) : request(std::move(r)) {
        exactKey = pictureKey("", request.size, request.timeUs, request.path);
        quickKey = pictureKey("key:", request.size, request.timeUs, request.path);
    }
    Request request;
    QString exactKey;
    QString quickKey;
    bool quickPending = false;
};

struct ZVThumbnailCache::Reader {
    explicit Reader(QString p) : path(std::move(p)) {}
    ~Reader() {
        if (handle) {
            rdVEMediaSnapshotClose(handle);
        }
    }
    const QString path;
    // Guarded by the cache's mutex.
    bool busy = false;
    int64_t position = INT64_MIN; // source time of the last exact picture read; none after a quick one
    std::vector<std::shared_ptr<Ask>> waiting;
    // Used only by the worker that holds the reader busy.
    RDVE_SNAPSHOT handle = nullptr;
    bool opened = false;
};

ZVThumbnailCache& ZVThumbnailCache::sharedCache() {
    // Never destroyed: readers must not be closed after the engine has gone at exit.
    static ZVThumbnailCache* const cache = new ZVThumbnailCache;
    return *cache;
}

ZVThumbnailCache::~ZVThumbnailCache() {
    std::vector<std::shared_ptr<Ask>> dropped;
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
        for (const std::shared_ptr<Reader>& reader : readers_) {
            dropped.insert(dropped.end(), reader->waiting.begin(), reader->waiting.end());
            reader->waiting.clear();
        }
        workersDone_.wait(lock, [&] { return workers_ == 0; });
    }
    for (const std::shared_ptr<Ask>& ask : dropped) {
        ask->request.deliver(QImage(), Stage::Dropped);
    }
}

void ZVThumbnailCache::setByteLimit(qint64 bytes) {
    std::lock_guard lock(mutex_);
    byteLimit_ = std::max<qint64>(0, bytes);
    trimLocked();
}

qint64 ZVThumbnailCache::bytesHeld() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void ZVThumbnailCache::setHeld(bool held) {
    int start = 0;
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        if (!held && !closing_) {
            start = workerLimit() - workers_;
            workers_ += start;
        }
    }
    for (int i = 0; i < start; ++i) {
        startDecode([this] { work(); }); // one that finds nothing to do ends at once
    }
}

void ZVThumbnailCache::clear() {
    std::vector<std::shared_ptr<Reader>> closing;
    {
        std::lock_guard lock(mutex_);
        pictures_.clear();
        byKey_.clear();
        bytes_ = 0;
        closing = takeIdleReadersLocked();
    }
    // Readers close here, outside the lock.
}

std::vector<std::shared_ptr<ZVThumbnailCache::Reader>> ZVThumbnailCache::takeIdleReadersLocked() {
    std::vector<std::shared_ptr<Reader>> idle;
    for (auto it = readers_.begin(); it != readers_.end();) {
        if (!(*it)->busy && (*it)->waiting.empty()) {
            idle.push_back(*it);
            it = readers_.erase(it);
        } else {
            ++it;
        }
    }
    return idle;
}

int ZVThumbnailCache::openReaders() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(readers_.size());
}

void ZVThumbnailCache::setReaderRestMs(int ms) {
    std::lock_guard lock(mutex_);
    readerRestMs_ = std::max(0, ms);
}

void ZVThumbnailCache::closeReadersAtRestLocked() {
    if (readers_.empty() || closing_) {
        return;
    }
    const quint64 generation = ++restGeneration_;
    const int restMs = readerRestMs_;
    const std::weak_ptr<int> life = life_;
    zv::Dispatch::after(restMs, [this, generation, life] {
        if (life.expired()) {
            return;
        }
        std::vector<std::shared_ptr<Reader>> closing;
        std::lock_guard lock(mutex_);
        if (generation != restGeneration_ || workers_ > 0) {
            return; // asks came since: their last worker checks again when it ends
        }
        closing = takeIdleReadersLocked();
        // `closing` is declared before the lock: the readers close once it is let go.
    });
}

std::shared_ptr<ZVThumbnailCache::Reader> ZVThumbnailCache::readerForLocked(const QString& path) {
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
        if ((*it)->path == path) {
            readers_.splice(readers_.begin(), readers_, it);
            return readers_.front();
        }
    }
    readers_.push_front(std::make_shared<Reader>(path));
    return readers_.front();
}

void ZVThumbnailCache::closeIdleReadersLocked(std::vector<std::shared_ptr<Reader>>& closing) {
    // The least recently used first; a reader in use stays open.
    for (auto it = readers_.end(); readers_.size() > kOpenReaders && it != readers_.begin();) {
        --it;
        if (!(*it)->busy && (*it)->waiting.empty()) {
            closing.push_back(*it);
            it = readers_.erase(it);
        }
    }
}

void ZVThumbnailCache::trimLocked() {
    while (bytes_ > byteLimit_ && !pictures_.empty()) {
        bytes_ -= pictures_.back().second.sizeInBytes();
        byKey_.remove(pictures_.back().first);
        pictures_.pop_back();
    }
}

void ZVThumbnailCache::keep(const QString& key, const QImage& picture) {
    std::lock_guard lock(mutex_);
    if (!picture.isNull() && !byKey_.contains(key)) {
        pictures_.emplace_front(key, picture);
        byKey_.insert(key, pictures_.begin());
        bytes_ += picture.sizeInBytes();
    }
    trimLocked();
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

void ZVThumbnailCache::request(Request request) {
    const QSize size = request.size;
    if (request.path.isEmpty() || size.width() <= 0 || size.height() <= 0 || size.width() > 4096 ||
        size.height() > 4096) {
        request.deliver(QImage(), Stage::Failed);
        return;
    }
    auto ask = std::make_shared<Ask>(std::move(request));
    if (QImage kept = cached(ask->exactKey); !kept.isNull()) {
        ask->request.deliver(kept, Stage::Exact);
        return;
    }
    if (ask->request.quickFirst) {
        if (QImage quick = cached(ask->quickKey); !quick.isNull()) {
            ask->request.deliver(quick, Stage::Quick);
        } else {
            ask->quickPending = true;
        }
    }
    bool start = false;
    bool closing = false;
    {
        std::lock_guard lock(mutex_);
        closing = closing_;
        if (!closing) {
            readerForLocked(ask->request.path)->waiting.push_back(ask);
            if (workers_ < workerLimit() && !held_) {
                ++workers_;
                start = true;
            }
        }
    }
    if (closing) {
        ask->request.deliver(QImage(), Stage::Dropped);
    } else if (start) {
        startDecode([this] { work(); });
    }
}

QImage ZVThumbnailCache::frame(const QString& path, int64_t timeUs, QSize size) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        QImage picture;
    };
    auto wait = std::make_shared<Wait>();
    Request ask;
    ask.path = path;
    ask.timeUs = timeUs;
    ask.size = size;
    ask.deliver = [wait](const QImage& picture, Stage stage) {
        if (stage == Stage::Quick) {
            return;
        }
        std::lock_guard lock(wait->mutex);
        wait->picture = picture;
        wait->finished = true;
        wait->done.notify_all();
    };
    request(std::move(ask));
    std::unique_lock lock(wait->mutex);
    wait->done.wait(lock, [&] { return wait->finished; });
    return wait->picture;
}

std::shared_ptr<ZVThumbnailCache::Ask>
ZVThumbnailCache::pickLocked(std::shared_ptr<Reader>& chosen, std::vector<std::shared_ptr<Ask>>& dropped) {
    std::shared_ptr<Ask> best;
    // (stage and rank, behind the decoder, distance): quick pictures first, each in time order; then
    // exact ones by rank, nearest ahead of the reader's decoder, else from the earliest.
    std::tuple<int, int, int64_t> bestOrder;
    for (const std::shared_ptr<Reader>& reader : readers_) {
        auto& waiting = reader->waiting;
        for (auto it = waiting.begin(); it != waiting.end();) {
            const Request& r = (*it)->request;
            if (r.wanted && !r.wanted()) {
                dropped.push_back(*it);
                it = waiting.erase(it);
                continue;
            }
            if (!reader->busy) {
                const bool quick = (*it)->quickPending;
                const bool behind = !quick && r.timeUs < reader->position;
                const std::tuple<int, int, int64_t> order(quick ? 0 : 1 + std::max(0, r.rank), behind ? 1 : 0,
                                                          behind || quick || reader->position == INT64_MIN
                                                              ? r.timeUs
                                                              : r.timeUs - reader->position);
                if (!best || order < bestOrder) {
                    best = *it;
                    bestOrder = order;
                    chosen = reader;
                }
            }
            ++it;
        }
    }
    if (best) {
        auto& waiting = chosen->waiting;
        waiting.erase(std::find(waiting.begin(), waiting.end(), best));
        chosen->busy = true;
    }
    return best;
}

void ZVThumbnailCache::work() {
    for (;;) {
        std::shared_ptr<Reader> reader;
        std::shared_ptr<Ask> ask;
        std::vector<std::shared_ptr<Ask>> dropped;
        {
            std::lock_guard lock(mutex_);
            if (!held_ || closing_) {
                ask = pickLocked(reader, dropped);
            }
            if (!ask && dropped.empty()) {
                // Under the lock: an ask made from now on starts a worker of its own.
                --workers_;
                if (workers_ == 0) {
                    closeReadersAtRestLocked();
                }
                workersDone_.notify_all();
                return;
            }
        }
        for (const std::shared_ptr<Ask>& gone : dropped) {
            gone->request.deliver(QImage(), Stage::Dropped);
        }
        if (!ask) {
            continue;
        }
        serve(reader, ask);
        std::vector<std::shared_ptr<Reader>> closing;
        std::lock_guard lock(mutex_);
        reader->busy = false;
        closeIdleReadersLocked(closing);
    }
}

QImage ZVThumbnailCache::decode(Reader& reader, int mode, const Ask& ask) {
    if (!reader.opened) {
        reader.opened = true;
        reader.handle = rdVEMediaSnapshotOpen(reader.path.toUtf8().constData());
    }
    const QSize size = ask.request.size;
    if (!reader.handle) {
        return {};
    }
    std::vector<uint8_t> buffer(size_t(size.width()) * size_t(size.height()) * 4);
    if (rdVEMediaSnapshotBGRA(reader.handle, mode, ask.request.timeUs, size.width(), size.height(), buffer.data()) <=
        0) {
        return {};
    }
    // Blue, green, red, alpha in memory is Qt's 32-bit ARGB on a little-endian machine.
    return QImage(buffer.data(), size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32).copy();
}

void ZVThumbnailCache::serve(const std::shared_ptr<Reader>& reader, const std::shared_ptr<Ask>& ask) {
    const Request& r = ask->request;
    // Reads the picture of `mode` and keeps it under `key`; null, with the ask failed, when unreadable.
    const auto made = [&](int mode, const QString& key, std::atomic<qint64>& count) {
        QImage picture = decode(*reader, mode, *ask);
        if (picture.isNull()) {
            r.deliver(QImage(), Stage::Failed);
        } else {
            ++count;
            keep(key, picture);
        }
        return picture;
    };
    // Another ask for the same picture may have made it while this one waited.
    if (QImage kept = cached(ask->exactKey); !kept.isNull()) {
        r.deliver(kept, Stage::Exact);
        return;
    }
    if (ask->quickPending) {
        QImage quick = cached(ask->quickKey);
        if (quick.isNull() && (quick = made(0, ask->quickKey, quickDecodes_)).isNull()) {
            return;
        }
        r.deliver(quick, Stage::Quick);
        ask->quickPending = false;
        std::lock_guard lock(mutex_);
        reader->position = INT64_MIN; // the decoder stands at a key frame: every exact picture lies ahead
        reader->waiting.push_back(ask);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (r.timeUs < reader->position) {
            ++backwardReads_;
        }
        reader->position = r.timeUs;
    }
    if (const QImage picture = made(1, ask->exactKey, decodes_); !picture.isNull()) {
        r.deliver(picture, Stage::Exact);
    }
}
