#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"
#include "editing/ZVEditPage.h"
#include "timeline/ZVSubtitleEdits.h"

#include <memory>

class EffectButton;
class TextDynamicEffectView;
class TextStyleView;
class VerbalContentView;

// The clip editor's page for a text clip: the animation chooser on the left and the style page (with
// the text box) on the right, both editing the clip's selected caption piece. OK asks the caption
// overlay to draw the pieces again and give them back to the engine.
class OrbitalTextView : public ZVEditPage {
    Q_OBJECT
public:
    explicit OrbitalTextView(QWidget* parent = nullptr);
    ~OrbitalTextView() override;

    void setSubtitleModel(const ZVSubtitleBaseModelPtr& piece);
    ZVSubtitleBaseModelPtr subtitleModel() const { return subtitleModel_; }
    void setEditField(QWidget* box);
    void setParam(const SubtitleParamPtr& param);
    SubtitleParamPtr param() const { return param_; }
    void setIsLeave(bool leave) { isLeave_ = leave; }

    TextStyleView* styleView() const { return styleView_; }
    TextDynamicEffectView* effectView() const { return effectView_; }

    void doneButtonAction();
    void resetButtonAction();
    // Plays the edited piece's caption once with animation `button->tag()` on the timeline's picture,
    // from the caption's start, and pauses back at the start when the animation's time is over.
    void reloadDataAfterDoubleClicking(EffectButton* button);

    // The clip editor's hand-over and OK.
    void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) override;
    // OK: the pieces are finished and the clip's change becomes one undo step.
    void doneParameters() override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void observeCaptionChanges(bool on);

    ZVSubtitleBaseModelPtr subtitleModel_;
    ZVTrackMaterialModelPtr materialModel_;
    ZVSubtitleClipState opened_; // the clip as it was handed over
    SubtitleParamPtr param_;
    QWidget* editField_ = nullptr;
    bool isLeave_ = false;
    bool observing_ = false;
    TextStyleView* styleView_;
    TextDynamicEffectView* effectView_;
    QWidget* lineView_;
};
