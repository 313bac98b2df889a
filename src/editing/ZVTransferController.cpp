/*
 * Runs one clip reversal behind a modal progress window. start() hands the encoding to a
 * background thread through a shared Job, a 500 ms timer reads progress from that Job's handle,
 * and the result is posted back to the main thread for finished(). Finishing and cancelling both
 * set ended_ first, and that flag lets one of them settle the outcome and turns later close
 * requests into plain closing. The medium, target path and callbacks must be set before
 * runModal(), and a window serves one conversion.
 */
#include "editing/ZVTransferController.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "editing/ZVEditMainView.h"
#include "engine/include/rdve.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <atomic>

// What the encoding thread and the window share; the thread keeps it alive after the window goes.
struct ZVTransferController::Job {
    // Set on the main thread and polled by the encoder through the callback given to
    // reverseMaterialFile.
    std::atomic<bool> cancelled{false};
    // Null before the encoder hands over its handle and again after it returns; timerTick() skips
    // the progress query then.
    std::atomic<RDVE_REVERSE> handle{nullptr};
};

namespace {
QColor grey(int v) {
    return QColor(v, v, v);
}

ZVLabel* label(QWidget* parent, int size, Qt::GlobalColor colour, int alignment) {
    auto* l = new ZVLabel(parent);
    l->setFont(ZVTextMeasure::systemFont(size));
    l->setTextColor(colour);
    l->setAlignment(alignment);
    l->setMaximumNumberOfLines(1);
    return l;
}
} // namespace

QString ZVTransferController::reversedFilePath(const QString& sourcePath) {
    const QFileInfo info(sourcePath);
    // Path, size and modification time in milliseconds are joined by newlines, so digits of
    // neighbouring fields cannot run together. The first 32 hex digits, 128 bits of the digest,
    // become the file name.
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QDir::cleanPath(info.absoluteFilePath()).toUtf8());
    h.addData(QByteArray("\n") + QByteArray::number(info.size()) + "\n" +
              QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    return ZVFileManager::sharedManager().runBackwardVideoPath() + QLatin1Char('/') +
           QString::fromLatin1(h.result().toHex().left(32)) + QStringLiteral(".mp4");
}

ZVTransferController::ZVTransferController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZVTransferController"));
    setModal(true);
    resize(520, 220);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, grey(53));
    setPalette(p);

    titleLabel_ = label(this, 14, Qt::white, ZVTextFieldBase::AlignCenter);
    titleLabel_->setTextColor(grey(147));
    titleLabel_->setDrawsBackground(true);
    titleLabel_->setBackgroundColor(grey(83));
    fileNameLabel_ = label(this, 14, Qt::white, ZVTextFieldBase::AlignLeft);
    progrossValLabel_ = label(this, 14, Qt::white, ZVTextFieldBase::AlignRight);
    progrossValLabel_->setStringValue(QStringLiteral("0%"));
    importProgress_ = new QProgressBar(this);
    importProgress_->setRange(0, 100);
    importProgress_->setValue(0);
    importProgress_->setTextVisible(false);
    cancelButton_ = makeEditPanelButton(this, QStringLiteral("CancelBtn"), false);
    cancelButton_->setObjectName(QStringLiteral("TransferCancelButton"));
    cancelButton_->setBackgroundNormalColor(Qt::transparent);
    cancelButton_->setBorderNormalWidth(1);
    cancelButton_->setBorderNormalColor(Qt::white);
    cancelButton_->setCornerNormalRadius(3);
    cancelButton_->setHasBorder(true);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { timerTick(); });
    // An empty title selects the localized ImportFile text, so the window has a caption before a
    // caller sets one.
    setTitleString(QString());
    layoutView();
}

ZVTransferController::~ZVTransferController() {
    // A window closed by other means stops the encoder; the thread deletes what it wrote.
    if (job_) {
        // Setting the flag is enough here: the thread holds its own reference to the Job, and its
        // QPointer to this window becomes null, so the posted result is dropped.
        job_->cancelled = true;
    }
}

void ZVTransferController::setTitleString(const QString& title) {
    // The title is kept as given, even when empty; the fallback text and the two leading spaces
    // affect just what is displayed.
    titleString_ = title;
    const QString shown = title.isEmpty() ? localizedString(QStringLiteral("ImportFile")) : title;
    titleLabel_->setStringValue(QStringLiteral("  ") + shown);
    setWindowTitle(shown);
}

void ZVTransferController::setFileName(const QString& name) {
    fileName_ = name;
    fileNameLabel_->setStringValue(name);
}

