#pragma once

#include "editing/ZVEditPage.h"
#include "kit/RDTextField.h"
#include "kit/VideoSlider.h"

#include <QAbstractButton>
#include <QPointer>

class QCheckBox;
#include <QColorDialog>
class QScrollArea;
class ZVButton;
class ZVLabel;

// A background choice button: a colour swatch, the red-to-black blur sample or the chosen picture,
// with a yellow border while it is the chosen one.
class ZVBackgroundButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Kind { Colour, Blur, Picture };
    ZVBackgroundButton(Kind kind, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    void setFillColor(const QColor& colour);
    QColor fillColor() const { return colour_; }
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    bool chosen_ = false;
    QColor colour_ = Qt::black;
    QPixmap picture_;
};

// The clip editor's page of a main-track clip (tabs "video" and "photo"): speed, reverse playback,
// rotation, flip, zoom, position and the background fill. Speed, rotation, zoom and position are
// written to the record and announced: the timeline applies the speed and the preview the placement,
// which it reports back. Flip, the background and a change of source file go to the engine here.
class SetUpMainVideoView : public ZVEditPage, public ProgressSliderDelegate, public RDTextFieldDelegate {
    Q_OBJECT
public:
    explicit SetUpMainVideoView(QWidget* parent = nullptr);
    ~SetUpMainVideoView() override;
    // A picture-in-picture clip's page has no reverse or background rows, a transparency row instead,
    // and zooms around 50 per cent.
    bool isPictureInPicture() const { return pip_; }

    void configData(quint64 tabType, quint64 materialType) override;
    void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) override;
    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    void doneParameters() override;

    // Rows.
    void slider(VideoSlider* slider);
    void resetSpeedAction();
    void playbackReveserAction();
    void videoRotateAcion(qint64 angle);
    void leftRotateAction();
    void rightRotateAction();
    void resetRotateAction();
    void leftFlipAction();
    void topFlipAction();
    void resetZoomAction();
    void resetShowRectActiob();
    // Transparency in whole per cent, 0 opaque to 100 (picture-in-picture only).
    void alphaChanged(qint64 transparency);
    void alphaRefreshAction();
    // A committed field (the five editable ones).
    void textFieldCommitted(RDTextField* field);

    // Background.
    void paletteAction();
    void changeTextColor(const QColor& colour);
    void closeApplication();
    void fuzzyAction();
    void pictureAction();
    void configMediaBackground(const VEMediaPtr& record);
    // Rebuilds the clip's engine medium from another file (the reversed copy or the source) with
    // every setting of the clip, the cut window mirrored for the other direction of play; false,
    // with nothing changed, when the engine cannot open the file.
    bool changeMediaVideo(const QString& path);

    // The picture chooser; replaceable for tests (returns the chosen path or empty).
    static void setPictureChooser(std::function<QString(QWidget*)> chooser);

    // ProgressSliderDelegate, RDTextFieldDelegate.
    void actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { slider(s); }
    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override { slider(s); }
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider* s, float) override;
    void actionMouseDownForTextFieldBlock(RDTextField* field) override;
    void actionMouseUpForTextFieldBlock(RDTextField* field) override { textFieldCommitted(field); }

    // Controls, for tests and the journey suite (object names match).
    VideoSlider* speedSlider() const { return speedSlider_; }
    RDTextField* speedValueTextField() const { return speedValueTextField_; }
    ZVButton* speedRefreshBtn() const { return speedRefreshBtn_; }
    QCheckBox* reverseBtn() const { return reverseBtn_; }
    VideoSlider* rotateSlider() const { return rotateSlider_; }
    RDTextField* rotateTextField() const { return rotateTextField_; }
    ZVButton* leftRotateBtn() const { return leftRotateBtn_; }
    ZVButton* rightRotateBtn() const { return rightRotateBtn_; }
    ZVButton* rotateRefreshBtn() const { return rotateRefreshBtn_; }
    ZVButton* horMirrorBtn() const { return horMirrorBtn_; }
    ZVButton* vetMirrorBtn() const { return vetMirrorBtn_; }
    VideoSlider* zoomSlider() const { return zoomSlider_; }
    RDTextField* scaleTextField() const { return scaleTextField_; }
    ZVButton* refreshScaleBtn() const { return refreshScaleBtn_; }
    RDTextField* pointxTextField() const { return pointxTextField_; }
    RDTextField* pointyTextField() const { return pointyTextField_; }
    ZVButton* resetShowRectBtn() const { return resetShowRectBtn_; }
    VideoSlider* alphaVideoSlider() const { return alphaVideoSlider_; }
    RDTextField* alphaTextField() const { return alphaTextField_; }
    ZVButton* alphaRefreshButton() const { return alphaRefreshButton_; }
    ZVBackgroundButton* cunseBgColorBtn() const { return cunseBgColorBtn_; }
    ZVBackgroundButton* mohuBgColorBtn() const { return mohuBgColorBtn_; }
    ZVBackgroundButton* imageBgColorBtn() const { return imageBgColorBtn_; }
    QWidget* eventMaskView() const { return eventMaskView_; }
    QColorDialog* colorPanel() const { return colorPanel_; }
    bool isShowColorPanel() const { return isShowColorPanel_; }
    int speedTop() const { return speedTop_; }
    const VEMediaPtr& media() const { return media_; }

