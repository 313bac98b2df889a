/*
 * Provides the small controls for styling a subtitle: a number stepper, a colour swatch and two
 * rows of toggle buttons. They show a value and pass the user's changes to a delegate. The
 * stepper's setCurrentValue() also reports values set from code, while setCurrentColor() and the
 * rows' setType() stay silent. Swatches share one colour dialog, and a static pointer says which
 * of them receives its changes. The swatch and the toggle rows look their titles up again when the
 * language changes; the stepper is given its title from outside.
 */
#include "text/ZVSubtitleStyleControls.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicButton.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor kTitleGrey(185, 185, 185);
const QColor kBorderGrey(54, 54, 54);

QLabel* makeTitle(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kTitleGrey);
    label->setPalette(p);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

void onLanguageChange(QObject* owner, std::function<void()> fn) {
    zv::NotificationCenter::defaultCenter().addObserver(owner, zv::Notification::ChangeLanguageNotification,
                                                        [fn = std::move(fn)](const zv::NotificationEvent&) { fn(); });
}

// The toggle pictures are drawn here: a letter for the type styles, bars for the alignments.
QPixmap glyphPicture(int kind, int index, bool selected) {
    // The pixmap has 52 by 52 pixels but is drawn in units of 26 by 26, so it stays sharp on dense
    // screens.
    const qreal dpr = 2;
    QPixmap pm(QSize(26, 26) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = selected ? QColor(255, 255, 255) : QColor(150, 150, 150);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 114, 255));
        p.drawRoundedRect(QRectF(0, 0, 26, 26), 3, 3);
    }
    if (kind == 0) {
        QFont f;
        f.setPixelSize(15);
        f.setBold(index == 0);
        f.setItalic(index == 1);
        f.setUnderline(index == 2);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, 26, 26), Qt::AlignCenter, QStringLiteral("BIU").mid(index, 1));
    } else {
        p.setPen(QPen(ink, 2));
        const double widths[] = {14, 10, 14, 8};
        for (int i = 0; i < 4; ++i) {
            const double w = widths[i];
            // Bars share a left edge at 6, a middle at 13 or a right edge at 20. The bar 10 wide,
            // on the second line at y = 11, runs from 6 to 16, from 8 to 18 or from 10 to 20.
            const double x = index == 0 ? 6 : index == 1 ? 13 - w / 2 : 20 - w;
            p.drawLine(QPointF(x, 7 + i * 4), QPointF(x + w, 7 + i * 4));
        }
    }
    return pm;
}

ZVGraphicButton* makeToggle(QWidget* parent, int kind, int index) {
    auto* b = new ZVGraphicButton(parent);
    b->setNormalImage(glyphPicture(kind, index, false));
    b->setHoverImage(glyphPicture(kind, index, false));
    b->setHighlightImage(glyphPicture(kind, index, true));
    b->setSelectedImage(glyphPicture(kind, index, true));
    b->setGraphicAlignment(2);
    b->setTitleString(QString(), glyphPicture(kind, index, false));
    b->setButtonState(ButtonStateNormal);
    b->setViewTag(index);
    b->resize(26, 26);
    return b;
}

// The swatch that receives the shared dialog's changes. It turns null when that swatch is
// destroyed, so a dialog left open reports to nobody instead of to a dead object.
QPointer<ZVSubtitleStyleColorView>& colourPanelTarget() {
    static QPointer<ZVSubtitleStyleColorView> target;
    return target;
}

} // namespace

// ---- stepper ----------------------------------------------------------------------------------

ZVSubtitleStyleStepperView::ZVSubtitleStyleStepperView(QWidget* parent) : QWidget(parent) {
    titleLabel_ = makeTitle(this, Qt::AlignRight);
    contentView_ = new QWidget(this);
    contentView_->setAutoFillBackground(true);
    contentView_->setStyleSheet(QStringLiteral("background: black; border: 1px solid rgb(54,54,54);"));
    numberTextField_ = new QLineEdit(contentView_);
    numberTextField_->setObjectName(QStringLiteral("numberTextField"));
    numberTextField_->setAlignment(Qt::AlignCenter);
    numberTextField_->setFrame(false);
    numberTextField_->setStyleSheet(QStringLiteral("background: black; color: white; border: none;"));
    // Only one whole number (with an optional minus while typing one).
    numberTextField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), numberTextField_));
    numberTextField_->installEventFilter(this);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    connect(up_, &QToolButton::clicked, this, [this] { setCurrentValue(clamped(currentValue_ + 1)); });
    connect(down_, &QToolButton::clicked, this, [this] { setCurrentValue(clamped(currentValue_ - 1)); });
    connect(numberTextField_, &QLineEdit::textEdited, this, [this] { updateNumberTF(); });
    connect(numberTextField_, &QLineEdit::editingFinished, this, [this] {
        // The end of an edit only tidies the field.
        numberTextField_->setText(QString::number(clamped(numberTextField_->text().toLongLong())));
    });
    setCurrentValue(0);
    layoutRow();
}

