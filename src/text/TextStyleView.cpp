/*
 * Builds a scrolling page of text style controls, fills them from one text piece, and turns user
 * input into changes of that piece. Data comes in through setTextModel, or through refresFont for
 * the record's type style and alignment. It goes out through the action handlers, which bring the
 * related controls into line, write the new value to the piece and in many cases also to the
 * record, and then call post. The piece and the record may each be null, so writes to them are
 * guarded separately. The loading_ flag is raised while code moves a slider, so that the slider's
 * signal isn't taken for user input.
 */
#include "text/TextStyleView.h"

#include "data/ZVCaptionFontScale.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVStepper.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/VerbalContentView.h"
#include "text/ZVFontPanel.h"
#include "text/ZVFontTool.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVTextField.h"
#include "text/ZVTextPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Pixel layout shared by the rows: labels start at kLeft, the main controls at kControlX, and each
// row lies kRowGap below the last. kContentHeight has to stay larger than the bottom of the last
// row, now 365 + 24 = 389, or the scroll area would cut it off.
constexpr int kLeft = 15, kControlX = 80, kRowGap = 35, kContentHeight = 500;
// Alignment tags are consecutive, so tag minus kAlignFirst is the index into alignmentButtons_:
// 800 to 802 are horizontal, 803 to 805 vertical.
constexpr int kAlignFirst = 800, kAlignLast = 805;

// One key per entry of sectionLabels_, in the order resizeEvent places them. The colour key
// appears three times on purpose: index 1 labels the text colour, 8 the outline colour and 9 the
// shadow colour.
const char* const kSectionKeys[] = {"TextFont.title",  "TextColor.title", "TextSize.title",  "TextType.title",
                                    "TextAlign.title", "TextAlpha.title", "TextAngle.title", "TextStoker.title",
                                    "TextColor.title", "TextColor.title"};

// Drops the fraction towards zero, so 12.9 gives 12. Converting NaN, infinity or a value beyond
// the range of qint64 is undefined in C++, so those give 0; the 9e18 bound lies just below the
// type's limit of about 9.22e18.
qint64 truncated(double v) {
    return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<qint64>(v) : 0;
}

// Makes a field for unsigned whole numbers of at most six digits. The pattern also accepts an
// empty field, so editingFinished can arrive with no text, and the handlers must cope with that
// and with values up to 999999. The validator is a child of the field and is deleted with it.
QLineEdit* numberField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgb(25,25,25); color: white; border: 1px solid rgb(153,153,153); }"));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), e));
    return e;
}

// Alignment pictures: three bars placed left, centre or right (horizontal) or top, centre or bottom
// (vertical, bars standing).
QIcon alignmentIcon(int index) {
    // The pixmap holds 36 x 36 real pixels but is painted in 18 x 18 units, which keeps the bars
    // sharp on high density screens.
    QPixmap pm(QSize(18, 18) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    const int lengths[] = {14, 9, 12};
    for (int i = 0; i < 3; ++i) {
        const int len = lengths[i], at = 4 + i * 5;
        // Index modulo 3 picks the start, middle or end of the 18 unit square, with a margin of 2.
        // For the 9 unit bar that gives a start of 2, (18 - 9) / 2 = 4, or 16 - 9 = 7. Indexes 3
        // to 5 reuse the same numbers with the axes swapped.
        const int start = index % 3 == 0 ? 2 : index % 3 == 1 ? (18 - len) / 2 : 16 - len;
        if (index < 3) {
            p.drawLine(start, at, start + len, at);
        } else {
            p.drawLine(at, start, at, start + len);
        }
    }
    return QIcon(pm);
}

QToolButton* toggleButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { color: rgb(200,200,200); border: 1px solid rgb(68,68,68); "
                                    "border-radius: 2px; background: rgb(40,40,40); }"
                                    "QToolButton:checked { background: rgb(0,114,255); color: white; }"));
    return b;
}

QSlider* slider(QWidget* parent, const char* name, int max) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    return s;
}

} // namespace

