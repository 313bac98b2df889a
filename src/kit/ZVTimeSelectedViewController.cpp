/*
 * Puts a title above the time sheet and turns the sheet's two button callbacks into the end of a
 * modal dialog. Times set from outside are kept here and passed down to the sheet. The edited ones
 * come back as arguments of the delegate call and go on to the stored block, without updating
 * startTime_ or duration_.
 */
#include "kit/ZVTimeSelectedViewController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVLabel.h"
#include "kit/ZVModal.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QDialog>

namespace {
constexpr int kTitleWidth = 170, kTitleHeight = 19, kTitleTop = 8, kSheetTop = 34;
} // namespace

ZVTimeSelectedViewController::ZVTimeSelectedViewController(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(83, 83, 83));
    titleLabel_ = new ZVLabel(this);
    titleLabel_->setObjectName(QStringLiteral("timeSelectedTitle"));
    titleLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setTextColor(Qt::white);
    sheetView_ = new ZVTimeSelectedSheetView(this);
    sheetView_->setDelegate(this);
    // Sets the title text and ends in a layout, so both the label and the sheet must exist by now.
    ChangeLoanguage();
}

ZVTimeSelectedViewController::~ZVTimeSelectedViewController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVTimeSelectedViewController::setStartTime(double seconds) {
    startTime_ = seconds;
    sheetView_->setStartTime(seconds);
}

void ZVTimeSelectedViewController::setDuration(double seconds) {
    duration_ = seconds;
    sheetView_->setDuration(seconds);
}

void ZVTimeSelectedViewController::timeSelectedSheetViewDoneButtonClicked(ZVTimeSelectedSheetView*, ZVButton*,
                                                                          double startTime, double duration) {
    // The block is optional: without one, OK still ends the dialog. It runs before the modal run
    // is told to stop, so its work is done by then.
    if (complateBlock_) {
        complateBlock_(startTime, duration);
    }
    ZVModal::stopModal(this, QDialog::Accepted);
}

void ZVTimeSelectedViewController::timeSelectedSheetViewCancelButtonClicked(ZVTimeSelectedSheetView*, ZVButton*) {
    ZVModal::stopModal(this, QDialog::Rejected);
}

void ZVTimeSelectedViewController::layoutCustomView() {
    titleLabel_->setGeometry((width() - kTitleWidth) / 2, kTitleTop, kTitleWidth, kTitleHeight);
    // The sheet takes all the room below the title: 340 by 250 leaves it 340 by 216. The lower
    // bound of 0 keeps the height from turning negative when the view is less than 34 high.
    sheetView_->setGeometry(0, kSheetTop, width(), std::max(0, height() - kSheetTop));
}

void ZVTimeSelectedViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVTimeSelectedViewController::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("SetDuration")));
    layoutCustomView();
}
