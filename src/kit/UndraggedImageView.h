#pragma once

#include "kit/ZVFlippedImageView.h"

// An image view on which nothing can be dropped.
class UndraggedImageView : public ZVFlippedImageView {
    Q_OBJECT
public:
    explicit UndraggedImageView(QWidget* parent = nullptr) : ZVFlippedImageView(parent) { setAcceptDrops(false); }
};
