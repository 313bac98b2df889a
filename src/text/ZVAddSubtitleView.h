#pragma once

#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "kit/SetUpSegmentView.h"
#include "text/ZVSubtitleEditView.h"
#include "text/ZVSubtitleStyleView.h"
#include "timeline/ZVSubtitleEdits.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class ZVButton;
class ZVTrackMaterialView;

// The subtitle panel over the library: the Style tab editing the selected subtitle clip's caption,
// with every change drawn in the preview at once. OK keeps the edits as one undo step, Cancel puts the
// caption back as it was when the panel opened, Reset gives it the default style with its own text.
class ZVAddSubtitleView : public QWidget,
                          public ZVSubtitleStyleViewDelegate,
                          public ZVSubtitleEditViewDelegate,
                          public SetUpSegmentButtonDelegete {
    Q_OBJECT
public:
    explicit ZVAddSubtitleView(QWidget* parent = nullptr);
    ~ZVAddSubtitleView() override;

    // The subtitle row's clip cells by start and the one being edited.
    void setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells);
    void setSubtitleIndex(qint64 index);
    // From the show request's user info ("materialViewArray", "subtitleIndex").
    void configure(const QVariantMap& userInfo);
    // Out of the library area; the open panel becomes none. What was edited is kept, as with OK.
    void removeAddSubtitleView();
    void doneButtonAction();
    void cancelButtonAction();
    void resetButtonAction();
    void setRemovedHandler(std::function<void()> handler) { removed_ = std::move(handler); }

    ZVSubtitleStyleView* styleView() const { return styleView_; }
    ZVSubtitleEditView* editView() const { return editView_; }
    SetUpSegmentView* segmentView() const { return segmentView_; }
    ZVButton* doneButton() const { return doneButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* resetButton() const { return resetButton_; }
    std::shared_ptr<ZVSubtitleTextModel> selectedTextModel() const;
    ZVTrackMaterialView* selectedCell() const;

    void subtitleStyleView(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& preset) override;
    void subtitleStyleViewApplyAll(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& model) override;
    void subtitleEditView(ZVSubtitleEditView*, qint64 selectedIndex) override;
    // The tab bar: 0 the subtitle list, 1 the style.
    void clickBtn(long index) override;

    // Draws the piece again and puts its caption back into the timeline's preview.
    static void pushPiece(ZVTrackMaterialView* cell, const std::shared_ptr<ZVSubtitleTextModel>& piece);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showSelected();
    // The selected clip's text piece named by an overlay notification while the panel is shown.
    std::shared_ptr<ZVSubtitleTextModel> overlayPiece(const QVariantMap& info) const;
    // Both tabs follow the clip list and the index; the Edit tab comes forward.
    void refresh();
    void textModelChanged(const ZVSubtitleBaseModelPtr& piece);
    void ChangeLoanguage();
    // The selected clip as it is now becomes what Cancel returns to (unless it was edited already).
    void beginEditing();
    // Registers the edits of every clip since the panel opened as one undo step and begins again.
    void commitEditing();
    void closePanel(bool commit);
    qint64 indexOfClip(const ZVTrackMaterialModelPtr& clip) const;
    void postEndEditing(qint64 index);

    QList<QPointer<ZVTrackMaterialView>> cells_;
    qint64 subtitleIndex_ = -1;
    SetUpSegmentView* segmentView_;
    ZVSubtitleEditView* editView_;
    ZVButton* resetButton_;
    ZVButton* cancelButton_;
    ZVButton* doneButton_;
    ZVSubtitleStyleView* styleView_;
    std::function<void()> removed_;
    // Each clip edited since the panel opened (or since the last OK), as it was then.
    std::vector<std::pair<ZVTrackMaterialModelPtr, ZVSubtitleClipState>> opened_;
};
