#pragma once

#include "data/ZVTrackMaterialModel.h"
#include "kit/ZVEditPanel.h"
#include "kit/ZVEditSliderView.h"

class ZVButton;
class ZVLabel;

// The side panel that sets how long the transition between two main-track clips lasts (0.1 to
// 5 s). The timeline redraws the marker while the length changes and rebuilds the engine
// transition when the panel is finished; every way out finishes it, so the engine never keeps a
// length the marker no longer shows.
class ZVEditTransView : public ZVEditPanel, public ZVEditSliderViewDelegate, public ZVLabelDelegate {
    Q_OBJECT
public:
    explicit ZVEditTransView(QWidget* parent = nullptr);

    // "materialModel": the clip whose transition is edited.
    void configure(quint64 type, const QVariantMap& userInfo) override;
    void removePanel() override { removeTransView(); }

    void setTransitionModel(const ZVTrackMaterialModelPtr& transition);
    const ZVTrackMaterialModelPtr& transitionModel() const { return transitionModel_; }
    double originRightTime() const { return originRightTime_; }
    // Closing from outside (another panel opens, the window closes) keeps the length like Done.
    void removeTransView();
    void doneAction();
    void cancelAction();

    void editSliderView(ZVEditSliderView* view, float currentValueChanged) override;
    // The length field's commit: an emptied field means the default length (the row itself would
    // take an empty field as 0 and clamp it to the minimum).
    void labelMouseDownOutView(ZVLabel* label, QMouseEvent* event) override;

    ZVEditSliderView* sliderView() const { return sliderView_; }
    ZVLabel* nameLabel() const { return nameLabel_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* doneButton() const { return doneButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutPanel();
    void close(bool restore);

    ZVTrackMaterialModelPtr transitionModel_;
    double originRightTime_ = 0;
    ZVLabel* preNameLabel_ = nullptr;
    ZVLabel* nameLabel_ = nullptr;
    ZVEditSliderView* sliderView_ = nullptr;
    ZVButton* resetButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVButton* doneButton_ = nullptr;
};
