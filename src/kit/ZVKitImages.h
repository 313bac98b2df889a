#pragma once

#include <QPixmap>
#include <QString>

// The application's named pictures: resources/images/<name>.png (a null pixmap when there is none).
namespace ZVKitImages {
QPixmap named(const QString& name);
}
