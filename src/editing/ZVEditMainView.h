#pragma once

#include "editing/ZVEditPage.h"
#include "editing/ZVEditSegmentView.h"
#include "kit/ZVEditPanel.h"

#include <QHash>
#include <QPointer>

class QStackedWidget;
class ZVButton;
class ZVLabel;
class ZVTrackMaterialView;

// The clip editor: the tabbed side panel that edits one timeline clip. One instance lives as long
// as the main window and is reused for every clip; its pages are made on first use and kept.
// Reset resets the selected page, Cancel puts back what the clip had at the hand-over, OK hands the
// before and after records to the timeline, which records them for undo.
class ZVEditMainView : public ZVEditPanel, public ZVEditSegmentViewDelegate {
    Q_OBJECT
public:
    explicit ZVEditMainView(QWidget* parent = nullptr);
    ~ZVEditMainView() override;

    // The shell's hand-over: "materialView" (the clip's cell) for the clip request, "materialModel"
    // and "materialView" for the text request.
    void configure(quint64 type, const QVariantMap& userInfo) override;
    void removePanel() override { removeEditView(); }

    // Chooses the tabs for a clip kind and sets them up (text clips: the text mode).
    void setMaterialType(quint64 materialType);
    // Hands a clip over (after setMaterialType).
    void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell = nullptr);
    // Hands a text clip over (after setMaterialType with 9).
    void configText(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell = nullptr);
    // OK when shown with a clip; nothing otherwise.
    void removeEditView();

    void resetButtonAction();
    void cancelButtonAction();
    void doneButtonAction();
    void editSegmentView(ZVEditSegmentView* view, qint64 clickedAtIndex) override;

    const ZVTrackMaterialModelPtr& materialModel() const { return materialModel_; }
    const VEMediaPtr& media() const { return media_; }
    const VEMediaPtr& originMedia() const { return originMedia_; }
    const VEAudioPtr& audio() const { return audio_; }
    const VEAudioPtr& originAudio() const { return originAudio_; }
    quint64 materialType() const { return materialType_; }
    const QList<quint64>& editTypeArray() const { return editTypeArray_; }
    qint64 currentIndex() const { return currentIndex_; }
    bool isTextMode() const { return textMode_; }

    ZVEditSegmentView* segmentView() const { return segmentView_; }
    QStackedWidget* tabView() const { return tabView_; }
    ZVButton* resetButton() const { return resetButton_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* doneButton() const { return doneButton_; }
    ZVLabel* noParameterLabel() const { return noParameterLabel_; }
    // The page of a tab, made on first use; null for tab 2 and unknown tabs.
    ZVEditPage* pageForTab(quint64 tabType);
    ZVEditPage* existingPageForTab(quint64 tabType) const;
    ZVEditPage* textPage() const { return textPage_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupEditView(const QList<quint64>& tabs);
    void setParameterViewsHidden(bool hidden);
    void setupTextView();
    void layoutEditor();
    void handOver(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell);
    void hiddenOtherSubView();
    void showOtherSubView();
    void closeEditor();
    QList<ZVEditPage*> currentPages() const;

    ZVTrackMaterialModelPtr materialModel_;
    QPointer<ZVTrackMaterialView> cell_;
    VEMediaPtr media_, originMedia_;
    VEAudioPtr audio_, originAudio_;
    quint64 materialType_ = 0;
    QList<quint64> editTypeArray_;
    qint64 currentIndex_ = 0;
    bool textMode_ = false;

    ZVEditSegmentView* segmentView_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    ZVButton* resetButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVButton* doneButton_ = nullptr;
    ZVLabel* noParameterLabel_ = nullptr;
    QHash<quint64, ZVEditPage*> pages_;
    QPointer<ZVEditPage> textPage_;
    QList<QPointer<QWidget>> hiddenSiblings_;
};

// The kit's panel buttons as the clip editor and the transition panel show them.
ZVButton* makeEditPanelButton(QWidget* parent, const QString& titleKey, bool primary);
