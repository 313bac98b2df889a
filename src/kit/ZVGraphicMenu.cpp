/*
 * Turns a list of items into row widgets stacked in a scrolled document, and shows the result as a
 * pop-up over another view. Item and row settings are only stored; reloadMenuItems reads them all
 * when it builds the rows, so call it after changing them. Showing the menu registers a mouse-down
 * monitor, and a press outside hides the menu and removes the monitor again. A row's click passes
 * through menuItemAction to the delegate and then to the signal, and the menu stays open.
 * Rebuilding and resizing share contentHeight_, which keeps the document as tall as its rows.
 */
#include "kit/ZVGraphicMenu.h"

#include "kit/ZVFlippedView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVScroller.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel, halves away from zero: 2.5 becomes 3, where a plain cast would give
// 2.
int px(double v) {
    return int(std::lround(v));
}

// Paints the menu's border above its rows, as a layer border lies above the layer's content.
class MenuBorder : public QWidget {
public:
    explicit MenuBorder(ZVGraphicMenu* menu) : QWidget(menu), menu_(menu) {
        // The overlay covers the whole menu and lies on top, so without this it would take the
        // clicks meant for the rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double w = menu_->menuBorderWidth();
        if (w <= 0 || !menu_->menuBorderColor().isValid()) {
            return;
        }
        QPainter painter(this);
        painter.setPen(QPen(menu_->menuBorderColor(), w));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the rectangle is inset by half the width to keep the
        // stroke inside. With width 1 on a 200 by 100 menu it runs from (0.5, 0.5) to (199.5,
        // 99.5).
        painter.drawRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }

private:
    ZVGraphicMenu* menu_;
};

// A separator line.
class MenuSeparator : public QWidget {
public:
    explicit MenuSeparator(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(55, 55, 55)); }
};

} // namespace

ZVGraphicMenu::ZVGraphicMenu(QWidget* parent) : QWidget(parent) {
    initView();
}

ZVGraphicMenu::~ZVGraphicMenu() {
    // The observer's callback holds a bare this, so it must be unregistered before the menu goes.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
    removeLocalMonitor();
}

// The child widgets must be created before the setters below run, because those setters
// dereference the scroll view, document and overlay.
void ZVGraphicMenu::initView() {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    menuBorderWidth_ = 1;
    menuBorderColor_ = QColor(160, 160, 160);

    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document's size is set by hand in resizeEvent and reloadMenuItems; a resizable widget
    // would have its size managed by the scroll area instead.
    scrollView_->setWidgetResizable(false);
    scrollView_->setFocusPolicy(Qt::NoFocus);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical)); // the editor's dark, thin scroller
    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    // The height of 550 is provisional until a resize or reload.
    documentView_ = new ZVFlippedView();
    documentView_->setGeometry(0, 0, width(), 550);
    scrollView_->setWidget(documentView_);
    borderOverlay_ = new MenuBorder(this);

    edgeInset_ = {3, 3, 3, 3};
    graphicAlignment_ = 0;
    setMenuBorderWidth(1);
    setMenuBorderColor(QColor(160, 160, 160));
    setMenuBackgroundColor(QColor(86, 86, 86));
    itemHeigh_ = 34;
    itemTextSize_ = 13;
    itemBackNormalColor_ = QColor(86, 86, 86);
    itemBackHoverColor_ = QColor(38, 135, 255);
    itemBackHighlightColor_ = QColor(38, 135, 255);
    itemTextNormalColor_ = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
}

void ZVGraphicMenu::setDataSource(const QList<ZVGraphicModel>& items) {
    dataSource_.clear();
    for (const auto& m : items) {
        // Each item is copied into its own object, so later changes to the caller's list do not
        // reach the menu. The overload taking shared pointers shares the items instead.
        dataSource_.push_back(std::make_shared<ZVGraphicModel>(m));
    }
}

void ZVGraphicMenu::setMenuBorderWidth(double width) {
    menuBorderWidth_ = width;
    borderOverlay_->update();
}

void ZVGraphicMenu::setMenuBorderColor(const QColor& color) {
    menuBorderColor_ = color;
    borderOverlay_->update();
}

