/*
 * Builds the dark panel that shows a project being rebuilt, and the modal window around it.
 * loadKJDData runs the rebuild on a background queue, and each fraction it reports is posted to
 * the main queue, where showProgress updates the percent text and the bar. When the rebuild
 * returns, finish ends the modal loop, tells the delegate and closes the window. A cancel takes
 * the same three steps with the rejected result, after raising a flag on the manager.
 */
#include "kit/ZVOpenProgressWindowController.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QCloseEvent>
#include <QProgressBar>

namespace {
constexpr int kWidth = 440;
constexpr int kHeight = 200;
constexpr int kBarScale = 100; // bar steps per percent
} // namespace

ZVLabel* ZVProjectProgressLook::setUpPanel(QWidget* panel, const QSize& size) {
    panel->resize(size);
    // A child widget paints its palette's Window colour only while auto fill is on.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(53, 53, 53));
    panel->setPalette(pal);
    ZVLabel* title = makeLabel(panel, ZVTextFieldBase::AlignCenter);
    title->setLayerBackgroundColor(QColor(83, 83, 83));
    title->setGeometry(0, 0, size.width(), 35);
    return title;
}

ZVLabel* ZVProjectProgressLook::makeLabel(QWidget* parent, int alignment) {
    auto* label = new ZVLabel(parent);
    label->setBordered(false);
    label->setEditable(false);
    label->setSelectable(false);
    label->setDrawsBackground(false);
    label->setFont(ZVTextMeasure::systemFont(14));
    label->setAlignment(ZVTextFieldBase::TextAlignment(alignment));
    label->setTextColor(Qt::white);
    label->setMaximumNumberOfLines(1);
    return label;
}

QProgressBar* ZVProjectProgressLook::makeBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100 * kBarScale);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background-color: rgb(33,33,33); border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background-color: rgb(38,135,255); border-radius: 3px; }"));
    return bar;
}

void ZVProjectProgressLook::setBarPercent(QProgressBar* bar, double percent) {
    // The clamp comes first because QProgressBar ignores a value outside its range instead of
    // stopping at the end. 41.267 percent becomes 4127 steps.
    bar->setValue(int(std::lround(std::clamp(percent, 0.0, 100.0) * kBarScale)));
}

double ZVProjectProgressLook::barPercent(const QProgressBar* bar) {
    // Reads back the rounded steps, so 41.267 set above returns as 41.27.
    return double(bar->value()) / kBarScale;
}

ZVButton* ZVProjectProgressLook::makeButton(QWidget* parent, bool rounded) {
    auto* button = new ZVButton(parent);
    button->setFont(ZVTextMeasure::systemFont(14));
    button->setButtonState(0);
    button->setNormalColor(Qt::white);
    button->setHoverColor(Qt::white);
    button->setHighlightColor(Qt::white);
    button->setBackgroundNormalColor(Qt::transparent);
    button->setBackgroundHoverColor(QColor(41, 126, 255));
    button->setBackgroundHighlightColor(QColor(27, 112, 255));
    if (rounded) {
        button->setCornerNormalRadius(3);
        button->setCornerHoverRadius(3);
        button->setCornerHighlightRadius(3);
    }
    button->setBorderNormalWidth(1);
    button->setBorderNormalColor(QColor(27, 112, 255));
    button->setBorderHoverWidth(0);
    button->setBorderHighlightWidth(0);
    button->setHasBorder(true); // also applies the normal look set above
    return button;
}

