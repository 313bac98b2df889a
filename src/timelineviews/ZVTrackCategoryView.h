#pragma once

#include "data/ZVTrackCategoryModel.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class ZVFlippedView;
class ZVLabel;
class ZVTrackCategoryView;

// One row header: the row kind's icon and its number within the kind.
class ZVTrackCategoryItem : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackCategoryItem(const QRectF& frame, QWidget* parent = nullptr);

    QLabel* imageView() const { return imageView_; }
    ZVLabel* numberLable() const { return numberLable_; }
    void layoutCustomView();

    void ChangeLoanguage();

private:
    QLabel* imageView_ = nullptr;
    ZVLabel* numberLable_ = nullptr;
};

class ZVTrackCategoryViewDelegate {
public:
    virtual ~ZVTrackCategoryViewDelegate() = default;
    // The user scrolled the column: the visible rectangle of its rows.
    virtual void trackCategoryBoundsChanged(ZVTrackCategoryView*, const QRectF& /*visibleRect*/) {}
};

// The column of row headers left of the timeline rows, with the rows' heights and gaps, scrolled
// vertically in step with them. Main thread only.
class ZVTrackCategoryView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackCategoryView(QWidget* parent = nullptr);
    ~ZVTrackCategoryView() override;

    ZVTrackCategoryViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVTrackCategoryViewDelegate* delegate) { mDelegate_ = delegate; }

    QScrollArea* scrollView() const { return scrollView_; }
    ZVFlippedView* contentView() const { return contentView_; }
    QWidget* bottomLineView() const { return bottomLineView_; }
    const QList<ZVTrackCategoryModel>& dataSourceArray() const { return dataSourceArray_; }
    const QHash<QString, QString>& categoryNameDic() const { return categoryNameDic_; }
    // The header rows in display order.
    const QList<ZVTrackCategoryItem*>& itemArray() const { return itemArray_; }

    // Replaces every row with a copy of `rows` (the caller's list is left as it is); an empty list
    // shows no rows.
    void setDataSourceArray(const QList<ZVTrackCategoryModel>& rows);
    // A row for a new track, after the rows of its kind.
    void addCategory(const ZVTrackCategoryModel& model);
    void addCategoryAtIndex(const ZVTrackCategoryModel& model, qint64 index);
    // The localised name of a row kind ("" for kinds without one).
    static QString getTrackType(quint64 trackType);

    // Scrolls the rows so that `y` is the top of the visible part (the panel keeps both in step).
    void scrollToY(double y);

    void setFrame(const QRectF& frame);
    void ChangeLoanguage();

    static constexpr double kRowGap = 2;
    static constexpr double kBottomMargin = 10;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initView();
    QString nextLabel(quint64 trackType);
    ZVTrackCategoryItem* makeItem(const ZVTrackCategoryModel& model, double y, const QString& label);
    void boundsDidChangeNotification();

    ZVTrackCategoryViewDelegate* mDelegate_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    ZVFlippedView* contentView_ = nullptr;
    QWidget* bottomLineView_ = nullptr;
    QList<ZVTrackCategoryModel> dataSourceArray_;
    QList<ZVTrackCategoryItem*> itemArray_;
    QHash<QString, QString> categoryNameDic_;
};
