/*
 * Shows the progress of one speech job in a modal sheet and lets a worker thread drive it.
 * startTask queues the delegate's job with a shared handle; the handle's calls hop to the main
 * thread and reach the sheet through a QPointer, so they do nothing once it is destroyed. Closing
 * by either side ends in done, which clears the handle's open flag for the job to poll and tells
 * the delegate once.
 */
#include "speech/ZVASRProgressWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "speech/ZVSpeechViews.h"

#include <QFontMetrics>

#include <cmath>

namespace {
const QColor kGrey(153, 153, 153);

} // namespace

// The lambda holds a shared_ptr to the handle, keeping it alive until the main thread runs it; the
// handle must therefore already be owned by a shared_ptr, or shared_from_this throws.
void ZVASRProgressHandle::setProgress(double progress) {
    zv::Dispatch::main([self = shared_from_this(), progress] {
        if (self->sheet_) {
            self->sheet_->setProgress(progress);
        }
    });
}

void ZVASRProgressHandle::setMessageString(const QString& message) {
    zv::Dispatch::main([self = shared_from_this(), message] {
        if (self->sheet_) {
            self->sheet_->setMessageString(message);
        }
    });
}

void ZVASRProgressHandle::closeCustomWindow() {
    zv::Dispatch::main([self = shared_from_this()] {
        if (self->sheet_) {
            self->sheet_->closeCustomWindow();
        }
    });
}

ZVASRProgressWindowController::ZVASRProgressWindowController(QWidget* parent)
    : ZVModalDialog(parent), handle_(std::make_shared<ZVASRProgressHandle>()) {
    handle_->sheet_ = this;
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(27, 27, 27));
    setPalette(pal);
    setReturnAction([] {});

    titleLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignCenter, Qt::white);
    titleLabel_->setLayerBackgroundColor(QColor(83, 83, 83));
    progressBackView_ = new ZVSpeechRoundView(QColor(27, 27, 27), 12, this, 1, QColor(83, 83, 83));
    progressContentView_ = new ZVSpeechRoundView(QColor(22, 126, 255), 9, progressBackView_);
    progressLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignLeft | Qt::AlignVCenter, kGrey);
    progressLabel_->setStringValue(QStringLiteral("0%"));
    messageLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignCenter, kGrey);
    cursorLabel_ = makeSpeechLabel(this, {}, 14, Qt::AlignLeft | Qt::AlignVCenter, kGrey);
    cursorLabel_->setStringValue(QStringLiteral("..."));
    // Has to follow the creation of the labels and the bar: it sets the message, which lays out
    // all of them.
    setProgressType(0);

    cursorTimer_ = new zv::Timer(this);
    cursorTimer_->setInterval(600);
    cursorTimer_->setHandler([this] { cursorLabel_->setStringValue(cursorText(++totalNumber_)); });
    cursorTimer_->startNow();

    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    layoutCustomView();
}

