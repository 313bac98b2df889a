/*
 * Declares the three layers of a settings pop-up menu: the menu, one action per row, and the
 * widget that draws the row. Each layer reports to the one above through a small delegate
 * interface, and the menu reports to its owner in the same manner. Titles enter at the top as
 * strings or models and are copied down into the row's label. Delegates are plain pointers that
 * these classes do not delete, so whoever sets one must keep it alive or reset it to null.
 */
#pragma once

#include "kit/ZVLabel.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <QWidgetAction>

#include <memory>

// Declared ahead because the delegate interfaces name these classes in their signatures before the
// classes are defined.
class ZVSettingMenuContentView;
class ZVSettingPopUpMenu;
class ZVSettingPopUpMenuItem;

// The text of one row of the settings pop-up menu.
class ZVSettingPopUpModel {
public:
    QString titleString;
};

// Both calls have empty bodies, so an implementer overrides just the events it needs.
class ZVSettingMenuContentViewDelegate {
public:
    virtual ~ZVSettingMenuContentViewDelegate() = default;
    virtual void menuContentViewMouseDown(ZVSettingMenuContentView* view, QMouseEvent* event) {}
    virtual void menuContentViewMouseEntered(ZVSettingMenuContentView* view, QEvent* event) {}
};

// One row: a title on a rounded highlight that shows while the row is selected.
class ZVSettingMenuContentView : public QWidget {
    Q_OBJECT
public:
    // The size of `frame` becomes the row's fixed size; the highlight and the label are laid out
    // from it once, in the constructor.
    explicit ZVSettingMenuContentView(const QRect& frame, QWidget* parent = nullptr);

    ZVSettingMenuContentViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVSettingMenuContentViewDelegate* d) { delegate_ = d; }
    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);
    bool isSelected() const { return isSelected_; }
    // Changes the flag and the highlight without calling the delegate, so the menu can call it
    // while handling a delegate event.
    void setIsSelected(bool selected);

    QWidget* backgroundView() const { return backgroundView_; }
    ZVLabel* titleLabel() const { return titleLabel_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ZVSettingMenuContentViewDelegate* delegate_ = nullptr;
    QString titleString_;
    bool isSelected_ = false;
    // This and the label are child widgets, deleted by Qt together with the row.
    QWidget* backgroundView_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
};

class ZVSettingPopUpMenuItemDelegate {
public:
    virtual ~ZVSettingPopUpMenuItemDelegate() = default;
    virtual void popUpMenuItemMouseDown(ZVSettingPopUpMenuItem* item, QMouseEvent* event) {}
    virtual void popUpMenuItemMouseEntered(ZVSettingPopUpMenuItem* item, QEvent* event) {}
};

// The menu item of one row; its view is a ZVSettingMenuContentView whose events it passes on.
class ZVSettingPopUpMenuItem : public QWidgetAction, public ZVSettingMenuContentViewDelegate {
    Q_OBJECT
public:
    // Copies the model's title into the row at once; changing the model's text later does not
    // reach the label. The tag stays 0 until setViewTag() is called.
    ZVSettingPopUpMenuItem(std::shared_ptr<ZVSettingPopUpModel> model, long indexPath, QObject* parent = nullptr);

    ZVSettingPopUpMenuItemDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVSettingPopUpMenuItemDelegate* d) { delegate_ = d; }
    // The number the menu reports when this row is pressed.
    long viewTag() const { return viewTag_; }
    void setViewTag(long tag) { viewTag_ = tag; }
    std::shared_ptr<ZVSettingPopUpModel> popUpModel() const { return model_; }
    bool isSelected() const { return isSelected_; }
    // Sets the item's own flag and passes the state on to the view.
    void setIsSelected(bool selected);
    ZVSettingMenuContentView* contentView() const { return contentView_; }

    void menuContentViewMouseDown(ZVSettingMenuContentView* view, QMouseEvent* event) override;
    void menuContentViewMouseEntered(ZVSettingMenuContentView* view, QEvent* event) override;

private:
    ZVSettingPopUpMenuItemDelegate* delegate_ = nullptr;
    // Shared with the menu's data source list, so the model lives as long as either of them holds
    // it.
    std::shared_ptr<ZVSettingPopUpModel> model_;
    ZVSettingMenuContentView* contentView_ = nullptr;
    long viewTag_ = 0;
    bool isSelected_ = false;
};

class ZVSettingPopUpMenuDelegate {
public:
    virtual ~ZVSettingPopUpMenuDelegate() = default;
    // For rows built by the menu, `selectedAtIndex` counts from 1: it is an index into
    // titleArray(), where entry 0 is the setting's name. In dataSourceArray() the same row is one
    // lower.
    virtual void settingPopUpMenu(ZVSettingPopUpMenu* menu, long selectedAtIndex) {}
};

// A menu of titled rows that reports the chosen row's position in the title list.
class ZVSettingPopUpMenu : public QMenu, public ZVSettingPopUpMenuItemDelegate {
    Q_OBJECT
public:
    explicit ZVSettingPopUpMenu(const QString& title = QString(), QWidget* parent = nullptr);

    ZVSettingPopUpMenuDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVSettingPopUpMenuDelegate* d) { delegate_ = d; }

    const QStringList& titleArray() const { return titleArray_; }
    // Rows for every title but the first; each row's tag is its position in the list. Rows are appended.
    void setTitleArray(const QStringList& titles);
    const QList<std::shared_ptr<ZVSettingPopUpModel>>& dataSourceArray() const { return dataSourceArray_; }
    // Adds one row per model, tagged from 1 upwards. Unlike setTitleArray() it skips no entry, so
    // the first model gets a row too.
    void setDataSourceArray(const QList<std::shared_ptr<ZVSettingPopUpModel>>& models);

    // Collected afresh from the menu's actions on each call, in menu order.
    QList<ZVSettingPopUpMenuItem*> menuItems() const;

    void popUpMenuItemMouseDown(ZVSettingPopUpMenuItem* item, QMouseEvent* event) override;
    void popUpMenuItemMouseEntered(ZVSettingPopUpMenuItem* item, QEvent* event) override;

private:
    ZVSettingPopUpMenuDelegate* delegate_ = nullptr;
    QStringList titleArray_;
    QList<std::shared_ptr<ZVSettingPopUpModel>> dataSourceArray_;
};
