// Selecting on the picture and editing the selection with the crop box.
#include "data/ZVCaptionFontScale.h"
#include "data/ZVSubtitleBaseModel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVPreviewGeometry.h"
#include "preview/ZVVideoContentView.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using zv::NotificationCenter;
namespace N = zv::Notification;
namespace K = zv::NotificationKey;

// Keeps the engine handle in step with the media, because the drag code passes hMedia_ to the
// engine without asking the media again. Choosing a clip ends a caption selection, but null leaves
// captionSelected_ untouched, so a caller that selects a caption has to set the flag itself.
void ZVVideoContentView::setMedia(const VEMediaPtr& media) {
    media_ = media;
    hMedia_ = media ? media->hMedia() : nullptr;
    if (media)
        captionSelected_ = false;
}

void ZVVideoContentView::mousePressEvent(QMouseEvent* event) {
    mouseDown(event, 1);
}

void ZVVideoContentView::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseDown(event, 2);
}

void ZVVideoContentView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    hiddenHorizontalLine();
    hiddenVerticalLine();
}

// Finds the topmost clip under the pointer at the playhead. clickOnMeida both tests and selects,
// so observers of the click notification already see the new selection. A click that hits nothing
// leaves the old selection in place.
void ZVVideoContentView::mouseDown(QMouseEvent* event, int clickCount) {
    event->accept();
    if (!materialViewDic_ || materialViewDic_->isEmpty())
        return;
    const QPointF P = previewVideoView_->mapFrom(this, event->position());
    if (!QRectF(previewVideoView_->rect()).contains(P))
        return;
    // Told before the playhead is read, since the hub answers by pausing the timeline. It also
    // hears of presses that hit no clip.
    if (mDelegate_)
        mDelegate_->videoContentViewMouseDown(this, event);
    const double t = trackVirualVideo().seekTime();

    // upper rows lie above lower ones on the picture: they are hit first
    QList<QString> keys = materialViewDic_->keys();
    // Row keys are numbers kept as text. Compared as text, "9" would come before "10"; as numbers,
    // row 10 is tried first.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toLongLong() > b.toLongLong(); });
    for (const QString& key : keys) {
        // a copy: the notifications below may make the timeline change its rows
        const ZVTrackMaterialViewArray cells = materialViewDic_->value(key);
        for (ZVTrackMaterialView* cell : cells) {
            const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
            if (!m)
                continue;
            // the span the clip covers on the timeline, speed included
            if (!(m->mediaOriginTime() <= t && t < m->timelineEnd()))
                continue;
            if (!clickOnMeida(cell, P))
                continue;
            if (clickCount < 2) {
                postVideoClickOnMediaNotification(cell);
            } else {
                postVideoDoubleClickOnMediaNotification(cell);
                hiddenCropBox();
            }
            return;
        }
    }
}

// Tests the clip's picture first, then its caption pieces, and on a hit makes the cell the
// selection and sets the box to match. A media without an engine handle is passed over and the
// pieces are still tried. On false nothing has been changed.
bool ZVVideoContentView::clickOnMeida(ZVTrackMaterialView* cell, QPointF point) {
    const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
    if (!m)
        return false;
    const QSizeF size = pictureSize();
    const VEMediaPtr& clipMedia = m->media();
    if (clipMedia && clipMedia->hMedia()) {
        // showRect holds fractions of the picture, turned here into pixels: on a 640 by 360
        // picture, left 0.25 and right 0.75 give a box from x 160 to 480.
        const QRectF b = zv::preview::boxOfSlideRect(clipMedia->showRect(), size);
        if (zv::preview::turnedRectContains(b, double(clipMedia->videoRotate()), point)) {
            cropBoxView_->show();
            cropBoxView_->setClipRect(b);
            cropBoxView_->setAngle(double(clipMedia->videoRotate()));
            cropBoxView_->setIsHiddenCircle(false);
            materialView_ = cell;
            setMedia(clipMedia);
            rtShow_ = clipMedia->showRect();
            return true;
        }
    }
    const auto& pieces = m->subtitleArray();
    // Backwards, so where pieces overlap the one later in the array takes the click.
    for (int i = int(pieces.size()) - 1; i >= 0; --i) {
        const ZVSubtitleBaseModelPtr& piece = pieces[size_t(i)];
        if (!piece)
            continue;
        const QRectF b = zv::preview::boxOfSlideRect(piece->rtShow(), size);
        if (!zv::preview::turnedRectContains(b, piece->angle(), point))
            continue;
        // captions are edited in their own overlay: the box keeps their place but stays hidden
        cropBoxView_->hide();
        cropBoxView_->setClipRect(b);
        cropBoxView_->setAngle(piece->angle());
        cropBoxView_->setIsHiddenCircle(true);
        materialView_ = cell;
        // With media_ empty, later drags take the caption branch of cropBoxViewMouseDragged, which
        // also wants captionSelected_ and the index stored below.
        setMedia(nullptr);
        captionSelected_ = true;
        m->setSelectedSubtitle(i);
        return true;
    }
    return false;
}