// Caps at the maximum first and applies the minimum last: with limits 0 and 100, 250 gives 100 and
// -5 gives 0. If the limits were crossed, the minimum would win, where std::clamp would be
// undefined.
qint64 ZVSubtitleStyleStepperView::clamped(qint64 v) const {
    return std::max(minValue_, std::min(maxValue_, v));
}

void ZVSubtitleStyleStepperView::setTitle(const QString& title) {
    title_ = title;
    titleLabel_->setText(title);
}

void ZVSubtitleStyleStepperView::setMinValue(qint64 v) {
    minValue_ = v;
}

void ZVSubtitleStyleStepperView::setMaxValue(qint64 v) {
    maxValue_ = v;
}

// Takes the value as given; the arrows and the text field clamp before calling. The delegate hears
// of each call, even with an unchanged value or one set from code.
void ZVSubtitleStyleStepperView::setCurrentValue(qint64 v) {
    currentValue_ = v;
    // The field is left alone when it already shows the value, which keeps the caret where the
    // user is typing.
    if (numberTextField_->text() != QString::number(v)) {
        numberTextField_->setText(QString::number(v));
    }
    if (delegate_) {
        delegate_->subtitleStyleStepperView(this, v);
    }
}

void ZVSubtitleStyleStepperView::updateNumberTF() {
    const QString text = numberTextField_->text();
    if (text.isEmpty() || text == QLatin1String("-")) {
        return; // a number is still being typed
    }
    // Clamped on each keystroke: with limits 0 and 100, typing 2, 5, 0 shows 2, 25 and then 100.
    // The validator allows nine typed digits at most, so the conversion can't overflow, and
    // setText() doesn't emit textEdited, so this doesn't call itself.
    setCurrentValue(clamped(text.toLongLong()));
    numberTextField_->setText(QString::number(currentValue_));
}

// Runs before the field handles the event, so a typed number is committed and reported by the time
// editingFinished tidies the text. The base class returns false, so the field still gets the
// event.
bool ZVSubtitleStyleStepperView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == numberTextField_ && event->type() == QEvent::FocusOut) {
        updateNumberTF();
    }
    return QWidget::eventFilter(watched, event);
}

void ZVSubtitleStyleStepperView::setLabelWidth(double w) {
    labelWidth_ = w;
    layoutRow();
}

void ZVSubtitleStyleStepperView::setSpacing(double s) {
    spacing_ = s;
    layoutRow();
}

void ZVSubtitleStyleStepperView::setTitleAlignment(Qt::Alignment a) {
    titleLabel_->setAlignment(a | Qt::AlignVCenter);
}

void ZVSubtitleStyleStepperView::resizeEvent(QResizeEvent*) {
    layoutRow();
}

void ZVSubtitleStyleStepperView::layoutRow() {
    const int h = height();
    titleLabel_->setGeometry(0, (h - 16) / 2, int(labelWidth_), 16);
    // With a width of 200, a label of 60 and a spacing of 20, the box starts at 80 and gets 200 -
    // 80 - 16 = 104, and the arrows take the last 16.
    const int left = int(labelWidth_ + spacing_);
    const int stepperWidth = 16;
    contentView_->setGeometry(left, 0, std::max(0, width() - left - stepperWidth), h);
    // One pixel in on each side, so the field doesn't cover the box's border.
    numberTextField_->setGeometry(1, 1, std::max(0, contentView_->width() - 2), std::max(0, h - 2));
    up_->setGeometry(width() - stepperWidth, 0, stepperWidth, h / 2);
    down_->setGeometry(width() - stepperWidth, h / 2, stepperWidth, h - h / 2);
}

