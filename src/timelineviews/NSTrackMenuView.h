#pragma once

#include "kit/ZVMouseDownMonitor.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class ZVFlippedView;
class ZVLabel;
class ZVTrackMenuItem;
class NSTrackMenuView;

// One entry of the add-track menu; menuType 0 is a separator.
struct ZVTrackMenuModel {
    quint64 menuType = 0;
    QString imageString;
    QString titleString; // already localised
};

class ZVTrackMenuItemDelegate {
public:
    virtual ~ZVTrackMenuItemDelegate() = default;
    virtual void trackMenuItemMouseDown(ZVTrackMenuItem*, QMouseEvent*) {}
    virtual void trackMenuItemMouseEntered(ZVTrackMenuItem*) {}
};

// One row of the menu: icon and title, highlighted under the pointer.
class ZVTrackMenuItem : public QWidget {
    Q_OBJECT
public:
    explicit ZVTrackMenuItem(const QRectF& frame, QWidget* parent = nullptr);

    ZVTrackMenuItemDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVTrackMenuItemDelegate* delegate) { mDelegate_ = delegate; }
    qint64 viewTag() const { return viewTag_; }
    void setViewTag(qint64 tag) { viewTag_ = tag; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    const ZVTrackMenuModel& menuModel() const { return menuModel_; }
    void setMenuModel(const ZVTrackMenuModel& model);
    QLabel* imageView() const { return imageView_; }
    ZVLabel* titleLabel() const { return titleLabel_; }

    void ChangeLoanguage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ZVTrackMenuItemDelegate* mDelegate_ = nullptr;
    qint64 viewTag_ = 0;
    bool isSelected_ = false;
    ZVTrackMenuModel menuModel_;
    QLabel* imageView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
};

class NSTrackMenuViewDelegate {
public:
    virtual ~NSTrackMenuViewDelegate() = default;
    virtual void trackMenuViewSelectedAtIndex(NSTrackMenuView*, qint64 /*index*/) {}
    virtual void trackMenuViewSelectedWithModel(NSTrackMenuView*, const ZVTrackMenuModel&) {}
};

// The pop-up list of the add-track menu: shown inside a host view at a point, it reports the chosen
// entry and closes on a choice or a click anywhere outside it (that click still acts). Main thread only.
class NSTrackMenuView : public QWidget, public ZVTrackMenuItemDelegate {
    Q_OBJECT
public:
    explicit NSTrackMenuView(const QRectF& frame = QRectF(0, 0, 176, 40), QWidget* parent = nullptr);
    ~NSTrackMenuView() override;

    NSTrackMenuViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(NSTrackMenuViewDelegate* delegate) { mDelegate_ = delegate; }
    QScrollArea* scrollView() const { return scrollView_; }
    ZVFlippedView* contentView() const { return contentView_; }
    const QList<ZVTrackMenuModel>& dataSource() const { return dataSource_; }
    // Rebuilds the rows for the new entries (earlier rows go).
    void setDataSource(const QList<ZVTrackMenuModel>& dataSource);
    const QList<ZVTrackMenuItem*>& itemArray() const { return itemArray_; }
    const QList<QWidget*>& separatorArray() const { return separatorArray_; }

    // Shows the menu in `host` at (x, y) of the host, hanging below the point when there is room and
    // above it otherwise; nothing without a host.
    void showMenuInView(QWidget* host, const QPointF& point);
    void showMenuInView(QWidget* host);
    void hiddenMenuView();
    void addLocalMonitor();
    bool hasEventMonitor() const { return mEventMonitor_ != 0; }

    void trackMenuItemMouseDown(ZVTrackMenuItem* item, QMouseEvent* event) override;
    void trackMenuItemMouseEntered(ZVTrackMenuItem* item) override;

    void ChangeLoanguage();

    static constexpr double kRowHeight = 34;
    static constexpr double kMargin = 3;
    static constexpr double kScrollLimit = 238;
    static constexpr double kScrolledHeight = 204;

private:
    NSTrackMenuViewDelegate* mDelegate_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    ZVFlippedView* contentView_ = nullptr;
    ZVMouseDownMonitor::MonitorId mEventMonitor_ = 0;
    QList<ZVTrackMenuModel> dataSource_;
    QList<ZVTrackMenuItem*> itemArray_;
    QList<QWidget*> separatorArray_;
};
