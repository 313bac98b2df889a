/*
 * Lets the user pick background music for text to speech, from a paged grid of catalogue cards or
 * from a list of local files laid over the same area. The catalogue reply becomes one list per
 * category; choosing a category builds the current list, paging cuts a page from it, and the cards
 * are filled from that page. Cards report clicks to the view controller, which changes flags on
 * the shared models and refills the grid, so what a card shows follows its model. A choice travels
 * from card or local list through the view controller and the window to the window's delegate, and
 * then usually closes the dialog. Showing the window requests the catalogue and rebuilds the grid;
 * hiding it stops playback and queues saving the local list.
 */
#include "speech/ZVTTSMusicPicker.h"

#include "data/ZVDeviceInfo.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVLabel.h"
#include "library/NetManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "speech/ZVSpeechViews.h"
#include "speech/ZVTTSMusicPlayer.h"

#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace N = zv::Notification;

namespace {
const QString kAuditionStart = QStringLiteral("TTSMusicItem_audition_start");
const QString kAuditionStop = QStringLiteral("TTSMusicItem_audition_stop");
} // namespace

// ---- card ----

ZVTTSMusicCollectionItem::ZVTTSMusicCollectionItem(QWidget* parent) : ZVTTSPickerCard(parent) {
    setKeys(QStringLiteral("TTSMusicItem_apply"), QStringLiteral("TTSMusicItem_in_use"), kAuditionStart);
    auditionButton()->setAction([this](ZVGraphicButton*) {
        if (!delegate_ || !musicModel_) {
            return;
        }
        // One button both starts and stops. The card leaves the flag alone: the delegate updates
        // the models and refills the cards, which brings the button's title in line.
        if (musicModel_->isAudition) {
            delegate_->musicCollectionItemStopMusic(this, musicModel_);
        } else {
            delegate_->musicCollectionItemAuditionMusic(this, musicModel_);
        }
    });
    applyButton()->setAction([this](ZVGraphicButton*) {
        if (delegate_ && musicModel_) {
            delegate_->musicCollectionItemSelectedMusic(this, musicModel_);
        }
    });
}

void ZVTTSMusicCollectionItem::setMusicModel(const ZVTTSMusicPtr& model) {
    musicModel_ = model;
    // A null model leaves the old icon and texts in place, but both buttons do nothing, since
    // their actions test musicModel_ first.
    if (!model) {
        return;
    }
    setIcon(model->iconString.isEmpty() ? QStringLiteral("tts_music_default") : model->iconString);
    titleLabel()->setStringValue(model->name);
    setToolTip(model->name);
    // An entry without a url, such as the no-music item, has nothing to play.
    auditionButton()->setVisible(!model->url.isEmpty());
    auditionButton()->setTitleKey(model->isAudition ? kAuditionStop : kAuditionStart);
    setIsSelected(model->isSelected);
}

// ---- content ----