ZVOpenProgressViewController::ZVOpenProgressViewController(QWidget* parent) : QWidget(parent) {
    titleLabel_ = ZVProjectProgressLook::setUpPanel(this, QSize(kWidth, kHeight));
    const int w = kWidth;

    messageLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignLeft);
    messageLabel_->setGeometry(35, 65, w - 105, 35);

    percentLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignRight);
    percentLabel_->setGeometry(w - 95, 65, 60, 35);
    percentLabel_->setStringValue(QStringLiteral("0%"));

    importProgress_ = ZVProjectProgressLook::makeBar(this);
    // Leaves 35 free at both sides: the bar runs from 35 to 405 in the 440 wide panel.
    importProgress_->setGeometry(35, 90 + 14, w - 70, 7);

    cancelButton_ = ZVProjectProgressLook::makeButton(this, true);
    cancelButton_->setGeometry((w - 90) / 2, 145, 90, 35);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });

    // Must come after the labels and the button are made, since it uses them without a null check.
    // The notification below calls the same method for later changes.
    ChangeLoanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

double ZVOpenProgressViewController::barValue() const {
    return ZVProjectProgressLook::barPercent(importProgress_);
}

void ZVOpenProgressViewController::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("LoadProject")));
    messageLabel_->setStringValue(localizedString(QStringLiteral("Projectloading")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
}

void ZVOpenProgressViewController::showProgress(double fraction) {
    // The percent is kept and printed as it comes; only the bar clamps it. A fraction of 0.426
    // gives 42.6, the text 43% and 4260 bar steps.
    progrossVal_ = fraction * 100;
    percentLabel_->setStringValue(QString::asprintf("%.f%%", progrossVal_));
    ZVProjectProgressLook::setBarPercent(importProgress_, progrossVal_);
}

void ZVOpenProgressViewController::loadKJDData() {
    // Chosen before the work is queued, so a later setProjectManager does not affect a rebuild
    // already started. The pointer is not owned: the manager must outlive the background work.
    ZVProjectManager* manager = manager_ ? manager_ : &ZVProjectManager::sharedManager();
    // Turns null when the panel is destroyed. The background code only copies it; the test and the
    // use both happen in the blocks sent to the main queue.
    QPointer<ZVOpenProgressViewController> self(this);
    zv::Dispatch::global([manager, self] {
        manager->initProjectData([self](double fraction) {
            zv::Dispatch::main([self, fraction] {
                if (self) {
                    self->showProgress(fraction);
                }
            });
        });
        // Queued once initProjectData has returned, whether or not a cancel was asked for, so
        // finish can also run after cancelButtonClicked.
        zv::Dispatch::main([self] {
            if (self) {
                self->finish();
            }
        });
    });
}

void ZVOpenProgressViewController::finish() {
    ZVModal::stopModal(this, QDialog::Accepted);
    // The delegate must not delete the panel inside this call, because closeCustomWindow still
    // uses it afterwards.
    if (delegate_) {
        delegate_->openProgressCompleted(this);
    }
    closeCustomWindow();
}

void ZVOpenProgressViewController::cancelButtonClicked() {
    ZVProjectManager* manager = manager_ ? manager_ : &ZVProjectManager::sharedManager();
    // Only raises the flag and goes on; nothing here waits for the background work to stop.
    manager->setIsCancelOpen(true);
    ZVModal::stopModal(this, QDialog::Rejected);
    if (delegate_) {
        delegate_->openProgressCanceled(this);
    }
    closeCustomWindow();
}

void ZVOpenProgressViewController::closeCustomWindow() {
    QWidget* w = window();
    // Without a parent window, window() is the panel itself and nothing is closed. The visibility
    // test makes a second call, as when finish follows a cancel, do nothing once the window is
    // hidden.
    if (w && w != this && w->isVisible()) {
        w->close();
    }
}

// ---- Window ----

ZVOpenProgressWindowController::ZVOpenProgressWindowController(QWidget* parent)
    : ZVProgressSheet(QSize(kWidth, kHeight), parent) {}

void ZVOpenProgressWindowController::closeEvent(QCloseEvent* event) {
    // Like the other windows' close controls: the modal loop ends, the rebuild goes on.
    ZVModalDialog::closeEvent(event);
    // When the base handler has left the window showing, done hides it and sets the rejected
    // result.
    if (isVisible()) {
        done(QDialog::Rejected);
    }
}
