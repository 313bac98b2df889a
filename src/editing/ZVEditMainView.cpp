/*
 * Runs one clip's editing session from hand-over to Cancel or OK. configure first picks the tabs
 * for the clip kind, which fills the page stack, and then hands over the clip; the order matters
 * because only pages of the current tab list receive it. The hand-over keeps the live records and
 * copies of them, hides the sibling widgets, and passes both sets to the pages. Cancel gives the
 * pages the copies to restore from, while OK lets them finish and posts both sets. Both end in
 * closeEditor, which brings the siblings back but keeps the pages for the next clip.
 */
#include "editing/ZVEditMainView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "editing/ZVEditEnum.h"
#include "engine/include/rdve.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
QColor grey(int v) {
    return QColor(v, v, v);
}

void fill(QWidget* w, const QColor& colour) {
    // Without this flag a child widget lets its parent's background show through and the palette
    // colour set below is not painted.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// A tab whose page no module has registered: it says there is nothing to set.
class ZVEmptyEditPage : public ZVEditPage {
public:
    explicit ZVEmptyEditPage(QWidget* parent) : ZVEditPage(parent) {
        label_ = new ZVLabel(this);
        label_->setTextColor(grey(153));
        label_->setFont(ZVTextMeasure::systemFont(16));
        label_->setAlignment(ZVTextFieldBase::AlignCenter);
        label_->setLocalizedKey(QStringLiteral("NoParameterLabel"));
    }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(0, height() / 2 - 20, width(), 20); }

private:
    ZVLabel* label_ = nullptr;
};
} // namespace

ZVButton* makeEditPanelButton(QWidget* parent, const QString& titleKey, bool primary) {
    auto* b = new ZVButton(parent);
    b->setTitleKey(titleKey);
    b->setFont(ZVTextMeasure::systemFont(14));
    b->setAlignment(2);
    b->setNormalColor(Qt::white);
    b->setHoverColor(Qt::white);
    b->setHighlightColor(Qt::white);
    b->setCornerNormalRadius(2);
    b->setCornerHoverRadius(2);
    b->setCornerHighlightRadius(2);
    b->setCornerSelectedRadius(2);
    // The primary look differs only while the button is idle: hover and press use the same blues
    // for both kinds.
    b->setBackgroundNormalColor(primary ? QColor(38, 135, 255) : grey(68));
    b->setBackgroundHoverColor(QColor(15, 127, 255));
    b->setBackgroundHighlightColor(QColor(0, 114, 255));
    b->setHasBorder(false); // no bezel; also applies the normal look
    return b;
}

