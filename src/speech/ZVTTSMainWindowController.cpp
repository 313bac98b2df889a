/*
 * Builds and runs a modal window that turns text into a speech request, with a voice, volume and
 * rate, and optional background music. Edits flow from the text view into textDidChange, which
 * refreshes the counter, placeholder and button states; the pickers report back through delegate
 * calls that fill roleModel_ and musicModel_. An audition speaks through the shared ZVTTSManager,
 * and its notifications, matched by the audition button, drive the highlight and unlock the text.
 * Opening a picker, confirming and closing pass through stopAudition first. Confirming closes the
 * window and only then hands copies of the request to the transform handler.
 */
#include "speech/ZVTTSMainWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVEditSliderView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "speech/ZVSpeechViews.h"
#include "speech/ZVTTSManager.h"
#include "speech/ZVTTSMusicPlayer.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCharFormat>
#include <QTextCursor>

namespace N = zv::Notification;

namespace {
// Besides being the normal text colour, this value tells setSpeakTextColor to clear the highlight,
// so a highlight colour must differ from it.
const QColor kTextColor(218, 218, 218);
const QColor kSpokenColor(98, 168, 255);
const QColor kLabelColor(153, 153, 153);

// Shared by the voice and music buttons so the two look alike; the caller sets title, geometry and
// action.
ZVGraphicButton* makeRoleButton(QWidget* parent) {
    auto* b = new ZVGraphicButton(parent);
    b->setTitleFontSize(12);
    b->setNormalColor(QColor(185, 185, 185));
    b->setNormalCornerRadius(2);
    b->setHoverCornerRadius(2);
    b->setHighlightCornerRadius(2);
    b->setNormalBackgroundColor(QColor(68, 68, 68));
    b->setHoverBackgroundColor(QColor(15, 127, 255));
    b->setHighlightBackgroundColor(QColor(0, 114, 255));
    return b;
}

// The selected look, grey on grey, stands for "disabled": updateButtonsEnabled puts a button into
// that state and the button's action returns early while it lasts.
ZVGraphicButton* makeBigButton(QWidget* parent, const QString& key, const QColor& background) {
    auto* b = new ZVGraphicButton(parent);
    b->setTitleFontSize(16);
    b->setNormalColor(Qt::white);
    b->setHoverColor(Qt::white);
    b->setHighlightColor(Qt::white);
    b->setSelectedColor(kLabelColor);
    for (auto set : {&ZVGraphicButton::setNormalCornerRadius, &ZVGraphicButton::setSelectedCornerRadius}) {
        (b->*set)(4);
    }
    b->setHoverCornerRadius(4);
    b->setHighlightCornerRadius(4);
    b->setNormalBackgroundColor(background);
    b->setHoverBackgroundColor(QColor(15, 127, 255));
    b->setHighlightBackgroundColor(QColor(0, 114, 255));
    b->setSelectedBackgroundColor(QColor(85, 85, 85));
    b->setTitleKey(key);
    return b;
}

// Whole steps start at 1, and callers divide the value by 10: a role volume of 10 becomes 1.0, a
// rate of 5 becomes 0.5. The name is set as finished text, not as a key, so ChangeLoanguage has to
// set it again.
ZVEditSliderView* makeSlider(QWidget* parent, const QString& key, double max, double value) {
    auto* s = new ZVEditSliderView(parent);
    s->setNameWidth(58); // "Volume" in the system font here is wider than the 50 points it was laid out for
    s->setTextWidth(35);
    s->setNameSpace(12);
    s->setTextSpace(5);
    s->setResetSpace(0);
    s->setShowUnit(false);
    s->setCanEdit(false);
    s->setMinValue(1);
    s->setMaxValue(max);
    s->setDefaultValue(value);
    s->setCurrentValue(value);
    s->setNameString(localizedString(key));
    return s;
}
} // namespace

ZVTTSTextView::ZVTTSTextView(QWidget* parent) : QPlainTextEdit(parent) {}

