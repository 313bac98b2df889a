/*
 * Shows the folder a project is saved in and lets the user pick another one or open it in the file
 * browser. A pick runs through the stored folder panel, then setPath, which updates path_ and the
 * label together, then the caller's block. The panel and the reveal step get defaults in the
 * constructor and can be replaced through setters. ChangeLoanguage writes the translated texts and
 * ends in layoutCustomView, because the width of the caption depends on the language. The dialog
 * class wraps this view at a fixed size and runs it modally.
 */
#include "shell/ZVSavePathWindowController.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVDesktopLink.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QFileDialog>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kDialogWidth = 640, kDialogHeight = 230;
constexpr int kPathWidth = 305, kPathHeight = 35, kOpenWidth = 100, kOpenHeight = 36, kStackSpacing = 20;

// Builds a borderless, single-line label without a background as a child of the given parent,
// which owns it. The size passed for the save path caption must stay equal to the 14 that
// layoutCustomView measures with.
ZVLabel* makeText(QWidget* parent, const QColor& color, double fontSize) {
    auto* label = new ZVLabel(parent);
    label->setTextColor(color);
    label->setFont(ZVTextMeasure::systemFont(fontSize));
    label->setDrawsBackground(false);
    label->setBordered(false);
    label->setMaximumNumberOfLines(1);
    return label;
}
} // namespace

ZVSavePathViewController::ZVSavePathViewController(QWidget* parent) : QWidget(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(0x53, 0x53, 0x53));
    titleLabel_ = makeText(this, Qt::white, 14);
    titleLabel_->setAlignment(ZVTextFieldBase::AlignCenter);
    sheetView_ = new QWidget(this);
    ZVViewFrame::setBackgroundColor(sheetView_, QColor(0x1B, 0x1B, 0x1B));
    savePathTitleLabel_ = makeText(sheetView_, QColor(0xCC, 0xCC, 0xCC), 14);
    pathView_ = new QWidget(sheetView_);
    pathView_->setObjectName(QStringLiteral("pathView"));
    pathView_->setAttribute(Qt::WA_StyledBackground);
    // The #pathView selector keeps the border on this widget; a bare rule would also reach the
    // label and the button inside it.
    pathView_->setStyleSheet(QStringLiteral("#pathView { border: 1px solid #333333; }"));
    pathLabel_ = makeText(pathView_, QColor(0xCC, 0xCC, 0xCC), 12);
    pathLabel_->setSelectable(true);
    folderButton_ = new ZVButton(pathView_);
    folderButton_->setObjectName(QStringLiteral("folderButton"));
    const QPixmap browse = ZVKitImages::named(QStringLiteral("btnSmallBrowser_On"));
    folderButton_->setNormalImage(browse);
    folderButton_->setHoverImage(browse);
    folderButton_->setHighlightImage(browse);
    folderButton_->setSelectedImage(browse);
    folderButton_->setBackgroundNormalColor(Qt::transparent);
    folderButton_->setBackgroundHoverColor(Qt::transparent);
    folderButton_->setBackgroundHighlightColor(Qt::transparent);
    folderButton_->setBackgroundSelectedColor(Qt::transparent);
    // The style setters only store: applying the look now shows the picture on a clear ground (the
    // button's own light default otherwise stays until the pointer first passes over it).
    folderButton_->setHasBorder(false);
    connect(folderButton_, &QAbstractButton::clicked, this, [this] { folderButtonAction(); });
    openButton_ = ZVModal::makeButton(sheetView_, localizedString(QStringLiteral("OpenDir")), ZVModal::kCancelButtonLook);
    connect(openButton_, &QAbstractButton::clicked, this, [this] { openButtonAction(); });
    describeLabel_ = makeText(sheetView_, QColor(0x55, 0x55, 0x55), 14);

    // The default picker runs a modal folder dialog and turns both a cancel and an empty selection
    // into an empty string, which folderButtonAction reads as no choice.
    folderPanel_ = [](QWidget* parent, const QString& start) {
        QFileDialog panel(parent, localizedString(QStringLiteral("OpenPanelSelectPath")), start);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setLabelText(QFileDialog::Accept, localizedString(QStringLiteral("Choose")));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return QString();
        }
        return panel.selectedFiles().constFirst();
    };
    revealAction_ = [this](const QString& path) { ZVDesktopLink::showFolder(path, this); };
    // Must come after the widgets are made: it writes through their pointers and then lays them
    // out.
    ChangeLoanguage();
}