void ZVGraphicMenu::setMenuBackgroundColor(const QColor& color) {
    menuBackgroundColor_ = color;
    QPalette pal = scrollView_->palette();
    pal.setColor(QPalette::Window, color);
    scrollView_->setPalette(pal);
    scrollView_->viewport()->setPalette(pal);
    scrollView_->viewport()->setAutoFillBackground(true);
    documentView_->setLayerBackgroundColor(color);
    // Also resets the rows' normal colour, so a different row colour must be set after this call.
    // Rows already built keep theirs until the next reload.
    itemBackNormalColor_ = color;
}

void ZVGraphicMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scrollView_->setGeometry(0, 0, width(), height());
    // Until the rows are built the document is the scroll view's bounds; afterwards it keeps their height.
    // (A hidden menu gets its resize late, on showing: it must not undo the rows' layout.)
    documentView_->setGeometry(0, 0, width(), contentHeight_ >= 0 ? int(contentHeight_) : height());
    borderOverlay_->setGeometry(rect());
    borderOverlay_->raise();
}

void ZVGraphicMenu::reloadMenuItems() {
    if (dataSource_.isEmpty()) {
        return;
    }
    // A row may be rebuilt from inside its own click: old rows go at the next turn of the event loop.
    for (const auto& row : rows_) {
        if (row) {
            // Deletion is deferred, so the old row is hidden now; otherwise it would show together
            // with the new ones.
            row->hide();
            row->deleteLater();
        }
    }
    rows_.clear();

    // Taken from the menu's width at this moment: 200 with side insets of 3 gives rows of 194.
    // Resizing does not refit the rows, so reload after a change of width.
    const double W = width() - edgeInset_.left - edgeInset_.right;
    double y = edgeInset_.top;
    for (int i = 0; i < dataSource_.size(); ++i) {
        const auto& item = dataSource_[i];
        if (!item) {
            // A null entry takes no space, but i still advances, so tags stay equal to data-source
            // indices.
            continue;
        }
        if (item->isSplit) {
            // A separator takes 7 pixels: 3 above, 1 for the line, 3 below. With the default
            // sizes, row, separator, row gives a row at 3, the line at 40, a row at 44 and a
            // content height of 81; the second row's tag is 2.
            y += 3;
            auto* line = new MenuSeparator(documentView_);
            line->setGeometry(px(edgeInset_.left + 5), px(y), px(W - 10), 1);
            // A child added to a parent that is already visible stays hidden until shown
            // explicitly.
            line->show();
            rows_.push_back(line);
            y += 1 + 3;
            continue;
        }
        auto* row = new ZVGraphicButton(documentView_);
        row->setGeometry(px(edgeInset_.left), px(y), px(W), px(itemHeigh_));
        row->setViewEnable(item->viewEnable);
        row->setTitleString(item->titleString);
        row->setTitleFontSize(itemTextSize_);
        row->setNormalColor(itemTextNormalColor_);
        row->setNormalBackgroundColor(itemBackNormalColor_);
        row->setGraphicAlignment(graphicAlignment_);
        row->setEdgeInset({0, 5, 0, 5});
        if (!item->imageString.isEmpty()) {
            const QPixmap image = ZVKitImages::named(item->imageString);
            // A name that yields no picture leaves the row with its title alone.
            if (!image.isNull()) {
                row->setNormalImage(image);
            }
        }
        // With no valid hover colour the row keeps its normal background under the pointer.
        row->setHoverBackgroundColor(itemBackHoverColor_.isValid() ? itemBackHoverColor_ : itemBackNormalColor_);
        row->setHighlightBackgroundColor(itemBackHighlightColor_);
        row->setViewTag(i);
        // Capturing this is sound because the rows descend from the menu and are destroyed with
        // it.
        row->setAction([this](ZVGraphicButton* sender) { menuItemAction(sender); });
        row->show();
        rows_.push_back(row);
        y += itemHeigh_;
    }
    // From here on the value is no longer -1, so resizeEvent keeps this height instead of using
    // the menu's own.
    contentHeight_ = px(y + edgeInset_.bottom);
    documentView_->setGeometry(0, 0, width(), int(contentHeight_));
    // Rows wider than a viewport narrowed by a scroller would scroll sideways: keep them in view.
    scrollView_->horizontalScrollBar()->setValue(0);
}

QList<QWidget*> ZVGraphicMenu::itemViews() const {
    QList<QWidget*> out;
    for (const auto& row : rows_) {
        if (row) {
            out.push_back(row);
        }
    }
    return out;
}

