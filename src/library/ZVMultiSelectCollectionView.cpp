/*
 * Shows a list of items as a wrapping grid of tiles while keeping widgets only for the rows near
 * the viewport. Reloading, showing, moving and width changes all end in one pass that moves tiles
 * out of range from the live map to the spare list, then fills the rows in range from the spares
 * before making new tiles. Placement, sizing, hit testing and band selection share the same column
 * and gap arithmetic, so they must change together. Dragging from a press on the grid draws a band
 * and reports the items under it to the delegate. The data source must be set before a reload,
 * since only a reload reads the item count.
 */
#include "library/ZVMultiSelectCollectionView.h"

#include "kit/ZVScroller.h"
#include "library/SourceMaterialItem.h"
#include "platform/Dispatch.h"

#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
const QColor kGridBackground(0x19, 0x19, 0x19);
}

ZVMultiSelectCollectionView::ZVMultiSelectCollectionView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kGridBackground);
    setPalette(p);
    tileFactory_ = [](QWidget* parent) { return new SourceMaterialItem(parent); };
}

// Only stores the callbacks; the grid changes at the next reloadData. An empty count means no
// items, while configure is called without a test and so must be set whenever there are items.
void ZVMultiSelectCollectionView::setDataSource(Count count, Configure configure) {
    count_ = std::move(count);
    configure_ = std::move(configure);
}

void ZVMultiSelectCollectionView::reloadData() {
    itemCount_ = count_ ? std::max(0, count_()) : 0;
    // Tiles keep their rows where those still exist (a caller may hold one); the rest wait for reuse.
    for (auto it = live_.begin(); it != live_.end();) {
        if (it->first < itemCount_) {
            configure_(it->second, static_cast<int>(it->first));
            ++it;
        } else {
            it->second->hide();
            spare_.push_back(it->second);
            it = live_.erase(it);
        }
    }
    // The height comes first: a new height can make the scroll view move the grid, which changes
    // the rows in view.
    resizeToContent();
    updateVisibleTiles();
}

void ZVMultiSelectCollectionView::reloadItems(const QList<qint64>& indexes) {
    // Rows without a tile are filled when one is made for them.
    for (qint64 i : indexes) {
        if (const auto it = live_.find(i); it != live_.end()) {
            configure_(it->second, static_cast<int>(i));
        }
    }
}

SourceMaterialItem* ZVMultiSelectCollectionView::itemAtIndex(qint64 index) {
    if (index < 0 || index >= itemCount_) {
        return nullptr;
    }
    if (const auto it = live_.find(index); it != live_.end()) {
        return it->second;
    }
    // A tile made here for a far row stays live only until the next updateVisibleTiles, which sets
    // it aside again.
    return takeTile(index);
}

// The index must not have a live tile yet: emplace keeps an existing entry, and the new tile would
// then be in neither container. Both callers look in live_ first.
SourceMaterialItem* ZVMultiSelectCollectionView::takeTile(qint64 index) {
    SourceMaterialItem* tile = nullptr;
    if (!spare_.empty()) {
        tile = spare_.back();
        spare_.pop_back();
    } else {
        tile = tileFactory_(this);
    }
    // Entered before it is configured, so a configure callback that asks for this index finds this
    // tile and does not make a second one.
    live_.emplace(index, tile);
    configure_(tile, static_cast<int>(index));
    tile->setGeometry(itemFrame(index).toRect());
    tile->show();
    // Keeps a band being dragged above tiles that appear during the drag.
    if (dragView_) {
        dragView_->raise();
    }
    return tile;
}

// The width is applied first because itemFrame and resizeToContent read it from the widget. A new
// width can change the column count, so every live tile is placed again.
void ZVMultiSelectCollectionView::layoutForWidth(int width) {
    resize(width, height());
    for (const auto& [index, tile] : live_) {
        tile->setGeometry(itemFrame(index).toRect());
    }
    resizeToContent();
    updateVisibleTiles();
}

qint64 ZVMultiSelectCollectionView::numberOfItems() {
    return itemCount_;
}

// Catches up on the tiles that updateVisibleTiles skipped while the grid was hidden.
void ZVMultiSelectCollectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateVisibleTiles();
}

