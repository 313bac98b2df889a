/*
 * Lets the user place boxes over a clip's still frame and reports what happens to them as
 * notifications about the clip's mosaic and logo regions. setMaterialModel binds the clip, sizes
 * the still and rebuilds the boxes from the stored regions; the button and mouse handlers then
 * work on the boxes and on the clip's region lists. The posts carry the clip but no region index,
 * so the selected indexes on media_ must be right before an add is posted. Cancel and Done post
 * before close() drops the clip pointers.
 */
#include "editing/ZVMosaicView.h"

#include "data/ZVEditViewManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVFlippedImageView.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <algorithm>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {

// Moves element k of a list to its end.
template <typename List> void moveToEnd(List& list, qint64 k) {
    // An index outside the list changes nothing, so a k taken from a box list cannot run past the
    // end of a shorter record list.
    if (k < 0 || k >= qint64(list.size())) {
        return;
    }
    // Rotating by one keeps the order of the other elements: with A, B, C, D and k = 1 the result
    // is A, C, D, B. For the last element the rotation is empty.
    auto it = list.begin() + k;
    std::rotate(it, it + 1, list.end());
}

} // namespace

ZVMosaicView::ZVMosaicView(QWidget* parent)
    : ZVClipFramePanel(EditViewShowTypeMosaic, N::ZoomTimeLineChangedNotification, QStringLiteral("Mosaic"), parent) {
    setObjectName(QStringLiteral("ZVMosaicView"));
    addDeLogoButton_ = addButton(QStringLiteral("AddDeLogoBtn"), false, QStringLiteral("MosaicAddDeLogoButton"));
    addMosaicButton_ = addButton(QStringLiteral("AddMosaicBtn"), false, QStringLiteral("MosaicAddMosaicButton"));
    deleteButton_ = addButton(QStringLiteral("DeletedBtn"), false, QStringLiteral("MosaicDeleteButton"));
    connect(addDeLogoButton_, &QAbstractButton::clicked, this, [this] { addDeLogoButtonAction(); });
    connect(addMosaicButton_, &QAbstractButton::clicked, this, [this] { addMosaicButtonAction(); });
    connect(deleteButton_, &QAbstractButton::clicked, this, [this] { deleteButtonAction(); });
    // The buttons must exist by now, because layoutButtons() dereferences all three. The base
    // constructor could not have reached this override, so the first layout is done here.
    layoutButtons();
}

void ZVMosaicView::layoutButtons() {
    // The row hangs from the bottom edge: a top at h - 55 with a height of 35 leaves 20 free
    // below. Buttons 100 wide start 110 apart, which leaves gaps of 10.
    const int h = height();
    addDeLogoButton_->setGeometry(15, h - 55, 100, 35);
    addMosaicButton_->setGeometry(125, h - 55, 100, 35);
    deleteButton_->setGeometry(235, h - 55, 100, 35);
}

void ZVMosaicView::postRegion(const QString& name) {
    zv::NotificationCenter::defaultCenter().postNotification(
        name, nullptr, {{K::trackMedia, QVariant::fromValue(media_)}, {K::trackSeekTime, seekTime_}});
}

void ZVMosaicView::setMaterialModel(const ZVTrackMaterialModelPtr& model) {
    if (!bindClip(model, true)) {
        return;
    }
    // The still gets its size before a box is made, since addItem() scales the stored rectangles
    // to that size.
    placeStill(croppedSize(media_->mediaSize(), media_->originClipRect()));

    // The preview cleared the clip's engine regions just before: each post makes one again.
    removeAllItems();
    media_->setSelectedMosaic(-1);
    media_->setSelectedDeLogo(-1);
    const auto mosaics = media_->mosaicModelArray();
    for (size_t i = 0; i < mosaics.size(); ++i) {
        if (mosaics[i]) {
            addItem(mosaics[i]->originRtMosaic(), mosaicItemArray_);
            // Select first, then post: the index tells the receiver which region the post is
            // about. After both loops the last logo region is selected, or the last mosaic if
            // there are no logo regions.
            media_->setSelectedMosaic(qint64(i));
            postRegion(N::MosaicAddActionNotification);
        }
    }
    const auto deLogos = media_->deLogoModelArray();
    for (size_t i = 0; i < deLogos.size(); ++i) {
        if (deLogos[i]) {
            addItem(deLogos[i]->originRtDeLogo(), deLogoItemArray_);
            // Clears the selection left by the mosaic loop, so that one kind at most has a
            // selected index when the post goes out.
            media_->setSelectedMosaic(-1);
            media_->setSelectedDeLogo(qint64(i));
            postRegion(N::DeLogoAddActionNotification);
        }
    }
    refreshTailorImage(model, openingClipTime(), true);
}

