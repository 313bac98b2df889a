#pragma once

#include "editing/ZVEditPage.h"
#include "kit/RDTextField.h"
#include "kit/VideoSlider.h"

class QCheckBox;
class QComboBox;
class ZVButton;
class ZVLabel;

// The clip editor's sound page: volume, fade-in, fade-out, a voice effect and noise reduction, and
// for music and recordings the speed. In clip mode the values live in the clip's medium record, in
// music mode in the item's audio record; every change reaches the engine at once.
class AudioSetUpView : public ZVEditPage, public ProgressSliderDelegate, public RDTextFieldDelegate {
    Q_OBJECT
public:
    explicit AudioSetUpView(QWidget* parent = nullptr);
    ~AudioSetUpView() override;

    void configData(quint64 tabType, quint64 materialType) override;
    void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) override;
    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void setAudio(const VEAudioPtr& audio, const VEAudioPtr& originAudio) override;
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    void doneParameters() override;

    void setIsMusic(bool music);
    bool isMusic() const { return isMusic_; }

    // The stop (0, 33, 66, 100) and level (1-4) a released strength knob snaps to.
    static std::pair<int, int> noiseStop(double fraction);

    void slider(VideoSlider* s, bool up);
    void textFieldCommitted(RDTextField* field);
    void audioTypeAction(int index);
    void clearNoiseAction();

    VideoSlider* speedSlider() const { return speedSlider_; }
    RDTextField* speedValTextField() const { return speedValTextField_; }
    VideoSlider* soundSlider() const { return soundSlider_; }
    RDTextField* soundTextField() const { return soundTextField_; }
    ZVButton* soundRefreshBtn() const { return soundRefreshBtn_; }
    RDTextField* easeInTextField() const { return easeInTextField_; }
    RDTextField* easeOutTextField() const { return easeOutTextField_; }
    QComboBox* audioComboBox() const { return audioComboBox_; }
    QCheckBox* clearNoiseBtn() const { return clearNoiseBtn_; }
    VideoSlider* audioSlider() const { return audioSlider_; }

    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { slider(s, false); }
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { slider(s, true); }
    void actionMouseDownForTextFieldBlock(RDTextField* field) override;
    void actionMouseUpForTextFieldBlock(RDTextField* field) override { textFieldCommitted(field); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRows();
    void layoutRows();
    void fillEffects();
    void load();
    void factorReloadData(float factor);
    void sendFades();
    void nsLevelReloadData(int level);
    void effectReloadData(int code);
    void showNoise(int level);
    void postSpeed(double speed, bool mouseUp);
    void volumeChanged();
    void resetSpeed();
    void resetVolume();
    void resetFades(bool in, bool out);

    bool isMusic_ = false;
    // The page acts on the global volume only while it edits an item: a closed editor's last item
    // may have lost its engine medium.
    bool editing_ = false;
    ZVTrackMaterialModelPtr materialModel_;
    VEMediaPtr media_;
    VEAudioPtr audio_;

    QWidget* contentView_ = nullptr;
    QList<ZVLabel*> titles_;
    VideoSlider* speedSlider_ = nullptr;
    RDTextField* speedValTextField_ = nullptr;
    ZVLabel* speedUnitTextField_ = nullptr;
    ZVButton* speedRefreshBtn_ = nullptr;
    VideoSlider* soundSlider_ = nullptr;
    RDTextField* soundTextField_ = nullptr;
    ZVButton* soundRefreshBtn_ = nullptr;
    VideoSlider* easeInSlider_ = nullptr;
    RDTextField* easeInTextField_ = nullptr;
    ZVButton* easeInRefreshBtn_ = nullptr;
    VideoSlider* easeOutSlider_ = nullptr;
    RDTextField* easeOutTextField_ = nullptr;
    ZVButton* easeOutRefreshBtn_ = nullptr;
    QComboBox* audioComboBox_ = nullptr;
    QCheckBox* clearNoiseBtn_ = nullptr;
    VideoSlider* audioSlider_ = nullptr;
    QList<ZVLabel*> stopLabels_;
    class QScrollArea* scrollView_ = nullptr;
};
