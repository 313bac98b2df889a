#pragma once

#include "data/VEMedia.h"
#include "timeline/ZVTrackLayerView.h"

// The marker of one zoom segment inside a clip cell; shows its selection and puts resize
// cursors at its two ends.
class ZVTrackZoomView : public ZVTrackLayerView {
    Q_OBJECT
public:
    explicit ZVTrackZoomView(QWidget* parent = nullptr);

    const VEZoomModelPtr& zoomModel() const { return zoomModel_; }
    void setZoomModel(const VEZoomModelPtr& model) { zoomModel_ = model; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);

    // Replaces the two end zones: each min(15, width) wide, at the left end and ending at the right end.
    void customUpdateTrackingAreas();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VEZoomModelPtr zoomModel_;
    bool isSelected_ = false;
    QWidget* fillView_ = nullptr;
};
