#pragma once

#include "data/ZVTrackMaterialEngine.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackLayerView.h"

#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class ZVFlippedImageView;
class ZVTrackZoomView;

// A piece of a cell's decoration (its picture, kind icon, name, description or transition badge).
// The cell draws these itself rather than through child widgets: a zoom step shows or hides hundreds
// of cells at once, and each child widget would be shown and hidden with them.
class ZVTrackCellPart {
public:
    bool isHidden() const { return hidden_; }
    // Where the piece lies, in the cell widget's coordinates.
    QRect geometry() const { return geometry_; }
    int width() const { return geometry_.width(); }
    const QPixmap& image() const { return image_; }
    const QString& stringValue() const { return text_; }

private:
    friend class ZVTrackMaterialView;
    bool hidden_ = true;
    QRect geometry_;
    QPixmap image_;
    QString text_;
};

// The cell that stands for one material on a timeline row: frames itself from the material's
// times and the timeline scale, shows a picture, icon and name by kind, selection, the badge of
// the transition that follows it, the clip's zoom segments, resize cursors at its ends and a strip
// of thumbnails along the visible part of a video. The decoration is drawn by the cell; only the
// thumbnails and zoom markers are child widgets. It also carries the clip's engine objects in the
// timeline's virtual video (ZVTrackMaterialEngine). Main thread only.
class ZVTrackMaterialView : public ZVTrackLayerView {
    Q_OBJECT
public:
    explicit ZVTrackMaterialView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~ZVTrackMaterialView() override;

    // ---- The view ----
    const ZVTrackMaterialModelPtr& materialModel() const { return materialModel_; }
    // Stores the material and shows it; frames the cell when the scale is known. Null is ignored.
    void setMaterialModel(const ZVTrackMaterialModelPtr& model);
    double secondWidth() const { return secondWidth_; }
    // Stores the scale, frames the cell from the material's times and drops its thumbnails.
    void setSecondWidth(double secondWidth);
    // Frames the cell from its clip's times again (after the record's times changed).
    void refreshFrame();
    void setFrame(const QRectF& frame) override;

    double selected() const { return selected_; }
    void setSelected(double selected);
    bool transitionSelected() const { return transitionSelected_; }
    void setTransitionSelected(bool selected) { transitionSelected_ = selected; }
    qint64 zoomSelectedIndex() const { return zoomSelectedIndex_; }
    void setZoomSelectedIndex(qint64 index);

    QColor borderColor() const;
    const ZVTrackCellPart* nameLabel() const { return &nameLabel_; }
    const ZVTrackCellPart* describeLabel() const { return &describeLabel_; }
    const ZVTrackCellPart* contentImageView() const { return &contentImageView_; }
    const ZVTrackCellPart* iconImageView() const { return &iconImageView_; }
    const ZVTrackCellPart* transitionImageView() const { return &transitionImageView_; }
    const QVector<ZVTrackZoomView*>& zoomViewArray() const { return zoomViewArray_; }
    // Thumbnail image views by index ("%d").
    const QMap<QString, ZVFlippedImageView*>& drawPictureDictionary() const { return drawPictureDictionary_; }
    // Whether slot `index` shows the picture at its own time (not yet when it shows its key frame's).
    bool pictureIsExact(int index) const { return exactPictures_.contains(index); }

    // The badge of the transition that follows this clip, sized to the transition's length.
    void refreshTransitionImageView(const ZVTrackMaterialModelPtr& transition);

    ZVTrackZoomView* addZoomView(const VEZoomModelPtr& zoom);
    ZVTrackZoomView* addZoomModelToTrackView(const VEZoomModelPtr& zoom);
    void updateZoomView();

    // Replaces the two resize-cursor zones; call after every change of the cell's geometry.
    void customUpdateTrackingAreas();
    void ChangeLoanguage();
    // The text the user gave the clip (a text clip's OK): its record and its labels.
    void setDisplayText(const QString& text);

    // ---- Thumbnails ----
    // Chooses the thumbnails of the visible part (visible width, horizontal scroll offset) and
    // starts a background job for the missing ones.
    void drawPicturesOfVideo(double trackWidth, double trackOffsetX);
    void drawPicturesWithArray(const QVector<int>& indexes, double trackWidth, double trackOffsetX);
    void removeAllPictures();

    // Thumbnail geometry: slot width for choosing (a × h) and placing (whole points), snapshot width.
    static double thumbnailChoiceWidth(qint64 pixelWidth, qint64 pixelHeight, double height);
    static double thumbnailSlotWidth(qint64 pixelWidth, qint64 pixelHeight, double height);
    static int snapshotWidth(qint64 pixelWidth, qint64 pixelHeight);
    // Source time (µs) of thumbnail n: at least 0.1 s in, at most 0.1 s before the source's end.
    static int64_t thumbnailSourceTime(int index, double slotWidth, double secondWidth, double speed, double leftTime,
                                       double totalTime);

    // ---- Engine operations on the timeline's virtual video ----
    ZVTrackMaterialEngine& engine() { return engine_; }
    RDVE_MEDIA hBackgroundMedia() const { return engine_.hBackgroundMedia(); }
    void setHBackgroundMedia(RDVE_MEDIA media) { engine_.setHBackgroundMedia(media); }