protected:
    SetUpMainVideoView(QWidget* parent, bool pictureInPicture);
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRows();
    void layoutRows();
    void observe();
    void stopObserving();
    void speedChanged(double shown, bool mouseUp);
    void zoomShown(double percent);
    void chooseButton(ZVBackgroundButton* button);
    void postSpeedNotification(const QString& name);
    void postVideoSpeedChangedNotification();
    void postVideoSpeedMouseUpNotification();
    void postVideoRotateNotification();
    void postVideoZoomNotification();
    void postVideoLocationNotification();
    void postVideoResetCenterNotification();
    void cropboxLocation(const QVariantMap& info);
    void cropBoxAngleChanged(const QVariantMap& info);
    RDVE_MEDIA hMedia() const;
    QString reversedFileOfSource() const;

    double defaultZoom() const { return pip_ ? 50 : 100; }

    ZVTrackMaterialModelPtr materialModel_;
    QPointer<ZVTrackMaterialView> cell_;
    VEMediaPtr media_, originMedia_;
    bool pip_ = false;
    bool showAlpha_ = false;
    bool showSpeed_ = true;
    int speedTop_ = 15;
    bool isShowColorPanel_ = false;
    bool observing_ = false;
    // While the colour panel takes a colour, the panel's own signals must not re-enter.
    ZVBackgroundButton* lastButton_ = nullptr;

    QScrollArea* scrollView_ = nullptr;
    QWidget* contentView_ = nullptr;
    QWidget* eventMaskView_ = nullptr;
    QPointer<QColorDialog> colorPanel_;
    QList<ZVLabel*> titles_;
    ZVLabel* speedUnitTextField_ = nullptr;
    VideoSlider* speedSlider_ = nullptr;
    RDTextField* speedValueTextField_ = nullptr;
    ZVButton* speedRefreshBtn_ = nullptr;
    QCheckBox* reverseBtn_ = nullptr;
    VideoSlider* rotateSlider_ = nullptr;
    RDTextField* rotateTextField_ = nullptr;
    ZVButton* leftRotateBtn_ = nullptr;
    ZVButton* rightRotateBtn_ = nullptr;
    ZVButton* rotateRefreshBtn_ = nullptr;
    ZVButton* horMirrorBtn_ = nullptr;
    ZVButton* vetMirrorBtn_ = nullptr;
    VideoSlider* zoomSlider_ = nullptr;
    RDTextField* scaleTextField_ = nullptr;
    ZVButton* refreshScaleBtn_ = nullptr;
    RDTextField* pointxTextField_ = nullptr;
    RDTextField* pointyTextField_ = nullptr;
    ZVButton* resetShowRectBtn_ = nullptr;
    ZVBackgroundButton* cunseBgColorBtn_ = nullptr;
    ZVBackgroundButton* mohuBgColorBtn_ = nullptr;
    ZVBackgroundButton* imageBgColorBtn_ = nullptr;
    VideoSlider* alphaVideoSlider_ = nullptr;
    RDTextField* alphaTextField_ = nullptr;
    ZVButton* alphaRefreshButton_ = nullptr;
};

// The clip editor's page of a picture-in-picture clip (tabs "pipVideo", "pipPhoto", "pipSticker"):
// the main-track page's speed, rotation, flip, zoom and position, and the clip's transparency.
class SetUpVideoView : public SetUpMainVideoView {
    Q_OBJECT
public:
    explicit SetUpVideoView(QWidget* parent = nullptr) : SetUpMainVideoView(parent, true) {}
};