// ---- colour -----------------------------------------------------------------------------------

ZVSubtitleStyleColorView::ZVSubtitleStyleColorView(QWidget* parent) : QWidget(parent) {
    titleLabel_ = makeTitle(this, Qt::AlignRight);
    colorButton_ = new ZVGraphicButton(this);
    colorButton_->setObjectName(QStringLiteral("colorButton"));
    colorButton_->setNormalBackgroundColor(Qt::white);
    colorButton_->setHoverBackgroundColor(Qt::white);
    colorButton_->setHighlightBackgroundColor(Qt::white);
    colorButton_->setNormalBorderWidth(1);
    colorButton_->setNormalBorderColor(kBorderGrey);
    colorButton_->setButtonState(ButtonStateNormal);
    colorButton_->setAction([this](ZVGraphicButton*) { openPanel(); });
    onLanguageChange(this, [this] { ChangeLoanguage(); });
    ChangeLoanguage();
}

ZVSubtitleStyleColorView::~ZVSubtitleStyleColorView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVSubtitleStyleColorView::ChangeLoanguage() {
    titleLabel_->setText(localizedString(QStringLiteral("Color.title")));
    update();
}

// Shows a colour without telling the delegate; didTextChangeColor() is the path that reports. The
// normal, hover and highlight looks get the same colour, so the swatch doesn't change under the
// pointer.
void ZVSubtitleStyleColorView::setCurrentColor(const QColor& c) {
    currentColor_ = c;
    colorButton_->setNormalBackgroundColor(c);
    colorButton_->setHoverBackgroundColor(c);
    colorButton_->setHighlightBackgroundColor(c);
    colorButton_->setButtonState(colorButton_->buttonState());
}

QColor ZVSubtitleStyleColorView::buttonColor() const {
    return colorButton_->layerBackgroundColor();
}

namespace {
QPointer<QColorDialog>& colourPanelSlot() {
    static QPointer<QColorDialog> panel;
    return panel;
}
} // namespace

// Null until a panel has been made; unlike sharedColorPanel(), asking here doesn't create one.
QColorDialog* ZVSubtitleStyleColorView::existingColorPanel() {
    return colourPanelSlot();
}

QColorDialog* ZVSubtitleStyleColorView::sharedColorPanel() {
    QPointer<QColorDialog>& panel = colourPanelSlot();
    if (!panel) {
        panel = new QColorDialog();
        // Closing just hides the dialog, so the next openPanel() shows the same one again.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setOption(QColorDialog::ShowAlphaChannel, true);
        // Without OK and Cancel there is nothing to confirm: colours take effect as they are
        // picked, through the signal below.
        panel->setOption(QColorDialog::NoButtons, true);
        QObject::connect(panel, &QColorDialog::currentColorChanged, panel, [](const QColor& c) {
            if (colourPanelTarget()) {
                colourPanelTarget()->didTextChangeColor(c);
            }
        });
        QObject::connect(qApp, &QObject::destroyed, [] { delete colourPanelSlot().data(); });
    }
    return panel;
}

// Opening the shared dialog from a second swatch moves the target there, and the first swatch gets
// no more changes.
void ZVSubtitleStyleColorView::openPanel() {
    QColorDialog* panel = sharedColorPanel();
    colourPanelTarget() = nullptr; // setting the panel's colour must not report to anyone
    panel->setCurrentColor(buttonColor());
    colourPanelTarget() = this;
    panel->show();
    panel->raise();
}

void ZVSubtitleStyleColorView::didTextChangeColor(const QColor& c) {
    colorButton_->setNormalBackgroundColor(c);
    colorButton_->setHoverBackgroundColor(c);
    colorButton_->setHighlightBackgroundColor(c);
    colorButton_->setButtonState(colorButton_->buttonState());
    if (delegate_) {
        delegate_->subtitleStyleColorView(this, c);
    }
}

void ZVSubtitleStyleColorView::setLabelWidth(double w) {
    labelWidth_ = w;
    resizeEvent(nullptr);
}

void ZVSubtitleStyleColorView::setSpacing(double s) {
    spacing_ = s;
    resizeEvent(nullptr);
}

