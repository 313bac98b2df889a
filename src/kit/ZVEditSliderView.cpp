/*
 * Edits one number through a slider, a typed field and a reset button that all meet in
 * setCurrentValue. Slider drags arrive as a fraction of the range and typed text as a number that
 * is first held to the bounds; setCurrentValue then refreshes slider, field and reset button and
 * tells the delegate last. The slider itself runs from 0 to 100 whatever the row's own range, so
 * moveSlider converts. Geometry comes from layoutFor, which works on plain numbers and is applied
 * by layoutRow.
 */
#include "kit/ZVEditSliderView.h"

#include "kit/YZButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVSliderCell.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "kit/ZVViewRefresh.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPointer>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kResetSize = 35;
constexpr double kRowControlHeight = 25;
const QColor kGrey153(153, 153, 153);

// A circular arrow, for when the application has no reset picture.
QPixmap fallbackResetImage() {
    QPixmap pm(35, 35);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGrey153, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc(11.5, 11.5, 12, 12);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: the
    // arc starts at 100° near the top, where the arrow head sits, and leaves a gap of 70°.
    p.drawArc(arc, 100 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(15.5, 8.5);
    head.lineTo(19.5, 11.2);
    head.lineTo(15.2, 13.8);
    head.closeSubpath();
    p.fillPath(head, kGrey153);
    return pm;
}
} // namespace

// Works inwards from both ends, so the slider takes what is left. With the default metrics and a
// row of 400 x 35, reset starts at 365, unit at 340 and field at 280; the slider starts at 70 + 25
// - 15 = 80 and is 280 - 15 - 80 = 185 wide. A hidden unit lets the field move right by the unit's
// width. A narrow row can leave the slider a negative width.
ZVEditSliderView::Layout ZVEditSliderView::layoutFor(const QSizeF& size, const Metrics& m) {
    const double W = size.width(), H = size.height();
    Layout l;
    l.name = QRectF(0, 0, m.nameWidth, H);
    l.reset = QRectF(W - kResetSize, 0, kResetSize, H);
    l.unit = QRectF(W - kResetSize - m.unitWidth, 0, m.unitWidth, H);
    const double fieldEnd = m.showUnit ? l.unit.x() : W - kResetSize;
    const double controlY = (H - kRowControlHeight) / 2;
    l.field = QRectF(fieldEnd - m.textWidth - m.resetSpace, controlY, m.textWidth, kRowControlHeight);
    const double sliderX = l.name.x() + l.name.width() + m.nameSpace - 15;
    l.slider = QRectF(sliderX, controlY, l.field.x() - m.textSpace - sliderX, kRowControlHeight);
    return l;
}

ZVEditSliderView::ZVEditSliderView(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(25, 25, 25));

    nameLabel_ = new ZVLabel(QStringLiteral(" "), this);
    nameLabel_->setFont(ZVTextMeasure::systemFont(13));
    nameLabel_->setTextColor(kGrey153);
    nameLabel_->setAlignment(ZVTextFieldBase::AlignLeft);

    slider_ = new VideoSlider(this, true);
    auto cell = std::make_unique<RulerSliderCell>();
    slider_->setCell(std::move(cell));
    slider_->setHighlighted(true); // the knob always shows
    slider_->setMinValue(0);
    slider_->setMaxValue(100);
    slider_->setPDelegate(this);

    textField_ = new ZVLabel(this);
    textField_->setTextColor(kGrey153);
    textField_->setFont(ZVTextMeasure::systemFont(13));
    textField_->setAlignment(ZVTextFieldBase::AlignCenter);
    textField_->setMaximumNumberOfLines(1);
    textField_->setMDelegate(this);

    unitLabel_ = new ZVLabel(QStringLiteral(" "), this);
    unitLabel_->setFont(ZVTextMeasure::systemFont(13));
    unitLabel_->setTextColor(kGrey153);

    resetButton_ = new YZButton(this);
    resetButton_->resize(35, 35);
    resetButton_->changeImage(QStringLiteral("btnReset_Normal"), QStringLiteral("btnReset_Normal"));
    // Without a picture under that name the button would show nothing, so the drawn arrow takes
    // its place.
    if (resetButton_->defaultImage().isNull()) {
        resetButton_->setDefaultImage(fallbackResetImage());
        resetButton_->updateImage();
    }
    resetButton_->setText(QStringLiteral(" "));
    resetButton_->hide();
    connect(resetButton_, &QAbstractButton::clicked, this, [this] { resetButtonAction(); });

    // These calls need all the children above: the first one already runs layoutRow, which places
    // each of them.
    setCanEdit(true);
    setShowUnit(true);
    setDefaultValue(kNoDefault);
    setMinValue(0);
    setMaxValue(100);
    setCurrentValue(1); // adopted as the default, since none is set yet
}