// Checks the length after the edit, so replacing text at the limit still works: with 3000
// characters and 10 selected, inserting 10 gives 3000 and passes, while 11 gives 3001 and is
// refused. An insertion of nothing passes at once, so deleting is possible at any length. Lengths
// are QString units, so a character stored as a surrogate pair counts as two.
bool ZVTTSTextView::canReplace(int length, int replaced, int inserted) {
    return inserted == 0 || length - replaced + inserted <= kMaxLength;
}

// Without a selection, start and end are equal and nothing counts as replaced.
bool ZVTTSTextView::allows(const QString& inserted) const {
    const QTextCursor c = textCursor();
    return canReplace(int(toPlainText().size()), c.selectionEnd() - c.selectionStart(), int(inserted.size()));
}

// Only keys that would insert text are checked. Return, Enter and Tab are named because their text
// is a control character, which isPrint() rejects; Backspace, the arrows and control shortcuts go
// straight to the base class. A pasted text is checked in insertFromMimeData instead.
void ZVTTSTextView::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || event->key() == Qt::Key_Return ||
                                              event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab);
    if (inserts && !allows(typed)) {
        // Accepted although nothing is inserted, so that the refused key does not travel on to the
        // parent widget.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Covers both paste and drop. A text that does not fit is refused whole, not cut to the room left.
void ZVTTSTextView::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText() && !allows(source->text())) {
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

// Only committed text counts against the limit; a composition still in progress passes through and
// is checked when it is committed.
void ZVTTSTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && !allows(event->commitString())) {
        // The refused commit is replaced by an empty event, which ends the composition; just
        // returning would leave the uncommitted characters on show in the view.
        QInputMethodEvent cleared;
        QPlainTextEdit::inputMethodEvent(&cleared);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

// The order matters: buildViews creates the widgets that the object names, observers and language
// selection then use, and the voice picker must exist before setSelectedVoiceLanguageIndex, which
// reads it without a check.
ZVTTSMainWindowController::ZVTTSMainWindowController(const QStringList& voiceLanguages, QWidget* parent)
    : ZVModalDialog(parent), voiceLanguages_(voiceLanguages) {
    setFixedSize(kSize);
    setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_title")));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(27, 27, 27));
    setPalette(pal);
    setReturnAction([] {});
    buildViews();
    contentTextView_->setObjectName(QStringLiteral("ttsContentTextView"));
    sampleTextButton_->setObjectName(QStringLiteral("ttsSampleTextButton"));
    voiceRoleButton_->setObjectName(QStringLiteral("ttsVoiceRoleButton"));
    musicButton_->setObjectName(QStringLiteral("ttsMusicButton"));
    auditionButton_->setObjectName(QStringLiteral("ttsAuditionButton"));
    transformButton_->setObjectName(QStringLiteral("ttsTransformButton"));
    wordCountLabel_->setObjectName(QStringLiteral("ttsWordCount"));

    auto& nc = zv::NotificationCenter::defaultCenter();
    nc.addObserver(this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Speech notifications may concern another view that uses the shared manager; only those
    // carrying this window's audition button as their object are acted on.
    auto mine = [this](const zv::NotificationEvent& e) { return e.object == auditionButton_; };
    nc.addObserver(this, N::TTSDidStartSpeechNotification, [this, mine](const zv::NotificationEvent& e) {
        if (mine(e)) {
            auditionButton_->setTitleKey(QStringLiteral("TTSMainWindow_audition_stop"));
        }
    });
    // Serves finish and cancel alike. When stopAudition has already reset the window, this merely
    // sets the same values again.
    auto ended = [this, mine](const zv::NotificationEvent& e) {
        if (mine(e)) {
            auditionButton_->setTitleKey(QStringLiteral("TTSMainWindow_audition_start"));
            setSpeakTextColor(kTextColor, lastLocation_, lastLength_);
            contentTextView_->setReadOnly(false);
            auditioning_ = false;
        }
    };
    nc.addObserver(this, N::TTSDidFinishSpeechNotification, ended);
    nc.addObserver(this, N::TTSDidCancelSpeechNotification, ended);
    // The range is counted in the spoken text, which is the whole content of the text view, so it
    // can be used as a document position directly. That holds because the view is read-only during
    // an audition. The last range is remembered so that later calls can clear it.
    nc.addObserver(this, N::TTSSpeakRangeNotification, [this, mine](const zv::NotificationEvent& e) {
        if (!mine(e)) {
            return;
        }
        const QVariantMap range = e.userInfo.value(zv::NotificationKey::speakRange).toMap();
        setSpeakTextColor(kTextColor, lastLocation_, lastLength_);
        lastLocation_ = range.value(QStringLiteral("location")).toInt();
        lastLength_ = range.value(QStringLiteral("length")).toInt();
        setSpeakTextColor(kSpokenColor, lastLocation_, lastLength_);
    });

    musicPlayer_ = new ZVTTSMusicPlayer(this);
    // The voice picker exists from the start: it chooses the voice the window opens with.
    ttsVoiceRoleWC_ = new ZVTTSVoiceRoleWindowController(this);
    // Set before the voices are loaded, because the picker reports its chosen voice through this
    // delegate.
    ttsVoiceRoleWC_->setMDelegate(this);
    ttsVoiceRoleWC_->initVoiceRoleDataArray();
    perLanguageButton_->setCurrentIndex(
        initialLanguageIndex(voiceLanguages_, ZVLanguageManager::sharedManager().getCurrentLanguageString()));
    // Called explicitly because setCurrentIndex does not emit activated, which Qt sends only for a
    // choice made by the user. For the same reason, the setCurrentIndex inside this method does
    // not call it a second time.
    setSelectedVoiceLanguageIndex(perLanguageButton_->currentIndex());
    connect(perLanguageButton_, &QComboBox::activated, this,
            [this](int index) { setSelectedVoiceLanguageIndex(index); });
    // Brings the placeholder, counter, clear button and action buttons in line with the still
    // empty text, as no textChanged signal has done so yet.
    textDidChange();
}

// The observers capture this, so they must go before the window does; a later notification would
// otherwise run on a destroyed object.
ZVTTSMainWindowController::~ZVTTSMainWindowController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// Places everything at fixed coordinates within kSize. The text panel is 796 by 300 at y 55, so
// the rows below count from 355: language at 385, voice at 435, music at 491, with the two large
// buttons at 554. Moving the panel shifts the rows but not the large buttons, which are placed
// from the window's bottom edge.
void ZVTTSMainWindowController::buildViews() {
    const int W = kSize.width(), H = kSize.height();
    titleLabel_ = makeSpeechLabel(this, QStringLiteral("TTSMainWindow_title"), 14, Qt::AlignCenter, Qt::white);
    titleLabel_->setLayerBackgroundColor(QColor(83, 83, 83));
    titleLabel_->setGeometry(0, 0, W, 35);

    backView_ = new QWidget(this);
    backView_->setGeometry(12, 55, W - 24, 300);
    backView_->setObjectName(QStringLiteral("ttsBackView"));
    backView_->setStyleSheet(QStringLiteral("#ttsBackView { background: rgb(12,12,12); border: 1px solid black; }"));
    const int bw = backView_->width(), bh = backView_->height();

    contentTextView_ = new ZVTTSTextView(backView_);
    contentTextView_->setGeometry(10, 10, bw - 20, bh - 60);
    contentTextView_->setFrameStyle(QFrame::NoFrame);
    contentTextView_->setFont(ZVTextMeasure::systemFont(14));
    contentTextView_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgb(12,12,12); color: rgb(218,218,218); }"));
    // The placeholder, clear button and counter do not exist yet, and textDidChange uses them
    // unchecked, so no text may be put into the view before the end of buildViews.
    connect(contentTextView_, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });

    placeholderLabel_ = makeSpeechLabel(backView_, QStringLiteral("TTSMainWindow_placeholder"), 14,
                                        Qt::AlignLeft | Qt::AlignTop, QColor(98, 98, 98));
    placeholderLabel_->setMaximumNumberOfLines(3);
    placeholderLabel_->setGeometry(14, 10, bw - 28, 65);
    // The label lies on top of the text view; letting the mouse through means a click on the
    // placeholder still places the cursor.
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    sampleTextButton_ = new ZVGraphicButton(backView_);
    sampleTextButton_->setGeometry(10, bh - 40, 90, 30);
    sampleTextButton_->setTitleFontSize(12);
    sampleTextButton_->setNormalColor(kLabelColor);
    sampleTextButton_->setHoverColor(QColor(98, 168, 255));
    sampleTextButton_->setHighlightColor(QColor(37, 136, 255));
    sampleTextButton_->setNormalBorderWidth(1);
    sampleTextButton_->setHoverBorderWidth(1);
    sampleTextButton_->setHighlightBorderWidth(1);
    sampleTextButton_->setNormalCornerRadius(2);
    sampleTextButton_->setHoverCornerRadius(2);
    sampleTextButton_->setHighlightCornerRadius(2);
    sampleTextButton_->setNormalBorderColor(QColor(85, 85, 85));
    sampleTextButton_->setHoverBorderColor(QColor(98, 168, 255));
    sampleTextButton_->setHighlightBorderColor(QColor(37, 136, 255));
    sampleTextButton_->setTitleKey(QStringLiteral("TTSMainWindow_sampleText"));
    sampleTextButton_->setAction([this](ZVGraphicButton*) { sampleTextButtonAction(); });

    clearButton_ = new ZVGraphicButton(backView_);
    clearButton_->setGeometry(bw - 110, bh - 34, 18, 18);
    clearButton_->setTitleFontSize(12);
    clearButton_->setNormalColor(kLabelColor);
    clearButton_->setHoverColor(Qt::white);
    clearButton_->setTitleString(QStringLiteral("✕"));
    clearButton_->setAction([this](ZVGraphicButton*) { clearButtonAction(); });
    clearButton_->hide();

    wordCountLabel_ = makeSpeechLabel(backView_, {}, 12, Qt::AlignCenter, kLabelColor);
    wordCountLabel_->setGeometry(bw - 90, bh - 40, 80, 30);

    // QRect::bottom() is top + height - 1, here 354, so adding 1 gives the first free row, 355.
    // The right() + 1 sums below do the same for columns.
    const int backBottom = backView_->geometry().bottom() + 1;
    perLanguageLabel_ = makeSpeechLabel(this, QStringLiteral("TTSMainWindow_language"), 14,
                                        Qt::AlignRight | Qt::AlignVCenter, kLabelColor);
    perLanguageLabel_->setGeometry(2, backBottom + 30, 78, 36);
    perLanguageButton_ = new QComboBox(this);
    perLanguageButton_->setGeometry(92, backBottom + 34, 130, 28);
    perLanguageButton_->setStyleSheet(QStringLiteral("QComboBox { background: rgb(68,68,68); color: rgb(185,185,185); "
                                                     "border: none; border-radius: 2px; padding-left: 8px; }"));
    // Items are added in list order, so a pop-up index is also an index into voiceLanguages_;
    // setSelectedVoiceLanguageIndex relies on that.
    for (const QString& code : voiceLanguages_) {
        perLanguageButton_->addItem(localizedString(code), code);
    }

    perVoiceRoleLabel_ =
        makeSpeechLabel(this, QStringLiteral("TTSMainWindow_role"), 14, Qt::AlignRight | Qt::AlignVCenter, kLabelColor);
    perVoiceRoleLabel_->setGeometry(2, backBottom + 80, 78, 36);
    voiceRoleButton_ = makeRoleButton(this);
    voiceRoleButton_->setGeometry(92, backBottom + 80, 130, 36);
    voiceRoleButton_->setAction([this](ZVGraphicButton*) { voiceRoleButtonAction(); });
    roleVolumeSlider_ = makeSlider(this, QStringLiteral("TTSMainWindow_role_volume"), 10, 10);
    roleVolumeSlider_->setGeometry(voiceRoleButton_->geometry().right() + 1 + 30, backBottom + 80, 250, 36);
    roleSpeedSlider_ = makeSlider(this, QStringLiteral("TTSMainWindow_role_rate"), 10, 5);
    roleSpeedSlider_->setGeometry(roleVolumeSlider_->geometry().right() + 1 + 30, backBottom + 80, 250, 36);

    // The music row: shown, so that background music can be chosen at all.
    const int musicTop = backBottom + 80 + 36 + 20;
    preMusicLabel_ = makeSpeechLabel(this, QStringLiteral("TTSMainWindow_music"), 14, Qt::AlignRight | Qt::AlignVCenter,
                                     kLabelColor);
    preMusicLabel_->setGeometry(2, musicTop, 78, 36);
    musicButton_ = makeRoleButton(this);
    musicButton_->setGeometry(92, musicTop, 130, 36);
    musicButton_->setTitleKey(QStringLiteral("TTSMainWindow_music_nonuse"));
    musicButton_->setAction([this](ZVGraphicButton*) { musicButtonAction(); });
    musicVolumeSlider_ = makeSlider(this, QStringLiteral("TTSMainWindow_music_volume"), 5, 1);
    musicVolumeSlider_->setGeometry(musicButton_->geometry().right() + 1 + 30, musicTop, 250, 36);

    auditionButton_ = makeBigButton(this, QStringLiteral("TTSMainWindow_audition_start"), QColor(68, 68, 68));
    auditionButton_->setGeometry(W - 360, H - 66, 160, 46);
    auditionButton_->setAction([this](ZVGraphicButton*) { auditionButtonAction(); });
    transformButton_ = makeBigButton(this, QStringLiteral("TTSMainWindow_transform"), QColor(38, 135, 255));
    transformButton_->setGeometry(W - 180, H - 66, 160, 46);
    transformButton_->setAction([this](ZVGraphicButton*) { transformButtonAction(); });
}

