#pragma once

#include "kit/ZVMouseDownMonitor.h"

#include <QColor>
#include <QMenu>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class BaseTransitionView;

// An older selectable block of the timeline: a 2-point border, light while selected, and a watch on
// clicks anywhere in the application that keeps the selection while they land inside and drops it
// (and stops watching) at the first one outside.
class BaseTrackBlockView : public QWidget {
    Q_OBJECT
public:
    explicit BaseTrackBlockView(QWidget* parent = nullptr);
    ~BaseTrackBlockView() override;

    static inline const QColor kSelectedBorder{252, 237, 212};
    static inline const QColor kNormalBorder{78, 54, 46};
    static constexpr double kBorderWidth = 2;

    void initBorder();
    void hiddenBorder();
    QColor borderColor() const { return borderColor_; }
    // Starts watching clicks (again, when already watching).
    void initMonitor();
    bool isMonitoring() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click outside: the block is no longer selected.
    virtual void deselect() = 0;

private:
    QColor borderColor_ = kNormalBorder;
    ZVMouseDownMonitor::MonitorId monitor_ = 0;
};

class BaseTransitionViewDelegate {
public:
    virtual ~BaseTransitionViewDelegate() = default;
    virtual void removeOfView(BaseTransitionView* /*view*/) {}
};

// A transition block: a press selects it; a right press while selected offers to delete it.
class BaseTransitionView : public BaseTrackBlockView {
    Q_OBJECT
public:
    explicit BaseTransitionView(QWidget* parent = nullptr);

    BaseTransitionViewDelegate* transitionDelegate() const { return transitionDelegate_; }
    void setTransitionDelegate(BaseTransitionViewDelegate* d) { transitionDelegate_ = d; }
    qint64 selfTag() const { return selfTag_; }
    void setSelfTag(qint64 tag) { selfTag_ = tag; }
    QPointF pointDown() const { return pointDown_; }
    bool isSelected() const { return selected_; }
    // The delete menu while it is shown (null otherwise).
    QMenu* contextMenu() const { return menu_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void deselect() override;

private:
    BaseTransitionViewDelegate* transitionDelegate_ = nullptr;
    qint64 selfTag_ = 0;
    QPointF pointDown_;
    bool selected_ = false;
    QPointer<QMenu> menu_;
};

// A clip block; its owner selects it (isSelect, initBorder, initMonitor).
class BaseVideoTrackView : public BaseTrackBlockView {
    Q_OBJECT
public:
    explicit BaseVideoTrackView(QWidget* parent = nullptr);
    bool isSelect() const { return isSelect_; }
    void setIsSelect(bool s) { isSelect_ = s; }

protected:
    void deselect() override;

private:
    bool isSelect_ = false;
};
