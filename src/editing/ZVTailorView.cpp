/*
 * Frames part of a clip's picture with one crop box, for both the crop panel and the zoom panel,
 * which shares the box, buttons and posting code. Opening binds a clip, sets the lock, places the
 * still and then puts the stored rectangle on it, because fractions become pixels by the still's
 * size. Box changes go out as notifications. The crop panel edits the clip and restores it from
 * originMedia_ on Cancel; the zoom panel edits the clip's selected segment and restores it from a
 * copy made at opening.
 */
#include "editing/ZVTailorView.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVProjectManager.h"
#include "engine/include/rdve.h"
#include "kit/ZVButton.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QCheckBox>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
void post(const QString& name, const QVariantMap& info) {
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}
// Read anew at each use, so a changed project shape counts from the next opening or reset.
double projectRatio() {
    return ZVProjectManager::sharedManager().aspectRationValue();
}
} // namespace

ZVTailorView::ZVTailorView(QWidget* parent)
    : ZVTailorView(EditViewShowTypeTailor, N::TailorTimeLineChangedNotification, N::TailorCropBoxChangedNotification,
                   QStringLiteral("ZVTailorView"), parent) {}

// The shared constructor: the notification names and show type passed in are what set the crop
// panel and the zoom panel apart. The crop box is a child of the still, so its rectangle is in the
// still's pixels.
ZVTailorView::ZVTailorView(quint64 showType, const QString& timeLineChangedName, const QString& cropChangedName,
                           const QString& objectName, QWidget* parent)
    : ZVClipFramePanel(showType, timeLineChangedName, objectName, parent), cropChangedName_(cropChangedName) {
    setObjectName(objectName);
    cropBoxView_ = new ZVCropBoxView(tailorImageView());
    cropBoxView_->setObjectName(QStringLiteral("cropBoxView"));
    cropBoxView_->setClipRect(QRectF(tailorImageView()->rect()));
    cropBoxView_->setMDelegate(this);
    cropBoxView_->setAspectRatio(projectRatio());
    cropBoxView_->setFreedom(false);

    resetButton_ = addButton(QStringLiteral("ResetBtn"), false, objectName + QStringLiteral("ResetButton"));
    aspectRatioButton_ = new QCheckBox(this);
    aspectRatioButton_->setObjectName(objectName + QStringLiteral("AspectRatioButton"));
    aspectRatioButton_->setChecked(true);
    aspectRatioButton_->setFont(ZVTextMeasure::systemFont(14));
    aspectRatioButton_->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(153, 153, 153); }"));
    aspectRatioTitle_.set(this, QStringLiteral("AspectRatioButton"),
                          [this](const QString& text) { aspectRatioButton_->setText(text); });
    connect(resetButton_, &QAbstractButton::clicked, this, [this] { resetButtonAction(); });
    // clicked comes from the user's clicks and not from setChecked(), so opening a clip or
    // resetting can set the check mark without running maintainAspectRatio().
    connect(aspectRatioButton_, &QCheckBox::clicked, this, [this] { maintainAspectRatio(); });
    layoutButtons();
}

void ZVTailorView::layoutButtons() {
    const int h = height();
    resetButton_->setGeometry(15, h - 55, 100, 35);
    aspectRatioButton_->setGeometry(125, h - 55, 150, 35);
}

// Sends pixels plus the still's size, which gives the receiver the scale: a box 320 wide on a
// still 640 wide covers half the width.
void ZVTailorView::postCropBoxChanged() {
    if (!media_) {
        return;
    }
    post(cropChangedName_, {{K::trackMedia, QVariant::fromValue(media_)},
                            {K::mediaSize, QSizeF(tailorImageView()->size())},
                            {K::clipFrame, cropBoxView_->clipRect()}});
}

void ZVTailorView::postCropBoxChangedLater() {
    // The clip and the box are read when the delayed call runs, not now, so postCropBoxChanged()
    // checks media_ again at that time.
    zv::Dispatch::after(100, this, [this] { postCropBoxChanged(); });
}

// Changes the lock while the ratio is 0, so there is no shape to force on the current rectangle.
// The ratio stays 0 afterwards: the caller has to set the wanted one.
void ZVTailorView::setLockQuietly(bool locked) {
    cropBoxView_->setAspectRatio(0);
    cropBoxView_->setFreedom(!locked);
}

