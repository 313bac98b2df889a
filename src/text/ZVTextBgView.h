#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class ZVCropTextView;
class ZVTextField;

// The rules of moving and resizing a text box, on rectangles whose y grows upwards (the overlay's
// own coordinates are Qt's; ZVTextBgView turns them over).
namespace zv::textbg {

// Handles: 1 top left, 2 top right, 3 bottom right, 4 bottom left, 5 left middle, 6 top middle,
// 7 right middle, 8 bottom middle; 0 moves. Each zone is the 20-point square about its handle.
int zoneAt(const QRectF& frame, QPointF p);
// The box after a drag to `p` on handle `zone` from `down` (the frame at the press, pressed at
// `downPoint`); `current` is the box's size now, whose ratio the aspect-locked mode keeps. An empty
// result means the step would make the box smaller than the smallest box: it is not taken.
QRectF resized(int zone, const QRectF& down, QSizeF current, QPointF downPoint, QPointF p, bool freeMode);
// The system font size whose `text` fills a box of `size` less a 10-point margin: from 17 up while
// it fits, or down until it fits, never below 1.
int fittedFontSize(const QString& text, QSizeF size);

constexpr double kMinWidth = 20, kMinHeight = 14;

} // namespace zv::textbg

// The transparent layer over the preview picture on which the edited text box is moved and resized.
// The boxes are its children; they tell it of presses and drags by notification, and a press just
// beside a box (on a handle's zone) reaches it directly. Every drag hands the box's new place to the
// engine caption on the timeline's video.
class ZVTextBgView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTextBgView(QWidget* parent = nullptr);
    ~ZVTextBgView() override;

    ZVTextField* editTextField() const { return editTextField_; }
    void setEditTextField(ZVTextField* box) { editTextField_ = box; }
    ZVCropTextView* cropTextView();
    // The layer lies over the whole picture but takes the mouse only on the boxes it shows (and
    // their handles' zones), so the caption overlay and the picture beneath keep their clicks.
    void updateMouseArea();

    int mousePoint() const { return mousePoint_; }
    // The press and drag steps, with points in this view's own (Qt) coordinates.
    void mouseDownAt(QPointF p);
    void mouseDraggedTo(QPointF p);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void childEvent(QChildEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF up(QPointF p) const { return QPointF(p.x(), height() - p.y()); }
    QRectF up(const QRectF& r) const { return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()); }
    void updateEngine();

    QRectF mouseDownRect_;   // y upwards
    QPointF mouseDownPoint_; // y upwards
    float point_x = 0, point_y = 0;
    int mousePoint_ = 0;
    QPointer<ZVTextField> editTextField_;
    ZVCropTextView* cropTextView_ = nullptr;
};
