#include "shell/ZVSplitView.h"

#include <QMouseEvent>

#include <algorithm>
#include <QSplitterHandle>

namespace {

class ZVSplitHandle : public QSplitterHandle {
public:
    ZVSplitHandle(Qt::Orientation o, ZVSplitView* parent) : QSplitterHandle(o, parent), view_(parent) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            // Where on the divider it was grabbed, so that it keeps that place under the pointer.
            offset_ = pick(view_->mapFromGlobal(e->globalPosition().toPoint())) -
                      view_->dividerPosition(view_->indexOf(this) - 1);
            pressed_ = true;
        }
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressed_ || !(e->buttons() & Qt::LeftButton)) {
            return;
        }
        const int pos = pick(view_->mapFromGlobal(e->globalPosition().toPoint())) - offset_;
        const int divider = view_->indexOf(this) - 1;
        moveSplitter(view_->constrainedPosition(divider, pos));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        pressed_ = false;
        // Resizing is opaque, so the base class does not move the divider again on release.
        QSplitterHandle::mouseReleaseEvent(e);
    }

private:
    int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    ZVSplitView* view_;
    int offset_ = 0;
    bool pressed_ = false;
};

} // namespace

ZVSplitView::ZVSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setOpaqueResize(true);
    // Divider positions are in the view's own coordinates: no frame around the panes.
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setChildrenCollapsible(false);
    setHandleWidth(1);
}

QSplitterHandle* ZVSplitView::createHandle() {
    return new ZVSplitHandle(orientation(), this);
}

int ZVSplitView::constrainedPosition(int divider, int pos) const {
    if (!limits_) {
        return pos;
    }
    const auto [lo, hi] = limits_(divider);
    if (hi < lo) {
        return lo;
    }
    return std::clamp(pos, lo, hi);
}

void ZVSplitView::dragDivider(int divider, int pos) {
    moveSplitter(constrainedPosition(divider, pos), divider + 1);
}

int ZVSplitView::dividerPosition(int divider) const {
    // The end of the pane before the divider (what moving the divider sets).
    const QList<int> s = sizes();
    int pos = 0;
    for (int i = 0; i <= divider && i < s.size(); ++i) {
        pos += s[i] + (i > 0 ? handleWidth() : 0);
    }
    return pos;
}
