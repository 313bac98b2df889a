#pragma once

#include "editing/ZVEditValueRowsPage.h"

#include <QPointer>

class QColorDialog;
class ZVBackgroundButton;
class ZVLabel;

// The chroma-key page: a key colour made transparent, with its edge size and lower alpha
// threshold. Keying stays off, and the two rows disabled, until a colour is chosen; every change
// sends the clip's whole key to the engine.
class GreenScreenKeyerView : public ZVEditValueRowsPage {
    Q_OBJECT
public:
    explicit GreenScreenKeyerView(QWidget* parent = nullptr);
    ~GreenScreenKeyerView() override;

    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    void doneParameters() override;

    // The swatch's click: the colour panel, whose every change keys on that colour.
    void selectColorClick();
    void didTextChangeColor(const QColor& colour);

    ZVBackgroundButton* colorSelectView() const { return colorSelectView_; }
    QColorDialog* colorPanel() const { return colorPanel_; }
    bool keyingEnabled() const { return enabledLook_; }

protected:
    void sendRow(int row, int value) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sendKey() const;
    void setEnabledLook(bool enabled);

    ZVLabel* selectColorLabel_ = nullptr;
    ZVBackgroundButton* colorSelectView_ = nullptr;
    QPointer<QColorDialog> colorPanel_;
    bool enabledLook_ = false;
};