void ZVSubtitleStyleColorView::setTitleAlignment(Qt::Alignment a) {
    titleLabel_->setAlignment(a | Qt::AlignVCenter);
}

void ZVSubtitleStyleColorView::resizeEvent(QResizeEvent*) {
    titleLabel_->setGeometry(0, (height() - 16) / 2, int(labelWidth_), 16);
    const int left = int(labelWidth_ + spacing_);
    colorButton_->setGeometry(left, (height() - 24) / 2, std::max(0, width() - left), 24);
}

// ---- choice rows ------------------------------------------------------------------------------

ZVSubtitleStyleChoiceRow::ZVSubtitleStyleChoiceRow(const QString& titleKey, int buttonSpacing, QWidget* parent)
    : QWidget(parent), titleKey_(titleKey), buttonSpacing_(buttonSpacing) {
    titleLabel_ = makeTitle(this, Qt::AlignLeft);
    onLanguageChange(this, [this] { ChangeLoanguage(); });
    ChangeLoanguage();
}

ZVGraphicButton* ZVSubtitleStyleChoiceRow::addButton(int kind, int index, const char* name) {
    ZVGraphicButton* b = makeToggle(this, kind, index);
    b->setObjectName(QString::fromLatin1(name));
    // The order of adding matters: setType() in both kinds of row matches a button to its bit or
    // value by its place in buttons_, which must equal index.
    buttons_.push_back(b);
    return b;
}

void ZVSubtitleStyleChoiceRow::ChangeLoanguage() {
    titleLabel_->setText(localizedString(titleKey_));
    update();
}

void ZVSubtitleStyleChoiceRow::resizeEvent(QResizeEvent*) {
    titleLabel_->setGeometry(0, (height() - 16) / 2, 60, 16);
    // Buttons start at 80 and are 26 wide. With the style row's spacing of 18 they sit at 80, 124
    // and 168; with the alignment row's 15, at 80, 121 and 162.
    int x = 60 + 20;
    for (ZVGraphicButton* b : buttons_) {
        b->setGeometry(x, (height() - 26) / 2, 26, 26);
        x += 26 + buttonSpacing_;
    }
}

ZVSubtitleStyleMultipleChoiceView::ZVSubtitleStyleMultipleChoiceView(QWidget* parent)
    : ZVSubtitleStyleChoiceRow(QStringLiteral("Style.title"), 18, parent) {
    const char* names[] = {"Bold", "Italic", "UnderLine"};
    for (int i = 0; i < 3; ++i) {
        // Bold is 1, Italic 2 and UnderLine 4, so styles combine: 5 is bold with underline.
        // Clicking Italic gives 5 ^ 2 = 7, and clicking Bold then gives 7 ^ 1 = 6.
        const qint64 bit = qint64(1) << i;
        addButton(0, i, names[i])->setAction([this, bit](ZVGraphicButton*) {
            setType(type_ ^ bit);
            if (delegate_) {
                delegate_->subtitleStyleMultipleChoiceView(this, type_);
            }
        });
    }
}

// Doesn't call the delegate, so a style can be shown from code without being reported as a user's
// choice. Bits above the third are kept in type_ but light no button.
void ZVSubtitleStyleMultipleChoiceView::setType(qint64 type) {
    type_ = type;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setButtonState((type & (qint64(1) << i)) ? ButtonStateSelected : ButtonStateNormal);
    }
}

ZVSubtitleStyleSingleChoiceView::ZVSubtitleStyleSingleChoiceView(QWidget* parent)
    : ZVSubtitleStyleChoiceRow(QStringLiteral("Align.title"), 15, parent) {
    const char* names[] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
        addButton(1, i, names[i])->setAction([this, i](ZVGraphicButton*) {
            // The value is the button's position: 0 left, 1 centre, 2 right. Clicking the chosen
            // one keeps it chosen and reports it again.
            setType(i);
            if (delegate_) {
                delegate_->subtitleStyleSingleChoiceView(this, i);
            }
        });
    }
    // Comes after the loop, because setType() can only mark buttons that exist.
    setType(0);
}

// Comparing the buttons with one value leaves at most one lit; a value outside 0 to 2 lights none.
void ZVSubtitleStyleSingleChoiceView::setType(qint64 type) {
    type_ = type;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setButtonState(i == type ? ButtonStateSelected : ButtonStateNormal);
    }
}
