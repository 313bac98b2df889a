#pragma once

#include "export/ZVExportModel.h"
#include "export/ZVExportQualityView.h"
#include "kit/ZVModal.h"
#include "kit/ZVSettingPopUpMenu.h"

#include <QWidget>

class ZVButton;
class ZVSettingViewController;

// The video part of the settings sheet: encoder, frame rate, frame size and bit rate of the current
// container, each showing the current parameter set's value; "Custom" shows input fields.
class ZVSettingVideoView : public QWidget, public ZVSettingPopUpMenuDelegate, public ZVLabelDelegate {
    Q_OBJECT
public:
    explicit ZVSettingVideoView(QWidget* parent = nullptr);
    ~ZVSettingVideoView() override;
    // Fills the four controls from the option lists and the parameter set.
    void initParameterData();
    // A quality pick: the bit rate shows `rate` unless it is on "Custom".
    void setBitRateSting(const QString& rate);
    void popUpButtonAction(ZVExportPopUpButton* button);
    void settingPopUpMenu(ZVSettingPopUpMenu* menu, long index) override;
    // Upper limits while editing (and no rate below 1), applied when the user clicks elsewhere.
    void labelMouseDownOutView(ZVLabel* label, QMouseEvent* event) override;
    void ChangeLoanguage();

    ZVExportPopUpButton* encoderButton() const { return encoderButton_; }
    ZVExportPopUpButton* fpsButton() const { return fpsButton_; }
    ZVExportPopUpButton* resolutionButton() const { return resolutionButton_; }
    ZVExportPopUpButton* bitRateButton() const { return bitRateButton_; }
    ZVLabel* fpsCustomLabel() const { return fpsCustomLabel_; }
    ZVLabel* resolutionWCustomLabel() const { return resolutionWCustomLabel_; }
    ZVLabel* resolutionHCustomLabel() const { return resolutionHCustomLabel_; }
    ZVLabel* resolutionXLabel() const { return resolutionXLabel_; }
    ZVLabel* bitRateCustomLabel() const { return bitRateCustomLabel_; }
    QWidget* warningValView() const { return warningValView_; }
    ZVButton* warningButton() const { return warningButton_; }
    ZVSettingPopUpMenu* popUpMenu() const { return popUpMenu_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResolutionFields(bool shown);
    ZVLabel *nameLabel_, *encoderLabel_, *fpsLabel_, *resolutionLabel_, *bitRateLabel_;
    ZVExportPopUpButton *encoderButton_, *fpsButton_, *resolutionButton_, *bitRateButton_;
    ZVLabel *fpsCustomLabel_, *resolutionWCustomLabel_, *resolutionHCustomLabel_, *resolutionXLabel_,
        *bitRateCustomLabel_;
    ZVButton* warningButton_;
    QWidget* warningValView_;
    ZVLabel* warningValLabel_;
    ZVSettingPopUpMenu* popUpMenu_;
};

// The audio part of the settings sheet: encoder, sample rate, channels and bit rate, listed values only.
class ZVSettingAudioView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSettingAudioView(QWidget* parent = nullptr);
    void initParameterData();
    ZVExportPopUpButton* encoderButton() const { return encoderButton_; }
    ZVExportPopUpButton* samplingButton() const { return samplingButton_; }
    ZVExportPopUpButton* soundButton() const { return soundButton_; }
    ZVExportPopUpButton* bitRateButton() const { return bitRateButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVLabel *nameLabel_, *encoderLabel_, *samplingLabel_, *soundLabel_, *bitRateLabel_;
    ZVExportPopUpButton *encoderButton_, *samplingButton_, *soundButton_, *bitRateButton_;
};

class ZVSettingViewControllerDelegate {
public:
    virtual ~ZVSettingViewControllerDelegate() = default;
    // Done wrote `model` (the shared current parameter set).
    virtual void settingViewControllerDone(ZVSettingViewController* sheet, ZVExportModel& model, qint64 qualityIndex) {}
};

// The advanced export settings: quality row, video and audio sections. Done writes the controls into
// the shared parameter set and tells the delegate; Cancel and closing change nothing.
class ZVSettingViewController : public QWidget, public ZVSettingQualityViewDelegate {
    Q_OBJECT
public:
    // The flags decide which sections exist; set them here, before anything is built.
    ZVSettingViewController(qint64 qualityIndex, bool hasVideo, bool hasAudio, QWidget* parent = nullptr);
    ZVSettingViewControllerDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVSettingViewControllerDelegate* d) { delegate_ = d; }
    qint64 qualityIndex() const { return qualityIndex_; }
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }
    // The sheet's height for its sections.
    static int heightFor(bool hasVideo, bool hasAudio);
    static constexpr int kWidth = 640;

    ZVSettingQualityView* qualityView() const { return qualityView_; }
    ZVSettingVideoView* videoView() const { return videoView_; }
    ZVSettingAudioView* audioView() const { return audioView_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* doneButton() const { return doneButton_; }
    const QStringList& currentBitRateArray() const { return currentBitRateArray_; }

    void settingQualitySelectedIndex(ZVSettingQualityView* view, qint64 index) override;
    void cancelButtonAction();
    void doneButtonAction();
    // A custom frame size's texts brought into 240 … 1920.
    static QString clampedSizeText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVSettingViewControllerDelegate* delegate_ = nullptr;
    qint64 qualityIndex_;
    bool hasVideo_, hasAudio_;
    ZVLabel* titleLabel_ = nullptr;
    ZVSettingQualityView* qualityView_ = nullptr;
    ZVSettingVideoView* videoView_ = nullptr;
    ZVSettingAudioView* audioView_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    QStringList currentBitRateArray_;
};

// The sheet's modal window; closing it acts as Cancel.
class ZVSettingWindowController : public ZVExportContentWindow<ZVSettingViewController> {
public:
    using ZVExportContentWindow::ZVExportContentWindow;
};
