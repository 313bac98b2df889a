#pragma once

#include <QColor>
#include <QWidget>

#include <algorithm>

#include "kit/ZVFlippedView.h"

// A plain view drawn the way a layer-backed view is: a background colour and a border inside
// its bounds. The timeline's cells and markers take their looks from it.
class ZVTrackLayerView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackLayerView(QWidget* parent = nullptr);

    // The frame in the parent's content coordinates, in fractional points as the timeline derives it.
    // It is never read back from the widget: the widget only shows the part of it near the window of
    // a canvas parent (ZVTrackCanvasView), or sits on its whole points elsewhere.
    QRectF frame() const { return frame_; }
    virtual void setFrame(const QRectF& frame);

    // Shown as the owner asks; on screen only while the frame is near the canvas window.
    void setVisible(bool visible) override;
    bool isWantedVisible() const { return wanted_; }
    bool isNearWindow() const { return near_; }

    // A rectangle in this view's own frame coordinates (0 at the frame's left edge) as widget
    // coordinates: subviews of a view cut by the window are placed through it.
    QRect mapFromFrame(const QRectF& local) const;
    // The same, uncut: for a picture that must keep its size where the widget cuts it (its parent
    // clips it on screen).
    QRect mapFromFrameWhole(const QRectF& local) const;
    // The frame coordinate at the widget's left edge: 0 unless the window cuts the frame's start.
    double shownLeft() const { return std::max(0.0, -base_); }
    // Places the widget again from the frame (the window or the parent's mapping changed).
    void placeWidget();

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
    // After the widget was placed: subviews that follow the mapping are laid out again.
    virtual void widgetPlaced() {}
    // The frame came near the canvas window or left it.
    virtual void nearWindowChanged(bool) {}
    bool event(QEvent* event) override;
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
    double base_ = 0; // the frame's left edge in widget coordinates
    bool wanted_ = true;
    bool near_ = true;
    QRectF leftArea_;
    QRectF rightArea_;
    bool insideArea_ = false;
};

// A layer of the timeline's virtual canvas: as wide as the window onto the content, never wider.
// Its layer-view children keep frames in content coordinates and show the part near the window.
class ZVTrackCanvasView : public ZVFlippedView {
    Q_OBJECT
public:
    explicit ZVTrackCanvasView(QWidget* parent = nullptr) : ZVFlippedView(parent) {}
    double windowOrigin() const { return origin_; }
    double windowWidth() const { return width_; }
    // Moves the window (content x of its left edge, width) and places every layer-view child again.
    void setWindow(double origin, double width);
    // How far outside the window a view still counts as near (its border stays off screen).
    static constexpr double kMargin = 4;

private:
    double origin_ = 0;
    double width_ = 0;
};