ZVTTSMusicViewController::ZVTTSMusicViewController(QWidget* parent, const QString& localListPath) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(27, 27, 27));
    setPalette(pal);
    titleLabel_ = makePickerTitle(this, QStringLiteral("TTSMusicWindow_title"));

    localUploadButton_ = new ZVGraphicButton(this);
    localUploadButton_->setObjectName(QStringLiteral("ttsLocalMusicButton"));
    localUploadButton_->setTitleFontSize(14);
    localUploadButton_->setNormalColor(QColor(153, 153, 153));
    localUploadButton_->setHoverColor(QColor(153, 153, 153));
    localUploadButton_->setHighlightColor(QColor(153, 153, 153));
    localUploadButton_->setSelectedColor(QColor(40, 135, 255));
    localUploadButton_->setGraphicAlignment(1);
    localUploadButton_->setTitleKey(QStringLiteral("TTSMusicWindow_local_music"));
    localUploadButton_->setAction([this](ZVGraphicButton*) { localUploadButtonAction(); });
    spaceView_ = new ZVSpeechRoundView(QColor(153, 153, 153), 0, this);
    toolView_ = new ZVTTSSampleToolView(this);
    toolView_->setObjectName(QStringLiteral("ttsMusicCategoryBar"));
    toolView_->setMDelegate(this);

    localMuiscView_ = new ZVTTSMusicLocalView(this, localListPath);
    localMuiscView_->setObjectName(QStringLiteral("ttsLocalMusicView"));
    localMuiscView_->setMDelegate(this);
    localMuiscView_->hide();
    defaultMusicView_ = new QWidget(this);
    defaultMusicView_->setObjectName(QStringLiteral("ttsMusicGridArea"));
    scrollView_ = makePickerScrollArea(defaultMusicView_, &collectionView_, QStringLiteral("ttsMusicCollection"));
    pageToolView_ = new ZVTTSPageToolView(defaultMusicView_);
    pageToolView_->setObjectName(QStringLiteral("ttsMusicPageBar"));
    pageToolView_->setTotalPage(1);
    pageToolView_->setMDelegate(this);
    messageLabel_ = makeSpeechLabel(defaultMusicView_, {}, 14, Qt::AlignCenter, QColor(153, 153, 153));
    messageLabel_->setObjectName(QStringLiteral("ttsMusicMessage"));
    messageLabel_->setMaximumNumberOfLines(3);
    messageLabel_->hide();

    player_ = new ZVTTSMusicPlayer(this);
    player_->setEndHandler([this](bool) { playerHandleNotification(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Has to come after all the child views exist: it runs through setPageIndex and reloadData,
    // which use the category bar, page bar, scroll area and message label.
    setToolIndex(0);
}

// The observer's callback captures a bare this, so it must be gone before the object is.
ZVTTSMusicViewController::~ZVTTSMusicViewController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVTTSMusicViewController::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 0, w, 35);
    localUploadButton_->setGeometry(12, 45, 84, 30);
    // right() is x + width - 1, hence the + 1. The button ends at 95, so the divider stands at 116
    // and the category bar starts at 137; the bar is then 2 * 137 = 274 narrower than the window,
    // keeping it centred.
    spaceView_->setGeometry(localUploadButton_->geometry().right() + 1 + 20, 45 + 8, 1, 14);
    const int toolX = spaceView_->geometry().right() + 1 + 20;
    toolView_->setGeometry(toolX, 45, std::max(0, w - 2 * toolX), 30);
    toolView_->setDataSource(toolView_->dataSource());
    toolView_->setSelectedIndex(toolView_->selectedIndex());
    const QRect area(0, 75, w, std::max(0, h - 75));
    localMuiscView_->setGeometry(area);
    defaultMusicView_->setGeometry(area);
    // The 47 pixels kept free are the 35 of the page bar and 12 below it. With h = 600 the area is
    // 525 high, the grid 478, and the bar runs from 478 to 513.
    scrollView_->setGeometry(0, 0, area.width(), std::max(0, area.height() - 47));
    pageToolView_->setGeometry(0, area.height() - 47, area.width(), 35);
    // Starts a card's height plus 32 down, leaving room above it for the no-music card, which is
    // the only entry while no catalogue has loaded.
    messageLabel_->setGeometry(24, 12 + ZVTTSPickerCard::kSize.height() + 20, area.width() - 48, 66);
    reloadData();
}

void ZVTTSMusicViewController::requestCatalogue() {
    if (requested_ || catalogueLoaded_) {
        return; // asked once per picker
    }
    // Set before the call, so showing the window again while a reply is pending sends nothing. It
    // stays set after a failure too, so the error message remains until a catalogue is loaded.
    requested_ = true;
    QPointer<ZVTTSMusicViewController> self(this);
    const QVariantMap parameters{{QStringLiteral("client"), QStringLiteral("mac")},
                                 {QStringLiteral("source"), QStringLiteral("385")},
                                 {QStringLiteral("soft_version"), DeviceInfo::getAppVersion()},
                                 {QStringLiteral("device_id"), MainAPI::deviceId()}};
    MainAPI::ttsBackgroundMusic(
        parameters,
        [self](const zv::json::Json& reply) {
            // The reply can arrive after the picker is gone; the QPointer is then null and the
            // reply is dropped.
            if (self) {
                const zv::json::Json* data = zv::json::getObject(reply, "data");
                // A reply without a "data" object still counts as loaded: the grid then holds just
                // the no-music item and no error is shown.
                self->loadCatalogue(data ? *data : zv::json::Json());
            }
        },
        [self](qint64, const QString& message) {
            if (self) {
                self->catalogueError_ = message.isEmpty() ? QStringLiteral("?") : message;
                self->reloadData();
            }
        });
}

