#include "shell/HomeViewController.h"

#include "timeline/ZVTrackUndoManager.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVProjectModel.h"
#include "rdve.h"
#include "kit/ZVLabel.h"
#include "kit/ZVViewFrame.h"
#include "library/SourceMainView.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/ZVVideoMainView.h"
#include "shell/MainTitleView.h"
#include "shell/ZVSplitView.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>

#include <cstdlib>
#include <utility>
#include <QVBoxLayout>

namespace N = zv::Notification;

namespace {

void post(const QString& name, const QVariantMap& info = {}) {
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr, info);
}

} // namespace

HomeViewController::HomeViewController(QWidget* parent) : QWidget(parent) {
    buildViews();
    initNotification();
    draftTimer_.setInterval(kDraftInterval);
    draftTimer_.setHandler([this] { autosaveDraft(); });
}

HomeViewController::~HomeViewController() {
    draftTimer_.stop();
    if (openProgressWindow_) {
        // A reader still running reports to nobody.
        if (auto* panel = openProgressWindow_->contentViewController()) {
            panel->setMDelegate(nullptr);
        }
    }
}

void HomeViewController::buildViews() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titleView_ = new MainTitleView(this);
    layout->addWidget(titleView_);

    verticalSplitView_ = new ZVSplitView(Qt::Vertical, this);
    horizontalSplitView_ = new ZVSplitView(Qt::Horizontal, verticalSplitView_);
    ZVViewFrame::setBackgroundColor(horizontalSplitView_, Qt::black);
    sourceMainView_ = new SourceMainView(horizontalSplitView_);
    ZVViewFrame::setBackgroundColor(sourceMainView_, QColor(0x21, 0x1E, 0x1E));
    videoAreaView_ = new QWidget(horizontalSplitView_);
    ZVViewFrame::setBackgroundColor(videoAreaView_, QColor(0x21, 0x1E, 0x1E));
    auto* videoLayout = new QVBoxLayout(videoAreaView_);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoMainView_ = new ZVVideoMainView(videoAreaView_);
    videoLayout->addWidget(videoMainView_);
    horizontalSplitView_->addWidget(sourceMainView_);
    horizontalSplitView_->addWidget(videoAreaView_);
    horizontalSplitView_->setStretchFactor(0, 0);
    horizontalSplitView_->setStretchFactor(1, 1);
    bottomMainView_ = new ZVBottomMainView(verticalSplitView_);
    verticalSplitView_->addWidget(horizontalSplitView_);
    verticalSplitView_->addWidget(bottomMainView_);
    verticalSplitView_->setStretchFactor(0, 1);
    verticalSplitView_->setStretchFactor(1, 0);
    layout->addWidget(verticalSplitView_, 1);

    // Backstops of the divider limits while the window is resized (the panes beside a divider at
    // its limit, less the divider itself).
    sourceMainView_->setMinimumWidth(570);
    videoAreaView_->setMinimumWidth(500 - horizontalSplitView_->handleWidth());
    horizontalSplitView_->setMinimumHeight(316);
    bottomMainView_->setMinimumHeight(316 - MainTitleView::kHeight - verticalSplitView_->handleWidth());
    horizontalSplitView_->setLimits(
        [this](int divider) { return splitLimits(Qt::Horizontal, divider, size()); });
    verticalSplitView_->setLimits([this](int divider) { return splitLimits(Qt::Vertical, divider, size()); });
    sourceMainView_->installEventFilter(this);
}

std::pair<int, int> HomeViewController::splitLimits(Qt::Orientation orientation, int divider, QSize size) {
    const int w = size.width();
    const int h = size.height();
    if (orientation == Qt::Vertical) {
        if (divider == 0) {
            return {316, h - 316};
        }
        if (divider == 1) {
            return {415, h - 316};
        }
    } else {
        if (divider == 0) {
            return {570, w - 500};
        }
        if (divider == 1) {
            return {500, w - 500};
        }
    }
    return {0, 0};
}