// Makes a box from a stored rectangle, appends it to the given list and selects it. The list's
// address decides the kind, so callers must pass one of the two member lists, not a copy.
ZVMosaicItem* ZVMosaicView::addItem(const SLIDE_RECT& r, QList<ZVMosaicItem*>& list) {
    QWidget* still = tailorImageView();
    const QRectF rect = rectOf(r, QSizeF(still->size()));
    auto* item = new ZVMosaicItem(rect, still);
    item->setObjectName(&list == &mosaicItemArray_ ? QStringLiteral("MosaicItem") : QStringLiteral("DeLogoItem"));
    item->setClipRect(rect);
    item->setIsCenterTransparent(false);
    item->setFreedom(true);
    // A still without height would mean a division by zero; the box then keeps the ratio it was
    // built with.
    if (still->height() > 0) {
        item->setAspectRatio(double(still->width()) / still->height());
    }
    // The tag is the box's position at creation. Later moves and deletions do not renumber it, so
    // look a box up with indexOf() instead.
    item->setViewTag(list.size());
    item->setMDelegate(this);
    item->show();
    list.append(item);
    if (&list == &mosaicItemArray_) {
        updateMosaicSelectedIndex(list.size() - 1);
    } else {
        updateDeLogoSelectedIndex(list.size() - 1);
    }
    return item;
}

void ZVMosaicView::removeAllItems() {
    for (QList<ZVMosaicItem*>* list : {&mosaicItemArray_, &deLogoItemArray_}) {
        for (ZVMosaicItem* item : std::as_const(*list)) {
            // The delegate goes first, so a box waiting for deletion cannot call back into the
            // panel. deleteLater() takes effect in the event loop, hence the hide() to clear the
            // picture at once.
            item->setMDelegate(nullptr);
            item->deleteLater();
            item->hide();
        }
        list->clear();
    }
}

// Selects one mosaic box and deselects the rest of both kinds. An index out of range, such as -1
// for an empty list, returns before the other kind is touched. This changes the boxes alone;
// callers set the indexes on media_.
void ZVMosaicView::updateMosaicSelectedIndex(qint64 index) {
    if (index < 0 || index >= mosaicItemArray_.size()) {
        return;
    }
    for (ZVMosaicItem* item : std::as_const(deLogoItemArray_)) {
        item->setIsSeleted(false);
    }
    for (qint64 i = 0; i < mosaicItemArray_.size(); ++i) {
        mosaicItemArray_[i]->setIsSeleted(i == index);
    }
}

void ZVMosaicView::updateDeLogoSelectedIndex(qint64 index) {
    if (index < 0 || index >= deLogoItemArray_.size()) {
        return;
    }
    for (ZVMosaicItem* item : std::as_const(mosaicItemArray_)) {
        item->setIsSeleted(false);
    }
    for (qint64 i = 0; i < deLogoItemArray_.size(); ++i) {
        deLogoItemArray_[i]->setIsSeleted(i == index);
    }
}

void ZVMosaicView::addMosaicButtonAction() {
    if (!isOpen_ || !media_) {
        return;
    }
    auto record = std::make_shared<VEMosaicModel>();
    addItem(record->originRtMosaic(), mosaicItemArray_);
    media_->mosaicModelArrayRef().push_back(record);
    media_->setSelectedDeLogo(-1);
    // Read after the push, so it names the new record: with two mosaics stored before, the index
    // is 2, the same as the position of the new box.
    media_->setSelectedMosaic(qint64(media_->mosaicModelArray().size()) - 1);
    postRegion(N::MosaicAddActionNotification);
}

void ZVMosaicView::addDeLogoButtonAction() {
    if (!isOpen_ || !media_) {
        return;
    }
    auto record = std::make_shared<VEDeLogoModel>();
    addItem(record->originRtDeLogo(), deLogoItemArray_);
    media_->deLogoModelArrayRef().push_back(record);
    media_->setSelectedMosaic(-1);
    media_->setSelectedDeLogo(qint64(media_->deLogoModelArray().size()) - 1);
    postRegion(N::DeLogoAddActionNotification);
}

