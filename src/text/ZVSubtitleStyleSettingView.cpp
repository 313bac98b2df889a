/*
 * Edits the style of one caption text piece through a column of controls. A control reports to the
 * column through its delegate (the shadow button through its action); the column writes the value
 * into the shared text model and posts a change notification. Data flows back in setTextModel,
 * which fills the controls from the model while isInSetters_ is up, so the reports this sets off
 * find no model to edit. The position row works in frame pixels and the model in fractions of the
 * frame, so both directions convert through frameSize. Language observers are registered in
 * constructors and removed in the matching destructors.
 */
#include "text/ZVSubtitleStyleSettingView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButtonState.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVFontPanel.h"
#include "text/ZVFontTool.h"
#include "text/ZVTextPageParts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The picture is 30 by 30 pixels with a device pixel ratio of 2, so the drawing below is in
// 15-point coordinates. Both discs share the centre 7.5: the ring runs from 1.5 to 13.5 and the
// white dot of the "on" state from 5 to 10.
QPixmap shadowPicture(bool on) {
    QPixmap pm(QSize(15, 15) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(on ? QColor(0, 114, 255) : Qt::transparent);
    p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    if (on) {
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(5, 5, 5, 5));
    }
    return pm;
}

// The validator takes an optional minus and at most nine digits, so typed text fits a qint64 with
// ease. It also accepts an empty field and a lone "-", which matters because QLineEdit sends
// editingFinished only for accepted text. The field owns its validator.
QLineEdit* makeNumberInput(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(QStringLiteral("background: black; color: white; border: 1px solid rgb(54,54,54);"));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), e));
    return e;
}

// Cuts towards zero: 12.9 gives 12 and -12.9 gives -12. NaN, infinities and magnitudes from 9e18
// up give 0, because casting a double outside the qint64 range is undefined behaviour.
qint64 truncated(double v) {
    return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<qint64>(v) : 0;
}

} // namespace

// ---- font row ---------------------------------------------------------------------------------

namespace {
ZVLabel* makeRowTitle(QWidget* parent) {
    auto* l = new ZVLabel(parent);
    l->setFont(ZVTextMeasure::systemFont(12));
    l->setTextColor(QColor(185, 185, 185));
    l->setMaximumNumberOfLines(1);
    return l;
}
} // namespace

ZVSubTitleStyleFontView::ZVSubTitleStyleFontView(QWidget* parent) : QWidget(parent) {
    titleLabel_ = makeRowTitle(this);
    titleLabel_->setLocalizedKey(QStringLiteral("Font.title"));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("fontComboBox"));
    dataSource_ = ZVFontTool::getFontNameArray();
    reloadFonts();
    if (!fontNameArray_.isEmpty()) {
        selectedFontName_ = fontNameArray_.first().family();
    }
    // QComboBox sends activated for a user's choice but not for setCurrentIndex, so moving the
    // list from code does not come through here.
    connect(combo_, &QComboBox::activated, this, [this](int index) { comboBoxSelectionDidChange(index); });
    textFontBtn_ = ZVTextPageParts::makeFontPanelButton(this);
    textFontBtn_->setObjectName(QStringLiteral("subtitleFontPanelButton"));
    connect(textFontBtn_, &QToolButton::clicked, this, [this] { openFontPanel(); });
}

// The panel answers through the callback, which leads to changeFont; until then the selected name
// and the delegate are left alone.
void ZVSubTitleStyleFontView::openFontPanel() {
    panelFont_ = ZVFontPanel::panelFont(selectedFontName_, int(fontSize_));
    ZVFontPanel::openFontPanel(panelFont_, this, [this](const QFont& f) { changeFont(f); });
}

void ZVSubTitleStyleFontView::changeFont(const QFont& font) {
    panelFont_ = font;
    // The row's own size stays: the panel's size is reported with its choice only.
    setSelectedFontName(font.family());
    textFontBtn_->setToolTip(font.family());
    if (delegate_) {
        // The size passed on is the panel's, cut to a whole number: a 24.5 point choice is
        // reported as 24. A choice in the list reports fontSize_ instead.
        delegate_->subTitleStyleFontView(this, selectedFontName_, truncated(font.pointSizeF()));
    }
}

