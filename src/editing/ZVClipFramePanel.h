#pragma once

#include "data/VEMedia.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVEditPanel.h"

#include <QPointer>

class ZVButton;
class ZVFlippedImageView;
class ZVFlippedScrollView;
class ZVFlippedView;

// What the crop, zoom and mosaic panels share: a still frame of one clip at the playhead, fitted into
// a scrolled area above a row of buttons, that follows the transport slider and the ruler while the
// panel is open; the panel covers the library area and hides what was shown there until it closes.
class ZVClipFramePanel : public ZVEditPanel {
    Q_OBJECT
public:
    ~ZVClipFramePanel() override;

    // "seekTime" (timeline seconds) and "materialModel", in that order, as the shell opens a panel.
    void configure(quint64 type, const QVariantMap& userInfo) override;

    virtual void setMaterialModel(const ZVTrackMaterialModelPtr& model) = 0;
    virtual void cancelButtonAction() = 0;
    virtual void doneButtonAction() = 0;
    void setSeekTime(float seconds) { seekTime_ = seconds; }
    float seekTime() const { return seekTime_; }
    const ZVTrackMaterialModelPtr& materialModel() const { return materialModel_; }
    const VEMediaPtr& media() const { return media_; }
    const VEMediaPtr& originMedia() const { return originMedia_; }
    // From opening until Done, Cancel or the shell's close.
    bool isOpen() const { return isOpen_; }

    ZVFlippedScrollView* scrollView() const { return scrollView_; }
    ZVFlippedView* documentView() const { return documentView_; }
    ZVFlippedImageView* tailorImageView() const { return tailorImageView_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* doneButton() const { return doneButton_; }

    // The source time of a still frame t seconds into the clip on the timeline, in whole
    // microseconds: the cut-in plus t at the clip's speed, kept inside [0.1 s, the source's length].
    static qint64 snapshotTimeUs(const ZVTrackMaterialModel& model, double t);
    // True when a crop leaves the whole frame (compared as the engine stores it, single precision).
    static bool isCropped(const SLIDE_RECT& crop);
    // The size a crop leaves of a picture.
    static QSizeF croppedSize(QSizeF size, const SLIDE_RECT& crop);
    // A rectangle of the still frame as fractions of it, and back.
    static SLIDE_RECT fractionsOf(const QRectF& rect, QSizeF picture);
    static QRectF rectOf(const SLIDE_RECT& r, QSizeF picture);

    // The still frame's number of finished loads (tests wait on it).
    int stillFramesShown() const { return stillFramesShown_; }
    bool stillFramePending() const { return shownGeneration_ != snapshotGeneration_; }

protected:
    // `buttonPrefix` starts the object names of the panel's buttons.
    ZVClipFramePanel(quint64 showType, const QString& timeLineChangedName, const QString& buttonPrefix,
                     QWidget* parent);

    // The opening's first steps: hides the library area's views and takes the clip, its media record
    // and a copy of it; false (nothing bound) without a clip. `cropped`: the still frame shows the crop.
    bool bindClip(const ZVTrackMaterialModelPtr& model, bool cropped);
    // Fits the picture of `size` into the scrolled area, as at opening.
    void placeStill(QSizeF size);
    // Shows the frame t seconds into the clip, cut to the clip's crop when `cropped`.
    void refreshTailorImage(const ZVTrackMaterialModelPtr& model, double t, bool cropped);
    // t seconds into the clip as the opening shows it: 0.1 s when the playhead is not past the start.
    double openingClipTime() const;
    ZVButton* addButton(const QString& titleKey, bool primary, const QString& objectName);
    void hiddenOtherSubView();
    void showOtherSubView();
    // Leaves the library area: the show type back to none, the hidden views shown again.
    void leave();
    // The buttons left of Cancel; the still frame's area, Cancel and Done are laid out by the base.
    virtual void layoutButtons() = 0;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    ZVTrackMaterialModelPtr materialModel_;
    VEMediaPtr media_;
    VEMediaPtr originMedia_;
    float seekTime_ = 0;
    bool isOpen_ = false;
    bool stillCropped_ = false;

private:
    void layoutStill();
    void seekInClip(double clipSeconds);

    quint64 showType_;
    ZVFlippedScrollView* scrollView_ = nullptr;
    ZVFlippedView* documentView_ = nullptr;
    ZVFlippedImageView* tailorImageView_ = nullptr;
    ZVFlippedView* fillWhiteView_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    QList<QPointer<QWidget>> hiddenSiblings_;
    // Snapshots load off the main thread; only the newest request's picture is shown.
    quint64 snapshotGeneration_ = 0;
    quint64 shownGeneration_ = 0;
    int stillFramesShown_ = 0;
};