void ZVVideoContentView::postVideoClickOnMediaNotification(ZVTrackMaterialView* cell) {
    if (!cell)
        return;
    if (subtitleView_->isVisible())
        postVideoShowSubtitlesNotification(cell);
    QVariantMap info;
    info.insert(K::materialView, QVariant::fromValue(cell));
    NotificationCenter::defaultCenter().postNotification(N::VideoClickOnMediaNotification, nullptr, info);
}

void ZVVideoContentView::postVideoDoubleClickOnMediaNotification(ZVTrackMaterialView* cell) {
    if (!cell)
        return;
    QVariantMap info;
    info.insert(K::materialView, QVariant::fromValue(cell));
    NotificationCenter::defaultCenter().postNotification(N::VideoDoubleClickOnMediaNotification, nullptr, info);
}

void ZVVideoContentView::postVideoShowSubtitlesNotification(ZVTrackMaterialView* cell) {
    if (!subtitleView_->isVisible() || !cell || !cell->materialModel())
        return;
    const quint64 type = cell->materialModel()->materialType();
    if (type == MaterialTypeTitle || type == MaterialTypeSubtitle || type == MaterialTypeSpeechSubtitle ||
        type == MaterialTypeText)
        return;
    NotificationCenter::defaultCenter().postNotification(N::VideoShowSubtitlesNotification);
}

// ---- the box ----

void ZVVideoContentView::showCropBoxWithMedia(const VEMediaPtr& media) {
    if (totalTime_ == 0 || !media) {
        hiddenCropBox();
        return;
    }
    subtitleView_->endEditing();
    subtitleView_->hide();
    cropBoxView_->show();
    cropBoxView_->setClipRect(zv::preview::boxOfSlideRect(media->showRect(), pictureSize()));
    cropBoxView_->setAngle(double(media->videoRotate()));
    cropBoxView_->setIsHiddenCircle(false);
}

void ZVVideoContentView::showCropBoxWithSubtitleModel(const ZVSubtitleBaseModelPtr& piece) {
    if (!piece)
        return;
    subtitleView_->endEditing();
    subtitleView_->hide();
    cropBoxView_->show();
    cropBoxView_->setClipRect(zv::preview::boxOfSlideRect(piece->rtShow(), pictureSize()));
    cropBoxView_->setAngle(piece->angle());
    cropBoxView_->setIsHiddenCircle(true); // captions are not turned with the mouse
}

// Also calls showTextBGView, which hiding cropBoxView_ directly, as the caption hit does, leaves
// out.
void ZVVideoContentView::hiddenCropBox() {
    previewVideoView_->showTextBGView();
    cropBoxView_->hide();
}

// ---- crop-box gestures ----

void ZVVideoContentView::cropBoxViewMouseDown(CropBoxView*, QMouseEvent*) {
    // Drag steps overwrite the clip's placement, so the old one has to be saved before the first
    // step for the undo record.
    originRtShow_ = media_ ? media_->showRect() : SLIDE_RECT{};
    originMedia_ = media_; // empty when no clip is selected: nothing to undo later
}

