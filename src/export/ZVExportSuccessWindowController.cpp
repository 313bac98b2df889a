/*
 * Shows one export run and turns the user's clicks into a stop, a play or a look at the folder.
 * The run calls reloadExportData when something changed, and the view then re-reads texts,
 * progress and state from the run, so it keeps only the closed_ and isCancelStatus_ flags itself.
 * Three buttons serve the running, asking, failed and finished screens: judgeButtonShow picks the
 * visible ones, and their current titles decide what a click means. The ways out meet in
 * closeWindow, which ends the modal loop, closes the host window and runs the refresh block once.
 * runModal starts the run before it enters the loop, so a run can close the view before it was
 * ever shown.
 */
#include "export/ZVExportSuccessWindowController.h"

#include "data/ZVLanguageManager.h"
#include "export/ZVExportQualityView.h"
#include "kit/ZVArchiveProgressWindowController.h"
#include "kit/ZVButton.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVLabel.h"
#include "kit/ZVOpenProgressWindowController.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

using State = ZVExportSuccessController::State;
const QColor kBlue(27, 112, 255);
const QColor kBlueHover(41, 126, 255);

// The title starts empty because ChangeLoanguage and judgeButtonShow fill it in the current
// language.
ZVButton* makeButton(QWidget* parent, const QColor& normal, const QColor& pressed) {
    ZVButton* b = ZVModal::makeButton(parent, QString(), ZVModal::ButtonLook{Qt::white, normal, kBlueHover, pressed, {}, 3});
    return b;
}

// Looks the key up on each call, so a text fetched after a language switch comes in the new
// language. The click handlers rely on this when they compare a button's title with a key's text.
QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

} // namespace

ZVExportSuccessView::ZVExportSuccessView(ZVExportSuccessController* run, QWidget* parent) : QWidget(parent), run_(run) {
    // Ownership passes to the view: Qt deletes the run as a child, after the view's destructor
    // body has finished.
    run_->setParent(this);
    run_->setMDelegate(this);
    const int w = kWidth, h = kHeight;
    resize(w, h);
    ZVViewFrame::setBackgroundColor(this, QColor(44, 44, 44));
    titleLabel_ = ZVExportLook::makeTitleStrip(this, QString());
    titleLabel_->setGeometry(0, 0, w, 35);
    titleLabel_->setStringValue(text("ExportTitleLabel"));

    exportAlertTextField_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignLeft);
    exportAlertTextField_->setGeometry(35, 55, w - 140, 30);
    exportProgressValLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignRight);
    exportProgressValLabel_->setGeometry(w - 135, 55, 100, 30);
    exportProgressValLabel_->setTextColor(Qt::white);
    exportProgress_ = ZVProjectProgressLook::makeBar(this);
    exportProgress_->setGeometry(35, 92, w - 70, 7);
    remainingTimeTextField_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignLeft);
    remainingTimeTextField_->setGeometry(35, 106, w - 70, 24);
    remainingTimeTextField_->hide();
    comboBoxTextField_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignLeft);
    comboBoxTextField_->setGeometry(35, 132, w - 70, 24);

    // Covers y 35 to 170, the area of the progress labels and bar, and stacks above them because
    // it is created later. The buttons start at y 180 and stay reachable while the question shows.
    quitBgView_ = new QWidget(this);
    quitBgView_->setGeometry(0, 35, w, 135);
    ZVViewFrame::setBackgroundColor(quitBgView_, QColor(44, 44, 44));
    questionLabel_ = ZVProjectProgressLook::makeLabel(quitBgView_, ZVTextFieldBase::AlignCenter);
    questionLabel_->setMaximumNumberOfLines(3);
    questionLabel_->setGeometry(35, 30, w - 70, 70);
    quitBgView_->hide();

    // At a width of 480 this button spans x 110 to 230 and the folder button 250 to 370, a centred
    // pair. The cancel button spans 180 to 300 and overlaps both, so it must not be visible
    // together with either.
    playButton_ = makeButton(this, kBlue, kBlue);
    playButton_->setObjectName(QStringLiteral("exportPlay"));
    playButton_->setGeometry(w / 2 - 130, 180, 120, 35);
    connect(playButton_, &QAbstractButton::clicked, this, [this] { playButtonClicked(); });
    openFileButton_ = makeButton(this, QColor(53, 53, 53), kBlue);
    openFileButton_->setObjectName(QStringLiteral("exportOpenFolder"));
    openFileButton_->setGeometry(w / 2 + 10, 180, 120, 35);
    connect(openFileButton_, &QAbstractButton::clicked, this, [this] { openFileButtonClicked(); });
    cancelButton_ = makeButton(this, Qt::transparent, kBlue);
    cancelButton_->setBorderNormalWidth(1);
    cancelButton_->setBorderNormalColor(kBlue);
    cancelButton_->setHasBorder(true);
    cancelButton_->setGeometry(w / 2 - 60, 180, 120, 35);
    cancelButton_->hide();
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });

    openFileAction_ = [this](const QString& path) {
        // The window closes at once: a launcher that fails later tells the user over the window beneath.
        QPointer<QWidget> beneath(window()->parentWidget());
        // The message is built now because the launcher may report its failure after this view is
        // gone. For the same reason the callback captures the text and a guarded pointer, not the
        // view.
        const QString told = text("PlayNoHandler").arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath());
        return ZVDesktopLink::open(QUrl::fromLocalFile(path), [beneath, told] { ZVDesktopLink::tell(told, beneath); });
    };
    revealAction_ = [this](const QString& path) {
        ZVArchiveProgressViewController::revealInFileViewer(path, window()->parentWidget());
    };
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    // Fills in the first titles. While the run is still Initial this stops short of
    // reloadExportData.
    ChangeLoanguage();
}