QString ZVTTSMusicViewController::catalogueMessage() const {
    return catalogueLoaded_ || catalogueError_.isEmpty()
               ? QString()
               : localizedString(QStringLiteral("TTSMusicWindow_catalogue_failed")).arg(catalogueError_);
}

// Replaces the whole catalogue and returns to the first category. Titles and lists grow together,
// with "all" put in front of the titles, so title i belongs to allDataSourceArray_[i - 1].
void ZVTTSMusicViewController::loadCatalogue(const zv::json::Json& data) {
    catalogueLoaded_ = true;
    catalogueError_.clear();
    allDataSourceArray_.clear();
    toolTitleArray_ = {localizedString(QStringLiteral("TTSMusicWindow_all"))};
    if (data.is_object()) {
        std::vector<std::string> keys;
        for (auto it = data.begin(); it != data.end(); ++it) {
            keys.push_back(it.key());
        }
        // Plain string order: "10" before "2", as the catalogue has always been shown.
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            const zv::json::Json& category = data[key];
            ZVTTSMusicListModel list;
            list.index = QString::fromStdString(key).toInt();
            list.name = zv::json::getString(category, "name");
            if (const zv::json::Json* items = zv::json::getArray(category, "list")) {
                for (const zv::json::Json& item : *items) {
                    // Entries that are not objects are skipped; a category left with no entries
                    // still gets its title, which keeps titles and lists in step.
                    if (item.is_object()) {
                        list.list.push_back(
                            std::make_shared<ZVTTSMusicModel>(ZVTTSMusicModel::jsonMapper().fromJson(item)));
                    }
                }
            }
            toolTitleArray_ << list.name;
            allDataSourceArray_.push_back(std::move(list));
        }
    }
    toolView_->setDataSource(toolTitleArray_);
    setToolIndex(0);
}

// Copies the pointers, not the models: flags set through the result show up in the current list
// and on the cards.
std::vector<ZVTTSMusicPtr> ZVTTSMusicViewController::allServerItems() const {
    std::vector<ZVTTSMusicPtr> out;
    for (const ZVTTSMusicListModel& list : allDataSourceArray_) {
        out.insert(out.end(), list.list.begin(), list.list.end());
    }
    return out;
}

void ZVTTSMusicViewController::setToolIndex(int index) {
    toolIndex_ = index;
    // The upper bound is inclusive because index 0 is "all". With three categories, 3 is valid and
    // reads allDataSourceArray_[2].
    if (index < 0 || index > int(allDataSourceArray_.size())) {
        return;
    }
    currentDataArray_.clear();
    // The no-music item, made anew for each showing; it is the choice at page 1, index 0.
    auto none = std::make_shared<ZVTTSMusicModel>();
    none->name = localizedString(QStringLiteral("TTSMainWindow_music_nonuse"));
    none->iconString = QStringLiteral("tts_music_none");
    none->isSelected = selectedPage_ == 1 && selectedIndex_ == 0;
    currentDataArray_.push_back(none);
    if (index == 0) {
        const std::vector<ZVTTSMusicPtr> all = allServerItems();
        currentDataArray_.insert(currentDataArray_.end(), all.begin(), all.end());
    } else {
        const auto& list = allDataSourceArray_[size_t(index - 1)].list;
        currentDataArray_.insert(currentDataArray_.end(), list.begin(), list.end());
    }
    toolView_->setSelectedIndex(index);
    setPageIndex(1);
}

// Pages count from 1. pageIndex_ is also what tells the no-music item from the first card of a
// later page when a card is chosen.
void ZVTTSMusicViewController::setPageIndex(int page) {
    pageIndex_ = page;
    if (pagePickerList(page, currentDataArray_, &currentPageArray_, pageToolView_)) {
        reloadData();
    }
}

