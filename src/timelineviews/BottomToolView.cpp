/*
 * Builds the strip of tool buttons and turns each click, shortcut or menu notification into a call
 * on the delegate. The constructor's order matters: initView creates the widgets that
 * initExportView styles and that the notification handlers use later. Button clicks and menu
 * notifications end in the same action methods, so the guards sit there and not in the widgets.
 * Undo and redo take another road: the undo manager runs a finish block that refreshes both
 * buttons and passes the record on. Which panel is open is not stored here but read from the
 * shared edit view manager when a command needs it.
 */
#include "timelineviews/BottomToolView.h"

#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/VideoSlider.h"
#include "kit/YZButton.h"
#include "kit/ZVGraphicButton.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/ZVTrackIcons.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>

namespace N = zv::Notification;

namespace {
const QColor kIconInk(0xC8, 0xC8, 0xC8);
const QColor kIconHoverInk(Qt::white);
constexpr int kButtonSize = 30;
} // namespace

BottomToolView::BottomToolView(QWidget* parent) : QWidget(parent) {
    initView();
    initExportView();
    initNotification();
}

BottomToolView::~BottomToolView() {
    // The observer lambdas capture a raw this, so they must be gone before the object is. The cast
    // gives the same QObject pointer that initNotification registers under.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<QObject*>(this));
}

// The icon name serves twice, as the object name and as the key of both drawn images, so renaming
// it changes both. The action is a member pointer called with the button itself, which is how the
// delegate gets a non-null sender for a click.
YZButton* BottomToolView::makeButton(const QString& icon, const QString& explainKey,
                                     void (BottomToolView::*action)(QObject*)) {
    auto* button = new YZButton(this);
    button->setObjectName(icon);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setDefaultImage(ZVTrackIcons::toolIcon(icon, kIconInk));
    button->setSelectedImage(ZVTrackIcons::toolIcon(icon, kIconHoverInk));
    button->updateImage();
    button->setExplainKey(explainKey);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    return button;
}

void BottomToolView::initView() {
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // 44 is the 30 of a button plus the 7 above and 7 below it from the layout margins.
    setMinimumHeight(44);
    undoButton_ = makeButton("tool_undo", "UndoButton.ex", &BottomToolView::undoAction);
    redoButton_ = makeButton("tool_redo", "RedoButton.ex", &BottomToolView::redoAction);
    deleteButton_ = makeButton("tool_delete", "DeletedBtn.ex", &BottomToolView::deleteAction);
    editButton_ = makeButton("tool_edit", "EditButton.ex", &BottomToolView::editAction);
    segmentationButton_ = makeButton("tool_split", "SegmentationButton.ex", &BottomToolView::segmentationAction);
    tailorButton_ = makeButton("tool_tailor", "TailorButton.ex", &BottomToolView::tailoringAction);
    zoomButton_ = makeButton("tool_zoom", "ZoomButton.ex", &BottomToolView::scaleAction);
    mosaicButton_ = makeButton("tool_mosaic", "MosaicButton.ex", &BottomToolView::mosaicAction);
    freezeFrameButton_ = makeButton("tool_freeze", "FreezeFrameButton.ex", &BottomToolView::freezeFrameAction);
    recordButton_ = makeButton("tool_record", "RecordButton.ex", &BottomToolView::recordAction);
    ttsButton_ = makeButton("tool_tts", "TTSButton.ex", &BottomToolView::ttsAction);
    asrButton_ = makeButton("tool_asr", "ASRButton.ex", &BottomToolView::asrAction);
    adaptScaleButton_ = makeButton("tool_fit", "AdaptScaleButton.ex", &BottomToolView::adapteScaleAction);
    minishButton_ = makeButton("tool_minus", "MinishButton.ex", &BottomToolView::scaleDownAction);
    amplificationButton_ = makeButton("tool_plus", "AmplificationButton.ex", &BottomToolView::scaleUpAction);
    exportButton_ = new ZVGraphicButton(this);
    exportButton_->setObjectName(QStringLiteral("tool_export"));
    // The slider comes from the toolbar's own layout, so it takes the pointer from the start.
    sliderSize_ = new VideoSlider(this, true);
    sliderSize_->setMinValue(0);
    sliderSize_->setMaxValue(100);
    sliderSize_->setHighlighted(true);
    sliderSize_->setFixedWidth(110);
    sliderSize_->setObjectName(QStringLiteral("tool_scale"));

    // The desktop's undo and redo keys press the buttons, so they pass the same guards. Text fields
    // keep these keys for their own undo (they claim them before a window shortcut fires).
    const std::pair<const char*, YZButton*> keys[] = {
        {"Ctrl+Z", undoButton_}, {"Ctrl+Shift+Z", redoButton_}, {"Ctrl+Y", redoButton_}};
    for (const auto& [sequence, button] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(sequence)), this);
        // The init-capture copies the structured binding, which a lambda could not portably
        // capture by name before C++20. With the button as context, the connection ends when the
        // button goes.
        connect(shortcut, &QShortcut::activated, button, [button = button] {
            if (button->isEnabled())
                button->click();
        });
    }

    // Nothing is selected yet: every tool looks disabled, and there is nothing to undo or redo.
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(false);
    // Undo and redo use Qt's own enabled state, which blocks clicks. The clip tools use the custom
    // flag, which the actions test themselves. This call needs all eight clip buttons to exist
    // already.
    setEnableArray({});

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(6);
    auto gap = [row] { row->addSpacing(14); };
    row->addWidget(undoButton_);
    row->addWidget(redoButton_);
    gap();
    // These are the same eight buttons that buttonOfCode knows, but in display order: split stands
    // before tailor, and ASR closes the group although its code is 8.
    for (YZButton* b : {deleteButton_, editButton_, segmentationButton_, tailorButton_, zoomButton_, mosaicButton_,
                        freezeFrameButton_, asrButton_})
        row->addWidget(b);
    gap();
    row->addWidget(recordButton_);
    row->addWidget(ttsButton_);
    // The stretch takes all spare width, which pushes export and the zoom controls to the right
    // edge.
    row->addStretch(1);
    row->addWidget(exportButton_);
    gap();
    row->addWidget(adaptScaleButton_);
    row->addWidget(minishButton_);
    row->addWidget(sliderSize_);
    row->addWidget(amplificationButton_);
}