ZVExportSuccessView::~ZVExportSuccessView() {
    // The run outlives this body as a child of the view, so it must not keep a pointer through
    // which it could call a half-destroyed view.
    run_->setMDelegate(nullptr);
}

bool ZVExportSuccessView::finished() const {
    return run_->state() == State::Finished;
}

bool ZVExportSuccessView::ended() const {
    return run_->state() == State::Failed || run_->state() == State::Stopped;
}

void ZVExportSuccessView::reloadExportData(ZVExportSuccessController*) {
    // Ticks keep arriving while the question is on screen, and they must not set the flag back to
    // true then.
    if (run_->state() == State::Running && !quitBgView_->isVisible()) {
        isCancelStatus_ = true;
    }
    // An export that ends while the user is being asked withdraws the question, since there is
    // nothing left to stop. The panel has to be hidden before judgeButtonShow runs below.
    if (finished() || ended()) {
        isCancelStatus_ = false;
        quitBgView_->hide();
    }
    ZVProjectProgressLook::setBarPercent(exportProgress_, run_->progrossVal());
    // Stays blank until the first poll tick has been counted, so no percentage shows before
    // progress was read.
    exportProgressValLabel_->setStringValue(run_->timerActionCount() > 0 ? run_->percentText() : QString());
    titleLabel_->setStringValue(run_->fileName());
    remainingTimeTextField_->setStringValue(run_->remainingTimeText());
    remainingTimeTextField_->setVisible(run_->state() == State::Running && !run_->remainingTimeHidden());
    comboBoxTextField_->setStringValue(run_->directoryPath());
    comboBoxTextField_->setVisible(run_->state() == State::Running);
    if (finished()) {
        exportAlertTextField_->setStringValue(text("ExportVideoSuc"));
    } else if (ended()) {
        exportAlertTextField_->setStringValue(run_->failureMessage());
    } else {
        exportAlertTextField_->setStringValue(text("Converting"));
    }
    judgeButtonShow();
}

// The order of the tests matters: an ended run wins over an open question, and the question wins
// over plain running. An Initial run without a question matches no branch and leaves the buttons
// as they are.
void ZVExportSuccessView::judgeButtonShow() {
    const int w = kWidth;
    if (finished()) {
        openFileButton_->setTitle(text("OpenDir"));
        playButton_->setTitle(text("PlayBtn"));
        cancelButton_->hide();
        openFileButton_->show();
        // One file per clip has no single file to play.
        playButton_->setVisible(!run_->isPartExport());
        // A lone folder button moves to x 180, the centre; beside the play button it sits at x
        // 250.
        openFileButton_->move(run_->isPartExport() ? w / 2 - 60 : w / 2 + 10, 180);
    } else if (ended()) {
        // Nothing to play or open: one centred button closes.
        cancelButton_->setTitle(text("OkBtn"));
        cancelButton_->show();
        playButton_->hide();
        openFileButton_->hide();
    } else if (quitBgView_->isVisible()) {
        // Titles are left alone here, because cancelButtonClicked and ChangeLoanguage set them for
        // the question.
        playButton_->show();
        openFileButton_->show();
        openFileButton_->move(w / 2 + 10, 180);
        cancelButton_->hide();
    } else if (run_->state() == State::Running) {
        cancelButton_->setTitle(text("CancelBtn"));
        cancelButton_->show();
        playButton_->hide();
        openFileButton_->hide();
    }
}

// Also reached by Escape. The first click only asks, and the encode goes on meanwhile. The play
// button then becomes the confirmation and the folder button the way back, which their click
// handlers recognise by title.
void ZVExportSuccessView::cancelButtonClicked() {
    if (ended() || finished()) {
        closeWindow();
        return;
    }
    cancelButton_->hide();
    quitBgView_->show();
    openFileButton_->show();
    playButton_->show();
    openFileButton_->setTitle(text("CancelBtn"));
    playButton_->setTitle(text("OkBtn"));
    questionLabel_->setStringValue(text("ExportVideoDesc"));
    isCancelStatus_ = false;
}