ZVASRProgressWindowController::~ZVASRProgressWindowController() {
    // The job may hold the handle longer than the sheet lives, so the flag is cleared here too.
    handle_->open_ = false;
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// The fill sits 3 px inside the track and is never narrower than its 18 px height for progress
// from 0 up. On a 320 px track, 0 gives 18, 0.5 gives 166 and 1 gives 314, leaving 3 px at each
// end.
double ZVASRProgressWindowController::fillWidth(double progress, double trackWidth) {
    return std::min(progress, 1.0) * (trackWidth - 24) + 18;
}

// Truncates, so 0.999 reads 99% and 100% appears only at 1 or above.
QString ZVASRProgressWindowController::percentText(double progress) {
    return QStringLiteral("%1%").arg(int(std::min(progress, 1.0) * 100));
}

QString ZVASRProgressWindowController::cursorText(int ticks) {
    static const char* const kSteps[] = {"", ".", "..", "..."};
    // The second modulo keeps the index in 0 to 3 for negative ticks as well: -1 gives 3.
    return QString::fromLatin1(kSteps[((ticks % 4) + 4) % 4]);
}

// Types 0 and 1 share the recognition texts. A type above 2 is stored but leaves the texts alone.
// A language change calls this again, replacing any title or message set by hand.
void ZVASRProgressWindowController::setProgressType(unsigned type) {
    progressType_ = type;
    if (type > 2) {
        return;
    }
    const bool speech = type == 2;
    titleLabel_->setStringValue(localizedString(speech ? QStringLiteral("ASRLanguageWindow_ttsTitle")
                                                       : QStringLiteral("ASRLanguageWindow_asrTitle")));
    setWindowTitle(titleLabel_->stringValue());
    setMessageString(localizedString(speech ? QStringLiteral("ASRLanguageWindow_ttsMessage")
                                            : QStringLiteral("ASRLanguageWindow_asrMessage")));
}

void ZVASRProgressWindowController::setProgress(double progress) {
    progress_ = std::min(progress, 1.0);
    layoutCustomView();
    progressLabel_->setStringValue(percentText(progress_));
}

void ZVASRProgressWindowController::setTitleString(const QString& title) {
    titleLabel_->setStringValue(title);
}

void ZVASRProgressWindowController::setMessageString(const QString& message) {
    messageString_ = message;
    // An empty message is stored, but the label keeps its last text. A new one changes the label's
    // width, so the ellipsis beside it must move.
    if (!message.isEmpty()) {
        messageLabel_->setStringValue(message);
        layoutCustomView();
    }
}

void ZVASRProgressWindowController::layoutCustomView() {
    const int w = width();
    titleLabel_->setGeometry(0, 0, w, 35);
    progressBackView_->setGeometry(120, 100, w - 240, 24);
    progressContentView_->setGeometry(3, 3, int(std::lround(fillWidth(progress_, progressBackView_->width()))), 18);
    // QRect's right() is x + width - 1, hence the + 1 before the 16 px gap.
    progressLabel_->setGeometry(progressBackView_->geometry().right() + 1 + 16, 100, 48, 24);
    const int messageWidth = QFontMetrics(messageLabel_->font()).horizontalAdvance(messageLabel_->stringValue()) + 8;
    const int top = progressBackView_->geometry().bottom() + 1 + 28;
    messageLabel_->setGeometry((w - messageWidth) / 2, top, messageWidth, 22);
    cursorLabel_->setGeometry(messageLabel_->geometry().right() + 1, top, 30, 22);
}

void ZVASRProgressWindowController::resizeEvent(QResizeEvent* event) {
    ZVModalDialog::resizeEvent(event);
    layoutCustomView();
}

void ZVASRProgressWindowController::ChangeLoanguage() {
    setProgressType(progressType_);
}

void ZVASRProgressWindowController::startTask() {
    if (!delegate_) {
        return;
    }
    // Set before the job is queued, because a job that polls the flag would otherwise stop at
    // once.
    handle_->open_ = true;
    ZVASRProgressControllerDelegate* delegate = delegate_;
    std::shared_ptr<ZVASRProgressHandle> handle = handle_;
    // The sheet itself is not touched from the worker: the job talks to it through the handle.
    zv::Dispatch::global([delegate, handle, tag = viewTag_] { delegate->progressControllerStartTask(tag, handle); });
}

int ZVASRProgressWindowController::startTaskAndRunModal() {
    startTask();
    handle_->open_ = true;
    return ZVModal::run(this);
}

void ZVASRProgressWindowController::closeCustomWindow() {
    if (isVisible()) {
        reject();
    } else {
        // A sheet that is not visible still goes through done, so the timer stops and the delegate
        // hears of it.
        done(QDialog::Rejected);
    }
}

void ZVASRProgressWindowController::done(int result) {
    handle_->open_ = false;
    cursorTimer_->stop();
    ZVModalDialog::done(result);
    if (!closedReported_) {
        // Set before the delegate is called, so a second close, even from within that call, is not
        // reported again.
        closedReported_ = true;
        if (delegate_) {
            delegate_->progressControllerClosed(this);
        }
    }
}
