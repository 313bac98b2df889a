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
class ZVTextField;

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
    // OK: the pieces are finished and the clip's change becomes one undo step; the clip's text boxes
    // end editing with their pictures drawn again.
    void doneParameters() override;
    // Cancel: each text box goes back to its record at its last click, keeping its engine caption.
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    // A text box of the clip was pressed: it becomes the edited one.
    void editTextBox(ZVTextField* box);
    // The text of the edited record, or of the edited text piece where no record is handed over.
    QString doneText() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void observeCaptionChanges(bool on);
    // The text boxes of the clip handed over, and ending their editing.
    QList<ZVTextField*> textBoxes() const;
    void endTextBoxes();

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