// Selects the pressed box and moves it and its record to the end of their lists, which keeps the
// two lists aligned. Pressing A in A, B, C gives B, C, A in both, with selected index 2. Nothing
// is posted here; the drag and release handlers do that.
void ZVMosaicView::zv_cropBoxViewMouseDown(ZVCropBoxView* box, const QRectF&) {
    if (!media_) {
        return;
    }
    // The cast relies on the panel being the delegate of ZVMosaicItem boxes alone, as addItem()
    // sets it up.
    auto* item = static_cast<ZVMosaicItem*>(box);
    item->setIsSeleted(true);
    item->raise();
    if (const qint64 k = deLogoItemArray_.indexOf(item); k >= 0) {
        moveToEnd(deLogoItemArray_, k);
        updateDeLogoSelectedIndex(deLogoItemArray_.size() - 1);
        moveToEnd(media_->deLogoModelArrayRef(), k);
        media_->setSelectedMosaic(-1);
        media_->setSelectedDeLogo(qint64(media_->deLogoModelArray().size()) - 1);
    } else if (const qint64 m = mosaicItemArray_.indexOf(item); m >= 0) {
        moveToEnd(mosaicItemArray_, m);
        updateMosaicSelectedIndex(mosaicItemArray_.size() - 1);
        moveToEnd(media_->mosaicModelArrayRef(), m);
        media_->setSelectedDeLogo(-1);
        media_->setSelectedMosaic(qint64(media_->mosaicModelArray().size()) - 1);
    }
}

// Sends the box in pixels together with the size of the still, so the receiver can work out
// fractions. The record's rectangle is not written here, and a box that is not selected sends
// nothing.
void ZVMosaicView::boxChanged(ZVCropBoxView* box) {
    if (!media_ || !box->isSeleted()) {
        return;
    }
    zv::NotificationCenter::defaultCenter().postNotification(N::MosaicCropBoxChangedNotification, nullptr,
                                                             {{K::trackMedia, QVariant::fromValue(media_)},
                                                              {K::mediaSize, QSizeF(tailorImageView()->size())},
                                                              {K::clipFrame, box->clipRect()}});
}

// Removes the selected box, looking among the logo boxes first. The region lists and selected
// indexes on media_ are not changed here; the post goes out with them as they stand.
void ZVMosaicView::deleteButtonAction() {
    if (!media_) {
        return;
    }
    auto removeSelected = [](QList<ZVMosaicItem*>& list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i]->isSeleted()) {
                // Taking an element out shifts the later ones, which does no harm because the loop
                // ends with this removal.
                ZVMosaicItem* item = list.takeAt(i);
                item->setMDelegate(nullptr);
                item->hide();
                item->deleteLater();
                return true;
            }
        }
        return false;
    };
    bool removed = false;
    if (removeSelected(deLogoItemArray_)) {
        removed = true;
        // The last box of the same kind takes over the selection, or the last of the other kind if
        // none is left. When both lists are empty the index is -1 and the call does nothing.
        deLogoItemArray_.isEmpty() ? updateMosaicSelectedIndex(mosaicItemArray_.size() - 1)
                                   : updateDeLogoSelectedIndex(deLogoItemArray_.size() - 1);
    } else if (removeSelected(mosaicItemArray_)) {
        removed = true;
        mosaicItemArray_.isEmpty() ? updateDeLogoSelectedIndex(deLogoItemArray_.size() - 1)
                                   : updateMosaicSelectedIndex(mosaicItemArray_.size() - 1);
    }
    if (removed) {
        postRegion(N::MosaicDeleteActionNotification);
    }
}

void ZVMosaicView::cancelButtonAction() {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    if (isOpen_ && media_ && originMedia_) {
        // Copies keep the clip's records separate from those of originMedia_, so later edits to
        // the clip cannot alter the original.
        std::vector<VEMosaicModelPtr> mosaics;
        for (const VEMosaicModelPtr& m : originMedia_->mosaicModelArray()) {
            mosaics.push_back(m->copy());
        }
        std::vector<VEDeLogoModelPtr> deLogos;
        for (const VEDeLogoModelPtr& d : originMedia_->deLogoModelArray()) {
            deLogos.push_back(d->copy());
        }
        media_->setMosaicModelArray(mosaics);
        media_->setDeLogoModelArray(deLogos);
        media_->setSelectedMosaic(originMedia_->selectedMosaic());
        media_->setSelectedDeLogo(originMedia_->selectedDeLogo());
        postRegion(N::MosaicCancelActionNotification);
    }
    close();
}

void ZVMosaicView::doneButtonAction() {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    if (isOpen_ && media_) {
        zv::NotificationCenter::defaultCenter().postNotification(N::MosaicDoneActionNotification, nullptr,
                                                                 {{K::trackMedia, QVariant::fromValue(media_)},
                                                                  {K::originMedia, QVariant::fromValue(originMedia_)},
                                                                  {K::trackSeekTime, seekTime_}});
    }
    close();
}

// Must come after the posts in Cancel and Done, which still read media_.
void ZVMosaicView::close() {
    leave();
    materialModel_ = nullptr;
    media_ = nullptr;
}

// Taking away an open panel counts as Done, so the edits are kept. A panel that is visible but not
// open just leaves.
void ZVMosaicView::removeMosaicView() {
    if (isOpen_) {
        doneButtonAction();
    } else if (!isHidden()) {
        leave();
    }
}
