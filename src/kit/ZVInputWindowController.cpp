/*
 * Builds and runs a modal prompt for one line of text. The content widget owns the labels, the
 * field and the buttons, and places them by hand from its current size; the dialog around it only
 * hosts it in a layout without margins. A click on a button merely ends the modal loop with a
 * result. The caller's block runs afterwards, from runModalForWindowWithTitle, when that result is
 * Accepted and while the dialog still exists.
 */
#include "kit/ZVInputWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kButtonWidth = 116, kButtonHeight = 36, kButtonSpacing = 28;
} // namespace

ZVInputViewController::ZVInputViewController(const QString& title, const QString& message, const QString& defaultInput,
                                             ComplateBlock block, QWidget* parent)
    : QWidget(parent), complateBlock_(std::move(block)) {
    ZVViewFrame::setBackgroundColor(this, QColor(83, 83, 83));

    titleLabel_ = new ZVLabel(this);
    titleLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setMaximumNumberOfLines(1);

    sheetView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(sheetView_, QColor(27, 27, 27));

    messageLabel_ = new ZVLabel(sheetView_);
    messageLabel_->setTextColor(QColor(204, 204, 204));
    messageLabel_->setFont(ZVTextMeasure::systemFont(14));

    // This first text is replaced by defaultInput at the end of the constructor.
    inputTextField_ = new ZVLabel(QStringLiteral("My default"), sheetView_);
    inputTextField_->setTextColor(QColor(250, 250, 250));
    inputTextField_->setFont(ZVTextMeasure::systemFont(14));
    inputTextField_->setMaximumNumberOfLines(1);
    inputTextField_->setLayerBorder(1, QColor(54, 54, 54));
    inputTextField_->setEditable(true);

    doneButton_ = ZVModal::makeButton(sheetView_, localizedString(QStringLiteral("OkBtn")), ZVModal::kDoneButtonLook);
    cancelButton_ =
        ZVModal::makeButton(sheetView_, localizedString(QStringLiteral("CancelBtn")), ZVModal::kCancelButtonLook);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });

    titleLabel_->setStringValue(title);
    messageLabel_->setStringValue(message);
    inputTextField_->setStringValue(defaultInput);

    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // A first placement with whatever size the widget has now; resizeEvent repeats it when the
    // dialog's layout gives the widget its real size.
    layoutCustomView();
}

void ZVInputViewController::layoutCustomView() {
    const int W = width(), H = height();
    // The title strip is 70 wide unless its text needs more.
    const double titleTextWidth = std::ceil(ZVTextMeasure::systemTextWidth(titleLabel_->stringValue(), 14)) + 8;
    // The upper limit is applied last, so on a narrow view it wins over the minimum of 70. With W
    // = 480, a text needing 48 gives a strip 70 wide at x = 205, and a very long one stops at 464,
    // which leaves 8 free on each side.
    const int titleWidth = static_cast<int>(std::min<double>(std::max(70.0, titleTextWidth), W - 16));
    titleLabel_->setGeometry((W - titleWidth) / 2, 8, titleWidth, 19);
    sheetView_->setGeometry(0, 34, W, H - 34);
    const int sheetH = sheetView_->height();
    messageLabel_->setGeometry(40, 25, W - 80, messageLabel_->sizeHint().height());
    // The field is centred in the sheet, not in the whole widget. At 480 x 280 the sheet is 246
    // high, so the field sits at y = 105 and is 400 wide.
    inputTextField_->setGeometry(40, (sheetH - 35) / 2, W - 80, 35);
    // The two buttons are centred as one block. At 480 x 280 the pair is 260 wide, so OK starts at
    // x = 110 and Cancel at 254, both at y = 180, which keeps 30 free below them.
    const int pairWidth = 2 * kButtonWidth + kButtonSpacing;
    const int buttonsX = (W - pairWidth) / 2;
    const int buttonsY = sheetH - 30 - kButtonHeight;
    doneButton_->setGeometry(buttonsX, buttonsY, kButtonWidth, kButtonHeight);
    cancelButton_->setGeometry(buttonsX + kButtonWidth + kButtonSpacing, buttonsY, kButtonWidth, kButtonHeight);
}

void ZVInputViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVInputViewController::ChangeLoanguage() {
    layoutCustomView();
    // The buttons alone are titled from keys. The title, the message and the input came in as
    // finished strings, so a language change leaves them as they are.
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
    doneButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
}

void ZVInputViewController::doneButtonAction() {
    // Only the result is set here. The block is not called from the click, so it runs once the
    // modal loop has ended, and a dialog accepted with Return takes the same road.
    ZVModal::stopModal(this, QDialog::Accepted);
}

void ZVInputViewController::cancelButtonAction() {
    ZVModal::stopModal(this, QDialog::Rejected);
}

void ZVInputViewController::complete() const {
    // Calling an empty std::function throws, so this test is what makes the block optional.
    if (complateBlock_) {
        complateBlock_(inputTextField_->stringValue());
    }
}

// Window controller

ZVInputWindowController::ZVInputWindowController(const QString& title, const QString& message,
                                                 const QString& defaultInput,
                                                 ZVInputViewController::ComplateBlock block, QWidget* parent)
    : ZVModalDialog(parent) {
    setWindowTitle(title);
    viewController_ = new ZVInputViewController(title, message, defaultInput, std::move(block), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewController_);
    resize(480, 280);
    // The focus is asked for after the window shows, not here, where the dialog is not yet
    // visible.
    setInitialFocusAction([this] { viewController_->inputTextField()->becomeFirstResponder(); });
}

void ZVInputWindowController::runModalForWindowWithTitle(const QString& title, const QString& message,
                                                         const QString& defaultInput,
                                                         ZVInputViewController::ComplateBlock block, QWidget* parent) {
    // The dialog lives on the stack for the whole call: it outlasts exec() and the block, so
    // complete() can still read the field, and it is destroyed on return. The lambda below may
    // therefore hold it by reference.
    ZVInputWindowController dialog(title, message, defaultInput, std::move(block),
                                   parent ? parent : ZVModal::defaultParent());
    ZVModal::run(&dialog, [&dialog] { dialog.viewController()->complete(); });
}