// Maps the interface language to a voice language and falls back to the first entry. With {"zh",
// "en"}, "en-US" gives 1, "zh-Hans" gives 0, and "fr" matches neither and gives 0. An empty list
// gives -1, the combo box's value for no selection.
int ZVTTSMainWindowController::initialLanguageIndex(const QStringList& languages, const QString& interfaceLanguage) {
    const QString code = interfaceLanguage.contains(QLatin1String("en"))        ? QStringLiteral("en")
                         : interfaceLanguage.contains(QLatin1String("zh-Hans")) ? QStringLiteral("zh")
                                                                                : QString();
    const int index = code.isEmpty() ? -1 : int(languages.indexOf(code));
    return index >= 0 ? index : (languages.isEmpty() ? -1 : 0);
}

// Switches the picker to another language and drops the old voice. The voice is cleared before
// initVoiceRoleDataArray, which can report a new one through voiceRoleWindowControl; clearing
// afterwards would throw that away. An index outside the list gives the picker an empty language
// code.
void ZVTTSMainWindowController::setSelectedVoiceLanguageIndex(int index) {
    selectedVoiceLanguageIndex_ = index;
    if (perLanguageButton_->currentIndex() != index) {
        perLanguageButton_->setCurrentIndex(index);
    }
    ZVTTSVoiceRoleViewController* picker = ttsVoiceRoleWC_->viewController();
    picker->setSelectedLanguageCode(index >= 0 && index < voiceLanguages_.size() ? voiceLanguages_.at(index)
                                                                                 : QString());
    picker->setVoiceRoleIndex(0);
    // A language without voices reports none: the window must not keep a voice of another language.
    roleModel_.reset();
    voiceRoleButton_->setTitleString(QString());
    ttsVoiceRoleWC_->initVoiceRoleDataArray();
    // The page bar and the picker are each told the page, and both return to 1 before the reload,
    // since a page kept from a longer list could lie past the end of the new one.
    picker->pageToolView()->setCurrentPage(1);
    picker->setPageIndex(1);
    picker->pageToolView()->refreshUI();
    picker->reloadData();
    updateButtonsEnabled();
}

