#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"
#include "text/ZVSubtitleStyleControls.h"

#include <QFont>
#include <QList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QSlider;
class QToolButton;
class VerbalContentView;
class ZVCropTextView;
class ZVLabel;
class ZVStepper;

// The style page of the text edit panel: font, colour, size, bold/italic/underline, three horizontal
// and three vertical alignments, opacity, rotation, outline and shadow of one text piece. Every change
// is written into the piece (and the edited box's record, when there is one) and announced, so the
// preview redraws the caption; the page never calls the engine.
class TextStyleView : public QWidget, public ZVSubtitleStyleColorViewDeelgate {
    Q_OBJECT
public:
    explicit TextStyleView(QWidget* parent = nullptr);
    ~TextStyleView() override;

    // Loads the controls from the piece; neither the piece nor the record is written.
    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece);
    std::shared_ptr<ZVSubtitleTextModel> textModel() const { return textModel_; }
    void setParam(const SubtitleParamPtr& param) { param_ = param; }
    SubtitleParamPtr param() const { return param_; }
    void setEditField(QWidget* box) { editField_ = box; }
    void setCropTextView(ZVCropTextView* box);
    VerbalContentView* textContentView() const { return textContentView_; }
    // Shows the record's type style and alignment on the buttons.
    void refresFont();
    void postSubtitleChangeTextModelNotification(const std::shared_ptr<ZVSubtitleTextModel>& piece);

    // Control actions. Tags: type 100 bold, 200 italic, other underline; alignment 800-805;
    // reset 100 opacity, other rotation; colour swatch 100 outline, other shadow.
    void typeAction(int tag);
    void alignmentAction(int tag);
    void refreshAction(int tag);
    void colorAction();
    void shadowColorAction(int tag);
    void sizeSteperAction();
    void stepAction();
    void selectShadowAction();
    void comboBoxSelectionIsChanging(int index);
    // The font button: the font panel opens on the piece's font and size.
    void setTextFontAction();
    // A font picked in the font panel: the piece takes its name and size, the box its name.
    void changeFont(const QFont& font);
    QFont panelFont() const { return panelFont_; }
    QToolButton* textFontBtn() const { return textFontBtn_; }
    void sizeFieldDidEnd();
    void strokeFieldDidEnd();
    void alphaFieldDidEnd();
    void rotateFieldDidEnd();
    void alphaSliderChanged();
    void rotateSliderChanged();
    // The colour panel's choice, for the swatch last opened (0 text, 1 outline, 2 shadow).
    void subtitleStyleColorView(ZVSubtitleStyleColorView* view, const QColor& colour) override;

    int selectBtnId() const { return selectBtnId_; }
    int colorType() const { return colorType_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    QScrollArea* scrollView() const { return scrollView_; }
    QComboBox* fontComBox() const { return fontComBox_; }
    ZVSubtitleStyleColorView* fontColorBtn() const { return fontColorBtn_; }
    QLineEdit* sizeTextField() const { return sizeTextField_; }
    ZVStepper* sizeStepper() const { return sizeStepper_; }
    QToolButton* typeButton(int tag) const;
    QToolButton* alignmentButton(int tag) const;
    // Shows `tag`'s alignment button as the one chosen (none for a tag of no button).
    void showAlignmentChoice(int tag);
    QSlider* alphaSlider() const { return alphaSlider_; }
    QLineEdit* alphaTextField() const { return alphaTextField_; }
    QToolButton* alphaRefreshBtn() const { return alphaRefreshBtn_; }
    QSlider* rotateSlider() const { return rotateSlider_; }
    QLineEdit* rotateTextField() const { return rotateTextField_; }
    QToolButton* rotateRefreshBtn() const { return rotateRefreshBtn_; }
    ZVSubtitleStyleColorView* stokerColorBtn() const { return stokerColorBtn_; }
    ZVStepper* stokerStepper() const { return stokerStepper_; }
    QLineEdit* stokerTextField() const { return stokerTextField_; }
    ZVSubtitleStyleColorView* shadowColorBtn() const { return shadowColorBtn_; }
    QCheckBox* shadowBtn() const { return shadowBtn_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // The record's and the piece's font size for the size the page shows (the piece's own).
    void setFontSize(double v);
    void fillFontList();
    void ChangeLoanguage();
    void setNeedsLayout();
    void post();
    static void setResetLook(QToolButton* button, bool active);

    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    SubtitleParamPtr param_;
    QWidget* editField_ = nullptr;
    ZVCropTextView* cropTextView_ = nullptr;
    QList<QFont> fontNameArray_;
    QFont panelFont_;
    bool isBold_ = false, isItalic_ = false, isUnderline_ = false;
    int selectBtnId_ = 0;
    int colorType_ = 0;
    qint64 selectFontNameIndex_ = 0;
    bool loading_ = false;

    ZVLabel* titleLabel_;
    QScrollArea* scrollView_;
    QWidget* contentView_;
    VerbalContentView* textContentView_;
    QList<ZVLabel*> sectionLabels_; // tags 1001-1010 in order
    QComboBox* fontComBox_;
    QToolButton* textFontBtn_;
    ZVSubtitleStyleColorView* fontColorBtn_;
    QLineEdit* sizeTextField_;
    ZVStepper* sizeStepper_;
    QList<QToolButton*> typeButtons_;      // bold, italic, underline
    QList<QToolButton*> alignmentButtons_; // tags 800-805
    QSlider* alphaSlider_;
    QLineEdit* alphaTextField_;
    QToolButton* alphaRefreshBtn_;
    QSlider* rotateSlider_;
    QLineEdit* rotateTextField_;
    QToolButton* rotateRefreshBtn_;
    ZVSubtitleStyleColorView* stokerColorBtn_;
    ZVStepper* stokerStepper_;
    QLineEdit* stokerTextField_;
    QCheckBox* shadowBtn_;
    ZVSubtitleStyleColorView* shadowColorBtn_;
};
