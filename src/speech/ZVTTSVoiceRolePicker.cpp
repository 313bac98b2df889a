/*
 * Lists the voices installed for one language as pages of nine cards, lets the user hear one and
 * choose one, and passes the choice up through a chain of delegates. A card tells the content, the
 * content marks the voice and tells the window, and the window hands the model to its own
 * delegate. The full list, the page and the cards share the same model objects, so a selection
 * flag set in the list is the one a card reads. The language code has to be set before the list is
 * built, since the build reads it at once.
 */
#include "speech/ZVTTSVoiceRolePicker.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "speech/ZVSpeechViews.h"
#include "speech/ZVTTSManager.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace N = zv::Notification;

namespace {
// These keys double as the audition button's state: auditionButtonAction compares the key on show
// with kAuditionStop to tell a stop from a start.
const QString kAuditionStart = QStringLiteral("TTSVoiceRoleItem_audition_start");
const QString kAuditionStop = QStringLiteral("TTSVoiceRoleItem_audition_stop");
} // namespace

// ---- card ----

ZVTTSVoiceRoleItem::ZVTTSVoiceRoleItem(QWidget* parent) : ZVTTSPickerCard(parent) {
    setKeys(QStringLiteral("TTSVoiceRoleItem_apply"), QStringLiteral("TTSVoiceRoleItem_in_use"), kAuditionStart);
    auditionButton()->setAction([this](ZVGraphicButton*) { auditionButtonAction(); });
    applyButton()->setAction([this](ZVGraphicButton*) { applyButtonAction(); });
    zv::NotificationCenter::defaultCenter().addObserver(
        this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) {
            ZVTTSManager& m = ZVTTSManager::sharedManager();
            auditionButton()->setTitleKey(m.isSpeaking() ? kAuditionStop : kAuditionStart);
        });
}

// The notification handlers capture a bare `this`, so none may stay registered once the card is
// gone.
ZVTTSVoiceRoleItem::~ZVTTSVoiceRoleItem() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// A null model is stored, but the previous icon, name and mark stay on the card; later code tests
// the stored pointer before using it.
void ZVTTSVoiceRoleItem::setRoleModel(const ZVTTSVoiceRolePtr& model) {
    roleModel_ = model;
    if (!model) {
        return;
    }
    setIcon(model->imageString);
    titleLabel()->setStringValue(model->nameString);
    setToolTip(model->nameString);
    setIsSelected(model->isSelected);
}

// Adds or removes the three speech observers as one set, following the card's show and hide
// events. The `observing_` test turns a repeated call into a no-op, so two shows in a row cannot
// register a handler twice.
void ZVTTSVoiceRoleItem::observeSpeech(bool on) {
    auto& nc = zv::NotificationCenter::defaultCenter();
    if (on == observing_) {
        return;
    }
    observing_ = on;
    if (!on) {
        nc.removeObserver(this, N::TTSDidStartSpeechNotification);
        nc.removeObserver(this, N::TTSDidFinishSpeechNotification);
        nc.removeObserver(this, N::TTSDidCancelSpeechNotification);
        return;
    }
    // Start is registered with this card's audition button as the sender, the same view
    // auditionButtonAction passes to setCurrentSpeakView. Finish and cancel are registered without
    // one, since putting the title back to start suits a card that was not speaking too.
    nc.addObserver(
        this, N::TTSDidStartSpeechNotification,
        [this](const zv::NotificationEvent&) { auditionButton()->setTitleKey(kAuditionStop); }, auditionButton());
    auto ended = [this](const zv::NotificationEvent&) { auditionButton()->setTitleKey(kAuditionStart); };
    nc.addObserver(this, N::TTSDidFinishSpeechNotification, ended);
    nc.addObserver(this, N::TTSDidCancelSpeechNotification, ended);
}

void ZVTTSVoiceRoleItem::showEvent(QShowEvent*) {
    observeSpeech(true);
}

void ZVTTSVoiceRoleItem::hideEvent(QHideEvent* event) {
    ZVTTSPickerCard::hideEvent(event);
    observeSpeech(false);
}

