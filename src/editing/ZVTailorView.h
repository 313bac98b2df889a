#pragma once

#include "editing/ZVClipFramePanel.h"
#include "editing/ZVCropBoxView.h"
#include "kit/ZVLocalizedKey.h"

class QCheckBox;

// The crop panel: a still frame of the clip with a crop rectangle over it, a check box that locks the
// rectangle to the project's shape, and Reset, Cancel and Done. Every change of the rectangle is
// posted in points of the picture; the preview turns it into the clip's crop on the previewed copy
// and on the timeline clip at once, and Done leaves the undo record to the timeline.
class ZVTailorView : public ZVClipFramePanel, public ZVCropBoxViewDelegate {
    Q_OBJECT
public:
    explicit ZVTailorView(QWidget* parent = nullptr);

    void setMaterialModel(const ZVTrackMaterialModelPtr& model) override;
    // Closing from outside commits like Done, so the crop the preview applied is undoable.
    void removePanel() override { removeTailorView(); }
    void removeTailorView();

    virtual void resetButtonAction();
    virtual void maintainAspectRatio();
    void cancelButtonAction() override;
    void doneButtonAction() override;

    void zv_cropBoxViewMouseDragged(ZVCropBoxView*, const QRectF&) override { postCropBoxChanged(); }
    void zv_cropBoxViewMouseUp(ZVCropBoxView*, const QRectF&) override { postCropBoxChanged(); }

    ZVCropBoxView* cropBoxView() const { return cropBoxView_; }
    ZVButton* resetButton() const { return resetButton_; }
    QCheckBox* aspectRatioButton() const { return aspectRatioButton_; }

protected:
    ZVTailorView(quint64 showType, const QString& timeLineChangedName, const QString& cropChangedName,
                 const QString& objectName, QWidget* parent);

    void postCropBoxChanged();
    // The box over the whole picture, locked to the project's shape but not reshaped yet.
    void resetBoxToPicture();
    // Sets the lock without reshaping the box now (the ratio is unset while it changes).
    void setLockQuietly(bool locked);
    // The reposted change 0.1 s later reads the box as it is then.
    void postCropBoxChangedLater();
    void layoutButtons() override;

private:
    void setMedia(const VEMediaPtr& media);
    void initImageViewFrame(QSizeF size);

    QString cropChangedName_;
    ZVCropBoxView* cropBoxView_ = nullptr;
    ZVButton* resetButton_ = nullptr;
    QCheckBox* aspectRatioButton_ = nullptr;
    ZVLocalizedKey aspectRatioTitle_;
};

// The zoom segment panel: as the crop panel, over the cropped frame, for the rectangle of the clip's
// selected zoom segment. Done tells the timeline whether the segment is committed for the first time.
class ZVZoomView : public ZVTailorView {
    Q_OBJECT
public:
    explicit ZVZoomView(QWidget* parent = nullptr);

    void setMaterialModel(const ZVTrackMaterialModelPtr& model) override;
    void removePanel() override { removeZoomView(); }
    void removeZoomView();

    void resetButtonAction() override;
    void maintainAspectRatio() override;
    void cancelButtonAction() override;
    void doneButtonAction() override;
    void postZoomAddToVideoNotification();

    const VEZoomModelPtr& zoomModel() const { return zoomModel_; }
    const VEZoomModelPtr& originZoomModel() const { return originZoomModel_; }

private:
    void close();

    VEZoomModelPtr zoomModel_;
    VEZoomModelPtr originZoomModel_;
};
