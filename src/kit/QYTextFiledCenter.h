#pragma once

#include "kit/ZVTextFieldBase.h"

// A field that draws only its string, in its font and text colour, into its bounds: no background, no
// border, no field drawing of its own.
class QYTextFiledCenter : public ZVTextFieldBase {
    Q_OBJECT
public:
    explicit QYTextFiledCenter(QWidget* parent = nullptr);

    // A vertical origin kept for the owner.
    double oringeY() const { return oringeY_; }
    void setOringeY(double y) { oringeY_ = y; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double oringeY_ = 0;
};