std::vector<ZVTTSMusicCollectionItem*> ZVTTSMusicViewController::visibleItems() const {
    std::vector<ZVTTSMusicCollectionItem*> out;
    for (ZVTTSMusicCollectionItem* item : items_) {
        // isHidden() looks at the card's own state, unlike isVisible(), so the cards still count
        // while the local list has the grid area hidden.
        if (!item->isHidden()) {
            out.push_back(item);
        }
    }
    return out;
}

// Cards take their state from the models as they are filled, so flags have to be changed before
// this is called.
void ZVTTSMusicViewController::reloadData() {
    fillPickerCards(
        items_, currentPageArray_, scrollView_, collectionView_,
        [this](int n) {
            auto* item = new ZVTTSMusicCollectionItem(collectionView_);
            item->setObjectNames(QStringLiteral("ttsMusic"), n);
            item->setMDelegate(this);
            return item;
        },
        [](ZVTTSMusicCollectionItem* item, const ZVTTSMusicPtr& model) { item->setMusicModel(model); });
    const QString message = catalogueMessage();
    messageLabel_->setStringValue(message);
    messageLabel_->setVisible(!message.isEmpty());
    messageLabel_->raise();
}

void ZVTTSMusicViewController::playerHandleNotification() {
    for (const ZVTTSMusicPtr& m : allServerItems()) {
        m->isAudition = false;
    }
    reloadData();
}

void ZVTTSMusicViewController::musicCollectionItemAuditionMusic(ZVTTSMusicCollectionItem*, const ZVTTSMusicPtr& model) {
    // One audition at a time: the new one replaces whatever plays.
    player_->play(model->url, 1.0);
    if (!model->url.isEmpty()) {
        // Marked after play(), because the end handler clears every catalogue item's audition flag
        // and would wipe the new mark if it ran later. Comparing pointers marks a single item even
        // if two share a url.
        for (const ZVTTSMusicPtr& m : allServerItems()) {
            m->isAudition = m == model;
        }
    }
    reloadData();
}

void ZVTTSMusicViewController::musicCollectionItemStopMusic(ZVTTSMusicCollectionItem*, const ZVTTSMusicPtr& model) {
    player_->stop();
    if (!model->url.isEmpty()) {
        playerHandleNotification();
    }
}

void ZVTTSMusicViewController::musicCollectionItemSelectedMusic(ZVTTSMusicCollectionItem* item,
                                                                const ZVTTSMusicPtr& model) {
    localMuiscView_->clearSelectedState();
    // Tag 0 means the no-music item on page 1 only; on page 2 it is an ordinary piece, so the page
    // is tested as well.
    const int tag = item->viewTag();
    const ZVTTSMusicPtr none = currentDataArray_.empty() ? nullptr : currentDataArray_.front();
    if (none) {
        none->isSelected = pageIndex_ == 1 && tag == 0;
    }
    // The no-music item is not in the catalogue, so choosing it matches nothing here and clears
    // every mark.
    for (const ZVTTSMusicPtr& m : allServerItems()) {
        m->isSelected = m == model;
        m->isAudition = false;
    }
    // Kept for the no-music item, which is rebuilt by setToolIndex and would lose its mark.
    // Catalogue items carry their own isSelected across category changes.
    selectedPage_ = pageIndex_;
    selectedIndex_ = tag;
    reloadData();
    hand(model, true);
}

void ZVTTSMusicViewController::musicLocalViewSelectedMusic(ZVTTSMusicLocalView*, const ZVTTSMusicPtr& model) {
    // No page has number 0, so the no-music item stays unmarked when setToolIndex makes it again.
    selectedPage_ = 0;
    if (!currentDataArray_.empty()) {
        currentDataArray_.front()->isSelected = false;
    }
    for (const ZVTTSMusicPtr& m : allServerItems()) {
        m->isSelected = false;
    }
    reloadData();
    hand(model, true);
}

