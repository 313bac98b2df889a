#pragma once

#include <QPointer>
#include <QWidget>

// A popover with a dark frame (46, 53, 59) that closes when the user clicks outside it.
class CustomPopover : public QWidget {
    Q_OBJECT
public:
    // Edges of the platform: 0 left (min x), 1 top (min y), 2 right (max x), 3 bottom (max y).
    enum Edge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };

    // `controller` is the content (taken over); `size` the content size, or empty for the content's own.
    CustomPopover(const QSize& size, QWidget* controller, QWidget* parent = nullptr);
    explicit CustomPopover(QWidget* controller, QWidget* parent = nullptr);

    QWidget* contentViewController() const { return controller_; }
    // Shows the popover beside a rectangle of a view, on the preferred edge.
    void showRelativeToRect(const QRect& rect, QWidget* ofView, int preferredEdge);
    // Where the popover's top-left lands, in the view's global coordinates.
    static QPoint popoverOrigin(const QRect& globalRect, const QSize& size, int edge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> controller_;
};
