#pragma once

#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicModel.h"
#include "kit/ZVMouseDownMonitor.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;
class ZVFlippedView;
class ZVGraphicButton;
class ZVGraphicMenu;

class ZVGraphicMenuDelegate {
public:
    virtual ~ZVGraphicMenuDelegate() = default;
    // An enabled row was clicked; `index` counts separators.
    virtual void graphicMenu(ZVGraphicMenu* menu, int index) {}
};

// The kit's pop-up list: placed inside a view at a point, one ZVGraphicButton row per item and a thin line
// per separator, scrolling when the rows are taller than the menu. A click anywhere outside it closes it
// and does nothing else; a click on an enabled row is reported by index. The owner hides the menu after a
// choice (hiddenMenuView).
class ZVGraphicMenu : public QWidget {
    Q_OBJECT
public:
    using Item = std::shared_ptr<ZVGraphicModel>;

    explicit ZVGraphicMenu(QWidget* parent = nullptr);
    ~ZVGraphicMenu() override;

    QScrollArea* scrollView() const { return scrollView_; }
    ZVFlippedView* documentView() const { return documentView_; }
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    ZVGraphicMenuDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVGraphicMenuDelegate* delegate) { mDelegate_ = delegate; }

    QList<Item>& dataSource() { return dataSource_; }
    void setDataSource(const QList<Item>& items) { dataSource_ = items; }
    // Convenience: items made from titles ("" for none) with no pictures.
    void setDataSource(const QList<ZVGraphicModel>& items);

    ZVEdgeInsets edgeInset() const { return edgeInset_; }
    void setEdgeInset(const ZVEdgeInsets& insets) { edgeInset_ = insets; }
    int graphicAlignment() const { return graphicAlignment_; }
    void setGraphicAlignment(int alignment) { graphicAlignment_ = alignment; }
    double menuBorderWidth() const { return menuBorderWidth_; }
    void setMenuBorderWidth(double width);
    QColor menuBorderColor() const { return menuBorderColor_; }
    void setMenuBorderColor(const QColor& color);
    QColor menuBackgroundColor() const { return menuBackgroundColor_; }
    void setMenuBackgroundColor(const QColor& color);
    double itemHeigh() const { return itemHeigh_; }
    void setItemHeigh(double height) { itemHeigh_ = height; }
    double itemTextSize() const { return itemTextSize_; }
    void setItemTextSize(double size) { itemTextSize_ = size; }
    QColor itemBackNormalColor() const { return itemBackNormalColor_; }
    void setItemBackNormalColor(const QColor& color) { itemBackNormalColor_ = color; }
    QColor itemBackHoverColor() const { return itemBackHoverColor_; }
    void setItemBackHoverColor(const QColor& color) { itemBackHoverColor_ = color; }
    QColor itemBackHighlightColor() const { return itemBackHighlightColor_; }
    void setItemBackHighlightColor(const QColor& color) { itemBackHighlightColor_ = color; }
    QColor itemTextNormalColor() const { return itemTextNormalColor_; }
    void setItemTextNormalColor(const QColor& color) { itemTextNormalColor_ = color; }

    // Rebuilds the rows from the data source (an empty data source keeps the rows shown before).
    void reloadMenuItems();
    // The rows and separator lines, in data-source order.
    QList<QWidget*> itemViews() const;
    // The height the rows need (the document view's height after reloadMenuItems).
    double contentHeight() const;

    // Places the menu inside the view so that it hangs below the point and stays inside the view, shows it
    // and starts watching for outside clicks.
    void showMenuInView(QWidget* view, const QPointF& point);
    void showMenuInView(QWidget* view);
    // Stops watching and takes the menu off screen.
    void hiddenMenuView();
    bool isShown() const;
    bool hasLocalMonitor() const;

    // Where a menu of `menuSize` lands for a point in a view of `viewSize`. In a flipped view (top-left
    // origin, every Qt view) the menu hangs below the point; in a bottom-left-origin view the same rule
    // is written with y counted from the bottom.
    static QPointF menuOrigin(const QSizeF& viewSize, const QSizeF& menuSize, const QPointF& point,
                              bool flipped = true);

    void menuItemAction(ZVGraphicButton* row);
    void ChangeLoanguage();

signals:
    void clickedAtIndex(ZVGraphicMenu* menu, int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void initView();
    void addLocalMonitor();
    void removeLocalMonitor();

    QScrollArea* scrollView_ = nullptr;
    ZVFlippedView* documentView_ = nullptr;
    QWidget* borderOverlay_ = nullptr;
    ZVMouseDownMonitor::MonitorId mEventMonitor_ = 0;
    int viewTag_ = 0;
    ZVGraphicMenuDelegate* mDelegate_ = nullptr;
    QList<Item> dataSource_;
    QList<QPointer<QWidget>> rows_;
    double contentHeight_ = -1;
    ZVEdgeInsets edgeInset_{3, 3, 3, 3};
    int graphicAlignment_ = 0;
    double menuBorderWidth_ = 1;
    QColor menuBorderColor_;
    QColor menuBackgroundColor_;
    double itemHeigh_ = 34;
    double itemTextSize_ = 13;
    QColor itemBackNormalColor_;
    QColor itemBackHoverColor_;
    QColor itemBackHighlightColor_;
    QColor itemTextNormalColor_;
};
