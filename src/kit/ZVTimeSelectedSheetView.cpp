/*
 * Lets the user edit a start time and a duration, and hands both to a delegate once their sum fits
 * under a limit. The setters push values down into the two rows, and OK reads them back from
 * there, so startTime() and duration() keep what was last set. Child positions are computed by
 * hand on each resize and language change. All visible texts come from the language handler, which
 * the constructor also runs once.
 */
#include "kit/ZVTimeSelectedSheetView.h"

#include "data/ZVClipLimitValues.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVModal.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVTimeSelectedItemView.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <cmath>

namespace {
constexpr int kFieldTop = 34, kFieldGap = 26, kFieldHeight = 35;
constexpr int kMessageGap = 4, kMessageHeight = 16;
constexpr int kButtonWidth = 116, kButtonHeight = 36, kButtonSpacing = 28, kButtonBottom = 28;
} // namespace

ZVTimeSelectedSheetView::ZVTimeSelectedSheetView(QWidget* parent)
    : QWidget(parent), maximumEndTime_(ZVClipLimits::kMaxTime) {
    setObjectName(QStringLiteral("timeSelectedSheetView"));
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    startTimeView_ = new ZVTimeSelectedItemView(this);
    startTimeView_->setObjectName(QStringLiteral("startTimeView"));
    durationView_ = new ZVTimeSelectedItemView(this);
    durationView_->setObjectName(QStringLiteral("durationView"));
    cancelButton_ = ZVModal::makeButton(this, QString(), ZVModal::kCancelButtonLook);
    cancelButton_->setObjectName(QStringLiteral("timeSelectedCancelButton"));
    doneButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    doneButton_->setObjectName(QStringLiteral("timeSelectedDoneButton"));
    messageLabel_ = new ZVLabel(this);
    messageLabel_->setObjectName(QStringLiteral("timeSelectedMessage"));
    messageLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    messageLabel_->setFont(ZVTextMeasure::systemFont(12));
    messageLabel_->setTextColor(QColor(255, 106, 90));
    messageLabel_->hide();
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    // Fills in the titles left empty above and does a first layout. It touches every child, so it
    // has to come after all of them are made.
    ChangeLoanguage();
}

ZVTimeSelectedSheetView::~ZVTimeSelectedSheetView() {
    // The registered callback captures this, so it must be gone before the widget is.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// The limit is not looked at here, nor in setDuration(); it is tested only on OK, when both fields
// are taken together.
void ZVTimeSelectedSheetView::setStartTime(double seconds) {
    startTime_ = seconds;
    startTimeView_->setTime(seconds);
}

void ZVTimeSelectedSheetView::setDuration(double seconds) {
    duration_ = seconds;
    durationView_->setTime(seconds);
}

void ZVTimeSelectedSheetView::doneButtonAction() {
    // Whole hundredths, as the fields show them: an end exactly at the limit is taken.
    const double end = startTimeView_->time() + durationView_->time();
    // Rounding both sides keeps floating-point noise from refusing a valid end: 0.1 + 0.2 gives
    // slightly more than 0.3, yet against a limit of 0.3 both sides become 30 and the end is
    // accepted.
    if (std::llround(end * 100) > std::llround(maximumEndTime_ * 100)) {
        // The limit is named in whole hours, rounded down: 7200 seconds puts 2 in place of %d, and
        // so would 9000.
        messageLabel_->setStringValue(localizedString(QStringLiteral("TimeSelected_TooLate"))
                                          .replace(QStringLiteral("%d"),
                                                   QString::number(std::floor(maximumEndTime_ / 3600))));
        messageLabel_->show();
        // Leaving here keeps the delegate uncalled, so the fields stay open for correction.
        return;
    }
    // Clears the message of an earlier refusal before the times are handed over.
    messageLabel_->hide();
    if (delegate_) {
        delegate_->timeSelectedSheetViewDoneButtonClicked(this, doneButton_, startTimeView_->time(),
                                                          durationView_->time());
    }
}

void ZVTimeSelectedSheetView::cancelButtonAction() {
    if (delegate_) {
        delegate_->timeSelectedSheetViewCancelButtonClicked(this, cancelButton_);
    }
}

// Fields and message hang from the top edge, the buttons from the bottom one. At a height of 216
// the fields start at 34 and 95, the message fills 134 to 150 and the buttons start at 152; below
// a height of 214 the buttons would run into the message.
void ZVTimeSelectedSheetView::layoutCustomView() {
    const int W = width(), H = height();
    startTimeView_->setGeometry(0, kFieldTop, W, kFieldHeight);
    durationView_->setGeometry(0, kFieldTop + kFieldHeight + kFieldGap, W, kFieldHeight);
    messageLabel_->setGeometry(0, kFieldTop + 2 * kFieldHeight + kFieldGap + kMessageGap, W, kMessageHeight);
    // Cancel then OK, centred as a pair.
    const int x = (W - 2 * kButtonWidth - kButtonSpacing) / 2;
    const int y = H - kButtonBottom - kButtonHeight;
    // At a width of 340 the pair starts at x = 40: Cancel spans 40 to 156, OK 184 to 300.
    cancelButton_->setGeometry(x, y, kButtonWidth, kButtonHeight);
    doneButton_->setGeometry(x + kButtonWidth + kButtonSpacing, y, kButtonWidth, kButtonHeight);
}

void ZVTimeSelectedSheetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVTimeSelectedSheetView::ChangeLoanguage() {
    // The rows do not translate their own captions, so both are set from here.
    startTimeView_->setTitle(localizedString(QStringLiteral("StartTime")));
    durationView_->setTitle(localizedString(QStringLiteral("Duration")));
    doneButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
    messageLabel_->hide(); // shown again, in the new language, by the next refused OK
    layoutCustomView();
}
