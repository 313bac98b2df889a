#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// The application's named pictures: resources/images/<name>.png (a null pixmap when there is none).
namespace ZVKitImages {
QPixmap named(const QString& name);
// The named picture, or, when none ships, a clear canvas of `size` that `draw` paints (antialiased),
// drawn once per name and size while the pixmap cache keeps it: a name stands for one picture.
QPixmap namedOrDrawn(const QString& name, QSize size, const std::function<void(QPainter&)>& draw);
}
