/*
 * Shows a still frame of one clip in place of its sibling widgets, with a cancel and a done
 * button, and keeps that frame in step with seeking. bindClip hides the siblings, takes the clip
 * and opens the panel; from then on the notification handlers pass seeks to seekInClip, which
 * requests a new frame. Decoding runs off the main thread, and a generation counter lets only the
 * newest request reach the image view. leave closes the panel and brings the siblings back.
 * seekTime_ is timeline time, seeks and requests use seconds inside the clip, and snapshotTimeUs
 * turns those into source microseconds.
 */
#include "editing/ZVClipFramePanel.h"

#include "data/VEMediaHelper.h"
#include "data/ZVDeviceInfo.h"
#include "data/ZVEditViewManager.h"
#include "editing/ZVEditMainView.h"
#include "kit/ZVButton.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVFlippedScrollView.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVScroller.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
const QColor kBackground(25, 25, 25);
const QColor kBorder(55, 55, 55);
} // namespace

ZVClipFramePanel::ZVClipFramePanel(quint64 showType, const QString& timeLineChangedName, const QString& buttonPrefix,
                                   QWidget* parent)
    : ZVEditPanel(parent), showType_(showType) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);

    scrollView_ = new ZVFlippedScrollView(this);
    scrollView_->setObjectName(QStringLiteral("ClipFrameScrollView"));
    scrollView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical));
    scrollView_->setHorizontalScrollBar(new ZVScroller(Qt::Horizontal));
    // The document's size is set by hand in placeStill and layoutStill; a resizable widget would
    // be stretched to the viewport instead.
    scrollView_->setWidgetResizable(false);
    scrollView_->setPalette(p);
    documentView_ = new ZVFlippedView;
    documentView_->setLayerBackgroundColor(kBackground);
    scrollView_->setWidget(documentView_);
    tailorImageView_ = new ZVFlippedImageView(documentView_);
    tailorImageView_->setObjectName(QStringLiteral("tailorImageView"));
    tailorImageView_->setImageScaling(ZVFlippedImageView::ScaleProportionallyUpOrDown);
    // A child of the panel, not of the document, so it stays put while the still scrolls; being
    // created after the scroll view, it is stacked above it.
    fillWhiteView_ = new ZVFlippedView(this);
    fillWhiteView_->setLayerBackgroundColor(kBackground);
    cancelButton_ = addButton(QStringLiteral("CancelBtn"), false, buttonPrefix + QStringLiteral("CancelButton"));
    doneButton_ = addButton(QStringLiteral("DoneButton"), true, buttonPrefix + QStringLiteral("DoneButton"));
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });

    auto& center = zv::NotificationCenter::defaultCenter();
    // Seeks move the still frame only while this panel shows its clip: after closing, the clip it
    // keeps may be gone from the timeline.
    center.addObserver(this, N::VideoSliderSeekChangedNotification, [this](const zv::NotificationEvent& e) {
        if (isOpen_ && materialModel_) {
            const double t = e.userInfo.value(K::sliderSeekTime).toDouble();
            // The notification carries seconds inside the clip; the clip's origin is added because
            // openingClipTime subtracts it again.
            seekTime_ = float(materialModel_->mediaOriginTime() + t);
            seekInClip(t);
        }
    });
    center.addObserver(this, timeLineChangedName, [this](const zv::NotificationEvent& e) {
        const auto model = e.userInfo.value(K::materialModel).value<ZVTrackMaterialModelPtr>();
        if (isOpen_ && materialModel_ && model) {
            const double t = e.userInfo.value(K::seekTime).toDouble();
            seekTime_ = float(model->mediaOriginTime() + t);
            seekInClip(t);
        }
    });
}

ZVClipFramePanel::~ZVClipFramePanel() = default;

void ZVClipFramePanel::configure(quint64, const QVariantMap& userInfo) {
    // The time goes in before the model, so that whatever reads openingClipTime while the model is
    // being set gets the new time and not the one of the clip before.
    setSeekTime(userInfo.value(K::seekTime).toFloat());
    setMaterialModel(userInfo.value(K::materialModel).value<ZVTrackMaterialModelPtr>());
}

// Maps seconds inside the clip to a position in the source file. With a cut-in of 2 s and speed 2,
// t = 1.5 gives 2 + 1.5 * 2 = 5 s, so 5000000. Without a medium the speed counts as 1.
qint64 ZVClipFramePanel::snapshotTimeUs(const ZVTrackMaterialModel& model, double t) {
    const VEMediaPtr& media = model.media();
    const double speed = media ? media->effectiveVideoSpeed() : 1.0;
    // Only the time inside the clip runs at the clip's speed; the cut-in is a source time already.
    auto T = qint64(std::trunc((model.mediaLeftTime() + t * speed) * 1000000.0));
    // The order of the limits matters: the 0.1 s minimum comes first and the source length second,
    // so a source of 0.04 s yields 40000 and not a time past its end.
    T = std::max<qint64>(T, 100000);
    T = std::min<qint64>(T, qint64(std::trunc(model.mediaTotalTime() * 1000000.0)));
    return std::max<qint64>(T, 0);
}

