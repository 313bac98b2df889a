#pragma once

#include "kit/ZVPlainButton.h"

#include <QPointF>
#include <QVariantMap>

class BackButtonDelegate {
public:
    virtual ~BackButtonDelegate() = default;
    // "buttonposition": the drag's offset as text "{x, y}"; "buttonKey": the button's tag.
    virtual void goBackParams(const QVariantMap& params) {}
};

// A button that reports how far it is dragged instead of sending an action.
class BackButton : public ZVPlainButton {
    Q_OBJECT
public:
    explicit BackButton(QWidget* parent = nullptr) : ZVPlainButton(parent) {}

    QColor backgroundColor() const { return ZVPlainButton::backgroundColor(); }
    void setBackgroundColor(const QColor& color) { setPaintedBackgroundColor(color); }
    BackButtonDelegate* backButtonDelegate() const { return delegate_; }
    void setBackButtonDelegate(BackButtonDelegate* delegate) { delegate_ = delegate; }
    QPointF originPoint() const { return originPoint_; }

    // The platform's text form of a point.
    static QString stringFromPoint(const QPointF& p);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF locationInSuperview(QMouseEvent* event) const;
    BackButtonDelegate* delegate_ = nullptr;
    QPointF originPoint_;
};
