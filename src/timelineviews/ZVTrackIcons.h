#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// Row and menu icons of the timeline: the shipped picture of that name, or one drawn here when no
// picture ships.
namespace ZVTrackIcons {
QPixmap icon(const QString& name, int size = 24);
// The editing toolbar's pictures ("tool_undo", "tool_split", "export_white"...), drawn in `ink`:
// the shipped picture of that name when there is one.
QPixmap toolIcon(const QString& name, const QColor& ink, int size = 24);
}
