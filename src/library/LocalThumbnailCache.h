#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <list>
#include <optional>
#include <vector>

// The pictures of the user's own files on the library tiles. Finding a file's thumbnail, decoding
// it and bringing it down to the tile's size happen on a background thread (a video's thumbnail is
// a large JPEG, and drawing it scaled on every paint of a grid of tiles stalled the main loop);
// the results are kept, so tiles scrolled back into view or refilled show theirs at once.
class LocalThumbnailCache {
public:
    // Called on the main thread with the file's picture at the asked size; null when the file has
    // no thumbnail.
    using Done = std::function<void(const QPixmap& picture)>;

    static LocalThumbnailCache& shared();

    // The picture when it is already loaded at this size (device pixels).
    std::optional<QPixmap> cached(const QString& filePath, const QSize& size);
    // Loads the picture of `filePath` (its thumbnail in the cache folder, else `fallback`, a
    // picture file that stands for it) fitted into `size` device pixels with `ratio` as its
    // device pixel ratio; `done` runs on the main thread unless `guard` is gone by then. A file
    // asked for again while loading is loaded once.
    void load(const QString& filePath, const QString& fallback, const QSize& size, qreal ratio, QObject* guard,
              Done done);

    static constexpr int kCapacity = 600;

private:
    struct Waiter {
        QPointer<QObject> guard;
        Done done;
    };
    // A picture file read at a size that fits `size` (null when it cannot be read).
    static QImage readFitted(const QString& picturePath, const QSize& size);
    QString keyOf(const QString& filePath, const QSize& size) const;
    void finish(const QString& key, const QImage& image, qreal ratio);

    QHash<QString, std::pair<QPixmap, std::list<QString>::iterator>> pictures_;
    std::list<QString> recent_; // most recently used first
    QHash<QString, std::vector<Waiter>> loading_;
};
