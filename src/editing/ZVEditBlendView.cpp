/*
 * Shows a scrolled grid of picture cells from which the user picks a blend mode or a mask for the
 * current clip. The shared grid page loads a list for the current language, builds one cell per
 * entry and marks the one that matches the clip's media record; a click comes back from the cell
 * to the page, which marks it, applies it and asks for a preview refresh. The blend and mask pages
 * supply the list's name, its parsing, the match with the record and the call to the engine.
 * Applying and cancelling both write the record as well as the engine, so the two stay in step. A
 * cell's tag is its index in the entries and in the list of cells, which is what ties a click to
 * its entry.
 */
#include "editing/ZVEditBlendView.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "engine/include/rdve.h"
#include "kit/ZVRetireView.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/Plist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace {
constexpr int kCellW = 110, kCellH = 114, kLineGap = 15, kCellGap = 40, kInsetLeft = 15, kInsetRight = 30,
              kInsetBottom = 10;
const QColor kChosenBlue(22, 126, 255);

QColor grey(int v) {
    return QColor(v, v, v);
}

// The painter's nearest mode for a sample of an engine blend code.
QPainter::CompositionMode paintModeFor(qint64 type) {
    // Codes without a case, 0 among them, are painted as a plain overlay; 13 is dealt with in
    // blendSample before this is asked.
    switch (type) {
    case 1:
        return QPainter::CompositionMode_Multiply;
    case 2:
        return QPainter::CompositionMode_Screen;
    case 3:
        return QPainter::CompositionMode_Overlay;
    case 4:
        return QPainter::CompositionMode_Darken;
    case 5:
        return QPainter::CompositionMode_Lighten;
    case 6:
        return QPainter::CompositionMode_ColorDodge;
    case 7:
        return QPainter::CompositionMode_ColorBurn;
    case 8:
        return QPainter::CompositionMode_HardLight;
    case 9:
        return QPainter::CompositionMode_SoftLight;
    case 10:
        return QPainter::CompositionMode_Difference;
    case 11:
        return QPainter::CompositionMode_Exclusion;
    case 12:
        return QPainter::CompositionMode_Plus;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Two overlapping discs, the upper one drawn with the mode, as the mode's thumbnail.
QImage blendSample(qint64 type, QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient back(0, 0, size.width(), size.height());
    back.setColorAt(0, QColor(40, 90, 200));
    back.setColorAt(1, QColor(250, 200, 60));
    QPainter p(&img);
    // A QImage created with only a size has undefined pixels, so this fill must cover the whole
    // picture before anything is blended onto it.
    p.fillRect(img.rect(), back);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred by its margins: 0.2 left and right of 0.6, 0.12 above and below 0.76. At the cells'
    // 110 by 90 this is nearly a circle, 66 by 68.4.
    const QRectF disc(size.width() * 0.2, size.height() * 0.12, size.width() * 0.6, size.height() * 0.76);
    if (type == 13) {
        // No painter mode subtracts: draw the result directly.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        // Multiplying by 60 of 255 keeps a bit under a quarter of each channel: 250 drops to about
        // 59.
        p.setBrush(QColor(60, 60, 60));
    } else {
        p.setCompositionMode(paintModeFor(type));
        p.setBrush(QColor(220, 60, 120));
    }
    p.setPen(Qt::NoPen);
    p.drawEllipse(disc);
    return img;
}

// A missing key gives an empty string, so incomplete entries still load.
QString stringOf(const QVariantMap& m, const char* key) {
    return m.value(QString::fromLatin1(key)).toString();
}
} // namespace

// ---- Cell ----

ZVEditBlendItem::ZVEditBlendItem(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void ZVEditBlendItem::setBlendModel(const ZVEditBlendModel& model) {
    blendType_ = model.type;
    title_ = model.titleString;
    const QString path =
        model.imageString.isEmpty() ? QString() : zv::Paths::resourcePath(model.imageString + QStringLiteral(".png"));
    picture_ = path.isEmpty() ? QImage() : QImage(path);
    // Covers both an entry without a picture name and a file that can't be read. A blend cell thus
    // ends up with a picture, and the crossed circle in paintEvent is left to mask cells.
    if (picture_.isNull()) {
        picture_ = blendSample(model.type, QSize(kCellW, kCellH - 24));
    }
    setToolTip(title_);
    setIsSelected(model.isSelected);
}

void ZVEditBlendItem::setMaskImageModel(const ZVEditMaskImageModel& model) {
    // A mask cell has no blend code; this clears one left from an earlier use of the cell.
    blendType_ = -1;
    title_ = model.titleString;
    const QString path = ZVTrackMaterialEngine::maskResourcePath(model.imageString);
    picture_ = path.isEmpty() ? QImage() : QImage(path);
    setToolTip(title_);
    setIsSelected(model.isSelected);
}

void ZVEditBlendItem::setIsSelected(bool selected) {
    isSelected_ = selected;
    update();
}

void ZVEditBlendItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the 2-wide border inside the widget, and the bottom is left to the
    // title. A cell of 110 by 114 gets a box of 108 by 88, ending at 89, with the title from 92 to
    // 112.
    const QRectF box(1, 1, width() - 2, height() - 26);
    QPainterPath clip;
    clip.addRoundedRect(box, 4, 4);
    p.fillPath(clip, Qt::black);
    if (!picture_.isNull()) {
        // The clip is dropped again before the border is drawn; otherwise the outer half of its
        // line would be cut off.
        p.save();
        p.setClipPath(clip);
        // Scaled to fit whole, with the black behind showing at the sides left over: a 200 by 100
        // picture becomes 108 by 54, with 17 of black above and below.
        const QSizeF fitted = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        p.drawImage(target, picture_);
        p.restore();
    } else {
        // The entry that takes the mask off.
        p.setPen(QPen(grey(120), 2));
        const QPointF c = box.center();
        p.drawEllipse(c, 16, 16);
        p.drawLine(c + QPointF(-11, 11), c + QPointF(11, -11));
    }
    if (isSelected_ || hovered_) {
        p.setPen(QPen(kChosenBlue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 4, 4);
    }
    p.setPen(grey(185));
    p.setFont(ZVTextMeasure::systemFont(12));
    p.drawText(QRectF(0, height() - 22, width(), 20), Qt::AlignCenter,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, width()));
}

void ZVEditBlendItem::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && delegate_) {
        delegate_->blendItemCilcked(this);
    }
}

void ZVEditBlendItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ZVEditBlendItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// ---- Grid page ----

ZVEditGridPage::ZVEditGridPage(QWidget* parent) : ZVEditPage(parent) {
    scrollView_ = makeScrollView(&collectionView_);
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) {
                                                            // The cells are built anew and don't take over the
                                                            // old mark, so it is looked up again from the clip's
                                                            // record.
                                                            initData();
                                                            if (media_) {
                                                                mark(entryIndexOf(*media_));
                                                            }
                                                        });
}

ZVEditGridPage::~ZVEditGridPage() {
    // The callback holds a plain pointer to this page and must not outlive it.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void ZVEditGridPage::initData() {
    const bool english = ZVLanguageManager::sharedManager().currentLanguageType() == ZVLanguageTypeEnglish;
    const std::optional<QVariant> list =
        zv::plist::readFile(zv::Paths::resourcePath(listName(english) + QStringLiteral(".plist")));
    // A list that can't be read counts as empty: the page then has no cells, and later steps find
    // nothing to mark or apply.
    readEntries(list ? list->toList() : QVariantList());
    rebuildItems();
}

void ZVEditGridPage::rebuildItems() {
    // The loop below appends, so items_ has to start empty for a cell's tag to equal its position.
    ZVRetireViews(items_);
    for (int i = 0; i < entryCount(); ++i) {
        auto* item = new ZVEditBlendItem(collectionView_);
        item->setViewTag(i);
        fillItem(item, i);
        item->setObjectName(QStringLiteral("ZVEditBlendItem%1").arg(i));
        item->setMDelegate(this);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly, as happens after a language change.
        item->show();
        items_.push_back(item);
    }
    layoutItems();
}