// The voice is stored first because updateButtonsEnabled reads roleModel_ to decide whether
// confirming is possible.
void ZVTTSMainWindowController::voiceRoleWindowControl(ZVTTSVoiceRoleWindowController*,
                                                       const ZVTTSVoiceRoleModel& model) {
    selectVoice(model);
    updateButtonsEnabled();
}

void ZVTTSMainWindowController::selectVoice(const ZVTTSVoiceRoleModel& voice) {
    roleModel_ = voice;
    voiceRoleButton_->setTitleString(voice.nameString);
    voiceRoleButton_->setToolTip(voice.nameString);
}

// Either a web address or a local file is enough for an item to count as music; anything else
// clears the earlier choice instead of keeping it.
void ZVTTSMainWindowController::selectMusic(const ZVTTSMusicPtr& music) {
    if (music && (!music->url.isEmpty() || !music->localUrl.isEmpty())) {
        musicModel_ = music;
        musicButton_->setTitleString(music->name);
    } else {
        musicModel_.reset();
        musicButton_->setTitleKey(QStringLiteral("TTSMainWindow_music_nonuse"));
    }
}

void ZVTTSMainWindowController::musicWindowControlSelectedMusic(ZVTTSMusicWindowController*,
                                                                const ZVTTSMusicPtr& model) {
    selectMusic(model);
}

