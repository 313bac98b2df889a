/*
 * Runs a modal window that shows the progress of a background task. startTaskAndRunModal() hands
 * the task to a global queue and then enters the modal loop. The task reports through the window's
 * setProgress(), which stores the number and forwards it to the panel on the main queue. The panel
 * updates its text and bar and, at 100, stops the modal loop the caller is waiting in. Titles take
 * no such detour: setTitleString() writes the label directly and so belongs on the main thread.
 */
#include "kit/ZVProgressWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ZVProgressViewController::ZVProgressViewController(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(53, 53, 53));
    setPalette(pal);

    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgb(83,83,83); }"));
    titleLabel_->setFixedHeight(35);
    titleLabel_->setText(localizedString(QStringLiteral("LoadProject")));

    percentLabel_ = new QLabel(this);
    percentLabel_->setAlignment(Qt::AlignCenter);
    percentLabel_->setFont(ZVTextMeasure::systemFont(13));
    percentLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgb(204,204,204); }"));

    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    progressBar_->setStyleSheet(
        QStringLiteral("QProgressBar { background-color: rgb(33,33,33); border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background-color: rgb(38,135,255); border-radius: 3px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(0);
    layout->addWidget(titleLabel_);
    layout->addStretch(1);
    layout->addWidget(percentLabel_);
    layout->addSpacing(10);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(30, 0, 30, 0);
    barRow->addWidget(progressBar_);
    layout->addLayout(barRow);
    layout->addStretch(1);

    // Gives the label its first text, "0%". The value is below 100, so no attempt is made to stop
    // a modal loop that has not started yet.
    setProgress(0);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

void ZVProgressViewController::ChangeLoanguage() {
    // A title given through setTitleString() survives a language change; only the default one is
    // looked up again.
    if (!titleSet_) {
        titleLabel_->setText(localizedString(QStringLiteral("LoadProject")));
    }
    updateGeometry();
    update();
}

void ZVProgressViewController::setTitleString(const QString& title) {
    titleString_ = title;
    titleSet_ = true;
    titleLabel_->setText(title);
}

QString ZVProgressViewController::percentText() const {
    // Rounds to a whole number, whereas the bar truncates: 42.6 reads "43%" with the bar at 42.
    return QString::asprintf("%.f%%", progress_);
}

void ZVProgressViewController::setProgress(double value) {
    progress_ = value;
    percentLabel_->setText(percentText());
    // The bar is clamped to its range (130 fills it, -5 empties it); the label shows the value as
    // given.
    progressBar_->setValue(static_cast<int>(qBound(0.0, value, 100.0)));
    // The unrounded value decides, so 99.7 reads "100%" but keeps the window open.
    if (value >= 100) {
        closeCustomWindow();
    }
}

void ZVProgressViewController::closeCustomWindow() {
    ZVModal::stopModal(this, QDialog::Accepted);
}

// Window controller

ZVProgressWindowController::ZVProgressWindowController(QWidget* parent) : ZVModalDialog(parent) {
    setWindowTitle(QStringLiteral(" "));
    resize(400, 150);
    viewController_ = new ZVProgressViewController(this);
    viewGuard_ = viewController_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewController_);
    // A progress window has no OK or Cancel of its own: only the title bar or 100 % ends it.
    setReturnAction([] {});
    setEscapeAction([] {});
}

void ZVProgressWindowController::setTitleString(const QString& title) {
    titleString_ = title;
    viewController_->setTitleString(title);
}

void ZVProgressWindowController::setProgress(double value) {
    progress_ = value;
    // The closure takes its own guarded pointer because the panel may be gone by the time the main
    // queue runs it; the update is then dropped.
    QPointer<ZVProgressViewController> vc = viewGuard_;
    zv::Dispatch::main([vc, value] {
        if (vc) {
            vc->setProgress(value);
        }
    });
}

void ZVProgressWindowController::startTask() {
    if (!delegate_) {
        return;
    }
    // Copied so that the queued call keeps the delegate set at the start, even if setMDelegate()
    // changes it meanwhile.
    ZVProgressControllerDelegate* delegate = delegate_;
    zv::Dispatch::global([delegate, this] { delegate->progressControllerStartTask(this); });
}

int ZVProgressWindowController::startTaskAndRunModal() {
    // Has to come first, since run() holds the caller until the window ends. Without a delegate no
    // task starts and the window waits to be closed.
    startTask();
    return ZVModal::run(this);
}
