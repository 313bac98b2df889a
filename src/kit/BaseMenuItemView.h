#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QWidgetAction>

class BaseMenuItemContextView;
class BaseMenuItemView;

class BaseMenuItemContextViewDelegate {
public:
    virtual ~BaseMenuItemContextViewDelegate() = default;
    virtual void menuItemContextViewClicked(BaseMenuItemContextView* view) = 0;
};

class BaseMenuItemViewDelegate {
public:
    virtual ~BaseMenuItemViewDelegate() = default;
    virtual void menuItemViewClicked(BaseMenuItemView* item) = 0;
};

// The row view of a BaseMenuItemView: a picture and a label on white, painted in the menu's
// selection colour while the pointer is over it.
class BaseMenuItemContextView : public QWidget {
    Q_OBJECT
public:
    explicit BaseMenuItemContextView(QWidget* parent = nullptr);

    QLabel* itemImage() const { return itemImage_; }
    QLabel* itemLabel() const { return itemLabel_; }
    QWidget* backView() const { return backView_; }
    long paramIndex = 0;
    QString filePath;
    BaseMenuItemContextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(BaseMenuItemContextViewDelegate* d) { delegate_ = d; }
    bool isMouseInside() const { return inside_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* itemImage_ = nullptr;
    QLabel* itemLabel_ = nullptr;
    QWidget* backView_ = nullptr;
    BaseMenuItemContextViewDelegate* delegate_ = nullptr;
    bool inside_ = false;
    bool pressed_ = false;
};

// A menu item whose view is a BaseMenuItemContextView; a click on the row closes the menu and reports the item.
class BaseMenuItemView : public QWidgetAction, public BaseMenuItemContextViewDelegate {
    Q_OBJECT
public:
    BaseMenuItemView(const QString& title, long indexPath, QObject* parent = nullptr);

    long currentIndex() const { return currentIndex_; }
    BaseMenuItemViewDelegate* delegate() const { return delegate_; }
    void setDelegate(BaseMenuItemViewDelegate* d) { delegate_ = d; }
    BaseMenuItemContextView* contextView() const { return contextView_; }

    void menuItemContextViewClicked(BaseMenuItemContextView* view) override;

private:
    QString title_;
    long currentIndex_ = 0;
    BaseMenuItemViewDelegate* delegate_ = nullptr;
    BaseMenuItemContextView* contextView_ = nullptr;
};
