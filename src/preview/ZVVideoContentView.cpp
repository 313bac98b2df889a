/*
 * Lays out the preview picture and runs the two engine videos behind it: the timeline's, shown in
 * trackVideoView_, and a single-file one, shown in previewVideoView_, with one host hidden while
 * the other is shown. Both hosts and their overlays share videoBackView_, which is fitted to the
 * project's aspect ratio. An engine video needs a laid-out host, so layout comes before creation,
 * and later layouts send the engine the new size. Previewing a file reuses the single video,
 * emptied first, until deletePreviewVirualVideo tears it down. The volume is kept by the
 * timeline's video and reaches the previewed file through a notification.
 */
#include "preview/ZVVideoContentView.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitleBaseModel.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVKitImages.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/BaseVideoView.h"
#include "preview/ZVEnginePreviewControl.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVPreviewGeometry.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using zv::NotificationCenter;
namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {

// A solid blue strip that starts hidden and lets the mouse through, so it cannot interrupt a drag
// on the box beneath it.
QWidget* guideLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(98, 168, 255));
    line->setPalette(pal);
    line->hide();
    return line;
}

// The picture shown for a sound file without cover art (drawn when the bundle has none).
QImage bigAudioImage() {
    const QPixmap shipped = ZVKitImages::named(QStringLiteral("imgBigAudio"));
    if (!shipped.isNull())
        return shipped.toImage();
    QImage img(640, 360, QImage::Format_RGB32);
    img.fill(QColor(34, 38, 52));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(98, 168, 255));
    // a quaver: two heads joined by a beam
    p.drawEllipse(QRectF(250, 210, 56, 40));
    p.drawEllipse(QRectF(350, 190, 56, 40));
    // Each stem ends flush with its head's right edge: 250 + 56 = 296 + 10 = 306, and 350 + 56 =
    // 396 + 10 = 406.
    p.drawRect(QRectF(296, 110, 10, 122));
    p.drawRect(QRectF(396, 90, 10, 122));
    QPolygonF beam({QPointF(296, 110), QPointF(406, 90), QPointF(406, 116), QPointF(296, 136)});
    p.drawPolygon(beam);
    return img;
}

// Truncates like the engine's own time conversion: 1.2345678 s becomes 1,234,567, not 1,234,568.
int64_t wholeMicroseconds(double seconds) {
    return int64_t(std::trunc(seconds * 1'000'000.0));
}

} // namespace

ZVVideoContentView::ZVVideoContentView(QWidget* parent) : QWidget(parent) {
    initView();
}

// Observers go first, so no notification can reach a half-destroyed view. The single video is torn
// down here because that needs previewVideoView_, a child widget which still exists until the
// QWidget destructor runs.
ZVVideoContentView::~ZVVideoContentView() {
    removeNotification();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (previewVirualVideo_)
        deletePreviewVirualVideo();
}

