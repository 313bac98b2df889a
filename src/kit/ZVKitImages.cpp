#include "kit/ZVKitImages.h"

#include "platform/Paths.h"

#include <QPainter>
#include <QPixmapCache>

namespace ZVKitImages {

QPixmap named(const QString& name) {
    if (name.isEmpty()) {
        return {};
    }
    const QString key = QStringLiteral("zvkit:") + name;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) {
        return pm;
    }
    pm.load(zv::Paths::resourcePath(QStringLiteral("images/") + name + QStringLiteral(".png")));
    if (!pm.isNull()) {
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QPixmap namedOrDrawn(const QString& name, QSize size, const std::function<void(QPainter&)>& draw) {
    QPixmap pm = named(name);
    if (!pm.isNull()) {
        return pm;
    }
    // Drawn once per name and size and shared: a timeline draws the same kind icon for each of
    // a thousand clips.
    const QString key = QStringLiteral("zvkit-drawn:%1x%2:").arg(size.width()).arg(size.height()) + name;
    if (QPixmapCache::find(key, &pm)) {
        return pm;
    }
    pm = QPixmap(size);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace ZVKitImages