TextStyleView::TextStyleView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textStyleView"));
    // The callback captures this, so the destructor has to remove the observer; otherwise a later
    // language change would call into a destroyed page.
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVTextPageParts::setPanelBackground(this);
    titleLabel_ = ZVTextPageParts::makePageTitle(this);
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical, scrollView_));
    // The content keeps the size resizeEvent gives it instead of following the viewport, so a page
    // shorter than kContentHeight scrolls.
    scrollView_->setWidgetResizable(false);
    contentView_ = new QWidget;
    contentView_->setObjectName(QStringLiteral("textStyleContent"));
    ZVTextPageParts::setPanelBackground(contentView_);
    // The content widget is created without a parent; setWidget hands its ownership to the scroll
    // area.
    scrollView_->setWidget(contentView_);
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(25,25,25); }"));

    QWidget* c = contentView_;
    textContentView_ = new VerbalContentView(c);
    textContentView_->setObjectName(QStringLiteral("verbalContentView"));
    for (int i = 0; i < 10; ++i) {
        auto* l = new ZVLabel(c);
        l->setFont(ZVTextMeasure::systemFont(12));
        l->setTextColor(QColor(147, 147, 147));
        l->setMaximumNumberOfLines(1);
        sectionLabels_.append(l);
    }
    fontComBox_ = new QComboBox(c);
    fontComBox_->setObjectName(QStringLiteral("textFontComboBox"));
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so refilling
    // the list or loading a piece doesn't write a font back.
    connect(fontComBox_, &QComboBox::activated, this, [this](int i) { comboBoxSelectionIsChanging(i); });
    textFontBtn_ = ZVTextPageParts::makeFontPanelButton(c);
    textFontBtn_->setObjectName(QStringLiteral("textFontPanelButton"));
    connect(textFontBtn_, &QToolButton::clicked, this, [this] { setTextFontAction(); });
    // The swatch's own title is hidden and given no room because the page places its own section
    // labels. Being the delegate is what brings the chosen colour to subtitleStyleColorView.
    auto swatch = [this, c](const char* name) {
        auto* v = new ZVSubtitleStyleColorView(c);
        v->setObjectName(QString::fromLatin1(name));
        v->setLabelWidth(0);
        v->setSpacing(0);
        v->titleLabel()->hide();
        v->setDelegate(this);
        return v;
    };
    fontColorBtn_ = swatch("textColorSwatch");
    sizeTextField_ = numberField(c, "textSizeField");
    sizeStepper_ = new ZVStepper(c);
    sizeStepper_->setObjectName(QStringLiteral("textSizeStepper"));
    // The limits 1 to 150 are repeated in setTextModel and sizeFieldDidEnd; change them together,
    // or the field and the stepper will disagree.
    sizeStepper_->setMinValue(1);
    sizeStepper_->setMaxValue(150);
    sizeStepper_->setValueWraps(false);
    sizeStepper_->setAction([this](ZVStepper*) { sizeSteperAction(); });
    connect(sizeTextField_, &QLineEdit::editingFinished, this, [this] { sizeFieldDidEnd(); });
    const struct {
        const char* name;
        const char* text;
        int tag;
    } types[] = {{"textBoldButton", "B", 100}, {"textItalicButton", "I", 200}, {"textUnderlineButton", "U", 300}};
    for (const auto& t : types) {
        QToolButton* b = toggleButton(c, QString::fromLatin1(t.name));
        b->setText(QString::fromLatin1(t.text));
        QFont f = ZVTextMeasure::systemFont(14);
        f.setBold(t.tag == 100);
        f.setItalic(t.tag == 200);
        f.setUnderline(t.tag == 300);
        b->setFont(f);
        // The tag is copied into the lambda by value because the types array is gone once the
        // constructor returns.
        const int tag = t.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { typeAction(tag); });
        typeButtons_.append(b);
    }
    for (int tag = kAlignFirst; tag <= kAlignLast; ++tag) {
        QToolButton* b = toggleButton(c, QStringLiteral("textAlignment%1").arg(tag));
        b->setIcon(alignmentIcon(tag - kAlignFirst));
        // The buttons show the choice; a click only asks for it.
        connect(b, &QToolButton::clicked, this, [this, tag] { alignmentAction(tag); });
        alignmentButtons_.append(b);
    }
    alphaSlider_ = slider(c, "textAlphaSlider", 100);
    alphaTextField_ = numberField(c, "textAlphaField");
    alphaRefreshBtn_ = new QToolButton(c);
    alphaRefreshBtn_->setObjectName(QStringLiteral("textAlphaReset"));
    rotateSlider_ = slider(c, "textRotateSlider", 360);
    rotateTextField_ = numberField(c, "textRotateField");
    rotateRefreshBtn_ = new QToolButton(c);
    rotateRefreshBtn_->setObjectName(QStringLiteral("textRotateReset"));
    for (QToolButton* r : {alphaRefreshBtn_, rotateRefreshBtn_}) {
        r->setText(QStringLiteral("\u21ba"));
        r->setAutoRaise(true);
        setResetLook(r, false);
    }
    // QSlider emits valueChanged for setValue too, not just for dragging. Without the loading_
    // test, showing a piece would write rounded values back into it and announce a change nobody
    // made.
    connect(alphaSlider_, &QSlider::valueChanged, this, [this] {
        if (!loading_) {
            alphaSliderChanged();
        }
    });
    connect(rotateSlider_, &QSlider::valueChanged, this, [this] {
        if (!loading_) {
            rotateSliderChanged();
        }
    });
    connect(alphaTextField_, &QLineEdit::editingFinished, this, [this] { alphaFieldDidEnd(); });
    connect(rotateTextField_, &QLineEdit::editingFinished, this, [this] { rotateFieldDidEnd(); });
    connect(alphaRefreshBtn_, &QToolButton::clicked, this, [this] { refreshAction(100); });
    connect(rotateRefreshBtn_, &QToolButton::clicked, this, [this] { refreshAction(101); });
    stokerTextField_ = numberField(c, "textStrokeField");
    stokerStepper_ = new ZVStepper(c);
    stokerStepper_->setObjectName(QStringLiteral("textStrokeStepper"));
    // The outline range 0 to 30 is repeated in setTextModel, stepAction and strokeFieldDidEnd and
    // has to match there.
    stokerStepper_->setMinValue(0);
    stokerStepper_->setMaxValue(30);
    stokerStepper_->setValueWraps(false);
    stokerStepper_->setAction([this](ZVStepper*) { stepAction(); });
    connect(stokerTextField_, &QLineEdit::editingFinished, this, [this] { strokeFieldDidEnd(); });
    stokerColorBtn_ = swatch("textStrokeSwatch");
    shadowBtn_ = new QCheckBox(c);
    shadowBtn_->setObjectName(QStringLiteral("textShadowCheck"));
    shadowBtn_->setStyleSheet(QStringLiteral("QCheckBox { color: rgba(255,255,255,128); }"));
    // Uses clicked rather than toggled, so the setChecked call in setTextModel doesn't run the
    // action.
    connect(shadowBtn_, &QCheckBox::clicked, this, [this] { selectShadowAction(); });
    shadowColorBtn_ = swatch("textShadowSwatch");
    // The list is filled first because ChangeLoanguage reads the family currently shown in order
    // to select it again after its own refill.
    fillFontList();
    ChangeLoanguage();
}

