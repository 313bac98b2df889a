#include "kit/ZVTimeSelectedViewController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVModal.h"
#include "kit/ZVTimeSelectedItemView.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QDialog>

namespace {
constexpr int kButtonWidth = 100, kButtonHeight = 32, kButtonSpacing = 20, kRowHeight = 44;
} // namespace

ZVTimeSelectedViewController::ZVTimeSelectedViewController(QWidget* parent) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    startTimeView_ = new ZVTimeSelectedItemView(this);
    durationView_ = new ZVTimeSelectedItemView(this);
    doneButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    cancelButton_ = ZVModal::makeButton(this, QString(), ZVModal::kCancelButtonLook);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { ZVModal::stopModal(this, QDialog::Accepted); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { ZVModal::stopModal(this, QDialog::Rejected); });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ChangeLoanguage();
}

void ZVTimeSelectedViewController::setStartTime(double seconds) {
    startTimeView_->setTime(seconds);
}

void ZVTimeSelectedViewController::setDuration(double seconds) {
    durationView_->setTime(seconds);
}

void ZVTimeSelectedViewController::complete() const {
    if (complateBlock_) {
        complateBlock_(startTimeView_->time(), durationView_->time());
    }
}

void ZVTimeSelectedViewController::layoutCustomView() {
    const int W = width(), H = height();
    const int buttonsY = H - 24 - kButtonHeight;
    const int rowsTop = (buttonsY - 2 * kRowHeight) / 2;
    startTimeView_->setGeometry(0, rowsTop, W, kRowHeight);
    durationView_->setGeometry(0, rowsTop + kRowHeight, W, kRowHeight);
    const int pairX = (W - 2 * kButtonWidth - kButtonSpacing) / 2;
    doneButton_->setGeometry(pairX, buttonsY, kButtonWidth, kButtonHeight);
    cancelButton_->setGeometry(pairX + kButtonWidth + kButtonSpacing, buttonsY, kButtonWidth, kButtonHeight);
}

void ZVTimeSelectedViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVTimeSelectedViewController::ChangeLoanguage() {
    startTimeView_->setTitle(localizedString(QStringLiteral("StartTime")));
    durationView_->setTitle(localizedString(QStringLiteral("Duration")));
    doneButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
    layoutCustomView();
}
