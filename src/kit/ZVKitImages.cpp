#include "kit/ZVKitImages.h"

#include "platform/Paths.h"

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

} // namespace ZVKitImages
