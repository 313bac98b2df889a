#pragma once

#include "editing/ZVClipFramePanel.h"
#include "editing/ZVCropBoxView.h"

// The mosaic and logo-removal panel: one box per region of the clip over its (cropped) still frame.
// The user adds boxes of either kind, selects, moves, resizes and deletes them, and ends with Done or
// Cancel. The panel edits the region lists of the clip's record and posts; the preview makes the
// engine regions and the timeline records Done for undo.
//
// The boxes mirror the record lists index by index; at most one box is selected, the last of its
// list, and the record's selected index of that kind points at it while the other kind's is -1.
class ZVMosaicView : public ZVClipFramePanel, public ZVCropBoxViewDelegate {
    Q_OBJECT
public:
    explicit ZVMosaicView(QWidget* parent = nullptr);

    void setMaterialModel(const ZVTrackMaterialModelPtr& model) override;
    void removePanel() override { removeMosaicView(); }
    void removeMosaicView();

    void addMosaicButtonAction();
    void addDeLogoButtonAction();
    void deleteButtonAction();
    void cancelButtonAction() override;
    void doneButtonAction() override;

    void zv_cropBoxViewMouseDown(ZVCropBoxView* box, const QRectF&) override;
    void zv_cropBoxViewMouseDragged(ZVCropBoxView* box, const QRectF&) override { boxChanged(box); }
    void zv_cropBoxViewMouseUp(ZVCropBoxView* box, const QRectF&) override { boxChanged(box); }

    const QList<ZVMosaicItem*>& mosaicItemArray() const { return mosaicItemArray_; }
    const QList<ZVMosaicItem*>& deLogoItemArray() const { return deLogoItemArray_; }
    void updateMosaicSelectedIndex(qint64 index);
    void updateDeLogoSelectedIndex(qint64 index);

    ZVButton* addDeLogoButton() const { return addDeLogoButton_; }
    ZVButton* addMosaicButton() const { return addMosaicButton_; }
    ZVButton* deleteButton() const { return deleteButton_; }

protected:
    void layoutButtons() override;

private:
    ZVMosaicItem* addItem(const SLIDE_RECT& rect, QList<ZVMosaicItem*>& list);
    void removeAllItems();
    void boxChanged(ZVCropBoxView* box);
    void postRegion(const QString& name);
    // Leaves the library area and lets go of the clip.
    void close();

    QList<ZVMosaicItem*> mosaicItemArray_;
    QList<ZVMosaicItem*> deLogoItemArray_;
    ZVButton* addDeLogoButton_ = nullptr;
    ZVButton* addMosaicButton_ = nullptr;
    ZVButton* deleteButton_ = nullptr;
};
