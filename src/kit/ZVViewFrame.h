#pragma once

#include <QColor>
#include <QWidget>

// Frame and background helpers for every view.
class ZVViewFrame {
public:
    static double x(const QWidget* v) { return v->geometry().x(); }
    static double y(const QWidget* v) { return v->geometry().y(); }
    static double width(const QWidget* v) { return v->geometry().width(); }
    static double height(const QWidget* v) { return v->geometry().height(); }
    static QSize size(const QWidget* v) { return v->geometry().size(); }
    static QPoint origin(const QWidget* v) { return v->geometry().topLeft(); }

    // Each sets the frame with one component replaced and the others kept.
    static void setX(QWidget* v, double x);
    static void setY(QWidget* v, double y);
    static void setWidth(QWidget* v, double w);
    static void setHeight(QWidget* v, double h);
    static void setSize(QWidget* v, const QSize& size);
    static void setOrigin(QWidget* v, const QPoint& origin);

    // Paints the view's background with the colour (behind its own drawing).
    static void setBackgroundColor(QWidget* v, const QColor& color);
    // What the helper answers for any view, whatever was set: black. Classes with a background colour
    // of their own answer theirs.
    static QColor backgroundColor(const QWidget*) { return Qt::black; }

    // The platform's blurred effect view is not available here: nothing is inserted.
    static QWidget* insertVibrancyViewBlendingMode(QWidget*, int) { return nullptr; }

    // The window's content view: a main window's central widget, or the window itself.
    static QWidget* contentView(const QWidget* v);
};