ZVEditMainView::ZVEditMainView(QWidget* parent) : ZVEditPanel(parent) {
    setObjectName(QStringLiteral("ZVEditMainView"));
    fill(this, grey(25));

    noParameterLabel_ = new ZVLabel(this);
    noParameterLabel_->setObjectName(QStringLiteral("NoParameterLabel"));
    noParameterLabel_->setTextColor(grey(153));
    noParameterLabel_->setFont(ZVTextMeasure::systemFont(16));
    noParameterLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    noParameterLabel_->setLocalizedKey(QStringLiteral("NoParameterLabel"));
    noParameterLabel_->hide();

    segmentView_ = new ZVEditSegmentView(this);
    segmentView_->setObjectName(QStringLiteral("EditSegmentView"));
    segmentView_->setMDelegate(this);
    tabView_ = new QStackedWidget(this);
    tabView_->setObjectName(QStringLiteral("EditTabView"));
    fill(tabView_, grey(25));

    resetButton_ = makeEditPanelButton(this, QStringLiteral("ResetBtn"), false);
    resetButton_->setObjectName(QStringLiteral("EditResetButton"));
    cancelButton_ = makeEditPanelButton(this, QStringLiteral("CancelBtn"), false);
    cancelButton_->setObjectName(QStringLiteral("EditCancelButton"));
    doneButton_ = makeEditPanelButton(this, QStringLiteral("OkBtn"), true);
    doneButton_->setObjectName(QStringLiteral("EditDoneButton"));
    connect(resetButton_, &QAbstractButton::clicked, this, [this] { resetButtonAction(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    layoutEditor();
}

ZVEditMainView::~ZVEditMainView() {
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void ZVEditMainView::configure(quint64 type, const QVariantMap& userInfo) {
    auto* cell = userInfo.value(K::materialView).value<ZVTrackMaterialView*>();
    if (type == EditViewShowTypeText) {
        ZVTrackMaterialModelPtr model = userInfo.value(K::materialModel).value<ZVTrackMaterialModelPtr>();
        // A text request may come without a model or without a cell: the cell supplies a missing
        // model, and a missing cell is passed on as null. Only when neither gives a model is the
        // request dropped.
        if (!model && cell) {
            model = cell->materialModel();
        }
        if (!model) {
            return;
        }
        setMaterialType(MaterialTypeText);
        configText(model, cell);
        return;
    }
    if (!cell || !cell->materialModel()) {
        return;
    }
    setMaterialType(cell->materialModel()->materialType());
    // A selected transition overrides the clip's own kind. It has no tab list, so the second call
    // empties editTypeArray_ and shows the "no parameters" label; the hand-over below still stores
    // the clip, but no tab page receives it.
    if (cell->transitionSelected()) {
        setMaterialType(MaterialTypeTransition);
    }
    setMaterialModel(cell->materialModel(), cell);
}

// ---- Tabs ----

void ZVEditMainView::setMaterialType(quint64 materialType) {
    materialType_ = materialType;
    if (materialType == MaterialTypeText) {
        setupTextView();
        return;
    }
    textMode_ = false;
    editTypeArray_ = ZVEditEnum::tabListForMaterialType(materialType);
    // Back to the first tab, in step with the segment tag and stack index that setupEditView sets
    // to 0.
    currentIndex_ = 0;
    setupEditView(editTypeArray_);
}

void ZVEditMainView::setParameterViewsHidden(bool hidden) {
    // The label is the counterpart of the parameter views and shows exactly when they are hidden.
    // Cancel and OK are left alone, so an editor without tabs can still be closed.
    noParameterLabel_->setVisible(hidden);
    segmentView_->setHidden(hidden);
    tabView_->setHidden(hidden);
    resetButton_->setHidden(hidden);
    if (textPage_) {
        textPage_->setHidden(hidden);
    }
}

void ZVEditMainView::setupEditView(const QList<quint64>& tabs) {
    // Text mode hides this button, and the editor is reused, so it has to be shown again for the
    // next clip.
    cancelButton_->show();
    if (tabs.isEmpty()) {
        setParameterViewsHidden(true);
        layoutEditor();
        return;
    }
    setParameterViewsHidden(false);
    segmentView_->setHidden(tabs.size() == 1);
    // setParameterViewsHidden(false) has just unhidden the text page too, and it would cover the
    // tabs.
    if (textPage_) {
        textPage_->hide();
    }
    segmentView_->setCurrentTag(0);
    segmentView_->setTitleTypeArray(tabs);
    // removeWidget only takes a page out of the stack and does not delete it; pages_ still finds
    // it for a later clip.
    while (tabView_->count() > 0) {
        tabView_->removeWidget(tabView_->widget(0));
    }
    for (quint64 tab : tabs) {
        ZVEditPage* page = pageForTab(tab);
        if (!page) {
            continue;
        }
        tabView_->addWidget(page);
        // A page may be left over from an earlier clip, so it is configured at every setup. It
        // gets the tab number rather than the page key, as one key may serve several tabs.
        page->configData(tab, materialType_);
    }
    tabView_->setCurrentIndex(0);
    layoutEditor();
}

void ZVEditMainView::setupTextView() {
    // A text clip has no tabs of its own: the pages of an earlier clip must not receive it.
    textMode_ = true;
    // With the list empty, currentPages() returns nothing and Reset finds no tab to act on.
    editTypeArray_.clear();
    currentIndex_ = 0;
    while (tabView_->count() > 0) {
        tabView_->removeWidget(tabView_->widget(0));
    }
    if (!textPage_) {
        if (const ZVEditPageRegistry::Factory make = ZVEditPageRegistry::factory(ZVEditPageRegistry::kTextPage)) {
            textPage_ = make(this);
        }
    }
    segmentView_->hide();
    tabView_->hide();
    resetButton_->hide();
    cancelButton_->hide();
    if (textPage_) {
        // Changing the parent hides a widget, so show() has to come after this. stackUnder needs a
        // sibling, so it also relies on the parent being set first.
        textPage_->setParent(this);
        // layoutEditor gives the text page the whole editor area; it must lie below the OK button
        // or it would cover it.
        textPage_->stackUnder(doneButton_);
        textPage_->show();
        noParameterLabel_->hide();
    } else {
        noParameterLabel_->show();
    }
    layoutEditor();
}

ZVEditPage* ZVEditMainView::existingPageForTab(quint64 tabType) const {
    // Gives null for a page not made yet and never creates one, so callers must check.
    return pages_.value(ZVEditPageRegistry::pageKeyForTab(tabType));
}

ZVEditPage* ZVEditMainView::pageForTab(quint64 tabType) {
    if (tabType == EditTabItemTypeSticker || tabType > EditTabItemTypeAudio) {
        return nullptr;
    }
    const quint64 key = ZVEditPageRegistry::pageKeyForTab(tabType);
    if (ZVEditPage* page = pages_.value(key)) {
        return page;
    }
    const ZVEditPageRegistry::Factory make = ZVEditPageRegistry::factory(key);
    ZVEditPage* page = make ? make(tabView_) : nullptr;
    if (!page) {
        // The placeholder is stored under the key like a real page, so a factory registered after
        // this point is not used for that key.
        page = new ZVEmptyEditPage(tabView_);
    }
    page->setObjectName(ZVEditEnum::identifierFromTabItemType(key));
    pages_.insert(key, page);
    return page;
}

QList<ZVEditPage*> ZVEditMainView::currentPages() const {
    QList<ZVEditPage*> out;
    for (quint64 tab : editTypeArray_) {
        ZVEditPage* page = existingPageForTab(tab);
        // Tabs with the same page key share one page. Leaving out repeats means each page is
        // handed the clip, cancelled or finished once, in tab order.
        if (page && !out.contains(page)) {
            out.append(page);
        }
    }
    return out;
}

void ZVEditMainView::editSegmentView(ZVEditSegmentView*, qint64 index) {
    // Both indexes change together because Reset finds its page through currentIndex_, not through
    // the stack.
    if (index >= 0 && index < tabView_->count()) {
        currentIndex_ = index;
        tabView_->setCurrentIndex(int(index));
    }
}

// ---- Hand-over ----

void ZVEditMainView::handOver(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) {
    hiddenOtherSubView();
    materialModel_ = model;
    cell_ = cell;
    media_ = model->media();
    audio_ = model->audio();
    // The copies keep the clip's mute and split-off state: Cancel and undo put back this very clip.
    originMedia_ = media_ ? media_->copyKeepingSound() : nullptr;
    // The copy is explicitly given the live record's engine handle, so both records carry the same
    // one. A clip without media leaves both pointers null; audio below works the same way.
    if (originMedia_ && media_) {
        originMedia_->setHMedia(media_->hMedia());
    }
    originAudio_ = audio_ ? audio_->copy() : nullptr;
    if (originAudio_ && audio_) {
        originAudio_->setHAudio(audio_->hAudio());
    }
    for (ZVEditPage* page : currentPages()) {
        page->setMaterialModel(model, cell);
        page->setMedia(media_, originMedia_);
        page->setAudio(audio_, originAudio_);
    }
}

void ZVEditMainView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) {
    // handOver reads the model without a check, so null has to stop here.
    if (model) {
        handOver(model, cell);
    }
}

void ZVEditMainView::configText(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) {
    if (!model) {
        return;
    }
    handOver(model, cell);
    // The text page is kept outside pages_ and the tab list, so handOver does not reach it and it
    // gets the clip here. It exists only once setMaterialType has run for a text clip.
    if (textPage_) {
        textPage_->setMaterialModel(model, cell);
        textPage_->setMedia(media_, originMedia_);
    }
}

// ---- Buttons ----

void ZVEditMainView::resetButtonAction() {
    // Also covers text clips and kinds without tabs: the list is then empty, and index 0 is
    // already out of range.
    if (currentIndex_ < 0 || currentIndex_ >= editTypeArray_.size()) {
        return;
    }
    if (ZVEditPage* page = existingPageForTab(editTypeArray_[int(currentIndex_)])) {
        page->resetParameters();
    }
    ZVEditPageRegistry::refreshPreviewSoon(this);
}

void ZVEditMainView::closeEditor() {
    // The same buttons appear again for the next clip, so they must not keep a hover or pressed
    // look.
    resetButton_->setButtonState(ButtonStateNormal);
    cancelButton_->setButtonState(ButtonStateNormal);
    doneButton_->setButtonState(ButtonStateNormal);
    showOtherSubView();
    hide();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
}

void ZVEditMainView::cancelButtonAction() {
    // Without a clip there is nothing to restore, so the editor closes and no cancel notification
    // is posted.
    if (!materialModel_) {
        closeEditor();
        return;
    }
    for (ZVEditPage* page : currentPages()) {
        page->cancelParameters(materialModel_, originMedia_, originAudio_);
    }
    if (textPage_) {
        textPage_->cancelParameters(materialModel_, originMedia_, originAudio_); // the text boxes
    }
    ZVEditPageRegistry::refreshPreviewSoon(this);
    closeEditor();
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoCancelNotification);
}

void ZVEditMainView::doneButtonAction() {
    if (ZVEditPage* page = existingPageForTab(EditTabItemTypeVideo)) {
        page->doneParameters();
    }
    for (ZVEditPage* page : currentPages()) {
        // The page of the video tab was finished above; skipping it keeps doneParameters from
        // running twice on it.
        if (page != existingPageForTab(EditTabItemTypeVideo)) {
            page->doneParameters();
        }
    }
    // This has to be read before closeEditor, which sets the show type to none.
    if (textPage_ && ZVEditViewManager::sharedManager().editViewShowType() == EditViewShowTypeText) {
        textPage_->doneParameters();
        const QString text = textPage_->doneText();
        if (!text.isEmpty()) {
            // The notification carries the address of a local string, which is gone after this
            // block; an observer that needs the text later must copy it.
            zv::NotificationCenter::defaultCenter().postNotification(N::EditButtonOptionDoneNotification, &text);
        }
    }
    // Compares the state now with the one at the hand-over: a clip reversed and then turned back
    // posts nothing, while one that ends up different asks for its pictures to be redrawn.
    if (media_ && originMedia_ && media_->isReverse() != originMedia_->isReverse()) {
        zv::NotificationCenter::defaultCenter().postNotification(
            N::EditVideoRedrawPicturesNotification, nullptr,
            {{K::media, QVariant::fromValue(media_)},
             {K::indexValue, materialModel_ ? materialModel_->indexValue() : qint64(0)}});
    }
    closeEditor();
    // closeEditor leaves the records in place, so they can still be packed here. Either pair may
    // hold null pointers when the clip has no media or no audio.
    QVariantMap info;
    info.insert(K::trackMedia, QVariant::fromValue(media_));
    info.insert(K::originMedia, QVariant::fromValue(originMedia_));
    info.insert(K::changedAudio, QVariant::fromValue(audio_));
    info.insert(K::originAudio, QVariant::fromValue(originAudio_));
    zv::NotificationCenter::defaultCenter().postNotification(N::EditVideoDoneNotification, nullptr, info);
}

void ZVEditMainView::removeEditView() {
    // The model stays set after closing, so it is the hidden check that keeps a second call from
    // posting the same edit again.
    if (isHidden() || !parentWidget() || !materialModel_) {
        return;
    }
    doneButtonAction();
}

// ---- Siblings, layout ----

void ZVEditMainView::hiddenOtherSubView() {
    QWidget* parent = parentWidget();
    if (!parent) {
        return;
    }
    // A new hand-over while the editor is open adds only siblings shown since; those hidden
    // earlier are skipped here and stay in the list.
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only what was on screen is hidden, so closing shows exactly that again.
        if (w && w != this && !qobject_cast<ZVEditMainView*>(w) && !w->isHidden()) {
            w->hide();
            hiddenSiblings_.append(w);
        }
    }
}

void ZVEditMainView::showOtherSubView() {
    for (const QPointer<QWidget>& w : std::as_const(hiddenSiblings_)) {
        // The pointer turns null if the sibling was destroyed while the editor was open.
        if (w) {
            w->show();
        }
    }
    hiddenSiblings_.clear();
}

void ZVEditMainView::layoutEditor() {
    const int W = width(), H = height();
    segmentView_->setGeometry(15, 20, W - 30, 32);
    // Both cases end 75 above the bottom edge. At a height of 600, several tabs give 62 + 463 =
    // 525 and a single tab, without the segment bar, gives 20 + 505 = 525; the buttons start at
    // 545.
    if (editTypeArray_.size() > 1) {
        tabView_->setGeometry(15, 62, W - 30, H - 137);
    } else {
        tabView_->setGeometry(15, 20, W - 30, H - 95);
    }
    resetButton_->setGeometry(15, H - 55, 100, 35);
    cancelButton_->setGeometry(W - 225, H - 55, 100, 35);
    doneButton_->setGeometry(W - 115, H - 55, 100, 35);
    noParameterLabel_->setGeometry(W / 2 - 80, H / 2 - 10 - 10, 160, 20);
    if (textPage_) {
        textPage_->setGeometry(0, 0, W, H);
    }
}

void ZVEditMainView::resizeEvent(QResizeEvent* event) {
    ZVEditPanel::resizeEvent(event);
    layoutEditor();
}

void ZVEditMainView::mousePressEvent(QMouseEvent* event) {
    // A click on the editor's own background stays here.
    event->accept();
}

void ZVEditMainView::paintEvent(QPaintEvent* event) {
    ZVEditPanel::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(grey(55), 2));
    // The pen is 2 wide and centred on the line, so moving the line in by 1 keeps the whole stroke
    // inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