TextStyleView::~TextStyleView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

QToolButton* TextStyleView::typeButton(int tag) const {
    // Any tag other than 100 and 200 means underline, the same rule as in typeAction, so this
    // never returns null.
    return typeButtons_[tag == 100 ? 0 : tag == 200 ? 1 : 2];
}

QToolButton* TextStyleView::alignmentButton(int tag) const {
    // Returns null for a tag outside 800 to 805; alignmentAction and refresFont use that as their
    // test for a valid tag.
    return tag >= kAlignFirst && tag <= kAlignLast ? alignmentButtons_[tag - kAlignFirst] : nullptr;
}

void TextStyleView::setResetLook(QToolButton* button, bool active) {
    // An inactive button is disabled as well as dimmed, so there is nothing to click while the
    // value is already at its default.
    button->setEnabled(active);
    button->setStyleSheet(active ? QStringLiteral("QToolButton { color: white; border: none; }")
                                 : QStringLiteral("QToolButton { color: rgba(255,255,255,102); border: none; }"));
}

// Row i of the list must stay fontNameArray_[i], since comboBoxSelectionIsChanging uses the row as
// an index into that array. Each row shows a display name but carries the family as its data,
// which is what findData searches. The default family is selected, or the first row if it isn't
// listed, or no row if there are no fonts.
void TextStyleView::fillFontList() {
    fontComBox_->clear();
    fontNameArray_ = ZVFontTool::getFontNameArray();
    const QString defaultName = ZVFontTool::getDefaultFontName();
    int selected = 0;
    for (int i = 0; i < fontNameArray_.size(); ++i) {
        fontComBox_->addItem(ZVFontTool::displayName(fontNameArray_[i]), fontNameArray_[i].family());
        if (fontNameArray_[i].family() == defaultName) {
            selected = i;
        }
    }
    fontComBox_->setCurrentIndex(fontNameArray_.isEmpty() ? -1 : selected);
}

