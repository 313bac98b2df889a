#pragma once

#include "timeline/ZVTrackUndoManager.h"
#include "timeline/ZVTrackUndoModel.h"

#include <QList>
#include <QWidget>

#include <array>

class BottomToolView;
class VideoSlider;
class YZButton;
class ZVGraphicButton;

// The editing tools governed by the enable list, by their codes (7 is not used).
enum ToolCode : int {
    ToolCodeDelete = 0,
    ToolCodeEdit = 1,
    ToolCodeSegmentation = 2,
    ToolCodeTailor = 3,
    ToolCodeZoom = 4,
    ToolCodeMosaic = 5,
    ToolCodeFreezeFrame = 6,
    ToolCodeASR = 8,
};

// What the toolbar asks of its owner (the bottom panel). Every method is optional; `sender` is the
// button pressed, or null when the command came from the main menu.
class BottomToolViewDelegate {
public:
    virtual ~BottomToolViewDelegate() = default;
    virtual void bottomToolViewUndoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr&) {}
    virtual void bottomToolViewRedoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr&) {}
    virtual void bottomToolViewDeleteAction(BottomToolView*, QObject* /*sender*/) {}
    virtual void bottomToolViewEditAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewSegmentationAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewTailorAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewScaleAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewMosaicAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewFreezeFrameAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewRecordAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewTtsAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewAsrAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewExportAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewAdapteScaleAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewScaleDownAction(BottomToolView*, QObject*) {}
    virtual void bottomToolViewScaleUpAction(BottomToolView*, QObject*) {}
};

// The strip of buttons above the timeline: undo and redo, the eight clip tools, record, text to
// speech, export and the timeline's zoom controls. The clip tools only look disabled (they still take
// clicks) and each command checks its own guard: the window is key, the tool is enabled, which
// editing panel is open. The main menu's editing commands arrive as notifications and pass the same
// guards. Main thread only.
class BottomToolView : public QWidget {
    Q_OBJECT
public:
    explicit BottomToolView(QWidget* parent = nullptr);
    ~BottomToolView() override;

    BottomToolViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(BottomToolViewDelegate* delegate) { mDelegate_ = delegate; }

    // Enables exactly the tools whose codes are listed (unknown codes are ignored).
    void setEnableArray(const QList<int>& codes);
    const QList<int>& enableArray() const { return enableArray_; }
    // Whether the tool of a code looks enabled (false for codes without a tool).
    bool isToolEnabled(int code) const;

    VideoSlider* sliderSize() const { return sliderSize_; }
    YZButton* undoButton() const { return undoButton_; }
    YZButton* redoButton() const { return redoButton_; }
    YZButton* deleteButton() const { return deleteButton_; }
    YZButton* editButton() const { return editButton_; }
    YZButton* segmentationButton() const { return segmentationButton_; }
    YZButton* tailorButton() const { return tailorButton_; }
    YZButton* zoomButton() const { return zoomButton_; }
    YZButton* mosaicButton() const { return mosaicButton_; }
    YZButton* freezeFrameButton() const { return freezeFrameButton_; }
    YZButton* recordButton() const { return recordButton_; }
    YZButton* ttsButton() const { return ttsButton_; }
    YZButton* asrButton() const { return asrButton_; }
    YZButton* adaptScaleButton() const { return adaptScaleButton_; }
    YZButton* minishButton() const { return minishButton_; }
    YZButton* amplificationButton() const { return amplificationButton_; }
    ZVGraphicButton* exportButton() const { return exportButton_; }

    // ---- Commands (buttons, menu notifications) ----
    void undoAction(QObject* sender = nullptr);
    void redoAction(QObject* sender = nullptr);
    void deleteAction(QObject* sender = nullptr);
    void editAction(QObject* sender = nullptr);
    void segmentationAction(QObject* sender = nullptr);
    void tailoringAction(QObject* sender = nullptr);
    void scaleAction(QObject* sender = nullptr);
    void mosaicAction(QObject* sender = nullptr);
    void freezeFrameAction(QObject* sender = nullptr);
    void recordAction(QObject* sender = nullptr);
    void ttsAction(QObject* sender = nullptr);
    void asrAction(QObject* sender = nullptr);
    void exportAction(QObject* sender = nullptr);
    void adapteScaleAction(QObject* sender = nullptr);
    void scaleDownAction(QObject* sender = nullptr);
    void scaleUpAction(QObject* sender = nullptr);

    // Undo and redo are clickable exactly while the undo manager has records to move.
    void undoRedoStateChangedNotification();
    void ChangeLoanguage();

    // The zoom slider's step for the minus and plus buttons.
    static constexpr float kScaleStep = 0.02f;

private:
    void initView();
    void initExportView();
    void initNotification();
    YZButton* makeButton(const QString& icon, const QString& explainKey, void (BottomToolView::*action)(QObject*));
    // The toolbar's window is the key window (the user's commands act only then).
    bool isKeyWindow() const;
    YZButton* buttonOfCode(int code) const;
    ZVTrackUndoManager::FinishBlock undoRedoFinishBlock(bool redo);

    BottomToolViewDelegate* mDelegate_ = nullptr;
    QList<int> enableArray_;
    VideoSlider* sliderSize_ = nullptr;
    YZButton* undoButton_ = nullptr;
    YZButton* redoButton_ = nullptr;
    YZButton* deleteButton_ = nullptr;
    YZButton* editButton_ = nullptr;
    YZButton* segmentationButton_ = nullptr;
    YZButton* tailorButton_ = nullptr;
    YZButton* zoomButton_ = nullptr;
    YZButton* mosaicButton_ = nullptr;
    YZButton* freezeFrameButton_ = nullptr;
    YZButton* recordButton_ = nullptr;
    YZButton* ttsButton_ = nullptr;
    YZButton* asrButton_ = nullptr;
    YZButton* adaptScaleButton_ = nullptr;
    YZButton* minishButton_ = nullptr;
    YZButton* amplificationButton_ = nullptr;
    ZVGraphicButton* exportButton_ = nullptr;
};
