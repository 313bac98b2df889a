/*
 * Shows one recent project as a row: its cover on the left, its name and time in a text column,
 * and on the right a delete button or, in manage mode, a check mark. The owner sets the mode first
 * and then hands over a record; the texts are set at once, while the cover is read in the
 * background. Presses are not acted on here but sorted into click, delete and right click and
 * passed to the delegate. The key of the current cover ties a finished read to the record the row
 * holds at that moment.
 */
#include "shell/WelcomeCollectionItem.h"

#include "kit/ZVFlippedImageView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextMeasure.h"
#include "kit/ZVViewFrame.h"
#include "platform/Dispatch.h"
#include "platform/DispatchGuard.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kCoverWidth = 234, kCoverHeight = 150, kRowRight = 560;

ZVLabel* makeLine(QWidget* parent, const QColor& color, double fontSize) {
    auto* label = new ZVLabel(parent);
    label->setMaximumNumberOfLines(1);
    label->setTextColor(color);
    label->setFont(ZVTextMeasure::systemFont(fontSize));
    label->setDrawsBackground(false);
    label->setBordered(false);
    label->setEditable(false);
    label->setSelectable(false);
    // Presses on the texts are presses on the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

WelcomeCollectionItem::WelcomeCollectionItem(QWidget* parent) : QWidget(parent) {
    contentImageView_ = new ZVFlippedImageView(this);
    contentImageView_->setGeometry(0, 0, kCoverWidth, kCoverHeight);
    contentImageView_->setImageScaling(ZVFlippedImageView::ScaleProportionallyUpOrDown);
    ZVViewFrame::setBackgroundColor(contentImageView_, Qt::black);

    // The text column starts 10 pixels after the cover, at 234 + 10 = 244, and is 560 - 244 = 316
    // wide.
    const int nameX = kCoverWidth + 10;
    nameLabel_ = makeLine(this, QColor(0xCC, 0xCC, 0xCC), 16);
    nameLabel_->setGeometry(nameX, 5, kRowRight - nameX, 20);
    timeLabel_ = makeLine(this, QColor(0x6C, 0x6C, 0x6C), 14);
    timeLabel_->setGeometry(nameX, kCoverHeight - 20, kRowRight - nameX, 15);

    deleteButton_ = new ZVGraphicButton(this);
    deleteButton_->setGeometry(kRowRight - 30 - 16, 7, 16, 16);
    deleteButton_->setNormalImage(ZVKitImages::named(QStringLiteral("ico_delete_normal")));
    deleteButton_->setHoverImage(ZVKitImages::named(QStringLiteral("ico_delete_On")));
    deleteButton_->setHighlightImage(ZVKitImages::named(QStringLiteral("ico_delete_Down")));
    deleteButton_->setSelectedImage(ZVKitImages::named(QStringLiteral("ico_delete_normal")));
    deleteButton_->setTitleString(QString(), deleteButton_->normalImage());
    // The tile decides what a press on the button means (it depends on manage mode).
    deleteButton_->setCanTransmitEvents(true);
}

void WelcomeCollectionItem::setItemModel(const WelcomeCollectionModel& model) {
    itemModel_ = model;
    if (!model.converPath.isEmpty()) {
        // A cover may be a whole photo: it is read off the main thread (every row read its own
        // while the welcome window showed, 100+ ms with a few dozen projects). The row is black
        // until it comes, as for an unreadable cover; a row showing the same file as it was keeps it.
        const QFileInfo file(model.converPath);
        const QString key = model.converPath + QLatin1Char('@') + QString::number(file.lastModified().toMSecsSinceEpoch());
        if (key == shownCover_) {
            return finishItemModel();
        }
        // The key is noted before the read starts, so it names the cover asked for, not just the
        // one already on screen.
        shownCover_ = key;
        contentImageView_->setImage(QPixmap());
        const zv::DispatchGuard guard(this);
        const QString path = model.converPath;
        zv::Dispatch::global([guard, path, key, this] {
            // The file is read as a QImage because a QPixmap belongs to the GUI thread; the
            // conversion waits for the main block.
            const QImage cover(path);
            zv::Dispatch::main(guard, [this, key, cover] {
                // Rows are reused. If the row was given project B while the cover of A was still
                // being read, the key is now B's and A's picture is dropped.
                if (shownCover_ == key) {
                    contentImageView_->setImage(QPixmap::fromImage(cover));
                }
            });
        });
    } else {
        // With the key cleared, a read still running for the previous record fails its comparison
        // and cannot replace the placeholder.
        shownCover_.clear();
        contentImageView_->setImage(ZVKitImages::named(QStringLiteral("welcome_placeholder_image")));
    }
    finishItemModel();
}

void WelcomeCollectionItem::finishItemModel() {
    const WelcomeCollectionModel& model = itemModel_;
    nameLabel_->setStringValue(model.projectName);
    timeLabel_->setStringValue(model.modificationTime);
    // The record's selection counts only in manage mode, so setIsShowSelecte() has to come before
    // setItemModel() when a row is filled.
    if (isShowSelecte_) {
        setSelected(model.isSelected);
    }
}

void WelcomeCollectionItem::setIsShowSelecte(bool show) {
    isShowSelecte_ = show;
    deleteButton_->setVisible(!show);
    if (!show) {
        setSelected(false);
    }
    update();
}

void WelcomeCollectionItem::setSelected(bool selected) {
    selected_ = selected;
    update();
}

// Passes a null event, so a delegate must not rely on having one in its delete call.
void WelcomeCollectionItem::selectButtonAction() {
    if (mDelegate_) {
        mDelegate_->welcomeCollectionItemDeleteEvent(this, nullptr);
    }
}

void WelcomeCollectionItem::mousePressEvent(QMouseEvent* event) {
    if (!mDelegate_) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        mDelegate_->welcomeCollectionItemRightClicked(this, event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // In manage mode the delete button is hidden and the check mark is drawn in nearly the same
    // place, so a press there must count as a click on the tile.
    if (!isShowSelecte_ && deleteButton_->geometry().contains(event->position().toPoint())) {
        mDelegate_->welcomeCollectionItemDeleteEvent(this, event);
    } else {
        mDelegate_->welcomeCollectionItemCilcked(this, event);
    }
}

void WelcomeCollectionItem::paintEvent(QPaintEvent*) {
    if (!isShowSelecte_) {
        return;
    }
    // Manage mode: a check mark in the text column, which a selected tile tints.
    QPainter p(this);
    // The tint starts at x = 234, beside the cover, and is 560 - 234 = 326 wide.
    if (selected_) {
        p.fillRect(QRect(kCoverWidth, 0, kRowRight - kCoverWidth, kCoverHeight), QColor(0x1F, 0x33, 0x4D));
    }
    const QPixmap mark = ZVKitImages::named(selected_ ? QStringLiteral("welcome_button_selected")
                                                      : QStringLiteral("welcome_button_normal"));
    p.drawPixmap(QRect(kRowRight - 30 - 16, 8, 14, 14), mark);
}