void ZVExportSuccessView::playButtonClicked() {
    // The title is the mode switch, so whoever shows the question must set it from this same key.
    if (playButton_->title() == text("OkBtn")) {
        run_->stopExport(); // asks the window to close through exportWindowShouldClose
        // If the stop has already closed the window through the delegate, closed_ makes this call
        // return at once.
        closeWindow();
        return;
    }
    // The written file opens in the desktop's default application for it; without one, the user
    // learns where the file is and may open its folder.
    if (openFileAction_ && !openFileAction_(run_->filePath())) {
        // Appears only when an action is set and returned false; an unset action goes straight on
        // to closing.
        QMessageBox box(QMessageBox::Warning, text("PlayBtn"),
                        text("PlayNoHandler").arg(QFileInfo(run_->filePath()).fileName(), run_->directoryPath()),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("playFailed"));
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPushButton* folder = box.addButton(text("OpenDir"), QMessageBox::ActionRole);
        box.exec();
        if (box.clickedButton() == folder && revealAction_) {
            revealAction_(run_->filePath());
        }
    }
    closeWindow();
}

void ZVExportSuccessView::openFileButtonClicked() {
    // With the cancel title this button dismisses the question: a run still going gets its cancel
    // button back alone, and nothing is stopped.
    if (openFileButton_->title() == text("CancelBtn")) {
        quitBgView_->hide();
        openFileButton_->setTitle(text("OpenDir"));
        playButton_->setTitle(text("PlayBtn"));
        openFileButton_->setVisible(finished());
        playButton_->setVisible(finished() && !run_->isPartExport());
        cancelButton_->setVisible(!finished());
        isCancelStatus_ = true;
        return;
    }
    if (revealAction_) {
        // One file: show it selected; one file per clip: their folder.
        revealAction_(run_->isPartExport() || run_->filePath().isEmpty() ? run_->directoryPath() : run_->filePath());
    }
    closeWindow();
}

void ZVExportSuccessView::closeButtonAction() {
    // The poll would see the flag only at its next tick, up to a second later by default, so one
    // tick is run by hand before the window goes.
    if (run_->state() == State::Running) {
        run_->setNeedStopTimer(true);
        run_->encodeTimerAction(); // this tick stops the export and removes its files
    }
    closeWindow();
}

void ZVExportSuccessView::exportWindowShouldClose(ZVExportSuccessController*) {
    closeWindow();
}

void ZVExportSuccessView::closeWindow() {
    if (closed_) {
        return;
    }
    // Set before anything else, because closing the host window below sends it a close event, and
    // closeEvent would otherwise start closeButtonAction again. It also limits the refresh block
    // to one call.
    closed_ = true;
    ZVModal::stopModal(this, finished() ? QDialog::Accepted : QDialog::Rejected);
    // A view without a host is its own window and is not closed here.
    if (QWidget* w = window(); w && w != this && w->isVisible()) {
        w->close();
    }
    if (run_->refreshBlock()) {
        run_->refreshBlock()();
    }
}

// Sets the resting titles first, then the question's titles over them if it is showing. For a
// started run, reloadExportData afterwards corrects whatever depends on the state, such as the OK
// title of a failed export.
void ZVExportSuccessView::ChangeLoanguage() {
    openFileButton_->setTitle(text("OpenDir"));
    playButton_->setTitle(text("PlayBtn"));
    cancelButton_->setTitle(text("CancelBtn"));
    questionLabel_->setStringValue(text("ExportVideoDesc"));
    if (quitBgView_->isVisible()) {
        openFileButton_->setTitle(text("CancelBtn"));
        playButton_->setTitle(text("OkBtn"));
    }
    if (run_->state() == State::Initial) {
        exportAlertTextField_->setStringValue(text("Converting"));
        return;
    }
    reloadExportData(run_);
}

// ---- ZVExportSuccessWindowController ----

ZVExportSuccessWindowController::ZVExportSuccessWindowController(ZVExportSuccessView* content, QWidget* parent)
    : ZVExportContentWindow(content, parent) {
    // Escape asks before stopping a running export, as Cancel does; otherwise it closes.
    setEscapeAction([this] {
        if (content_->run()->state() == ZVExportSuccessController::State::Running) {
            content_->cancelButtonClicked();
        } else {
            content_->closeButtonAction();
        }
    });
}

int ZVExportSuccessWindowController::runModal() {
    content_->run()->saveVideo();
    // The run may have asked for closing while it started. Entering the modal loop then would wait
    // for a window that is already closed, so the result is returned directly.
    if (content_->isClosed()) {
        return result();
    }
    return ZVModal::run(this);
}

void ZVExportSuccessWindowController::closeEvent(QCloseEvent* event) {
    // A close by the user goes through the view, which stops a running export. A close that came
    // from closeWindow finds the flag set and is just accepted.
    if (!content_->isClosed()) {
        content_->closeButtonAction();
    }
    event->accept();
}
