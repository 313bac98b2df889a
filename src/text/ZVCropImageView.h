#pragma once

#include <QImage>
#include <QWidget>

class ZVCropImageView;
class QMouseEvent;

class ZVCropImageViewDelegate {
public:
    virtual ~ZVCropImageViewDelegate() = default;
    virtual void cropImageViewClipRectChanged(ZVCropImageView*, const QRectF&) {}
    virtual void cropImageViewMouseDown(ZVCropImageView*, QMouseEvent*) {}
};

// The box of one picture caption piece over the preview: the picture stretched to the box, and while
// selected a dashed outline with eight handles. Moving keeps an edge on the owner's area; every handle
// keeps the box's width-to-height ratio and stops a side at 1 point. Coordinates are the owner's
// (y downwards); the frame is `clipRect` grown by 4 points.
class ZVCropImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZVCropImageView(const QRectF& frame, QWidget* parent = nullptr);

    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }
    void setMDelegate(ZVCropImageViewDelegate* d) { delegate_ = d; }
    const QString& imageFilePath() const { return imageFilePath_; }
    void setImageFilePath(const QString& path);
    bool hasImage() const { return !image_.isNull(); }
    bool editabled() const { return editabled_; }
    void setEditabled(bool on);
    QRectF clipRect() const { return clipRect_; }
    void setClipRect(const QRectF& rect);
    int touchPositon() const { return touchPositon_; }

    // The rectangle a drag of `zone` by `delta` makes from `origin` on an area of `area`.
    static QRectF draggedRect(int zone, const QRectF& origin, QPointF delta, QSizeF area);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    qint64 viewTag_ = 0;
    ZVCropImageViewDelegate* delegate_ = nullptr;
    QString imageFilePath_;
    QImage image_;
    bool editabled_ = false;
    QRectF clipRect_;
    int touchPositon_ = 0;
    QPointF startPoint_;
    QRectF originRect_;
};
