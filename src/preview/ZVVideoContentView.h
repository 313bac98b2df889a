#pragma once
// The picture area of the preview: a black area fitted to the project's aspect ratio holding the
// engine picture of the timeline's virtual video or of a single library file (one shown at a
// time), the caption overlay, the crop box and two guide lines. A click on the picture selects the
// clip or caption piece under it at the playhead; the crop box then moves, scales and turns it.
#include "data/VEVirualVideo.h"
#include "preview/CropBoxView.h"
#include "preview/ZVCaptionOverlay.h"
#include "timeline/ZVTrackContent.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class BaseVideoView;
class QLabel;
class ZVFlippedView;
class ZVVideoContentView;
class ZVTrackMaterialView;

class ZVVideoContentViewDelegate {
public:
    virtual ~ZVVideoContentViewDelegate() = default;
    // A press inside the picture, before the hit test.
    virtual void videoContentViewMouseDown(ZVVideoContentView*, QMouseEvent*) {}
};

class ZVVideoContentView : public QWidget, public CropBoxViewDelegate {
    Q_OBJECT
public:
    explicit ZVVideoContentView(QWidget* parent = nullptr);
    ~ZVVideoContentView() override;

    ZVVideoContentViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVVideoContentViewDelegate* d) { mDelegate_ = d; }

    ZVFlippedView* videoBackView() const { return videoBackView_; }
    BaseVideoView* trackVideoView() const { return trackVideoView_; }
    BaseVideoView* previewVideoView() const { return previewVideoView_; }
    ZVCaptionOverlay* subtitleView() const { return subtitleView_; }
    CropBoxView* cropBoxView() const { return cropBoxView_; }
    QWidget* horizontalLineView() const { return horizontalLineView_; }
    QWidget* verticalLineView() const { return verticalLineView_; }

    // ---- the two engine pictures ----
    VEVirualVideo& trackVirualVideo() const { return VEMediaManager::shareVirualVideo(); }
    VEVirualVideo* previewVirualVideo() const { return previewVirualVideo_.get(); }
    // After an aspect-ratio change, a new project or an opened one: lay out, make the timeline's
    // engine picture when it has none, and show it.
    void createTrackVirualVideo();
    void createTrackVirualVideo(QWidget* host);
    void createPreViewVirualVideo(QWidget* host);
    void showTrackVirualVideo();
    // Shows a library file alone (the same file twice is built once).
    void addMaterialToPreviewVirualVideo(const ZVTrackMaterialModelPtr& model);
    void deletePreviewVirualVideo(const QString& path = {});
    void continuePreviewVirualVideo();
    const QString& currentPreviewPath() const { return currentPreviewPath_; }
    const VEMediaPtr& previewMedia() const { return previewMedia_; }
    RDVE_AUDIO hPreviewAudio() const { return hPreviewAudio_; }

    // ---- the clip tools: the selected clip alone (seconds from the start of its cut) ----
    void addTrackMaterialToPreview(const ZVTrackMaterialModelPtr& model, double seekTime);
    void tailorViewInitShow(const VEMediaPtr& trackMedia);
    void tailorCropBoxChanged(const VEMediaPtr& trackMedia, QSizeF mediaSize, const QRectF& clipFrame);
    void tailorCancelAction(const VEMediaPtr& trackMedia);
    void tailorDoneAction(const VEMediaPtr& trackMedia);
    void tailorTimeLineChanged(double seekTime);
    void zoomViewInitShow(const VEMediaPtr& trackMedia);
    void zoomCropBoxChanged(const VEMediaPtr& trackMedia, QSizeF mediaSize, const QRectF& clipFrame);
    void zoomCancelAction(const VEMediaPtr& trackMedia);
    void zoomDoneAction(const VEMediaPtr& trackMedia);
    void zoomAddToTrackVideo(const VEMediaPtr& trackMedia);
    void mosaicViewInitShow(const VEMediaPtr& trackMedia);
    void mosaicAddToPreviewVideo(const VEMediaPtr& trackMedia);
    void deLogoAddToPreviewVideo(const VEMediaPtr& trackMedia);
    void deleteMosicAtPreviewView(const VEMediaPtr& trackMedia);
    void mosaicCropBoxChanged(QSizeF mediaSize, const QRectF& clipFrame, const VEMediaPtr& trackMedia);
    void mosaicCancelAction(const VEMediaPtr& trackMedia);
    void mosaicDoneAction(const VEMediaPtr& trackMedia);

    // ---- the clip editor's placement commands (the media is the clip's own) ----
    void videoRotateNotification(const VEMediaPtr& media);
    void videoZoomNotification(const VEMediaPtr& media);
    void videoLocationResetNotification(const VEMediaPtr& media);
    void videoResetCenterNotification(const VEMediaPtr& media);
    void videoResetNotification(const VEMediaPtr& media);
    void editVideoChangeRtShowNotification(const VEMediaPtr& media);

    // ---- captions over the picture and the text-animation preview ----
    void configText(ZVTrackMaterialView* cell);
    // Plays the clip's caption animations once in the single video, then shows the timeline again.
    void subtitleChangeMotionInEdit(const ZVTrackMaterialModelPtr& model);
    // One piece as a caption of the single video (replacing its earlier preview caption).
    void addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& model);
    bool doPlayComplete();
    // A piece's caption in the single video and its preview times (microseconds).
    struct PreviewCaption {
        RDVE_HANDLE vv = nullptr;
        RDVE_CAPTION hCaption = nullptr;
        int64_t startUs = 0;
        int64_t endUs = 0;
        std::weak_ptr<ZVSubtitleBaseModel> piece;
    };
    const PreviewCaption* previewCaption(const ZVSubtitleBaseModel* piece) const;

    // ---- volume: 0 to 1 ----
    void controlTheVolume(double volume);
    void postVideoVolumeChangedNotification(double volume);

    void layoutCustomView();

    // ---- a clip whose file is missing ----
    // The notice over the timeline's picture while the frame shown lies in an offline clip.
    QLabel* offlineNotice() const { return offlineNotice_; }
    // Shows or hides the notice for the timeline picture's frame at `seconds`.
    void refreshOfflineNotice(double seconds);
    // The offline clip at `seconds` (the uppermost row first), or null.
    static ZVTrackMaterialModelPtr offlineClipAt(const ZVMaterialViewDic& rows, double seconds);

    // ---- the selection edited on the picture ----
    ZVTrackMaterialView* materialView() const { return materialView_; }
    void setMaterialView(ZVTrackMaterialView* cell) { materialView_ = cell; }
    const VEMediaPtr& media() const { return media_; }
    // Selects a clip's media (the preview hub's crop-box rules); null leaves no clip selected.
    void setMedia(const VEMediaPtr& media);
    RDVE_MEDIA hMedia() const { return hMedia_; }
    SLIDE_RECT rtShow() const { return rtShow_; }
    SLIDE_RECT originRtShow() const { return originRtShow_; }
    double totalTime() const { return totalTime_; }
    void setTotalTime(double t) { totalTime_ = t; }
    const ZVMaterialViewDicPtr& materialViewDic() const { return materialViewDic_; }
    void setMaterialViewDic(const ZVMaterialViewDicPtr& dic) { materialViewDic_ = dic; }
    // True while a caption piece (not a clip) is the selection.
    bool captionSelected() const { return captionSelected_; }

    bool clickOnMeida(ZVTrackMaterialView* cell, QPointF point);
    void showCropBoxWithMedia(const VEMediaPtr& media);
    void showCropBoxWithSubtitleModel(const ZVSubtitleBaseModelPtr& piece);
    void hiddenCropBox();

    // Snaps a dragged box (in the picture's points) and shows the guide lines it snapped to.
    QRectF showOrHiddenLineView(const QRectF& box, double angle);
    void showHorizontalLine(int position);
    void showVerticalLine(int position);
    void hiddenHorizontalLine();
    void hiddenVerticalLine();

    void postVideoClickOnMediaNotification(ZVTrackMaterialView* cell);
    void postVideoDoubleClickOnMediaNotification(ZVTrackMaterialView* cell);
    void postVideoShowSubtitlesNotification(ZVTrackMaterialView* cell);
    void postCropboxLocationNotification();

    // CropBoxViewDelegate
    void cropBoxViewMouseDown(CropBoxView* box, QMouseEvent* event) override;
    void cropBoxViewMouseDragged(CropBoxView* box, QMouseEvent* event) override;
    void cropBoxViewMouseUp(CropBoxView* box, QMouseEvent* event) override;
    void cropBoxViewAngleChanged(CropBoxView* box, double angle) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void initView();
    void initNotification();
    void removeNotification();
    void mouseDown(QMouseEvent* event, int clickCount);
    void attachEngineView(QWidget* host, RDVE_VIEW view);
    void volumeChangedNotification();
    // Redraws the timeline's picture soon; drags ask many times, the engine hears once.
    void refreshTrackSoon(int delayMs);
    QSizeF pictureSize() const;
    // Stops the single video and takes out its scenes and sounds, keeping the video.
    void emptyPreviewVirualVideo();
    void observePlacementCommands();
    // The shared record of a media posted as a notification's object, found among the selection
    // and the timeline's cells; null when the picture does not know it.
    VEMediaPtr liveMedia(const void* object) const;
    void refreshAndSeekTrack(double seekTime);
    void selectPlacedMedia(const VEMediaPtr& media, const SLIDE_RECT& placement);
    // Puts the box there and the media with it (engine, model, selection); false for an empty picture.
    bool placeBox(const VEMediaPtr& media, const QRectF& box);
    // Moves the box, keeping its size, and places the media there.
    void placeBoxAt(const VEMediaPtr& media, QPointF origin);
    void refreshPreviewLater();
    // A step of a tool's box is watched while it is made: the single clip is drawn again at once
    // (steps that come faster than the preview draws are drawn as the newest one).
    void refreshPreviewNow();
    void refreshTrackLater();
    // The frame size last given to an engine video, so that layouts that change nothing rebuild nothing.
    struct EngineSize {
        RDVE_HANDLE vv = nullptr;
        QSize size;
    };
    void syncEngineFrameSize(RDVE_HANDLE vv, QSize size, EngineSize& sent);
    // The size an engine picture is rendered at: the host's size in device pixels.
    static QSize renderSize(const QWidget* host);

    ZVVideoContentViewDelegate* mDelegate_ = nullptr;
    ZVFlippedView* videoBackView_ = nullptr;
    BaseVideoView* trackVideoView_ = nullptr;
    BaseVideoView* previewVideoView_ = nullptr;
    ZVCaptionOverlay* subtitleView_ = nullptr;
    CropBoxView* cropBoxView_ = nullptr;
    QWidget* horizontalLineView_ = nullptr;
    QWidget* verticalLineView_ = nullptr;
    QLabel* offlineNotice_ = nullptr;

    std::unique_ptr<VEVirualVideo> previewVirualVideo_;
    QString currentPreviewPath_;
    std::map<const ZVSubtitleBaseModel*, PreviewCaption> previewCaptions_;
    VEMediaPtr previewMedia_;
    RDVE_AUDIO hPreviewAudio_ = nullptr;

    QPointer<ZVTrackMaterialView> materialView_;
    VEMediaPtr media_;
    RDVE_MEDIA hMedia_ = nullptr;
    SLIDE_RECT rtShow_{};
    SLIDE_RECT originRtShow_{};
    // The media whose placement originRtShow_ holds; empty when the gesture's origin is unknown.
    std::weak_ptr<VEMedia> originMedia_;
    bool captionSelected_ = false;
    double totalTime_ = 0;
    ZVMaterialViewDicPtr materialViewDic_;
    bool observing_ = false;
    bool trackRefreshQueued_ = false;
    EngineSize trackEngineSize_;
    EngineSize previewEngineSize_;
};
