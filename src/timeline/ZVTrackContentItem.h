#pragma once

#include "timeline/ZVTrackLayerView.h"

// The background of one timeline row; clip cells take their y and height from it.
class ZVTrackContentItem : public ZVTrackLayerView {
    Q_OBJECT
public:
    explicit ZVTrackContentItem(QWidget* parent = nullptr);
    ZVTrackContentItem(const QRect& frame, QWidget* parent);
};