void ZVMultiSelectCollectionView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updateVisibleTiles(); // the scroll view scrolls by moving the grid
}

// At width 600 there are 5 columns with a gap of 38.75, so index 7 is row 1, column 2, at x = 15 +
// 2 * 118.75 = 252.5 and y = 99.
QRectF ZVMultiSelectCollectionView::itemFrame(qint64 index) const {
    const double w = width();
    const int c = columnsFor(w, layout_);
    const double g = columnGap(w, c, layout_);
    const qint64 row = index / c;
    const qint64 col = index % c;
    const double x = layout_.left + static_cast<double>(col) * (layout_.itemSize.width() + g);
    const double y = layout_.top + static_cast<double>(row) * (layout_.itemSize.height() + layout_.lineSpacing);
    return QRectF(QPointF(x, y), layout_.itemSize);
}

// Rows round up: 12 items in 5 columns need 3 rows, so the height is 3 * 99 - 15 + 10 = 292. The
// grid is at least as tall as its parent, so a drag can also start in the space below the last
// tile. Callers refresh the tiles themselves.
void ZVMultiSelectCollectionView::resizeToContent() {
    const double w = width();
    const int c = columnsFor(w, layout_);
    const qint64 rows = (itemCount_ + c - 1) / c;
    const double h = layout_.top + layout_.bottom +
                     (rows > 0 ? static_cast<double>(rows) * (layout_.itemSize.height() + layout_.lineSpacing) -
                                     layout_.lineSpacing
                               : 0);
    const int viewport = parentWidget() ? parentWidget()->height() : 0;
    resize(static_cast<int>(w), std::max(static_cast<int>(std::ceil(h)), viewport));
}