// Rebuilds the list from the font tool while filling_ is up, so a selection change during the
// rebuild is not taken for a choice. It reports nothing and leaves selectedFontName_ as it was.
void ZVSubTitleStyleFontView::reloadFonts() {
    filling_ = true;
    combo_->clear();
    fontNameArray_ = ZVFontTool::sharedManager().fontArray();
    if (fontNameArray_.isEmpty()) {
        fontNameArray_ = ZVFontTool::getFontNameArray();
    }
    const QString defaultName = ZVFontTool::getDefaultFontName();
    int selected = 0;
    for (int i = 0; i < fontNameArray_.size(); ++i) {
        // The entry shows the display name but carries the family as its data. The findData
        // lookups here and in setSelectedFontName depend on that pairing, and on the entries
        // keeping the order of fontNameArray_.
        combo_->addItem(ZVFontTool::displayName(fontNameArray_[i]), fontNameArray_[i].family());
        if (fontNameArray_[i].family() == defaultName) {
            selected = i;
        }
    }
    // The selected family wins if it is listed. Otherwise the default family is shown, or the
    // first entry when the default is not listed either, since selected then stays 0.
    const int shown = combo_->findData(selectedFontName_);
    combo_->setCurrentIndex(shown >= 0 ? shown : selected);
    filling_ = false;
}

void ZVSubTitleStyleFontView::comboBoxSelectionDidChange(int index) {
    // The index must name an entry of both lists: one past the end names no font.
    if (filling_ || index < 0 || index >= dataSource_.size() || index >= fontNameArray_.size()) {
        return;
    }
    selectFontNameIndex_ = index;
    selectedFontName_ = fontNameArray_[index].family();
    if (delegate_) {
        // The name goes out with the row's stored size, so whoever owns the row must keep
        // setFontSize up to date or a font choice would also change the caption's size.
        delegate_->subTitleStyleFontView(this, selectedFontName_, fontSize_);
    }
}

// The name is stored as given, even if no entry matches it; the list then stays on the entry it
// had. The font panel therefore still opens on the caption's real font name.
void ZVSubTitleStyleFontView::setSelectedFontName(const QString& name) {
    selectedFontName_ = name;
    // The list shows the caption's font; showing it is not a choice and reports nothing.
    filling_ = true;
    int i = combo_->findData(name);
    // A second try with the family the font tool resolves the name to, for names that are not
    // listed families themselves.
    if (i < 0) {
        i = combo_->findData(ZVFontTool::resolveFamily(name));
    }
    if (i >= 0) {
        combo_->setCurrentIndex(i);
    }
    filling_ = false;
}

void ZVSubTitleStyleFontView::resizeEvent(QResizeEvent*) {
    titleLabel_->setGeometry(0, (height() - 25) / 2, 60, 25);
    // The font button follows the list; the list gives up the button's room in a narrow row.
    const int list = std::min(184, std::max(0, width() - 80 - 26 - 6));
    // At a width of 300 the list gets min(184, 300 - 112) = 184 and the button starts at 80 + 184
    // + 6 = 270. At 200 the list shrinks to 88; from 112 down it has no width and the button stays
    // at 86.
    combo_->setGeometry(80, (height() - 26) / 2, list, 26);
    textFontBtn_->setGeometry(80 + list + 6, (height() - 22) / 2, 26, 22);
}

// ---- number input -----------------------------------------------------------------------------