void ZVVideoContentView::initView() {
    // Registered under this, not under &observing_ like the others, so it survives
    // removeNotification when the view changes its parent; only the destructor removes it.
    NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                    [this](const zv::NotificationEvent&) {
                                                        update();
                                                        for (QWidget* w : findChildren<QWidget*>(
                                                                 Qt::FindDirectChildrenOnly))
                                                            w->update();
                                                    });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    setPalette(pal);

    videoBackView_ = new ZVFlippedView(this);
    videoBackView_->setLayerBackgroundColor(Qt::black);
    trackVideoView_ = new BaseVideoView(videoBackView_);
    previewVideoView_ = new BaseVideoView(videoBackView_);
    previewVideoView_->hide();
    subtitleView_ = ZVCaptionOverlay::create(videoBackView_);
    subtitleView_->setObjectName(QStringLiteral("subtitleView"));
    subtitleView_->hide();
    cropBoxView_ = new CropBoxView(QRectF(), videoBackView_);
    cropBoxView_->hide();
    cropBoxView_->setDelegate(this);
    // Text clips' boxes lie on the timeline picture's text-box layer, which takes the mouse only on
    // the boxes it shows.
    if (QWidget* layer = trackVideoView_->textBGView()) {
        // Under videoBackView_ the layer is out of reach of attachEngineView, which deletes the
        // direct children of its host. Qt hides a widget when its parent changes, hence the show.
        layer->setParent(videoBackView_);
        layer->show();
        trackVirualVideo().setTextBGView(layer);
    }
    // Created after the other layers, so the guides and the notice stack above them.
    horizontalLineView_ = guideLine(videoBackView_);
    verticalLineView_ = guideLine(videoBackView_);
    offlineNotice_ = new QLabel(videoBackView_);
    offlineNotice_->setObjectName(QStringLiteral("offlineNotice"));
    offlineNotice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    offlineNotice_->setStyleSheet(
        QStringLiteral("QLabel { background: #C83232; color: white; padding: 3px 8px; border-radius: 3px; }"));
    offlineNotice_->hide();

    // The hosts must have a size before the engine videos are made, since both create methods
    // return without doing anything for a host of zero width.
    layoutCustomView();
    createTrackVirualVideo(trackVideoView_);
    createPreViewVirualVideo(previewVideoView_);
    if (parentWidget())
        initNotification();
}

bool ZVVideoContentView::event(QEvent* event) {
    // Qt sends this event after the change, so parentWidget() is already the new parent, or null
    // when the view was taken out.
    if (event->type() == QEvent::ParentChange) {
        // observers belong to a view that is in a window, registered once
        removeNotification();
        if (parentWidget())
            initNotification();
    }
    return QWidget::event(event);
}

void ZVVideoContentView::initNotification() {
    // The address of observing_ serves as the observer key, which lets removeNotification drop
    // this group and leave the language observer in place.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(&observing_, N::TrackViewInitializeNotification, [this](const zv::NotificationEvent& e) {
        setMaterialViewDic(e.userInfo.value(K::materialViewDic).value<ZVMaterialViewDicPtr>());
    });
    center.addObserver(&observing_, N::VideoVolumeChangedNotification,
                       [this](const zv::NotificationEvent&) { volumeChangedNotification(); });
    observePlacementCommands();
    observing_ = true;
}

void ZVVideoContentView::removeNotification() {
    if (!observing_)
        return;
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&observing_));
    observing_ = false;
}

void ZVVideoContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

QSizeF ZVVideoContentView::pictureSize() const {
    return QSizeF(trackVideoView_->size());
}

// Fits the picture area to the project's ratio, spreads every layer over it and then tells the
// engine. With a 16:9 project in an 800 x 800 view the area is 800 x 450, placed 175 below the
// top.
void ZVVideoContentView::layoutCustomView() {
    const QRectF area =
        zv::preview::pictureAreaRect(QSizeF(size()), ZVProjectManager::sharedManager().aspectRationValue());
    videoBackView_->setGeometry(area.toRect());
    const QRect bounds(QPoint(0, 0), videoBackView_->size());
    for (QWidget* w : {static_cast<QWidget*>(trackVideoView_), static_cast<QWidget*>(previewVideoView_),
                       static_cast<QWidget*>(subtitleView_), static_cast<QWidget*>(cropBoxView_)})
        w->setGeometry(bounds);
    for (BaseVideoView* host : {trackVideoView_, previewVideoView_})
        if (QWidget* overlay = host->textBGView())
            overlay->setGeometry(bounds);
    // Two units are in use: the text-box reference gets the size in points, the engine gets device
    // pixels from renderSize.
    trackVirualVideo().setVideoFrameSize(pictureSize());
    syncEngineFrameSize(trackVirualVideo().hVirualVideo(), renderSize(trackVideoView_), trackEngineSize_);
    if (previewVirualVideo_)
        syncEngineFrameSize(previewVirualVideo_->hVirualVideo(), renderSize(previewVideoView_), previewEngineSize_);
    if (cropBoxView_->isVisible() && media_)
        showCropBoxWithMedia(media_); // the box follows the new picture size
}

// ---- engine pictures ----

