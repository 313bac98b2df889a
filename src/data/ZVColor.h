#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Colour conversions of project files (blue-green-red integers and strings) and of interface
// code (0xRRGGBB integers).
namespace ZVColor {

// v = blue × 65536 + green × 256 + red; a value of 2^24 or more carries alpha in bits 24–31.
QColor colorWithDecimalBGRValue(quint64 v);
// The BGR integer of the colour (alpha dropped); 0 for an invalid colour.
quint64 decimalBGRIntValue(const QColor& color);
// Six lower-case hex digits, blue first; "" for an invalid colour.
QString hexBGRStringValue(const QColor& color);
// Six digits BBGGRR or eight AABBGGRR; any other length gives an invalid colour.
QColor colorWithHexBGRString(const QString& s);
// Red, green, blue as 0–255 (the file rounding); empty for an invalid colour.
QList<int> RGBValueArray(const QColor& color);
QColor colorWithRGB(quint32 rgb);
QColor colorWithRGB(quint32 rgb, double alpha);
QColor colorWithRGBA(quint32 argb);

// A channel as the byte files store: the channel × 255.99998474121094, fraction cut off.
int channelByte(int channel16);

} // namespace ZVColor