void ZVTransferController::layoutView() {
    // At the initial width of 520 the name spans 35 to 415 and the percentage 425 to 485, leaving
    // a gap of 10. The max calls keep a very narrow window from giving negative widths.
    const int W = width();
    titleLabel_->setGeometry(0, 0, W, 35);
    progrossValLabel_->setGeometry(W - 35 - 60, 70, 60, 35);
    fileNameLabel_->setGeometry(35, 70, std::max(0, W - 35 - 60 - 10 - 35), 35);
    importProgress_->setGeometry(35, 125, std::max(0, W - 70), 20);
    cancelButton_->setGeometry((W - 90) / 2, 165, 90, 35);
}

void ZVTransferController::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutView();
}

void ZVTransferController::setProgress(double p) {
    progressValue_ = p;
    progrossValLabel_->setStringValue(QString::asprintf("%.1f%%", p));
    // The bar truncates while the label keeps one decimal: 99.9 shows as 99 on the bar.
    importProgress_->setValue(int(p));
}

void ZVTransferController::start() {
    // A second call, or one after the end, does nothing.
    if (job_ || ended_) {
        return;
    }
    job_ = std::make_shared<Job>();
    const std::shared_ptr<Job> job = job_;
    // Source and target are copied now, so the thread never reads the window's members.
    const QString source = media_ ? media_->filePath() : QString();
    const QString target = runRewardVideoPath_;
    QPointer<ZVTransferController> self(this);
    zv::Dispatch::global([job, source, target, self] {
        // Success is the encoder's own verdict and a written file, never a progress figure.
        const bool ok =
            !source.isEmpty() && !target.isEmpty() &&
            ZVProjectManager::reverseMaterialFile(
                source, target, [job] { return job->cancelled.load(); }, [job](RDVE_REVERSE r) { job->handle = r; }) &&
            QFileInfo(target).size() > 0;
        job->handle = nullptr;
        zv::Dispatch::main([job, ok, self] {
            // Runs on the main thread. After a cancel job_ is empty and no longer matches, so a
            // late result is ignored.
            if (self && self->job_ == job) {
                self->finished(ok);
            }
        });
    });
    timer_->start();
    timerTick();
}

void ZVTransferController::timerTick() {
    // The figure is for the eye only; the end comes from the encoding thread.
    if (RDVE_REVERSE h = job_ ? job_->handle.load() : nullptr) {
        const double p = rdVEMediaReverseGetProgress(h);
        // A negative figure is skipped. The cap at 99.9 leaves 100% to finished(), once the file
        // is confirmed.
        if (p >= 0) {
            setProgress(std::min(p, 99.9));
        }
    }
}

void ZVTransferController::finished(bool ok) {
    if (ended_) {
        return;
    }
    // Set before the callbacks and reject(), so closing the window from here does not start a
    // cancel.
    ended_ = true;
    timer_->stop();
    job_.reset();
    if (ok) {
        // Recorded before the success block runs and before accept() ends exec(), as runModal()
        // returns this flag.
        succeeded_ = true;
        setProgress(100);
        if (media_) {
            media_->setReversePath(runRewardVideoPath_);
            media_->setIsReverse(true);
        }
        if (successBlock_) {
            successBlock_(runRewardVideoPath_);
        }
        accept();
        return;
    }
    if (media_) {
        media_->setIsReverse(false);
    }
    failureText_ = localizedString(QStringLiteral("ReverseFailed")) + QStringLiteral("\n") +
                   QDir::toNativeSeparators(media_ ? media_->filePath() : QString());
    if (cancelBlock_) {
        cancelBlock_();
    }
    // The warning must not hold the caller: it stays up on its own after this window has gone.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), failureText_, QMessageBox::Ok, parentWidget());
    box->setObjectName(QStringLiteral("ReverseFailedWarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    reject();
}

void ZVTransferController::cancelAction() {
    if (ended_) {
        return;
    }
    ended_ = true;
    timer_->stop();
    if (job_) {
        // The encoding thread stops the encoder and deletes its partial file.
        job_->cancelled = true;
        // Dropping the Job here makes the comparison in start()'s posted result fail; the thread's
        // own reference keeps it alive.
        job_.reset();
    }
    if (media_) {
        media_->setIsReverse(false);
    }
    if (cancelBlock_) {
        cancelBlock_();
    }
    // Re-enters reject() below with ended_ already set, so this second pass closes the dialog.
    reject();
}

void ZVTransferController::reject() {
    if (!ended_) {
        cancelAction();
        return;
    }
    QDialog::reject();
}

void ZVTransferController::closeEvent(QCloseEvent* event) {
    // Cancel first, so the medium is unmarked and the cancel block has run before the dialog
    // handles the close.
    if (!ended_) {
        cancelAction();
    }
    QDialog::closeEvent(event);
}

bool ZVTransferController::runModal() {
    start();
    // A window that was cancelled beforehand must not enter exec(), as no job would be left to end
    // it.
    if (!ended_) {
        exec();
    }
    return succeeded_;
}