void TextStyleView::setNeedsLayout() {
    for (int i = 0; i < sectionLabels_.size(); ++i) {
        sectionLabels_[i]->setStringValue(localizedString(QString::fromLatin1(kSectionKeys[i])));
    }
    shadowBtn_->setText(localizedString(QStringLiteral("TextShadow.title")));
    // The layout runs at once rather than through an event. Passing null works only because
    // resizeEvent ignores its argument, so keep it that way.
    resizeEvent(nullptr);
}

void TextStyleView::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("TextStyle")));
    // The family is remembered rather than the row number, because the refill rebuilds the list
    // and selects the default font. If the family is no longer listed, that default stays
    // selected.
    const QString shown = fontComBox_->currentData().toString();
    fillFontList();
    const int keep = fontComBox_->findData(shown);
    if (keep >= 0) {
        fontComBox_->setCurrentIndex(keep);
    }
    setNeedsLayout();
}

void TextStyleView::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 20, w, 20);
    scrollView_->setGeometry(0, 60, w, std::max(0, h - 60));
    // The viewport's own width is known only after the scroll view's layout: take the scroller off here.
    const int cw = std::max(1, w - 10);
    contentView_->resize(cw, kContentHeight);
    const int right = cw - kLeft;
    textContentView_->titleLabel();
    textContentView_->setGeometry(kLeft, 0, std::max(0, right - kLeft), 108);
    int y = 120;
    // Sets a 16 pixel label 4 pixels down, which centres it on a 24 pixel control in the same row.
    auto label = [&](int i, int x, int width) { sectionLabels_[i]->setGeometry(x, y + 4, width, 16); };
    label(0, kLeft, 60);
    // The 32 pixels held back are the 6 pixel gap plus the 26 pixel font button. With w = 300, cw
    // is 290 and right is 275, so the list gets 275 - 80 - 32 = 163 and the button runs from 249
    // to 275, exactly the right edge. Wider pages stop the list at 190.
    const int list = std::max(0, std::min(190, right - kControlX - 32));
    fontComBox_->setGeometry(kControlX, y, list, 24);
    textFontBtn_->setGeometry(kControlX + list + 6, y + 1, 26, 22);
    y += kRowGap;
    label(1, kLeft, 60);
    fontColorBtn_->setGeometry(kControlX, y, 40, 24);
    label(2, 140, 50);
    sizeTextField_->setGeometry(190, y, 44, 24);
    sizeStepper_->setGeometry(236, y, 13, 24);
    y += kRowGap;
    label(3, kLeft, 60);
    for (int i = 0; i < typeButtons_.size(); ++i) {
        typeButtons_[i]->setGeometry(kControlX + i * 32, y, 26, 26);
    }
    y += kRowGap;
    label(4, kLeft, 60);
    for (int i = 0; i < alignmentButtons_.size(); ++i) {
        // Buttons within a group are 5 pixels apart; the extra 8 from the fourth on separates the
        // vertical group, which starts at 80 + 93 + 8 = 181.
        alignmentButtons_[i]->setGeometry(kControlX + i * 31 + (i >= 3 ? 8 : 0), y, 26, 26);
    }
    y += kRowGap;
    label(5, kLeft, 60);
    alphaSlider_->setGeometry(kControlX, y, 110, 24);
    alphaTextField_->setGeometry(kControlX + 118, y, 44, 24);
    alphaRefreshBtn_->setGeometry(kControlX + 168, y + 3, 18, 18);
    y += kRowGap;
    label(6, kLeft, 60);
    rotateSlider_->setGeometry(kControlX, y, 110, 24);
    rotateTextField_->setGeometry(kControlX + 118, y, 44, 24);
    rotateRefreshBtn_->setGeometry(kControlX + 168, y + 3, 18, 18);
    y += kRowGap;
    label(7, kLeft, 60);
    stokerTextField_->setGeometry(kControlX, y, 44, 24);
    stokerStepper_->setGeometry(kControlX + 46, y, 13, 24);
    label(8, 160, 40);
    stokerColorBtn_->setGeometry(205, y, 40, 24);
    y += kRowGap;
    shadowBtn_->setGeometry(kLeft, y, 120, 24);
    label(9, 160, 40);
    shadowColorBtn_->setGeometry(205, y, 40, 24);
}

