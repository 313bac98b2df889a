/*
 * Runs the dialog that asks for the recognition language and, when isNotSelecedTrack_ is set, for
 * the kind of track as well. The language list lives as long as the dialog; the track chooser is
 * created over it on OK and deleted again on Start or on reject. Start first copies the chooser's
 * choices into the dialog, so they outlive that view. Both views refill their texts when the
 * application language changes, and they leave it to the dialog to decide what their OK, Cancel
 * and Start buttons do.
 */
#include "speech/ZVASRLanguageWindowController.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVButton.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kTextGrey(204, 204, 204);
const QColor kChosenBlue(37, 136, 255);
constexpr int kTitleHeight = 35, kListTop = 70, kCaptionWidth = 80, kCaptionHeight = 16, kCaptionGap = 15;
// The pitch is size plus gap: 157 - 152 leaves 5 between columns, and 32 - 16 leaves 16 between
// rows.
constexpr int kLanguageWidth = 152, kLanguageHeight = 16, kLanguagePitchX = 157, kLanguagePitchY = 32;
// kButtonBottom runs from the view's lower edge up to the top of the button, so 60 - 35 = 25 stay
// free beneath it.
constexpr int kButtonWidth = 100, kButtonHeight = 35, kButtonBottom = 60;
// The chooser's panel: 200 × 240 at y 20 of the 270-high view.
constexpr int kPanelTop = 20, kPanelWidth = 200, kPanelHeight = 240;

// The position in this table is also the button's tag, the index into offered and the value of
// trackSelectedIndex_, so an entry cannot be moved without the others. The texts are lookup keys
// for localizedString and have to be decoded as UTF-8.
const char* const kTrackKeys[] = {"视频轨道", "录音轨道", "语音轨道", "全部"};

// A round mark: a grey ring, or a blue dot in a blue ring for the chosen item.
QPixmap itemMark(bool selected) {
    return ZVKitImages::namedOrDrawn(selected ? QStringLiteral("welcome_item_selected")
                                              : QStringLiteral("welcome_item_normal"),
                                     {14, 14}, [selected](QPainter& p) {
                                         // The ring spans 1 to 13 of the 14-wide picture, which
                                         // leaves room for the 1.2-wide pen to stay inside the
                                         // edge. The dot spans 4 to 10, so both are centred on 7.
                                         p.setPen(QPen(selected ? kChosenBlue : kTextGrey, 1.2));
                                         p.setBrush(Qt::NoBrush);
                                         p.drawEllipse(QRectF(1, 1, 12, 12));
                                         if (selected) {
                                             p.setPen(Qt::NoPen);
                                             p.setBrush(kChosenBlue);
                                             p.drawEllipse(QRectF(4, 4, 6, 6));
                                         }
                                     });
}

// The switch: a rounded track with its knob on the left (off, grey) or the right (on, blue).
QPixmap switchPicture(bool on) {
    return ZVKitImages::namedOrDrawn(on ? QStringLiteral("kaiguan_on") : QStringLiteral("kaiguan_off"), {36, 20},
                                     [on](QPainter& p) {
                                         p.setPen(Qt::NoPen);
                                         p.setBrush(on ? QColor(38, 135, 255) : QColor(85, 85, 85));
                                         // The radius of 8 is half the track's height of 16, which
                                         // makes the ends full half circles. The knob covers 3 to
                                         // 15 when off and 20 to 32 when on, within the track's 1
                                         // to 35.
                                         p.drawRoundedRect(QRectF(1, 2, 34, 16), 8, 8);
                                         p.setBrush(Qt::white);
                                         p.drawEllipse(QRectF(on ? 20 : 3, 4, 12, 12));
                                     });
}

// A chooser item: the round mark left of a grey title that turns blue when chosen.
ZVGraphicButton* makeItemButton(QWidget* parent, const QString& title, int tag) {
    auto* button = new ZVGraphicButton(parent);
    button->setNormalImage(itemMark(false));
    // Hover and highlight keep the unselected mark and change only the title colour, so the blue
    // dot is shown for the chosen item alone.
    button->setHoverImage(itemMark(false));
    button->setHighlightImage(itemMark(false));
    button->setSelectedImage(itemMark(true));
    button->setNormalColor(kTextGrey);
    button->setHoverColor(Qt::white);
    button->setHighlightColor(Qt::white);
    button->setSelectedColor(kChosenBlue);
    button->setTitleFontSize(13);
    button->setGraphicAlignment(0);
    // The click handlers find out which item was pressed from this tag, so it has to equal the
    // button's position in its list.
    button->setViewTag(tag);
    button->setTitleString(title);
    return button;
}

} // namespace

