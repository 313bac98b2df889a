#pragma once
// The transport bar under the preview picture: play, pause, stop, frame steps, the seek slider and
// the two time labels, driving either the timeline's virtual video or a single item. A 10-ms clock
// on the main thread follows the engine's position while playing. User input (buttons, menu
// commands) acts only while the window is key and nothing records; calls from code always act.
#include "kit/VideoSlider.h"
#include "kit/ZVGraphicMenu.h"
#include "rdve.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QShortcut;
class VEVirualVideo;
class YZButton;
class YZMouseDownButton;
class ZVVideoToolView;
namespace zv {
class Timer;
}

// -1 stopped, 0 paused, 1 playing.
using PlayState = int64_t;

class ZVVideoToolViewDelegate {
public:
    virtual ~ZVVideoToolViewDelegate() = default;
    virtual void videoToolViewTrackPlayStateChanged(ZVVideoToolView*, PlayState) {}
    virtual void videoToolViewSeekTimeChanged(ZVVideoToolView*, double) {}
    virtual void videoToolViewIsEnterFullScreen(ZVVideoToolView*, bool) {}
};

// A shared record nobody reads; kept for the editor's interface.
class VideoPlayModel {
public:
    static VideoPlayModel& sharedSingleton();
    float movementValue = 0;
    bool isEnd = false;
};

class ZVVideoToolView : public QWidget, public ProgressSliderDelegate, public ZVGraphicMenuDelegate {
    Q_OBJECT
public:
    explicit ZVVideoToolView(QWidget* parent = nullptr);
    ~ZVVideoToolView() override;

    ZVVideoToolViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVVideoToolViewDelegate* d) { mDelegate_ = d; }

    // "HH:MM:SS.hh" of microseconds; hundredths rounded, hours do not wrap.
    static QString formatTime(int64_t microseconds);

    // ---- what the bar drives (seconds) ----
    void setTrackVirualVideo(VEVirualVideo* video, double seekTime, double totalTime);
    void setPreviewVirualVideo(VEVirualVideo* video, double seekTime, double totalTime);
    // A position of 0 or less keeps the current one.
    void pauseTrackVirualVideo(VEVirualVideo* video, double seekTime, double totalTime);
    void deletePreviewVirualVideo();
    void editDynamicPlayAction(double seekTime, bool isNeedPlay);

    // ---- transport actions from code: no key-window or recording guard ----
    void playPauseAction();
    void stopAction();
    void previousFrameAction();
    void nextFrameAction();

    VEVirualVideo* virualVideo() const { return virualVideo_; }
    RDVE_HANDLE hVirualVideo() const;
    bool isTrack() const { return isTrack_; }
    double seekTime() const { return seekTime_; }
    void setSeekTime(double t);
    double totalTime() const { return totalTime_; }
    void setTotalTime(double t);
    PlayState trackPlayState() const { return trackPlayState_; }
    void setTrackPlayState(PlayState s);
    PlayState previewPlayState() const { return previewPlayState_; }
    void setPreviewPlayState(PlayState s);
    PlayState currentPlayState() const { return isTrack_ ? trackPlayState_ : previewPlayState_; }
    bool isRecording() const { return isRecording_; }
    void setIsRecording(bool r) { isRecording_ = r; }
    // True while the position clock exists and runs.
    bool isClockRunning() const;
    bool hasClock() const { return videoTimer_ != nullptr; }

    // ---- controls ----
    QWidget* contentView() const { return contentView_; }
    YZButton* previousFrameButton() const { return previousFrameButton_; }
    YZButton* playPauseButton() const { return playPauseButton_; }
    YZButton* nextFrameButton() const { return nextFrameButton_; }
    YZButton* stopButton() const { return stopButton_; }
    YZButton* volumeButton() const { return volumeButton_; }
    YZMouseDownButton* fullScreenButton() const { return fullScreenButton_; }
    VideoSlider* videoSlider() const { return videoSlider_; }
    QPushButton* videoPercentageButton() const { return videoPercentageButton_; }
    QLabel* playTimeField() const { return playTimeField_; }
    QLabel* totalTimeField() const { return totalTimeField_; }
    QLabel* aspectCaption() const { return aspectCaption_; }

    const QString& aspectRationString() const { return aspectRationString_; }
    void setAspectRationString(const QString& s);
    void setVolumeSettingBlock(std::function<void()> block) { volumeSettingBlock_ = std::move(block); }
    ZVGraphicMenu* graphicMenu();
    void getGraphicMenuData();
    void videoPercentageAction();
    void volumeBtnClicked();
    void fullScreenAction();
    void fullScreenOpt();
    void quitFullScreenOpt();
    bool isSuperviewFullScreen() const;
    void resetDefaultImage();
    void ChangeLoanguage();

    // ProgressSliderDelegate
    void actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;
    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;
    // ZVGraphicMenuDelegate
    void graphicMenu(ZVGraphicMenu* menu, int index) override;

    // The engine's end of playback (also reached by the clock's end test).
    int doPlayComplete();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initView();
    void initButton();
    void layoutControls();
    bool userMayAct() const;
    void applyTooltip();
    void showPlayImage(PlayState s);
    void setCurrentPlayState(PlayState s);
    void stepBy(double delta);
    void showSliderAndLabels();
    void setSliderFraction(double value, double total);

    void startTimer();
    void pauseTimer();
    void resumeTimer();
    void stopTimer();
    void cancelTimer();
    void getPlayBackTime();
    void stopTrackVirualVideo();
    void stopPreviewVirualVideo();
    void postSeekChangedNotification(double t);
    void takeVideo(VEVirualVideo* video);
    void registerFinish();
    void videoGone(RDVE_HANDLE h);
    void writeSharedPosition(double t);

    ZVVideoToolViewDelegate* mDelegate_ = nullptr;
    VEVirualVideo* virualVideo_ = nullptr;
    // The handle taken with the video; a single item's video can go before the bar hears of it.
    RDVE_HANDLE heldHandle_ = nullptr;
    bool isTrack_ = false;
    double seekTime_ = 0;
    double totalTime_ = 0;
    PlayState trackPlayState_ = -1;
    PlayState previewPlayState_ = -1;
    bool isRecording_ = false;
    zv::Timer* videoTimer_ = nullptr;

    QWidget* contentView_ = nullptr;
    YZButton* previousFrameButton_ = nullptr;
    YZButton* playPauseButton_ = nullptr;
    YZButton* nextFrameButton_ = nullptr;
    YZButton* stopButton_ = nullptr;
    YZButton* volumeButton_ = nullptr;
    YZMouseDownButton* fullScreenButton_ = nullptr;
    QShortcut* escapeFullScreen_ = nullptr;
    VideoSlider* videoSlider_ = nullptr;
    QPushButton* videoPercentageButton_ = nullptr;
    QLabel* playTimeField_ = nullptr;
    QLabel* totalTimeField_ = nullptr;
    QLabel* aspectCaption_ = nullptr;
    ZVGraphicMenu* graphicMenu_ = nullptr;
    QString aspectRationString_;
    std::function<void()> volumeSettingBlock_;
    // Where the superview sat before it took the whole screen.
    QPointer<QWidget> fullScreenHome_;
    QRect fullScreenHomeGeometry_;
};
