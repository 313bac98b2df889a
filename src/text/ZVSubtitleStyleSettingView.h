#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "kit/ZVEditSliderView.h"
#include "text/ZVSubtitleStyleControls.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;
class ZVGraphicButton;
class ZVSubTitleStyleFontView;
class ZVSubtitleStylePositionView;

class ZVSubTitleStyleFontViewDelegate {
public:
    virtual ~ZVSubTitleStyleFontViewDelegate() = default;
    virtual void subTitleStyleFontView(ZVSubTitleStyleFontView*, const QString& selectedItem, qint64 fontSize) {}
};

class ZVSubtitleStylePositionViewDelegate {
public:
    virtual ~ZVSubtitleStylePositionViewDelegate() = default;
    virtual void subtitleStylePositionView(ZVSubtitleStylePositionView*, qint64 xValueDidEndEditing,
                                           qint64 yValueDidEndEditing) {}
};

// The font chooser row: the installed families under their short names.
class ZVSubTitleStyleFontView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubTitleStyleFontView(QWidget* parent = nullptr);
    void setSelectedFontName(const QString& name);
    QString selectedFontName() const;
    void setFontSize(qint64 size) { fontSize_ = size; }
    qint64 fontSize() const { return fontSize_; }
    void setDelegate(ZVSubTitleStyleFontViewDelegate* d) { delegate_ = d; }
    QComboBox* comboBox() const { return combo_; }
    void reloadFonts();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QComboBox* combo_;
    qint64 fontSize_ = 0;
    bool filling_ = false;
    ZVSubTitleStyleFontViewDelegate* delegate_ = nullptr;
};

// The caption centre in pixels of the frame, with a reset to the default place.
class ZVSubtitleStylePositionView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStylePositionView(QWidget* parent = nullptr);
    void setXRange(qint64 min, qint64 max);
    void setYRange(qint64 min, qint64 max);
    qint64 xMinValue() const { return xMin_; }
    qint64 xMaxValue() const { return xMax_; }
    qint64 yMinValue() const { return yMin_; }
    qint64 yMaxValue() const { return yMax_; }
    // Each shows the value and reports both to the delegate.
    void setXValue(qint64 x);
    void setYValue(qint64 y);
    qint64 xValue() const { return x_; }
    qint64 yValue() const { return y_; }
    void setXDefaultValue(qint64 x) { xDefault_ = x; }
    void setYDefaultValue(qint64 y) { yDefault_ = y; }
    qint64 xDefaultValue() const { return xDefault_; }
    qint64 yDefaultValue() const { return yDefault_; }
    void setDelegate(ZVSubtitleStylePositionViewDelegate* d) { delegate_ = d; }
    QLineEdit* xInputView() const { return xInput_; }
    QLineEdit* yInputView() const { return yInput_; }
    QToolButton* resetButton() const { return reset_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void show(qint64 x, qint64 y);

    qint64 x_ = 0, y_ = 0, xDefault_ = 0, yDefault_ = 0;
    qint64 xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
    QLineEdit* xInput_;
    QLineEdit* yInput_;
    QToolButton* reset_;
    ZVSubtitleStylePositionViewDelegate* delegate_ = nullptr;
};

// The settings column of the caption style tab: every style setting of a caption text piece,
// written into that piece as it changes and announced so the preview redraws the caption.
class ZVSubtitleStyleSettingView : public QWidget,
                                   public ZVSubTitleStyleFontViewDelegate,
                                   public ZVSubtitleStyleStepperViewDelegate,
                                   public ZVSubtitleStyleColorViewDeelgate,
                                   public ZVSubtitleStyleMultipleChoiceViewDelegate,
                                   public ZVSubtitleStyleSingleChoiceViewDelegate,
                                   public ZVSubtitleStylePositionViewDelegate,
                                   public ZVEditSliderViewDelegate {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleSettingView(QWidget* parent = nullptr);
    ~ZVSubtitleStyleSettingView() override;

    // Shows the piece in the controls without changing it.
    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model);
    std::shared_ptr<ZVSubtitleTextModel> textModel() const { return textModel_; }
    bool isInSetters() const { return isInSetters_; }
    void postSubtitleChangeTextModelNotification(const std::shared_ptr<ZVSubtitleTextModel>& model);
    void ChangeLoanguage();

    ZVSubTitleStyleFontView* fontView() const { return fontView_; }
    ZVSubtitleStyleColorView* colorView() const { return colorView_; }
    ZVSubtitleStyleStepperView* sizeStepperView() const { return sizeStepperView_; }
    ZVSubtitleStyleMultipleChoiceView* typeView() const { return typeView_; }
    ZVSubtitleStyleSingleChoiceView* alignView() const { return alignView_; }
    ZVEditSliderView* opacityView() const { return opacityView_; }
    ZVSubtitleStyleStepperView* strokeStepperView() const { return strokeStepperView_; }
    ZVSubtitleStyleColorView* strokeColorView() const { return strokeColorView_; }
    ZVGraphicButton* shadowButton() const { return shadowButton_; }
    ZVSubtitleStyleColorView* shadowColorView() const { return shadowColorView_; }
    ZVSubtitleStylePositionView* positionView() const { return positionView_; }

    // Control reports.
    void subTitleStyleFontView(ZVSubTitleStyleFontView*, const QString& name, qint64 size) override;
    void subtitleStyleStepperView(ZVSubtitleStyleStepperView* view, qint64 value) override;
    void subtitleStyleColorView(ZVSubtitleStyleColorView* view, const QColor& colour) override;
    void subtitleStyleMultipleChoiceView(ZVSubtitleStyleMultipleChoiceView*, qint64 type) override;
    void subtitleStyleSingleChoiceView(ZVSubtitleStyleSingleChoiceView*, qint64 type) override;
    void subtitleStylePositionView(ZVSubtitleStylePositionView*, qint64 x, qint64 y) override;
    void editSliderView(ZVEditSliderView*, float percent) override;
    void shadowButtonAction();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void layoutRows();
    // The model edited by control reports; none while the controls are being filled.
    ZVSubtitleTextModel* editedModel() const;
    QSizeF frameSize() const;

    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    bool isInSetters_ = false;
    ZVSubTitleStyleFontView* fontView_;
    ZVSubtitleStyleColorView* colorView_;
    ZVSubtitleStyleStepperView* sizeStepperView_;
    ZVSubtitleStyleMultipleChoiceView* typeView_;
    ZVSubtitleStyleSingleChoiceView* alignView_;
    ZVEditSliderView* opacityView_;
    ZVSubtitleStyleStepperView* strokeStepperView_;
    ZVSubtitleStyleColorView* strokeColorView_;
    ZVGraphicButton* shadowButton_;
    ZVSubtitleStyleColorView* shadowColorView_;
    ZVSubtitleStylePositionView* positionView_;
};