QSize ZVVideoContentView::renderSize(const QWidget* host) {
    // On a scaled display a picture rendered at the size in points is stretched and blurred.
    const qreal ratio = host->devicePixelRatioF();
    // the engine takes even sizes only (4:2:0 pictures)
    auto even = [](qreal v) { return std::max(2, int(std::lround(v)) & ~1); };
    // Clearing the lowest bit rounds odd values down: 401 points at a ratio of 1.25 give 501.25,
    // then 501, then 500. The floor of 2 keeps a collapsed host from yielding 0.
    return QSize(even(host->width() * ratio), even(host->height() * ratio));
}

// sent remembers the last handle and size passed on, so repeated layouts at one size cost no
// engine call. A handle seen for the first time is only recorded; a known one with a new size is
// resized and, if the engine accepts, redrawn shortly after.
void ZVVideoContentView::syncEngineFrameSize(RDVE_HANDLE vv, QSize size, EngineSize& sent) {
    // the engine renders at the size it was made with; a picture made while the view was still
    // small would stay blurred after the window grew
    if (!vv || size.isEmpty() || (sent.vv == vv && sent.size == size))
        return;
    const bool known = sent.vv == vv;
    sent = {vv, size};
    if (!known)
        return; // just made at this size
    if (rdVESetFrameSize(vv, size.width(), size.height()) > 0)
        zv::preview::refreshLater(vv, this);
}

// Replaces whatever the host shows with view. A null view just empties the host, which is how
// deletePreviewVirualVideo uses it.
void ZVVideoContentView::attachEngineView(QWidget* host, RDVE_VIEW view) {
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child; // an engine view detaches itself from the engine when deleted
    if (!view)
        return;
    // The layout outlives the deleted child, so it is reused for the next engine view instead of
    // being installed twice.
    auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    auto* w = static_cast<QWidget*>(view);
    layout->addWidget(w);
    w->show();
    // Only the timeline's picture drives the offline notice. The time arrives in microseconds, so
    // 2,500,000 becomes 2.5 s; the connection ends when the engine view is deleted.
    if (host == trackVideoView_)
        if (auto* engineView = qobject_cast<ZVEnginePreviewView*>(w))
            connect(engineView, &ZVEnginePreviewView::frameShown, this,
                    [this](qint64 ptsUs) { refreshOfflineNotice(double(ptsUs) / 1e6); });
}

// Finds the offline clip under the given time, preferring the highest row number whatever order
// the rows are visited in. Returns null when there is none.
ZVTrackMaterialModelPtr ZVVideoContentView::offlineClipAt(const ZVMaterialViewDic& rows, double seconds) {
    ZVTrackMaterialModelPtr found;
    qint64 foundRow = -1;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const qint64 row = it.key().toLongLong();
        if (row <= foundRow)
            continue;
        for (ZVTrackMaterialView* cell : it.value()) {
            const ZVTrackMaterialModelPtr m = cell ? cell->materialModel() : nullptr;
            // The end is exclusive: a clip from 2 s to 5 s is no longer found at exactly 5 s,
            // where the next clip may begin.
            if (m && m->isOffline() && m->mediaOriginTime() <= seconds && seconds < m->timelineEnd()) {
                found = m;
                foundRow = row;
                break;
            }
        }
    }
    return found;
}

// Runs for each timeline picture shown. The notice also goes away when there are no rows yet or
// the timeline's host is hidden.
void ZVVideoContentView::refreshOfflineNotice(double seconds) {
    const ZVTrackMaterialModelPtr clip =
        materialViewDic_ && trackVideoView_->isVisible() ? offlineClipAt(*materialViewDic_, seconds) : nullptr;
    if (!clip) {
        offlineNotice_->hide();
        return;
    }
    offlineNotice_->setText(localizedString(QStringLiteral("MediaOffline")) + QStringLiteral("  ") +
                            clip->offlineFileName());
    offlineNotice_->adjustSize();
    // Leaves the 8 point margin of the move below on both sides: a 320 point picture gives at most
    // 304. The cap has to follow adjustSize, which would otherwise undo it.
    const int room = std::max(0, videoBackView_->width() - 16);
    if (offlineNotice_->width() > room)
        offlineNotice_->resize(room, offlineNotice_->height());
    offlineNotice_->move(8, 8);
    offlineNotice_->show();
    offlineNotice_->raise();
}