QString ZVTTSMainWindowController::text() const {
    return contentTextView_->toPlainText();
}

// An empty string leaves the present text alone. setPlainText bypasses the view's own length
// checks, hence the cut to kMaxLength here; it also resets the undo history.
void ZVTTSMainWindowController::setSpeakString(const QString& text) {
    if (!text.isEmpty()) {
        contentTextView_->setPlainText(text.left(ZVTTSTextView::kMaxLength));
    }
}

// The line break counts towards the limit and the sample is cut to fit. With 2998 characters and
// the sample "hello\n", the final break is dropped, the joining break makes 2999, and only "h"
// fits. With 2999 characters the joining break would fill the last place, so the text comes back
// unchanged. Only one trailing break is removed from the sample.
QString ZVTTSMainWindowController::appendSample(const QString& current, const QString& sample) {
    QString picked = sample;
    if (picked.endsWith(QLatin1Char('\n'))) {
        picked.chop(1);
    }
    if (picked.isEmpty() || current.size() >= ZVTTSTextView::kMaxLength) {
        return current;
    }
    QString out = current;
    if (!out.isEmpty()) {
        out += QLatin1Char('\n');
    }
    // A line break alone, with no room left for the sample, is no use to anyone.
    if (out.size() >= ZVTTSTextView::kMaxLength) {
        return current;
    }
    return out + picked.left(ZVTTSTextView::kMaxLength - out.size());
}

