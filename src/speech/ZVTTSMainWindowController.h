#pragma once
#include "kit/ZVModal.h"
#include "speech/ZVTTSModels.h"
#include "speech/ZVTTSMusicPicker.h"
#include "speech/ZVTTSSamplePicker.h"
#include "speech/ZVTTSVoiceRolePicker.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class ZVEditSliderView;
class ZVGraphicButton;
class ZVLabel;
class ZVTTSMusicPlayer;

// The text view of the text-to-speech window: refuses any change that would take the text past
// its limit, counting the selection it replaces.
class ZVTTSTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 3000;
    explicit ZVTTSTextView(QWidget* parent = nullptr);
    static bool canReplace(int length, int replaced, int inserted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool allows(const QString& inserted) const;
};

// The text-to-speech window: text (typed, from the selected caption, or a sample), voice
// language and voice, volume and rate, optional background music; audition and confirm.
class ZVTTSMainWindowController : public ZVModalDialog,
                                  public ZVTTSVoiceRoleWindowControllerDelegate,
                                  public ZVTTSMusicWindowControllerDelegate,
                                  public ZVTTSSampleWindowControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kSize{820, 620};
    using TransformHandler = std::function<void(const ZVTTSSpeakModel&, const std::optional<ZVTTSMusicModel>&, double)>;

    ZVTTSMainWindowController(const QStringList& voiceLanguages, QWidget* parent = nullptr);
    ~ZVTTSMainWindowController() override;

    void setSpeakString(const QString& text);
    void setSpeakStartTime(double seconds) { speakStartTime_ = seconds; }
    double speakStartTime() const { return speakStartTime_; }
    void setTransformHandler(TransformHandler handler) { transform_ = std::move(handler); }

    // The text after picking a sample: a line break after existing text, the sample without a
    // trailing line break, never past the limit; the text unchanged when the sample is refused.
    static QString appendSample(const QString& current, const QString& sample);
    // The index the language pop-up starts on for the interface language.
    static int initialLanguageIndex(const QStringList& voiceLanguages, const QString& interfaceLanguage);

    void setSelectedVoiceLanguageIndex(int index);
    void selectVoice(const ZVTTSVoiceRoleModel& voice);
    // The picker's own item (its volume is set here); none, or one without a file or address, is no music.
    void selectMusic(const ZVTTSMusicPtr& music);
    void addSampleText(const QString& sample);
    // The request the sliders and text give now.
    ZVTTSSpeakModel currentSpeakModel() const;

    void auditionButtonAction();
    void transformButtonAction();
    void clearButtonAction();

    QString text() const;
    const std::optional<ZVTTSVoiceRoleModel>& roleModel() const { return roleModel_; }
    const ZVTTSMusicPtr& musicModel() const { return musicModel_; }
    ZVTTSVoiceRoleWindowController* voiceRolePicker() const { return ttsVoiceRoleWC_; }
    // Made at the first press of the music button.
    ZVTTSMusicWindowController* musicPicker() const { return ttsMusicWC_; }
    // Made at the first press of the sample button and kept, so it opens where it was left.
    ZVTTSSampleWindowController* samplePicker() const { return ttsSampleWC_; }
    // Plays the background music during an audition.
    ZVTTSMusicPlayer* musicPlayer() const { return musicPlayer_; }
    // Where the music picker keeps the user's own music ("" for the cache folder's list).
    void setLocalMusicListPath(const QString& path) { localMusicListPath_ = path; }

    void voiceRoleWindowControl(ZVTTSVoiceRoleWindowController*, const ZVTTSVoiceRoleModel& model) override;
    void musicWindowControlSelectedMusic(ZVTTSMusicWindowController*, const ZVTTSMusicPtr& model) override;
    void sampleWindowControllerSelectedText(ZVTTSSampleWindowController*, const QString& text) override;
    void voiceRoleButtonAction();
    void musicButtonAction();
    ZVTTSTextView* contentTextView() const { return contentTextView_; }
    ZVLabel* wordCountLabel() const { return wordCountLabel_; }
    ZVLabel* placeholderLabel() const { return placeholderLabel_; }
    ZVGraphicButton* auditionButton() const { return auditionButton_; }
    ZVGraphicButton* transformButton() const { return transformButton_; }
    ZVGraphicButton* voiceRoleButton() const { return voiceRoleButton_; }
    ZVGraphicButton* sampleTextButton() const { return sampleTextButton_; }
    ZVGraphicButton* musicButton() const { return musicButton_; }
    ZVGraphicButton* clearButton() const { return clearButton_; }
    QComboBox* perLanguageButton() const { return perLanguageButton_; }
    ZVEditSliderView* roleVolumeSlider() const { return roleVolumeSlider_; }
    ZVEditSliderView* roleSpeedSlider() const { return roleSpeedSlider_; }
    ZVEditSliderView* musicVolumeSlider() const { return musicVolumeSlider_; }

protected:
    void done(int result) override;

private:
    void buildViews();
    void textDidChange();
    void updateButtonsEnabled();
    void stopAudition();
    void setSpeakTextColor(const QColor& color, int location, int length);
    void ChangeLoanguage();
    void sampleTextButtonAction();
    void startBackgroundMusic();
    void stopBackgroundMusic();

    QStringList voiceLanguages_;
    double speakStartTime_ = 0;
    TransformHandler transform_;
    std::optional<ZVTTSVoiceRoleModel> roleModel_;
    ZVTTSMusicPtr musicModel_;
    ZVTTSVoiceRoleWindowController* ttsVoiceRoleWC_ = nullptr;
    ZVTTSMusicWindowController* ttsMusicWC_ = nullptr;
    ZVTTSSampleWindowController* ttsSampleWC_ = nullptr;
    ZVTTSMusicPlayer* musicPlayer_ = nullptr;
    QString localMusicListPath_;
    int selectedVoiceLanguageIndex_ = -1;
    int lastLocation_ = 0, lastLength_ = 0;
    bool auditioning_ = false;

    ZVLabel* titleLabel_ = nullptr;
    QWidget* backView_ = nullptr;
    ZVTTSTextView* contentTextView_ = nullptr;
    ZVLabel* placeholderLabel_ = nullptr;
    ZVGraphicButton* sampleTextButton_ = nullptr;
    ZVGraphicButton* clearButton_ = nullptr;
    ZVLabel* wordCountLabel_ = nullptr;
    ZVLabel* perLanguageLabel_ = nullptr;
    QComboBox* perLanguageButton_ = nullptr;
    ZVLabel* perVoiceRoleLabel_ = nullptr;
    ZVGraphicButton* voiceRoleButton_ = nullptr;
    ZVEditSliderView* roleVolumeSlider_ = nullptr;
    ZVEditSliderView* roleSpeedSlider_ = nullptr;
    ZVLabel* preMusicLabel_ = nullptr;
    ZVGraphicButton* musicButton_ = nullptr;
    ZVEditSliderView* musicVolumeSlider_ = nullptr;
    ZVGraphicButton* auditionButton_ = nullptr;
    ZVGraphicButton* transformButton_ = nullptr;
};
