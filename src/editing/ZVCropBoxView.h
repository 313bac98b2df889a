#pragma once

#include "preview/CropBoxView.h" // the zones of a press, shared with the preview's box

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class ZVCropBoxView;

// What a crop box reports; every notice carries the box's rectangle in its parent's coordinates.
class ZVCropBoxViewDelegate {
public:
    virtual ~ZVCropBoxViewDelegate() = default;
    virtual void zv_cropBoxViewMouseDown(ZVCropBoxView*, const QRectF&) {}
    virtual void zv_cropBoxViewMouseDragged(ZVCropBoxView*, const QRectF&) {}
    // At mouse-up, and after every ratio fit that reshaped the box.
    virtual void zv_cropBoxViewMouseUp(ZVCropBoxView*, const QRectF&) {}
};

// A dashed rectangle with eight handles that the user moves and resizes over a picture. The box edits
// only its own rectangle (`clipRect`, in its parent's coordinates, kept inside the parent and never
// narrower or lower than 16 by a handle); it may keep a width-to-height ratio. The widget itself is
// the rectangle grown by 4 on every side, so the handles can be grabbed on the edge.
class ZVCropBoxView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMargin = 4;
    static constexpr double kNear = 12;
    static constexpr double kMinSide = 16;

    explicit ZVCropBoxView(QWidget* parent = nullptr);
    explicit ZVCropBoxView(const QRectF& frame, QWidget* parent = nullptr);

    unsigned touchPositon() const { return touchPositon_; }
    QPointF startPoint() const { return startPoint_; }
    QRectF originRect() const { return originRect_; }
    ZVCropBoxViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVCropBoxViewDelegate* d) { mDelegate_ = d; }
    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }

    QRectF clipRect() const { return clipRect_; }
    void setClipRect(const QRectF& rect);
    // The widget's frame as doubles (the rectangle grown by the margin); keeps clipRect in step.
    QRectF frame() const { return clipRect_.adjusted(-kMargin, -kMargin, kMargin, kMargin); }
    void setFrame(const QRectF& frame);

    bool freedom() const { return freedom_; }
    // Locking reshapes the box at once when a ratio is set.
    void setFreedom(bool freedom);
    double aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(double ratio) { aspectRatio_ = ratio; }
    bool isCenterTransparent() const { return isCenterTransparent_; }
    void setIsCenterTransparent(bool transparent) { isCenterTransparent_ = transparent; }
    bool isSeleted() const { return isSeleted_; }
    void setIsSeleted(bool selected);

    // Reshapes a locked box to its ratio, keeping its top-left corner; it only ever shrinks.
    void refreshNoFreedomClipRect();

    // The zone under a point of the box's own coordinates (origin at the frame's top-left).
    CropBoxZone zoneAt(QPointF p) const;
    // The rectangle a drag to `location` (parent coordinates) gives, from the state of the last press.
    QRectF draggedRect(QPointF location) const;

    // The gesture, in parent coordinates; the mouse handlers call these.
    void pressAt(QPointF location);
    void dragTo(QPointF location);
    void releaseAt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void initView();
    QPointF inParent(QMouseEvent* event) const;

    unsigned touchPositon_ = CropBoxZoneNone;
    QPointF startPoint_;
    QRectF originRect_;
    ZVCropBoxViewDelegate* mDelegate_ = nullptr;
    qint64 viewTag_ = 0;
    QRectF clipRect_;
    bool freedom_ = false;
    double aspectRatio_ = 0;
    bool isCenterTransparent_ = true;
    bool isSeleted_ = true;
};

// One mosaic or logo-removal region of the mosaic panel: a crop box with nothing of its own.
class ZVMosaicItem : public ZVCropBoxView {
    Q_OBJECT
public:
    using ZVCropBoxView::ZVCropBoxView;
};