// ---- loading ----------------------------------------------------------------------------------

void TextStyleView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    textModel_ = piece;
    if (!piece) {
        return;
    }
    loading_ = true;
    // The list shows the piece's font where one of its entries draws it.
    int font = fontComBox_->findData(piece->fontName());
    if (font < 0) {
        font = fontComBox_->findData(ZVFontTool::resolveFamily(piece->fontName()));
    }
    if (font >= 0) {
        fontComBox_->setCurrentIndex(font);
    }
    fontColorBtn_->setCurrentColor(piece->textColor());
    const qint64 size = truncated(piece->fontSize());
    sizeTextField_->setText(QString::number(size));
    // The field shows the piece's real size while the stepper is held to its own range: a size of
    // 200 reads "200" beside a stepper at 150. The piece keeps 200 until the size is edited.
    sizeStepper_->setIntValue(int(std::clamp<qint64>(size, 1, 150)));
    isBold_ = piece->bold();
    isItalic_ = piece->italic();
    isUnderline_ = piece->underline();
    typeButtons_[0]->setChecked(isBold_);
    typeButtons_[1]->setChecked(isItalic_);
    typeButtons_[2]->setChecked(isUnderline_);
    // Only 0 to 2 have a button here, namely the horizontal ones. Any other value leaves the
    // previous choice showing.
    if (piece->textAlignment() <= 2) {
        selectBtnId_ = kAlignFirst + int(piece->textAlignment());
        showAlignmentChoice(selectBtnId_);
    }
    // Rounding matters because fractions such as 0.29 aren't exact in binary: 0.29 * 100 comes out
    // slightly under 29, and plain truncation would show 28.
    alphaSlider_->setValue(int(std::lround(piece->alpha() * 100)));
    alphaTextField_->setText(QString::asprintf("%.f", piece->alpha() * 100));
    rotateSlider_->setValue(int(truncated(piece->angle())));
    rotateTextField_->setText(QString::asprintf("%.f", piece->angle()));
    const qint64 stroke = truncated(piece->strokeWidth());
    stokerStepper_->setIntValue(int(std::clamp<qint64>(stroke, 0, 30)));
    stokerTextField_->setText(QString::number(stroke));
    stokerColorBtn_->setCurrentColor(piece->borderColor());
    shadowBtn_->setChecked(piece->shadow());
    shadowColorBtn_->setCurrentColor(piece->shadowColor());
    shadowColorBtn_->setEnabled(piece->shadow());
    loading_ = false;
}

