/*
 * Builds a warning dialog in two layers: a view that lays out and fills its widgets by hand, and a
 * modal window around it. A click goes from the button to the view, from there to the window as
 * the view's delegate, and on to the window's own delegate; then the view stops the modal run with
 * Accepted or Rejected. Layout and texts share one method, which runs at construction, on each
 * resize and on a language change.
 */
#include "kit/ZVAbnormalWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kGrey153(153, 153, 153);
const ZVModal::ButtonLook kYesLook{
    kGrey153, QColor(68, 68, 68), QColor(15, 127, 255), QColor(0, 114, 255), QColor(38, 135, 255), 2};
const ZVModal::ButtonLook kDenyLook{Qt::white,           QColor(15, 127, 255), QColor(15, 127, 255),
                                    QColor(0, 114, 255), QColor(0, 114, 255),  2};
constexpr int kButtonWidth = 116, kButtonHeight = 36;

// A yellow warning triangle, for when the application has no warning picture.
QPixmap fallbackWarning() {
    // Drawn at 50 by 50, the size viewDidLayout() gives the picture, so it is shown unscaled.
    QPixmap pm(50, 50);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(25, 4);
    tri.lineTo(47, 44);
    tri.lineTo(3, 44);
    tri.closeSubpath();
    p.fillPath(tri, QColor(255, 196, 0));
    p.setPen(QPen(QColor(27, 27, 27), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(25, 18), QPointF(25, 31));
    // With the round cap and a pen 4 wide, a single point comes out as a round dot: the lower part
    // of the exclamation mark.
    p.drawPoint(QPointF(25, 38));
    return pm;
}

} // namespace

ZVAbnormalViewController::ZVAbnormalViewController(QWidget* parent) : QWidget(parent) {
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    titleBgView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(titleBgView_, QColor(83, 83, 83));
    titleLabel_ = new ZVLabel(titleBgView_);
    titleLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setMaximumNumberOfLines(1);

    warnImgView_ = new QLabel(this);
    const QPixmap warning = ZVKitImages::named(QStringLiteral("popup_warning"));
    warnImgView_->setPixmap(warning.isNull() ? fallbackWarning() : warning);
    // An application picture of another size is fitted to the label's 50 by 50 frame.
    warnImgView_->setScaledContents(true);

    contentLabel_ = new ZVLabel(this);
    contentLabel_->setEditable(false);
    contentLabel_->setFont(ZVTextMeasure::systemFont(14));
    contentLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    contentLabel_->setTextColor(kGrey153);
    contentLabel_->setMaximumNumberOfLines(1);

    // Both buttons start without a title; viewDidLayout() sets it.
    denyButton_ = ZVModal::makeButton(this, QString(), kDenyLook);
    yesButton_ = ZVModal::makeButton(this, QString(), kYesLook);
    connect(yesButton_, &QAbstractButton::clicked, this, [this] { yesButtonCicked(); });
    connect(denyButton_, &QAbstractButton::clicked, this, [this] { denyButtonClicked(); });

    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { viewDidLayout(); });
    // Must stay after the creation of the widgets, since the layout pass uses each of them without
    // a null test.
    viewDidLayout();
}

// Everything is placed from the current size. At 400 by 260 the title strip takes y 0 to 35, the
// picture starts at (175, 53), and the buttons start at y = 260 - 28 - 36 = 196.
void ZVAbnormalViewController::viewDidLayout() {
    const int W = width(), H = height();
    titleBgView_->setGeometry(0, 0, W, 35);
    titleLabel_->setGeometry((W - 130) / 2, 0, 130, 35);
    warnImgView_->setGeometry((W - 50) / 2, 35 + 18, 50, 50);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a picture from 53 with
    // height 50 has bottom 102, so the message starts at 102 + 1 + 28 = 131.
    contentLabel_->setGeometry(0, warnImgView_->geometry().bottom() + 1 + 28, W, 20);
    const int buttonsY = H - 28 - kButtonHeight;
    // The buttons stand 10 to each side of the middle: at width 400 Yes runs from 74 to 190 and
    // Deny starts at 210.
    yesButton_->setGeometry(W / 2 - 10 - kButtonWidth, buttonsY, kButtonWidth, kButtonHeight);
    denyButton_->setGeometry(W / 2 + 10, buttonsY, kButtonWidth, kButtonHeight);
    // The texts are read again on every layout pass, so a language change shows at once.
    titleLabel_->setStringValue(localizedString(QStringLiteral("AbnormalView_Title")));
    contentLabel_->setStringValue(localizedString(QStringLiteral("AbnormalView_Message")));
    yesButton_->setTitle(localizedString(QStringLiteral("AbnormalView_YES")));
    denyButton_->setTitle(localizedString(QStringLiteral("AbnormalView_Deny")));
}

void ZVAbnormalViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    viewDidLayout();
}

void ZVAbnormalViewController::yesButtonCicked() {
    if (delegate_) {
        delegate_->abnormalViewControllerDoneClicked(this, yesButton_);
    }
    // Reached with or without a delegate, so the dialog ends either way. The delegate call comes
    // first and must leave this view alive.
    ZVModal::stopModal(this, QDialog::Accepted);
}

void ZVAbnormalViewController::denyButtonClicked() {
    if (delegate_) {
        delegate_->abnormalViewControllerDenyClicked(this, denyButton_);
    }
    ZVModal::stopModal(this, QDialog::Rejected);
}

// Window controller

ZVAbnormalWindowController::ZVAbnormalWindowController(QWidget* parent)
    : ZVModalDialog(parent ? parent : ZVModal::defaultParent()) {
    setWindowTitle(localizedString(QStringLiteral("AbnormalView_Title")));
    // The dialog is the parent and so owns the view; as its delegate it also hears of both
    // buttons.
    viewController_ = new ZVAbnormalViewController(this);
    viewController_->setMDelegate(this);
    auto* layout = new QVBoxLayout(this);
    // Without margins the view fills the dialog, so its title strip reaches the edges and its
    // layout works with the full 400 by 260.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewController_);
    resize(400, 260);
    // Takes the same path as a click on Yes, so the delegate is told here too.
    setReturnAction([this] { viewController_->yesButtonCicked(); });
}

void ZVAbnormalWindowController::setMessageString(const QString& message) {
    messageString_ = message;
    viewController_->messageString = message;
}

int ZVAbnormalWindowController::runModal() {
    return ZVModal::run(this);
}

// The outer delegate gets this window as the sender in place of the inner view; the button is
// passed on unchanged.
void ZVAbnormalWindowController::abnormalViewControllerDoneClicked(ZVAbnormalViewController*, ZVButton* button) {
    if (delegate_) {
        delegate_->abnormalWindowControllerDoneClicked(this, button);
    }
}

void ZVAbnormalWindowController::abnormalViewControllerDenyClicked(ZVAbnormalViewController*, ZVButton* button) {
    if (delegate_) {
        delegate_->abnormalWindowControllerDenyClicked(this, button);
    }
}
