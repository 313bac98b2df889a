#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

// The timeline's scroll view. Vertically it scrolls its document widget as usual (the rows are few);
// horizontally it only keeps the scroller for a content of any width: the document stays as wide as
// the visible area and its owner places what the window shows (a virtual canvas), so no widget has to
// be as wide as the timeline.
class ZVTrackScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ZVTrackScrollView(QWidget* parent = nullptr);

    // The document: reparented to the viewport, kept at the viewport's width.
    void setWidget(QWidget* widget);
    QWidget* widget() const { return widget_; }

    // The full size of the content in points; sets the scrollers' ranges.
    void setContentSize(double width, double height);
    double contentWidth() const { return contentWidth_; }
    double contentHeight() const { return contentHeight_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateScrollers();

    QPointer<QWidget> widget_;
    double contentWidth_ = 0;
    double contentHeight_ = 0;
};