void TextStyleView::setCropTextView(ZVCropTextView* box) {
    cropTextView_ = box;
}

void TextStyleView::refresFont() {
    if (!param_) {
        return;
    }
    typeButtons_[0]->setChecked(param_->bold());
    typeButtons_[1]->setChecked(param_->italic());
    typeButtons_[2]->setChecked(param_->underline());
    selectBtnId_ = kAlignFirst + param_->alignmentType();
    // The record's type covers both groups, so 4 selects tag 804. A type without a button leaves
    // the buttons as they are.
    if (alignmentButton(selectBtnId_)) {
        showAlignmentChoice(selectBtnId_);
    }
}

void TextStyleView::showAlignmentChoice(int tag) {
    // One alignment at a time, horizontal or vertical: the buttons show the choice alone.
    for (int t = kAlignFirst; t <= kAlignLast; ++t) {
        alignmentButton(t)->setChecked(t == tag);
    }
}

void TextStyleView::postSubtitleChangeTextModelNotification(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    ZVTextPageParts::postTextModelChanged(piece);
}

// Announces the current piece once the handler has finished its writes. It is called even with no
// piece loaded, in which case a null pointer is passed on.
void TextStyleView::post() {
    postSubtitleChangeTextModelNotification(textModel_);
}

// ---- actions ----------------------------------------------------------------------------------

void TextStyleView::typeAction(int tag) {
    // The page's own flag is flipped and the button is then set to match it, so a direct call
    // works the same as a click, where Qt has already toggled the button. The reference selects
    // which of the three flags changes; all three are then written together.
    bool& state = tag == 100 ? isBold_ : tag == 200 ? isItalic_ : isUnderline_;
    state = !state;
    typeButton(tag)->setChecked(state);
    if (param_) {
        param_->setBold(isBold_);
        param_->setItalic(isItalic_);
        param_->setUnderline(isUnderline_);
    }
    if (textModel_) {
        textModel_->setBold(isBold_);
        textModel_->setItalic(isItalic_);
        textModel_->setUnderline(isUnderline_);
    }
    post();
}

void TextStyleView::alignmentAction(int tag) {
    // An id of 0 means no alignment has been loaded or chosen yet and counts as 800, so a first
    // click on 800 changes and announces nothing.
    const int current = selectBtnId_ == 0 ? kAlignFirst : selectBtnId_;
    // A click on a checkable button toggles it, so clicking the current choice has just released
    // it and it must be pressed again.
    if (tag == current) {
        // Still the choice: the button stays down.
        showAlignmentChoice(tag);
        return;
    }
    showAlignmentChoice(tag);
    // The record and the piece store the choice differently. Tag 802 gives the record type 2, not
    // vertical, and the piece 2. Tag 804 gives the record type 4 and vertical, while the piece
    // gets 0, since it takes only the horizontal values here. The initial 1 and 0 apply only to a
    // tag without a button.
    int alignmentType = 1;
    unsigned textAlignment = 0;
    if (alignmentButton(tag)) {
        alignmentType = tag - kAlignFirst;
        textAlignment = tag <= kAlignFirst + 2 ? unsigned(tag - kAlignFirst) : 0;
        if (param_) {
            param_->setVertical(tag > kAlignFirst + 2);
        }
    }
    selectBtnId_ = tag;
    if (param_) {
        param_->setAlignmentType(alignmentType);
    }
    if (textModel_) {
        textModel_->setTextAlignment(textAlignment);
    }
    post();
}

void TextStyleView::comboBoxSelectionIsChanging(int index) {
    // A negative index counts as the first row; with an empty list the next test then returns
    // before the array is read.
    const int i = std::max(0, index);
    if (i >= fontNameArray_.size()) {
        return;
    }
    selectFontNameIndex_ = i;
    const QString name = fontNameArray_[i].family();
    if (param_) {
        param_->setFontName(name);
    }
    if (textModel_) {
        textModel_->setFontName(name);
    }
    post();
}

