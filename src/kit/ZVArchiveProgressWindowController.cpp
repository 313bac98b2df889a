/*
 * Runs the archiving of a project in the background and shows first its progress, then its
 * outcome, in one panel. loadKJDData() starts the run; the worker posts each fraction and at last
 * the result to the main thread, where showProgress() and showResult() update the widgets.
 * isArchived_ and result_ together decide which widgets show and what they say. Cancelling only
 * sets a flag on the manager, and both the Cancel button and the closing of the sheet lead to it.
 */
#include "kit/ZVArchiveProgressWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/CustomBtn.h"
#include "kit/ZVButton.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVLabel.h"
#include "kit/ZVOpenProgressWindowController.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProgressBar>
#include <QUrlQuery>

namespace {
// The panel and the sheet around it both take this size, so the fixed positions in the constructor
// fit.
constexpr int kWidth = 480;
constexpr int kHeight = 220;

CustomBtn* makeLink(QWidget* parent, const QString& title) {
    auto* link = new CustomBtn(parent);
    link->setTitle(title);
    link->setTitleColor(QColor(40, 135, 255));
    link->setBackgroundColor(Qt::transparent);
    link->setTextAlignment(0);
    link->setTextUnderLineStyle(1);
    link->setFont(ZVTextMeasure::systemFont(14));
    link->setIsHandCursor(true);
    // Links start hidden; changeSubviewStatues() shows them when the run has ended and they have a
    // target.
    link->hide();
    return link;
}
} // namespace

ZVArchiveProgressViewController::ZVArchiveProgressViewController(QWidget* parent) : QWidget(parent) {
    titleLabel_ = ZVProjectProgressLook::setUpPanel(this, QSize(kWidth, kHeight));
    const int w = kWidth;
    const int h = kHeight;

    percentLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignRight);
    percentLabel_->setGeometry(w - 95, 65, 60, 35);
    percentLabel_->setStringValue(QStringLiteral("0%"));

    archiveProgress_ = ZVProjectProgressLook::makeBar(this);
    // 35 is left free on each side: the bar is 480 - 70 = 410 wide and starts at y = 104.
    archiveProgress_->setGeometry(35, 90 + 14, w - 70, 7);

    // Shares its row with the percentage. The two don't collide, because changeSubviewStatues()
    // shows one exactly when it hides the other.
    messageLabel_ = ZVProjectProgressLook::makeLabel(this, ZVTextFieldBase::AlignLeft);
    messageLabel_->setGeometry(35, 65, w - 70, 35);
    messageLabel_->hide();

    archiveFileButton_ = makeLink(this, QStringLiteral(" "));
    archiveFileButton_->setGeometry(35, 100, w - 70, 20);
    archiveFileButton_->setAction([this](CustomBtn*) { openFolderButtonAction(); });

    serviceButton_ = makeLink(this, QString());
    serviceButton_->setGeometry(35, 135, w - 70, 20);
    serviceButton_->setAction([this](CustomBtn*) { serviceButtonAction(); });

    openFolderButton_ = ZVProjectProgressLook::makeButton(this, false);
    // With the panel 480 wide this button spans x 250 to 340 and the cancel button 355 to 445,
    // which leaves a gap of 15 and the right margin of 35.
    openFolderButton_->setGeometry(w - 230, h - 55, 90, 35);
    openFolderButton_->setObjectName(QStringLiteral("archiveOpenFolder"));
    openFolderButton_->hide();
    connect(openFolderButton_, &QAbstractButton::clicked, this, [this] { openFolderButtonAction(); });

    cancelButton_ = ZVProjectProgressLook::makeButton(this, false);
    cancelButton_->setGeometry(w - 125, h - 55, 90, 35);
    cancelButton_->setObjectName(QStringLiteral("archiveClose"));
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });

    revealAction_ = [this](const QString& path) { revealInFileViewer(path, this); };
    openUrlAction_ = [this](const QUrl& url) { ZVDesktopLink::openAddress(url.toString(), this); };

    // Sets the titles for the first time, so it has to follow the creation of the labels and
    // buttons.
    ChangeLoanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

// A manager set on the panel wins over the shared one. The run, the cancel flag and the zip path
// are all reached through here, so that they concern the same manager.
ZVProjectManager& ZVArchiveProgressViewController::manager() const {
    return manager_ ? *manager_ : ZVProjectManager::sharedManager();
}