void HomeViewController::setDefaultSplitRect() {
    const int total = horizontalSplitView_->width() - horizontalSplitView_->handleWidth();
    const int library = std::min(sourceMainView_->width(), 980);
    horizontalSplitView_->setSizes({library, std::max(0, total - library)});
    if (!defaultBottomHeight_) {
        defaultBottomHeight_ = bottomMainView_->height();
    }
    // A new project's preview needs its laid-out size; an opened one is made when its load ends.
    if (!isShowOpenProgress_) {
        videoMainView_->contentView()->createTrackVirualVideo();
    }
}

void HomeViewController::initNotification() {
    auto& center = zv::NotificationCenter::defaultCenter();
    auto on = [this, &center](const QString& name, std::function<void(const QVariantMap&)> fn) {
        center.addObserver(this, name, [fn = std::move(fn)](const zv::NotificationEvent& e) { fn(e.userInfo); });
    };
    on(N::ChangeLanguageNotification, [this](const QVariantMap&) { ChangeLoanguage(); });
    on(N::MenuFileOpenProjectNotification, [this](const QVariantMap&) { fileOpenProjectNotification(); });
    on(N::MenuFileSaveProjectNotification, [this](const QVariantMap& info) {
        fileSaveProjectNotification(info.value(zv::NotificationKey::filePath).toString());
    });
    on(N::VideoAspectRationChangedNotification, [this](const QVariantMap& info) {
        videoAspectRationChangedNotification(info.value(QStringLiteral("aspectRationType")).toInt());
    });
    on(N::RemoveVideoConfig, [this](const QVariantMap&) { removeVideoConfig(); });
    const std::pair<QString, quint64> shows[] = {
        {N::videoConfigView, EditViewShowTypeEdit},
        {N::ShowTextSetsNotification, EditViewShowTypeText},
        {N::AddSubtitleViewShowNotification, EditViewShowTypeAddSubtitle},
        {N::TransViewShowNotification, EditViewShowTypeTransition},
        {N::TailorViewShowNotification, EditViewShowTypeTailor},
        {N::ZoomViewShowNotification, EditViewShowTypeZoom},
        {N::MosaicViewShowNotification, EditViewShowTypeMosaic},
        {N::RecordViewShowNotification, EditViewShowTypeRecord},
    };
    for (const auto& [name, type] : shows) {
        on(name, [this, type = type](const QVariantMap& info) { showEditPanel(type, info); });
    }
}

void HomeViewController::warn(const QString& text) {
    if (warningHandler_) {
        warningHandler_(text);
        return;
    }
    QMessageBox::warning(window(), QApplication::applicationDisplayName(), text);
}

// ---- Autosave ----

void HomeViewController::startDraftTimer() {
    if (draftTimer_.isActive()) {
        return;
    }
    // The first tick comes at once, the next ones every ten seconds.
    draftTimer_.startNow();
}

void HomeViewController::stopDraftTimer() {
    draftTimer_.stop();
}

namespace {
// Whether the timeline's playhead stands where the project file keeps it (the last save's, or the
// opened file's): within a millisecond, as the preview hands its position back in single precision.
bool playheadIsSaved(const ZVTrackContent* content) {
    const qint64 now = ZVDocTime::microseconds(content->seekTime());
    return std::llabs(now - ZVProjectManager::sharedManager().seekTime()) < 1000;
}
} // namespace

bool HomeViewController::autosaveDraft() {
    if (!isOpenedFile_) {
        return false;
    }
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    const quint64 edits = ZVTrackUndoManager::sharedManager().editCount();
    ZVTrackContent* content = bottomMainView_->trackMainView()->contentView();
    // A moved playhead counts as a change: a reopened project starts where the user left it.
    const bool playheadMoved = !playheadIsSaved(content);
    // A project just opened, or written since its last edit, is not written again: the file on
    // disk stays the user's as it stands (a new project still gets its first file).
    if (!pm.isProjectChanged() && edits == savedEditCount_ && !playheadMoved && !pm.projectFile().isEmpty()) {
        return true;
    }
    // Lowered before the write, so an edit made while it runs still counts as unsaved.
    const bool wasChanged = pm.isProjectChanged() || playheadMoved;
    pm.setIsProjectChanged(false);
    // The file is written on the save queue; the title bar hears how it went when it lands.
    QPointer<HomeViewController> self(this);
    content->saveDocToDraftInBackground([self, edits, wasChanged](bool written) {
        if (!self) {
            return;
        }
        ZVProjectManager& manager = ZVProjectManager::sharedManager();
        if (written) {
            self->savedEditCount_ = edits;
            self->titleView_->updateSaveDraftTime();
        } else {
            manager.setIsProjectChanged(wasChanged || manager.isProjectChanged());
            // The last good file stays; the title bar says the work is not saved.
            self->titleView_->showSaveDraftFailed(manager.lastSaveError());
        }
    });
    return true;
}

