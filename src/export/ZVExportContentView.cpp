/*
 * Builds the export settings as six hand-placed rows and keeps their texts in step with the
 * folder, duration and size they show. The output folder lives in the user defaults rather than in
 * the view: chooseDirectory writes it, and outputDirectory reads it back for getFileArray and for
 * callers. Quality presses go on to the delegate, while the advanced sheet reports back to
 * settingViewControllerDone, which computes a new size from the duration set earlier. The
 * constructor must have made the folder field and its scroll area before saveBookmark fills them.
 */
#include "export/ZVExportContentView.h"

#include "data/EMBookmark.h"
#include "data/MaterialItemModel.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVRecentlyManager.h"
#include "export/ZVExportParameterData.h"
#include "kit/ZVButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace {

// Read by storedDirectory and written by chooseDirectory; a changed key loses the folder users
// have already chosen.
const char* kLastDirectoryKey = "lastFileDirectoryPath";
const QColor kTitleGrey(153, 153, 153);
const QColor kValue(204, 204, 204);
const QColor kBox(51, 51, 51);

// Empty when no folder has been remembered, which both callers take as the sign to use the default
// folder.
QString storedDirectory() {
    return zv::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kLastDirectoryKey));
}

// The folder button's picture when the images hold none.
QPixmap folderImage() {
    // Coordinates are for a 48 x 48 picture, twice the 24 x 24 button. The tab reaches down to y
    // 18 and the body starts at y 14, so with one fill and no outline they merge into a single
    // shape.
    return ZVKitImages::namedOrDrawn(QStringLiteral("btnSmallBrowser_On"), QSize(48, 48), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xCC, 0xCC, 0xCC));
        p.drawRoundedRect(QRectF(6, 10, 16, 8), 2, 2);
        p.drawRoundedRect(QRectF(6, 14, 36, 24), 3, 3);
    });
}

} // namespace

ZVExportContentView::ZVExportContentView(QWidget* parent) : QWidget(parent) {
    // A hidden widget gets its resizeEvent when it is shown, not here, so resizeEvent does not
    // meet the child pointers while they are still null.
    resize(320, 310);
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    // The order is the row order: resizeEvent places title i at y = i * 55, and the value widgets
    // use the same offsets.
    static const char* keys[6] = {"Name",           "PreDirectoryLabel", "QualityLabel",
                                  "PreSettingLabel", "PreDurationLabel", "PreFileSizeLabel"};
    for (int i = 0; i < 6; ++i) {
        titles_[i] = ZVExportLook::makeLabel(this, 14, kTitleGrey, ZVTextFieldBase::AlignRight, QString::fromLatin1(keys[i]));
    }
    nameField_ = ZVExportLook::makeLabel(this, 14, kTitleGrey, ZVTextFieldBase::AlignLeft);
    nameField_->setEditable(true);
    nameField_->setLayerBorder(1, kBox);
    nameField_->setStringValue(localizedString(QStringLiteral("Name")));

    directoryView_ = new QWidget(this);
    // A plain QWidget needs this attribute to paint a style sheet's box. The #directoryView
    // selector below keeps the border off the scroll area, label and button inside it.
    directoryView_->setAttribute(Qt::WA_StyledBackground);
    directoryView_->setObjectName(QStringLiteral("directoryView"));
    directoryView_->setStyleSheet(QStringLiteral("#directoryView { border: 1px solid rgb(51,51,51); }"));
    dirScrollView_ = new QScrollArea(directoryView_);
    dirScrollView_->setFrameShape(QFrame::NoFrame);
    dirScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dirScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dirScrollView_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: rgb(27,27,27); }"));
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it. The area does not resize its widget by itself, so setDirectoryFieldText sets the width.
    directoryField_ = ZVExportLook::makeLabel(nullptr, 14, kTitleGrey, ZVTextFieldBase::AlignLeft);
    directoryField_->setSelectable(true);
    dirScrollView_->setWidget(directoryField_);
    directoryFileButton_ = new ZVButton(directoryView_);
    // Every state gets the same picture, and below the same transparent background, so hovering or
    // pressing does not change the button's look.
    for (auto set : {&ZVButton::setNormalImage, &ZVButton::setHoverImage, &ZVButton::setHighlightImage,
                     &ZVButton::setSelectedImage}) {
        (directoryFileButton_->*set)(folderImage());
    }
    for (auto set : {&ZVButton::setBackgroundNormalColor, &ZVButton::setBackgroundHoverColor,
                     &ZVButton::setBackgroundHighlightColor, &ZVButton::setBackgroundSelectedColor}) {
        (directoryFileButton_->*set)(Qt::transparent);
    }
    directoryFileButton_->setCanSelected(true);
    connect(directoryFileButton_, &QAbstractButton::clicked, this, [this] { directoryFileButtonAction(); });

    qualityView_ = new ZVExportQualityView(this);
    qualityView_->setAutoFillBackground(false);
    qualityView_->setMDelegate(this);
    videoSizeLabel_ = ZVExportLook::makeLabel(this, 14, kValue, ZVTextFieldBase::AlignLeft);
    videoSizeLabel_->setStringValue(QStringLiteral("1280 X 720"));
    advancedButton_ = ZVModal::makeButton(this, QString(), ZVModal::ButtonLook{kValue, QColor(68, 68, 68),
                                                                               QColor(15, 127, 255),
                                                                               QColor(0, 114, 255), {}, 2});
    advancedButton_->setTitleKey(QStringLiteral("AdvancedButton"));
    connect(advancedButton_, &QAbstractButton::clicked, this, [this] { advancedButtonAction(); });
    durationLabel_ = ZVExportLook::makeLabel(this, 14, kValue, ZVTextFieldBase::AlignLeft);
    fileSizeLabel_ = ZVExportLook::makeLabel(this, 14, kValue, ZVTextFieldBase::AlignLeft);
    fileSizeLabel_->setStringValue(fileSizeText(12524)); // 12.23 MB until the dialog hands a size
    // Comes after the widgets because it writes into directoryField_ and measures dirScrollView_.
    saveBookmark();
}

