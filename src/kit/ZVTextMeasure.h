#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <functional>

// Text sizes in the system font, as the kit's layouts need them. Layout functions take a WidthFunction so
// that tests can inject fixed metrics; controls pass system().
class ZVTextMeasure {
public:
    // Width of a one-line text at a font size (points, which are logical pixels here).
    using WidthFunction = std::function<double(const QString& text, double fontSize)>;

    // The system font at a size given in points (one point is one logical pixel, as on the editor's
    // original platform).
    static QFont systemFont(double size);
    static QFont boldSystemFont(double size);

    // The width of the text's one-line bounding rectangle in the system font of that size.
    static double systemTextWidth(const QString& text, double fontSize);
    static WidthFunction system();

    // Size of a text's bounding rectangle in the system font, measured on one line whose height is limited
    // to `height` (the last visible line truncated); an empty text gives a zero size.
    static QSizeF singleLineSize(const QString& text, double fontSize, double height);
};