// The type is a direct index: 3 gives "ja". A value outside 0 to 5 falls back to the first entry,
// so the result is never empty. The table in textFromASRLanguageType has to keep the same order.
QString ZVASRLanguageEnum::stringFromASRLanguageType(qint64 type) {
    static const char* const kLocales[] = {"zh-Hans", "zh-Hant", "en", "ja", "es", "ko"};
    return QString::fromLatin1(type >= 0 && type < 6 ? kLocales[type] : kLocales[0]);
}

// Gives the title shown for a type in the current application language, with the same fallback to
// the first entry for a value out of range.
QString ZVASRLanguageEnum::textFromASRLanguageType(qint64 type) {
    static const char* const kKeys[] = {"ASRLanguageText_zh_Hans", "ASRLanguageText_zh_Hant",
                                        "ASRLanguageText_english", "ASRLanguageText_japanese",
                                        "ASRLanguageText_spanish", "ASRLanguageText_korean"};
    return localizedString(QString::fromLatin1(type >= 0 && type < 6 ? kKeys[type] : kKeys[0]));
}

// ---- the track chooser ----------------------------------------------------------------------------

ZVASRTrackView::ZVASRTrackView(const QSet<quint64>& rowKinds, QWidget* parent) : QWidget(parent), rowKinds_(rowKinds) {
    setObjectName(QStringLiteral("asrTrackView"));
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    customView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(customView_, QColor(27, 27, 27));
    customView_->setGeometry(0, kPanelTop, kPanelWidth, kPanelHeight);

    double widest = 0;
    for (const char* key : kTrackKeys) {
        widest = std::max(widest, ZVTextMeasure::systemTextWidth(localizedString(QString::fromUtf8(key)), 13));
    }
    // One width serves all four buttons, so their left edges line up in a column. A widest title
    // of 52.3 gives 53 + 30 = 83 and a left edge of (200 - 83) / 2 = 58; the limit keeps a long
    // translation inside the panel.
    const int W = std::min(kPanelWidth, int(std::ceil(widest)) + 30);
    // Whether the timeline has a row of each kind, by its first clip; "all" when any row holds a clip.
    const bool offered[] = {rowKinds_.contains(MaterialTypeVideo), rowKinds_.contains(MaterialTypeVoice),
                            rowKinds_.contains(MaterialTypeMusic), true};
    for (int i = 0; i < 4; ++i) {
        ZVGraphicButton* button = makeItemButton(customView_, localizedString(QString::fromUtf8(kTrackKeys[i])), i);
        button->setObjectName(QStringLiteral("asrTrackButton%1").arg(i));
        // The rows start at 10, 45, 80 and 115, so the last one ends at 145, just above the
        // dividing line at 240 - 88 = 152.
        button->setGeometry((kPanelWidth - W) / 2, 10 + 35 * i, W, 30);
        button->setEnabled(offered[i]);
        button->setViewEnable(offered[i]);
        button->setAction([this](ZVGraphicButton* b) { selectTrackAction(b); });
        trackButtons_.append(button);
    }
    // "All" can be preselected because it is offered whatever the timeline holds. The button is
    // marked directly and not through selectTrackAction, so trackSelectedIndex_ has to start out
    // at the same choice.
    trackButtons_[ASRTrackChoiceAll]->setButtonState(ButtonStateSelected);

    auto* line = new QWidget(customView_);
    ZVViewFrame::setBackgroundColor(line, kTextGrey);
    line->setGeometry(20, kPanelHeight - 87 - 1, 160, 1);

    // The caption takes the room left of the switch, on two lines where one is too short for it
    // (the English one), and the switch stands clear of it at the panel's right margin.
    constexpr int kSwitchWidth = 36, kSwitchHeight = 20, kMargin = 20, kGap = 8;
    // The switch begins at 200 - 20 - 36 = 144, which leaves the caption 144 - 8 - 20 = 116 of
    // width.
    const int switchX = kPanelWidth - kMargin - kSwitchWidth;
    clearlabel_ = new ZVLabel(customView_);
    clearlabel_->setObjectName(QStringLiteral("asrClearLabel"));
    clearlabel_->setTextColor(Qt::white);
    clearlabel_->setFont(ZVTextMeasure::systemFont(12));
    clearlabel_->setAlignment(ZVTextFieldBase::AlignLeft);
    clearlabel_->setMaximumNumberOfLines(2);
    // The caption covers 158 to 193 from the panel's top, between the line at 152 and the start
    // button at 198.
    clearlabel_->setGeometry(kMargin, kPanelHeight - 47 - 35, switchX - kGap - kMargin, 35);

    switchbutton_ = new ZVGraphicButton(customView_);
    switchbutton_->setObjectName(QStringLiteral("asrClearSwitch"));
    // The three unselected states share the "off" picture, so pointing at the switch or pressing
    // it never looks like a change of its value.
    for (auto set :
         {&ZVGraphicButton::setNormalImage, &ZVGraphicButton::setHoverImage, &ZVGraphicButton::setHighlightImage}) {
        (switchbutton_->*set)(switchPicture(false));
    }
    switchbutton_->setSelectedImage(switchPicture(true));
    // Beside the caption, level with its middle.
    switchbutton_->setGeometry(switchX, clearlabel_->geometry().center().y() - kSwitchHeight / 2, kSwitchWidth,
                               kSwitchHeight);
    switchbutton_->setAction([this](ZVGraphicButton*) { switchbuttonAction(); });

    startButton_ = ZVModal::makeButton(customView_, QString(), ZVModal::kDoneButtonLook);
    startButton_->setObjectName(QStringLiteral("asrStartButton"));
    startButton_->setGeometry(40, kPanelHeight - 7 - 35, kPanelWidth - 80, 35);
    // Comes last because it writes into the start button, the caption and the track buttons, which
    // must all exist by then. It gives the first two their only initial text.
    ChangeLoanguage();
}

