#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class SourceMaterialItem;
class ZVMultiSelectCollectionView;

class ZVMultiSelectCollectionViewDelegagte {
public:
    virtual ~ZVMultiSelectCollectionViewDelegagte() = default;
    virtual void multiSelectCollectionViewMouseDown(ZVMultiSelectCollectionView* view) {}
    virtual void multiSelectCollectionViewMouseUp(ZVMultiSelectCollectionView* view) {}
    virtual void multiSelectCollectionView(ZVMultiSelectCollectionView* view, const QList<qint64>& multiSelected) {}
};

// The library's tile grid: a vertical flow of 80 x 84 tiles, filled through a data source.
// Only the rows in and near the enclosing viewport hold tiles (a local library may list
// thousands of files); tiles leaving that area are kept and refilled for rows coming into it,
// and itemAtIndex makes a tile on demand for any other row. With a rubber-band delegate, a drag across empty space draws a band and selects, by grid
// arithmetic, the tiles between its corners.
class ZVMultiSelectCollectionView : public QWidget {
    Q_OBJECT
public:
    struct FlowLayout {
        QSizeF itemSize{80, 84};
        double lineSpacing = 15;
        double interitemSpacing = 30;
        double top = 0, left = 15, bottom = 10, right = 30;
    };
    using Count = std::function<int()>;
    using Configure = std::function<void(SourceMaterialItem* tile, int index)>;
    using TileFactory = std::function<SourceMaterialItem*(QWidget* parent)>;

    explicit ZVMultiSelectCollectionView(QWidget* parent = nullptr);

    void setDataSource(Count count, Configure configure);
    // Tiles are made here (tests make tiles that record their drags).
    void setTileFactory(TileFactory factory) { tileFactory_ = std::move(factory); }
    ZVMultiSelectCollectionViewDelegagte* mDelegate() const { return delegate_; }
    void setMDelegate(ZVMultiSelectCollectionViewDelegagte* delegate) { delegate_ = delegate; }

    void reloadData();
    void reloadItems(const QList<qint64>& indexes);
    // The tile at a position, made and filled on demand; null outside the grid's items. A tile
    // off screen may be refilled for another row when the grid next scrolls or reloads.
    SourceMaterialItem* itemAtIndex(qint64 index);
    // Tiles that exist now, shown or kept for reuse.
    int tileCount() const { return static_cast<int>(live_.size() + spare_.size()); }
    // True while tiles for the rows near the view are still being made on later main-loop turns.
    bool fillingTiles() const { return fillQueued_; }
    qint64 numberOfItems();
    // Width to lay the tiles out for (the enclosing scroll view's); sets the grid's height.
    void layoutForWidth(int width);

    // ---- Grid arithmetic (points in the grid's coordinates) ----
    const FlowLayout& flowLayout() const { return layout_; }
    QRectF clippedRect() const { return QRectF(rect()); }
    int mColumns() const;
    static int columnsFor(double width, const FlowLayout& layout);
    // The actual gap between columns for the width; 0 with one column.
    static double columnGap(double width, int columns, const FlowLayout& layout);
    // direction: 3 column and row test, 1 column test, 2 row test, 0 none.
    qint64 findIndexForItemAtLocation(int direction, const QPointF& point) const;
    static qint64 indexAt(int direction, const QPointF& point, double width, const FlowLayout& layout);
    QList<qint64> selectedItemsBySelectionFrame(const QRectF& band);
    static QList<qint64> itemsInBand(const QRectF& band, double width, qint64 itemCount, const FlowLayout& layout);
    // The band from the press point to the pointer, kept inside the grid (none when no case applies).
    static std::optional<QRectF> bandFrame(const QPointF& from, const QPointF& to, const QSizeF& bounds);
    QWidget* dragView() const { return dragView_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QRectF itemFrame(qint64 index) const;
    void resizeToContent();
    // Fills the rows near the viewport with tiles and sets the others' tiles aside.
    void updateVisibleTiles();
    SourceMaterialItem* takeTile(qint64 index);

    FlowLayout layout_;
    Count count_;
    Configure configure_;
    TileFactory tileFactory_;
    ZVMultiSelectCollectionViewDelegagte* delegate_ = nullptr;
    qint64 itemCount_ = 0;
    std::unordered_map<qint64, SourceMaterialItem*> live_;
    std::vector<SourceMaterialItem*> spare_;
    // New tiles made in one turn of the main loop before the rest wait for the next turn.
    static constexpr qint64 kTileMakingBudgetMs = 12;
    bool fillQueued_ = false;
    QPointF eventLocation_;
    QWidget* dragView_ = nullptr;
};

// The scroll view that holds a grid: vertical scroller only, the grid as wide as the view.
class SourceGridScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit SourceGridScrollView(QWidget* parent = nullptr);
    ZVMultiSelectCollectionView* collectionView() const { return grid_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVMultiSelectCollectionView* grid_;
};