void BottomToolView::initExportView() {
    exportButton_->setFixedHeight(kButtonSize);
    // Only a lower bound, unlike the fixed height, so a longer translated title has room to grow.
    exportButton_->setMinimumWidth(86);
    exportButton_->setNormalCornerRadius(3);
    exportButton_->setNormalImage(ZVTrackIcons::toolIcon("export_white", Qt::white, 18));
    exportButton_->setTitleFontSize(14);
    exportButton_->setNormalBackgroundColor(QColor(38, 135, 255));
    exportButton_->setHoverBackgroundColor(QColor(15, 127, 255));
    exportButton_->setHighlightBackgroundColor(QColor(15, 127, 255));
    exportButton_->setNormalColor(Qt::white);
    exportButton_->setGraphicAlignment(0);
    exportButton_->setTitleKey("ExportTitleLabel");
    // Goes through exportAction like the menu command, so both meet the same guard.
    exportButton_->setAction([this](ZVGraphicButton* sender) { exportAction(sender); });
}

void BottomToolView::initNotification() {
    auto& nc = zv::NotificationCenter::defaultCenter();
    QObject* self = this;
    nc.addObserver(self, N::UndoRedoStateChangedNotification,
                   [this](const zv::NotificationEvent&) { undoRedoStateChangedNotification(); });
    nc.addObserver(self, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Pairs each menu notification with the action its button runs. Undo, redo, record, text to
    // speech and ASR have no entry here.
    const std::pair<QString, void (BottomToolView::*)(QObject*)> menu[] = {
        {N::MenuDeleteNotification, &BottomToolView::deleteAction},
        {N::MenuEditNotification, &BottomToolView::editAction},
        {N::MenuTailorNotification, &BottomToolView::tailoringAction},
        {N::MenuZoomNotification, &BottomToolView::scaleAction},
        {N::MenuMosaicNotification, &BottomToolView::mosaicAction},
        {N::MenuSegmentNotification, &BottomToolView::segmentationAction},
        {N::MenuFrameFreezeNotification, &BottomToolView::freezeFrameAction},
        {N::MenuScaleUpNotification, &BottomToolView::scaleUpAction},
        {N::MenuScaleDownNotification, &BottomToolView::scaleDownAction},
        {N::MenuAdaptScaleNotification, &BottomToolView::adapteScaleAction},
        {N::MenuExportFileNotification, &BottomToolView::exportAction},
    };
    // Menu commands pass null as the sender, so a delegate must not assume there is a button
    // behind the call.
    for (const auto& [name, action] : menu)
        nc.addObserver(self, name, [this, action = action](const zv::NotificationEvent&) { (this->*action)(nullptr); });
}

// ---- Enable list ----

YZButton* BottomToolView::buttonOfCode(int code) const {
    switch (code) {
    case ToolCodeDelete:
        return deleteButton_;
    case ToolCodeEdit:
        return editButton_;
    case ToolCodeSegmentation:
        return segmentationButton_;
    case ToolCodeTailor:
        return tailorButton_;
    case ToolCodeZoom:
        return zoomButton_;
    case ToolCodeMosaic:
        return mosaicButton_;
    case ToolCodeFreezeFrame:
        return freezeFrameButton_;
    case ToolCodeASR:
        return asrButton_;
    // Code 7 and unknown codes end here. Callers that take codes from outside must test for null.
    default:
        return nullptr;
    }
}

// Clears all eight tools, then enables the listed ones, so the result depends on this list alone
// and not on the previous one. For example {0, 4, 7} leaves delete and zoom enabled and skips 7.
// Duplicates do no harm. The stored list is kept as given, with any unknown codes in it.
void BottomToolView::setEnableArray(const QList<int>& codes) {
    enableArray_ = codes;
    // This loop does not test for null, so it may hold only codes that buttonOfCode maps. A new
    // tool needs an entry in both places, or its flag is never cleared.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 8})
        buttonOfCode(code)->setCustomEnabel(false);
    for (int code : codes)
        if (YZButton* b = buttonOfCode(code))
            b->setCustomEnabel(true);
}

bool BottomToolView::isToolEnabled(int code) const {
    const YZButton* b = buttonOfCode(code);
    // Reads the custom flag, not QWidget::isEnabled, which the enable list does not touch.
    return b && b->customEnabel();
}

// ---- Commands ----

bool BottomToolView::isKeyWindow() const {
    // A disabled toolbar (the timeline still filling) takes no command from the menus either.
    const QWidget* w = window();
    // Tests more than the name says. In Qt isEnabled is also false when a parent widget is
    // disabled, so disabling the panel around the toolbar stops these commands too.
    return w && w->isActiveWindow() && isEnabled();
}

namespace {
quint64 openPanel() {
    return ZVEditViewManager::sharedManager().editViewShowType();
}
// Only posts the request; closing the panel is up to the observers. Callers reach this after their
// guards, so a refused command leaves the open panel alone.
void closeOpenPanel() {
    if (openPanel() != EditViewShowTypeNone)
        zv::NotificationCenter::defaultCenter().postNotification(N::RemoveVideoConfig);
}
} // namespace

// Undo and redo act only with no panel open; the manager moves a record and the block, holding the
// toolbar weakly, updates both buttons and hands the record on.
void BottomToolView::undoAction(QObject*) {
    if (openPanel() == EditViewShowTypeNone)
        ZVTrackUndoManager::sharedManager().undoWithFinishBlock(undoRedoFinishBlock(false));
}

void BottomToolView::redoAction(QObject*) {
    if (openPanel() == EditViewShowTypeNone)
        ZVTrackUndoManager::sharedManager().redoWithFinishBlock(undoRedoFinishBlock(true));
}

// Builds the block that both directions share; the redo flag only picks which delegate method gets
// the record. The block may run after the toolbar is deleted, so it must go through the weak
// pointer and not through this.
ZVTrackUndoManager::FinishBlock BottomToolView::undoRedoFinishBlock(bool redo) {
    QPointer<BottomToolView> self(this);
    return [self, redo](bool canUndo, bool canRedo, const ZVTrackUndoModelPtr& model) {
        if (!self)
            return;
        // Set before the delegate is tested, so the buttons stay right without one. For instance
        // canUndo false with canRedo true dims undo and wakes redo.
        self->undoButton_->setEnabled(canUndo);
        self->redoButton_->setEnabled(canRedo);
        if (!self->mDelegate_)
            return;
        if (redo)
            self->mDelegate_->bottomToolViewRedoActionWithModel(self, model);
        else
            self->mDelegate_->bottomToolViewUndoActionWithModel(self, model);
    };
}

void BottomToolView::deleteAction(QObject* sender) {
    // Delete looks at the open panel only: a dimmed delete button still deletes.
    const quint64 panel = openPanel();
    // Two panel states let delete through: no panel, or the recording panel. Any other open panel
    // blocks it.
    if (!isKeyWindow() || (panel != EditViewShowTypeNone && panel != EditViewShowTypeRecord))
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewDeleteAction(this, sender);
}

void BottomToolView::editAction(QObject* sender) {
    const quint64 panel = openPanel();
    // With the edit or the text panel already open, a repeated press does not reach the delegate.
    // Any other panel is left open here, unlike in segmentationAction.
    if (!isKeyWindow() || !editButton_->customEnabel() || panel == EditViewShowTypeEdit ||
        panel == EditViewShowTypeText)
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewEditAction(this, sender);
}

void BottomToolView::segmentationAction(QObject* sender) {
    if (!isKeyWindow() || !segmentationButton_->customEnabel())
        return;
    // The request to close the panel is posted before the delegate hears of the split.
    closeOpenPanel();
    if (mDelegate_)
        mDelegate_->bottomToolViewSegmentationAction(this, sender);
}

void BottomToolView::tailoringAction(QObject* sender) {
    // Only the tailor panel itself blocks this command; another open panel does not.
    if (!isKeyWindow() || !tailorButton_->customEnabel() || openPanel() == EditViewShowTypeTailor)
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewTailorAction(this, sender);
}

void BottomToolView::scaleAction(QObject* sender) {
    // This is the clip tool behind zoomButton_. The timeline's own zoom is handled by
    // adapteScaleAction, scaleDownAction and scaleUpAction.
    if (!isKeyWindow() || !zoomButton_->customEnabel())
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewScaleAction(this, sender);
}

void BottomToolView::mosaicAction(QObject* sender) {
    if (!isKeyWindow() || !mosaicButton_->customEnabel())
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewMosaicAction(this, sender);
}

void BottomToolView::freezeFrameAction(QObject* sender) {
    if (!isKeyWindow() || !freezeFrameButton_->customEnabel())
        return;
    // Same order as in segmentationAction: close request first, then the delegate.
    closeOpenPanel();
    if (mDelegate_)
        mDelegate_->bottomToolViewFreezeFrameAction(this, sender);
}

void BottomToolView::recordAction(QObject*) {
    // Recording opens from anywhere: the main window answers with the recording panel.
    zv::NotificationCenter::defaultCenter().postNotification(N::RecordViewShowNotification);
}

void BottomToolView::ttsAction(QObject* sender) {
    // No custom flag is tested, because this button has no tool code. It therefore works whatever
    // the enable list says.
    if (!isKeyWindow())
        return;
    ttsButton_->hiddenExplainString();
    if (mDelegate_)
        mDelegate_->bottomToolViewTtsAction(this, sender);
}

void BottomToolView::asrAction(QObject* sender) {
    // Unlike text to speech, this tool is governed by the enable list, under code 8.
    if (!isKeyWindow() || !asrButton_->customEnabel())
        return;
    asrButton_->hiddenExplainString();
    if (mDelegate_)
        mDelegate_->bottomToolViewAsrAction(this, sender);
}

void BottomToolView::exportAction(QObject* sender) {
    if (!isKeyWindow())
        return;
    closeOpenPanel();
    if (mDelegate_)
        mDelegate_->bottomToolViewExportAction(this, sender);
}

void BottomToolView::adapteScaleAction(QObject* sender) {
    // The slider is not moved here, in contrast to the two step commands below.
    if (!isKeyWindow())
        return;
    if (mDelegate_)
        mDelegate_->bottomToolViewAdapteScaleAction(this, sender);
}

// The slider stays within its range; the panel keeps its own factor within 0 to 1.
void BottomToolView::scaleDownAction(QObject* sender) {
    if (!isKeyWindow())
        return;
    // Percentages are fractions, so a step of 0.02 takes about fifty presses from end to end. Near
    // the end the clamp cuts it short: 0.01 - 0.02 gives -0.01, which becomes 0. The slider moves
    // first, so a delegate that reads it sees the new value. The delegate is told even when the
    // slider was already at 0.
    sliderSize_->setPercentage(std::clamp(sliderSize_->percentage() - kScaleStep, 0.0f, 1.0f));
    if (mDelegate_)
        mDelegate_->bottomToolViewScaleDownAction(this, sender);
}

void BottomToolView::scaleUpAction(QObject* sender) {
    if (!isKeyWindow())
        return;
    // Mirror of scaleDownAction: 0.99 + 0.02 gives 1.01, which is cut to 1.
    sliderSize_->setPercentage(std::clamp(sliderSize_->percentage() + kScaleStep, 0.0f, 1.0f));
    if (mDelegate_)
        mDelegate_->bottomToolViewScaleUpAction(this, sender);
}

// Derives both states from the manager's lists, which covers record changes that do not come
// through the finish block. The shortcuts follow too, since they test the same enabled state.
void BottomToolView::undoRedoStateChangedNotification() {
    const ZVTrackUndoManager& undo = ZVTrackUndoManager::sharedManager();
    undoButton_->setEnabled(!undo.undoArray().isEmpty());
    redoButton_->setEnabled(!undo.redoArray().isEmpty());
}

void BottomToolView::ChangeLoanguage() {
    // The keyed texts (explanations, export title) re-read themselves; the widths follow here.
    updateGeometry();
    // Drops the cached size hints, so the next layout pass measures the new texts.
    if (layout())
        layout()->invalidate();
    update();
}
