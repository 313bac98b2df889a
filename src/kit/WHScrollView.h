#pragma once

#include <QScrollArea>

// A scroll view that shows no scrollers of its own while its content scrolls.
class WHScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit WHScrollView(QWidget* parent = nullptr) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
};
