#pragma once
// The preview area of the main window: the picture above the transport bar, and a small volume
// slider. It routes the library's, the timeline's, the clip tools' and the recorder's notifications
// to the picture and the bar, chooses whether the bar drives the timeline or a single item, and
// decides when the crop box shows over the picture.
#include "data/ZVTrackMaterialModel.h"
#include "preview/ZVVideoContentView.h"
#include "preview/ZVVideoToolView.h"

#include <QWidget>

#include <functional>

class LADSlider;
class ZVTrackMaterialView;

// The vertical volume slider the bar's volume button shows (0 to 100).
class ZVVolumeSliderView : public QWidget {
    Q_OBJECT
public:
    explicit ZVVolumeSliderView(QWidget* parent = nullptr);
    LADSlider* slider() const { return slider_; }
    double mFloatValue() const { return mFloatValue_; }
    void setMFloatValue(double v);
    void setVolumeBlock(std::function<void(float)> block) { volumeBlock_ = std::move(block); }
    void sliderAction();

private:
    LADSlider* slider_ = nullptr;
    double mFloatValue_ = 0;
    std::function<void(float)> volumeBlock_;
};

class ZVVideoMainView : public QWidget, public ZVVideoContentViewDelegate, public ZVVideoToolViewDelegate {
    Q_OBJECT
public:
    explicit ZVVideoMainView(QWidget* parent = nullptr);
    ~ZVVideoMainView() override;

    ZVVideoContentView* contentView() const { return contentView_; }
    ZVVideoToolView* toolView() const { return toolView_; }
    ZVVolumeSliderView* volumeSlider() const { return volumeSlider_; }
    const QString& currentPreviewPath() const { return currentPreviewPath_; }
    double trackTotalTime() const { return trackTotalTime_; }

    // Called by the shell with the notification's "materialModel" and "seekTime" (timeline seconds).
    void tailorViewShowNotification(const QVariantMap& userInfo);
    void zoomViewShowNotification(const QVariantMap& userInfo);
    void mosaicViewShowNotification(const QVariantMap& userInfo);

    // Crop-box rules: A for a clip shown from the timeline, B after play-state and seek changes,
    // C after leaving full screen. t is timeline seconds.
    void cropBoxRuleA(ZVTrackMaterialView* cell, double t);
    void cropBoxRuleB(double t);
    void cropBoxRuleC(double t);

    // ZVVideoContentViewDelegate
    void videoContentViewMouseDown(ZVVideoContentView*, QMouseEvent*) override;
    // ZVVideoToolViewDelegate
    void videoToolViewTrackPlayStateChanged(ZVVideoToolView* bar, PlayState s) override;
    void videoToolViewSeekTimeChanged(ZVVideoToolView* bar, double t) override;
    void videoToolViewIsEnterFullScreen(ZVVideoToolView* bar, bool entering) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initView();
    void initNotification();
    void regionEdited(void (ZVVideoContentView::*action)(const VEMediaPtr&), const QVariantMap& info);
    void toolEnded(void (ZVVideoContentView::*action)(const VEMediaPtr&), const QVariantMap& info);
    void layoutCustomView();
    void switchToTimeline(double seekTime);
    void pauseTimeline(double seekTime);
    void previewAt(double seekTime, double totalTime);
    // The selected clip alone, for the crop, zoom or mosaic tool.
    void showClipForTool(const QVariantMap& userInfo, void (ZVVideoContentView::*initShow)(const VEMediaPtr&));
    // A clip-relative time and the clip's timeline length for the tool's clip.
    void previewToolClipAt(double timelineSeconds);
    // The clip under the crop box counts over [origin, origin + its timeline length).
    static bool playheadInside(const ZVTrackMaterialModel& m, double t);

    ZVVideoContentView* contentView_ = nullptr;
    ZVVideoToolView* toolView_ = nullptr;
    ZVVolumeSliderView* volumeSlider_ = nullptr;
    QString currentPreviewPath_;
    double trackTotalTime_ = 0;
    // The clip the open tool previews alone.
    ZVTrackMaterialModelPtr toolModel_;
};