// Puts the box over the whole still and turns the lock on. The project's ratio comes last because
// setLockQuietly() clears it.
void ZVTailorView::resetBoxToPicture() {
    cropBoxView_->setClipRect(QRectF(tailorImageView()->rect()));
    aspectRatioButton_->setChecked(true);
    setLockQuietly(true);
    cropBoxView_->setAspectRatio(projectRatio());
}

// Needs a clip that is not null. The ratio is set after the lock for the same reason as in
// resetBoxToPicture().
void ZVTailorView::setMedia(const VEMediaPtr& media) {
    media_ = media;
    aspectRatioButton_->setChecked(media->isAspectRatio());
    // The stored crop opens as it was, even off the project's shape; the lock applies at the first press.
    setLockQuietly(media->isAspectRatio());
    cropBoxView_->setAspectRatio(projectRatio());
}

// Needs media_ to be bound. The stored fractions are scaled to the placed still, then read back
// from the box, so the record holds what the box really shows. A left edge of 0.25 on a still 640
// wide becomes 160 and is stored as 0.25 again.
void ZVTailorView::initImageViewFrame(QSizeF size) {
    placeStill(size);
    const QSizeF picture(tailorImageView()->size());
    cropBoxView_->setClipRect(rectOf(media_->originClipRect(), picture));
    media_->setOriginClipRect(fractionsOf(cropBoxView_->clipRect(), picture));
    postCropBoxChanged();
}

void ZVTailorView::setMaterialModel(const ZVTrackMaterialModelPtr& model) {
    if (!bindClip(model, false)) {
        return;
    }
    setMedia(media_);
    // The full media size is used here, not the cropped one as in the zoom panel, because the crop
    // is chosen on the whole frame.
    initImageViewFrame(media_->mediaSize());
    refreshTailorImage(model, openingClipTime(), false);
    postCropBoxChanged();
}

void ZVTailorView::resetButtonAction() {
    if (!media_) {
        return;
    }
    resetBoxToPicture();
    media_->setIsAspectRatio(true);
    media_->setClipRect(makeSlideRect(0, 0, 1, 1));
    postCropBoxChanged();
    postCropBoxChangedLater();
}

// Frees or locks the box and records the choice on the clip. The rectangle is not written here;
// the delayed post sends what the box holds by then.
void ZVTailorView::maintainAspectRatio() {
    if (!media_) {
        return;
    }
    const bool on = aspectRatioButton_->isChecked();
    media_->setIsAspectRatio(on);
    cropBoxView_->setFreedom(!on);
    postCropBoxChangedLater();
}

void ZVTailorView::cancelButtonAction() {
    // Taken before leave(), so it tells how things stood while the panel was open. The lines below
    // use both clip pointers after leave(), which must therefore keep them.
    const bool bound = isOpen_ && media_ && originMedia_;
    leave();
    if (!bound) {
        return;
    }
    media_->setShowRect(originMedia_->showRect());
    media_->setScale(originMedia_->scale());
    media_->setIsAspectRatio(originMedia_->isAspectRatio());
    media_->setClipRect(originMedia_->clipRect());
    media_->setOriginClipRect(originMedia_->originClipRect());
    // Hands the restored rectangles to the engine as well, so that it agrees with the record
    // before the cancel post goes out.
    rdVESetMediaClip(media_->hMedia(), media_->clipRect());
    rdVESetMediaShowRect(media_->hMedia(), media_->showRect());
    post(N::TailorCancelActionNotification,
         {{K::trackMedia, QVariant::fromValue(media_)}, {K::trackSeekTime, seekTime_}});
}

void ZVTailorView::doneButtonAction() {
    // Decided before the show type changes, so whatever that change sets off cannot alter whether
    // Done is posted.
    const bool bound = isOpen_ && materialModel_ && media_;
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    if (bound) {
        post(N::TailorDoneActionNotification, {{K::trackMedia, QVariant::fromValue(media_)},
                                               {K::originMedia, QVariant::fromValue(originMedia_)},
                                               {K::trackSeekTime, seekTime_}});
    }
    leave();
}

void ZVTailorView::removeTailorView() {
    if (isOpen_) {
        doneButtonAction();
    } else if (!isHidden()) {
        leave();
    }
}

// ---- zoom ----

ZVZoomView::ZVZoomView(QWidget* parent)
    : ZVTailorView(EditViewShowTypeZoom, N::ZoomTimeLineChangedNotification, N::ZoomCropBoxChangedNotification,
                   QStringLiteral("ZVZoomView"), parent) {}

