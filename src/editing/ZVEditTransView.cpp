/*
 * Edits the length of one transition directly in the record it shares with the rest of the
 * program. Opening the panel stores the current length; each slider change writes the record and
 * posts a notification that carries it. Done and Cancel meet in one closing routine, which for
 * Cancel first puts the stored length back, then posts the finishing notification and hides the
 * panel. The layout measures the translated captions, so it runs on a language change as well as
 * on a resize.
 */
#include "editing/ZVEditTransView.h"

#include "data/ZVEditViewManager.h"
#include "editing/ZVEditMainView.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QFontMetrics>
#include <QPainter>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
QColor grey(int v) {
    return QColor(v, v, v);
}
} // namespace

ZVEditTransView::ZVEditTransView(QWidget* parent) : ZVEditPanel(parent) {
    setObjectName(QStringLiteral("ZVEditTransView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, grey(25));
    setPalette(p);

    preNameLabel_ = new ZVLabel(this);
    preNameLabel_->setLocalizedKey(QStringLiteral("TransitionName"));
    preNameLabel_->setFont(ZVTextMeasure::systemFont(13));
    preNameLabel_->setTextColor(grey(153));
    preNameLabel_->setAlignment(ZVTextFieldBase::AlignRight);
    nameLabel_ = new ZVLabel(QStringLiteral(" "), this);
    nameLabel_->setFont(ZVTextMeasure::systemFont(15));
    nameLabel_->setTextColor(grey(153));
    nameLabel_->setAlignment(ZVTextFieldBase::AlignLeft);
    nameLabel_->setMaximumNumberOfLines(1);

    sliderView_ = new ZVEditSliderView(this);
    sliderView_->setObjectName(QStringLiteral("TransitionDurationSlider"));
    sliderView_->setMDelegate(this);
    sliderView_->nameLabel()->setLocalizedKey(QStringLiteral("TransitionDuration"));
    sliderView_->setUnitString(QStringLiteral("s"));
    // The row's name in the caption's size: the kit's smaller row text looked like a footnote here.
    sliderView_->nameLabel()->setFont(preNameLabel_->font());
    // The unit stands apart from the field's border rather than against it.
    sliderView_->unitLabel()->setAlignment(ZVTextFieldBase::AlignCenter);
    // Values reach this panel as float, so the minimum is the float 0.1 widened to double,
    // slightly above the double 0.1. A float value of 0.1 then equals the minimum exactly.
    sliderView_->setMinValue(double(0.1f));
    sliderView_->setMaxValue(5.0);
    sliderView_->setDefaultValue(1.0);
    // The panel, not the slider row, receives the field's commits, so that it can treat an emptied
    // field in its own way.
    sliderView_->textField()->setMDelegate(this);
    sliderView_->textField()->setObjectName(QStringLiteral("TransitionDurationField"));

    resetButton_ = makeEditPanelButton(this, QStringLiteral("ResetBtn"), false);
    resetButton_->hide();
    cancelButton_ = makeEditPanelButton(this, QStringLiteral("CancelBtn"), false);
    cancelButton_->setObjectName(QStringLiteral("TransCancelButton"));
    doneButton_ = makeEditPanelButton(this, QStringLiteral("DoneButton"), true);
    doneButton_->setObjectName(QStringLiteral("TransDoneButton"));
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneAction(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { layoutPanel(); });
    layoutPanel();
}

// A missing or differently typed entry converts to a null pointer, and a clip may have no
// transition; in both cases the panel keeps what it showed before.
void ZVEditTransView::configure(quint64, const QVariantMap& userInfo) {
    const auto clip = userInfo.value(K::materialModel).value<ZVTrackMaterialModelPtr>();
    if (clip && clip->transitionModel()) {
        setTransitionModel(clip->transitionModel());
    }
}

void ZVEditTransView::setTransitionModel(const ZVTrackMaterialModelPtr& transition) {
    if (!transition) {
        return;
    }
    transitionModel_ = transition;
    // Stored before the slider is touched, so nothing the slider does in response can change the
    // length that Cancel goes back to.
    originRightTime_ = transition->mediaRightTime();
    // A single space stands in for an empty name, as at construction.
    nameLabel_->setStringValue(transition->name().isEmpty() ? QStringLiteral(" ") : transition->name());
    sliderView_->setCurrentValue(transition->mediaRightTime());
}

void ZVEditTransView::editSliderView(ZVEditSliderView*, float value) {
    if (!transitionModel_) {
        return;
    }
    // The shared record is written before the notification goes out, so an observer that reads it
    // finds the new length.
    transitionModel_->setMediaRightTime(double(value));
    zv::NotificationCenter::defaultCenter().postNotification(
        N::TransTimeChangedNotification, nullptr, {{K::transitionModel, QVariant::fromValue(transitionModel_)}});
}

void ZVEditTransView::labelMouseDownOutView(ZVLabel* label, QMouseEvent* event) {
    if (label->stringValue().trimmed().isEmpty()) {
        sliderView_->setCurrentValue(sliderView_->defaultValue());
        return;
    }
    // Other text goes to the row's own handling, which this panel stands in front of as the
    // field's delegate.
    sliderView_->labelMouseDownOutView(label, event);
}

// The order matters: the length is put back before the notification, so observers work with the
// final value. A transition opened at 1.5, dragged to 3 and cancelled is 1.5 again by the time
// they hear of it. With no transition set, the notification still goes out and carries a null
// pointer.
void ZVEditTransView::close(bool restore) {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    if (restore && transitionModel_) {
        transitionModel_->setMediaRightTime(originRightTime_);
    }
    zv::NotificationCenter::defaultCenter().postNotification(
        N::TransDoneActionNotification, nullptr, {{K::transitionModel, QVariant::fromValue(transitionModel_)}});
    hide();
}

void ZVEditTransView::doneAction() {
    close(false);
}

void ZVEditTransView::cancelAction() {
    close(true);
}

void ZVEditTransView::removeTransView() {
    // A panel already closed is hidden and must not finish twice. isHidden tests the panel's own
    // state, so an edit is still finished when only a parent is hidden.
    if (!transitionModel_ || isHidden()) {
        return;
    }
    close(false);
}

void ZVEditTransView::layoutPanel() {
    const int W = width(), H = height();
    // The 600-wide block is centred in an area at least 620 by 150. A panel 800 wide gives an area
    // of 786 and a left edge of 95; a narrow one never goes below 12. The top is 82 in a tall
    // panel and moves up as the height shrinks: 25 at a height of 250, and 2 at the least.
    const int docW = std::max(620, W - 4 - 10), docH = std::max(150, H - 67 - 10);
    const int x0 = (docW - 600) / 2 + 2;
    const int y0 = std::min(80, docH - 150) + 2;
    // The caption ends where its 70-pt box ends and grows to the left, so that a longer word
    // ("Transition:") is shown whole instead of cut; in a narrow panel the name moves right instead.
    const int captionW =
        std::max(70, QFontMetrics(preNameLabel_->font()).horizontalAdvance(preNameLabel_->stringValue()) + 8);
    // With a left edge of 95 and a caption 100 wide, the caption starts at 65, still ends at 165,
    // and the name stays at 190. With a left edge of 12 the caption stops at 4, and the name moves
    // from 107 to 129 to keep its gap of 25.
    const int captionX = std::max(4, x0 + 70 - captionW);
    preNameLabel_->setGeometry(captionX, y0, captionW, 35);
    nameLabel_->setGeometry(std::max(x0 + 95, captionX + captionW + 25), y0, 200, 35);
    // The row's name in the caption's font: its box grows with the word as the caption's does.
    ZVLabel* rowName = sliderView_->nameLabel();
    sliderView_->setNameWidth(
        std::max(70, QFontMetrics(rowName->font()).horizontalAdvance(rowName->stringValue()) + 8));
    // A panel 500 wide gives a row of 476; the width stays between 200 and 600.
    sliderView_->setGeometry(x0, y0 + 55, std::min(600, std::max(200, W - 2 * x0)), 35);
    resetButton_->setGeometry(15, H - 55, 100, 35);
    cancelButton_->setGeometry(W - 225, H - 55, 100, 35);
    doneButton_->setGeometry(W - 115, H - 55, 100, 35);
}

void ZVEditTransView::resizeEvent(QResizeEvent* event) {
    ZVEditPanel::resizeEvent(event);
    layoutPanel();
}

void ZVEditTransView::paintEvent(QPaintEvent* event) {
    ZVEditPanel::paintEvent(event);
    QPainter p(this);
    // A pen 2 wide reaches 1 to each side of its path, so the frame is inset by 1 to be drawn
    // whole.
    p.setPen(QPen(grey(55), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
