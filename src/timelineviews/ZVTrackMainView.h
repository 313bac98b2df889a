#pragma once

#include <functional>

#include "data/ZVTrackCategoryModel.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackContentDelegate.h"
#include "timelineviews/NSTrackMenuView.h"
#include "timelineviews/ZVTrackCategoryView.h"
#include "timelineviews/ZVTrackRuler.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class YZButton;
class ZVTrackMainView;
class ZVTrackMaterialView;
namespace zv {
struct NotificationEvent;
}

// What the timeline panel tells its owner (the bottom panel). Every method is optional.
class ZVTrackMainViewDelegate {
public:
    virtual ~ZVTrackMainViewDelegate() = default;
    virtual void trackMainViewTrackTotalTimeChanged(ZVTrackMainView*, double /*totalTime*/) {}
    virtual void trackMainViewClickedOnMaterial(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewClickedOnTransition(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewClickedOnZoomView(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewEditMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewTailorMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewZoomMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewMosaicMaterialView(ZVTrackMainView*, ZVTrackMaterialView*) {}
    virtual void trackMainViewClickedOnBlank(ZVTrackMainView*) {}
    virtual void trackMainViewSelectAll(ZVTrackMainView*) {}
};

// The timeline panel: the time ruler on top, the row headers on the left, the timeline content in
// the rest, and the add-track menu. It keeps the three scrolled in step, forwards the bottom
// panel's commands to the content, turns the editor's notifications into timeline calls and undo
// records, and decides where clicks and ruler seeks put the playhead. Main thread only.
class ZVTrackMainView : public QWidget,
                        public ZVTrackRulerDelegate,
                        public ZVTrackCategoryViewDelegate,
                        public ZVTrackContentDelegate,
                        public NSTrackMenuViewDelegate {
    Q_OBJECT
public:
    explicit ZVTrackMainView(QWidget* parent = nullptr);
    ~ZVTrackMainView() override;

    ZVTrackMainViewDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVTrackMainViewDelegate* delegate) { mDelegate_ = delegate; }

    static constexpr double kHeaderWidth = 90;
    static constexpr double kRulerHeight = 30;

    // ---- Children (made on first use) ----
    ZVTrackRuler* rulerView();
    ZVTrackCategoryView* categoryView();
    ZVTrackContent* contentView();
    YZButton* manageButton();
    NSTrackMenuView* menuView();
    ZVTrackMaterialView* currentSelectedView() const { return currentSelectedView_; }
    void setCurrentSelectedView(ZVTrackMaterialView* view) { currentSelectedView_ = view; }

    // ---- State ----
    bool canDrawPictures() const { return canDrawPictures_; }
    void setCanDrawPictures(bool can);
    double secondWidth() const { return secondWidth_; }
    // Clamped to 1…240 points per second and handed to the ruler and the content.
    void setSecondWidth(double secondWidth);
    // The playhead as the panel shows it; moves the ruler's and the content's playheads.
    double seekTime() const { return seekTime_; }
    void setSeekTime(double seekTime);
    double trackTotalTime() const { return trackTotalTime_; }
    void setTrackTotalTime(double t) { trackTotalTime_ = t; }

    void setFrame(const QRectF& frame);

    // The rows a new project starts with, and the add-track menu's entries (titles localised now).
    static QList<ZVTrackCategoryModel> initialRows();
    static QList<ZVTrackMenuModel> menuRows();
    void initTrackData();
    void initMenuData();

    // ---- The bottom panel's commands ----
    bool saveDocToDraft();
    void undoActionWithModel(const ZVTrackUndoModelPtr& model);
    void redoActionWithModel(const ZVTrackUndoModelPtr& model);
    void deleteSelectedMaterialView();
    void segmentationSelectedMaterialView();
    void freezeFrameSelectedMaterialView();
    void editSelectedMaterialView();
    void tailorSelectedMaterialView();
    void zoomMainTrackMaterialView();
    void mosaicSelectedMaterialView();
    bool saveProjectAndConver();
    bool ttsAction();
    bool asrAction();
    bool exportAction();
    void redrawPictures();
    // Loads a read project (no rows: the initial rows) and leaves it unchanged-since-saved.
    void refreshUIWithCategoryArray(const QList<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips);
    // The same, a slice of clips per turn of the main loop; `done` follows the last clip. The playhead
    // and the preview stand at `openingTime` from the first picture on.
    void loadCategoryArrayInSlices(const QList<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips,
                                   std::function<void()> done, double openingTime = 0.0);
    // Tells the owner what is selected (nothing, a transition, a zoom segment or a clip).
    void updateBottomToolStatus(ZVTrackMaterialView* cell);

    // ---- Add-track menu ----
    void manageButtonAction();
    void trackMenuViewSelectedWithModel(NSTrackMenuView*, const ZVTrackMenuModel& model) override;

    void ChangeLoanguage();

    // ---- Ruler and header column ----
    void trackRulerOffsetXChanged(ZVTrackRuler*, double offsetX) override;
    void trackRulerSeekTimeChanged(ZVTrackRuler*, double seekTime) override;
    void trackCategoryBoundsChanged(ZVTrackCategoryView*, const QRectF& visibleRect) override;

    // ---- Content ----
    void trackContentBoundsChanged(ZVTrackContent*, const QRectF& visibleRect) override;
    void trackContentMaxSeekTimeChanged(ZVTrackContent*, double maxSeekTime) override;
    void trackContentAddContent(ZVTrackContent*, const ZVTrackCategoryModel& row) override;
    void trackContentCategoryArray(ZVTrackContent*, const QList<ZVTrackCategoryModel>& rows) override;
    void trackContentSeekTimeChanged(ZVTrackContent*, double seekTime) override;
    void trackContentClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentDoubleClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentClickedOnTransition(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentDoubleClickedOnTransition(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentClickedOnZoomView(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentUpdateBottomToolStatus(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentDeleteMaterialView(ZVTrackContent*) override;
    void trackContentPauseTrackVideo(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentEditMaterialView(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentTailorMaterialView(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentZoomMaterialView(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentMosaicMaterialView(ZVTrackContent*, ZVTrackMaterialView* cell) override;
    void trackContentSelectAllMaterial(ZVTrackContent*, QObject* menu) override;

    // ---- Notification routing ----
    void initNotification();
    void addTrackData(const QVariantMap& info);
    void addTrackLocalData(const QVariantMap& info);
    void sourceInsertSubtitleNotification();
    void videoCropBoxMouseUpNotification(const QVariantMap& info);
    void videoClickOnMediaNotification(const QVariantMap& info);
    void videoDoubleClickOnMediaNotification(const QVariantMap& info);
    void videoSliderSeekChanged(const QVariantMap& info);
    void videoSliderTimerRunning(const QVariantMap& info);
    void editVideoDoneNotification(const QVariantMap& info);
    void tailorDoneActionNotification(const QVariantMap& info);
    void tailorCancelActionNotification(const QVariantMap& info);
    void zoomDoneActionNotification(const QVariantMap& info);
    void mosaicDoneActionNotification(const QVariantMap& info);
    void addSubtitleBeginEditingNotification(const QVariantMap& info);
    void addSubtitleEndEditingNotification(const QVariantMap& info);
    void videoSpeedChangedNotification(const QVariantMap& info);
    void videoSpeedMouseUpNotification(const QVariantMap& info);
    void videoRedrawPicturesNotification(const QVariantMap& info);
    void audioSpeedChangedNotification(const QVariantMap& info);
    void audioSpeedMouseUpNotification(const QVariantMap& info);
    // The clip record a library item becomes (null without a file).
    static ZVTrackMaterialModelPtr libraryItemRecord(const QVariantMap& info);

    // ---- Posting ----
    void postTimelinePointNotification(double t);
    void postTimelineSliderNotification(double t);
    void postTrackMaterialClickedNotification(double t, double total);
    void postTrackMaterialHiddenCropBoxNotification();
    void postTrackMaterialShowCropBoxNotification(ZVTrackMaterialView* cell, double t, double total);
    void postVideoConfigView(ZVTrackMaterialView* cell);
    void postShowTextSetsNotification(ZVTrackMaterialView* cell);
    void postTransViewShowNotification(ZVTrackMaterialView* cell);
    void postTailorViewShowNotification(ZVTrackMaterialView* cell);
    void postZoomViewShowNotification(ZVTrackMaterialView* cell);
    void postMosaicViewShowNotification(ZVTrackMaterialView* cell);
    void postTailorTimeLineChangedNotification(ZVTrackMaterialView* cell);
    void postZoomTimeLineChangedNotification(ZVTrackMaterialView* cell);

    // The preview's position on the timeline for a slider time: while the crop, zoom or mosaic panel
    // shows the selected clip alone, its times count from that clip's start.
    double timelineTimeOfSliderTime(double sliderTime) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initView();
    void layoutChildren();
    // Moves the playhead and the engine's preview there (whole microseconds).
    void engineSeek(double t, bool seek2);
    // The cell shows a crop box on the preview: it has an engine medium or caption pieces.
    static bool showsCropBox(const ZVTrackMaterialView* cell);
    void cropBoxTail(ZVTrackMaterialView* cell, double t, double total, bool hideForTextKinds);
    // A click's start: the content's playhead (the panel's too), the timeline's length, the open panel.
    struct ClickStart {
        double t;
        double total;
        quint64 p;
    };
    ClickStart clickStart(ZVTrackContent* content);
    // A click's end: the preview pauses at t and shows or hides the clip's crop box.
    void clickTail(ZVTrackMaterialView* cell, double t, double total, bool hideForTextKinds);
    void toolRefresh();
    void observe(const QString& name, void (ZVTrackMainView::*handler)(const QVariantMap&));
    void observe(const QString& name, std::function<void()> handler);

    ZVTrackMainViewDelegate* mDelegate_ = nullptr;
    bool canDrawPictures_ = true;
    double secondWidth_ = 120;
    double seekTime_ = 0;
    double trackTotalTime_ = 0;
    ZVTrackRuler* rulerView_ = nullptr;
    ZVTrackCategoryView* categoryView_ = nullptr;
    ZVTrackContent* contentView_ = nullptr;
    YZButton* manageButton_ = nullptr;
    QPointer<NSTrackMenuView> menuView_;
    QPointer<ZVTrackMaterialView> currentSelectedView_;
};
