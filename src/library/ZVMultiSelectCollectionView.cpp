#include "library/ZVMultiSelectCollectionView.h"

#include "kit/ZVScroller.h"
#include "library/SourceMaterialItem.h"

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

void ZVMultiSelectCollectionView::setDataSource(Count count, Configure configure) {
    count_ = std::move(count);
    configure_ = std::move(configure);
}

void ZVMultiSelectCollectionView::reloadData() {
    // A hidden grid makes its tiles when it is first shown or asked for one: the library builds
    // a dozen catalogue grids with the window and shows one.
    dirty_ = true;
    if (isVisible()) {
        makeTiles();
    }
}

void ZVMultiSelectCollectionView::makeTiles() {
    dirty_ = false;
    const int n = count_ ? std::max(0, count_()) : 0;
    while (static_cast<int>(tiles_.size()) > n) {
        delete tiles_.back();
        tiles_.pop_back();
    }
    while (static_cast<int>(tiles_.size()) < n) {
        SourceMaterialItem* tile = tileFactory_(this);
        tile->show();
        tiles_.push_back(tile);
    }
    for (int i = 0; i < n; ++i) {
        configure_(tiles_[static_cast<size_t>(i)], i);
    }
    placeTiles();
}

void ZVMultiSelectCollectionView::reloadItems(const QList<qint64>& indexes) {
    if (dirty_) {
        return; // every tile is filled when they are made
    }
    for (qint64 i : indexes) {
        if (SourceMaterialItem* tile = itemAtIndex(i)) {
            configure_(tile, static_cast<int>(i));
        }
    }
}

SourceMaterialItem* ZVMultiSelectCollectionView::itemAtIndex(qint64 index) {
    if (dirty_) {
        makeTiles();
    }
    return index >= 0 && index < static_cast<qint64>(tiles_.size()) ? tiles_[static_cast<size_t>(index)] : nullptr;
}

void ZVMultiSelectCollectionView::layoutForWidth(int width) {
    resize(width, height());
    placeTiles();
}

qint64 ZVMultiSelectCollectionView::numberOfItems() {
    if (dirty_) {
        makeTiles();
    }
    return static_cast<qint64>(tiles_.size());
}

void ZVMultiSelectCollectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) {
        makeTiles();
    }
}

void ZVMultiSelectCollectionView::placeTiles() {
    const double w = width();
    const int c = columnsFor(w, layout_);
    const double g = columnGap(w, c, layout_);
    const qint64 n = static_cast<qint64>(tiles_.size());
    for (qint64 i = 0; i < n; ++i) {
        const qint64 row = i / c;
        const qint64 col = i % c;
        const double x = layout_.left + static_cast<double>(col) * (layout_.itemSize.width() + g);
        const double y = layout_.top + static_cast<double>(row) * (layout_.itemSize.height() + layout_.lineSpacing);
        tiles_[static_cast<size_t>(i)]->setGeometry(QRectF(QPointF(x, y), layout_.itemSize).toRect());
    }
    const qint64 rows = (n + c - 1) / c;
    const double h = layout_.top + layout_.bottom +
                     (rows > 0 ? static_cast<double>(rows) * (layout_.itemSize.height() + layout_.lineSpacing) -
                                     layout_.lineSpacing
                               : 0);
    const int viewport = parentWidget() ? parentWidget()->height() : 0;
    resize(static_cast<int>(w), std::max(static_cast<int>(std::ceil(h)), viewport));
}

int ZVMultiSelectCollectionView::mColumns() const {
    return columnsFor(clippedRect().width(), layout_);
}

int ZVMultiSelectCollectionView::columnsFor(double width, const FlowLayout& l) {
    const double w = l.itemSize.width();
    const double s = l.interitemSpacing;
    const double a = width - l.left - l.right - w;
    if (a < w + s) {
        return 1;
    }
    return static_cast<int>(std::floor(static_cast<float>(a) / static_cast<float>(w + s))) + 1;
}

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

QList<qint64> ZVMultiSelectCollectionView::selectedItemsBySelectionFrame(const QRectF& band) {
    const QList<qint64> out = itemsInBand(band, clippedRect().width(), static_cast<qint64>(tiles_.size()), layout_);
    if (!out.isEmpty() && delegate_) {
        delegate_->multiSelectCollectionView(this, out);
    }
    return out;
}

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
    selectedItemsBySelectionFrame(QRectF(dragView_->geometry()));
}

void ZVMultiSelectCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragView_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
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
    setWidgetResizable(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, kGridBackground);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(p);
}

void SourceGridScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    grid_->layoutForWidth(viewport()->width());
}