// Edges are compared as floats, so a difference too small for a float, such as a right edge of
// 0.9999999999, still counts as uncropped.
bool ZVClipFramePanel::isCropped(const SLIDE_RECT& c) {
    return float(c.left) != 0.f || float(c.top) != 0.f || float(c.right) != 1.f || float(c.bottom) != 1.f;
}

// The edges are fractions of the picture: 1920 x 1080 with left 0.25, right 0.75 and full height
// gives 960 x 1080.
QSizeF ZVClipFramePanel::croppedSize(QSizeF size, const SLIDE_RECT& c) {
    if (!isCropped(c)) {
        return size;
    }
    return QSizeF(size.width() * (c.right - c.left), size.height() * (c.bottom - c.top));
}

// Inverse of rectOf. The result holds edges, not a width and height: x 480 and width 960 in a
// picture 1920 wide become left 0.25 and right 0.75. An empty picture gives the whole frame, which
// avoids dividing by zero.
SLIDE_RECT ZVClipFramePanel::fractionsOf(const QRectF& r, QSizeF picture) {
    if (!(picture.width() > 0 && picture.height() > 0)) {
        return makeSlideRect(0, 0, 1, 1);
    }
    return makeSlideRect(r.x() / picture.width(), r.y() / picture.height(), (r.x() + r.width()) / picture.width(),
                         (r.y() + r.height()) / picture.height());
}

QRectF ZVClipFramePanel::rectOf(const SLIDE_RECT& r, QSizeF picture) {
    return QRectF(r.left * picture.width(), r.top * picture.height(), (r.right - r.left) * picture.width(),
                  (r.bottom - r.top) * picture.height());
}

// Fits a picture of this size into the panel and centres it. A panel of 844 x 692 leaves 800 x
// 600; a 1920 x 1080 picture is wider in proportion, so it takes the full width, becomes 800 x 450
// and lands at (15, 90). An empty size gives the image view no extent.
void ZVClipFramePanel::placeStill(QSizeF size) {
    const double w = width(), h = height();
    scrollView_->setGeometry(2, 2, int(w - 4), int(h - 67));
    const float aw = float(w - 4 - 40), ah = float(h - 67 - 25);
    documentView_->resize(int(aw + 30), int(ah + 15));
    float fw = 0, fh = 0;
    const float mw = float(size.width()), mh = float(size.height());
    if (mw > 0 && mh > 0 && aw > 0 && ah > 0) {
        if (mw / mh >= aw / ah) {
            fw = aw;
            fh = aw * mh / mw;
        } else {
            fh = ah;
            fw = ah * mw / mh;
        }
    }
    tailorImageView_->setGeometry(int(std::lround((aw - fw) / 2 + 15)), int(std::lround((ah - fh) / 2 + 15)),
                                  int(std::lround(fw)), int(std::lround(fh)));
    fillWhiteView_->setGeometry(scrollView_->width() - 10, scrollView_->height() - 10, 10, 10);
}

// Runs on each resize and only moves the still, unlike placeStill, which scales it. When the panel
// is too small, the document keeps the still's size plus margins: 10 to the right, 15 above and 10
// below.
void ZVClipFramePanel::layoutStill() {
    const int w = width(), h = height();
    scrollView_->setGeometry(2, 2, w - 4, h - 67);
    fillWhiteView_->setGeometry(scrollView_->width() - 10, scrollView_->height() - 10, 10, 10);
    const int iw = tailorImageView_->width(), ih = tailorImageView_->height();
    // The still frame keeps its size: a smaller panel scrolls it.
    const int dw = std::max(iw + 10, scrollView_->width() - 10), dh = std::max(ih + 25, scrollView_->height() - 10);
    documentView_->resize(dw, dh);
    tailorImageView_->move((dw - iw - 10) / 2, (dh - ih - 25) / 2 + 15);
}

// Returns false for a missing model or medium. By then the siblings are hidden and materialModel_
// is replaced, while media_, originMedia_ and isOpen_ keep their earlier values.
bool ZVClipFramePanel::bindClip(const ZVTrackMaterialModelPtr& model, bool cropped) {
    hiddenOtherSubView();
    materialModel_ = model;
    if (!model || !model->media()) {
        return false;
    }
    media_ = model->media();
    // Keeps a copy of the medium as it is on opening, beside the live one in media_.
    originMedia_ = media_->copy();
    isOpen_ = true;
    stillCropped_ = cropped;
    return true;
}

// Turns the stored timeline time into clip time: 12.5 with a clip starting at 10 gives 2.5. With
// no positive seek time or no clip, it falls back to 0.1 s.
double ZVClipFramePanel::openingClipTime() const {
    if (seekTime_ <= 0 || !materialModel_) {
        return 0.1;
    }
    return double(seekTime_) - materialModel_->mediaOriginTime();
}