ZVASRTrackView::~ZVASRTrackView() {
    // The observer's lambda holds a bare pointer to this view, and the chooser is deleted each
    // time it closes, so a later language change must not reach it.
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Makes one offered button the chosen one and resets the others. A null button, a tag out of range
// or a disabled row leaves the earlier choice as it was.
void ZVASRTrackView::selectTrackAction(ZVGraphicButton* button) {
    const int tag = button ? button->viewTag() : -1;
    if (tag < 0 || tag >= trackButtons_.size() || !trackButtons_[tag]->isEnabled()) {
        return;
    }
    for (ZVGraphicButton* other : std::as_const(trackButtons_)) {
        other->setButtonState(other == button ? ButtonStateSelected : ButtonStateNormal);
    }
    trackSelectedIndex_ = tag;
}

// Takes the new value from the button's present state and not from the flag: a selected button
// yields false and goes back to normal, any other state yields true and becomes selected.
void ZVASRTrackView::switchbuttonAction() {
    // The picture and the flag always agree.
    isClearSubtitle_ = switchbutton_->buttonState() != ButtonStateSelected;
    switchbutton_->setButtonState(isClearSubtitle_ ? ButtonStateSelected : ButtonStateNormal);
}

// Replaces texts only, so the chosen track and the state of the switch survive a change of
// language.
void ZVASRTrackView::ChangeLoanguage() {
    startButton_->setTitle(localizedString(QStringLiteral("开始识别")));
    clearlabel_->setStringValue(localizedString(QStringLiteral("同时清空已有字幕")));
    for (int i = 0; i < trackButtons_.size(); ++i) {
        trackButtons_[i]->setTitleString(localizedString(QString::fromUtf8(kTrackKeys[i])));
    }
}

// ---- the language list ----------------------------------------------------------------------------

ZVASRLanguageViewController::ZVASRLanguageViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("asrLanguageView"));
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    titleLabel_ = new ZVLabel(this);
    titleLabel_->setObjectName(QStringLiteral("asrLanguageTitle"));
    ZVViewFrame::setBackgroundColor(titleLabel_, QColor(83, 83, 83));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    titleLabel_->setMaximumNumberOfLines(1);
    outputLabel_ = new ZVLabel(this);
    outputLabel_->setObjectName(QStringLiteral("asrLanguageCaption"));
    outputLabel_->setTextColor(kTextGrey);
    outputLabel_->setFont(ZVTextMeasure::systemFont(13));
    outputLabel_->setAlignment(ZVTextFieldBase::AlignRight);
    outputLabel_->setMaximumNumberOfLines(1);
    contentView_ = new QWidget(this);
    cancelButton_ = ZVModal::makeButton(this, QString(), ZVModal::kCancelButtonLook);
    cancelButton_->setObjectName(QStringLiteral("asrCancelButton"));
    doneButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    doneButton_->setObjectName(QStringLiteral("asrOkButton"));
    // Supplies the button titles and builds the language items as well. The layout it ends with
    // uses whatever size the view has now; the dialog lays it out again after sizing it.
    ChangeLoanguage();
}

