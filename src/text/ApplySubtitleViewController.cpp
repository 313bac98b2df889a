/*
 * Gives the text style of one subtitle to a list of clips, one clip after another, behind a modal
 * progress panel that can be cancelled. For each clip the style is copied on the main thread, its
 * picture is drawn on a worker, and the result is put into the clip back on the main thread, which
 * then starts the next. The panel gathers the before and after states in one undo record, which
 * the window's run returns to the caller. Cancelling stops the pass between clips and keeps what
 * was already applied and recorded.
 */
#include "text/ApplySubtitleViewController.h"

#include "data/VEVirualVideo.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVOpenProgressWindowController.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve.h"
#include "text/ZVAddSubtitleView.h"
#include "text/ZVSubtitleToPicture.h"
#include "timeline/ZVSubtitleEdits.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QCloseEvent>
#include <QProgressBar>

namespace {
constexpr int kWidth = 440;
constexpr int kHeight = 200;
} // namespace

ApplySubtitleViewController::ApplySubtitleViewController(QWidget* parent)
    : QWidget(parent), record_(std::make_shared<ZVUndoEditSubtitleModel>()) {
    setObjectName(QStringLiteral("applySubtitleView"));
    titleLabel_ = ZVProjectProgressLook::setUpPanel(this, QSize(kWidth, kHeight));
    percentLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignRight);
    // The right edge is 345 + 60 = 405, the same as the bar's 35 + 370, so the percentage lines up
    // with the end of the bar.
    percentLabel_->setGeometry(kWidth - 95, 65, 60, 35);
    percentLabel_->setStringValue(QStringLiteral("0%"));
    importProgress_ = ZVProjectProgressLook::makeBar(this);
    importProgress_->setGeometry(35, 90 + 14, kWidth - 70, 7);
    cancelButton_ = ZVProjectProgressLook::makeButton(this, true);
    cancelButton_->setObjectName(QStringLiteral("applySubtitleCancelButton"));
    cancelButton_->setGeometry((kWidth - 90) / 2, 145, 90, 35);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });
    ChangeLoanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

ApplySubtitleViewController::~ApplySubtitleViewController() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ApplySubtitleViewController::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("UseToAllSubtitle")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
}

void ApplySubtitleViewController::setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells) {
    cells_.clear();
    for (ZVTrackMaterialView* cell : cells) {
        cells_.append(cell);
    }
}

void ApplySubtitleViewController::applySubtitleToAll() {
    if (!textModel_ || cells_.isEmpty()) {
        // Nothing to do: the sheet must not wait for a window close that only the user could give.
        zv::Dispatch::main(this, [this] { finish(); });
        return;
    }
    zv::Dispatch::main(this, [this] { applyAtIndex(0); });
}