// Lays out again first, so a call made once the view has its real size gets past the size check in
// the overload below.
void ZVVideoContentView::createTrackVirualVideo() {
    layoutCustomView();
    createTrackVirualVideo(trackVideoView_);
    showTrackVirualVideo();
}

void ZVVideoContentView::createTrackVirualVideo(QWidget* host) {
    VEVirualVideo& vv = trackVirualVideo();
    // A positive ratio marks a video that already exists, which makes repeated calls harmless.
    if (vv.displayRatio() > 0)
        return;
    // A host not laid out yet has no picture size; the engine would refuse it and the failure
    // would take the timeline's engine video with it. The shell asks again once laid out.
    if (host->width() <= 0 || host->height() <= 0)
        return;
    attachEngineView(host, vv.createPreviewWithDisplayRatio(ZVProjectManager::sharedManager().aspectRationValue(),
                                                           QSizeF(renderSize(host))));
    vv.setVideoFrameSize(pictureSize()); // the text-box reference stays in points
    // Recorded so that the next layout at this size does not send it again.
    trackEngineSize_ = {vv.hVirualVideo(), renderSize(host)};
}

void ZVVideoContentView::createPreViewVirualVideo(QWidget* host) {
    if (host->width() == 0 || previewVirualVideo_)
        return;
    previewVirualVideo_ = std::make_unique<VEVirualVideo>();
    attachEngineView(host, previewVirualVideo_->createPreviewWithDisplayRatio(
                               ZVProjectManager::sharedManager().aspectRationValue(), QSizeF(renderSize(host))));
    previewEngineSize_ = {previewVirualVideo_->hVirualVideo(), renderSize(host)};
}

void ZVVideoContentView::showTrackVirualVideo() {
    previewVideoView_->hide();
    trackVideoView_->show();
}

// Empties the single video but keeps it and its view for the next file. hPreviewAudio_ is nulled
// because its sound was just cleared, and volumeChangedNotification would otherwise use the old
// handle.
void ZVVideoContentView::emptyPreviewVirualVideo() {
    if (!previewVirualVideo_)
        return;
    const RDVE_HANDLE h = previewVirualVideo_->hVirualVideo();
    rdVEPreviewStop(h);
    rdVEClearAudioMedias(h);
    hPreviewAudio_ = nullptr;
    previewVirualVideo_->removeAllScene();
}

