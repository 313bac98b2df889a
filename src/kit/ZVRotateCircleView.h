#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

// A view that keeps a rotation centre and the frame it started from, for its owner.
class ZVRotateCircleView : public QWidget {
    Q_OBJECT
public:
    explicit ZVRotateCircleView(QWidget* parent = nullptr) : QWidget(parent) {}

    QPointF rotateCenter() const { return rotateCenter_; }
    void setRotateCenter(const QPointF& p) { rotateCenter_ = p; }
    QRectF originFrame() const { return originFrame_; }
    void setOriginFrame(const QRectF& r) { originFrame_ = r; }

private:
    QPointF rotateCenter_;
    QRectF originFrame_;
};