int ZVEditGridPage::selectedIndex() const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->isSelected()) {
            return int(i);
        }
    }
    return -1;
}

// Leaves at most one cell marked; -1 clears them all. Only cells whose state changes are touched,
// which spares the others a repaint.
void ZVEditGridPage::mark(int index) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->isSelected() != (int(i) == index)) {
            items_[i]->setIsSelected(int(i) == index);
        }
    }
}

// Only the mark follows the new clip; nothing is sent to the engine, since the record already
// holds the choice.
void ZVEditGridPage::setMedia(const VEMediaPtr& media, const VEMediaPtr&) {
    media_ = media;
    mark(media_ ? entryIndexOf(*media_) : -1);
}

void ZVEditGridPage::blendItemCilcked(ZVEditBlendItem* item) {
    const int index = item ? item->viewTag() : -1;
    if (index < 0 || index >= count()) {
        return;
    }
    // The mark moves even with no clip bound, but the record, the engine and the preview are
    // touched only when the clip has an engine handle.
    mark(index);
    if (media_ && media_->hMedia()) {
        applyEntry(index);
        ZVEditPageRegistry::refreshPreviewSoon(this);
    }
}

void ZVEditGridPage::layoutItems() {
    // The page's own width less the scroller: the viewport is laid out only later.
    const int W =
        std::max(kCellW + kInsetLeft + kInsetRight, width() - scrollView_->verticalScrollBar()->sizeHint().width());
    // The last cell of a line needs no gap after it, so one gap is added to the room before
    // dividing. At W = 455 that is (455 - 45 + 40) / 150 = 3 cells, while 454 gives 2.
    const int perLine = std::max(1, (W - kInsetLeft - kInsetRight + kCellGap) / (kCellW + kCellGap));
    for (size_t i = 0; i < items_.size(); ++i) {
        const int line = int(i) / perLine, column = int(i) % perLine;
        items_[i]->setGeometry(kInsetLeft + column * (kCellW + kCellGap), line * (kCellH + kLineGap), kCellW, kCellH);
    }
    // Rounds up, so a part-filled line counts: 7 cells at 3 per line make 3 lines. The height is
    // then 3 * 129 - 15 + 10 = 382; with no cells the inner limit stops it from going below the
    // bottom inset.
    const int lines = (int(items_.size()) + perLine - 1) / perLine;
    collectionView_->resize(W, std::max(0, lines * (kCellH + kLineGap) - kLineGap) + kInsetBottom);
}

void ZVEditGridPage::resizeEvent(QResizeEvent* event) {
    // A new width can change the number of cells per line, so the grid is laid out again on each
    // resize.
    ZVEditPage::resizeEvent(event);
    scrollView_->setGeometry(0, 15, width(), std::max(0, height() - 15));
    layoutItems();
}

// ---- Blend ----

ZVEditBlendView::ZVEditBlendView(QWidget* parent) : ZVEditGridPage(parent) {
    initData();
}

QString ZVEditBlendView::listName(bool english) const {
    return english ? QStringLiteral("BlendSetting_en") : QStringLiteral("BlendSetting");
}

// Each list element yields one entry, even one that is no map, so the order matches the file. A
// missing code reads as 0.
void ZVEditBlendView::readEntries(const QVariantList& list) {
    data_.clear();
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        data_.push_back({m.value(QStringLiteral("Type")).toLongLong(), stringOf(m, "Image"), stringOf(m, "Title")});
    }
}

int ZVEditBlendView::entryIndexOf(const VEMedia& media) const {
    // By the code the record holds: the list's order need not follow the codes, and -1 (never
    // chosen) marks nothing.
    for (size_t i = 0; i < data_.size(); ++i) {
        if (media.mediaBlend() >= 0 && data_[i].type == media.mediaBlend()) {
            return int(i);
        }
    }
    return -1;
}

