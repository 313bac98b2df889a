#pragma once

#include <QColor>
#include <QWidget>

// A plain view drawn the way a layer-backed view is: a background colour and a border inside
// its bounds. The timeline's cells and markers take their looks from it.
class ZVTrackLayerView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackLayerView(QWidget* parent = nullptr);

    // The frame in the parent's coordinates, kept in fractional points as the timeline computes
    // it; the widget itself sits on the nearest whole points.
    QRectF frame() const;
    virtual void setFrame(const QRectF& frame);

    QColor layerBackgroundColor() const { return background_; }
    void setLayerBackgroundColor(const QColor& color);
    double layerBorderWidth() const { return borderWidth_; }
    QColor layerBorderColor() const { return borderColor_; }
    void setLayerBorder(double width, const QColor& color);

    // The two end zones in which the pointer shows the left-right resize cursor (leaving them
    // restores the arrow). Empty rectangles switch a zone off.
    QRectF leftArea() const { return leftArea_; }
    QRectF rightArea() const { return rightArea_; }
    void setResizeAreas(const QRectF& left, const QRectF& right);

    // Re-lays out and repaints the view and its direct subviews (the language handler's work).
    void ChangeLoanguage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void mouseEntered();
    virtual void mouseExited();

private:
    QColor background_ = Qt::transparent;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::transparent;
    QRectF frame_;
    QRectF leftArea_;
    QRectF rightArea_;
    bool insideArea_ = false;
};