// Changes what is shown without calling the block, so the starting path given by the dialog is not
// reported back as a choice. The tooltip holds the whole path for when the label cuts it.
void ZVSavePathViewController::setPath(const QString& path) {
    path_ = path;
    pathLabel_->setStringValue(path);
    pathLabel_->setToolTip(path);
}

void ZVSavePathViewController::folderButtonAction() {
    // The picker opens at the folder shown now. An unset picker counts as a cancel, and a cancel
    // leaves the path unchanged and the block uncalled.
    const QString chosen = folderPanel_ ? folderPanel_(window(), pathLabel_->stringValue()) : QString();
    if (chosen.isEmpty()) {
        return;
    }
    setPath(chosen);
    // The path is already updated here, so a block that reads path() gets the new folder.
    if (complateBlock_) {
        complateBlock_(chosen);
    }
}

void ZVSavePathViewController::openButtonAction() {
    openButton_->setButtonState(0);
    if (revealAction_) {
        revealAction_(pathLabel_->stringValue());
    }
}

void ZVSavePathViewController::layoutCustomView() {
    const int W = width(), H = height();
    titleLabel_->setGeometry((W - 100) / 2, 8, 100, 19);
    sheetView_->setGeometry(0, 34, W, H - 34);
    const int captionWidth =
        static_cast<int>(std::ceil(ZVTextMeasure::systemTextWidth(savePathTitleLabel_->stringValue(), 14))) + 6;
    // Caption, path box and open button are centred as one row. With a caption 75 wide in a view
    // 640 wide, the row takes 75 + 20 + 305 + 20 + 100 = 520 and starts at 60; the box then starts
    // at 155 and the button at 480.
    const int stackWidth = captionWidth + kStackSpacing + kPathWidth + kStackSpacing + kOpenWidth;
    const int stackX = (W - stackWidth) / 2, stackY = 45;
    savePathTitleLabel_->setGeometry(stackX, stackY + (kOpenHeight - 20) / 2, captionWidth, 20);
    pathView_->setGeometry(stackX + captionWidth + kStackSpacing, stackY + (kOpenHeight - kPathHeight) / 2, kPathWidth,
                           kPathHeight);
    openButton_->setGeometry(pathView_->geometry().right() + 1 + kStackSpacing, stackY, kOpenWidth, kOpenHeight);
    // Button and label are placed in pathView_'s coordinates. The button goes first because the
    // label's width is read from it: x = 305 - 4 - 24 = 277, which leaves the label 277 - 6 = 271.
    folderButton_->setGeometry(kPathWidth - 4 - 24, (kPathHeight - 24) / 2, 24, 24);
    // The path runs up to the folder button (its last characters are cut when it is long).
    pathLabel_->setGeometry(6, 0, folderButton_->x() - 6, kPathHeight);
    const int describeHeight = 20;
    describeLabel_->setGeometry(35, sheetView_->height() - 35 - describeHeight, W - 70, describeHeight);
}

void ZVSavePathViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCustomView();
}

void ZVSavePathViewController::ChangeLoanguage() {
    folderButton_->setToolTip(localizedString(QStringLiteral("OpenPanelSelectPath")));
    titleLabel_->setStringValue(localizedString(QStringLiteral("ProjectSaveSrc")));
    savePathTitleLabel_->setStringValue(localizedString(QStringLiteral("SaveSrc")));
    openButton_->setTitle(localizedString(QStringLiteral("OpenDir")));
    describeLabel_->setStringValue(localizedString(QStringLiteral("SaveDescribeLabel")));
    layoutCustomView();
}

ZVSavePathWindowController::ZVSavePathWindowController(const QString& path,
                                                       ZVSavePathViewController::ComplateBlock block, QWidget* parent)
    : ZVModalDialog(parent) {
    setWindowTitle(localizedString(QStringLiteral("ProjectSaveSrc")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    viewController_ = new ZVSavePathViewController(this);
    viewController_->setPath(path);
    viewController_->setComplateBlock(std::move(block));
    layout->addWidget(viewController_);
    setFixedSize(kDialogWidth, kDialogHeight);
    // Only the close button ends it: Return must not close the dialog under a chosen folder.
    setReturnAction([] {});
}

void ZVSavePathWindowController::runModalForWindowWithPath(const QString& path,
                                                           ZVSavePathViewController::ComplateBlock block,
                                                           QWidget* parent) {
    // The dialog lives on the stack, so it and the block it holds are destroyed as soon as run has
    // returned.
    ZVSavePathWindowController dialog(path, std::move(block), parent ? parent : ZVModal::defaultParent());
    ZVModal::run(&dialog);
}
