/*
 * Builds a pop-up menu whose rows are custom widgets and reports which row was pressed. Mouse
 * events travel from the row's view to its menu item and on to the menu, each step through a
 * delegate pointer. Selection travels back the same way: the menu decides which item is lit, and
 * the item tells its view to show the highlight. On a press the menu clears the selection, hides
 * itself and passes the row's tag to its own delegate.
 */
#include "kit/ZVSettingPopUpMenu.h"

#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The rounded highlight behind a row's title, in the system's accent colour.
class HighlightView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Active, QPalette::Highlight));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

} // namespace

ZVSettingMenuContentView::ZVSettingMenuContentView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setFixedSize(frame.size());
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { updateGeometry(); });
    const int w = frame.width(), h = frame.height();
    // Created before the label, so that as an earlier sibling it is painted beneath the title. In
    // a row of 155 by 22 the highlight spans x 5 to 150 and the label x 12 to 143.
    backgroundView_ = new HighlightView(this);
    backgroundView_->setGeometry(5, 0, w - 10, h);
    backgroundView_->hide();
    titleLabel_ = new ZVLabel(QStringLiteral(" "), this);
    titleLabel_->setGeometry(12, 0, w - 24, h);
    titleLabel_->setEditable(false);
    titleLabel_->setFont(ZVTextMeasure::systemFont(13));
    titleLabel_->setAlignment(ZVTextFieldBase::AlignLeft);
    titleLabel_->setTextColor(QColor(35, 35, 35));
    titleLabel_->setMaximumNumberOfLines(1);
    // The label only shows the title: clicks and hover belong to the row.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZVSettingMenuContentView::setTitleString(const QString& title) {
    titleString_ = title;
    titleLabel_->setStringValue(title);
}

void ZVSettingMenuContentView::setIsSelected(bool selected) {
    isSelected_ = selected;
    backgroundView_->setVisible(selected);
}

// The base handler is not called: it would ignore the press and let it go on to the parent. The
// choice is reported through the delegate instead.
void ZVSettingMenuContentView::mousePressEvent(QMouseEvent* event) {
    if (delegate_) {
        delegate_->menuContentViewMouseDown(this, event);
    }
}

void ZVSettingMenuContentView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The row does not light itself on entry; the menu answers this call by selecting it and
    // deselecting the others.
    if (delegate_) {
        delegate_->menuContentViewMouseEntered(this, event);
    }
}

void ZVSettingMenuContentView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Cleared here because the menu reacts to entering only: when the pointer leaves without
    // reaching another row, no delegate call would remove the highlight.
    setIsSelected(false);
}

// Menu item

ZVSettingPopUpMenuItem::ZVSettingPopUpMenuItem(std::shared_ptr<ZVSettingPopUpModel> model, long, QObject* parent)
    : QWidgetAction(parent), model_(std::move(model)) {
    contentView_ = new ZVSettingMenuContentView(QRect(0, 0, 155, 22));
    contentView_->setMDelegate(this);
    // The action takes ownership of the widget, which is why the view is created without a parent.
    setDefaultWidget(contentView_);
    // Without a model the row stays usable but keeps the blank title its view starts with.
    if (model_) {
        contentView_->setTitleString(model_->titleString);
        setText(model_->titleString);
    }
}

void ZVSettingPopUpMenuItem::setIsSelected(bool selected) {
    isSelected_ = selected;
    contentView_->setIsSelected(selected);
}

void ZVSettingPopUpMenuItem::menuContentViewMouseDown(ZVSettingMenuContentView*, QMouseEvent* event) {
    if (delegate_) {
        delegate_->popUpMenuItemMouseDown(this, event);
    }
}

void ZVSettingPopUpMenuItem::menuContentViewMouseEntered(ZVSettingMenuContentView*, QEvent* event) {
    if (delegate_) {
        delegate_->popUpMenuItemMouseEntered(this, event);
    }
}

// Menu

ZVSettingPopUpMenu::ZVSettingPopUpMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

void ZVSettingPopUpMenu::setTitleArray(const QStringList& titles) {
    titleArray_ = titles;
    // With no title, or just the setting's own name, there are no rows to add; the list is stored
    // all the same.
    if (titles.size() < 2) {
        return;
    }
    QList<std::shared_ptr<ZVSettingPopUpModel>> models;
    // The first title names the setting itself and gets no row.
    for (qsizetype i = 1; i < titles.size(); ++i) {
        auto model = std::make_shared<ZVSettingPopUpModel>();
        model->titleString = titles[i];
        models.append(model);
    }
    setDataSourceArray(models);
}

void ZVSettingPopUpMenu::setDataSourceArray(const QList<std::shared_ptr<ZVSettingPopUpModel>>& models) {
    dataSourceArray_ = models;
    for (qsizetype i = 0; i < models.size(); ++i) {
        auto* item = new ZVSettingPopUpMenuItem(models[i], i, this);
        item->setMDelegate(this);
        // Tags start at 1 to make up for the skipped first title: from "Quality", "Low", "High"
        // the row "Low" gets tag 1 and "High" tag 2, their positions in the title list.
        item->setViewTag(i + 1);
        addAction(item);
    }
}

QList<ZVSettingPopUpMenuItem*> ZVSettingPopUpMenu::menuItems() const {
    QList<ZVSettingPopUpMenuItem*> items;
    for (QAction* action : actions()) {
        // Actions of other kinds, such as separators, are passed over.
        if (auto* item = qobject_cast<ZVSettingPopUpMenuItem*>(action)) {
            items.append(item);
        }
    }
    return items;
}

void ZVSettingPopUpMenu::popUpMenuItemMouseEntered(ZVSettingPopUpMenuItem* entered, QEvent*) {
    for (ZVSettingPopUpMenuItem* item : menuItems()) {
        // One pass lights the entered row and clears the rest, so at most one item is marked as
        // selected.
        item->setIsSelected(item == entered);
    }
}

void ZVSettingPopUpMenu::popUpMenuItemMouseDown(ZVSettingPopUpMenuItem* pressed, QMouseEvent*) {
    // Done before hiding, so that no row is still lit when the menu is next opened.
    for (ZVSettingPopUpMenuItem* item : menuItems()) {
        item->setIsSelected(false);
    }
    const long tag = pressed->viewTag();
    // The menu is hidden before the delegate hears of the choice, so whatever the delegate opens
    // does not compete with it.
    hide();
    if (delegate_) {
        delegate_->settingPopUpMenu(this, tag);
    }
}