// With the chosen local file deleted, the choice falls back to no music. The delegate is told, but
// the dialog stays open so the user can go on working in the list.
void ZVTTSMusicViewController::musicLocalCellDeleteSelected(ZVTTSMusicLocalView*) {
    selectedPage_ = 1;
    selectedIndex_ = 0;
    if (!currentDataArray_.empty()) {
        currentDataArray_.front()->isSelected = true;
        reloadData();
        hand(currentDataArray_.front(), false);
    }
}

void ZVTTSMusicViewController::hand(const ZVTTSMusicPtr& model, bool close) {
    QPointer<ZVTTSMusicViewController> self(this);
    if (delegate_) {
        delegate_->musicViewControlSelectedMusic(this, model);
    }
    // The delegate may destroy this controller while handling the choice, so self is tested before
    // this is used again.
    if (self && close) {
        ZVModal::stopModal(this, QDialog::Accepted);
    }
}

void ZVTTSMusicViewController::localUploadButtonAction() {
    if (localUploadButton_->buttonState() == ButtonStateSelected) {
        return;
    }
    localUploadButton_->setButtonState(ButtonStateSelected);
    localMuiscView_->show();
    localMuiscView_->raise();
    // The local list belongs to no category, so the bar shows none as current until one is
    // clicked.
    toolView_->setHiddenHighlight(true);
    defaultMusicView_->hide();
}

void ZVTTSMusicViewController::sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) {
    localUploadButton_->setButtonState(ButtonStateNormal);
    localMuiscView_->hide();
    toolView_->setHiddenHighlight(false);
    defaultMusicView_->show();
    // Rebuilds the list even for the category shown before, so coming back from the local files
    // starts at page 1.
    setToolIndex(index);
}

void ZVTTSMusicViewController::pageToolViewSelectdPage(ZVTTSPageToolView*, int page) {
    setPageIndex(page);
}

// Also serves a language change: it renews the "all" title and, through setToolIndex, the no-music
// item's name, and goes back to page 1. Category names stay as the catalogue gave them.
void ZVTTSMusicViewController::viewDidAppear() {
    if (!toolTitleArray_.isEmpty()) {
        toolTitleArray_[0] = localizedString(QStringLiteral("TTSMusicWindow_all"));
        toolView_->setDataSource(toolTitleArray_);
    }
    setToolIndex(toolIndex_);
    reloadData();
}

void ZVTTSMusicViewController::viewDidDisappear() {
    player_->stop();
    // The cards are not refilled here; they pick up the cleared flags when viewDidAppear next
    // reloads the grid.
    for (const ZVTTSMusicPtr& m : allServerItems()) {
        m->isAudition = false;
    }
    localMuiscView_->resetDataSourceToJson();
}

void ZVTTSMusicViewController::ChangeLoanguage() {
    viewDidAppear();
}

// ---- window ----

ZVTTSMusicWindowController::ZVTTSMusicWindowController(QWidget* parent, const QString& localListPath)
    : ZVModalDialog(parent) {
    setObjectName(QStringLiteral("ZVTTSMusicWindowController"));
    setWindowTitle(localizedString(QStringLiteral("TTSMusicWindow_title")));
    setFixedSize(kSize);
    viewController_ = new ZVTTSMusicViewController(this, localListPath);
    viewController_->setGeometry(0, 0, kSize.width(), kSize.height());
    viewController_->setMDelegate(this);
    zv::NotificationCenter::defaultCenter().addObserver(
        this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) {
            setWindowTitle(localizedString(QStringLiteral("TTSMusicWindow_title")));
        });
}

void ZVTTSMusicWindowController::showEvent(QShowEvent* event) {
    ZVModalDialog::showEvent(event);
    // Asked when the window first shows; the reply fills the grid when it comes.
    viewController_->requestCatalogue();
    viewController_->viewDidAppear();
}

void ZVTTSMusicWindowController::hideEvent(QHideEvent* event) {
    viewController_->viewDidDisappear();
    ZVModalDialog::hideEvent(event);
}

void ZVTTSMusicWindowController::musicViewControlSelectedMusic(ZVTTSMusicViewController*, const ZVTTSMusicPtr& model) {
    if (delegate_) {
        delegate_->musicWindowControlSelectedMusic(this, model);
    }
}