void ZVClipFramePanel::seekInClip(double clipSeconds) {
    refreshTailorImage(materialModel_, clipSeconds, stillCropped_);
}

// Requests the still at t seconds inside the clip. Everything the worker needs is copied out of
// the model first, so the worker never reads the clip while the main thread may be changing it.
void ZVClipFramePanel::refreshTailorImage(const ZVTrackMaterialModelPtr& model, double t, bool cropped) {
    const VEMediaPtr media = model ? model->media() : nullptr;
    if (!media || media->filePath().isEmpty() || !(media->mediaSize().width() > 0) ||
        !(media->mediaSize().height() > 0)) {
        return;
    }
    // A clip played in reverse is read from its reversed file, or from the source file while no
    // reversed path is set.
    const QString path =
        media->isReverse() && !media->reversePath().isEmpty() ? media->reversePath() : media->filePath();
    const qint64 us = snapshotTimeUs(*model, t);
    const QSizeF size = media->mediaSize();
    const SLIDE_RECT crop = media->originClipRect();
    const bool cut = cropped && isCropped(crop);
    // Each request takes a new number. If requests 1, 2 and 3 are made in quick succession,
    // results 1 and 2 are dropped when they arrive after 3 was made, whatever order decoding
    // finishes in.
    const quint64 generation = ++snapshotGeneration_;
    // Decoding a full-size frame takes longer than a main-thread turn may.
    zv::Dispatch::global([this, guard = QPointer<ZVClipFramePanel>(this), path, us, size, crop, cut, generation] {
        QImage image = VEMediaHelper::snapshotFrameOfMedia(path, us, size, size.height());
        if (cut && !image.isNull()) {
            image = ZVImage::cropImageWithRect(
                image, CROP_RECT{float(crop.left), float(crop.top), float(crop.right), float(crop.bottom)});
        }
        // The guard is read on the main thread only: here the panel may be in its destructor.
        zv::Dispatch::main([this, guard, image = std::move(image), generation] {
            // The guard has to be tested first, since reading snapshotGeneration_ goes through the
            // panel itself.
            if (!guard || generation != snapshotGeneration_) {
                return;
            }
            tailorImageView_->setImage(QPixmap::fromImage(image));
            shownGeneration_ = generation;
            ++stillFramesShown_;
        });
    });
}

ZVButton* ZVClipFramePanel::addButton(const QString& titleKey, bool primary, const QString& objectName) {
    ZVButton* b = makeEditPanelButton(this, titleKey, primary);
    if (!primary) {
        b->setNormalColor(QColor(204, 204, 204));
        b->setHoverColor(QColor(204, 204, 204));
        b->setHighlightColor(QColor(204, 204, 204));
        b->setHasBorder(false);
    }
    b->setObjectName(objectName);
    return b;
}

// Adds to the list without clearing it, so a second call while the panel is open keeps the
// siblings hidden by the first.
void ZVClipFramePanel::hiddenOtherSubView() {
    QWidget* parent = parentWidget();
    if (!parent) {
        return;
    }
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only what is on screen is hidden, so that leaving shows exactly that again.
        if (w && w != this && !w->isHidden() && !hiddenSiblings_.contains(w)) {
            w->hide();
            hiddenSiblings_.append(w);
        }
    }
}

void ZVClipFramePanel::showOtherSubView() {
    // The entries are guarded pointers because a sibling may be deleted while it is hidden.
    for (const QPointer<QWidget>& w : std::as_const(hiddenSiblings_)) {
        if (w) {
            w->show();
        }
    }
    hiddenSiblings_.clear();
}

void ZVClipFramePanel::leave() {
    // Cleared first, so a seek announced during the steps below no longer requests a frame.
    isOpen_ = false;
    // The shared show type is reset only while it still names this panel; if another view has
    // taken over, its type stays.
    if (ZVEditViewManager::sharedManager().editViewShowType() == showType_) {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    }
    showOtherSubView();
    hide();
}

void ZVClipFramePanel::resizeEvent(QResizeEvent* event) {
    ZVEditPanel::resizeEvent(event);
    layoutStill();
    // The buttons are 10 apart, with done ending 15 from the right edge. The scroll view ends 65
    // above the bottom, so their top at 55 stays clear of it.
    cancelButton_->setGeometry(width() - 225, height() - 55, 100, 35);
    doneButton_->setGeometry(width() - 115, height() - 55, 100, 35);
    layoutButtons();
}

void ZVClipFramePanel::paintEvent(QPaintEvent* event) {
    ZVEditPanel::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(kBorder, 2));
    // A pen 2 wide is centred on its line, so insetting by 1 keeps the whole border inside the
    // widget, in the 2 pixel margin the scroll view leaves free.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void ZVClipFramePanel::mousePressEvent(QMouseEvent* event) {
    event->accept(); // the panel's background takes clicks so that nothing beneath gets them
}
