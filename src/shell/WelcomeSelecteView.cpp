/*
 * Runs the bar with Select all, Delete and Cancel above a list that it does not hold itself. Its
 * one piece of state is a number, and setViewState() turns that into the look of the buttons and
 * separators and reports it to the delegate. A press first changes the state and then tells the
 * delegate what to do with the list; in the other direction, the owner sets the state after single
 * rows were clicked. The background follows the pointer, and the titles follow the language.
 */
#include "shell/WelcomeSelecteView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPainter>

namespace {
const QColor kTitle(0xCC, 0xCC, 0xCC), kDim(0x6E, 0x6E, 0x6E), kPressed(0x58, 0x58, 0x58);
const QColor kInside(0x4D, 0x4D, 0x4D), kOutside(0x42, 0x42, 0x42);

ZVGraphicButton* makeBarButton(QWidget* parent, const QRect& frame, const QString& key, const QColor& title) {
    auto* b = new ZVGraphicButton(parent);
    b->setGeometry(frame);
    b->setTitleFontSize(12);
    b->setNormalColor(title);
    b->setHoverColor(title);
    b->setHighlightColor(title);
    // Transparent unless pressed, so the background that the bar paints for itself shows through.
    b->setNormalBackgroundColor(Qt::transparent);
    b->setHoverBackgroundColor(Qt::transparent);
    b->setHighlightBackgroundColor(kPressed);
    b->setTitleString(localizedString(key));
    return b;
}
} // namespace

// The bar starts in its inside colour and keeps it until the pointer first leaves.
WelcomeSelecteView::WelcomeSelecteView(QWidget* parent) : QWidget(parent), background_(kInside) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    selecteAllButton_ = makeBarButton(this, QRect(0, 0, 57, 26), QStringLiteral("SelecteAllButton"), kTitle);
    selecteAllButton_->setGraphicAlignment(0);
    selecteAllButton_->setGraphicInterval(0);
    selecteAllButton_->setNormalImage(ZVKitImages::named(QStringLiteral("welcome_button_normal")));
    selecteAllButton_->setHoverImage(ZVKitImages::named(QStringLiteral("welcome_button_normal")));
    selecteAllButton_->setHighlightImage(ZVKitImages::named(QStringLiteral("welcome_button_normal")));
    selecteAllButton_->setSelectedImage(ZVKitImages::named(QStringLiteral("welcome_button_selected")));
    selecteAllButton_->setSelectedColor(kTitle);
    selecteAllButton_->setSelectedBackgroundColor(Qt::transparent);
    selecteAllButton_->setTitleString(localizedString(QStringLiteral("SelecteAllButton")));
    selecteAllButton_->setAction([this](ZVGraphicButton* b) { selecteAllButtonAction(b); });

    leftLineView_ = new QWidget(this);
    leftLineView_->setGeometry(57, 7, 1, 12);
    deleteButton_ = makeBarButton(this, QRect(58, 0, 54, 26), QStringLiteral("DeletedBtn"), kDim);
    deleteButton_->setAction([this](ZVGraphicButton* b) { deleteButtonAction(b); });
    rightLineView_ = new QWidget(this);
    rightLineView_->setGeometry(112, 7, 1, 12);
    cancelButton_ = makeBarButton(this, QRect(113, 0, 62, 26), QStringLiteral("CancelBtn"), kTitle);
    cancelButton_->setAction([this](ZVGraphicButton* b) { cancelButtonAction(b); });

    // Needs the buttons and both lines to exist. No delegate is set yet, so this first state is
    // not reported.
    setViewState(0);
}

// Reports even when the state is the same as before, so a delegate that calls this from
// selecteViewStateChanged() would recurse without end.
void WelcomeSelecteView::setViewState(unsigned state) {
    viewState_ = state;
    const bool any = state != 0;
    selecteAllButton_->setButtonState(state == 2 ? ButtonStateSelected : ButtonStateNormal);
    const QColor line = any ? kTitle : kDim;
    ZVViewFrame::setBackgroundColor(leftLineView_, line);
    ZVViewFrame::setBackgroundColor(rightLineView_, line);
    deleteButton_->setNormalColor(line);
    deleteButton_->setHoverColor(line);
    deleteButton_->setHighlightColor(line);
    // In state 0 Delete stays an enabled button: it is dimmed and shows no pressed background, and
    // deleteButtonAction() ignores the press.
    deleteButton_->setHighlightBackgroundColor(any ? kPressed : QColor(Qt::transparent));
    if (mDelegate_) {
        mDelegate_->selecteViewStateChanged(this, state);
    }
}

// Switches between all and nothing, with a partial selection going to all: from 1 a press leads to
// 2, and the next one to 0. The delegate hears of the new state before it gets the action.
void WelcomeSelecteView::selecteAllButtonAction(ZVGraphicButton* sender) {
    if (viewState_ == 2) {
        setViewState(0);
        if (mDelegate_) {
            mDelegate_->selecteViewAllUnselectedAction(this, sender);
        }
    } else {
        setViewState(2);
        if (mDelegate_) {
            mDelegate_->selecteViewAllSelectedAction(this, sender);
        }
    }
}

void WelcomeSelecteView::deleteButtonAction(ZVGraphicButton* sender) {
    if (viewState_ != 0 && mDelegate_) {
        mDelegate_->selecteViewDeleteAction(this, sender);
    }
}

// The selection is cleared before the delegate is told to leave manage mode, so the rows it then
// refills carry no marks from this round.
void WelcomeSelecteView::cancelButtonAction(ZVGraphicButton* sender) {
    setViewState(0);
    if (mDelegate_) {
        mDelegate_->selecteViewAllUnselectedAction(this, sender);
        mDelegate_->selecteViewCancelAllAction(this, sender);
    }
}

void WelcomeSelecteView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background_);
}

void WelcomeSelecteView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    background_ = kInside;
    update();
}

void WelcomeSelecteView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    background_ = kOutside;
    update();
}

void WelcomeSelecteView::ChangeLoanguage() {
    selecteAllButton_->setTitleString(localizedString(QStringLiteral("SelecteAllButton")));
    deleteButton_->setTitleString(localizedString(QStringLiteral("DeletedBtn")));
    cancelButton_->setTitleString(localizedString(QStringLiteral("CancelBtn")));
}
