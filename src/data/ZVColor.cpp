#include "data/ZVColor.h"

#include <cmath>

namespace ZVColor {

namespace {

QColor fromSingles(float r, float g, float b, float a) {
    return QColor::fromRgbF(r, g, b, a);
}

} // namespace

int channelByte(int channel16) {
    // QColor keeps 16 bits per channel. The byte is taken from the lowest real that rounds to the
    // stored value, so a channel made as 0.5 writes 127 and 1.0 writes 255, as the files expect,
    // and every byte read from a file (b/255) writes back as the same byte.
    const double real = std::max(0.0, (double(channel16) - 0.5) / 65535.0);
    const int v = int(real * 255.99998474121094);
    return std::clamp(v, 0, 255);
}

QColor colorWithDecimalBGRValue(quint64 v) {
    const float r = float(v & 0xFF) / 255.0f;
    const float g = float((v >> 8) & 0xFF) / 255.0f;
    const float b = float((v >> 16) & 0xFF) / 255.0f;
    const float a = v < (1ull << 24) ? 1.0f : float((v >> 24) & 0xFF) / 255.0f;
    return fromSingles(r, g, b, a);
}

QString hexBGRStringValue(const QColor& color) {
    if (!color.isValid()) {
        return {};
    }
    const QRgba64 c = color.toRgb().rgba64();
    return QString::asprintf("%02x%02x%02x", channelByte(c.blue()), channelByte(c.green()), channelByte(c.red()));
}

quint64 decimalBGRIntValue(const QColor& color) {
    const QString hex = hexBGRStringValue(color);
    if (hex.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const quint64 v = hex.toULongLong(&ok, 16);
    return ok ? v : 0;
}

QColor colorWithHexBGRString(const QString& s) {
    if (s.size() != 6 && s.size() != 8) {
        return {};
    }
    auto pair = [&](int i) {
        bool ok = false;
        const int v = s.mid(i, 2).toInt(&ok, 16);
        return ok ? v : 0; // a pair that is not hexadecimal reads as 0
    };
    if (s.size() == 6) {
        return fromSingles(float(pair(4)) / 255.0f, float(pair(2)) / 255.0f, float(pair(0)) / 255.0f, 1.0f);
    }
    return fromSingles(float(pair(6)) / 255.0f, float(pair(4)) / 255.0f, float(pair(2)) / 255.0f,
                       float(pair(0)) / 255.0f);
}

QList<int> RGBValueArray(const QColor& color) {
    if (!color.isValid()) {
        return {};
    }
    const QRgba64 c = color.toRgb().rgba64();
    return {channelByte(c.red()), channelByte(c.green()), channelByte(c.blue())};
}

QColor colorWithRGB(quint32 rgb) {
    return colorWithRGB(rgb, 1.0);
}

QColor colorWithRGB(quint32 rgb, double alpha) {
    return QColor::fromRgbF(float(double((rgb >> 16) & 0xFF) / 255.0), float(double((rgb >> 8) & 0xFF) / 255.0),
                            float(double(rgb & 0xFF) / 255.0), float(std::clamp(alpha, 0.0, 1.0)));
}

QColor colorWithRGBA(quint32 argb) {
    return colorWithRGB(argb & 0xFFFFFF, double(argb >> 24) / 255.0);
}

} // namespace ZVColor
