/*
 * Builds one row with a caption beside a time picker, both of fixed size and kept together in the
 * middle of the row. Times go straight to and from the picker, so the row holds no copy of them. A
 * language change only refreshes layout and drawing here; a translated caption has to come in
 * through setTitle().
 */
#include "kit/ZVTimeSelectedItemView.h"

#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QHBoxLayout>

ZVTimeSelectedItemView::ZVTimeSelectedItemView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    titleLabel_ = new ZVLabel(QStringLiteral("label"), this);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setTextColor(QColor(153, 153, 153));
    titleLabel_->setMaximumNumberOfLines(1);
    titleLabel_->setFixedSize(70, 19);
    selectorView_ = new ZVTimePickerView(this);
    selectorView_->setFixedSize(120, 34);

    // The stack of label and picker is centred on the row.
    auto* stack = new QHBoxLayout;
    stack->setSpacing(4);
    stack->addWidget(titleLabel_);
    stack->addWidget(selectorView_);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Equal stretches share the spare width: in a row 340 wide, the 194 of label, gap and picker
    // leave 73 on each side.
    outer->addStretch(1);
    outer->addLayout(stack);
    outer->addStretch(1);
}

void ZVTimeSelectedItemView::setTitle(const QString& title) {
    title_ = title;
    titleLabel_->setStringValue(title);
}

void ZVTimeSelectedItemView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}