void ZVEditBlendView::fillItem(ZVEditBlendItem* item, int index) {
    item->setBlendModel(data_[size_t(index)]);
}

// The caller must have checked the index and that a clip is bound. The record is written too
// because entryIndexOf and cancelParameters read the choice from there.
void ZVEditBlendView::applyEntry(int index) {
    media_->setMediaBlend(data_[size_t(index)].type);
    rdVESetMediaBlendMode(media_->hMedia(), int32_t(data_[size_t(index)].type));
}

// The first entry of the list is the default, whatever its code. Unlike a click, this asks for no
// preview refresh.
void ZVEditBlendView::resetParameters() {
    if (!media_ || data_.empty()) {
        return;
    }
    mark(0);
    applyEntry(0);
}

void ZVEditBlendView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& originMedia,
                                       const VEAudioPtr&) {
    // An unchanged mode is left alone, so cancelling without a choice makes no engine call.
    if (!media_ || !originMedia || media_->mediaBlend() == originMedia->mediaBlend()) {
        return;
    }
    // A clip that never had a mode keeps -1; the engine draws it as without one.
    media_->setMediaBlend(originMedia->mediaBlend());
    // The clamp fits the record's 64-bit code into the engine's 32 bits: -1 stays in the record
    // but goes to the engine as 0.
    rdVESetMediaBlendMode(media_->hMedia(), int32_t(std::clamp<qint64>(originMedia->mediaBlend(), 0, INT32_MAX)));
}

// ---- Mask ----

ZVEditMaskImageView::ZVEditMaskImageView(QWidget* parent) : ZVEditGridPage(parent) {
    initData();
}

QString ZVEditMaskImageView::listName(bool english) const {
    return english ? QStringLiteral("MaskSetting_en") : QStringLiteral("MaskSetting");
}

// imageString names the picture shown in the cell, maskImageString the mask itself; only the
// latter is stored in the clip's record.
void ZVEditMaskImageView::readEntries(const QVariantList& list) {
    data_.clear();
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        data_.push_back({stringOf(m, "titleString"), stringOf(m, "imageString"), stringOf(m, "maskImageString")});
    }
}

// Compares mask names, so an entry without one matches a clip whose mask name is empty. With
// duplicates the first wins, and an unlisted name marks nothing.
int ZVEditMaskImageView::entryIndexOf(const VEMedia& media) const {
    for (size_t i = 0; i < data_.size(); ++i) {
        if (data_[i].maskImageString == media.mediaMask()) {
            return int(i);
        }
    }
    return -1;
}

void ZVEditMaskImageView::fillItem(ZVEditBlendItem* item, int index) {
    item->setMaskImageModel(data_[size_t(index)]);
}

void ZVEditMaskImageView::sendMask(const VEMedia& media) {
    // An empty path takes the mask off; a name that names no picture does the same rather than
    // keeping the last one on screen.
    const QString path = ZVTrackMaterialEngine::maskResourcePath(media.mediaMask());
    // The UTF-8 bytes are a temporary that lives only until this statement ends.
    rdVESetMediaMaskImg(media.hMedia(), path.toUtf8().constData());
}

void ZVEditMaskImageView::applyEntry(int index) {
    // The record has to be set first, because sendMask takes the name from it.
    media_->setMediaMask(data_[size_t(index)].maskImageString);
    sendMask(*media_);
}

void ZVEditMaskImageView::resetParameters() {
    // The engine handle is required here, since applyEntry passes it on without a check of its
    // own.
    if (!media_ || !media_->hMedia() || data_.empty()) {
        return;
    }
    mark(0);
    applyEntry(0);
}

void ZVEditMaskImageView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr& originMedia,
                                           const VEAudioPtr&) {
    if (!media_ || !media_->hMedia() || !originMedia || media_->mediaMask() == originMedia->mediaMask()) {
        return;
    }
    // Puts back the name from before the edit, then sends it the same way as a choice, so a clip
    // that had no mask loses the one tried out.
    media_->setMediaMask(originMedia->mediaMask());
    sendMask(*media_);
}
