/*
 * Measures text in the application's font at a given size, with every measurement going through
 * systemFont so that widths and heights come from the same font.
 */
#include "kit/ZVTextMeasure.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

QFont ZVTextMeasure::systemFont(double size) {
    QFont font = QGuiApplication::font();
    // Pixel sizes are whole and must be positive, so 12.5 becomes 13 and 0 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

QFont ZVTextMeasure::boldSystemFont(double size) {
    QFont font = systemFont(size);
    font.setBold(true);
    return font;
}

double ZVTextMeasure::systemTextWidth(const QString& text, double fontSize) {
    if (text.isEmpty()) {
        return 0;
    }
    return QFontMetricsF(systemFont(fontSize)).horizontalAdvance(text);
}

ZVTextMeasure::WidthFunction ZVTextMeasure::system() {
    return [](const QString& text, double fontSize) { return systemTextWidth(text, fontSize); };
}

QSizeF ZVTextMeasure::singleLineSize(const QString& text, double fontSize, double height) {
    if (text.isEmpty()) {
        return {0, 0};
    }
    const QFontMetricsF fm(systemFont(fontSize));
    // The width is not limited; only the height is cut to the one given.
    return {fm.horizontalAdvance(text), std::min(height, fm.height())};
}