ZVSubtitleStyleInputView::ZVSubtitleStyleInputView(QWidget* parent) : QWidget(parent) {
    titleLabel_ = new ZVLabel(this);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setTextColor(QColor(218, 218, 218));
    titleLabel_->setMaximumNumberOfLines(1);
    inputTextField_ = makeNumberInput(this);
    inputTextField_->setText(QStringLiteral("0"));
    connect(inputTextField_, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
}

// Shows the number as it is: no clamping and no report. The position row relies on the silence,
// because it calls this while handling a report from the same field.
void ZVSubtitleStyleInputView::setValue(qint64 v) {
    value_ = v;
    inputTextField_->setText(QString::number(v));
}

// Clamps what was typed and hands it to the delegate. value_ is not touched here: it follows when
// the delegate answers with setValue, as the position row does. With a range of -374 to 2294,
// typing 5000 reports 2294 and -500 reports -374.
void ZVSubtitleStyleInputView::controlTextDidEndEditing() {
    // An empty field or a lone "-" reads as 0.
    qint64 v = inputTextField_->text().toLongLong();
    v = std::max(minValue_, v);
    inputTextField_->setText(QString::number(v));
    // The maximum is applied last, so it wins if the two limits ever cross.
    v = std::min(maxValue_, inputTextField_->text().toLongLong());
    inputTextField_->setText(QString::number(v));
    if (delegate_) {
        delegate_->subtitleStyleInputViewValueDidEndEditing(this, inputTextField_->text().toLongLong());
    }
}

void ZVSubtitleStyleInputView::resizeEvent(QResizeEvent*) {
    // The field keeps its 55 points at the right and the title takes what is left: at a width of
    // 75 the field starts at 18 and the title is 11 wide.
    const int fieldX = std::max(0, width() - 2 - 55);
    inputTextField_->setGeometry(fieldX, (height() - 24) / 2, 55, 24);
    titleLabel_->setGeometry(0, (height() - 24) / 2, std::max(0, fieldX - 7), 24);
}

// ---- position row -----------------------------------------------------------------------------

ZVSubtitleStylePositionView::ZVSubtitleStylePositionView(QWidget* parent) : QWidget(parent) {
    titleLabel_ = makeRowTitle(this);
    titleLabel_->setLocalizedKey(QStringLiteral("Position.title"));
    xInput_ = new ZVSubtitleStyleInputView(this);
    xInput_->setObjectName(QStringLiteral("xInputView"));
    xInput_->inputTextField()->setObjectName(QStringLiteral("xInputField"));
    yInput_ = new ZVSubtitleStyleInputView(this);
    yInput_->setObjectName(QStringLiteral("yInputView"));
    yInput_->inputTextField()->setObjectName(QStringLiteral("yInputField"));
    for (auto [input, title] : {std::pair(xInput_, "X"), std::pair(yInput_, "Y")}) {
        input->titleLabel()->setStringValue(QString::fromLatin1(title));
        input->setDelegate(this);
        // A starting range for both fields; setXRange and setYRange replace it once the frame and
        // the caption's box are known.
        input->setMaxValue(100);
        input->setMinValue(-100);
    }
    reset_ = new QToolButton(this);
    reset_->setObjectName(QStringLiteral("positionReset"));
    reset_->setText(QStringLiteral("\u21ba"));
    reset_->setAutoRaise(true);
    connect(reset_, &QToolButton::clicked, this, [this] { resetButtonAction(); });
    // The callback holds a bare this, so the destructor has to remove the observer, or a later
    // language change would call into a deleted row.
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

ZVSubtitleStylePositionView::~ZVSubtitleStylePositionView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// New limits do not touch the number already shown; they take effect when the next edit ends.
void ZVSubtitleStylePositionView::setXRange(qint64 min, qint64 max) {
    xInput_->setMinValue(min);
    xInput_->setMaxValue(max);
}

void ZVSubtitleStylePositionView::setYRange(qint64 min, qint64 max) {
    yInput_->setMinValue(min);
    yInput_->setMaxValue(max);
}

qint64 ZVSubtitleStylePositionView::xMinValue() const {
    return xInput_->minValue();
}
qint64 ZVSubtitleStylePositionView::xMaxValue() const {
    return xInput_->maxValue();
}
qint64 ZVSubtitleStylePositionView::yMinValue() const {
    return yInput_->minValue();
}
qint64 ZVSubtitleStylePositionView::yMaxValue() const {
    return yInput_->maxValue();
}

// Shows the reset button when either coordinate is off its default, then sends the pair even if
// nothing changed. The default setters do not come here, so defaults must be set before the values
// for the button to be right.
void ZVSubtitleStylePositionView::report() {
    reset_->setVisible(!(x_ == xDefault_ && y_ == yDefault_));
    if (delegate_) {
        delegate_->subtitleStylePositionView(this, x_, y_);
    }
}

// Stores the number before reporting, so the delegate gets the new X together with the current Y.
// The value is not clamped: limits belong to typed input.
void ZVSubtitleStylePositionView::setXValue(qint64 x) {
    x_ = x;
    xInput_->setValue(x);
    report();
}

void ZVSubtitleStylePositionView::setYValue(qint64 y) {
    y_ = y;
    yInput_->setValue(y);
    report();
}

// Gives two reports: first the default X with the old Y, then both defaults. The delegate must be
// able to take the half-way pair.
void ZVSubtitleStylePositionView::resetButtonAction() {
    setXValue(xDefault_);
    setYValue(yDefault_);
}

// Both fields report here and are told apart by pointer. Going through the setter stores the
// clamped number and passes the pair on; it cannot loop, since setting a field's value does not
// report.
void ZVSubtitleStylePositionView::subtitleStyleInputViewValueDidEndEditing(ZVSubtitleStyleInputView* view,
                                                                           qint64 value) {
    if (view == xInput_) {
        setXValue(value);
    } else if (view == yInput_) {
        setYValue(value);
    }
}

void ZVSubtitleStylePositionView::ChangeLoanguage() {
    // The null event is fine because resizeEvent does not read its argument.
    resizeEvent(nullptr);
    update();
}

// Fixed columns measured from the left: the reset button starts at 80 + 75 + 30 + 75 + 11 = 271
// and ends at 289, inside the 300 points the column gives this row.
void ZVSubtitleStylePositionView::resizeEvent(QResizeEvent*) {
    const int h = height();
    titleLabel_->setGeometry(0, (h - 16) / 2, 60, 16);
    xInput_->setGeometry(80, (h - 25) / 2, 75, 25);
    yInput_->setGeometry(80 + 75 + 30, (h - 25) / 2, 75, 25);
    reset_->setGeometry(80 + 75 + 30 + 75 + 11, (h - 18) / 2, 18, 18);
}

// ---- the settings column ----------------------------------------------------------------------

ZVSubtitleStyleSettingView::ZVSubtitleStyleSettingView(QWidget* parent) : QWidget(parent) {
    ZVFontTool::getFontNameArray();
    fontView_ = new ZVSubTitleStyleFontView(this);
    fontView_->setDelegate(this);
    colorView_ = new ZVSubtitleStyleColorView(this);
    colorView_->setObjectName(QStringLiteral("colorView"));
    colorView_->setTitleAlignment(Qt::AlignLeft);
    colorView_->setLabelWidth(35);
    colorView_->setSpacing(12);
    colorView_->setDelegate(this);
    sizeStepperView_ = new ZVSubtitleStyleStepperView(this);
    sizeStepperView_->setObjectName(QStringLiteral("sizeStepperView"));
    sizeStepperView_->setMinValue(0);
    sizeStepperView_->setMaxValue(150);
    sizeStepperView_->setLabelWidth(35);
    sizeStepperView_->setDelegate(this);
    typeView_ = new ZVSubtitleStyleMultipleChoiceView(this);
    typeView_->setDelegate(this);
    alignView_ = new ZVSubtitleStyleSingleChoiceView(this);
    alignView_->setType(0);
    alignView_->setDelegate(this);
    opacityView_ = new ZVEditSliderView(this);
    opacityView_->setObjectName(QStringLiteral("opacityView"));
    opacityView_->setMinValue(0);
    opacityView_->setMaxValue(100);
    opacityView_->setDefaultValue(100);
    // The slider counts in percent, while the model keeps alpha as a fraction; setTextModel and
    // editSliderView convert between them.
    opacityView_->setCurrentValue(100);
    opacityView_->setMDelegate(this);
    strokeStepperView_ = new ZVSubtitleStyleStepperView(this);
    strokeStepperView_->setObjectName(QStringLiteral("strokeStepperView"));
    strokeStepperView_->setTitleAlignment(Qt::AlignLeft);
    strokeStepperView_->setLabelWidth(60);
    strokeStepperView_->setSpacing(20);
    strokeStepperView_->setMinValue(0);
    strokeStepperView_->setMaxValue(150);
    strokeStepperView_->setDelegate(this);
    strokeColorView_ = new ZVSubtitleStyleColorView(this);
    strokeColorView_->setObjectName(QStringLiteral("strokeColorView"));
    strokeColorView_->setSpacing(12);
    strokeColorView_->setLabelWidth(35);
    strokeColorView_->setDelegate(this);
    shadowButton_ = new ZVGraphicButton(this);
    shadowButton_->setObjectName(QStringLiteral("shadowButton"));
    shadowButton_->setTitleFontSize(12);
    shadowButton_->setNormalColor(QColor(185, 185, 185));
    shadowButton_->setSelectedColor(QColor(185, 185, 185));
    // Normal, hover and highlight share the "off" picture, so pointing at the button or pressing
    // it does not look like switching the shadow on.
    shadowButton_->setNormalImage(shadowPicture(false));
    shadowButton_->setHoverImage(shadowPicture(false));
    shadowButton_->setHighlightImage(shadowPicture(false));
    shadowButton_->setSelectedImage(shadowPicture(true));
    shadowButton_->setGraphicAlignment(0);
    shadowButton_->setGraphicInterval(5);
    // The button does not have to flip itself: shadowButtonAction reads the old state and sets the
    // new one.
    shadowButton_->setAction([this](ZVGraphicButton*) { shadowButtonAction(); });
    shadowColorView_ = new ZVSubtitleStyleColorView(this);
    shadowColorView_->setObjectName(QStringLiteral("shadowColorView"));
    shadowColorView_->setSpacing(12);
    shadowColorView_->setLabelWidth(35);
    shadowColorView_->setDelegate(this);
    positionView_ = new ZVSubtitleStylePositionView(this);
    positionView_->setObjectName(QStringLiteral("positionView"));
    positionView_->setDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Sets the titles and lays out the rows for the first time. It touches controls from the whole
    // column, so it has to come after they are all created.
    ChangeLoanguage();
    setMinimumSize(300, 320); // the last row ends at 309
}

ZVSubtitleStyleSettingView::~ZVSubtitleStyleSettingView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Fetches the titles of the controls that take plain strings. The font and position rows are not
// named here because their title labels were given a localization key of their own.
void ZVSubtitleStyleSettingView::ChangeLoanguage() {
    sizeStepperView_->setTitle(localizedString(QStringLiteral("SizeStepperView.title")));
    opacityView_->setNameString(localizedString(QStringLiteral("OpacityView.title")));
    strokeStepperView_->setTitle(localizedString(QStringLiteral("StrokeStepperView.title")));
    // The picture passed with the title has to match the current state, or a language change would
    // make a switched-on shadow look off.
    shadowButton_->setTitleString(localizedString(QStringLiteral("ShadowButton.title")),
                                  shadowPicture(shadowButton_->buttonState() == ButtonStateSelected));
    shadowButton_->setButtonState(shadowButton_->buttonState());
    layoutRows();
    update();
}

void ZVSubtitleStyleSettingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(25, 25, 25));
}

