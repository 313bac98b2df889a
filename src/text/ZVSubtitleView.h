#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>

class QYTextFiledCenter;
class ZVCropTmpView;
class ZVSubtitleView;

// Told of the overlay's drags; the rectangles are in the overlay's points, y upwards.
class ZVSubtitleViewDelegate {
public:
    virtual ~ZVSubtitleViewDelegate() = default;
    virtual void actionMouseMoveBeginForViewBlock(ZVSubtitleView*, const QRectF&) {}
    virtual void actionMouseMovedForViewBlock(ZVSubtitleView*, const QRectF&) {}
    // The rectangle as fractions of the view's size.
    virtual void actionMouseMoveEndForViewBlock(ZVSubtitleView*, const QRectF&) {}
    // The caption as drawn, at every text-mode redraw.
    virtual void DreawImage(const QImage&) {}
};

enum ClipContentType : int { ClipContentTypeImage = 2, ClipContentTypeText = 4 };
enum ClipScaleType : int { ClipScaleTypeFree = 1, ClipScaleTypeVideo = 2, ClipScaleTypeImage = 3 };
enum ClipDragZone : int {
    ClipDragZoneNone = 0,
    ClipDragZoneTopLeft,
    ClipDragZoneTopRight,
    ClipDragZoneBottomLeft,
    ClipDragZoneBottomRight,
    ClipDragZoneLeft,
    ClipDragZoneRight,
    ClipDragZoneTop,
    ClipDragZoneBottom,
    ClipDragZoneMove,
};

// A clip rectangle marked over an area (a video frame), moved and resized with the mouse, with a
// picture (image mode) or a caption (text mode) inside it. Four mask panels cover what lies outside
// the rectangle; the owner colours them. Every rectangle this view takes or gives is in its own
// points with y growing upwards, as its rules are written; only drawing and events are Qt's.
class ZVSubtitleView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleView(const QRectF& frame, QWidget* parent = nullptr);
    // Fills `host`, with a centred square of the host's shorter side as the rectangle.
    ZVSubtitleView(QWidget* host, bool freedom);

    void setDelegate(ZVSubtitleViewDelegate* d) { delegate_ = d; }
    int type() const { return type_; }
    void setType(int t);
    int scale_Type() const { return scaleType_; }
    void setScale_Type(int t);
    const QImage& subtitle() const { return subtitle_; }
    void setSubtitle(const QImage& picture);
    const QString& subtitleString() const { return subtitleString_; }
    void setSubtitleString(const QString& s);
    void setSubtitleFont(const QFont& f) { subtitleFont_ = f; }
    void setSubtitleColor(const QColor& c) { subtitleColor_ = c; }
    int subtitleAlph() const { return subtitleAlph_; }
    void setSubtitleAlph(int percent);
    // Whether presses, drags and releases act (the widget itself stays enabled).
    bool clipEnabled() const { return enabled_; }
    void setClipEnabled(bool on) { enabled_ = on; }
    void setOrginY(float y) { orginY_ = y; }
    bool freedom() const { return freedom_; }
    const QString& textStr() const { return textStr_; }
    void setCropText(const QString& s) { textStr_ = s; }

    void setClipRect(const QRectF& r);
    void setclipEDGE(const QRectF& r);
    void ChangeclipEDGE(float x1, float x2, float y1, float y2);
    void setCropType(int t);
    void setFrameRect(const QRectF& frame);
    void setVideoSize(QSizeF size) { videoSize_ = size; }

    QRectF getclipRectFrame() const { return cliprect_; }
    QRectF getPercentImageClipRect() const { return percentOf(cliprect_); }
    QRectF getPercentTextClipRect() const { return percentOf(stringRect_); }
    double getclipRectScale() const;
    QRectF getclipRect() const;
    QRectF getCheckClipRect(const QRectF& r) const;

    int moveTouchPoint() const { return moveTouchPoint_; }
    bool isTouchPointInClipRect() const { return isTouchPointInClipRect_; }
    // The drag step of the video-aspect rule, at a point of the view (y upwards).
    void mouseMove(QPointF p);
    // The edges the mask panels leave open: left, right, bottom, top.
    std::array<double, 4> panelEdges() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void build(QSizeF size);
    QPointF upOf(QPointF qt) const { return QPointF(qt.x(), height() - qt.y()); }
    QRectF qtOf(const QRectF& up) const {
        return QRectF(up.x(), height() - up.y() - up.height(), up.width(), up.height());
    }
    QRectF percentOf(const QRectF& r) const;
    void layPanels(double L, double R, double B, double T);
    void layPanelsFromStored();
    void deriveStored();
    void moveTo(QPointF p);
    void hover(QPointF p);
    bool hasContent() const { return !subtitleString_.isEmpty() || !subtitle_.isNull(); }
    double videoAspect() const;

    ZVSubtitleViewDelegate* delegate_ = nullptr;
    int type_ = 0;
    int scaleType_ = 0;
    QImage subtitle_;
    QString subtitleString_;
    QFont subtitleFont_;
    QColor subtitleColor_;
    int subtitleAlph_ = 0;
    bool enabled_ = true;
    float orginY_ = 0;
    bool freedom_ = false;
    QString textStr_;
    QRectF cliprect_;
    QRectF oFrame_;
    QSizeF videoSize_;
    QRectF stringRect_;
    int moveTouchPoint_ = ClipDragZoneNone;
    bool isTouchPointInClipRect_ = false;
    double left_ = 0, bottom_ = 0;
    // Panel frames kept in points (widgets hold whole points): left, right, top, bottom; y upwards.
    std::array<QRectF, 4> panels_;
    std::array<ZVCropTmpView*, 4> panelViews_{};
    QYTextFiledCenter* subtitleLb_ = nullptr;
};
