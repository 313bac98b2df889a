/*
 * Provides selectable timeline blocks whose border shows their selection. initMonitor() registers
 * a click callback that renews the border for clicks inside the block; a click outside calls the
 * subclass's deselect(), restores the normal border and ends the watch. The transition block
 * starts this itself on a left press and offers a delete menu on a right press.
 */
#include "timelineviews/BaseTrackBlockView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

BaseTrackBlockView::BaseTrackBlockView(QWidget* parent) : QWidget(parent) {}

BaseTrackBlockView::~BaseTrackBlockView() {
    // The callback captures this block, so it must not outlive it.
    ZVMouseDownMonitor::shared().removeMonitor(monitor_);
}

void BaseTrackBlockView::initBorder() {
    borderColor_ = kSelectedBorder;
    update();
}

void BaseTrackBlockView::hiddenBorder() {
    borderColor_ = kNormalBorder;
    update();
}

// The border is the block's only look; it follows the selection (initBorder, hiddenBorder).
void BaseTrackBlockView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A pen is centred on its line, so insetting by half its width keeps the whole border inside
    // the widget.
    const double half = kBorderWidth / 2;
    p.setPen(QPen(borderColor_, kBorderWidth));
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

bool BaseTrackBlockView::isMonitoring() const {
    return monitor_ && ZVMouseDownMonitor::shared().isInstalled(monitor_);
}

void BaseTrackBlockView::initMonitor() {
    auto& monitors = ZVMouseDownMonitor::shared();
    // Dropping the earlier registration first leaves one callback per block, however often it is
    // pressed.
    monitors.removeMonitor(monitor_);
    monitor_ = monitors.addLocalMonitor(this, [this](QMouseEvent* event) {
        if (ZVMouseDownMonitor::globalRect(this).contains(event->globalPosition())) {
            initBorder();
        } else {
            deselect();
            hiddenBorder();
            ZVMouseDownMonitor::shared().removeMonitor(monitor_);
            monitor_ = 0;
        }
        return false; // the click goes on as it came
    });
}

// ---- Transition block ----

BaseTransitionView::BaseTransitionView(QWidget* parent) : BaseTrackBlockView(parent) {}

void BaseTransitionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pointDown_ = event->position();
        initBorder();
        selected_ = true;
        initMonitor();
    } else if (event->button() == Qt::RightButton && selected_) {
        if (menu_)
            menu_->deleteLater();
        menu_ = new QMenu(this);
        QAction* remove = menu_->addAction(QString::fromUtf8("删除"));
        remove->setShortcut(QKeySequence());
        // The guarded pointer turns null if the block is destroyed, and the handler then does
        // nothing.
        QPointer<BaseTransitionView> self(this);
        connect(remove, &QAction::triggered, this, [self] {
            if (self && self->transitionDelegate_)
                self->transitionDelegate_->removeOfView(self);
        });
        // popup() returns at once, so the menu lives on the heap until it hides. Deletion is
        // deferred, which lets a chosen action still fire, and menu_ then becomes null by itself.
        connect(menu_, &QMenu::aboutToHide, menu_, &QObject::deleteLater);
        menu_->popup(event->globalPosition().toPoint());
    }
}

void BaseTransitionView::deselect() {
    selected_ = false;
}

// ---- Clip block ----

BaseVideoTrackView::BaseVideoTrackView(QWidget* parent) : BaseTrackBlockView(parent) {}

void BaseVideoTrackView::deselect() {
    // Only the flag is cleared here; the monitor callback resets the border right after.
    isSelect_ = false;
}