// Shows one file by itself in place of the timeline. The steps are: switch hosts, empty the single
// video, build one scene with one picture or video, add the sound if it needs its own track, then
// show the first frame paused.
void ZVVideoContentView::addMaterialToPreviewVirualVideo(const ZVTrackMaterialModelPtr& m) {
    if (!m)
        return;
    cropBoxView_->hide();
    const QString path = m->filePath();
    if (path.isEmpty())
        return;
    previewVideoView_->show();
    trackVideoView_->hide();
    // The same file is still loaded, so switching the hosts was enough.
    if (path == currentPreviewPath_)
        return;
    currentPreviewPath_ = path;
    emptyPreviewVirualVideo();
    previewMedia_.reset();
    createPreViewVirualVideo(previewVideoView_);
    if (!previewVirualVideo_ || !previewVirualVideo_->hVirualVideo()) {
        currentPreviewPath_.clear(); // nothing was built: the same file may be asked for again
        return;
    }
    VEVirualVideo& single = *previewVirualVideo_;
    const RDVE_HANDLE h = single.hVirualVideo();

    const auto kind = zv::preview::previewFileKind(path);
    if (kind == zv::preview::PreviewFileKind::NotShown)
        return;
    const bool timed = kind == zv::preview::PreviewFileKind::Audio || kind == zv::preview::PreviewFileKind::Video;
    // Sound and video last as long as the file; a still gets 5 s.
    auto scene = VEScene::initWithStartTime(0, timed ? wholeMicroseconds(m->mediaTotalTime()) : 5'000'000);

    const bool soundOnly = kind == zv::preview::PreviewFileKind::Audio && m->cover().isEmpty();
    const double volume = trackVirualVideo().globalVolume();
    if (!soundOnly) {
        previewMedia_ = VEMedia::initWithPath(path);
        previewMedia_->setMediaSize(QSizeF(double(m->width()), double(m->height())));
    } else {
        const QImage picture = bigAudioImage();
        ZVFileManager& files = ZVFileManager::sharedManager();
        // Media are opened by path, so the drawn picture has to be written to a file first.
        files.saveAudioBGImage(picture);
        previewMedia_ = VEMedia::initWithPath(files.audioBGImagePath());
        previewMedia_->setMediaSize(QSizeF(picture.size()));
    }
    rdVESetMediaFactor(previewMedia_->hMedia(), float(volume));
    previewMedia_->setDisplayMode(0);
    rdVESetMediaDisplayMode(previewMedia_->hMedia(), 0);
    scene->addMedia(previewMedia_);
    single.addScene(scene);
    if (soundOnly) {
        // Only the clip's part between its left and right media times is used, placed at the start
        // of the preview.
        hPreviewAudio_ = rdVEAddAudioMedia(h, path.toUtf8().constData(), 0, 0, wholeMicroseconds(m->mediaLeftTime()),
                                           wholeMicroseconds(m->mediaRightTime()), 1.0);
        rdVESetAudioMediaVolFactor(hPreviewAudio_, volume);
    }
    zv::preview::showFirstFrame(h);
    zv::preview::refreshLater(h, this);
}

// Works from the inside out: playback stops, contents and finish callback go, then the engine view
// is deleted, and only then is the video itself destroyed. The callback must be cleared while the
// handle is still valid.
void ZVVideoContentView::deletePreviewVirualVideo(const QString&) {
    if (previewVirualVideo_) {
        RDVE_HANDLE h = previewVirualVideo_->hVirualVideo();
        rdVEPreviewStop(h);
        rdVEClearScenes(h);
        rdVEClearAudioMedias(h);
        zv::preview::clearPlayFinishCallback(h);
    }
    hPreviewAudio_ = nullptr;
    previewMedia_.reset();
    attachEngineView(previewVideoView_, nullptr);
    if (previewVirualVideo_) {
        previewVirualVideo_->virtualVideoDestory();
        previewVirualVideo_.reset();
    }
    previewCaptions_.clear(); // they went with the single video
    // Without this, addMaterialToPreviewVirualVideo would take the same file for loaded and show
    // an empty host.
    currentPreviewPath_.clear();
}

void ZVVideoContentView::continuePreviewVirualVideo() {
    if (previewVirualVideo_ && previewVirualVideo_->hVirualVideo())
        rdVEPreviewConintue(previewVirualVideo_->hVirualVideo());
}

// ---- volume ----

void ZVVideoContentView::controlTheVolume(double volume) {
    postVideoVolumeChangedNotification(volume);
}

// The volume is stored before posting, because volumeChangedNotification reads it back from the
// timeline's video rather than from the event.
void ZVVideoContentView::postVideoVolumeChangedNotification(double volume) {
    trackVirualVideo().setGlobalVolume(volume);
    NotificationCenter::defaultCenter().postNotification(N::VideoVolumeChangedNotification);
}

// Brings the previewed file to the shared volume. Both members are null when no file is loaded;
// for a sound file without cover, both are set and it is the audio handle that carries the sound.
void ZVVideoContentView::volumeChangedNotification() {
    const double volume = trackVirualVideo().globalVolume();
    if (hPreviewAudio_)
        rdVESetAudioMediaVolFactor(hPreviewAudio_, volume);
    if (previewMedia_)
        rdVESetMediaFactor(previewMedia_->hMedia(), float(volume));
}