// ---- Appearing ----

void HomeViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
    if (event->spontaneous()) {
        return;
    }
    projectAppeared();
}

void HomeViewController::projectAppeared() {
    appeared_ = true;
    startDraftTimer();
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    if (pm.projectFile().isEmpty()) {
        isOpenedFile_ = true;
        pm.setIsProjectChanged(false);
    }
}

void HomeViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        appeared_ = false;
        stopDraftTimer();
    }
}

void HomeViewController::watchWindow() {
    QWidget* w = window();
    if (w != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = w;
        w->installEventFilter(this);
    }
}

bool HomeViewController::isKeyWindow() const {
    return QApplication::activeWindow() && QApplication::activeWindow() == window();
}

bool HomeViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && isShowOpenProgress_) {
        // A load waiting for this window runs once it is key, after the activation is handled.
        zv::Dispatch::main(this, [this] { showOpenProgressWindow(); });
    } else if (watched == sourceMainView_ && event->type() == QEvent::Resize) {
        layoutPanels();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Project flows ----

void HomeViewController::closePopupWindows() {
    bottomMainView_->closePopupWindows();
}

void HomeViewController::resetProjectViews() {
    stopDraftTimer();
    closePopupWindows();
    closeEditView();
    isShowOpenProgress_ = false;
    isOpenedFile_ = false;
    openCancelled_ = false;
    windowClosing_ = false;
    savedEditCount_ = 0;
    titleView_->reset();
    window()->setWindowTitle(QApplication::applicationDisplayName());
    videoMainView_->contentView()->hiddenCropBox();
    videoMainView_->toolView()->setAspectRationString(ZVProjectManager::sharedManager().aspectRationString());
    bottomMainView_->resetViews();
    bottomMainView_->setEnabled(true);
    sourceMainView_->showFirstTab();
    if (defaultBottomHeight_) {
        const int total = verticalSplitView_->height() - verticalSplitView_->handleWidth();
        verticalSplitView_->setSizes({std::max(0, total - defaultBottomHeight_), defaultBottomHeight_});
    }
    // The keyboard goes where a window's first activation puts it: the first control that takes Tab.
    for (QWidget* w = window()->nextInFocusChain(); w && w != window(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()) && w->isEnabled()) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
    }
}

void HomeViewController::destroyTimelineVideo() {
    VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
    const RDVE_HANDLE h = vv.hVirualVideo();
    rdVEClearScenes(h);
    rdVEClearCaptions(h);
    vv.virtualVideoDestory();
    vv.setHVirualVideo(nullptr);
    vv.setDisplayRatio(0);
}

void HomeViewController::fileOpenProjectNotification() {
    // Nothing may autosave the timeline on screen into the file being opened.
    stopDraftTimer();
    isOpenedFile_ = false;
    destroyTimelineVideo();
    isShowOpenProgress_ = true;
    if (isKeyWindow()) {
        showOpenProgressWindow();
    }
}

void HomeViewController::showOpenProgressWindow() {
    if (!isShowOpenProgress_) {
        return;
    }
    isShowOpenProgress_ = false;
    isOpenedFile_ = false;
    openCancelled_ = false;
    stopDraftTimer();
    if (openProgressWindow_) {
        // The reader of a cancelled load still runs: it must not report into this one.
        if (auto* old = openProgressWindow_->contentViewController()) {
            old->setMDelegate(nullptr);
        }
        openProgressWindow_->deleteLater();
    }
    auto* wc = new ZVOpenProgressWindowController(window());
    auto* panel = new ZVOpenProgressViewController(wc);
    panel->setMDelegate(this);
    wc->setContentViewController(panel);
    openProgressWindow_ = wc;
    wc->runModal();
}

