#pragma once
// The dashed, turnable box laid over the preview picture: it shows where the selected clip or
// caption lies and lets the user move it, scale it about its centre from eight handles and turn it
// with a round handle below it. It knows nothing of clips: every gesture goes to its delegate.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class CropBoxView;
class QMouseEvent;

// The zone of a press, in the box's own turned frame.
enum CropBoxZone : unsigned {
    CropBoxZoneNone = 0,
    CropBoxZoneInside = 1,
    CropBoxZoneBottomLeft = 2,
    CropBoxZoneLeft = 3,
    CropBoxZoneTopLeft = 4,
    CropBoxZoneTop = 5,
    CropBoxZoneTopRight = 6,
    CropBoxZoneRight = 7,
    CropBoxZoneBottomRight = 8,
    CropBoxZoneBottom = 9,
    CropBoxZoneRotate = 10,
};

class CropBoxViewDelegate {
public:
    virtual ~CropBoxViewDelegate() = default;
    virtual void cropBoxViewMouseDown(CropBoxView*, QMouseEvent*) {}
    virtual void cropBoxViewMouseDragged(CropBoxView*, QMouseEvent*) {}
    virtual void cropBoxViewMouseUp(CropBoxView*, QMouseEvent*) {}
    virtual void cropBoxViewAngleChanged(CropBoxView*, double) {}
};

class CropBoxView : public QWidget {
    Q_OBJECT
public:
    explicit CropBoxView(QWidget* parent = nullptr);
    CropBoxView(const QRectF& frame, QWidget* parent);

    QRectF clipRect() const { return clipRect_; }
    void setClipRect(const QRectF& rect);
    double angle() const { return angle_; }
    // Whole degrees in (-360, 360), snapped to 0, 90, 180 and 270 within 2 degrees.
    void setAngle(double angle);
    static double normalizedAngle(double angle);

    CropBoxViewDelegate* delegate() const { return delegate_; }
    void setDelegate(CropBoxViewDelegate* d) { delegate_ = d; }
    unsigned touchPositon() const { return touchPositon_; }
    double circleRadius() const { return circleRadius_; }
    bool isHiddenCircle() const { return isHiddenCircle_; }
    void setIsHiddenCircle(bool hidden);
    bool freedom() const { return freedom_; }
    void setFreedom(bool f) { freedom_ = f; }
    // The rotation handle's frame (20 x 20 points).
    QRectF circleFrame() const { return circleFrame_; }
    QWidget* circleView() const { return circleView_; }
    void setCircleFrame(const QRectF& rect, double angle);

    // The zone of a point for a box and angle; a later zone overwrites an earlier one, so the
    // handle zones win over the inside and over the rotation handle.
    static unsigned zoneAt(const QRectF& box, double angle, QPointF point, unsigned initial);
    // The box after scaling origin about its centre for a press at start and pointer at point:
    // uniform, the smaller side at least 8.
    static QRectF scaledRect(const QRectF& origin, QPointF start, QPointF point);
    // The box moved by delta, kept so that its turned bounding box touches the view.
    static QRectF movedRect(const QRectF& origin, double angle, QPointF delta, QSizeF view);
    // The angle of a rotation drag with the pointer at point, or nullopt-like NaN when undefined.
    static double rotationAngle(const QRectF& origin, QPointF point, double current);

    static constexpr double kHandle = 8;
    static constexpr double kMinSide = 8;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Hands a press or release on to the enclosing views, as a view that does not handle it would.
    void passOn(QMouseEvent* event);

    QRectF clipRect_;
    double angle_ = 0;
    CropBoxViewDelegate* delegate_ = nullptr;
    unsigned touchPositon_ = CropBoxZoneNone;
    double circleRadius_ = 30;
    bool isHiddenCircle_ = false;
    bool freedom_ = false;
    QRectF circleFrame_;
    QWidget* circleView_ = nullptr;
    QRectF originRect_;
    QPointF startPoint_;
};