// Snaps the box, turns it into a placement and writes that to both the engine and the model: to
// the selected clip if there is one, otherwise to the selected caption piece. When the box yields
// no placement, neither is changed.
void ZVVideoContentView::cropBoxViewMouseDragged(CropBoxView* box, QMouseEvent*) {
    const QRectF r = showOrHiddenLineView(box->clipRect(), box->angle());
    // Measured against the crop-box widget's own size, so that widget has to match the area
    // pictureSize() describes; otherwise the clip would land away from its box.
    const auto placement = zv::preview::placementOfBox(r, QSizeF(box->size()));
    if (!placement)
        return;
    const SLIDE_RECT s = *placement;
    if (media_) {
        rdVESetMediaShowRect(hMedia_, s);
        media_->setShowRect(s);
        rtShow_ = s;
        // Reads the box and media_ as they stand now, so it has to follow the snap; it also stores
        // the new scale in the media.
        postCropboxLocationNotification();
        // paused pictures are drawn again only when asked
        refreshTrackSoon(100);
        return;
    }
    const ZVTrackMaterialModelPtr m = materialView_ ? materialView_->materialModel() : nullptr;
    if (!captionSelected_ || !m)
        return;
    const qint64 index = m->selectedSubtitle();
    if (index < 0 || index >= qint64(m->subtitleArray().size()))
        return;
    const ZVSubtitleBaseModelPtr& piece = m->subtitleArray()[size_t(index)];
    if (!piece)
        return;
    piece->setRtShow(s);
    if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
        // The percentage is a divisor, so 0 leaves the font as it is. A box 60 high with a
        // percentage of 0.5 hands 120 to ZVCaptionFontScale::kept.
        if (text->heightPercentage() > 0)
            text->setFontSize(ZVCaptionFontScale::kept(r.height() / text->heightPercentage(), box->height()));
    }
    if (piece->hCaption()) {
        RDVE_HANDLE vv = trackVirualVideo().hVirualVideo();
        rdVESetCaptionShowRect(vv, piece->hCaption(), s);
        rdVESetCaptionAngle(vv, piece->hCaption(), int32_t(piece->angle()));
        refreshTrackSoon(0);
    }
}

// Sends the old and new placement of a finished gesture. A press and release without a drag still
// sends them, with equal values.
void ZVVideoContentView::cropBoxViewMouseUp(CropBoxView*, QMouseEvent*) {
    const auto origin = originMedia_.lock();
    // Cleared so that a second release without a new press sends nothing.
    originMedia_.reset();
    // the undo record needs the placement this very clip had when the gesture began
    if (!media_ || origin != media_)
        return;
    QVariantMap info;
    info.insert(K::rtShow, QVariant::fromValue(media_->showRect()));
    info.insert(K::originRtShow, QVariant::fromValue(originRtShow_));
    info.insert(K::media, QVariant::fromValue(media_));
    NotificationCenter::defaultCenter().postNotification(N::VideoCropBoxMouseUpNotification, nullptr, info);
}

void ZVVideoContentView::cropBoxViewAngleChanged(CropBoxView*, double angle) {
    if (!media_)
        return;
    // Model and engine take whole degrees, cut towards zero: 45.9 becomes 45 and -45.9 becomes
    // -45. The notification below carries the uncut angle.
    const auto degrees = int32_t(std::trunc(angle));
    media_->setVideoRotate(degrees);
    rdVESetMediaAnimationAngle(media_->hMedia(), degrees);
    QVariantMap info;
    info.insert(K::videoAngle, angle);
    info.insert(K::media, QVariant::fromValue(media_));
    NotificationCenter::defaultCenter().postNotification(N::VideoCropBoxAngleChangedNotification, nullptr, info);
    refreshTrackSoon(100);
}

// Merges a burst of requests into one redraw. The first request sets the moment: with drag steps
// at 0, 16 and 32 ms and a delay of 100, one refresh runs at about 100 ms. A shorter delay asked
// for meanwhile does not bring it forward.
void ZVVideoContentView::refreshTrackSoon(int delayMs) {
    if (trackRefreshQueued_)
        return;
    trackRefreshQueued_ = true;
    zv::Dispatch::after(delayMs, this, [this] {
        // Lowered before the refresh, so a request made during it queues a new one.
        trackRefreshQueued_ = false;
        rdVEPreviewRefresh(trackVirualVideo().hVirualVideo());
    });
}