void ZVExportContentView::resizeEvent(QResizeEvent*) {
    const int w = width();
    for (int i = 0; i < 6; ++i) {
        titles_[i]->setGeometry(0, i * 55, 115, 35);
    }
    nameField_->setGeometry(135, 0, w - 155, 35);
    directoryView_->setGeometry(135, 55, w - 155, 35);
    dirScrollView_->setGeometry(1, 7, directoryView_->width() - 34, 20);
    directoryFileButton_->setGeometry(directoryView_->width() - 29, directoryView_->height() / 2 - 12, 24, 24);
    // Sets the same text again because the field's minimum width follows the viewport, which has
    // just changed.
    setDirectoryFieldText(directoryField_->stringValue());
    qualityView_->setGeometry(135, 110, w - 155, 35);
    videoSizeLabel_->setGeometry(135, 165, w - 275, 35);
    advancedButton_->setGeometry(w - 120, 165, 100, 35);
    durationLabel_->setGeometry(135, 220, w - 155, 35);
    fileSizeLabel_->setGeometry(135, 275, w - 155, 35);
}

// Builds the path without creating the folder; callers do that.
QString ZVExportContentView::defaultDirectory() {
    return zv::Paths::moviesDirectory() + QLatin1Char('/') + ZVRecentlyManager::bundleName();
}

// Shows the starting folder. A remembered folder is bookmarked again each time a view is made; the
// default one is not.
void ZVExportContentView::saveBookmark() {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString stored = storedDirectory();
    if (!stored.isEmpty()) {
        EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(stored);
        setDirectoryFieldText(files.createDirectoryAtPath(stored) ? stored : defaultDirectory());
        return;
    }
    const QString own = defaultDirectory();
    setDirectoryFieldText(files.createDirectoryAtPath(own) ? own : zv::Paths::moviesDirectory());
}

// Reads the user defaults, not the text field, so a new folder counts once it is stored there.
// Despite being const it may create the default folder on disk.
QString ZVExportContentView::outputDirectory() const {
    const QString stored = storedDirectory();
    if (!stored.isEmpty()) {
        return stored;
    }
    const QString own = defaultDirectory();
    ZVFileManager::sharedManager().createDirectoryAtPath(own);
    return own;
}

QStringList ZVExportContentView::mediaFileNames(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // The part after the last dot counts as the extension, in any letter case. "README" has
        // one part and "a.b" a one-letter ending, so both are skipped.
        const QStringList parts = entry.fileName().split(QLatin1Char('.'));
        if (parts.size() < 2 || parts.last().size() < 2) {
            continue;
        }
        if (MediaExtensions.contains(parts.last(), Qt::CaseInsensitive)) {
            names.append(entry.fileName());
        }
    }
    return names;
}

void ZVExportContentView::getFileArray() {
    // Listing only reads names: a bookmark per media file on every listing would fill the
    // user defaults with files the editor never opens.
    fileArray_ = mediaFileNames(outputDirectory());
}

// Changes the display, not the remembered folder. The field is as wide as its text plus 5, but at
// least as wide as the viewport: with a viewport of 131, a text 90.2 wide gives max(96, 131) =
// 131, and one 200 wide gives 205, which the area can scroll.
void ZVExportContentView::setDirectoryFieldText(const QString& path) {
    const QSizeF size = ZVTextMeasure::singleLineSize(path, 14, 14);
    const int minimum = dirScrollView_->viewport()->width();
    directoryField_->setGeometry(2, 0, std::max(int(std::ceil(size.width())) + 5, minimum), 20);
    directoryField_->setStringValue(path);
}

