#pragma once

#include "kit/ZVLabel.h"
#include "kit/ZVModal.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QRadioButton;
class QMenu;
class ZVExportQualityView;
class ZVSettingQualityView;

// Shared looks of the export views.
namespace ZVExportLook {
// A one-line, non-editable, borderless label in the system font.
ZVLabel* makeLabel(QWidget* parent, double fontSize, const QColor& color, int alignment, const QString& key = {});
// An editable one-line number field (whole numbers only), hidden until its control shows "Custom".
ZVLabel* makeNumberField(QWidget* parent, const QString& text, ZVLabelDelegate* delegate);
// The integer a field's text starts with (0 when it starts with none), clamped to 32 bits.
int leadingInt(const QString& text);
// The dark title strip of a window.
ZVLabel* makeTitleStrip(QWidget* parent, const QString& key);
} // namespace ZVExportLook

// A modal window holding one content view at the content's size; Return does nothing.
template <class Content> class ZVExportContentWindow : public ZVModalDialog {
public:
    explicit ZVExportContentWindow(Content* content, QWidget* parent = nullptr) : ZVModalDialog(parent), content_(content) {
        content_->setParent(this);
        content_->move(0, 0);
        setFixedSize(content_->size());
        setReturnAction([] {});
    }
    Content* contentViewController() const { return content_; }

protected:
    Content* content_;
};

// A pull-down control whose title is the value it shows. Its list is either its own items or, when
// set, a menu of the caller's; choosing an item makes it the title and emits `chosen`.
class ZVExportPopUpButton : public QPushButton {
    Q_OBJECT
public:
    explicit ZVExportPopUpButton(QWidget* parent = nullptr);
    const QStringList& items() const { return items_; }
    void removeAllItems() { items_.clear(); }
    void addItems(const QStringList& items) { items_ += items; }
    QString title() const { return text(); }
    void setTitle(const QString& title) { setText(title); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // A menu shown instead of the own items (null: the own items).
    void setPopUpMenu(QMenu* menu) { customMenu_ = menu; }
    QMenu* popUpMenu() const { return customMenu_; }
    // What picking item i of the open list does.
    void selectItemAtIndex(int i);

signals:
    void chosen(ZVExportPopUpButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showList();
    QStringList items_;
    int tag_ = 0;
    QMenu* customMenu_ = nullptr;
};

class ZVExportQualityViewDelegate {
public:
    virtual ~ZVExportQualityViewDelegate() = default;
    virtual void qualityViewSelectedIndex(ZVExportQualityView* view, qint64 index) {}
};

// High, Standard and Common as three exclusive choices (index 0, 1, 2).
class ZVExportQualityView : public QWidget {
    Q_OBJECT
public:
    explicit ZVExportQualityView(QWidget* parent = nullptr);
    ZVExportQualityViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVExportQualityViewDelegate* d) { delegate_ = d; }
    qint64 selectedIndex() const { return selectedIndex_; }
    // Shows a choice made elsewhere; tells no one. An index other than 0-2 turns all three off.
    void setSelectedIndex(qint64 index);
    QRadioButton* hightButton() const { return buttons_[0]; }
    QRadioButton* standardButton() const { return buttons_[1]; }
    QRadioButton* commonButton() const { return buttons_[2]; }
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buttonAction(qint64 index);
    ZVExportQualityViewDelegate* delegate_ = nullptr;
    QRadioButton* buttons_[3] = {};
    qint64 selectedIndex_ = 0;
};

class ZVSettingQualityViewDelegate {
public:
    virtual ~ZVSettingQualityViewDelegate() = default;
    virtual void settingQualitySelectedIndex(ZVSettingQualityView* view, qint64 index) {}
};

// The settings sheet's quality row: a caption over a quality view, passing the user's choice on.
class ZVSettingQualityView : public QWidget, public ZVExportQualityViewDelegate {
    Q_OBJECT
public:
    explicit ZVSettingQualityView(QWidget* parent = nullptr);
    ZVSettingQualityViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVSettingQualityViewDelegate* d) { delegate_ = d; }
    qint64 selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(qint64 index);
    ZVExportQualityView* qualityView() const { return qualityView_; }
    ZVLabel* nameLabel() const { return nameLabel_; }
    void qualityViewSelectedIndex(ZVExportQualityView* view, qint64 index) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVSettingQualityViewDelegate* delegate_ = nullptr;
    ZVLabel* nameLabel_ = nullptr;
    ZVExportQualityView* qualityView_ = nullptr;
    qint64 selectedIndex_ = 1;
};
