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
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 440;
constexpr int kHeight = 200;
constexpr int kBarScale = 100; // bar steps per percent

ZVLabel* makeLabel(QWidget* parent, ZVTextFieldBase::TextAlignment alignment) {
    auto* label = new ZVLabel(parent);
    label->setBordered(false);
    label->setEditable(false);
    label->setSelectable(false);
    label->setDrawsBackground(false);
    label->setFont(ZVTextMeasure::systemFont(14));
    label->setAlignment(alignment);
    label->setTextColor(Qt::white);
    label->setMaximumNumberOfLines(1);
    return label;
}
} // namespace

ZVOpenProgressViewController::ZVOpenProgressViewController(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(53, 53, 53));
    setPalette(pal);
    const int w = kWidth;

    titleLabel_ = makeLabel(this, ZVTextFieldBase::AlignCenter);
    titleLabel_->setLayerBackgroundColor(QColor(83, 83, 83));
    titleLabel_->setGeometry(0, 0, w, 35);

    messageLabel_ = makeLabel(this, ZVTextFieldBase::AlignLeft);
    messageLabel_->setGeometry(35, 65, w - 105, 35);

    percentLabel_ = makeLabel(this, ZVTextFieldBase::AlignRight);
    percentLabel_->setGeometry(w - 95, 65, 60, 35);
    percentLabel_->setStringValue(QStringLiteral("0%"));

    importProgress_ = new QProgressBar(this);
    importProgress_->setRange(0, 100 * kBarScale);
    importProgress_->setValue(0);
    importProgress_->setTextVisible(false);
    importProgress_->setGeometry(35, 90 + 14, w - 70, 7);
    importProgress_->setStyleSheet(
        QStringLiteral("QProgressBar { background-color: rgb(33,33,33); border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background-color: rgb(38,135,255); border-radius: 3px; }"));

    cancelButton_ = new ZVButton(this);
    cancelButton_->setGeometry((w - 90) / 2, 145, 90, 35);
    cancelButton_->setFont(ZVTextMeasure::systemFont(14));
    cancelButton_->setButtonState(0);
    cancelButton_->setNormalColor(Qt::white);
    cancelButton_->setHoverColor(Qt::white);
    cancelButton_->setHighlightColor(Qt::white);
    cancelButton_->setBackgroundNormalColor(Qt::transparent);
    cancelButton_->setBackgroundHoverColor(QColor(41, 126, 255));
    cancelButton_->setBackgroundHighlightColor(QColor(27, 112, 255));
    cancelButton_->setCornerNormalRadius(3);
    cancelButton_->setCornerHoverRadius(3);
    cancelButton_->setCornerHighlightRadius(3);
    cancelButton_->setBorderNormalWidth(1);
    cancelButton_->setBorderNormalColor(QColor(27, 112, 255));
    cancelButton_->setBorderHoverWidth(0);
    cancelButton_->setBorderHighlightWidth(0);
    cancelButton_->setHasBorder(true); // also applies the normal look set above
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });

    ChangeLoanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

double ZVOpenProgressViewController::barValue() const {
    return double(importProgress_->value()) / kBarScale;
}

void ZVOpenProgressViewController::ChangeLoanguage() {
    titleLabel_->setStringValue(localizedString(QStringLiteral("LoadProject")));
    messageLabel_->setStringValue(localizedString(QStringLiteral("Projectloading")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
}

void ZVOpenProgressViewController::showProgress(double fraction) {
    progrossVal_ = fraction * 100;
    percentLabel_->setStringValue(QString::asprintf("%.f%%", progrossVal_));
    importProgress_->setValue(int(std::lround(std::clamp(progrossVal_, 0.0, 100.0) * kBarScale)));
}

void ZVOpenProgressViewController::loadKJDData() {
    ZVProjectManager* manager = manager_ ? manager_ : &ZVProjectManager::sharedManager();
    QPointer<ZVOpenProgressViewController> self(this);
    zv::Dispatch::global([manager, self] {
        manager->initProjectData([self](double fraction) {
            zv::Dispatch::main([self, fraction] {
                if (self) {
                    self->showProgress(fraction);
                }
            });
        });
        zv::Dispatch::main([self] {
            if (self) {
                self->finish();
            }
        });
    });
}

void ZVOpenProgressViewController::finish() {
    ZVModal::stopModal(this, QDialog::Accepted);
    if (delegate_) {
        delegate_->openProgressCompleted(this);
    }
    closeCustomWindow();
}

void ZVOpenProgressViewController::cancelButtonClicked() {
    ZVProjectManager* manager = manager_ ? manager_ : &ZVProjectManager::sharedManager();
    manager->setIsCancelOpen(true);
    ZVModal::stopModal(this, QDialog::Rejected);
    if (delegate_) {
        delegate_->openProgressCanceled(this);
    }
    closeCustomWindow();
}

void ZVOpenProgressViewController::closeCustomWindow() {
    QWidget* w = window();
    if (w && w != this && w->isVisible()) {
        w->close();
    }
}

// ---- Window ----

ZVOpenProgressWindowController::ZVOpenProgressWindowController(QWidget* parent) : ZVModalDialog(parent) {
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(kWidth, kHeight);
    // Only the panel ends the dialog: Return does nothing, Escape is the cancel button.
    setReturnAction([] {});
    setEscapeAction([this] {
        if (content_) {
            content_->cancelButtonClicked();
        }
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void ZVOpenProgressWindowController::setContentViewController(ZVOpenProgressViewController* content) {
    if (content_ == content) {
        return;
    }
    delete layout();
    content_ = content;
    content_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

int ZVOpenProgressWindowController::runModal() {
    if (!content_) {
        setContentViewController(new ZVOpenProgressViewController(this));
    }
    content_->loadKJDData();
    return ZVModal::run(this);
}

void ZVOpenProgressWindowController::closeEvent(QCloseEvent* event) {
    // Like the other windows' close controls: the modal loop ends, the rebuild goes on.
    ZVModalDialog::closeEvent(event);
    if (isVisible()) {
        done(QDialog::Rejected);
    }
}

void ZVOpenProgressWindowController::mousePressEvent(QMouseEvent* event) {
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    ZVModalDialog::mousePressEvent(event);
}

void ZVOpenProgressWindowController::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    ZVModalDialog::mouseMoveEvent(event);
}