void ZVArchiveProgressViewController::ChangeLoanguage() {
    // One button serves both states: it cancels while the run lasts and confirms once it is over.
    cancelButton_->setTitle(localizedString(isArchived_ ? QStringLiteral("OkBtn") : QStringLiteral("CancelBtn")));
    titleLabel_->setStringValue(localizedString(QStringLiteral("Project_Save.title")));
    setWindowTitle(titleLabel_->stringValue());
    openFolderButton_->setTitle(localizedString(QStringLiteral("OpenDir")));
    serviceButton_->setTitle(localizedString(QStringLiteral("ServiceButton.title")));
    // Failure is tested first, so a failed run that also lists missing files reports the failure.
    if (result_.status == ZVArchiveResult::Failed && isArchived_) {
        messageLabel_->setStringValue(localizedString(QStringLiteral("Project_Save_failed")));
    } else if (!result_.missingFiles.isEmpty()) {
        // The text gets only the number of missing files; their names are in the tooltip set by
        // showResult().
        messageLabel_->setStringValue(
            localizedString(QStringLiteral("Project_Save_missing")).arg(result_.missingFiles.size()));
    } else {
        messageLabel_->setStringValue(localizedString(QStringLiteral("Project_Save_message")));
    }
}

void ZVArchiveProgressViewController::showProgress(double fraction) {
    // A fraction of 0.456 becomes 45.6: the label rounds it to "46%", while the bar gets the
    // unrounded value.
    progrossVal_ = fraction * 100;
    percentLabel_->setStringValue(QString::asprintf("%.f%%", progrossVal_));
    ZVProjectProgressLook::setBarPercent(archiveProgress_, progrossVal_);
}

// For a finished run result_ must be set before this call, because the links and the message are
// chosen from its status.
void ZVArchiveProgressViewController::changeSubviewStatues(bool archived) {
    isArchived_ = archived;
    archiveProgress_->setHidden(archived);
    percentLabel_->setHidden(archived);
    messageLabel_->setHidden(!archived);
    // Only a written zip has a place to show; the service page needs its key from the settings.
    const bool written = archived && result_.status == ZVArchiveResult::Archived;
    archiveFileButton_->setHidden(!written);
    openFolderButton_->setHidden(!written);
    // Unlike the two ways to the zip, the service link also shows after a failed run.
    serviceButton_->setHidden(!archived || serviceAddress().isEmpty());
    // The button title and the message depend on isArchived_, so they are read again after it
    // changes.
    ChangeLoanguage();
}

void ZVArchiveProgressViewController::loadKJDData() {
    changeSubviewStatues(false);
    // Fetched here because the worker must not touch the panel, which may be gone by then. The
    // manager itself has to outlive the run.
    ZVProjectManager* manager = &this->manager();
    // Cleared before the work is queued: a cancel left from an earlier run can't stop this one,
    // and a cancel made after the start isn't wiped out.
    manager->setIsCancelArchive(false);
    // Turns null when the panel is destroyed. It is tested inside the blocks posted to the main
    // thread, so late progress or a late result is dropped.
    QPointer<ZVArchiveProgressViewController> self(this);
    // The run keeps its own lists: the panel may be gone before the run ends.
    zv::Dispatch::global([manager, self, rows = categoryArray_, cells = materialViewDic_] {
        const ZVArchiveResult result =
            manager->archiveDocToZipFile(manager->archiveZipFile(), rows, cells, [self](double fraction) {
                // Widgets may be used only on the main thread, so the worker posts each fraction
                // instead of showing it.
                zv::Dispatch::main([self, fraction] {
                    if (self) {
                        self->showProgress(fraction);
                    }
                });
            });
        zv::Dispatch::main([self, result] {
            if (self) {
                self->showResult(result);
            }
        });
    });
}