ZVASRLanguageViewController::~ZVASRLanguageViewController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds the items afresh with titles in the current language and puts the choice back on the
// first one. It also runs on every language change, so the old buttons are deleted and the list
// emptied before new ones are appended.
void ZVASRLanguageViewController::initDataSource() {
    qDeleteAll(languageButtons_);
    languageButtons_.clear();
    dataSourceArray_ = {0, 1, 2, 3, 4, 5};
    selectedIndex_ = 0;
    const int n = int(dataSourceArray_.size());
    // Six items in rows of three need (6 - 1) / 3 = 1 further row: 1 * 32 + 16 = 48.
    // layoutCustomView keeps this height and sets only the position and width.
    contentView_->resize(contentView_->width(), (n - 1) / 3 * kLanguagePitchY + 16);
    for (int j = 0; j < n; ++j) {
        ZVGraphicButton* button =
            makeItemButton(contentView_, ZVASRLanguageEnum::textFromASRLanguageType(dataSourceArray_[j]), j);
        button->setObjectName(QStringLiteral("asrLanguageButton%1").arg(j));
        // Items fill row by row: index 4 lands in column 1 of row 1, at x 157 and y 32.
        button->setGeometry(j % 3 * kLanguagePitchX, j / 3 * kLanguagePitchY, kLanguageWidth, kLanguageHeight);
        button->setAction([this](ZVGraphicButton* b) { setSelectedIndex(b->viewTag()); });
        button->setButtonState(j == selectedIndex_ ? ButtonStateSelected : ButtonStateNormal);
        // Qt does not show a child added to a parent that is already visible, which is the case
        // when the list is rebuilt in an open dialog.
        button->show();
        languageButtons_.append(button);
    }
}

// Stores the index without a range check and marks the matching button; an index that matches none
// clears all the marks. languageType does the range check when the choice is read.
void ZVASRLanguageViewController::setSelectedIndex(qint64 index) {
    selectedIndex_ = index;
    for (int j = 0; j < languageButtons_.size(); ++j) {
        languageButtons_[j]->setButtonState(j == index ? ButtonStateSelected : ButtonStateNormal);
    }
}

// Works from the view's current size, so callers set the geometry first.
void ZVASRLanguageViewController::layoutCustomView() {
    const int W = width(), H = height();
    titleLabel_->setGeometry(0, 0, W, kTitleHeight);
    outputLabel_->setGeometry(0, kListTop, kCaptionWidth, kCaptionHeight);
    const int x = kCaptionWidth + kCaptionGap;
    contentView_->setGeometry(x, kListTop, std::max(0, W - x), contentView_->height());
    // The pair sits evenly about the middle: one button covers W / 2 - 125 to W / 2 - 25 and the
    // other W / 2 + 25 to W / 2 + 125, with 50 between them.
    cancelButton_->setGeometry(W / 2 - 125, H - kButtonBottom, kButtonWidth, kButtonHeight);
    doneButton_->setGeometry(W / 2 + 25, H - kButtonBottom, kButtonWidth, kButtonHeight);
}

