#pragma once

#include "data/SubtitleParam.h"
#include "data/ZVSubtitleBaseModel.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class EffectButton;
class QScrollArea;
class ZVLabel;

class EffectButtonDelegate {
public:
    virtual ~EffectButtonDelegate() = default;
    virtual void effectButtonMouseUp(EffectButton*) {}
    virtual void effectButtonDoubleClickMouseUp(EffectButton*) {}
};

// A picture button of the animation grid. It reacts on mouse-up only: every second mouse-up since it
// was last chosen anew counts as a double click, however long apart.
class EffectButton : public QPushButton {
    Q_OBJECT
public:
    explicit EffectButton(QWidget* parent = nullptr);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    qint64 doubleClickCount() const { return doubleClickCount_; }
    void setDoubleClickCount(qint64 c) { doubleClickCount_ = c; }
    void setDelegate(EffectButtonDelegate* d) { delegate_ = d; }
    void setPicture(const QImage& image) { picture_ = image; }
    const QImage& picture() const { return picture_; }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int w);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int tag_ = 0;
    qint64 doubleClickCount_ = 0;
    int borderWidth_ = 0;
    QImage picture_;
    EffectButtonDelegate* delegate_ = nullptr;
};

// The animation tab of the text edit panel: the caption animations that ship with the editor
// ("Setting.txt") as a two-column grid. A click chooses the animation for the piece and its box
// record; a second click on the same button asks the preview to play the clip's captions.
class TextDynamicEffectView : public QWidget, public EffectButtonDelegate {
    Q_OBJECT
public:
    explicit TextDynamicEffectView(QWidget* parent = nullptr);
    ~TextDynamicEffectView() override;

    void setSubtitleModel(const ZVSubtitleBaseModelPtr& piece);
    ZVSubtitleBaseModelPtr subtitleModel() const { return subtitleModel_; }
    void setParam(const SubtitleParamPtr& param) { param_ = param; }
    SubtitleParamPtr param() const { return param_; }
    void setEditField(QWidget* box) { editField_ = box; }
    using DoubleClickBlock = std::function<void(EffectButton*)>;
    void setDoubleClickBlock(DoubleClickBlock block) { doubleClickBlock_ = std::move(block); }

    ZVLabel* titleLabel() const { return titleLabel_; }
    QScrollArea* dynamicScrollView() const { return dynamicScrollView_; }
    QWidget* effectContentView() const { return effectContentView_; }
    const QList<EffectButton*>& buttons() const { return buttons_; }

    void effectButtonMouseUp(EffectButton* button) override;
    void effectButtonDoubleClickMouseUp(EffectButton* button) override;

    // The "Data" and "Name" lists of a settings text; empty lists when it is not a JSON object with
    // a "Name" list. Exposed for the grid's tests.
    static void readSettings(const QByteArray& text, QStringList* pictures, QStringList* names);
    // Rebuilds the grid from the given lists (the resource's at creation).
    void buildGrid(const QStringList& pictures, const QStringList& names);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void ChangeLoanguage();
    void layoutButtons();

    ZVSubtitleBaseModelPtr subtitleModel_;
    SubtitleParamPtr param_;
    QWidget* editField_ = nullptr;
    DoubleClickBlock doubleClickBlock_;
    ZVLabel* titleLabel_;
    QScrollArea* dynamicScrollView_;
    QWidget* effectContentView_;
    QList<EffectButton*> buttons_;
};