void ZVEditSliderView::setCanEdit(bool can) {
    canEdit_ = can;
    textField_->setEditable(can);
    if (can) {
        textField_->setLayerBackgroundColor(QColor(33, 33, 33));
        textField_->setLayerBorder(1, kGrey153);
    } else {
        textField_->setLayerBackgroundColor(QColor());
        textField_->setLayerBorder(0, QColor());
    }
    layoutRow();
}

void ZVEditSliderView::setShowUnit(bool show) {
    metrics_.showUnit = show;
    layoutRow();
}

void ZVEditSliderView::setNameString(const QString& s) {
    nameString_ = s;
    nameLabel_->setStringValue(s);
}

void ZVEditSliderView::setUnitString(const QString& s) {
    unitString_ = s;
    unitLabel_->setStringValue(s);
}

// Maps the value to the slider's fixed 0 to 100: 20 in a range of 10 to 50 gives 10 / 40 * 100 =
// 25.
void ZVEditSliderView::moveSlider() {
    const double range = maxValue_ - minValue_;
    // An empty range has no slider position: the slider stays where it is.
    if (range == 0) {
        return;
    }
    slider_->setDoubleValue(static_cast<float>((currentValue_ - minValue_) / range * 100));
}

void ZVEditSliderView::showValue() {
    textField_->setStringValue(QString::asprintf("%.1f", currentValue_));
}

void ZVEditSliderView::setMinValue(double v) {
    minValue_ = v;
    moveSlider();
    showValue();
}

void ZVEditSliderView::setMaxValue(double v) {
    maxValue_ = v;
    moveSlider();
    showValue();
}

// Takes the value as it is, without holding it to the bounds; the callers that need bounds apply
// them first. The delegate comes last because it may delete the row, so nothing after it may touch
// a member.
void ZVEditSliderView::setCurrentValue(double v) {
    currentValue_ = v;
    moveSlider();
    showValue();
    // With no default set, the first value becomes the default, which also keeps the reset button
    // hidden for it. The exact comparison works because kNoDefault is stored unchanged.
    if (defaultValue_ == kNoDefault) {
        defaultValue_ = v;
    }
    resetButton_->setHidden(defaultValue_ == currentValue_);
    if (delegate_) {
        delegate_->editSliderView(this, static_cast<float>(currentValue_));
    }
}

void ZVEditSliderView::resetButtonAction() {
    QPointer<ZVEditSliderView> self(this);
    setCurrentValue(defaultValue_);
    if (self) { // the delegate may have deleted the row
        resetButton_->hide();
    }
}

void ZVEditSliderView::actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    // The progress is used as a fraction of the range: 0.25 between 10 and 50 gives 20. Press,
    // drag and release all report this way, so the delegate hears about each step.
    setCurrentValue(minValue_ + (maxValue_ - minValue_) * progress);
}

void ZVEditSliderView::actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    setCurrentValue(minValue_ + (maxValue_ - minValue_) * progress);
}

void ZVEditSliderView::actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    setCurrentValue(minValue_ + (maxValue_ - minValue_) * progress);
}

// Takes over the typed text. In a range of 0 to 100, 150 becomes 100, -5 becomes 0 and 42.5 stays.
// An empty text brings back the default, provided that 0, which stands for it in the comparisons,
// lies within the bounds: with a minimum of 10 it gives 10.
void ZVEditSliderView::labelMouseDownOutView(ZVLabel* label, QMouseEvent*) {
    const QString text = label->stringValue();
    // The field's number at single precision; an empty text counts as 0 for the bounds.
    const double t = static_cast<float>(label->doubleValue());
    const double c = text.isEmpty() ? defaultValue_ : t;
    double r = maxValue_ > t ? c : maxValue_;
    r = t < minValue_ ? minValue_ : r;
    setCurrentValue(r);
}

void ZVEditSliderView::layoutRow() {
    const Layout l = layoutFor(size(), metrics_);
    nameLabel_->setGeometry(l.name.toRect());
    resetButton_->setGeometry(l.reset.toRect());
    unitLabel_->setGeometry(l.unit.toRect());
    unitLabel_->setVisible(metrics_.showUnit);
    textField_->setGeometry(l.field.toRect());
    slider_->setGeometry(l.slider.toRect());
}

void ZVEditSliderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRow();
}

void ZVEditSliderView::ChangeLoanguage() {
    ZVRefreshViewAndSubviews(this);
}