void HomeViewController::openProgressCompleted(ZVOpenProgressViewController*) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    if (openProgressWindow_) {
        openProgressWindow_->deleteLater();
    }
    const bool cancelled = std::exchange(openCancelled_, false);
    if (cancelled) {
        // What the reader built before it stopped is dropped whole: the window goes on with an
        // empty new project, and no file is ever written from a partial load.
        pm.clearProjectData();
        pm.setIsNewFile(true);
    }
    const QString file = pm.projectFile();
    titleView_->setTitleString(QFileInfo(file).fileName());
    window()->setWindowTitle(file.isEmpty() ? QApplication::applicationDisplayName()
                                            : QFileInfo(file).fileName());
    videoMainView_->contentView()->createTrackVirualVideo();
    videoMainView_->contentView()->hiddenCropBox();
    videoMainView_->toolView()->setAspectRationString(pm.aspectRationString());
    // The timeline fills over several turns of the main loop; until the last clip is on it, it
    // takes no commands and nothing autosaves.
    bottomMainView_->setEnabled(false);
    QPointer<HomeViewController> self(this);
    bottomMainView_->refreshBottomView([self, cancelled] {
        if (self) {
            self->timelineLoaded(cancelled);
        }
    });
    // The progress dialog has gone: the window takes the keyboard and the menu commands again.
    if (window()->isVisible()) {
        window()->activateWindow();
    }
}

void HomeViewController::timelineLoaded(bool cancelled) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    bottomMainView_->setEnabled(true);
    isOpenedFile_ = true;
    // The timeline now shows the file as read: nothing to write until an edit.
    savedEditCount_ = ZVTrackUndoManager::sharedManager().editCount();
    startDraftTimer();
    if (!cancelled && !pm.missingMedia().isEmpty()) {
        warn(missingMediaMessage(pm.missingMedia()));
    }
}

QString HomeViewController::missingMediaMessage(const QStringList& files) {
    QStringList lines{localizedString(QStringLiteral("MissingMediaWarning"))};
    for (qsizetype i = 0; i < files.size() && i < kMissingMediaShown; ++i) {
        QString file = QDir::toNativeSeparators(files[i]);
        if (file.size() > kMissingMediaChars) {
            // Cut in the middle: the folder's start and the file's name are what a person knows.
            const qsizetype half = (kMissingMediaChars - 1) / 2;
            file = file.left(half) + QChar(0x2026) + file.right(half);
        }
        lines << file;
    }
    if (files.size() > kMissingMediaShown) {
        lines << localizedString(QStringLiteral("MissingMediaMore")).arg(files.size() - kMissingMediaShown);
    }
    return lines.join(QLatin1Char('\n'));
}

void HomeViewController::openProgressCanceled(ZVOpenProgressViewController*) {
    isShowOpenProgress_ = false;
    openCancelled_ = true;
    startDraftTimer();
}

bool HomeViewController::videoAspectRationChangedNotification(int type) {
    ZVProjectManager& pm = ZVProjectManager::sharedManager();
    stopDraftTimer();
    flushPendingSaves();
    // The project goes on in a new time-stamped file; the file it came from is left as it is.
    const QString previousFile = pm.projectFile();
    pm.setProjectFile(QString());
    if (!bottomMainView_->saveDocToDraft()) {
        pm.setProjectFile(previousFile);
        warn(localizedString(QStringLiteral("AspectChangeSaveFailed")) + QStringLiteral("\n") + pm.lastSaveCause());
        startDraftTimer();
        return false;
    }
    const QString newFile = pm.projectFile();
    // Read back aside before anything on screen goes: a file that does not read leaves the project
    // as it was, in its own file.
    ZVProjectManager read;
    if (!read.openFile(newFile, type)) {
        pm.setProjectFile(previousFile);
        warn(read.lastOpenError());
        startDraftTimer();
        return false;
    }
    pm.clearProjectData();
    post(N::MenuStopNotification);
    closeEditView();
    destroyTimelineVideo();
    pm.adoptOpenedFile(read);
    pm.setIsNewFile(false);
    isShowOpenProgress_ = true;
    showOpenProgressWindow();
    return true;
}