void ZVArchiveProgressViewController::showResult(const ZVArchiveResult& result) {
    result_ = result;
    // isArchived_ is still false here, so a cancelled run closes the panel with Rejected and shows
    // no outcome.
    if (result.status == ZVArchiveResult::Cancelled) {
        closeCustomWindow();
        return;
    }
    // One line, cut in the middle: a long path wrapped in the link's single line showed neither line whole.
    const QString zip = manager().archiveZipFile();
    // A link without a font of its own is measured with the size 14 system font. The path is cut
    // to 4 less than the link's width: 410 - 4 = 406.
    archiveFileButton_->setTitle(QFontMetrics(archiveFileButton_->font().value_or(ZVTextMeasure::systemFont(14)))
                                     .elidedText(zip, Qt::ElideMiddle, archiveFileButton_->width() - 4));
    // The tooltip keeps the whole path, as the title may have lost its middle.
    archiveFileButton_->setToolTip(zip);
    // Holds the error of a failed run, otherwise the missing files one per line. With none missing
    // the text is empty and no tooltip appears.
    messageLabel_->setToolTip(result.status == ZVArchiveResult::Failed ? result.error
                                                                       : result.missingFiles.join(QLatin1Char('\n')));
    changeSubviewStatues(true);
}

// Sets the flag and returns without waiting for the run. Once the run has ended the flag is left
// alone.
void ZVArchiveProgressViewController::cancelArchive() {
    if (!isArchived_) {
        manager().setIsCancelArchive(true);
    }
}

// After the end of the run cancelArchive() does nothing, so the same click just closes the panel
// with Accepted.
void ZVArchiveProgressViewController::cancelButtonClicked() {
    cancelArchive();
    closeCustomWindow();
}

void ZVArchiveProgressViewController::openFolderButtonAction() {
    if (revealAction_) {
        revealAction_(manager().archiveZipFile());
    }
}

void ZVArchiveProgressViewController::serviceButtonAction() {
    // Built again at the click, so it follows the settings of that moment; if the key has gone
    // since the link was shown, nothing opens.
    const QUrl address = serviceAddress();
    if (!address.isEmpty() && openUrlAction_) {
        openUrlAction_(address);
    }
}

void ZVArchiveProgressViewController::closeCustomWindow() {
    // Ends a modal run first. A surrounding window that is still visible after that is closed
    // below, which passes through its closeEvent().
    ZVModal::stopModal(this, isArchived_ ? QDialog::Accepted : QDialog::Rejected);
    QWidget* w = window();
    if (w && w != this && w->isVisible()) {
        w->close();
    }
}

// An empty result means there is no service page: it hides the link and turns its action into a
// no-op.
QUrl ZVArchiveProgressViewController::serviceAddress() {
    const zv::UserDefaults& defaults = zv::UserDefaults::standardUserDefaults();
    const QString key = defaults.stringForKey(QStringLiteral("CustomerServiceAppKey"));
    if (key.isEmpty()) {
        return {};
    }
    QString host = defaults.stringForKey(QStringLiteral("CustomerServiceHost"));
    // The settings may name another host; the built-in one serves when they name none.
    if (host.isEmpty()) {
        host = QStringLiteral("service.zvedit.org");
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/client"));
    // A host that QUrl rejects is treated like a missing key.
    if (!url.isValid()) {
        return {};
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("k"), key);
    query.addQueryItem(QStringLiteral("wp"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("qtype"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("gid"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("robotShuntSwitch"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

void ZVArchiveProgressViewController::revealInFileViewer(const QString& path, QWidget* parent) {
    ZVDesktopLink::revealFile(path, parent);
}

// ---- Window ----

ZVArchiveProgressWindowController::ZVArchiveProgressWindowController(QWidget* parent)
    : ZVProgressSheet(QSize(kWidth, kHeight), parent) {
    setObjectName(QStringLiteral("archiveSheet"));
}

// Also reached from closeCustomWindow(). A cancel made twice does no harm, as it sets the same
// flag to the same value.
void ZVArchiveProgressWindowController::closeEvent(QCloseEvent* event) {
    // The sheet is what keeps the timeline still while the run reads it: closing it cancels the run.
    if (content_ && !content_->isArchived()) {
        content_->cancelArchive();
    }
    ZVModalDialog::closeEvent(event);
    // If the base class leaves the sheet visible, done() hides it and sets the result: Accepted
    // after a finished run, even a failed one, and Rejected otherwise.
    if (isVisible()) {
        done(content_ && content_->isArchived() ? QDialog::Accepted : QDialog::Rejected);
    }
}