void TextStyleView::setTextFontAction() {
    const qint64 pieceSize = textModel_ ? truncated(textModel_->fontSize()) : 0;
    // The piece's size wins if it is at least 1 after truncation. With no piece, or with a size
    // such as 0.5, the number in the size field is used, and an empty field gives 0.
    const qint64 size = pieceSize > 0 ? pieceSize : sizeTextField_->text().toLongLong();
    panelFont_ =
        ZVFontPanel::panelFont(textModel_ ? textModel_->fontName() : QString(), int(std::clamp<qint64>(size, 0, 150)));
    ZVFontPanel::openFontPanel(panelFont_, this, [this](const QFont& f) { changeFont(f); });
}

// Handles a font from the panel opened by setTextFontAction. The field shows a whole number while
// the piece keeps the fraction, so 18.5 reads "18" but is stored as 18.5. Selecting the row
// doesn't trigger the combo box's action, so the change is announced once.
void TextStyleView::changeFont(const QFont& font) {
    panelFont_ = font;
    const qint64 size = truncated(font.pointSizeF());
    sizeTextField_->setText(QString::number(size));
    const QString name = font.family();
    // The list shows the picked family when it has an entry for it.
    if (const int i = fontComBox_->findData(name); i >= 0) {
        fontComBox_->setCurrentIndex(i);
    }
    if (param_) {
        param_->setFontName(name);
    }
    if (textModel_) {
        textModel_->setFontName(name);
        textModel_->setFontSize(font.pointSizeF());
    }
    post();
}

void TextStyleView::colorAction() {
    colorType_ = 0;
}

void TextStyleView::shadowColorAction(int tag) {
    colorType_ = tag == 100 ? 1 : 2;
}

// The sending swatch is recognised by its pointer and turned into colorType_, which then selects
// the property to write: 0 text, 1 outline, 2 shadow. A swatch that is neither of the first two is
// treated as the shadow's, so a further swatch would need its own branch here.
void TextStyleView::subtitleStyleColorView(ZVSubtitleStyleColorView* view, const QColor& c) {
    if (view == fontColorBtn_) {
        colorAction();
    } else if (view == stokerColorBtn_) {
        shadowColorAction(100);
    } else {
        shadowColorAction(101);
    }
    switch (colorType_) {
    case 0:
        if (param_) {
            param_->setFontColor(c);
        }
        if (textModel_) {
            textModel_->setTextColor(c);
        }
        break;
    case 1:
        if (param_) {
            param_->setBordColor(c);
        }
        if (textModel_) {
            textModel_->setBorderColor(c);
        }
        break;
    default:
        if (param_) {
            param_->setShadowColor(c);
        }
        if (textModel_) {
            textModel_->setShadowColor(c);
        }
        break;
    }
    post();
}

// Writes the size without announcing it; the callers do that afterwards. The piece gets the value
// as given, while the record gets it converted for the layer's height, or unconverted when there
// is no piece.
void TextStyleView::setFontSize(double v) {
    if (param_) {
        // The size shown is the piece's; its box shows it at the picture's scale.
        param_->setFontSize(textModel_ ? ZVCaptionFontScale::shown(v, ZVTextClipBoxes::layer()->height()) : v);
    }
    if (textModel_) {
        textModel_->setFontSize(v);
    }
}

void TextStyleView::sizeSteperAction() {
    const int v = sizeStepper_->intValue();
    sizeTextField_->setText(QString::number(v));
    setFontSize(v);
    post();
}

void TextStyleView::sizeFieldDidEnd() {
    const QString text = sizeTextField_->text();
    qint64 v = text.toLongLong();
    // An empty field or a zero becomes 1 and 999 becomes 150. The corrected number goes back into
    // the field, so field, stepper and piece agree.
    v = text.isEmpty() || v <= 0 ? 1 : std::min<qint64>(v, 150);
    sizeTextField_->setText(QString::number(v));
    sizeStepper_->setIntValue(int(v));
    setFontSize(double(v));
    post();
}

