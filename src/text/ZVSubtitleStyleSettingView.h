#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "kit/ZVEditSliderView.h"
#include "text/ZVSubtitleStyleControls.h"

#include <QFont>
#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;
class ZVGraphicButton;
class ZVSubTitleStyleFontView;
class ZVSubtitleStylePositionView;

class ZVSubtitleStyleInputView;
class ZVLabel;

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

class ZVSubtitleStyleInputViewDelegate {
public:
    virtual ~ZVSubtitleStyleInputViewDelegate() = default;
    virtual void subtitleStyleInputViewValueDidChange(ZVSubtitleStyleInputView*, qint64) {}
    virtual void subtitleStyleInputViewValueDidEndEditing(ZVSubtitleStyleInputView*, qint64) {}
};

// The font chooser row: the installed families under their short names. Only a choice in the list
// reports; typing reports nothing.
class ZVSubTitleStyleFontView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubTitleStyleFontView(QWidget* parent = nullptr);
    void setSelectedFontName(const QString& name);
    QString selectedFontName() const { return selectedFontName_; }
    void setFontSize(qint64 size) { fontSize_ = size; }
    qint64 fontSize() const { return fontSize_; }
    qint64 selectFontNameIndex() const { return selectFontNameIndex_; }
    void setDelegate(ZVSubTitleStyleFontViewDelegate* d) { delegate_ = d; }
    QComboBox* comboBox() const { return combo_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    void reloadFonts();
    // A choice of entry `index` in the list; ignored unless the index names a listed font.
    void comboBoxSelectionDidChange(int index);
    QToolButton* textFontBtn() const { return textFontBtn_; }
    QFont panelFont() const { return panelFont_; }
    // The font button: the font panel opens on the selected font at the row's size.
    void openFontPanel();
    // A font picked in the font panel: it becomes the selected font and is reported with its own size.
    void changeFont(const QFont& font);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    ZVLabel* titleLabel_;
    QComboBox* combo_;
    QToolButton* textFontBtn_;
    QFont panelFont_;
    QString selectedFontName_;
    qint64 fontSize_ = 20;
    qint64 selectFontNameIndex_ = 0;
    QList<QFont> dataSource_;    // the list as read when the row was made
    QList<QFont> fontNameArray_; // the list as shown
    bool filling_ = false;
    ZVSubTitleStyleFontViewDelegate* delegate_ = nullptr;
};

// A titled whole-number field. Ending an edit clamps the number (up to the minimum first, then down
// to the maximum), shows it and reports it; typing alone reports nothing.
class ZVSubtitleStyleInputView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleStyleInputView(QWidget* parent = nullptr);
    ZVLabel* titleLabel() const { return titleLabel_; }
    QLineEdit* inputTextField() const { return inputTextField_; }
    void setValue(qint64 v);
    qint64 value() const { return value_; }
    void setMaxValue(qint64 v) { maxValue_ = v; }
    void setMinValue(qint64 v) { minValue_ = v; }
    qint64 maxValue() const { return maxValue_; }
    qint64 minValue() const { return minValue_; }
    void setDelegate(ZVSubtitleStyleInputViewDelegate* d) { delegate_ = d; }
    void controlTextDidEndEditing();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    ZVLabel* titleLabel_;
    QLineEdit* inputTextField_;
    qint64 maxValue_ = 0, minValue_ = 0, value_ = 0;
    ZVSubtitleStyleInputViewDelegate* delegate_ = nullptr;
};

// The caption centre in pixels of the frame, with a reset to the default place. Every set of X or Y
// reports the pair.
class ZVSubtitleStylePositionView : public QWidget, public ZVSubtitleStyleInputViewDelegate {
    Q_OBJECT
public:
    explicit ZVSubtitleStylePositionView(QWidget* parent = nullptr);
    ~ZVSubtitleStylePositionView() override;
    void setXRange(qint64 min, qint64 max);
    void setYRange(qint64 min, qint64 max);
    qint64 xMinValue() const;
    qint64 xMaxValue() const;
    qint64 yMinValue() const;
    qint64 yMaxValue() const;
    void setXValue(qint64 x);
    void setYValue(qint64 y);
    qint64 xValue() const { return x_; }
    qint64 yValue() const { return y_; }
    void setXDefaultValue(qint64 x) { xDefault_ = x; }
    void setYDefaultValue(qint64 y) { yDefault_ = y; }
    qint64 xDefaultValue() const { return xDefault_; }
    qint64 yDefaultValue() const { return yDefault_; }
    void setDelegate(ZVSubtitleStylePositionViewDelegate* d) { delegate_ = d; }
    ZVSubtitleStyleInputView* xInputView() const { return xInput_; }
    ZVSubtitleStyleInputView* yInputView() const { return yInput_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    QToolButton* resetButton() const { return reset_; }
    void resetButtonAction();
    void subtitleStyleInputViewValueDidEndEditing(ZVSubtitleStyleInputView* view, qint64 value) override;
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void report();

    qint64 x_ = 0, y_ = 0, xDefault_ = 0, yDefault_ = 0;
    ZVLabel* titleLabel_;
    ZVSubtitleStyleInputView* xInput_;
    ZVSubtitleStyleInputView* yInput_;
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
    void resizeEvent(QResizeEvent*) override;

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
