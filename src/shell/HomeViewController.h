#pragma once

#include "kit/ZVEditPanel.h"
#include "kit/ZVOpenProgressWindowController.h"

#include <QPointer>
#include "platform/Dispatch.h"
#include <QWidget>

#include <array>
#include <functional>

class MainTitleView;
class SourceMainView;
class ZVBottomMainView;
class ZVSplitView;
class ZVVideoMainView;

// The content of the main editing window: the title bar over two split views (library and preview
// side by side above the timeline), one editing panel at a time over the library, the flows that
// replace the whole project (open, aspect-ratio change, close) and the 10-second draft autosave.
// It owns no project data: that is the project manager's.
class HomeViewController : public QWidget, public ZVOpenProgressVCDelegate {
    Q_OBJECT
public:
    // Shows a warning to the user (a message box unless replaced).
    using WarningHandler = std::function<void(const QString& text)>;

    explicit HomeViewController(QWidget* parent = nullptr);
    ~HomeViewController() override;

    static constexpr int kDraftInterval = 10000; // ms

    MainTitleView* titleView() const { return titleView_; }
    SourceMainView* sourceMainView() const { return sourceMainView_; }
    ZVSplitView* verticalSplitView() const { return verticalSplitView_; }
    ZVSplitView* horizontalSplitView() const { return horizontalSplitView_; }
    QWidget* videoAreaView() const { return videoAreaView_; }
    ZVVideoMainView* videoMainView() const { return videoMainView_; }
    ZVBottomMainView* bottomMainView() const { return bottomMainView_; }
    // The panel of a place when it has been made, else null.
    ZVEditPanel* editPanel(ZVEditPanelSlot slot) const { return panels_[size_t(slot)]; }

    // The window shown again when this one closes (the welcome window).
    QWidget* initalWindow() const { return initalWindow_; }
    void setInitalWindow(QWidget* window) { initalWindow_ = window; }

    bool isShowOpenProgress() const { return isShowOpenProgress_; }
    bool isOpenedFile() const { return isOpenedFile_; }
    void setIsOpenedFile(bool opened) { isOpenedFile_ = opened; }
    // The open-progress window while a load runs (also after a cancel, until the reader stops).
    ZVOpenProgressWindowController* openProgressWindow() const { return openProgressWindow_; }

    void setWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }
    void warn(const QString& text);

    // ---- Split views ----
    void setDefaultSplitRect();
    // The missing-media message: the first files by name, each cut in the middle to a line a
    // person reads, and how many more there are (a project may name thousands, each up to PATH_MAX).
    static QString missingMediaMessage(const QStringList& files);
    static constexpr int kMissingMediaShown = 10;
    static constexpr int kMissingMediaChars = 160;
    // The divider limits of the two split views, for a content view of `size`: the allowed divider
    // positions from the split view's top (vertical) or left (horizontal) edge.
    static std::pair<int, int> splitLimits(Qt::Orientation orientation, int divider, QSize size);

    // ---- Autosave ----
    void startDraftTimer();
    void stopDraftTimer();
    bool isDraftTimerRunning() const { return draftTimer_.isActive(); }
    // One autosave attempt, written in the background; true when one was started (the title bar
    // shows the result when the write lands).
    bool autosaveDraft();

    // ---- Project flows ----
    void closePopupWindows();
    // Shows the next project in this window as a freshly made one would: no panel, an empty
    // timeline at the start zoom, no title, the dividers in their places. Keeps every widget: a
    // rebuilt window costs its whole widget tree and fresh first paints on one turn.
    void resetProjectViews();
    // The window is about to show a project (as its first show does): autosave on; a new
    // project is its own.
    void projectAppeared();
    // The project manager holds a freshly read project: clears the engine's timeline and loads it
    // (now when this window is key, else once it becomes key).
    void fileOpenProjectNotification();
    void showOpenProgressWindow();
    void openProgressCompleted(ZVOpenProgressViewController* controller) override;
    void openProgressCanceled(ZVOpenProgressViewController* controller) override;
    // The opened project's last clip is on the timeline.
    void timelineLoaded(bool cancelled);
    // Continues the project in a new time-stamped file under another ratio; false (and nothing
    // changed) when the project could not be written first.
    bool videoAspectRationChangedNotification(int type);
    // Writes the open project before it is replaced by another (true when there was nothing to write).
    bool saveBeforeReplacing();
    // Runs the timeline's queued save now, while the project file is still its own.
    void flushPendingSaves();
    // The window's close button: writes the project and returns to the welcome window. When the
    // project cannot be written the user chooses between closing anyway and staying; false when
    // the window stays.
    bool closeApplication();
    // Asked before closing over a failed save; true closes.
    void setCloseConfirm(std::function<bool(const QString& text)> confirm) { closeConfirm_ = std::move(confirm); }
    // True once the close flow has closed the window itself.
    bool isWindowClosing() const { return windowClosing_; }
    void closeMainWindow();
    // Save (no file given) or Save As into `saveAsFile`.
    void fileSaveProjectNotification(const QString& saveAsFile = {});
    void ChangeLoanguage();

    // ---- Editing panels ----
    // The show request of a panel type with its notification's user info.
    void showEditPanel(quint64 type, const QVariantMap& userInfo);
    // Removes the open panel by its type.
    void hiddenOtherEditView();
    // Closes the clip editor only.
    void removeVideoConfig();
    // Removes the open panel, then every panel made so far (not the subtitle panel).
    void closeEditView();

    // The engine's timeline cleared and destroyed; the next preview set-up makes a new one.
    static void destroyTimelineVideo();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    void initNotification();
    ZVEditPanel* panelForSlot(ZVEditPanelSlot slot);
    void layoutPanels();
    bool isKeyWindow() const;
    void watchWindow();

    MainTitleView* titleView_ = nullptr;
    SourceMainView* sourceMainView_ = nullptr;
    ZVSplitView* verticalSplitView_ = nullptr;
    ZVSplitView* horizontalSplitView_ = nullptr;
    QWidget* videoAreaView_ = nullptr;
    ZVVideoMainView* videoMainView_ = nullptr;
    ZVBottomMainView* bottomMainView_ = nullptr;
    std::array<QPointer<ZVEditPanel>, size_t(ZVEditPanelSlot::Count)> panels_;
    QPointer<QWidget> initalWindow_;
    QPointer<QWidget> watchedWindow_;
    zv::Timer draftTimer_;
    bool isShowOpenProgress_ = false;
    bool isOpenedFile_ = false;
    // The timeline's edit count when the project was last read or written.
    quint64 savedEditCount_ = 0;
    // The load under way was cancelled: its late completion clears instead of showing.
    bool openCancelled_ = false;
    bool appeared_ = false;
    // The timeline panel's height as the window first laid it out (0 until then).
    int defaultBottomHeight_ = 0;
    bool windowClosing_ = false;
    std::function<bool(const QString&)> closeConfirm_;
    QPointer<ZVOpenProgressWindowController> openProgressWindow_;
    WarningHandler warningHandler_;
};
