#include "kit/ZVTextMeasure.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

QFont ZVTextMeasure::systemFont(double size) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

void ZVTextMeasure::warmChineseText() {
    // The sizes the interface's texts use; each size is a font engine of its own.
    static const double sizes[] = {12, 13, 14, 15, 16, 17, 20, 22};
    const QString text = QStringLiteral(u"\u65b0\u5efa\u9879\u76ee");
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (double size : sizes) {
        for (const QFont& font : {systemFont(size), boldSystemFont(size)}) {
            painter.setFont(font);
            painter.drawText(image.rect(), text);
        }
    }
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
    return {fm.horizontalAdvance(text), std::min(height, fm.height())};
}
