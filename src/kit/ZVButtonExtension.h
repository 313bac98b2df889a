#pragma once

#include <QAbstractButton>
#include <QColor>

// Title and background colour helpers for any button.
class ZVButtonExtension {
public:
    // What the helpers answer for any button, whatever was set.
    static QColor titleColor(const QAbstractButton*) { return Qt::white; }
    static QColor backgroundColor(const QAbstractButton*) { return Qt::black; }
    // Colours the button's title.
    static void setTitleColor(QAbstractButton* button, const QColor& color);
    // Paints the button's background grey 41/255; the colour given is not used.
    static void setBackgroundColor(QAbstractButton* button, const QColor& color);
};