// ---- snapping and guide lines ----

QRectF ZVVideoContentView::showOrHiddenLineView(const QRectF& box, double angle) {
    const zv::preview::SnapResult snap = zv::preview::snapBox(box, angle, QSizeF(videoBackView_->size()));
    if (snap.horizontalLine >= 0)
        showHorizontalLine(snap.horizontalLine);
    else
        hiddenHorizontalLine();
    if (snap.verticalLine >= 0)
        showVerticalLine(snap.verticalLine);
    else
        hiddenVerticalLine();
    // Writes the box back when snapping moved it. The caller places the returned box, so box and
    // picture agree.
    if (snap.box != box)
        cropBoxView_->setClipRect(snap.box);
    return snap.box;
}

// Position 0 is the top edge, 1 the middle, 2 the bottom. The line is 2 pixels thick, so on a
// height of 360 it starts at 0, 179 or 358 and stays inside. Another value shows the line where it
// last was.
void ZVVideoContentView::showHorizontalLine(int position) {
    const int W = videoBackView_->width(), H = videoBackView_->height();
    const double ys[] = {0, (H - 2) / 2.0, double(H - 2)};
    if (position >= 0 && position <= 2)
        horizontalLineView_->setGeometry(QRectF(0, ys[position], W, 2).toRect());
    horizontalLineView_->show();
    horizontalLineView_->raise();
}

void ZVVideoContentView::showVerticalLine(int position) {
    const int W = videoBackView_->width(), H = videoBackView_->height();
    const double xs[] = {0, (W - 2) / 2.0, double(W - 2)};
    if (position >= 0 && position <= 2)
        verticalLineView_->setGeometry(QRectF(xs[position], 0, 2, H).toRect());
    verticalLineView_->show();
    verticalLineView_->raise();
}

void ZVVideoContentView::hiddenHorizontalLine() {
    horizontalLineView_->hide();
}

void ZVVideoContentView::hiddenVerticalLine() {
    verticalLineView_->hide();
}

// ---- location report ----

void ZVVideoContentView::postCropboxLocationNotification() {
    if (!media_)
        return;
    const QRectF box = cropBoxView_->clipRect();
    const QString x = QString::asprintf("%.0f", box.x());
    const QString y = QString::asprintf("%.0f", box.y());
    const QSizeF ms = media_->mediaSize();
    if (ms.width() <= 0 || ms.height() <= 0)
        return;
    // Crop edges are fractions of the media: a 1920 by 1080 media cropped from 0 to 0.5 across
    // counts as 960 by 1080.
    const SLIDE_RECT c = media_->originClipRect();
    const double sw = ms.width() * double(c.right - c.left), sh = ms.height() * double(c.bottom - c.top);
    const QSizeF area = pictureSize();
    // an empty crop or picture has no scale to report
    if (!(sw > 0) || !(sh > 0) || area.width() <= 0 || area.height() <= 0)
        return;
    // Width the cropped clip has when fitted whole into the picture, which counts as scale 1. A
    // 1080 by 1920 crop in a 640 by 360 picture is limited by height: 360 * 1080 / 1920 = 202.5,
    // so a box 405 wide reports 2.
    const double fw = sw / sh >= area.width() / area.height() ? area.width() : area.height() * sw / sh;
    const double scale = box.width() / fw;
    media_->setScale(float(scale));
    // A local whose address is posted as the object: an observer has to copy what it needs during
    // the call.
    QVariantMap dict;
    dict.insert(QStringLiteral("x"), x);
    dict.insert(QStringLiteral("y"), y);
    dict.insert(QStringLiteral("scale"), scale);
    // the dictionary is the notification's object; it is in the user info too for observers that read that
    NotificationCenter::defaultCenter().postNotification(N::cropboxLocationNoti, &dict, dict);
}
