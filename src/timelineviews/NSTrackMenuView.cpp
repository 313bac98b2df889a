/*
 * Shows a pop-up list inside a host widget and reports the chosen entry to a delegate.
 * setDataSource stacks rows and separators from the models and sizes the view; showMenuInView
 * places it using that height, so the entries should be set first. Mouse events travel from a row
 * to the menu through the item delegate, and the row's tag carries its index in the data source.
 * While the menu is up, a mouse-down monitor watches for presses outside it. Owner code called for
 * a choice may delete the menu or its rows, so weak pointers guard the steps that follow.
 */
#include "timelineviews/NSTrackMenuView.h"

#include "kit/ZVFlippedView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVViewRefresh.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timelineviews/ZVTrackIcons.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

namespace {
const QColor kMenuGrey(0x52, 0x52, 0x52);
const QColor kHighlight(0x37, 0x37, 0x37);
} // namespace

// ---- ZVTrackMenuItem ----

ZVTrackMenuItem::ZVTrackMenuItem(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    ZVViewFrame::setBackgroundColor(this, kMenuGrey);
    imageView_ = new QLabel(this);
    imageView_->setGeometry(5, 5, 24, 24);
    titleLabel_ = new ZVLabel(this);
    // The title starts right of the icon and leaves 15 free at the end. In a default menu 176 wide
    // a row is 170, so the title gets 170 - 34 - 15 = 121.
    titleLabel_->setGeometry(QRectF(34, 5, frame.width() - 34 - 15, 24).toRect());
    titleLabel_->setBordered(false);
    titleLabel_->setAlignment(ZVTextFieldBase::AlignLeft);
    QFont font = titleLabel_->font();
    font.setPixelSize(13);
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(QColor(0xDA, 0xDA, 0xDA));
    titleLabel_->setMaximumNumberOfLines(1);
    // Fills the label only until setMenuModel puts the entry's title in.
    titleLabel_->setStringValue(QCoreApplication::applicationName());
    // Clicks on the label belong to the row.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

// Selected means highlighted under the pointer here, not chosen; a choice is reported by
// mousePressEvent.
void ZVTrackMenuItem::setIsSelected(bool selected) {
    isSelected_ = selected;
    ZVViewFrame::setBackgroundColor(this, selected ? kHighlight : kMenuGrey);
}

void ZVTrackMenuItem::setMenuModel(const ZVTrackMenuModel& model) {
    menuModel_ = model;
    imageView_->setPixmap(ZVTrackIcons::icon(model.imageString));
    titleLabel_->setStringValue(model.titleString);
}

void ZVTrackMenuItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Taken before the call, because the delegate may delete this row while handling the press.
    QPointer<ZVTrackMenuItem> self(this);
    if (mDelegate_)
        mDelegate_->trackMenuItemMouseDown(this, event);
    if (self) // the choice may have rebuilt the menu
        setIsSelected(false);
}

void ZVTrackMenuItem::enterEvent(QEnterEvent*) {
    // The row does not highlight itself: the menu first clears the other rows. Without a delegate,
    // hovering changes nothing.
    if (mDelegate_)
        mDelegate_->trackMenuItemMouseEntered(this);
}

void ZVTrackMenuItem::leaveEvent(QEvent*) {
    setIsSelected(false);
}

void ZVTrackMenuItem::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}

// ---- NSTrackMenuView ----

NSTrackMenuView::NSTrackMenuView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    scrollView_ = new QScrollArea(this);
    scrollView_->setGeometry(0, 0, 176, 40);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area will not resize its content, so setDataSource has to set the content's size
    // itself.
    scrollView_->setWidgetResizable(false);
    ZVViewFrame::setBackgroundColor(scrollView_->viewport(), kMenuGrey);
    contentView_ = new ZVFlippedView;
    contentView_->setGeometry(scrollView_->rect());
    contentView_->setLayerBackgroundColor(kMenuGrey);
    contentView_->setStyleSheet(QStringLiteral("ZVFlippedView { border: 1px solid #A0A0A0; }"));
    // The content view was made without a parent; the scroll area takes ownership of it here.
    scrollView_->setWidget(contentView_);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

NSTrackMenuView::~NSTrackMenuView() {
    // Covers a menu destroyed while still open. An id of 0 means no monitor is registered.
    if (mEventMonitor_)
        ZVMouseDownMonitor::shared().removeMonitor(mEventMonitor_);
}