void ZVExportContentView::directoryFileButtonAction() {
    const QString path = QFileDialog::getExistingDirectory(this, QString(), directoryField_->stringValue(),
                                                           QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty path and leaves the folder, list and field as they were.
    if (!path.isEmpty()) {
        chooseDirectory(path);
    }
}

// The order matters: the path is stored before getFileArray, which lists whatever folder the user
// defaults name, and the block runs last so that it finds the new fileArray_.
void ZVExportContentView::chooseDirectory(const QString& path) {
    EMBookmark::defaultShareBookmark().saveOpenFileToBookmarkWithFilePath(path);
    zv::UserDefaults::standardUserDefaults().setString(path, QString::fromLatin1(kLastDirectoryKey));
    setDirectoryFieldText(path);
    getFileArray();
    if (directoryClickBlock_) {
        directoryClickBlock_();
    }
}

// Leaves the size label alone; duration_ is used for an estimate when the advanced sheet is done,
// so it has to be set before then.
void ZVExportContentView::setDuration(double seconds) {
    duration_ = seconds;
    durationLabel_->setStringValue(formatTime(qint64(seconds * 1000000)));
}

QString ZVExportContentView::formatTime(qint64 microseconds) {
    const double x = microseconds / 1000000.0;
    const qint64 whole = qint64(x);
    // A hair above the hundredth, so 0.29 s shows .29 and not .28 from its binary form.
    const int hundredths = int(std::floor((x - std::floor(x)) * 100 + 1e-6)) % 100;
    // For example, 3725290000 µs gives x = 3725.29 and whole = 3725, hence 1 hour, 62 % 60 = 2
    // minutes, 5 seconds and 29 hundredths: "01:02:05.29".
    return QString::asprintf("%02lld:%02lld:%02lld.%02d", whole / 3600, qint64(x / 60) % 60, whole % 60, hundredths);
}

// Each limit belongs to the smaller unit: 1024 gives "1024 KB" and 1025 gives "1.00 MB". The
// localized text must hold a %1 for the size to appear.
QString ZVExportContentView::fileSizeText(qint64 s) {
    QString size;
    if (s <= 1024) {
        size = QString::asprintf("%lld KB", static_cast<long long>(s));
    } else if (s <= 1048576) {
        size = QString::asprintf("%.2f MB", s / 1024.0);
    } else {
        size = QString::asprintf("%.2f GB", s / 1024.0 / 1024.0);
    }
    // The string table brackets the word as its language writes it (full-width in Chinese only).
    return localizedString(QStringLiteral("EstimatedSize")).arg(size);
}

qint64 ZVExportContentView::estimateFileSize(double seconds, const ZVExportModel& model, bool withAudio) {
    const qint64 rate = qint64(ZVExportLook::leadingInt(model.b())) + (withAudio ? ZVExportLook::leadingInt(model.ab()) : 0);
    // Rates are in kilobits per second, and 0.125 turns kilobits into kilobytes. For example, 60 s
    // at 4000 + 128 gives 60 * 4128 * 0.125 = 30960 KB, shown as 30.23 MB; fractions are cut off.
    return qint64(seconds * double(rate) * 0.125);
}

void ZVExportContentView::setFileSize(qint64 kilobytes) {
    // Kept so that ChangeLoanguage can write the text again.
    fileSize_ = kilobytes;
    fileSizeLabel_->setStringValue(fileSizeText(kilobytes));
}

void ZVExportContentView::qualityViewSelectedIndex(ZVExportQualityView*, qint64 index) {
    if (delegate_) {
        delegate_->exportContentSelectedIndex(this, index);
    }
}

// The caller owns the returned controller. The sheet starts from the quality now selected in the
// row.
ZVSettingWindowController* ZVExportContentView::makeSettingSheet() {
    auto* sheet = new ZVSettingViewController(qualityView_->selectedIndex(), hasVideo_, hasAudio_);
    sheet->setMDelegate(this);
    return new ZVSettingWindowController(sheet, window());
}

void ZVExportContentView::advancedButtonAction() {
    // Keeps the controller alive until run returns, then deletes it.
    std::unique_ptr<ZVSettingWindowController> window(makeSettingSheet());
    ZVModal::run(window.get());
}

void ZVExportContentView::settingViewControllerDone(ZVSettingViewController*, ZVExportModel& m, qint64 qualityIndex) {
    videoSizeLabel_->setStringValue(QStringLiteral("%1 x %2").arg(m.width()).arg(m.height()));
    // Audio counts when both flags are set: the export has an audio track and the material has
    // sound.
    setFileSize(estimateFileSize(duration_, m, hasAudio_ && isContainsAudio_));
    // Brings the row in line with the sheet's choice, which is also where the next sheet starts.
    qualityView_->setSelectedIndex(qualityIndex);
}

void ZVExportContentView::ChangeLoanguage() {
    // The size text takes its wording from the string table when it is set, so a language change
    // needs it set again.
    setFileSize(fileSize_);
    update();
}
