#pragma once

#include <QWidget>

// A dimming cover (black at 40 % opacity) that swallows the clicks made on it.
class ZVEventFilterView : public QWidget {
    Q_OBJECT
public:
    explicit ZVEventFilterView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