// Handles one clip and calls itself for the next only after that clip is done, so a single drawing
// runs at a time. It must run on the main thread, as it reads the cells and their models. Running
// out of clips and being cancelled end the same way, in finish.
void ApplySubtitleViewController::applyAtIndex(qsizetype index) {
    // Clips without pieces are passed over without a progress step.
    while (index < cells_.size() && (!cells_[index] || !cells_[index]->materialModel() ||
                                     cells_[index]->materialModel()->subtitleArray().empty()))
        ++index;
    if (cancelled_ || index >= cells_.size()) {
        finish();
        return;
    }
    const ZVTrackMaterialModel& clip = *cells_[index]->materialModel();
    // The loop above guarantees a first piece, so front() is valid here. The cast gives null when
    // that piece is not a text one.
    const auto first = std::dynamic_pointer_cast<ZVSubtitleTextModel>(clip.subtitleArray().front());
    auto copy = std::static_pointer_cast<ZVSubtitleTextModel>(textModel_->copy());
    // A clip whose first piece holds no text keeps its name as its text.
    copy->setTextContent(first ? first->textContent() : clip.name());
    const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
    const double ratio = ZVSubtitleToPicture::projectRatio(frame);
    QPointer<ApplySubtitleViewController> self(this);
    // The copy is held by no one else yet: its picture is drawn off the main thread.
    zv::Dispatch::global([self, copy, frame, ratio, index] {
        ZVSubtitleToPicture::drawFittingBoxToText(*copy, frame, ratio);
        zv::Dispatch::main([self, copy, index] {
            if (!self) {
                return;
            }
            if (self->cancelled_) {
                self->finish();
                return;
            }
            // The cell is looked up and tested again, because the event loop ran while the picture
            // was drawn and the earlier check may no longer hold.
            ZVTrackMaterialView* cell = self->cells_[index];
            if (cell && cell->materialModel()) {
                const ZVTrackMaterialModelPtr clip = cell->materialModel();
                // The old state has to be taken before the pieces are removed and the new one
                // after the array is set, or undo would have nothing to return to. All earlier
                // pieces of the clip give way to the single copy.
                const ZVSubtitleClipState before = ZVSubtitleClipState::of(*clip);
                cell->removeTextMaterialOfVirualVideo();
                clip->setSubtitleArray({copy});
                self->record_->addClip(clip, before, ZVSubtitleClipState::of(*clip));
                cell->addSubtitle(copy, clip, 0);
                rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
            }
            // Progress follows the position in the list, so clips passed over are counted with the
            // next one handled. With four clips of which only the first and last have pieces, it
            // goes from 25 to 100.
            self->progrossVal_ = double(index + 1) / double(self->cells_.size()) * 100;
            self->percentLabel_->setStringValue(QString::asprintf("%.f%%", self->progrossVal_));
            ZVProjectProgressLook::setBarPercent(self->importProgress_, self->progrossVal_);
            emit self->progressChanged(self->progrossVal_);
            // A slot connected to the signal may have deleted the panel, so the pointer is tested
            // once more before the next step.
            if (self) {
                self->applyAtIndex(index + 1);
            }
        });
    });
}

// Sets the flag before closing, so that a drawing still under way finds it on return and leaves
// its clip unchanged.
void ApplySubtitleViewController::cancelButtonClicked() {
    cancelled_ = true;
    closeCustomWindow();
}

void ApplySubtitleViewController::finish() {
    finished_ = true;
    closeCustomWindow();
}

// A cancel and a normal end both give Accepted, so the dialog's result does not tell them apart.
void ApplySubtitleViewController::closeCustomWindow() {
    ZVModal::stopModal(this, QDialog::Accepted);
}

ApplySubtitleWindowController::ApplySubtitleWindowController(QWidget* parent)
    : ZVProgressSheet(QSize(kWidth, kHeight), parent) {
    setObjectName(QStringLiteral("ApplySubtitleWindowController"));
}

// Closing the window counts as a cancel; otherwise the pass would go on to the next clip.
void ApplySubtitleWindowController::closeEvent(QCloseEvent* event) {
    if (content_) {
        content_->cancelButtonClicked();
    }
    ZVModalDialog::closeEvent(event);
}

// Blocks until the modal window ends. The window lives on the stack and owns the panel, while the
// record is shared and outlives both; it holds just the clips that were changed, possibly none.
std::shared_ptr<ZVUndoEditSubtitleModel>
ApplySubtitleWindowController::run(const QList<ZVTrackMaterialView*>& cells,
                                   const std::shared_ptr<ZVSubtitleTextModel>& style, QWidget* parent) {
    ApplySubtitleWindowController window(parent ? parent : ZVModal::defaultParent());
    auto* panel = new ApplySubtitleViewController(&window);
    panel->setMaterialViewArray(cells);
    panel->setTextModel(style);
    window.setContentViewController(panel);
    window.runModal();
    // A cancelled pass still has its last picture drawing: the panel goes with the window, and that
    // drawing's result is dropped.
    return panel->record();
}
