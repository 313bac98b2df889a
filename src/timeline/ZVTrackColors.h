/*
 * Gives the timeline's fixed colours as inline functions, each building an opaque QColor from
 * constant red, green and blue values; nothing is stored, so an edit here takes effect wherever
 * the function is called.
 */
#pragma once

#include <QColor>

// The timeline's selection and fill colours.
namespace ZVTrackColors {
inline QColor selectedBorder() {
    return QColor(0xFF, 0xED, 0xD1);
}
inline QColor normalBorder() {
    return QColor(0x2E, 0x36, 0x4E);
}
inline QColor transitionBorder() {
    return QColor(0xDA, 0xDA, 0xDA);
}
inline QColor cellBackground() {
    return QColor(0x1E, 0x3C, 0x5A);
}
inline QColor badgeBackground() {
    return QColor(0x40, 0x56, 0x97);
}
inline QColor offlineBadge() {
    return QColor(0xC8, 0x32, 0x32);
}
inline QColor offlineHatch() {
    return QColor(0x80, 0x30, 0x30);
}
inline QColor rowBackground() {
    return QColor(0x14, 0x14, 0x14);
}
} // namespace ZVTrackColors
