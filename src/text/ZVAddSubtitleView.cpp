/*
 * Subtitle clips are edited here through two tabs, a list and a style page, that share cells_ and
 * subtitleIndex_. Before a clip is edited, beginEditing stores its state in opened_; commitEditing
 * turns the differences into one undo record, and cancelButtonAction writes the stored states
 * back. A style change replaces or alters the selected clip's first piece, is announced, and
 * returns through textModelChanged to pushPiece, which redraws the preview. Edits made over the
 * preview arrive as notifications and are filtered by overlayPiece. configure must run the steps
 * in its order, because committing relies on the previous selection.
 */
#include "text/ZVAddSubtitleView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVModal.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextPageParts.h"
#include "timeline/ZVSubtitleEdits.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QPainter>

#include <cmath>

namespace {

QSizeF timelineFrame() {
    return VEMediaManager::shareVirualVideo().videoFrameSize();
}

} // namespace

ZVAddSubtitleView::ZVAddSubtitleView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addSubtitleView"));
    // A plain child widget paints its palette's Window colour only when it fills its own
    // background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    setPalette(pal);
    segmentView_ = new SetUpSegmentView(this);
    segmentView_->setObjectName(QStringLiteral("subtitleSegmentView"));
    segmentView_->setSetUpsegmentButtonDelegate(this);
    editView_ = new ZVSubtitleEditView(this);
    editView_->setMDelegate(this);
    resetButton_ = ZVModal::makeButton(this, QString(), ZVModal::kCancelButtonLook);
    resetButton_->setObjectName(QStringLiteral("subtitleResetButton"));
    cancelButton_ = ZVModal::makeButton(this, QString(), ZVModal::kCancelButtonLook);
    cancelButton_->setObjectName(QStringLiteral("subtitleCancelButton"));
    doneButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    doneButton_->setObjectName(QStringLiteral("subtitleDoneButton"));
    connect(resetButton_, &QAbstractButton::clicked, this, [this] { resetButtonAction(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    styleView_ = new ZVSubtitleStyleView(this);
    styleView_->setObjectName(QStringLiteral("subtitleStyleView"));
    styleView_->setMDelegate(this);
    styleView_->hide();
    auto& center = zv::NotificationCenter::defaultCenter();
    center.addObserver(
        this, zv::Notification::SubtitleChangeTextModelNotification, [this](const zv::NotificationEvent& e) {
            textModelChanged(e.userInfo.value(zv::NotificationKey::textModel).value<ZVSubtitleBaseModelPtr>());
        });
    center.addObserver(this, zv::Notification::ChangeLanguageNotification,
                       [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Registered once for the panel's life; they act only on the selected clip's own piece while the
    // panel is shown, so an edit over the preview never renames another clip.
    center.addObserver(this, zv::Notification::SubtitleChangeTextInVideoNotification,
                       [this](const zv::NotificationEvent& e) {
                           const auto piece = overlayPiece(e.userInfo);
                           if (piece) {
                               // No null check is needed: overlayPiece returns a piece only when
                               // it equals selectedTextModel, which requires a selected cell with
                               // a model.
                               selectedCell()->materialModel()->setName(piece->textContent());
                               editView_->reloadDataAtIndex(subtitleIndex_);
                           }
                       });
    center.addObserver(this, zv::Notification::SubtitleChangeFrameInVideoNotification,
                       [this](const zv::NotificationEvent& e) {
                           if (const auto piece = overlayPiece(e.userInfo)) {
                               styleView_->setTextModel(piece);
                           }
                       });
    // The buttons were created with empty titles and the tabs without text; this call fills them
    // in, so it must come after those widgets exist.
    ChangeLoanguage();
}

// Takes the piece out of the notification and returns it only if it is a text piece, the panel is
// visible and it is the very object the selected clip holds. Identity is compared, not content, so
// two captions with the same text are not confused.
std::shared_ptr<ZVSubtitleTextModel> ZVAddSubtitleView::overlayPiece(const QVariantMap& info) const {
    const auto piece = std::dynamic_pointer_cast<ZVSubtitleTextModel>(
        info.value(zv::NotificationKey::subtitleModel).value<ZVSubtitleBaseModelPtr>());
    if (!piece || !isVisible() || piece != selectedTextModel()) {
        return nullptr;
    }
    return piece;
}

ZVAddSubtitleView::~ZVAddSubtitleView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVAddSubtitleView::ChangeLoanguage() {
    // The tab index is read before the tab texts are set up again and put back afterwards, so a
    // language change leaves the user on the same tab.
    const long tab = segmentView_->currentIndex();
    segmentView_->initText({localizedString(QStringLiteral("SegmentSubtitleItemEdit")),
                            localizedString(QStringLiteral("SegmentSubtitleItemStyle"))},
                           95);
    segmentView_->setCurrentIndex(tab);
    resetButton_->setTitle(localizedString(QStringLiteral("ResetBtn")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
    doneButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
}

// At 400 by 600 the tabs start at x 105, and the pages at y 62 with a height of 600 - 62 - 56 =
// 482. The buttons sit at y 557, centred in the 56 high bar: Reset at x 20, Cancel at 208 and OK
// at 300, leaving 12 between the last two. Both pages get the same rectangle, since clickBtn shows
// one at a time.
void ZVAddSubtitleView::resizeEvent(QResizeEvent*) {
    constexpr int kBar = 56, kButtonW = 80, kButtonH = 30;
    constexpr int kTabW = 190, kTabTop = 20, kTabH = 32;
    segmentView_->setGeometry((width() - kTabW) / 2, kTabTop, kTabW, kTabH);
    const int top = kTabTop + kTabH + 10;
    editView_->setGeometry(0, top, width(), std::max(0, height() - top - kBar));
    styleView_->setGeometry(0, top, width(), std::max(0, height() - top - kBar));
    const int y = height() - kBar + (kBar - kButtonH) / 2;
    resetButton_->setGeometry(20, y, kButtonW, kButtonH);
    doneButton_->setGeometry(width() - 20 - kButtonW, y, kButtonW, kButtonH);
    cancelButton_->setGeometry(width() - 20 - 2 * kButtonW - 12, y, kButtonW, kButtonH);
}

void ZVAddSubtitleView::configure(const QVariantMap& info) {
    // Another subtitle asked for while the panel is open: the edits so far are kept.
    commitEditing();
    // Presets are fitted to a frame size: a project of another size needs them fitted again.
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArrayForFrame();
    QList<ZVTrackMaterialView*> cells;
    for (const QVariant& v : info.value(zv::NotificationKey::materialViewArray).toList()) {
        if (auto* cell = qobject_cast<ZVTrackMaterialView*>(v.value<QObject*>())) {
            cells.append(cell);
        }
    }
    // This already refreshes with the previous index. If that index lies beyond the new list, say
    // 4 in a list of 3, refresh returns early, and the next call refreshes again with the
    // requested index.
    setMaterialViewArray(cells);
    setSubtitleIndex(info.value(zv::NotificationKey::subtitleIndex).toLongLong());
    beginEditing();
}

void ZVAddSubtitleView::beginEditing() {
    ZVTrackMaterialView* cell = selectedCell();
    const ZVTrackMaterialModelPtr clip = cell ? cell->materialModel() : nullptr;
    // The first snapshot wins. Coming back to a clip already in opened_ must not store it again,
    // or Cancel would return to a half edited state.
    if (!clip || std::any_of(opened_.begin(), opened_.end(), [&](const auto& o) { return o.first == clip; })) {
        return;
    }
    opened_.emplace_back(clip, ZVSubtitleClipState::of(*clip));
}

// The state after the edits is read from each clip now, so this has to run before anything else
// changes the clips. An empty record is not registered, which avoids undo steps that do nothing.
// The closing beginEditing gives the selected clip a new starting point for the edits that follow.
void ZVAddSubtitleView::commitEditing() {
    auto record = std::make_shared<ZVUndoEditSubtitleModel>();
    for (const auto& [clip, before] : opened_) {
        record->addClip(clip, before, ZVSubtitleClipState::of(*clip));
    }
    opened_.clear();
    if (!record->isEmpty()) {
        ZVTrackContent::registerUndoWithModel(record);
    }
    beginEditing();
}

void ZVAddSubtitleView::cancelButtonAction() {
    for (const auto& [clip, before] : opened_) {
        // Clips that were merely selected are in opened_ as well, so those without a difference
        // are passed over and not rebuilt.
        if (before.sameAs(ZVSubtitleClipState::of(*clip))) {
            continue;
        }
        const qint64 index = indexOfClip(clip);
        ZVTrackMaterialView* cell = index >= 0 ? cells_[index].data() : nullptr;
        clip->setName(before.name);
        // The end of editing is posted only when the clip's origin or length really moved; a
        // changed name or style alone does not need it.
        if (clip->mediaOriginTime() != before.originTime || clip->mediaTotalTime() != before.totalTime) {
            clip->setMediaOriginTime(before.originTime);
            clip->setMediaTotalTime(before.totalTime);
            postEndEditing(index);
        }
        ZVReplaceSubtitlePieces(cell, before.pieces);
    }
    // The snapshots are dropped before the panel closes, and closing without commit registers no
    // undo step for the restored clips.
    opened_.clear();
    closePanel(false);
}

// Reset takes the same path as choosing a preset, so the caption keeps its text. The snapshots in
// opened_ stay, and Cancel can still go back past a reset.
void ZVAddSubtitleView::resetButtonAction() {
    const ZVSubtitleStylePresetModelPtr preset = ZVSubtitleStyleManager::sharedManager().defaultStyleModel();
    if (preset && preset->styleModel && preset->styleModel->style) {
        subtitleStyleView(styleView_, preset->styleModel->style);
    }
}

void ZVAddSubtitleView::doneButtonAction() {
    closePanel(true);
}

void ZVAddSubtitleView::setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells) {
    // The cells are held as QPointer, so one deleted while the panel is open reads as null instead
    // of dangling.
    cells_.clear();
    for (ZVTrackMaterialView* c : cells) {
        cells_.append(c);
    }
    refresh();
}

void ZVAddSubtitleView::setSubtitleIndex(qint64 index) {
    subtitleIndex_ = index;
    refresh();
}

// Does nothing until the list and the index fit together, which allows the two setters to be
// called one after the other.
void ZVAddSubtitleView::refresh() {
    if (cells_.isEmpty() || subtitleIndex_ < 0 || subtitleIndex_ >= cells_.size()) {
        return;
    }
    if (!segmentView_->buttons().isEmpty()) {
        segmentView_->clickButton(segmentView_->buttons().first());
    }
    QList<ZVTrackMaterialView*> cells;
    // Cells that are gone are passed on as null and not left out, because subtitleIndex_ counts
    // positions in this list.
    for (const QPointer<ZVTrackMaterialView>& c : std::as_const(cells_)) {
        cells.append(c.data());
    }
    editView_->setMaterialViewArray(cells);
    editView_->setSubtitleIndex(subtitleIndex_);
    showSelected();
}

void ZVAddSubtitleView::clickBtn(long index) {
    // Any index other than 0 or 1 hides both pages.
    editView_->setVisible(index == 0);
    styleView_->setVisible(index == 1);
}

// A choice in the list changes the index without calling refresh, which would press the first tab
// and hand the list its cells again. The snapshot is taken at once, before the new clip can be
// edited.
void ZVAddSubtitleView::subtitleEditView(ZVSubtitleEditView*, qint64 selectedIndex) {
    subtitleIndex_ = selectedIndex;
    beginEditing();
    if (selectedTextModel()) {
        showSelected();
    }
}

// Snapshots name clips, not positions, so the position is looked up again here. The result is -1
// when no living cell shows the clip.
qint64 ZVAddSubtitleView::indexOfClip(const ZVTrackMaterialModelPtr& clip) const {
    for (qint64 i = 0; i < cells_.size(); ++i) {
        if (cells_[i] && cells_[i]->materialModel() == clip) {
            return i;
        }
    }
    return -1;
}

void ZVAddSubtitleView::postEndEditing(qint64 index) {
    QVariantMap info;
    info.insert(zv::NotificationKey::subtitleIndex, index);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleEndEditingNotification,
                                                             nullptr, info);
}

ZVTrackMaterialView* ZVAddSubtitleView::selectedCell() const {
    if (subtitleIndex_ < 0 || subtitleIndex_ >= cells_.size()) {
        return nullptr;
    }
    return cells_[subtitleIndex_].data();
}

// Only the first piece of the clip counts as its caption. The result is null for no selection, a
// deleted cell, an empty array or a first piece of another type.
std::shared_ptr<ZVSubtitleTextModel> ZVAddSubtitleView::selectedTextModel() const {
    ZVTrackMaterialView* cell = selectedCell();
    if (!cell || !cell->materialModel() || cell->materialModel()->subtitleArray().empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<ZVSubtitleTextModel>(cell->materialModel()->subtitleArray().front());
}

void ZVAddSubtitleView::showSelected() {
    styleView_->setTextModel(selectedTextModel());
}

void ZVAddSubtitleView::pushPiece(ZVTrackMaterialView* cell, const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    if (!cell || !piece || !cell->materialModel()) {
        return;
    }
    const QSizeF frame = timelineFrame();
    // The piece is drawn and its box fitted to the text first, then it is added to the cell, and
    // only then is the preview refreshed, so the refresh finds the new picture in place.
    ZVSubtitleToPicture::drawFittingBoxToText(*piece, frame, ZVSubtitleToPicture::projectRatio(frame));
    cell->addSubtitle(piece, cell->materialModel(), 0);
    rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
}

void ZVAddSubtitleView::textModelChanged(const ZVSubtitleBaseModelPtr& piece) {
    const std::shared_ptr<ZVSubtitleTextModel> selected = selectedTextModel();
    // The notification is not limited to this panel's clip, so changes to other pieces are
    // ignored. A null piece fails the comparison too.
    if (!selected || piece != selected) {
        return;
    }
    pushPiece(selectedCell(), selected);
}

void ZVAddSubtitleView::subtitleStyleView(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& preset) {
    ZVTrackMaterialView* cell = selectedCell();
    const std::shared_ptr<ZVSubtitleTextModel> old = selectedTextModel();
    if (!cell || !preset) {
        return;
    }
    // The preset is copied because the clip's piece will be edited later, and a shared object
    // would carry those edits into the preset. The text comes from the old piece; a clip without
    // one keeps the preset's text.
    auto copy = std::static_pointer_cast<ZVSubtitleTextModel>(preset->copy());
    if (old) {
        copy->setTextContent(old->textContent());
        if (old->hCaption()) {
            rdVEDeleteCaption(VEMediaManager::shareVirualVideo().hVirualVideo(), old->hCaption());
            // The handle is cleared right after its caption is deleted, so nobody holding the old
            // piece can use or delete it again.
            old->setHCaption(nullptr);
        }
    }
    // The array is about to shrink to the single copy, so captions of the remaining pieces are
    // removed from the video as well. The old piece was dealt with above.
    for (const ZVSubtitleBaseModelPtr& other : cell->materialModel()->subtitleArray()) {
        if (other && other != old && other->hCaption()) {
            rdVEDeleteCaption(VEMediaManager::shareVirualVideo().hVirualVideo(), other->hCaption());
            other->setHCaption(nullptr);
        }
    }
    // The copy must be the clip's piece before it is announced, since textModelChanged compares
    // the announced piece with the selected one and would otherwise ignore it.
    cell->materialModel()->setSubtitleArray({copy});
    styleView_->setTextModel(copy);
    // Announced like any restyle: this panel draws the new piece, and the box over the preview takes
    // it in place of the old one, so that it shows the preset and typing there edits the clip's piece.
    ZVTextPageParts::postTextModelChanged(copy);
}

void ZVAddSubtitleView::subtitleStyleViewApplyAll(ZVSubtitleStyleView*,
                                                  const std::shared_ptr<ZVSubtitleTextModel>& model) {
    if (!model) {
        return;
    }
    // The selected clip's own edits are one step, the pass over every subtitle the next.
    commitEditing();
    QVariantList cells;
    for (const QPointer<ZVTrackMaterialView>& cell : std::as_const(cells_)) {
        // Cells travel as QObject pointers, the form in which configure reads the same key.
        cells.append(QVariant::fromValue(static_cast<QObject*>(cell.data())));
    }
    QVariantMap info;
    info.insert(zv::NotificationKey::subtitleIndex, subtitleIndex_);
    info.insert(zv::NotificationKey::materialViewArray, cells);
    // The cast matters because a QVariant remembers the exact type it was given, and the reader of
    // this key in the constructor asks for the base pointer.
    info.insert(zv::NotificationKey::textModel,
                QVariant::fromValue(std::static_pointer_cast<ZVSubtitleBaseModel>(model)));
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleApplyAllNotification, nullptr,
                                                             info);
    beginEditing();
    showSelected();
}

// Keeps the edits like OK, but posts no AddSubtitleViewClosedNotification, unlike closePanel.
void ZVAddSubtitleView::removeAddSubtitleView() {
    commitEditing();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    hide();
    if (removed_) {
        removed_();
    }
}

void ZVAddSubtitleView::closePanel(bool commit) {
    if (commit) {
        commitEditing();
    }
    // commitEditing ends by taking a new snapshot of the selected clip; it is dropped here so that
    // nothing stays open after the panel has closed.
    opened_.clear();
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    QVariantMap info;
    info.insert(zv::NotificationKey::subtitleIndex, subtitleIndex_);
    zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleViewClosedNotification,
                                                             nullptr, info);
    hide();
    // The handler is optional, and calling an empty std::function would throw.
    if (removed_) {
        removed_();
    }
}
