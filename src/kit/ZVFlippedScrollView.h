#pragma once

#include <QScrollArea>

// A scroll view whose document has a top-left origin (Qt's own).
class ZVFlippedScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ZVFlippedScrollView(QWidget* parent = nullptr) : QScrollArea(parent) { setFrameShape(QFrame::NoFrame); }
};
