/*
 * Keeps scaled thumbnails in a least-recently-used cache and fills it in the background. load
 * answers from pictures_ or queues the caller in loading_; the first caller for a key starts the
 * read, and finish stores the picture and answers the queue. Nothing is locked, so cached and load
 * belong on the main thread, where finish runs, and the cache must outlive its reads, which hold
 * `this`.
 */
#include "library/LocalThumbnailCache.h"

#include "data/ZVFileManager.h"
#include "platform/Dispatch.h"

#include <QImageReader>

#include <algorithm>

LocalThumbnailCache& LocalThumbnailCache::shared() {
    static LocalThumbnailCache cache;
    return cache;
}

QString LocalThumbnailCache::keyOf(const QString& filePath, const QSize& size) const {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char(':') +
           filePath;
}

std::optional<QPixmap> LocalThumbnailCache::cached(const QString& filePath, const QSize& size) {
    const auto it = pictures_.find(keyOf(filePath, size));
    if (it == pictures_.end()) {
        return std::nullopt;
    }
    // splice moves the list node without copying it, so the iterator kept in pictures_ stays
    // valid.
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->first;
}

QImage LocalThumbnailCache::readFitted(const QString& picturePath, const QSize& size) {
    if (picturePath.isEmpty() || size.isEmpty()) {
        return {};
    }
    QImageReader reader(picturePath);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        // Decoders that scale while decoding (JPEG) do the bulk of the work; turned pictures swap
        // their sides after the scaling, so the bound is the longer side of the target either way.
        const int side = std::max(size.width(), size.height());
        // A 4000x3000 picture for a 160x90 tile is decoded at 160x120, then scaled below to
        // 120x90.
        const QSize bound = full.scaled(side, side, Qt::KeepAspectRatio);
        if (bound.width() < full.width()) {
            reader.setScaledSize(bound.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (image.width() > size.width() || image.height() > size.height()) {
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

void LocalThumbnailCache::load(const QString& filePath, const QString& fallback, const QSize& size, qreal ratio,
                               QObject* guard, Done done) {
    const QString key = keyOf(filePath, size);
    if (const auto it = pictures_.find(key); it != pictures_.end()) {
        done(it->first);
        return;
    }
    auto waiting = loading_.find(key);
    // Taken before the next line, whose operator[] adds the key.
    const bool first = waiting == loading_.end();
    loading_[key].push_back({QPointer<QObject>(guard), std::move(done)});
    if (!first) {
        return;
    }
    zv::Dispatch::global([this, key, filePath, fallback, size, ratio] {
        QString picture = ZVFileManager::sharedManager().readThumbFromLocal(filePath);
        QImage image = readFitted(picture, size);
        if (image.isNull() && !fallback.isEmpty() && fallback != picture) {
            image = readFitted(fallback, size);
        }
        zv::Dispatch::main([this, key, image, ratio] { finish(key, image, ratio); });
    });
}

void LocalThumbnailCache::finish(const QString& key, const QImage& image, qreal ratio) {
    // A null picture is stored too, so a file without a thumbnail is not read again until its
    // entry is evicted.
    QPixmap picture;
    if (!image.isNull()) {
        picture = QPixmap::fromImage(image);
        picture.setDevicePixelRatio(ratio);
    }
    recent_.push_front(key);
    pictures_.insert(key, {picture, recent_.begin()});
    while (recent_.size() > static_cast<size_t>(kCapacity)) {
        pictures_.remove(recent_.back());
        recent_.pop_back();
    }
    // Taken out before the callbacks run, so one that calls load again does not change the list
    // being walked.
    const std::vector<Waiter> waiters = loading_.take(key);
    for (const Waiter& w : waiters) {
        // A null guard looks like a destroyed one, so load needs a real object for a queued answer
        // to arrive.
        if (w.guard) {
            w.done(picture);
        }
    }
}
