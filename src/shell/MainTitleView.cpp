/*
 * Draws the editing window's title bar: a centred project title, a right-aligned draft-save status
 * and a "more" icon that opens a menu of links. Child widgets are placed by hand from the bar's
 * width, so a resize recomputes their geometry. The labels and the icon ignore the mouse, which
 * leaves the bar itself to decide whether a left click hits the icon or a double click zooms the
 * window. The menu is built on first use, and both its texts and its link addresses come from the
 * language table.
 */
#include "shell/MainTitleView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTitleMoreView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <QUrl>

#include <utility>

namespace {

// The more icon's pictures; drawn here when the resources have none.
QPixmap moreImage(const QString& name, const QColor& dots) {
    return ZVKitImages::namedOrDrawn(name, QSize(28, 28), [&dots](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(dots);
        // Dot centres fall at x = 5, 14 and 23, so the row is centred in the 28-pixel canvas.
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QPointF(5 + i * 9, 14), 2.6, 2.6);
        }
    });
}

// Both fields are keys for localizedString(): one gives the menu text, the other the address to
// open.
struct MoreItem {
    const char* title;
    const char* urlKey;
};
constexpr MoreItem kMoreItems[] = {
    {"ServiceItem", "ClientUrl"},
    {"FeedbackItem", "ProductsUrl"},
    {"WebsiteItem", "HomeUrl"},
    {"QuestionItem", "WenjuanUrl"},
};

} // namespace

MainTitleView::MainTitleView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    openFileLabel_ = new ZVLabel(QStringLiteral("  "), this);
    openFileLabel_->setObjectName(QStringLiteral("openFileLabel"));
    openFileLabel_->setFont(QFont(font().family(), 14));
    openFileLabel_->setTextColor(QColor(0xDA, 0xDA, 0xDA));
    openFileLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    saveDraftLabel_ = new ZVLabel(QStringLiteral("  "), this);
    saveDraftLabel_->setObjectName(QStringLiteral("saveDraftLabel"));
    saveDraftLabel_->setFont(QFont(font().family(), 12));
    saveDraftLabel_->setTextColor(QColor(0xAA, 0xAA, 0xAA));
    saveDraftLabel_->setAlignment(ZVTextFieldBase::AlignRight);
    // Clicks go to the title bar (zoom, more menu), not to the labels.
    openFileLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveDraftLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must follow the creation of both labels: making the icon runs layoutViews(), which uses them
    // without a null check.
    moreImageView();
    layoutViews();
}

ZVTitleMoreView* MainTitleView::moreImageView() {
    if (!moreImageView_) {
        moreImageView_ = new ZVTitleMoreView(this);
        moreImageView_->setNormalImage(moreImage(QStringLiteral("icon_more_normal"), QColor(0xAA, 0xAA, 0xAA)));
        moreImageView_->setHoverImage(moreImage(QStringLiteral("icon_more_hover"), QColor(0xFF, 0xFF, 0xFF)));
        moreImageView_->setHighlightImage(moreImage(QStringLiteral("icon_more_highlight"), QColor(0x28, 0x87, 0xFF)));
        // Its clicks are the title bar's: the bar hit-tests the icon's frame.
        moreImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layoutViews();
    }
    return moreImageView_;
}

// At width 1000 the title spans x 70 to 930, equal margins keeping it centred on the bar; the
// draft status spans 787 to 952 and the icon 968 to 982.
void MainTitleView::layoutViews() {
    const int w = width();
    const int y0 = std::max(0, (height() - 28) / 2);
    openFileLabel_->setGeometry(70, y0, std::max(0, w - 140), 28);
    saveDraftLabel_->setGeometry(w - 213, y0, 165, 28);
    if (moreImageView_) {
        // The 7-pixel offset centres the 14-pixel icon in the 28-pixel band shared with the
        // labels.
        moreImageView_->setGeometry(w - 32, y0 + 7, 14, 14);
    }
}

void MainTitleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void MainTitleView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0x52, 0x52, 0x52));
}

// An empty title is stored, but the label keeps its previous text; reset() is what blanks it.
void MainTitleView::setTitleString(const QString& title) {
    titleString_ = title;
    if (!title.isEmpty()) {
        openFileLabel_->setStringValue(title);
    }
}

void MainTitleView::reset() {
    titleString_.clear();
    saveDraftFailed_ = false;
    openFileLabel_->setStringValue(QStringLiteral("  "));
    saveDraftLabel_->setTextColor(QColor(0xAA, 0xAA, 0xAA));
    saveDraftLabel_->setToolTip(QString());
    saveDraftLabel_->setStringValue(QStringLiteral("  "));
}

void MainTitleView::updateSaveDraftTime() {
    saveDraftFailed_ = false;
    saveDraftLabel_->setTextColor(QColor(0xAA, 0xAA, 0xAA));
    saveDraftLabel_->setToolTip(QString());
    saveDraftLabel_->setStringValue(QStringLiteral("%1  %2").arg(
        localizedString(QStringLiteral("AutoSaveSuc")), QTime::currentTime().toString(QStringLiteral("HH:mm"))));
}

// The failed state and its colour last until updateSaveDraftTime() or reset() clears them.
void MainTitleView::showSaveDraftFailed(const QString& reason) {
    saveDraftFailed_ = true;
    saveDraftLabel_->setTextColor(QColor(0xFF, 0x6A, 0x5A));
    saveDraftLabel_->setStringValue(QStringLiteral("%1  %2").arg(
        localizedString(QStringLiteral("AutoSaveFailed")), QTime::currentTime().toString(QStringLiteral("HH:mm"))));
    saveDraftLabel_->setToolTip(reason);
}

void MainTitleView::initMoreMenu() {
    if (moreMenu_) {
        return;
    }
    moreMenu_ = new QMenu(QStringLiteral("Menu"), this);
    setNeedsLayout(true);
}

// Refills the menu with texts looked up now, so calling it again after a language change relabels
// the entries. Before the menu exists there is nothing to do, as initMoreMenu() fills it on
// creation. The argument is ignored.
void MainTitleView::setNeedsLayout(bool) {
    if (!moreMenu_) {
        return;
    }
    moreMenu_->clear();
    for (const MoreItem& item : kMoreItems) {
        const QString urlKey = QLatin1String(item.urlKey);
        // The key is captured by value because the handler runs long after this loop's string is
        // gone.
        moreMenu_->addAction(localizedString(QLatin1String(item.title)), this, [this, urlKey] { openLink(urlKey); });
    }
}

void MainTitleView::openLink(const QString& key) {
    // Resolved at click time, so the address follows the current language.
    const QString url = localizedString(key);
    if (urlAction_) {
        urlAction_(url);
    } else {
        ZVDesktopLink::openAddress(url, this);
    }
}

void MainTitleView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !moreImageView_) {
        return;
    }
    // Qt sends press, release, double click, release; the flag set by the double click is used up
    // by that last release. Releases of other buttons return earlier and leave it set.
    if (std::exchange(doubleClicking_, false)) {
        return; // the release that ends a double click
    }
    if (moreImageView_->geometry().contains(event->position().toPoint())) {
        initMoreMenu();
        // In the bar's own coordinates, which menuPopup_ receives unchanged, while QMenu::popup()
        // needs global ones. With the icon at x = 968 the menu starts at 877.
        const QPoint at(moreImageView_->geometry().x() - 91, 35);
        if (menuPopup_) {
            menuPopup_(moreMenu_, at);
        } else {
            moreMenu_->popup(mapToGlobal(at));
        }
    }
}

void MainTitleView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click never opens the menu; it zooms the window.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    doubleClicking_ = true;
    QWidget* w = window();
    if (w->isMaximized()) {
        w->showNormal();
    } else {
        w->showMaximized();
    }
}