void HomeViewController::flushPendingSaves() {
    // The timeline queues a save after each add; it must land in the project it was made for,
    // before the project file changes.
    if (bottomMainView_->trackMainView()->contentView()->isDraftSavePending()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Saves are written on a background queue: they land before the project file is named anew
    // (a snapshot still queued then would be dropped as another project's).
    ZVProjectManager::sharedManager().waitForSaves();
}

bool HomeViewController::saveBeforeReplacing() {
    if (!isOpenedFile_) {
        return true;
    }
    flushPendingSaves();
    ZVTrackContent* content = bottomMainView_->trackMainView()->contentView();
    if (content->dataSourceArray().isEmpty()) {
        return true; // a timeline without rows has nothing to keep; rows without clips are kept
    }
    if (bottomMainView_->saveProjectAndConver()) {
        titleView_->updateSaveDraftTime();
        return true;
    }
    titleView_->showSaveDraftFailed(ZVProjectManager::sharedManager().lastSaveError());
    return false;
}

bool HomeViewController::closeApplication() {
    stopDraftTimer();
    if (!saveBeforeReplacing()) {
        const QString text = localizedString(QStringLiteral("CloseWithoutSaving")) + QStringLiteral("\n") +
                             ZVProjectManager::sharedManager().lastSaveCause();
        const bool close = closeConfirm_ ? closeConfirm_(text)
                                         : QMessageBox::question(window(), QApplication::applicationDisplayName(), text,
                                                                 QMessageBox::Close | QMessageBox::Cancel,
                                                                 QMessageBox::Cancel) == QMessageBox::Close;
        if (!close) {
            startDraftTimer();
            return false;
        }
    }
    closeMainWindow();
    return true;
}

void HomeViewController::closeMainWindow() {
    if (isOpenedFile_) {
        flushPendingSaves();
    }
    ZVProjectManager::sharedManager().clearProjectData();
    isOpenedFile_ = false;
    closeEditView();
    QWidget* w = window();
    if (w && w != this) {
        post(N::MenuStopNotification);
        destroyTimelineVideo();
        windowClosing_ = true;
        w->close();
        w->hide();
    }
    if (initalWindow_) {
        initalWindow_->show();
        initalWindow_->raise();
        initalWindow_->activateWindow();
    }
}

void HomeViewController::fileSaveProjectNotification(const QString& saveAsFile) {
    const QString file = saveAsFile.isEmpty() ? ZVProjectManager::sharedManager().projectFile() : saveAsFile;
    if (file.isEmpty()) {
        return;
    }
    // Written on the save queue; the user hears of a failed write when it lands.
    QPointer<HomeViewController> self(this);
    const bool isSaveAs = !saveAsFile.isEmpty();
    const auto landed = [self, file, isSaveAs](bool written) {
        if (!self) {
            return;
        }
        if (!written) {
            // One sentence naming the file and why (a full disk, a read-only folder); the last
            // good file stays, and so does the project's file.
            const QString why = ZVProjectManager::sharedManager().lastSaveError();
            self->warn(why.isEmpty() ? localizedString(QStringLiteral("SaveProjectFailed")) + QStringLiteral("\n") +
                                           QDir::toNativeSeparators(file)
                                     : why);
            if (!isSaveAs) {
                self->titleView_->showSaveDraftFailed(why); // the project's own file is behind
            }
            return;
        }
        self->titleView_->setTitleString(QFileInfo(file).fileName());
        self->window()->setWindowTitle(QFileInfo(file).fileName());
    };
    ZVTrackContent* content = bottomMainView_->trackMainView()->contentView();
    if (!isSaveAs) {
        content->saveProjectInBackground(landed);
    } else {
        content->saveProjectAsInBackground(saveAsFile, landed);
    }
}

void HomeViewController::ChangeLoanguage() {
    titleView_->setNeedsLayout(true);
    if (titleView_->saveDraftFailed()) {
        titleView_->showSaveDraftFailed(titleView_->saveDraftLabel()->toolTip());
    } else {
        titleView_->updateSaveDraftTime();
    }
}

// ---- Editing panels ----

ZVEditPanel* HomeViewController::panelForSlot(ZVEditPanelSlot slot) {
    QPointer<ZVEditPanel>& panel = panels_[size_t(slot)];
    if (!panel) {
        if (const ZVEditPanelRegistry::Factory make = ZVEditPanelRegistry::factory(slot)) {
            panel = make(sourceMainView_);
            if (panel) {
                panel->setParent(sourceMainView_);
                panel->setGeometry(sourceMainView_->rect());
                panel->hide();
            }
        }
    }
    return panel;
}

void HomeViewController::layoutPanels() {
    for (const QPointer<ZVEditPanel>& panel : panels_) {
        if (panel && panel->parentWidget() == sourceMainView_) {
            panel->setGeometry(sourceMainView_->rect());
        }
    }
}

void HomeViewController::showEditPanel(quint64 type, const QVariantMap& userInfo) {
    ZVEditPanelSlot slot;
    if (!ZVEditPanelRegistry::slotForType(type, &slot)) {
        return;
    }
    ZVEditPanel* panel = panelForSlot(slot);
    if (!panel) {
        // No module has plugged this panel in: the request changes nothing.
        return;
    }
    if (type >= EditViewShowTypeTailor && type <= EditViewShowTypeRecord) {
        videoMainView_->contentView()->hiddenCropBox();
    }
    hiddenOtherEditView();
    if (type == EditViewShowTypeTailor) {
        videoMainView_->tailorViewShowNotification(userInfo);
    } else if (type == EditViewShowTypeZoom) {
        videoMainView_->zoomViewShowNotification(userInfo);
    } else if (type == EditViewShowTypeMosaic) {
        videoMainView_->mosaicViewShowNotification(userInfo);
    }
    // The transition panel takes its transition before it is shown; the others are filled once placed.
    if (type == EditViewShowTypeTransition) {
        panel->configure(type, userInfo);
    }
    panel->setParent(sourceMainView_);
    panel->setGeometry(sourceMainView_->rect());
    panel->show();
    panel->raise();
    if (type != EditViewShowTypeTransition) {
        panel->configure(type, userInfo);
    }
    ZVEditViewManager::sharedManager().setEditViewShowType(type);
    if (type == EditViewShowTypeAddSubtitle) {
        post(N::AddSubtitleViewShowedNotification,
             {{QStringLiteral("subtitleIndex"), userInfo.value(QStringLiteral("subtitleIndex"))},
              {QStringLiteral("materialViewArray"), userInfo.value(QStringLiteral("materialViewArray"))}});
        startDraftTimer();
    }
}

void HomeViewController::hiddenOtherEditView() {
    ZVEditPanelSlot slot;
    if (!ZVEditPanelRegistry::slotForType(ZVEditViewManager::sharedManager().editViewShowType(), &slot)) {
        return;
    }
    if (ZVEditPanel* panel = panels_[size_t(slot)]) {
        panel->removePanel();
    }
}

void HomeViewController::removeVideoConfig() {
    if (ZVEditPanel* editor = panels_[size_t(ZVEditPanelSlot::Editor)]) {
        editor->removePanel();
    }
}

void HomeViewController::closeEditView() {
    hiddenOtherEditView();
    for (ZVEditPanelSlot slot : {ZVEditPanelSlot::Editor, ZVEditPanelSlot::Transition, ZVEditPanelSlot::Tailor,
                                 ZVEditPanelSlot::Zoom, ZVEditPanelSlot::Mosaic, ZVEditPanelSlot::Record}) {
        if (ZVEditPanel* panel = panels_[size_t(slot)]) {
            panel->removePanel();
        }
    }
}