// A press first stops whatever is being spoken, then speaks only if this card was not the one
// speaking. With card A speaking, a press on B stops A and plays B, while a second press on A just
// stops it. Without a model or a language there is nothing to speak, and the title returns to
// start.
void ZVTTSVoiceRoleItem::auditionButtonAction() {
    if (!roleModel_ || roleModel_->language.isEmpty()) {
        auditionButton()->setTitleKey(kAuditionStart);
        return;
    }
    // The title is the button's state: stop means this card is speaking.
    const bool wasSpeaking = auditionButton()->titleKey() == kAuditionStop;
    ZVTTSManager& manager = ZVTTSManager::sharedManager();
    // The title has to be read before this call: a cancel notice puts it back to start, and a stop
    // press read after that would look like a start and speak again.
    manager.stopSpeak();
    if (wasSpeaking) {
        auditionButton()->setTitleKey(kAuditionStart);
        return;
    }
    auditionButton()->setTitleKey(kAuditionStop);
    manager.setCurrentSpeakView(auditionButton());
    manager.speak(manager.auditionText(), roleModel_->language);
}

void ZVTTSVoiceRoleItem::applyButtonAction() {
    if (delegate_) {
        delegate_->voiceRoleItemSelectedLanuage(this, roleModel_);
    }
}

// ---- content ----

ZVTTSVoiceRoleViewController::ZVTTSVoiceRoleViewController(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(27, 27, 27));
    setPalette(pal);
    titleLabel_ = makePickerTitle(this, QStringLiteral("TTSVoiceRoleWindow_title"));
    scrollView_ = makePickerScrollArea(this, &collectionView_, QStringLiteral("ttsVoiceCollection"));
    pageToolView_ = new ZVTTSPageToolView(this);
    pageToolView_->setObjectName(QStringLiteral("ttsVoicePageBar"));
    pageToolView_->setTotalPage(1);
    pageToolView_->setMDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) {
                                                            // Names carry no translated parts here: the
                                                            // cards re-title themselves.
                                                            titleLabel_->update();
                                                        });
}

ZVTTSVoiceRoleViewController::~ZVTTSVoiceRoleViewController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// At the window's height of 556 the scroll area takes 45 to 509 (556 - 92 = 464 high) and the page
// bar starts at 509, leaving 12 below it. The maximum keeps the scroll height from going negative
// on a very small widget.
void ZVTTSVoiceRoleViewController::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 0, w, 35);
    scrollView_->setGeometry(0, 45, w, std::max(0, h - 92));
    pageToolView_->setGeometry(0, h - 47, w, 35);
    layoutPickerGrid({items_.begin(), items_.end()}, scrollView_, collectionView_);
}

void ZVTTSVoiceRoleViewController::showEvent(QShowEvent*) {
    reloadData();
}

// Stores the index even when it is outside the list, and changes only the models' flags; cards
// already on show need setIsSelected to follow.
void ZVTTSVoiceRoleViewController::setVoiceRoleIndex(int index) {
    voiceRoleIndex_ = index;
    markInUse();
}

// Keeps exactly one model flagged by writing all the flags, which also clears the earlier choice
// on other pages. An index outside the list leaves the flags as they were.
void ZVTTSVoiceRoleViewController::markInUse() {
    if (voiceRoleIndex_ < 0 || voiceRoleIndex_ >= int(dataSourceArray_.size())) {
        return;
    }
    for (size_t i = 0; i < dataSourceArray_.size(); ++i) {
        dataSourceArray_[i]->isSelected = int(i) == voiceRoleIndex_;
    }
}

void ZVTTSVoiceRoleViewController::setDataSourceArray(std::vector<ZVTTSVoiceRolePtr> list) {
    dataSourceArray_ = std::move(list);
    // The size is cast to int so that an unset index of -1 compares as smaller; it then shows page
    // 1 with no voice marked by this call.
    if (voiceRoleIndex_ < int(dataSourceArray_.size())) {
        markInUse();
        setPageIndex(1);
    }
}

// Pages count from 1. pagePickerList gets the page array by pointer, and the cards are refilled
// only when it returns true.
void ZVTTSVoiceRoleViewController::setPageIndex(int page) {
    pageIndex_ = page;
    if (pagePickerList(page, dataSourceArray_, &currentPageArray_, pageToolView_)) {
        reloadData();
    }
}

void ZVTTSVoiceRoleViewController::initVoiceRoleDataArray() {
    std::vector<ZVTTSVoiceRolePtr> list;
    const std::vector<ZVTTSVoiceRoleModel> voices = ZVTTSManager::installedVoices(selectedLanguageCode_);
    for (const ZVTTSVoiceRoleModel& v : voices) {
        // Each voice is copied into a model of its own, so the selection flags belong to this
        // list. Order is kept, which lets an index found in `voices` be used on dataSourceArray_.
        auto m = std::make_shared<ZVTTSVoiceRoleModel>(v);
        m->isSelected = false;
        list.push_back(std::move(m));
    }
    dataSourceArray_ = std::move(list);
    // Only a negative index is replaced by the default voice, so an earlier choice keeps its
    // position through a rebuild, even for another language code. With no default the first voice
    // is taken; on an empty list that 0 is out of range, and markInUse and report both do nothing.
    if (voiceRoleIndex_ < 0) {
        voiceRoleIndex_ = ZVTTSManager::defaultVoiceIndex(voices, selectedLanguageCode_);
    }
    if (voiceRoleIndex_ < 0) {
        voiceRoleIndex_ = 0;
    }
    // The voice in use shows as such on its card after every build, not only after a choice.
    markInUse();
    report();
}

