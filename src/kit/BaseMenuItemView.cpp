/*
 * Builds a menu row and carries a click on it out to the menu's owner. The item creates the row
 * view, fills in its title and index, and registers itself as the row's delegate. The row tracks
 * hover for its colour and pairs each release with an earlier press. On a paired release it hides
 * the enclosing menu first and then calls the item, which passes the event to its own delegate if
 * one is set.
 */
#include "kit/BaseMenuItemView.h"

#include "kit/ZVTextMeasure.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

BaseMenuItemContextView::BaseMenuItemContextView(QWidget* parent) : QWidget(parent) {
    setFixedSize(160, 24);
    backView_ = new QWidget(this);
    backView_->setGeometry(rect());
    // Lets the mouse through, so that presses land on the row itself rather than on this child.
    backView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    itemImage_ = new QLabel(this);
    itemImage_->setFixedSize(16, 16);
    itemLabel_ = new QLabel(this);
    itemLabel_->setFont(ZVTextMeasure::systemFont(13));
    row->addWidget(itemImage_);
    row->addWidget(itemLabel_, 1);
    // The picture and the label must not take the mouse either: the press and release pair is
    // tracked in the row's own handlers.
    for (QWidget* w : {static_cast<QWidget*>(itemImage_), static_cast<QWidget*>(itemLabel_)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void BaseMenuItemContextView::paintEvent(QPaintEvent* event) {
    itemImage_->clear();
    QPainter p(this);
    p.fillRect(event->rect(), inside_ ? palette().color(QPalette::Active, QPalette::Highlight) : QColor(Qt::white));
}

void BaseMenuItemContextView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    inside_ = true;
    update();
}

void BaseMenuItemContextView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    inside_ = false;
    update();
}

void BaseMenuItemContextView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    event->accept();
}

void BaseMenuItemContextView::mouseReleaseEvent(QMouseEvent*) {
    // A menu opened by a press under the pointer receives that press's release: only a press made
    // in the open menu chooses an item.
    if (!std::exchange(pressed_, false)) {
        return;
    }
    // The row sits somewhere below the menu in the widget tree, so the parents are climbed until
    // the nearest QMenu; menus further up are not hidden here.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            menu->hide();
            break;
        }
    }
    if (delegate_) {
        delegate_->menuItemContextViewClicked(this);
    }
}

BaseMenuItemView::BaseMenuItemView(const QString& title, long indexPath, QObject* parent)
    : QWidgetAction(parent), title_(title), currentIndex_(indexPath) {
    contextView_ = new BaseMenuItemContextView;
    // One more than the item's index, so item 0 carries 1 and a paramIndex of 0 remains the
    // untouched default.
    contextView_->paramIndex = currentIndex_ + 1;
    contextView_->itemLabel()->setText(title_);
    // As wide as its text needs: the menu takes the width of its widest row.
    contextView_->setFixedWidth(std::max(contextView_->width(), contextView_->sizeHint().width()));
    contextView_->setDelegate(this);
    // The action owns the row from here on, which is why the row was created without a parent.
    setDefaultWidget(contextView_);
    setText(title_);
}

void BaseMenuItemView::menuItemContextViewClicked(BaseMenuItemContextView*) {
    if (delegate_) {
        delegate_->menuItemViewClicked(this);
    }
}