void ZVMultiSelectCollectionView::updateVisibleTiles() {
    QWidget* viewport = parentWidget();
    if (!isVisible() || !viewport) {
        return; // a hidden grid makes tiles only when asked for one
    }
    // The part of the grid the viewport shows, with a row more above and below so a short
    // scroll finds its tiles ready (tiles for further rows come from the spares as it goes on).
    const QRect seen(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    const double margin = layout_.itemSize.height() + layout_.lineSpacing;
    const double rowHeight = layout_.itemSize.height() + layout_.lineSpacing;
    const int c = columnsFor(width(), layout_);
    // With the viewport over y 300 to 499 and 5 columns, the rows run from 2 to 6 and the indexes
    // from 10 to 34, cut at the last item. With no items, last is -1, so every live tile is set
    // aside and nothing is filled.
    const qint64 firstRow = std::max<qint64>(0, static_cast<qint64>(std::floor((seen.top() - margin - layout_.top) / rowHeight)));
    const qint64 lastRow = static_cast<qint64>(std::floor((seen.bottom() + margin - layout_.top) / rowHeight));
    const qint64 first = firstRow * c;
    const qint64 last = std::min(itemCount_ - 1, (lastRow + 1) * c - 1);

    // Runs before the filling, so tiles that just left the range can be reused for the rows coming
    // in.
    for (auto it = live_.begin(); it != live_.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            spare_.push_back(it->second);
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    // Rows in view first, then the rows around them. Making a tile costs about a millisecond:
    // after a large batch the rest are made on later turns of the main loop, so no single turn
    // stalls (reused spares cost little and are always taken).
    const qint64 shownFirst = std::max(first, static_cast<qint64>(std::floor((seen.top() - layout_.top) / rowHeight)) * c);
    const qint64 shownLast = std::min(last, (static_cast<qint64>(std::floor((seen.bottom() - layout_.top) / rowHeight)) + 1) * c - 1);
    QElapsedTimer spent;
    spent.start();
    bool unfinished = false;
    const auto fill = [&](qint64 from, qint64 to) {
        for (qint64 i = from; i <= to && !unfinished; ++i) {
            if (live_.count(i)) {
                continue;
            }
            // The time limit applies only when a new widget would be needed. Once it is hit, the
            // flag also stops the fills that follow.
            if (spare_.empty() && spent.elapsed() >= kTileMakingBudgetMs) {
                unfinished = true;
                break;
            }
            takeTile(i);
        }
    };
    // For the range 10 to 34 with 15 to 29 in view, the order is 15 to 29, then 10 to 14, then 30
    // to 34.
    fill(std::max(first, shownFirst), shownLast);
    fill(first, std::min(last, shownFirst - 1));
    fill(std::max(first, shownLast + 1), last);
    // The flag allows one queued pass at a time. It is cleared before the pass runs so that the
    // pass can queue the next one, and the grid is the guard, so the block is dropped once the
    // grid is gone.
    if (unfinished && !fillQueued_) {
        fillQueued_ = true;
        zv::Dispatch::main(this, [this] {
            fillQueued_ = false;
            updateVisibleTiles();
        });
    }
    // Tiles made on demand for far rows are not all worth keeping. Later, since the grid may be
    // reloading from inside one of their event handlers.
    const size_t keep = std::max<size_t>(live_.size(), 16);
    while (spare_.size() > keep) {
        spare_.back()->deleteLater();
        spare_.pop_back();
    }
}

int ZVMultiSelectCollectionView::mColumns() const {
    return columnsFor(clippedRect().width(), layout_);
}

// The first column takes one tile width and each further one a tile plus the minimum spacing, 110
// here. Width 235 leaves exactly 110 after the insets and first tile, giving 2 columns; 234 gives
// 1. The result is never below 1, which lets callers divide by it.
int ZVMultiSelectCollectionView::columnsFor(double width, const FlowLayout& l) {
    const double w = l.itemSize.width();
    const double s = l.interitemSpacing;
    const double a = width - l.left - l.right - w;
    if (a < w + s) {
        return 1;
    }
    return static_cast<int>(std::floor(static_cast<float>(a) / static_cast<float>(w + s))) + 1;
}

// Shares the leftover width between the columns so the last one ends at the right inset: at width
// 600, (600 - 45 - 5 * 80) / 4 = 38.75.
double ZVMultiSelectCollectionView::columnGap(double width, int columns, const FlowLayout& l) {
    // One column has no gap to share out (dividing by C - 1 would divide by zero).
    if (columns <= 1) {
        return 0;
    }
    return (width - l.left - l.right - columns * l.itemSize.width()) / (columns - 1);
}

qint64 ZVMultiSelectCollectionView::findIndexForItemAtLocation(int direction, const QPointF& point) const {
    return indexAt(direction, point, clippedRect().width(), layout_);
}

// Points in the left or top inset count as the first column or row. At width 600, x = 100 lies in
// the gap after column 0, which ends at 95: with the column test the answer is column 1, without
// it column 0. The result is not checked against the number of items.
qint64 ZVMultiSelectCollectionView::indexAt(int direction, const QPointF& p, double width, const FlowLayout& l) {
    const int c = columnsFor(width, l);
    const double g = columnGap(width, c, l);
    const double w = l.itemSize.width();
    const double h = l.itemSize.height();
    qint64 column = static_cast<qint64>(std::floor(std::max(0.0, p.x() - l.left) / (w + g)));
    qint64 row = static_cast<qint64>(std::floor(std::max(0.0, p.y() - l.top) / (h + l.lineSpacing)));
    // The last column is C - 1: a point right of it (in the right inset) still lies in it.
    column = std::min<qint64>(column, c - 1);
    const bool columnTest = direction == 3 || direction == 1;
    const bool rowTest = direction == 3 || direction == 2;
    if (columnTest && p.x() > l.left + static_cast<double>(column + 1) * (w + g) - g) {
        ++column; // in the gap after a cell: the next cell
    }
    if (rowTest && p.y() > l.top + static_cast<double>(row + 1) * (h + l.lineSpacing) - l.lineSpacing) {
        ++row;
    }
    return row * c + column;
}

// The top left corner skips forward over gaps and the bottom right does not, so a band lying
// wholly in a gap between columns has its start column after its end column and selects nothing.
// At width 600, a band from (100, 10) to (400, 150) gives corners 1 and 8, hence columns 1 to 3 of
// two rows: 1, 2, 3, 6, 7, 8.
QList<qint64> ZVMultiSelectCollectionView::itemsInBand(const QRectF& band, double width, qint64 itemCount,
                                                       const FlowLayout& l) {
    QList<qint64> out;
    if (band.width() == 0) {
        return out;
    }
    const int c = columnsFor(width, l);
    const qint64 first = indexAt(3, band.topLeft(), width, l);
    const qint64 last = indexAt(0, band.bottomRight(), width, l);
    const qint64 startColumn = first % c;
    const qint64 endColumn = last % c;
    for (qint64 row = first / c;; ++row) {
        for (qint64 col = startColumn; col <= endColumn; ++col) {
            const qint64 index = row * c + col;
            if (index > last || index >= itemCount) {
                return out;
            }
            out.push_back(index);
        }
        if ((row + 1) * c + startColumn > last) {
            return out;
        }
    }
}

// The delegate gets the whole list for the current band, not the change since the last call, and
// is not called for an empty list.
QList<qint64> ZVMultiSelectCollectionView::selectedItemsBySelectionFrame(const QRectF& band) {
    const QList<qint64> out = itemsInBand(band, clippedRect().width(), itemCount_, layout_);
    if (!out.isEmpty() && delegate_) {
        delegate_->multiSelectCollectionView(this, out);
    }
    return out;
}

// Each direction of drag has its own clamp, and the result has no negative size. From (100, 50) to
// (-20, 10) the left edge stops at 0, giving x 0, y 10, width 100, height 40. There is no frame
// when the pointer has not moved, or has moved exactly right or exactly down.
std::optional<QRectF> ZVMultiSelectCollectionView::bandFrame(const QPointF& from, const QPointF& to,
                                                             const QSizeF& bounds) {
    const double x0 = from.x(), y0 = from.y();
    const double dx = to.x() - x0, dy = to.y() - y0;
    const double W = bounds.width(), H = bounds.height();
    if (dx < 0 && dy < 0) {
        const double a = std::max(-x0, dx), b = std::max(-y0, dy);
        return QRectF(x0 + a, y0 + b, -a, -b);
    }
    if (dx < 0 && dy >= 0) {
        const double a = std::max(-x0, dx);
        return QRectF(x0 + a, y0, -a, std::min(dy, H - y0));
    }
    if (dx >= 0 && dy < 0) {
        const double b = std::max(-y0, dy);
        return QRectF(x0, y0 + b, std::min(dx, W - x0), -b);
    }
    if (dx > 0 && dy > 0) {
        return QRectF(x0, y0, std::min(dx, W - x0), std::min(dy, H - y0));
    }
    return std::nullopt;
}

void ZVMultiSelectCollectionView::mousePressEvent(QMouseEvent* event) {
    if (!delegate_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    eventLocation_ = event->position();
    // Removes a band left over if a press arrives without a release for the one before.
    delete dragView_;
    dragView_ = new QWidget(this);
    dragView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragView_->setStyleSheet(QStringLiteral("border: 2px solid rgb(255,255,0); background: transparent;"));
    dragView_->setGeometry(QRect());
    dragView_->show();
    dragView_->raise();
    delegate_->multiSelectCollectionViewMouseDown(this);
}

void ZVMultiSelectCollectionView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragView_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (const auto frame = bandFrame(eventLocation_, event->position(), clippedRect().size())) {
        dragView_->setGeometry(frame->toRect());
    }
    // Selects by the band's rounded geometry, so the selection matches what is drawn. When
    // bandFrame gave nothing, the previous geometry is used again.
    selectedItemsBySelectionFrame(QRectF(dragView_->geometry()));
}

void ZVMultiSelectCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragView_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The band is gone before the delegate is told, so dragView() is already null inside that
    // callback.
    delete dragView_;
    dragView_ = nullptr;
    if (delegate_) {
        delegate_->multiSelectCollectionViewMouseUp(this);
    }
}

SourceGridScrollView::SourceGridScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ZVScroller(Qt::Vertical, this));
    grid_ = new ZVMultiSelectCollectionView;
    setWidget(grid_);
    // The grid sets its own size: its width comes from resizeEvent and its height from its
    // content.
    setWidgetResizable(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, kGridBackground);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(p);
}

// The base class runs first, and the grid then takes the viewport's width, which leaves out the
// scroll bar. A change of height alone matters too, because the grid's minimum height follows the
// viewport.
void SourceGridScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    grid_->layoutForWidth(viewport()->width());
}
