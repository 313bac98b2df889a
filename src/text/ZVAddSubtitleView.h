#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "text/ZVSubtitleStyleView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class ZVTrackMaterialView;

// The subtitle panel over the library: the Style tab editing the selected subtitle clip's caption,
// with every change drawn in the preview at once.
class ZVAddSubtitleView : public QWidget, public ZVSubtitleStyleViewDelegate {
    Q_OBJECT
public:
    explicit ZVAddSubtitleView(QWidget* parent = nullptr);
    ~ZVAddSubtitleView() override;

    // The subtitle row's clip cells by start and the one being edited.
    void setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells);
    void setSubtitleIndex(qint64 index);
    // From the show request's user info ("materialViewArray", "subtitleIndex").
    void configure(const QVariantMap& userInfo);
    // Out of the library area; the open panel becomes none.
    void removeAddSubtitleView();
    void setRemovedHandler(std::function<void()> handler) { removed_ = std::move(handler); }

    ZVSubtitleStyleView* styleView() const { return styleView_; }
    QPushButton* doneButton() const { return doneButton_; }
    std::shared_ptr<ZVSubtitleTextModel> selectedTextModel() const;
    ZVTrackMaterialView* selectedCell() const;

    void subtitleStyleView(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& preset) override;
    void subtitleStyleViewApplyAll(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& model) override;

    // Draws the piece again and puts its caption back into the timeline's preview.
    static void pushPiece(ZVTrackMaterialView* cell, const std::shared_ptr<ZVSubtitleTextModel>& piece);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showSelected();
    void textModelChanged(const ZVSubtitleBaseModelPtr& piece);
    void ChangeLoanguage();

    QList<QPointer<ZVTrackMaterialView>> cells_;
    qint64 subtitleIndex_ = -1;
    QLabel* titleLabel_;
    QPushButton* doneButton_;
    ZVSubtitleStyleView* styleView_;
    std::function<void()> removed_;
};
