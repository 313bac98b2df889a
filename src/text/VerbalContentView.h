#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class ZVLabel;

// The text box of the text edit panel: a framed, scrolling text view in which the caption text is
// typed. Each change of the typed text goes into the piece and is announced for the preview.
class VerbalContentView : public QWidget {
    Q_OBJECT
public:
    explicit VerbalContentView(QWidget* parent = nullptr);
    ~VerbalContentView() override;

    // Shows the piece's text when it has one.
    void setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece);
    std::shared_ptr<ZVSubtitleTextModel> textModel() const { return textModel_; }
    void setParam(const SubtitleParamPtr& param);
    SubtitleParamPtr param() const { return param_; }
    void setEditField(QWidget* box) { editField_ = box; }

    ZVLabel* titleLabel();
    QPlainTextEdit* contentTextView() const { return contentTextView_; }
    void textDidChange();
    void postSubtitleChangeTextModelNotification(const std::shared_ptr<ZVSubtitleTextModel>& piece);
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // Shows text without it counting as typing.
    void showText(const QString& text);

    std::shared_ptr<ZVSubtitleTextModel> textModel_;
    SubtitleParamPtr param_;
    QWidget* editField_ = nullptr;
    ZVLabel* titleLabel_ = nullptr;
    QWidget* contentBorderView_;
    QPlainTextEdit* contentTextView_;
    bool showing_ = false;
};