void NSTrackMenuView::setDataSource(const QList<ZVTrackMenuModel>& dataSource) {
    dataSource_ = dataSource;
    if (dataSource_.isEmpty())
        return;
    // A rebuild (a new language, new entries) replaces the old rows instead of stacking new ones over them.
    ZVRetireViews(itemArray_);
    ZVRetireViews(separatorArray_);

    const double W = width();
    double rowY = kMargin;
    for (qint64 i = 0; i < dataSource_.size(); ++i) {
        const ZVTrackMenuModel& model = dataSource_[i];
        // A separator takes 3 + 1 + 3 = 7 in height and gets no row in itemArray_.
        if (model.menuType == 0) {
            rowY += kMargin;
            auto* line = new QWidget(contentView_);
            line->setGeometry(QRectF(8, rowY, W - 16, 1).toRect());
            ZVViewFrame::setBackgroundColor(line, kHighlight);
            line->show();
            separatorArray_.append(line);
            rowY += 1 + kMargin;
            continue;
        }
        auto* item = new ZVTrackMenuItem(QRectF(kMargin, rowY, W - 2 * kMargin, kRowHeight), contentView_);
        item->setMDelegate(this);
        // The tag is the index in the data source, separators included. With entry, separator,
        // entry, the last row has tag 2 but stands at position 1 in itemArray_.
        item->setViewTag(i);
        item->setMenuModel(model);
        // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
        item->show();
        itemArray_.append(item);
        rowY += kRowHeight;
    }
    const double C = rowY + kMargin;
    // Six rows need 3 + 6 * 34 + 3 = 210, which is under 238, so all of them show. Seven need 244,
    // so the view shrinks to 204, the height of six rows, and the content scrolls. Exactly 238
    // scrolls as well.
    const double V = C < kScrollLimit ? C : kScrolledHeight;
    contentView_->setGeometry(QRectF(contentView_->x(), contentView_->y(), W, C).toRect());
    scrollView_->setGeometry(QRectF(scrollView_->x(), scrollView_->y(), W, V).toRect());
    setGeometry(QRectF(x(), y(), W, V).toRect());
}

void NSTrackMenuView::showMenuInView(QWidget* host, const QPointF& point) {
    if (!host)
        return;
    // With a height of 210, a host 500 high and a point at y 400, the bottom would be at 610, so
    // the menu goes above, with its top at 190.
    const double h = height();
    // Qt's host is top-down: hang below the point when the host has room there, else above it.
    const double top = point.y() + h <= host->height() ? point.y() : point.y() - h;
    // Qt hides a widget when its parent changes and moves it to the host's origin, so placing,
    // raising and showing must come after this.
    if (parentWidget() != host)
        setParent(host);
    setGeometry(QRectF(point.x(), top, width(), h).toRect());
    raise();
    show();
    addLocalMonitor();
}

void NSTrackMenuView::showMenuInView(QWidget* host) {
    showMenuInView(host, pos());
}

void NSTrackMenuView::hiddenMenuView() {
    if (mEventMonitor_) {
        ZVMouseDownMonitor::shared().removeMonitor(mEventMonitor_);
        // Zeroed so that the destructor does not remove the monitor again and the next showing can
        // register a new one.
        mEventMonitor_ = 0;
    }
    hide();
}

void NSTrackMenuView::addLocalMonitor() {
    // Showing an already open menu again must not register a second monitor, since only one id is
    // kept.
    if (mEventMonitor_)
        return;
    QPointer<NSTrackMenuView> self(this);
    mEventMonitor_ = ZVMouseDownMonitor::shared().addLocalMonitor(this, [self](QMouseEvent* event) {
        // Compared in global coordinates, as the press may be aimed at any widget. Hiding removes
        // the monitor from inside its own callback, which ZVMouseDownMonitor has to allow.
        if (self && !ZVMouseDownMonitor::globalRect(self).contains(event->globalPosition()))
            self->hiddenMenuView();
        return false; // the click still reaches its target
    });
}

void NSTrackMenuView::trackMenuItemMouseDown(ZVTrackMenuItem* item, QMouseEvent*) {
    // Index and model are copied before any delegate call, because the delegate may rebuild the
    // menu and with it destroy the item.
    const qint64 index = item->viewTag();
    const ZVTrackMenuModel model = item->menuModel();
    QPointer<NSTrackMenuView> self(this);
    // One choice makes two calls, first by index, then by model, so a delegate overriding both
    // must not act twice. The first call may delete the menu, hence the test before the second.
    if (mDelegate_)
        mDelegate_->trackMenuViewSelectedAtIndex(this, index);
    if (self && mDelegate_)
        mDelegate_->trackMenuViewSelectedWithModel(this, model);
    if (self)
        hiddenMenuView();
}

void NSTrackMenuView::trackMenuItemMouseEntered(ZVTrackMenuItem* item) {
    // Clearing every row first keeps at most one highlighted, even if a leave event did not
    // arrive.
    for (ZVTrackMenuItem* row : itemArray_)
        row->setIsSelected(false);
    item->setIsSelected(true);
}

void NSTrackMenuView::ChangeLoanguage() {
    // Titles come in already localised, so translated ones need a new setDataSource call.
    ZVRefreshViewAndSubviews(this);
}
