/*
 * Builds the column of track headers beside the timeline and keeps it scrolled in step with the
 * rows. dataSourceArray_ and itemArray_ run in parallel, one header per model at the same index,
 * while categoryNameDic_ holds the last number given out for each kind of track.
 * setDataSourceArray() rebuilds everything; addCategory() finds a place for one row and moves the
 * later ones down. Scrolling goes both ways: the column's own movement is reported to the
 * delegate, and scrollToY() takes a position from outside.
 */
#include "timelineviews/ZVTrackCategoryView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVViewFrame.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackGeometry.h"
#include "timelineviews/ZVTrackIcons.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {
void observeLanguage(QWidget* view, std::function<void()> handler) {
    zv::NotificationCenter::defaultCenter().addObserver(
        view, zv::Notification::ChangeLanguageNotification,
        [handler = std::move(handler)](const zv::NotificationEvent&) { handler(); });
}

} // namespace

// ---- ZVTrackCategoryItem ----

ZVTrackCategoryItem::ZVTrackCategoryItem(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    // Must come before layoutCustomView() at the end, which places the icon and number from this
    // size.
    setGeometry(frame.toRect());
    ZVViewFrame::setBackgroundColor(this, QColor(0x1F, 0x1F, 0x1F));
    imageView_ = new QLabel(this);
    ZVViewFrame::setBackgroundColor(imageView_, QColor(0x1F, 0x1F, 0x1F));
    numberLable_ = new ZVLabel(this);
    numberLable_->setBordered(false);
    numberLable_->setLayerBackgroundColor(QColor(0x1F, 0x1F, 0x1F));
    numberLable_->setTextColor(QColor(0x70, 0x70, 0x70));
    observeLanguage(this, [this] { ChangeLoanguage(); });
    layoutCustomView();
}

void ZVTrackCategoryItem::layoutCustomView() {
    const double w = width();
    const double h = height();
    // The 24 pixel icon is centred and the number fills what is left, 2 pixels after it and 5
    // short of the edge. In a 100 by 50 header the icon is at 38, 13 and the number at 64 with a
    // width of 31.
    const double cx = (w - 24) / 2;
    const double cy = (h - 24) / 2;
    imageView_->setGeometry(QRectF(cx, cy, 24, 24).toRect());
    numberLable_->setGeometry(QRectF(cx + 26, cy, w - cx - 26 - 5, 24).toRect());
}

void ZVTrackCategoryItem::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}

// ---- ZVTrackCategoryView ----

ZVTrackCategoryView::ZVTrackCategoryView(QWidget* parent) : QWidget(parent) {
    initView();
}

ZVTrackCategoryView::~ZVTrackCategoryView() = default;

void ZVTrackCategoryView::initView() {
    ZVViewFrame::setBackgroundColor(this, Qt::black);

    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position and range, which scrollToY() and the
    // bounds report work with.
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's height is set here from the rows, so the scroll area must not stretch it to
    // its own size.
    scrollView_->setWidgetResizable(false);
    const QColor grey(0x23, 0x23, 0x23);
    ZVViewFrame::setBackgroundColor(scrollView_, grey);
    ZVViewFrame::setBackgroundColor(scrollView_->viewport(), grey);

    // Made without a parent because setWidget() below takes ownership of it.
    contentView_ = new ZVFlippedView;
    contentView_->setLayerBackgroundColor(Qt::black);
    contentView_->resize(std::max(1, width()), 0);
    scrollView_->setWidget(contentView_);

    // A child of the column, not of the scrolled content, so it stays at the bottom edge while the
    // headers pass beneath it.
    bottomLineView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(bottomLineView_, grey);
    bottomLineView_->raise();

    // Also fires for scrolls made by scrollToY(). The bar emits nothing when the value stays the
    // same, which lets two views that follow each other come to rest.
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { boundsDidChangeNotification(); });
    observeLanguage(this, [this] { ChangeLoanguage(); });
}

void ZVTrackCategoryView::setFrame(const QRectF& frame) {
    setGeometry(frame.toRect());
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed directly. The handler does not use its argument, which makes null fine here.
    resizeEvent(nullptr);
}

void ZVTrackCategoryView::resizeEvent(QResizeEvent*) {
    const double w = width();
    const double h = height();
    scrollView_->setGeometry(QRectF(0, 0, w, h).toRect());
    bottomLineView_->setGeometry(QRectF(0, h - kBottomMargin, w, kBottomMargin).toRect());
    // Only the width follows the column; the height belongs to the rows and to scrollToY().
    contentView_->resize(int(w), contentView_->height());
}

void ZVTrackCategoryView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}

void ZVTrackCategoryView::boundsDidChangeNotification() {
    if (!mDelegate_)
        return;
    const QWidget* vp = scrollView_->viewport();
    mDelegate_->trackCategoryBoundsChanged(
        this, QRectF(0, scrollView_->verticalScrollBar()->value(), vp->width(), vp->height()));
}