void ZVSubtitleStyleSettingView::resizeEvent(QResizeEvent*) {
    layoutRows();
}

void ZVSubtitleStyleSettingView::layoutRows() {
    // Eight rows, 14 points apart, centred at the top.
    const int x = std::max(0, (width() - 300) / 2);
    int y = 10;
    // Returns the top of the next row and moves y past it. row(26) returns 10 and leaves y at 10 +
    // 26 + 14 = 50; the next row(25) returns 50 and leaves 89. Call it once per row: two controls
    // side by side share the saved top.
    auto row = [&](int h) {
        const int top = y;
        y += h + 14;
        return top;
    };
    fontView_->setGeometry(x, row(26), 300, 26);
    int top = row(25);
    colorView_->setGeometry(x, top, 135, 25);
    sizeStepperView_->setGeometry(x + 150, top, 110, 25);
    typeView_->setGeometry(x, row(26), 300, 26);
    alignView_->setGeometry(x, row(24), 300, 24);
    opacityView_->setGeometry(x, row(25), 300, 25);
    top = row(25);
    strokeStepperView_->setGeometry(x, top, 145, 25);
    strokeColorView_->setGeometry(x + 160, top, 100, 25);
    top = row(25);
    // The button is 15 high in a 25-point row, so 5 points above it centre it.
    shadowButton_->setGeometry(x, top + 5, 80, 15);
    shadowColorView_->setGeometry(x + 160, top, 100, 25);
    positionView_->setGeometry(x, row(25), 300, 25);
}