    void addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& model);
    // What makes a placed text clip's text boxes (the text module's, installed at start-up).
    static void setTextBoxMaker(std::function<void(const ZVTrackMaterialModelPtr&)> maker);
    void setUpText(const QString& path, const ZVTrackMaterialModelPtr& model, float currentTime) {
        engine_.setUpText(path, model, currentTime);
    }
    void addSubtitle(const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& model, float currentTime) {
        engine_.addSubtitle(piece, model, currentTime);
    }
    void removeMaterialOfVirualVideo() { engine_.removeMaterialOfVirualVideo(); }
    void removeTransitionMaterialOfVirualVideo();
    void removeTextMaterialOfVirualVideo() { engine_.removeTextMaterialOfVirualVideo(); }
    void isShowMaterialOfVirualVideo(bool show) { engine_.isShowMaterialOfVirualVideo(show); }
    void updateSceneTimeline(const ZVTrackMaterialModelPtr& model, double seekTime) {
        engine_.updateSceneTimeline(model, seekTime);
    }
    ZVTrackMaterialEngine::PreviewRefresh applySceneTimeline(const ZVTrackMaterialModelPtr& model, double seekTime) {
        return engine_.applySceneTimeline(model, seekTime);
    }
    void refreshPreview(ZVTrackMaterialEngine::PreviewRefresh refresh, double seekTime) const {
        engine_.refreshPreview(refresh, seekTime);
    }
    void updateSubtitleModel(const ZVTrackMaterialModelPtr& model) { engine_.updateSubtitleModel(model); }
    void globalVolumeChanged(double volume) { engine_.globalVolumeChanged(volume); }
    void changeVideoMuteState(bool mute) { engine_.changeVideoMuteState(mute); }
    void splitAudioAtMaterial() { engine_.splitAudioAtMaterial(); }
    void configMediaBackground(const VEMediaPtr& media) { engine_.configMediaBackground(media); }
    void removeBackgroundImageMedia() { engine_.removeBackgroundImageMedia(); }
    void addBackgroundImageMedia(const VEMediaPtr& media, const QString& path) {
        engine_.addBackgroundImageMedia(media, path);
    }

    void addTranitionToMaterial(const ZVTrackMaterialModelPtr& transition) {
        engine_.addTranitionToMaterial(transition);
    }
    void addZoomModelToVirualVideo(const VEZoomModelPtr& zoom);
    void updateZoomTimeline(const VEZoomModelPtr& zoom);
    void deleteZoomViewAtIndex(qint64 index);
    // Mouse editing: the segment at `index` becomes the last marker and record, selected and on top.
    void bringZoomToFront(qint64 index);

signals:
    // The cell became selected or stopped being selected.
    void selectionChanged();

protected:
    void widgetPlaced() override;
    void nearWindowChanged(bool near) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Overlay;
    // The pieces drawn under the child widgets, and those drawn above them.
    void paintUnderlay(QPainter& painter) const;
    void paintOverlay(QPainter& painter) const;
    // The overlay widget exists while there are child widgets to draw above; else the cell draws all.
    void syncOverlay();
    void frameFromMaterial();
    void layoutForFrame();
    void layoutTransitionBadge(double badgeWidth);
    // A slot's picture from the thumbnail cache, on the main thread: a quick one (its key frame's)
    // until the exact one comes; `stage` is the cache's ZVThumbnailCache::Stage.
    void takePicture(int index, const QImage& picture, int stage, quint64 generation);
    void placePicture(int index, const QImage& picture, bool exact);
    QString displayName() const;

    ZVTrackMaterialModelPtr materialModel_;
    ZVTrackMaterialEngine engine_;
    double secondWidth_ = 0;
    double selected_ = 0;
    bool transitionSelected_ = false;
    // The badge's length in seconds as last laid out; kept while only the window moves.
    double badgeSeconds_ = 1;
    qint64 zoomSelectedIndex_ = -1;

    ZVTrackCellPart contentImageView_;
    ZVTrackCellPart iconImageView_;
    ZVTrackCellPart nameLabel_;
    ZVTrackCellPart describeLabel_;
    ZVTrackCellPart transitionImageView_;
    QColor borderColor_;
    QWidget* overlay_ = nullptr;
    QVector<ZVTrackZoomView*> zoomViewArray_;
    QMap<QString, ZVFlippedImageView*> drawPictureDictionary_;

    // Pictures of jobs started before the last removeAllPictures (another scale) are dropped,
    // and so are pictures for slots no longer in the kept range.
    quint64 pictureGeneration_ = 0;
    int keptFirst_ = 0;
    int keptLast_ = 0;
    // The slots in view (the kept ones less the margin).
    int visibleFirst_ = 0;
    int visibleLast_ = -1;
    // Lets running thumbnail jobs stop early once the cell is gone.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    // The generation whose pictures are still wanted: a job of an older one stops.
    std::shared_ptr<std::atomic<quint64>> jobGeneration_ = std::make_shared<std::atomic<quint64>>(0);
    // The kept slots (first in the high half, last in the low half): a job skips the slots
    // scrolled away before their turn.
    std::shared_ptr<std::atomic<qint64>> keptWindow_ = std::make_shared<std::atomic<qint64>>(-1);
    // Slots whose exact picture is still asked for in this generation.
    QSet<int> requestedPictures_;
    // Slots that show their exact picture (the others a quick one, the key frame's).
    QSet<int> exactPictures_;
};