void ZVASRLanguageViewController::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("ASRLanguageWindow_title")));
    outputLabel_->setStringValue(localizedString(QStringLiteral("ASRLanguageWindow_Output")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
    doneButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
    initDataSource();
    layoutCustomView();
}

// ---- the dialog -----------------------------------------------------------------------------------

ZVASRLanguageWindowController::ZVASRLanguageWindowController(bool isNotSelecedTrack, const QSet<quint64>& rowKinds,
                                                             QWidget* parent)
    : ZVModalDialog(parent), isNotSelecedTrack_(isNotSelecedTrack), rowKinds_(rowKinds) {
    setObjectName(QStringLiteral("ZVASRLanguageWindowController"));
    ZVModal::keepOnlyCloseButton(this);
    setWindowTitle(localizedString(QStringLiteral("ASRLanguageWindow_asrTitle")));
    viewController_ = new ZVASRLanguageViewController(this);
    resize(kListWidth, kListHeight);
    setFixedSize(kListWidth, kListHeight);
    viewController_->setGeometry(0, 0, kListWidth, kListHeight);
    viewController_->layoutCustomView();
    connect(viewController_->cancelButton(), &QAbstractButton::clicked, this, [this] { reject(); });
    connect(viewController_->doneButton(), &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    // Return follows the page in front: it acts as Start while the chooser is open and as OK
    // otherwise.
    setReturnAction([this] { asrView_ ? startButtonAction() : doneButtonAction(); });
}

// Maps the chosen position to its language type through the list's data, and gives
// ASRLanguageTypeZhHans when the position lies outside it.
qint64 ZVASRLanguageWindowController::languageType() const {
    const qint64 i = viewController_->selectedIndex();
    const QList<qint64>& languages = viewController_->dataSourceArray();
    return i >= 0 && i < languages.size() ? languages[i] : ASRLanguageTypeZhHans;
}

// Accepts at once when no track has to be asked for. With the chooser open it does nothing, so a
// second OK cannot create another chooser over the first.
void ZVASRLanguageWindowController::doneButtonAction() {
    if (asrView_) {
        return;
    }
    if (!isNotSelecedTrack_) {
        accept();
        return;
    }
    showTrackView();
}

void ZVASRLanguageWindowController::showTrackView() {
    // The window keeps its centre.
    const QRect list = geometry();
    setFixedSize(kTrackWidth, kTrackHeight);
    setGeometry(list.x() + (kListWidth - kTrackWidth) / 2, list.y() - (kTrackHeight - kListHeight) / 2, kTrackWidth,
                kTrackHeight);
    viewController_->setGeometry(0, 0, kTrackWidth, kTrackHeight);
    // From here on a non-null asrView_ marks the chooser as open, and OK, Return, Start and reject
    // all test it.
    asrView_ = new ZVASRTrackView(rowKinds_, this);
    asrView_->setGeometry(0, 0, kTrackWidth, kTrackHeight);
    connect(asrView_->startButton(), &QAbstractButton::clicked, this, [this] { startButtonAction(); });
    // The window is already on screen, so the new child needs an explicit show; raise puts it over
    // the list, which fills the same rectangle.
    asrView_->show();
    asrView_->raise();
}

// Undoes showTrackView for both ways out of the chooser. It applies the same halved differences
// with the opposite sign, so an unmoved window returns exactly to its old place, even if a
// difference is odd and the half is rounded.
void ZVASRLanguageWindowController::closeTrackView() {
    const QRect chooser = geometry();
    delete asrView_;
    setFixedSize(kListWidth, kListHeight);
    setGeometry(chooser.x() - (kListWidth - kTrackWidth) / 2, chooser.y() + (kTrackHeight - kListHeight) / 2,
                kListWidth, kListHeight);
    viewController_->setGeometry(0, 0, kListWidth, kListHeight);
    // Needed again because showTrackView shrank or stretched the list's view to the chooser's
    // size.
    viewController_->layoutCustomView();
}

void ZVASRLanguageWindowController::startButtonAction() {
    if (!asrView_) {
        return;
    }
    // Both choices are copied before closeTrackView, which deletes the view that holds them.
    trackKey_ = asrView_->trackSelectedIndex();
    isClearSubtitle_ = asrView_->isClearSubtitle();
    closeTrackView();
    accept();
}

// Steps back one page at a time: the first call closes the chooser and keeps the dialog running,
// and a call with only the list showing ends it. The language survives because the list view is
// merely covered, not rebuilt.
void ZVASRLanguageWindowController::reject() {
    // Closing the chooser goes back to the language list, the language still chosen.
    if (asrView_) {
        closeTrackView();
        return;
    }
    ZVModalDialog::reject();
}