// An unchanged result from appendSample means the sample was refused, and no edit is made.
void ZVTTSMainWindowController::addSampleText(const QString& sample) {
    const QString current = text();
    const QString next = appendSample(current, sample);
    if (next == current) {
        return;
    }
    // Added at the end as one edit, so the user's undo history stays and one undo takes the sample back.
    QTextCursor end(contentTextView_->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    // appendSample only ever adds behind the current text, so everything past the old length is
    // the part to insert. A cursor insert bypasses the view's length checks; appendSample has
    // already kept the limit.
    end.insertText(next.mid(current.size()));
    end.endEditBlock();
    contentTextView_->moveCursor(QTextCursor::End);
}

// Runs on every change of the text, typed or set by code. Twelve characters show as "12/3000".
void ZVTTSMainWindowController::textDidChange() {
    const int n = int(text().size());
    placeholderLabel_->setVisible(n == 0);
    clearButton_->setVisible(n > 0);
    wordCountLabel_->setStringValue(QStringLiteral("%1/%2").arg(n).arg(ZVTTSTextView::kMaxLength));
    updateButtonsEnabled();
}

// Auditioning is offered as soon as there is text, while confirming also needs a voice. Call this
// after any change to the text or to roleModel_.
void ZVTTSMainWindowController::updateButtonsEnabled() {
    const unsigned state = text().isEmpty() ? ButtonStateSelected : ButtonStateNormal;
    auditionButton_->setButtonState(state);
    transformButton_->setButtonState(roleModel_ ? state : ButtonStateSelected);
}

// The language comes from the chosen voice, not from the pop-up, and is empty without a voice.
// Slider steps become fractions: 10 gives 1.0, 5 gives 0.5.
ZVTTSSpeakModel ZVTTSMainWindowController::currentSpeakModel() const {
    ZVTTSSpeakModel m;
    m.speakText = text();
    m.language = roleModel_ ? roleModel_->language : QString();
    m.volume = roleVolumeSlider_->currentValue() / 10.0;
    m.rate = roleSpeedSlider_->currentValue() / 10.0;
    return m;
}

// The view is read-only while an audition runs, but clear() would still empty it, and the spoken
// ranges would then no longer match the text.
void ZVTTSMainWindowController::clearButtonAction() {
    if (contentTextView_->isReadOnly()) {
        return;
    }
    contentTextView_->clear();
}

// Works as a toggle: a press during an audition only stops it, any other press starts one.
void ZVTTSMainWindowController::auditionButtonAction() {
    if (auditionButton_->buttonState() == ButtonStateSelected) {
        return;
    }
    // Must be read before stopAudition, which resets the flag; read afterwards, every press would
    // start a new audition.
    const bool stopping = auditioning_;
    stopAudition();
    if (stopping || text().isEmpty() || !roleModel_) {
        return;
    }
    contentTextView_->setReadOnly(true);
    startBackgroundMusic();
    lastLocation_ = lastLength_ = 0;
    auditioning_ = true;
    ZVTTSManager& manager = ZVTTSManager::sharedManager();
    // Names the audition button as the view being spoken for; stopAudition compares against it to
    // know whether the running speech belongs to this window.
    manager.setCurrentSpeakView(auditionButton_);
    manager.speakWithModel(currentSpeakModel());
}

// May be called at any time, also when nothing plays. Speech started for another view is left
// running, but this window's highlight, read-only state, button title and music are reset either
// way, without waiting for a notification.
void ZVTTSMainWindowController::stopAudition() {
    ZVTTSManager& manager = ZVTTSManager::sharedManager();
    if (manager.currentSpeakView() == auditionButton_) {
        manager.stopSpeak();
    }
    setSpeakTextColor(kTextColor, lastLocation_, lastLength_);
    contentTextView_->setReadOnly(false);
    auditionButton_->setTitleKey(QStringLiteral("TTSMainWindow_audition_start"));
    auditioning_ = false;
    stopBackgroundMusic();
}

// Does nothing without usable music. A local file is preferred to the web address, and the slider
// is read once, at the start: step 3 plays at 0.3.
void ZVTTSMainWindowController::startBackgroundMusic() {
    if (!musicModel_ || (musicModel_->url.isEmpty() && musicModel_->localUrl.isEmpty())) {
        return;
    }
    musicModel_->volume = musicVolumeSlider_->currentValue();
    musicPlayer_->play(!musicModel_->localUrl.isEmpty() ? musicModel_->localUrl : musicModel_->url,
                       musicModel_->volume / 10.0);
}

void ZVTTSMainWindowController::stopBackgroundMusic() {
    musicPlayer_->stop();
}

// Setting the extra selections replaces the earlier ones, so at most one range is highlighted. The
// normal colour, an empty range or one reaching past the text clears the highlight: in 11
// characters, location 6 with length 5 is shown, with length 6 it is not.
void ZVTTSMainWindowController::setSpeakTextColor(const QColor& color, int location, int length) {
    // The spoken word is shown as an extra selection, not by changing the document: a format change
    // would be an edit, and turning undo off around it would throw away the user's undo history.
    if (color == kTextColor || length <= 0 || location < 0 || location + length > text().size()) {
        contentTextView_->setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection word;
    word.cursor = QTextCursor(contentTextView_->document());
    word.cursor.setPosition(location);
    word.cursor.setPosition(location + length, QTextCursor::KeepAnchor);
    word.format.setForeground(color);
    contentTextView_->setExtraSelections({word});
}

// The conditions are checked again here because the method is public and can be called without a
// press of the button.
void ZVTTSMainWindowController::transformButtonAction() {
    if (transformButton_->buttonState() == ButtonStateSelected || text().isEmpty() || !roleModel_) {
        return;
    }
    stopAudition();
    const ZVTTSSpeakModel speak = currentSpeakModel();
    std::optional<ZVTTSMusicModel> music;
    if (musicModel_) {
        musicModel_->volume = musicVolumeSlider_->currentValue() / 10.0;
        // Copied by value, so a later change to the picker's shared item does not alter the music
        // passed to the handler.
        music = *musicModel_;
    }
    // Handler and start time are copied to locals before the window closes, so nothing after
    // accept() reads a member, and the handler runs with this window already dismissed.
    TransformHandler handler = transform_;
    const double start = speakStartTime_;
    hide();
    accept();
    if (handler) {
        handler(speak, music, start);
    }
}

void ZVTTSMainWindowController::voiceRoleButtonAction() {
    stopAudition();
    voiceRoleButton_->setButtonState(ButtonStateNormal);
    ttsVoiceRoleWC_->setMDelegate(this);
    ZVModal::run(ttsVoiceRoleWC_);
}

// The sample picker is created once, with this window as its parent, and used again on later
// presses.
void ZVTTSMainWindowController::sampleTextButtonAction() {
    stopAudition();
    sampleTextButton_->setButtonState(ButtonStateNormal);
    if (!ttsSampleWC_) {
        ttsSampleWC_ = new ZVTTSSampleWindowController(this);
        ttsSampleWC_->setMDelegate(this);
    }
    ZVModal::run(ttsSampleWC_);
}

void ZVTTSMainWindowController::sampleWindowControllerSelectedText(ZVTTSSampleWindowController*, const QString& text) {
    addSampleText(text);
}

// The audition is stopped first so its music does not play on behind the picker.
// localMusicListPath_ is read only when the picker is created, so setLocalMusicListPath has an
// effect only before the first press.
void ZVTTSMainWindowController::musicButtonAction() {
    stopAudition();
    musicButton_->setButtonState(ButtonStateNormal);
    if (!ttsMusicWC_) {
        ttsMusicWC_ = new ZVTTSMusicWindowController(this, localMusicListPath_);
        ttsMusicWC_->setMDelegate(this);
    }
    ZVModal::run(ttsMusicWC_);
}

// Labels made with a key follow the language themselves; the window title and slider names were
// set as plain text and must be looked up again. The music button is touched only while no music
// is chosen, since otherwise it shows the item's own name.
void ZVTTSMainWindowController::ChangeLoanguage() {
    setWindowTitle(localizedString(QStringLiteral("TTSMainWindow_title")));
    roleVolumeSlider_->setNameString(localizedString(QStringLiteral("TTSMainWindow_role_volume")));
    roleSpeedSlider_->setNameString(localizedString(QStringLiteral("TTSMainWindow_role_rate")));
    musicVolumeSlider_->setNameString(localizedString(QStringLiteral("TTSMainWindow_music_volume")));
    if (!musicModel_) {
        musicButton_->setTitleKey(QStringLiteral("TTSMainWindow_music_nonuse"));
    }
}

// Stops speech and music before the dialog closes, whatever the result, so that neither plays on
// after the window has gone.
void ZVTTSMainWindowController::done(int result) {
    stopAudition();
    ZVModalDialog::done(result);
}