// Opens the clip's selected zoom segment. zoomModel_ is the segment held in the clip's own list,
// so edits reach the clip directly, while originZoomModel_ is a separate copy for Cancel and Done.
void ZVZoomView::setMaterialModel(const ZVTrackMaterialModelPtr& model) {
    if (!bindClip(model, true)) {
        return;
    }
    const auto& zooms = media_->zoomModelArray();
    const qint64 selected = media_->selectedZoom();
    // Without a valid segment the panel holds none: Done and Cancel then post nothing, rather than
    // acting on a segment of an earlier opening.
    zoomModel_ = selected >= 0 && selected < qint64(zooms.size()) ? zooms[size_t(selected)] : nullptr;
    originZoomModel_ = zoomModel_ ? zoomModel_->copy() : nullptr;
    if (zoomModel_) {
        aspectRatioButton()->setChecked(zoomModel_->isAspectRatio());
        setLockQuietly(zoomModel_->isAspectRatio());
    }
    // The zoom rectangle refers to the cropped frame: it is locked to that shape.
    const QSizeF working = croppedSize(media_->mediaSize(), media_->originClipRect());
    // Skipped for a frame without height, which would divide by zero. It has to follow
    // setLockQuietly(), which sets the ratio to 0.
    if (working.height() > 0) {
        cropBoxView()->setAspectRatio(working.width() / working.height());
    }
    placeStill(working);
    // The box is set after placeStill(), since the fractions are scaled by the still's new size.
    if (zoomModel_) {
        cropBoxView()->setClipRect(rectOf(zoomModel_->originRtZoom(), QSizeF(tailorImageView()->size())));
    }
    refreshTailorImage(model, openingClipTime(), true);
}

// Resets both stored rectangles of the segment to the full frame, then posts at once and again
// after the delay.
void ZVZoomView::resetButtonAction() {
    if (!zoomModel_) {
        return;
    }
    resetBoxToPicture();
    zoomModel_->setIsAspectRatio(true);
    zoomModel_->setOriginRtZoom(makeSlideRect(0, 0, 1, 1));
    zoomModel_->setRtZoom(makeSlideRect(0, 0, 1, 1));
    postCropBoxChanged();
    postCropBoxChangedLater();
}

void ZVZoomView::maintainAspectRatio() {
    if (!zoomModel_) {
        return;
    }
    const bool on = aspectRatioButton()->isChecked();
    zoomModel_->setIsAspectRatio(on);
    cropBoxView()->setFreedom(!on);
    postCropBoxChangedLater();
}

void ZVZoomView::cancelButtonAction() {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    if (isOpen_ && zoomModel_ && originZoomModel_) {
        // Writes the old values back into the same object, so the clip's list of segments needs no
        // change.
        zoomModel_->setIsAspectRatio(originZoomModel_->isAspectRatio());
        zoomModel_->setOriginRtZoom(originZoomModel_->originRtZoom());
        zoomModel_->setRtZoom(originZoomModel_->rtZoom());
        post(N::ZoomCancelActionNotification,
             {{K::trackMedia, QVariant::fromValue(media_)}, {K::trackSeekTime, seekTime_}});
    }
    close();
}

void ZVZoomView::doneButtonAction() {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    // Posts the edited segment together with its state at opening, so the receiver can compare the
    // two.
    if (isOpen_ && zoomModel_) {
        post(N::ZoomDoneActionNotification, {{K::trackMedia, QVariant::fromValue(media_)},
                                             {K::zoomModel, QVariant::fromValue(zoomModel_)},
                                             {K::originZoomModel, QVariant::fromValue(originZoomModel_)},
                                             {K::trackSeekTime, seekTime_}});
        // Set only now: the timeline reads it while handling the post to tell a new segment from a change.
        zoomModel_->setIsNeedDisplay(true);
    }
    close();
}

void ZVZoomView::close() {
    // Cleared before leave(): removeZoomView() takes a set materialModel_ as open, so a call
    // arriving during leave() does not run Done again.
    materialModel_ = nullptr;
    leave();
}

void ZVZoomView::removeZoomView() {
    if (materialModel_) {
        doneButtonAction();
    } else if (!isHidden()) {
        leave();
    }
}

// Needs a bound clip but no zoom segment, so it can post while zoomModel_ is null.
void ZVZoomView::postZoomAddToVideoNotification() {
    if (media_) {
        post(N::ZoomAddToVideoNotification,
             {{K::trackMedia, QVariant::fromValue(media_)}, {K::trackSeekTime, seekTime_}});
    }
}