void ZVTTSVoiceRoleViewController::report() {
    if (voiceRoleIndex_ >= 0 && voiceRoleIndex_ < int(dataSourceArray_.size()) && delegate_) {
        delegate_->voiceRoleViewControl(this, dataSourceArray_[size_t(voiceRoleIndex_)]);
    }
}

// isHidden reads the card's own flag, so cards in use still count while the window is closed, when
// isVisible would be false for them.
std::vector<ZVTTSVoiceRoleItem*> ZVTTSVoiceRoleViewController::visibleItems() const {
    std::vector<ZVTTSVoiceRoleItem*> out;
    for (ZVTTSVoiceRoleItem* item : items_) {
        if (!item->isHidden()) {
            out.push_back(item);
        }
    }
    return out;
}

void ZVTTSVoiceRoleViewController::reloadData() {
    fillPickerCards(
        items_, currentPageArray_, scrollView_, collectionView_,
        [this](int n) {
            // The collection view is the parent and so owns the card; items_ holds plain pointers
            // to it.
            auto* item = new ZVTTSVoiceRoleItem(collectionView_);
            item->setObjectNames(QStringLiteral("ttsVoice"), n);
            item->setMDelegate(this);
            return item;
        },
        [](ZVTTSVoiceRoleItem* item, const ZVTTSVoiceRolePtr& model) { item->setRoleModel(model); });
}

void ZVTTSVoiceRoleViewController::pageToolViewSelectdPage(ZVTTSPageToolView*, int page) {
    setPageIndex(page);
}

void ZVTTSVoiceRoleViewController::voiceRoleItemSelectedLanuage(ZVTTSVoiceRoleItem* item,
                                                                const ZVTTSVoiceRolePtr& model) {
    // Turns the card's place on the page into a place in the whole list: on page 2 the card with
    // tag 3 gives (2 - 1) * 9 + 3 = 12. The flags are rewritten here first, because the loop below
    // copies them to the cards.
    setVoiceRoleIndex((pageIndex_ - 1) * kPageSize + item->viewTag());
    for (ZVTTSVoiceRoleItem* it : items_) {
        if (it->roleModel()) {
            it->setIsSelected(it->roleModel()->isSelected);
        }
    }
    if (delegate_ && model) {
        delegate_->voiceRoleViewControl(this, model);
    }
    // A running audition speaks to its end.
    ZVModal::stopModal(this, QDialog::Accepted);
}

// ---- window ----

ZVTTSVoiceRoleWindowController::ZVTTSVoiceRoleWindowController(QWidget* parent) : ZVModalDialog(parent) {
    setObjectName(QStringLiteral("ZVTTSVoiceRoleWindowController"));
    setWindowTitle(localizedString(QStringLiteral("TTSVoiceRoleWindow_title")));
    setFixedSize(kSize);
    viewController_ = new ZVTTSVoiceRoleViewController(this);
    viewController_->setGeometry(0, 0, kSize.width(), kSize.height());
    viewController_->setMDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(
        this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) {
            setWindowTitle(localizedString(QStringLiteral("TTSVoiceRoleWindow_title")));
        });
}

// The interface language picks the code just once, and only if none was set before. Later calls
// rebuild for the code then in place, so a change of interface language does not switch the list.
void ZVTTSVoiceRoleWindowController::initVoiceRoleDataArray() {
    if (!languageSet_) {
        languageSet_ = true;
        if (viewController_->selectedLanguageCode().isEmpty()) {
            viewController_->setSelectedLanguageCode(ZVLanguageManager::isEnglishLanguage() ? QStringLiteral("en")
                                                                                            : QStringLiteral("zh"));
        }
    }
    viewController_->initVoiceRoleDataArray();
}

void ZVTTSVoiceRoleWindowController::voiceRoleViewControl(ZVTTSVoiceRoleViewController*,
                                                          const ZVTTSVoiceRolePtr& model) {
    // The null test has to come before the dereference, as the delegate takes the model by
    // reference.
    if (delegate_ && model) {
        delegate_->voiceRoleWindowControl(this, *model);
    }
}
