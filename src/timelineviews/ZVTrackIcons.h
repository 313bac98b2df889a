#pragma once

#include <QPixmap>
#include <QString>

// Row and menu icons of the timeline: the shipped picture of that name, or one drawn here when no
// picture ships.
namespace ZVTrackIcons {
QPixmap icon(const QString& name, int size = 24);
}
