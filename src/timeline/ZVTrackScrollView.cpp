/*
 * Keeps the scroll bars in step with the content size and the viewport, and moves the document
 * widget vertically only. A new widget, a new content size and a resize all end in
 * updateScrollers, which sets the ranges first and then places the widget from the vertical value.
 * The horizontal value moves nothing here.
 */
#include "timeline/ZVTrackScrollView.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

ZVTrackScrollView::ZVTrackScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
}

void ZVTrackScrollView::setWidget(QWidget* widget) {
    widget_ = widget;
    if (widget_) {
        widget_->setParent(viewport());
        widget_->show();
    }
    updateScrollers();
}

void ZVTrackScrollView::setContentSize(double width, double height) {
    contentWidth_ = width;
    contentHeight_ = height;
    updateScrollers();
}

void ZVTrackScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollers();
}

// The deltas are ignored: the position comes from the bar's current value, so a horizontal scroll
// leaves the widget where it is.
void ZVTrackScrollView::scrollContentsBy(int, int) {
    if (widget_) {
        widget_->move(0, -verticalScrollBar()->value());
    }
}

void ZVTrackScrollView::wheelEvent(QWheelEvent* event) {
    // Shift turns a plain wheel sideways, as on other timelines (the scroll bar alone would take it as
    // a page of rows).
    const QPoint angle = event->angleDelta();
    if ((event->modifiers() & Qt::ShiftModifier) && angle.x() == 0 && angle.y() != 0) {
        // An angle of (0, 120) becomes (120, 0). Shift is taken out of the modifiers so that the
        // base class handles it as a plain sideways wheel.
        QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(event->pixelDelta().y(), 0),
                             QPoint(angle.y(), 0), event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                             event->phase(), event->inverted(), event->source());
        QAbstractScrollArea::wheelEvent(&sideways);
        // The base class marked the local copy, so its answer must be carried back to the event Qt
        // delivered.
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ZVTrackScrollView::updateScrollers() {
    const QSize vp = viewport()->size();
    auto range = [](double content, int visible) {
        // Content of 1000.2 in a viewport of 300 gives 1001 - 300 = 701; content that fits gives
        // 0. Clamping before the cast keeps huge widths from overflowing int.
        const double r = std::ceil(content) - visible;
        return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(INT_MAX)));
    };
    horizontalScrollBar()->setRange(0, range(contentWidth_, vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, range(contentHeight_, vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    verticalScrollBar()->setSingleStep(20);
    if (widget_) {
        // At least the viewport's height, so short rows still fill it, and at most Qt's largest
        // widget size.
        const int h = std::max(vp.height(), static_cast<int>(std::ceil(std::min(contentHeight_, 16777215.0))));
        widget_->setGeometry(0, -verticalScrollBar()->value(), vp.width(), h);
    }
}