// Falls back to 1920 by 1080 when either side of the video frame is not positive. That keeps the
// divisions in subtitleStylePositionView away from zero.
QSizeF ZVSubtitleStyleSettingView::frameSize() const {
    const QSizeF f = VEMediaManager::shareVirualVideo().videoFrameSize();
    return f.width() > 0 && f.height() > 0 ? f : QSizeF(1920, 1080);
}

// Null also means that no piece is set, so the report handlers need one test for both cases. The
// pointer is borrowed from textModel_ and should not be kept.
ZVSubtitleTextModel* ZVSubtitleStyleSettingView::editedModel() const {
    // Filling the controls makes them report their (whole-number) values: the piece must keep its own.
    return isInSetters_ ? nullptr : textModel_.get();
}

// Keeps a share of the piece and fills the controls from it. With null the old piece is let go and
// the controls keep their last values; later reports then change nothing.
void ZVSubtitleStyleSettingView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model) {
    textModel_ = model;
    if (!model) {
        return;
    }
    // Must be up before the first setter and come down after the last. A return in between would
    // leave the column ignoring the user's edits.
    isInSetters_ = true;
    fontView_->setSelectedFontName(model->fontName());
    // The font row has no size field but sends its size along with a font choice, so it needs the
    // caption's size as much as the stepper does.
    fontView_->setFontSize(truncated(model->fontSize()));
    colorView_->setCurrentColor(model->textColor());
    sizeStepperView_->setCurrentValue(truncated(model->fontSize()));
    // Packs the three flags into one number: bold 1, italic 2, underline 4, so bold with underline
    // is 5. subtitleStyleMultipleChoiceView takes it apart by the same bits.
    typeView_->setType((model->bold() ? 1 : 0) + (model->italic() ? 2 : 0) + (model->underline() ? 4 : 0));
    // The choice knows 0 to 2. Another alignment in the piece leaves the control on its previous
    // choice.
    if (model->textAlignment() <= 2) {
        alignView_->setType(model->textAlignment());
    }
    opacityView_->setDefaultValue(100);
    opacityView_->setCurrentValue(model->alpha() * 100);
    strokeStepperView_->setCurrentValue(truncated(model->strokeWidth()));
    strokeColorView_->setCurrentColor(model->borderColor());
    shadowButton_->setButtonState(model->shadow() ? ButtonStateSelected : ButtonStateNormal);
    shadowColorView_->setCurrentColor(model->shadowColor());
    const QSizeF f = frameSize();
    const SLIDE_RECT r = model->rtShow();
    // The rectangle holds fractions of the frame, so this is the caption box in pixels: 0.4 to 0.6
    // of a 1920 frame gives 384.
    const double bw = (double(r.right) - double(r.left)) * f.width();
    const double bh = (double(r.bottom) - double(r.top)) * f.height();
    // The centre may lie outside the frame, by the box's own size less 10 pixels. With a 384 pixel
    // box on a 1920 frame, X runs from -374 to 2294.
    positionView_->setXRange(truncated(10 - bw), truncated(f.width() + bw - 10));
    positionView_->setYRange(truncated(10 - bh), truncated(f.height() + bh - 10));
    // Horizontal middle and nine tenths of the way down: 960 and 972 on a 1920 by 1080 frame. They
    // are set before the values because setting a value decides whether the reset button shows.
    positionView_->setXDefaultValue(truncated(f.width() / 2));
    positionView_->setYDefaultValue(truncated(0.9 * f.height()));
    // The rectangle is kept in single precision: a centre set to a whole pixel reads back a hair to
    // either side of it, so it is shown as the nearest pixel (cutting it off would show the pixel next
    // to it, a step further on each commit).
    positionView_->setXValue(std::llround((double(r.left) + double(r.right)) / 2 * f.width()));
    positionView_->setYValue(std::llround((double(r.top) + double(r.bottom)) / 2 * f.height()));
    isInSetters_ = false;
}