double ZVGraphicMenu::contentHeight() const {
    // Asks the widget, so before the first reload this is the document's provisional height, not
    // -1.
    return documentView_->height();
}

QPointF ZVGraphicMenu::menuOrigin(const QSizeF& viewSize, const QSizeF& menuSize, const QPointF& point, bool flipped) {
    // For an 800 by 600 view, a 200 by 150 menu and the point (700, 500), x becomes 600 and the
    // flipped y 450. Unflipped, y is 500 - 150 = 350.
    const double x = std::min(point.x(), viewSize.width() - menuSize.width());
    const double y = flipped ? std::min(viewSize.height() - menuSize.height(), point.y())
                             : std::max(0.0, point.y() - menuSize.height());
    return {x, y};
}

void ZVGraphicMenu::showMenuInView(QWidget* view, const QPointF& point) {
    if (!view) {
        return;
    }
    // Uses the menu's current size, so resize it before showing; nothing here fits it to its rows.
    const QPointF origin = menuOrigin(QSizeF(view->size()), QSizeF(size()), point, true);
    if (parentWidget() != view) {
        // setParent hides the widget even if it was visible, which is why show() must come after
        // it.
        setParent(view);
    }
    move(px(origin.x()), px(origin.y()));
    show();
    raise();
    addLocalMonitor();
}

void ZVGraphicMenu::showMenuInView(QWidget* view) {
    showMenuInView(view, QPointF(pos()));
}

void ZVGraphicMenu::hiddenMenuView() {
    removeLocalMonitor();
    // Off screen but still owned by its view, so the owner can show it again.
    hide();
}

bool ZVGraphicMenu::isShown() const {
    return parentWidget() && isVisible();
}

void ZVGraphicMenu::addLocalMonitor() {
    // Showing a menu that is already open must not register a second monitor.
    if (hasLocalMonitor()) {
        return;
    }
    QPointer<ZVGraphicMenu> self(this);
    mEventMonitor_ = ZVMouseDownMonitor::shared().addLocalMonitor(this, [self](QMouseEvent* event) {
        if (!self || !QApplication::activeWindow()) {
            return false;
        }
        // The press may belong to any widget, so the comparison is made in global coordinates.
        if (ZVMouseDownMonitor::globalRect(self).contains(event->globalPosition())) {
            return false; // on to the row under the pointer
        }
        // This removes the monitor whose callback is still running, so the captured pointer is not
        // used afterwards.
        self->hiddenMenuView();
        return true; // the click that closes the menu does nothing else
    });
}

void ZVGraphicMenu::removeLocalMonitor() {
    // An id of 0 means no monitor, so repeated calls, or destroying a menu that was not shown, do
    // nothing.
    if (mEventMonitor_) {
        ZVMouseDownMonitor::shared().removeMonitor(mEventMonitor_);
        mEventMonitor_ = 0;
    }
}

bool ZVGraphicMenu::hasLocalMonitor() const {
    return ZVMouseDownMonitor::shared().isInstalled(mEventMonitor_);
}

void ZVGraphicMenu::menuItemAction(ZVGraphicButton* row) {
    if (!row || !row->viewEnable()) {
        return;
    }
    // The delegate or a slot may delete the row or the whole menu. Both are tracked by guarded
    // pointers, and the index is read before either is called.
    QPointer<ZVGraphicButton> guard(row);
    QPointer<ZVGraphicMenu> self(this);
    const int index = row->viewTag();
    if (mDelegate_) {
        // The delegate is a plain pointer that the menu does not own: clear it with
        // setMDelegate(nullptr) before the delegate is destroyed.
        mDelegate_->graphicMenu(this, index);
    }
    if (self) {
        emit clickedAtIndex(this, index);
    }
    if (guard) {
        guard->setButtonState(ButtonStateNormal);
    }
}

void ZVGraphicMenu::ChangeLoanguage() {
    updateGeometry();
    update();
    // Reaches direct children only. Row titles are plain strings taken from the items, so new
    // wording needs updated items and a reload.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->updateGeometry();
        child->update();
    }
}

void ZVGraphicMenu::mousePressEvent(QMouseEvent* event) {
    event->accept(); // clicks on the margins stop here
}

void ZVGraphicMenu::mouseReleaseEvent(QMouseEvent* event) {
    // QWidget ignores mouse events by default, which would pass the release on to the view behind
    // the menu.
    event->accept();
}