void TextStyleView::stepAction() {
    stokerStepper_->setIntValue(std::clamp(stokerStepper_->intValue(), 0, 30));
    const int v = stokerStepper_->intValue();
    stokerTextField_->setText(QString::number(v));
    if (param_) {
        param_->setStrokeWidth(v);
    }
    if (textModel_) {
        textModel_->setStrokeWidth(v);
    }
    post();
}

void TextStyleView::strokeFieldDidEnd() {
    // An empty field reads as 0, meaning no outline width, and 45 is cut to 30.
    const qint64 v = std::clamp<qint64>(stokerTextField_->text().toLongLong(), 0, 30);
    stokerTextField_->setText(QString::number(v));
    stokerStepper_->setIntValue(int(v));
    if (textModel_) {
        textModel_->setStrokeWidth(double(v));
    }
    post();
}

void TextStyleView::selectShadowAction() {
    const bool on = shadowBtn_->isChecked();
    shadowColorBtn_->setEnabled(on); // the shadow's colour is chosen only while there is a shadow
    if (param_) {
        param_->setShadow(on);
    }
    if (textModel_) {
        textModel_->setShadow(on);
    }
    post();
}

void TextStyleView::alphaSliderChanged() {
    const int v = alphaSlider_->value();
    if (param_) {
        // Dividing by 100.0 keeps the fraction, so 35 becomes 0.35; an integer division would give
        // 0 for everything below 100.
        param_->setAlpha(v / 100.0);
    }
    alphaTextField_->setText(QString::number(v));
    setResetLook(alphaRefreshBtn_, v != 100);
    if (textModel_) {
        textModel_->setAlpha(v / 100.0);
    }
    post();
}

void TextStyleView::alphaFieldDidEnd() {
    const qint64 v = std::clamp<qint64>(alphaTextField_->text().toLongLong(), 0, 100);
    alphaTextField_->setText(QString::number(v));
    // Moving the slider would otherwise run alphaSliderChanged, which writes and announces the
    // same change a second time. That is also why the reset button's look is updated here
    // directly.
    loading_ = true;
    alphaSlider_->setValue(int(v));
    loading_ = false;
    setResetLook(alphaRefreshBtn_, v != 100);
    if (textModel_) {
        textModel_->setAlpha(double(v) / 100.0);
    }
    post();
}

void TextStyleView::rotateSliderChanged() {
    const int v = rotateSlider_->value();
    rotateTextField_->setText(QString::number(v));
    // Only 0 counts as unrotated, so at 360 the reset button stays active.
    setResetLook(rotateRefreshBtn_, v != 0);
    if (textModel_) {
        textModel_->setAngle(v);
    }
    post();
}

void TextStyleView::rotateFieldDidEnd() {
    const qint64 v = std::clamp<qint64>(rotateTextField_->text().toLongLong(), 0, 360);
    rotateTextField_->setText(QString::number(v));
    // Raised for the same reason as in alphaFieldDidEnd: the typed angle is announced once, by the
    // post call below.
    loading_ = true;
    rotateSlider_->setValue(int(v));
    loading_ = false;
    setResetLook(rotateRefreshBtn_, v != 0);
    if (textModel_) {
        textModel_->setAngle(double(v));
    }
    post();
}

// Tag 100 restores full opacity and any other tag restores an angle of 0. Because loading_
// silences the slider handlers, their work of updating the field, dimming the reset button and
// writing the piece is done here, followed by a single announcement.
void TextStyleView::refreshAction(int tag) {
    loading_ = true;
    if (tag == 100) {
        alphaSlider_->setValue(100);
        alphaTextField_->setText(QStringLiteral("100"));
        setResetLook(alphaRefreshBtn_, false);
        if (textModel_) {
            textModel_->setAlpha(1.0);
        }
    } else {
        rotateSlider_->setValue(0);
        rotateTextField_->setText(QStringLiteral("0"));
        setResetLook(rotateRefreshBtn_, false);
        if (textModel_) {
            textModel_->setAngle(0);
        }
    }
    loading_ = false;
    post();
}