// This is public, so it tests the flag itself: a call made while the controls are being filled
// posts nothing.
void ZVSubtitleStyleSettingView::postSubtitleChangeTextModelNotification(
    const std::shared_ptr<ZVSubtitleTextModel>& model) {
    if (!isInSetters_) {
        ZVTextPageParts::postTextModelChanged(model);
    }
}

void ZVSubtitleStyleSettingView::subTitleStyleFontView(ZVSubTitleStyleFontView*, const QString& name, qint64 size) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setFontSize(double(size));
        m->setFontName(name);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStyleStepperView(ZVSubtitleStyleStepperView* view, qint64 value) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    if (view == sizeStepperView_) {
        m->setFontSize(double(value));
        // The font row learns the new size too; otherwise the next font choice would write the old
        // size back into the piece.
        fontView_->setFontSize(value);
    } else if (view == strokeStepperView_) {
        m->setStrokeWidth(double(value));
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

// The text, stroke and shadow colour controls share this handler, and the sender's pointer picks
// the property to write.
void ZVSubtitleStyleSettingView::subtitleStyleColorView(ZVSubtitleStyleColorView* view, const QColor& colour) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    if (view == colorView_) {
        m->setTextColor(colour);
    } else if (view == strokeColorView_) {
        m->setBorderColor(colour);
    } else if (view == shadowColorView_) {
        m->setShadowColor(colour);
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

void ZVSubtitleStyleSettingView::subtitleStyleMultipleChoiceView(ZVSubtitleStyleMultipleChoiceView*, qint64 type) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setBold(type & 1);
        m->setItalic(type & 2);
        m->setUnderline(type & 4);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStyleSingleChoiceView(ZVSubtitleStyleSingleChoiceView*, qint64 type) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    // The range is checked before the cast, since a negative number would turn into a huge
    // unsigned one.
    if (type >= 0 && type <= 2) {
        m->setTextAlignment(unsigned(type));
    }
    postSubtitleChangeTextModelNotification(textModel_);
}

// The slider's percent becomes a fraction again: 40 is stored as 0.4.
void ZVSubtitleStyleSettingView::editSliderView(ZVEditSliderView*, float percent) {
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setAlpha(double(percent) / 100.0);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

// Flips the button first, so it changes even when there is no piece to write to. The new state is
// worked out once and used for both the button and the piece.
void ZVSubtitleStyleSettingView::shadowButtonAction() {
    const bool on = shadowButton_->buttonState() != ButtonStateSelected;
    shadowButton_->setButtonState(on ? ButtonStateSelected : ButtonStateNormal);
    if (ZVSubtitleTextModel* m = editedModel()) {
        m->setShadow(on);
        postSubtitleChangeTextModelNotification(textModel_);
    }
}

void ZVSubtitleStyleSettingView::subtitleStylePositionView(ZVSubtitleStylePositionView*, qint64 x, qint64 y) {
    ZVSubtitleTextModel* m = editedModel();
    if (!m) {
        return;
    }
    const QSizeF f = frameSize();
    const SLIDE_RECT r = m->rtShow();
    const double cx = double(x) / f.width();
    const double cy = double(y) / f.height();
    // Half the present size is taken from the old rectangle, so a move shifts the box without
    // resizing it, apart from float rounding.
    const double hw = (double(r.right) - double(r.left)) / 2;
    const double hh = (double(r.bottom) - double(r.top)) / 2;
    m->setRtShow(makeSlideRect(float(cx - hw), float(cy - hh), float(cx + hw), float(cy + hh)));
    postSubtitleChangeTextModelNotification(textModel_);
}
