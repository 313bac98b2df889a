#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

class BaseCutTrackView;

// Told how far a trim handle has been dragged (points; the handle's type: 0 left, 1 right).
class BaseCutTrackViewDelegate {
public:
    virtual ~BaseCutTrackViewDelegate() = default;
    virtual void getCutViewMoveValue(float /*value*/, qint64 /*trackImageViewType*/) {}
    virtual void getFinishViewMoveValue(float /*value*/, qint64 /*trackImageViewType*/) {}
};

// An older trim handle at either end of a clip block. Dragging it reports the travel to its delegate;
// a media clip (a movie or sound file) may not grow beyond its source length nor cross its other end.
// The handle takes clicks in an area of at least 44 by 44 points around itself, also where that area
// reaches past its own bounds into its superview. The owner sets the clip's five values before a drag.
class BaseCutTrackView : public QWidget {
    Q_OBJECT
public:
    BaseCutTrackView(const QRectF& frame, qint64 trackImageViewType, qint64 trackImageState, QWidget* parent = nullptr);
    ~BaseCutTrackView() override;

    BaseCutTrackViewDelegate* cutTrackDelegate() const { return cutTrackDelegate_; }
    void setCutTrackDelegate(BaseCutTrackViewDelegate* d) { cutTrackDelegate_ = d; }

    QString trackType() const { return trackType_; }
    void setTrackType(const QString& type) { trackType_ = type; }
    float originTime() const { return originTime_; }
    void setOriginTime(float t) { originTime_ = t; }
    float originX() const { return originX_; }
    void setOriginX(float x) { originX_ = x; }
    float originMAXX() const { return originMAXX_; }
    void setOriginMAXX(float x) { originMAXX_ = x; }
    // The clip's width (named apart from the widget's own width()).
    float clipWidth() const { return clipWidth_; }
    void setClipWidth(float w) { clipWidth_ = w; }
    qint64 trackImageViewType() const { return trackImageViewType_; }
    void setTrackImageViewType(qint64 type);
    qint64 trackImageState() const { return trackImageState_; }
    void setTrackImageState(qint64 state);
    float moveValue() const { return moveValue_; }

    // The file extensions whose clips are held to their source length.
    static bool isMediaType(const QString& trackType);
    // The area that takes clicks, in the superview's coordinates: the frame grown evenly to 44 by 44.
    QRectF hitRect() const;

    // What a drag to the superview x `x` reports, and where the handle then stands (pps: points per
    // second of the timeline). `crossed` tells the right handle's crossing case.
    struct DragResult {
        float offset = 0;
        float handleX = 0;
        bool crossed = false;
    };
    DragResult dragResult(float x, float pps) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchSuperview();
    void press(const QPointF& inSuperview);
    void dragTo(const QPointF& inSuperview, bool release);

    BaseCutTrackViewDelegate* cutTrackDelegate_ = nullptr;
    QString trackType_;
    float originTime_ = 0;
    float originX_ = 0;
    float originMAXX_ = 0;
    float clipWidth_ = 0;
    qint64 trackImageViewType_ = 0;
    qint64 trackImageState_ = 0;
    QPointF pressInSelf_;
    QPointF pressInSuperview_;
    float moveValue_ = 0;
    bool dragging_ = false;
    QWidget* watched_ = nullptr;
};