void ZVTrackCategoryView::scrollToY(double y) {
    QScrollBar* bar = scrollView_->verticalScrollBar();
    const int want = qRound(y);
    // The rows' view is shorter than this column by its horizontal scroll bar, so the rows scroll
    // further than the headers' own content reaches: the column grows with them rather than stop
    // short (where the headers would stay put while the rows move on).
    if (want > bar->maximum()) {
        // The range of a scroll bar is content height minus viewport height. With a 300 pixel
        // viewport and 500 of content it ends at 200; a request for 215 makes the content 515
        // high.
        contentView_->resize(contentView_->width(), want + scrollView_->viewport()->height());
        // setValue() cuts its argument to the maximum, and the scroll area may update its range
        // only later, so the maximum is raised by hand first.
        bar->setMaximum(std::max(bar->maximum(), want));
    }
    bar->setValue(want);
}

// Each call uses up a number: a kind not seen before gets 1, the next row of it 2. Call it once
// per header added.
QString ZVTrackCategoryView::nextLabel(quint64 trackType) {
    const QString key = QString::number(trackType);
    const QString last = categoryNameDic_.value(key);
    const QString label = last.isEmpty() ? QStringLiteral("1") : QString::number(last.toLongLong() + 1);
    categoryNameDic_.insert(key, label);
    return label;
}

ZVTrackCategoryItem* ZVTrackCategoryView::makeItem(const ZVTrackCategoryModel& model, double y, const QString& label) {
    const double h = ZVTrackGeometry::rowHeight(model.isWide());
    auto* item = new ZVTrackCategoryItem(QRectF(0, y, width(), h), contentView_);
    item->imageView()->setPixmap(ZVTrackIcons::icon(model.imageString()));
    // The main track is the only one of its kind: it counts, but shows no number.
    item->numberLable()->setStringValue(model.trackType() == TrackTypeMain ? QString() : label);
    // A child created after its parent is already visible stays hidden until it is shown.
    item->show();
    return item;
}

void ZVTrackCategoryView::setDataSourceArray(const QList<ZVTrackCategoryModel>& rows) {
    // Restarts the numbering, otherwise the new rows would continue from the old ones' last
    // numbers.
    categoryNameDic_.clear();
    dataSourceArray_ = rows;
    ZVRetireViews(itemArray_);
    double y = 0;
    for (const ZVTrackCategoryModel& model : dataSourceArray_) {
        ZVTrackCategoryItem* item = makeItem(model, y, nextLabel(model.trackType()));
        itemArray_.append(item);
        y += item->height() + kRowGap;
    }
    // y already includes the gap after the last row; kBottomMargin adds the height of the bottom
    // line, so that the last header can scroll clear of it.
    contentView_->setGeometry(0, 0, width(), itemArray_.isEmpty() ? 0 : qRound(y + kBottomMargin));
}

void ZVTrackCategoryView::addCategory(const ZVTrackCategoryModel& model) {
    qint64 index = dataSourceArray_.size();
    for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
        // Stops at the first row of a higher kind, so the new row lands after those of its own.
        // Adding kind 1 to kinds 0, 1, 3 gives index 2; with no higher kind it goes to the end.
        if (dataSourceArray_[i].trackType() > model.trackType()) {
            index = i;
            break;
        }
    }
    addCategoryAtIndex(model, index);
}

void ZVTrackCategoryView::addCategoryAtIndex(const ZVTrackCategoryModel& model, qint64 index) {
    // Labels count the rows of a kind that come before; a kind's rows are kept together, so a row
    // added after them takes the next number.
    const QString label = nextLabel(model.trackType());
    // An index out of range means append. This has to be settled before both arrays are inserted
    // into, as they must stay parallel.
    if (index < 0 || index > itemArray_.size())
        index = itemArray_.size();
    // A row put before another takes over that one's y. At the end it follows the last header:
    // QRect::bottom() is y + height - 1, so a header at 50 with height 40 ends at 89 and the new
    // one starts at 90 plus the gap.
    double y = 0;
    if (index < itemArray_.size())
        y = itemArray_[index]->y();
    else if (!itemArray_.isEmpty())
        y = itemArray_.last()->geometry().bottom() + 1 + kRowGap;
    dataSourceArray_.insert(index, model);
    ZVTrackCategoryItem* item = makeItem(model, y, label);
    itemArray_.insert(index, item);
    double Y = y + item->height() + kRowGap;
    // Later headers are stacked again from their own heights, since wide and normal rows differ.
    for (qint64 i = index + 1; i < itemArray_.size(); ++i) {
        ZVTrackCategoryItem* row = itemArray_[i];
        row->move(0, qRound(Y));
        Y += row->height() + kRowGap;
    }
    contentView_->setGeometry(0, 0, width(), qRound(Y + kBottomMargin));
}

QString ZVTrackCategoryView::getTrackType(quint64 trackType) {
    static const char* const keys[] = {"VideoTrack",  "CollageTrack", nullptr,      "TextTrack",
                                       "EffectTrack", "OverlayTrack", "AudioTrack", "RecordTrack"};
    // The kind is the index into the table, and the range test must come first. Kind 3 gives the
    // text for TextTrack, while kind 2, which has no key, and kinds from 8 up give an empty
    // string.
    if (trackType >= std::size(keys) || !keys[trackType])
        return {};
    return localizedString(QString::fromLatin1(keys[trackType]));
}
