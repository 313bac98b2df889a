#pragma once

#include "kit/VideoSlider.h"
#include "platform/Dispatch.h"
#include "timelineviews/BottomToolView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ZVEventFilterView;

// The lower half of the main window: the editing toolbar above the timeline panel, and a dimming
// cover over both while a voice-over records. It owns the timeline's zoom factor, turns toolbar
// commands into timeline calls, decides which clip tools are enabled, and redraws the thumbnails
// once a burst of zoom steps has ended. The main window's controller reaches the timeline only
// through refreshBottomView, saveDocToDraft, saveProjectAndConver and closePopupWindows.
class ZVBottomMainView : public QWidget,
                         public BottomToolViewDelegate,
                         public ProgressSliderDelegate,
                         public ZVTrackMainViewDelegate {
    Q_OBJECT
public:
    explicit ZVBottomMainView(QWidget* parent = nullptr);
    ~ZVBottomMainView() override;

    BottomToolView* toolView() const { return toolView_; }
    ZVTrackMainView* trackMainView() const { return trackMainView_; }
    QWidget* contentView() const { return contentView_; }
    // The cover that swallows clicks while a recording runs (made hidden on first use).
    ZVEventFilterView* filterView();

    // Rebuilds rows and clip cells from the project the project manager has just read, a slice of
    // clips per turn of the main loop; `done` runs once the last clip is on the timeline.
    void refreshBottomView(std::function<void()> done = {});
    // Writes the open project (the autosave's write); false when the write failed.
    bool saveDocToDraft();
    // Writes the project and records it in the recent list (closing the window); false on failure.
    bool saveProjectAndConver();
    // Ends a running archive progress window.
    void closePopupWindows();
    // An empty timeline at the start zoom with nothing selected, as a new panel shows it.
    void resetViews();

    // ---- Zoom ----
    static constexpr double kMaxSecondWidth = 240;
    static constexpr double kScaleStep = 0.02;
    static constexpr double kStartScale = 17.5 / 240;
    // The thumbnails are asked for once the zoom has rested this long after its last step: long
    // enough that steps clicked or repeated by a held key never ask in between, short enough that
    // the new scale's pictures (a quarter of a second to decode) come well within a second.
    static constexpr int kZoomRestMs = 300;
    double secondWidthScale() const { return secondWidthScale_; }
    bool isDelayTimerRunning() const;

    // ---- Enable rules (pure, for the toolbar's list) ----
    // The tools a clicked clip enables by its kind and whether the playhead lies on it; none (the
    // list stays as it was) for a transition clip or a kind without tools.
    static std::optional<QList<int>> materialEnableList(quint64 materialType, bool playheadInside,
                                                        bool transitionSelected);
    // With a clip panel open (1 to 7), delete, split and freeze frame are taken out.
    static QList<int> panelFilteredList(const QList<int>& list, quint64 editViewShowType);

    // ---- Toolbar ----
    void bottomToolViewUndoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& model) override;
    void bottomToolViewRedoActionWithModel(BottomToolView*, const ZVTrackUndoModelPtr& model) override;
    void bottomToolViewDeleteAction(BottomToolView*, QObject*) override;
    void bottomToolViewEditAction(BottomToolView*, QObject*) override;
    void bottomToolViewSegmentationAction(BottomToolView*, QObject*) override;
    void bottomToolViewTailorAction(BottomToolView*, QObject*) override;
    void bottomToolViewScaleAction(BottomToolView*, QObject*) override;
    void bottomToolViewMosaicAction(BottomToolView*, QObject*) override;
    void bottomToolViewFreezeFrameAction(BottomToolView*, QObject*) override;
    void bottomToolViewTtsAction(BottomToolView*, QObject*) override;
    void bottomToolViewAsrAction(BottomToolView*, QObject*) override;
    void bottomToolViewExportAction(BottomToolView*, QObject*) override;
    void bottomToolViewAdapteScaleAction(BottomToolView*, QObject*) override;
    void bottomToolViewScaleDownAction(BottomToolView*, QObject*) override;
    void bottomToolViewScaleUpAction(BottomToolView*, QObject*) override;

    // ---- Zoom slider ----
    void actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;
    void actionProgressForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;
    void actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) override;

    // ---- Timeline panel ----
    void trackMainViewClickedOnMaterial(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewClickedOnTransition(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewClickedOnZoomView(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewEditMaterialView(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewTailorMaterialView(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewZoomMaterialView(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewMosaicMaterialView(ZVTrackMainView*, ZVTrackMaterialView* cell) override;
    void trackMainViewClickedOnBlank(ZVTrackMainView*) override;
    void trackMainViewSelectAll(ZVTrackMainView*) override;

    // ---- Recording ----
    void recordViewStartNotification();
    // Every end of a recording, with a file or without one, takes the cover away.
    void recordViewStopNotification();
    bool isRecording() const { return isRecording_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initNotification();
    void applySliderProgress(float progress);
    void zoomStep(double delta);
    void startTimer();
    void stopTimer();
    // One debounce tick.
    void redrawPictures();
    void markerEnableList();

    QWidget* contentView_ = nullptr;
    BottomToolView* toolView_ = nullptr;
    ZVTrackMainView* trackMainView_ = nullptr;
    QPointer<ZVEventFilterView> filterView_;
    double secondWidthScale_ = kStartScale;
    zv::Timer delayTimer_;
    bool isRecording_ = false;
};
