#pragma once
#include "kit/ZVEditPanel.h"
#include "speech/ZVAudioRecordManager.h"

#include <QPointer>
#include <QTimer>

class QComboBox;
class QScrollArea;
class ZVFlippedView;
class ZVGraphicButton;
class ZVLabel;

// The level meter: 54 dashed lines in pairs, lit from the left up to the level.
class ZVRecordVolumeView : public QWidget {
    Q_OBJECT
public:
    explicit ZVRecordVolumeView(QWidget* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    // The lit width for a level: whole pairs of lines, and within a pair only whole lines.
    static int maskWidthForProgress(double progress);
    int maskWidth() const { return maskWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
    int maskWidth_ = 0;
};

// The voice-over panel, in place of the library: the microphone list, the computer-sound and mute
// switches, start and stop, a clock in tenths and the level meter. A recording lands on the
// timeline through "RecordViewStartNotification", "RecordViewRecordingNotification" and
// "RecordViewStopNotification".
class ZVRecordView : public ZVEditPanel, public ZVAudioRecordManagerDelegate {
    Q_OBJECT
public:
    explicit ZVRecordView(QWidget* parent = nullptr);
    ~ZVRecordView() override;

    void configure(quint64 type, const QVariantMap& userInfo) override;
    // Stops a running recording first (its clip still lands), then closes.
    void removePanel() override;

    // Asks the sound server for its sources; the panel closes with a hint when there is none or
    // no source to record from.
    void showedRecordView();
    void removeRecordView();

    void startRecordAction();
    void stopRecordAction();
    void closeButtonAction();
    void pcSoundButtonAction();
    void muteButtonAction();
    void popUpButtonAction(int index);

    bool isRecording() const { return recording_; }
    qint64 totalTime() const { return totalTime_; }
    // "RecordView_" file: Rec_<yyyyMMdd_HHmmss>.mp3 in the folder, with _2, _3… when taken.
    static QString recordFilePath(const QString& folder, const QDateTime& now);

    ZVAudioRecordManager* recordManager() const { return recordManager_; }
    ZVGraphicButton* startButton() const { return startButton_; }
    ZVGraphicButton* stopButton() const { return stopButton_; }
    ZVGraphicButton* closeButton() const { return closeButton_; }
    ZVGraphicButton* pcSoundButton() const { return pcSoundButton_; }
    ZVGraphicButton* muteButton() const { return muteButton_; }
    ZVLabel* timeLabel() const { return timeLabel_; }
    ZVLabel* statusLabel() const { return statusLabel_; }
    ZVRecordVolumeView* volumeView() const { return volumeView_; }
    QComboBox* facilityButton() const { return facilityButton_; }
    // Where the panel's hints go (the window's content by default).
    void setHintHost(QWidget* host) { hintHost_ = host; }

    void audioRecordManagerRecordVolume(ZVAudioRecordManager*, double level) override;
    void audioRecordManagerCaptureFailed(ZVAudioRecordManager*, const QString& error) override;

    // One tick of the clock (every 100 ms while recording).
    void recordTick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initView();
    void layoutControls();
    void ChangeLoanguage();
    void devicesArrived(const ZVAudioDeviceList& list);
    void startCapture();
    void startClock();
    void stopClock();
    void showHint(const QString& text);
    void setSwitch(ZVGraphicButton* button, bool on);
    static bool isOn(const ZVGraphicButton* button);

    ZVGraphicButton* closeButton_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    ZVFlippedView* documentView_ = nullptr;
    ZVGraphicButton* startButton_ = nullptr;
    ZVGraphicButton* stopButton_ = nullptr;
    ZVLabel* timeLabel_ = nullptr;
    ZVLabel* statusLabel_ = nullptr;
    ZVRecordVolumeView* volumeView_ = nullptr;
    ZVLabel* preFacilityLabel_ = nullptr;
    QComboBox* facilityButton_ = nullptr;
    ZVGraphicButton* pcSoundButton_ = nullptr;
    ZVLabel* pcSoundMessageLabel_ = nullptr;
    ZVGraphicButton* muteButton_ = nullptr;
    ZVLabel* muteMessageLabel_ = nullptr;

    ZVAudioRecordManager* recordManager_ = nullptr;
    QList<ZVAudioDevice> allRecordDevices_;
    QTimer recordTimer_;
    qint64 totalTime_ = 0;
    double tempGlobalVolume_ = 1;
    bool recording_ = false;
    bool mutedProject_ = false;
    quint64 showGeneration_ = 0;
    QPointer<QWidget> hintHost_;
};

// Plugs the voice-over panel into the main window's record place.
void registerRecordPanel();
