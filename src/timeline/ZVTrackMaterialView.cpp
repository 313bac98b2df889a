#include "timeline/ZVTrackMaterialView.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackColors.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackZoomView.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// The transition badge: an image view drawn with a layer's background and border.
class ZVTrackBadgeView : public ZVFlippedImageView {
public:
    explicit ZVTrackBadgeView(QWidget* parent) : ZVFlippedImageView(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.fillRect(rect(), ZVTrackColors::badgeBackground());
        }
        ZVFlippedImageView::paintEvent(event);
        QPainter p(this);
        p.setPen(QPen(ZVTrackColors::normalBorder(), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The kind pictures are application resources; a plain glyph stands in when one is missing.
QPixmap kindImage(const QString& name) {
    QPixmap image = ZVKitImages::named(name);
    if (!image.isNull()) {
        return image;
    }
    QString glyph = QStringLiteral("T");
    if (name == "iconVideo") {
        glyph = QStringLiteral("▶");
    } else if (name == "iconPhoto") {
        glyph = QStringLiteral("P");
    } else if (name == "iconSticker") {
        glyph = QStringLiteral("S");
    } else if (name == "iconAudio") {
        glyph = QStringLiteral("♪");
    }
    QPixmap drawn(32, 32);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return drawn;
}

QPixmap pixmapFromFile(const QString& path) {
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

bool isVideoKind(quint64 kind) {
    return kind == MaterialTypeVideo || kind == MaterialTypeSticker || kind == MaterialTypePIPVideo ||
           kind == MaterialTypePIPSticker;
}

ZVLabel* makeLabel(QWidget* parent, int fontSize) {
    auto* label = new ZVLabel(parent);
    QFont font = label->font();
    font.setPixelSize(fontSize);
    label->setFont(font);
    label->setTextColor(Qt::white);
    label->setAlignment(ZVTextFieldBase::AlignLeft);
    label->setMaximumNumberOfLines(1);
    label->setBordered(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setEditable(false);
    label->setSelectable(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ZVTrackMaterialView::ZVTrackMaterialView(const QRectF& frame, QWidget* parent) : ZVTrackLayerView(parent) {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const auto&) { ChangeLoanguage(); });
    setLayerBackgroundColor(ZVTrackColors::cellBackground());

    contentImageView_ = new ZVFlippedImageView(this);
    contentImageView_->setImageScaling(ZVFlippedImageView::ScaleAxesIndependently);
    iconImageView_ = new ZVFlippedImageView(this);
    iconImageView_->setImageScaling(ZVFlippedImageView::ScaleProportionallyUpOrDown);
    nameLabel_ = makeLabel(this, 14);
    describeLabel_ = makeLabel(this, 16);
    transitionImageView_ = new ZVTrackBadgeView(this);
    transitionImageView_->setImageScaling(ZVFlippedImageView::ScaleProportionallyDown);
    transitionImageView_->hide();
    // A layer's border lies above its sublayers: the thumbnails must not cover it.
    borderView_ = new ZVTrackLayerView(this);
    borderView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    borderView_->setLayerBorder(2, ZVTrackColors::normalBorder());

    for (QWidget* child : {static_cast<QWidget*>(contentImageView_), static_cast<QWidget*>(iconImageView_),
                           static_cast<QWidget*>(nameLabel_), static_cast<QWidget*>(describeLabel_),
                           static_cast<QWidget*>(transitionImageView_)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    setFrame(frame);
    const double h = frame.height();
    contentImageView_->setGeometry(mapFromFrame(QRectF(0, 0, 16 * h / 9, h)));
    transitionImageView_->setGeometry(mapFromFrame(QRectF(frame.width() - 82, (h - 30) / 2, 80, 30)));
    customUpdateTrackingAreas();
}

ZVTrackMaterialView::~ZVTrackMaterialView() {
    alive_->store(false);
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Frame and showing ----------------------------------------------------------------------------

void ZVTrackMaterialView::refreshFrame() {
    frameFromMaterial();
}

void ZVTrackMaterialView::frameFromMaterial() {
    if (!materialModel_) {
        return;
    }
    const QRectF f = frame();
    const double width = ZVTrackGeometry::clipWidth(materialModel_->mediaLeftTime(), materialModel_->mediaRightTime(),
                                                    materialModel_->rate(), secondWidth_);
    setFrame(QRectF(secondWidth_ * materialModel_->mediaOriginTime(), f.y(), width, f.height()));
}

void ZVTrackMaterialView::setMaterialModel(const ZVTrackMaterialModelPtr& model) {
    if (!model) {
        return;
    }
    materialModel_ = model;
    engine_.setMaterialModel(model);
    if (secondWidth_ != 0) {
        frameFromMaterial();
    }
    contentImageView_->show();
    iconImageView_->hide();
    nameLabel_->hide();
    describeLabel_->hide();
    transitionImageView_->hide();

    QPixmap picture;
    QString icon;
    bool showName = false;
    bool showDescribe = false;
    switch (model->materialType()) {
    case MaterialTypeVideo:
    case MaterialTypePIPVideo:
        picture = QPixmap::fromImage(model->thumImage());
        icon = QStringLiteral("iconVideo");
        showName = true;
        break;
    case MaterialTypePhoto:
    case MaterialTypePIPPhoto:
        picture = pixmapFromFile(model->cover());
        icon = QStringLiteral("iconPhoto");
        showName = true;
        break;
    case MaterialTypeSticker:
    case MaterialTypePIPSticker:
        picture = QPixmap::fromImage(model->thumImage());
        icon = QStringLiteral("iconSticker");
        showName = true;
        break;
    case MaterialTypeTitle:
        picture = pixmapFromFile(model->cover());
        if (picture.isNull() && !model->filePath().isEmpty()) {
            picture = pixmapFromFile(QFileInfo(model->filePath()).absolutePath() + "/thumb.png");
        }
        icon = QStringLiteral("ico_wenzi1");
        showName = true;
        break;
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
    case MaterialTypeText:
        picture = kindImage(QStringLiteral("ico_wenzi1"));
        showDescribe = true;
        break;
    case MaterialTypeEffect:
    case MaterialTypeFilter:
    case MaterialTypeOverlay:
        picture = pixmapFromFile(model->cover());
        showDescribe = true;
        break;
    case MaterialTypeMusic:
    case MaterialTypeVoice:
        picture = QPixmap::fromImage(model->thumImage());
        icon = QStringLiteral("iconAudio");
        showName = true;
        break;
    default: // a transition shows only the cell's background and border
        break;
    }
    if (!icon.isEmpty()) {
        iconImageView_->setImage(kindImage(icon));
        iconImageView_->show();
    }
    nameLabel_->setVisible(showName);
    describeLabel_->setVisible(showDescribe);

    contentImageView_->setImage(picture);
    nameLabel_->setStringValue(model->name());
    describeLabel_->setStringValue(model->name());
    const double w = frame().width();
    const double h = frame().height();
    if (!picture.isNull() && picture.height() > 0) {
        const double p = picture.width() * h / picture.height();
        contentImageView_->setGeometry(mapFromFrame(QRectF(0, 0, p, h)));
        describeLabel_->setGeometry(mapFromFrame(QRectF(p + 4, (h - 30) / 2, w - p - 8, 30)));
    } else {
        contentImageView_->hide();
    }
}

void ZVTrackMaterialView::setSecondWidth(double secondWidth) {
    secondWidth_ = secondWidth;
    if (!materialModel_) {
        return;
    }
    frameFromMaterial();
    removeAllPictures();
}

void ZVTrackMaterialView::setFrame(const QRectF& frame) {
    badgeSeconds_ = 1; // a new frame lays the badge out at one second
    ZVTrackLayerView::setFrame(frame); // lays the subviews out once placed near the window
}

void ZVTrackMaterialView::layoutForFrame() {
    if (!nameLabel_ || !borderView_) {
        return; // still being set up
    }
    const double w = frame().width();
    const double h = frame().height();
    // The icon and name stay readable at the view's left edge while the clip's start is scrolled away.
    const double from = std::min(shownLeft(), std::max(0.0, w - 27));
    iconImageView_->setGeometry(mapFromFrame(QRectF(from + 4, 4, 16, 16)));
    nameLabel_->setGeometry(mapFromFrame(QRectF(from + 23, 2, w - 27 - from, 20)));
    const QPixmap picture = contentImageView_->image();
    const double p = (!picture.isNull() && picture.height() > 0) ? picture.width() * h / picture.height() : 16 * h / 9;
    contentImageView_->setGeometry(mapFromFrame(QRectF(0, 0, p, h)));
    describeLabel_->setGeometry(mapFromFrame(QRectF(p + 4, (h - 30) / 2, w - p - 8, 30)));
    layoutTransitionBadge(std::min(badgeSeconds_ * secondWidth_, w - 4));
    borderView_->setFrame(QRectF(0, 0, w, h));
    for (ZVTrackZoomView* marker : std::as_const(zoomViewArray_)) {
        marker->placeWidget();
    }
    if (materialModel_ && !drawPictureDictionary_.isEmpty()) {
        const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), h);
        for (auto it = drawPictureDictionary_.cbegin(); it != drawPictureDictionary_.cend(); ++it) {
            it.value()->setGeometry(mapFromFrame(QRectF(it.key().toInt() * t, 0, t, h)));
        }
    }
}

void ZVTrackMaterialView::layoutTransitionBadge(double b) {
    const double w = frame().width();
    const double h = frame().height();
    transitionImageView_->setGeometry(mapFromFrame(QRectF(w - b - 2, (h - 30) / 2, b, 30)));
}

void ZVTrackMaterialView::widgetPlaced() {
    layoutForFrame();
}

void ZVTrackMaterialView::nearWindowChanged(bool near) {
    // Thumbnails are for what is near the view: scrolled far away, they go and their job stops.
    if (!near) {
        removeAllPictures();
    }
}

void ZVTrackMaterialView::setSelected(double selected) {
    selected_ = selected;
    if (selected != 0) {
        borderView_->setLayerBorder(2, ZVTrackColors::selectedBorder());
        transitionSelected_ = false;
        setZoomSelectedIndex(-1);
    } else {
        borderView_->setLayerBorder(2, ZVTrackColors::normalBorder());
    }
}

QColor ZVTrackMaterialView::borderColor() const {
    return borderView_->layerBorderColor();
}

void ZVTrackMaterialView::setZoomSelectedIndex(qint64 index) {
    zoomSelectedIndex_ = index;
    if (index >= zoomViewArray_.size()) {
        return;
    }
    for (qsizetype i = 0; i < zoomViewArray_.size(); ++i) {
        zoomViewArray_[i]->setIsSelected(i == index);
    }
    if (materialModel_ && materialModel_->media()) {
        materialModel_->media()->setSelectedZoom(index);
    }
}

void ZVTrackMaterialView::refreshTransitionImageView(const ZVTrackMaterialModelPtr& transition) {
    if (!transition) {
        return;
    }
    if (materialModel_) {
        materialModel_->setTransitionModel(transition);
    }
    transitionImageView_->setImage(pixmapFromFile(transition->cover()));
    transitionImageView_->show();
    badgeSeconds_ = transition->mediaRightTime();
    layoutTransitionBadge(std::min(badgeSeconds_ * secondWidth_, frame().width() - 4));
    raiseOverlays();
}

void ZVTrackMaterialView::removeTransitionMaterialOfVirualVideo() {
    transitionImageView_->hide();
    engine_.removeTransitionMaterialOfVirualVideo();
}

void ZVTrackMaterialView::raiseOverlays() {
    transitionImageView_->raise();
    borderView_->raise();
}

QString ZVTrackMaterialView::displayName() const {
    if (!materialModel_) {
        return {};
    }
    const auto& alias = materialModel_->alias_list();
    if (ZVLanguageManager::isEnglishLanguage()) {
        if (alias && !alias->en_US.isEmpty()) {
            return alias->en_US;
        }
        if (alias && !alias->zh_CN.isEmpty()) {
            return alias->zh_CN;
        }
        return materialModel_->name();
    }
    return (alias && !alias->zh_CN.isEmpty()) ? alias->zh_CN : materialModel_->name();
}

void ZVTrackMaterialView::ChangeLoanguage() {
    if (materialModel_) {
        const QString text = displayName();
        nameLabel_->setStringValue(text);
        describeLabel_->setStringValue(text);
    }
    ZVTrackLayerView::ChangeLoanguage();
}

void ZVTrackMaterialView::customUpdateTrackingAreas() {
    const double w = frame().width();
    const double h = frame().height();
    const double e = std::min(15.0, w / 2);
    setResizeAreas(QRectF(1, 0, e, h), QRectF(w - e - 1, 0, e, h));
}

// ---- Zoom markers ---------------------------------------------------------------------------------

ZVTrackZoomView* ZVTrackMaterialView::addZoomView(const VEZoomModelPtr& zoom) {
    auto* marker = new ZVTrackZoomView(this);
    const double m = zoom ? zoom->durationTime() * secondWidth_ : 0;
    const double x = std::max(2.0, zoom ? zoom->startTime() * secondWidth_ : 0);
    const double h = frame().height();
    const double width = frame().width() <= x + m ? m - 2 : m;
    marker->setFrame(QRectF(x, (h - 30) / 2, width, 30));
    marker->setZoomModel(zoom);
    marker->customUpdateTrackingAreas();
    marker->show();
    zoomViewArray_.append(marker);
    raiseOverlays();
    return marker;
}

ZVTrackZoomView* ZVTrackMaterialView::addZoomModelToTrackView(const VEZoomModelPtr& zoom) {
    ZVTrackZoomView* marker = addZoomView(zoom);
    if (materialModel_ && materialModel_->media()) {
        auto& list = materialModel_->media()->zoomModelArrayRef();
        list.push_back(zoom);
        materialModel_->media()->setSelectedZoom(static_cast<qint64>(list.size()) - 1);
    }
    return marker;
}

void ZVTrackMaterialView::updateZoomView() {
    if (!materialModel_ || !materialModel_->media()) {
        return;
    }
    for (ZVTrackZoomView* marker : findChildren<ZVTrackZoomView*>(Qt::FindDirectChildrenOnly)) {
        marker->hide();
        marker->deleteLater();
    }
    zoomViewArray_.clear();
    const VEMediaPtr media = materialModel_->media();
    for (size_t i = 0; i < media->zoomModelArray().size(); ++i) {
        ZVTrackZoomView* marker = addZoomView(media->zoomModelArray()[i]);
        if (static_cast<qint64>(i) == media->selectedZoom()) {
            marker->setIsSelected(true);
        }
    }
}

void ZVTrackMaterialView::addZoomModelToVirualVideo(const VEZoomModelPtr& zoom) {
    if (!zoom || !materialModel_ || !materialModel_->media() || !materialModel_->media()->hMedia()) {
        return;
    }
    zoom->setRtZoom(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    zoom->setHZoom(rdVEMediaAddZoom(materialModel_->media()->hMedia(), ZVSecondsToMicroseconds(zoom->startTime()),
                                    ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom()));
}

void ZVTrackMaterialView::updateZoomTimeline(const VEZoomModelPtr& zoom) {
    if (!zoom || !zoom->hZoom() || !materialModel_ || !materialModel_->media() || !materialModel_->media()->hMedia()) {
        return;
    }
    rdVEMediaUpdateZoom(materialModel_->media()->hMedia(), zoom->hZoom(), ZVSecondsToMicroseconds(zoom->startTime()),
                        ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom());
}

void ZVTrackMaterialView::deleteZoomViewAtIndex(qint64 index) {
    if (index < 0 || index >= zoomViewArray_.size()) {
        return;
    }
    ZVTrackZoomView* marker = zoomViewArray_.takeAt(index);
    marker->hide();
    marker->deleteLater();
    if (!materialModel_ || !materialModel_->media() || !materialModel_->media()->hMedia()) {
        return;
    }
    auto& list = materialModel_->media()->zoomModelArrayRef();
    if (static_cast<size_t>(index) >= list.size()) {
        return;
    }
    const VEZoomModelPtr zoom = list[static_cast<size_t>(index)];
    if (zoom && zoom->hZoom()) {
        rdVEMediaDeleteZoom(materialModel_->media()->hMedia(), zoom->hZoom());
        zoom->setHZoom(nullptr);
    }
    list.erase(list.begin() + index);
}

// ---- Engine ---------------------------------------------------------------------------------------

void ZVTrackMaterialView::addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& model) {
    if (model && model->materialType() != MaterialTypeTransition) {
        setMaterialModel(model);
    }
    engine_.addMaterialToVirualVideo(model);
}

// ---- Thumbnails -----------------------------------------------------------------------------------

double ZVTrackMaterialView::thumbnailChoiceWidth(qint64 pixelWidth, qint64 pixelHeight, double height) {
    const double a = static_cast<double>(static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight));
    return a * height;
}

double ZVTrackMaterialView::thumbnailSlotWidth(qint64 pixelWidth, qint64 pixelHeight, double height) {
    return std::floor(static_cast<float>(thumbnailChoiceWidth(pixelWidth, pixelHeight, height)));
}

int ZVTrackMaterialView::snapshotWidth(qint64 pixelWidth, qint64 pixelHeight) {
    return static_cast<int>(thumbnailChoiceWidth(pixelWidth, pixelHeight, 300));
}

int64_t ZVTrackMaterialView::thumbnailSourceTime(int index, double slotWidth, double secondWidth, double speed,
                                                 double leftTime, double totalTime) {
    const double p = static_cast<float>(index * slotWidth);
    const double T = std::trunc((p / secondWidth * ZVSafeRate(speed) + leftTime) * 1000000.0);
    const double limit = totalTime * 1000000.0 - 100000.0;
    int64_t t = static_cast<int64_t>(std::trunc(std::min(limit, T)));
    if (t < 100001) {
        t = 100000;
    }
    return t;
}

void ZVTrackMaterialView::removeAllPictures() {
    for (ZVFlippedImageView* view : std::as_const(drawPictureDictionary_)) {
        view->hide();
        view->deleteLater();
    }
    drawPictureDictionary_.clear();
    ++pictureGeneration_;
    jobGeneration_->store(pictureGeneration_);
}

void ZVTrackMaterialView::drawPicturesOfVideo(double trackWidth, double trackOffsetX) {
    if (!materialModel_ || !materialModel_->isVideo() || !isVideoKind(materialModel_->materialType())) {
        return;
    }
    const QRectF f = frame();
    const double x = f.x();
    const double w = f.width();
    const double h = f.height();
    if (trackOffsetX - (x + w) > 0) {
        removeAllPictures();
        return;
    }
    if (materialModel_->width() <= 0 || materialModel_->height() <= 0) {
        return;
    }
    const double s = thumbnailChoiceWidth(materialModel_->width(), materialModel_->height(), h);
    if (!(s > 0)) {
        return;
    }
    const double from = trackOffsetX - x;
    int k0 = 0;
    if (from > s) {
        k0 = std::max(0, static_cast<int>(std::ceil(from / s)) - 1);
        while (k0 > 0 && k0 * s >= from) { // smallest k with (k + 1)·s ≥ from
            --k0;
        }
    }
    const double e = std::min(trackWidth + trackOffsetX - x, w);
    QVector<int> list;
    for (int k = k0; k * s < e; ++k) {
        list.append(k);
    }
    keptFirst_ = list.isEmpty() ? 0 : list.first();
    keptLast_ = list.isEmpty() ? 0 : list.last();
    for (auto it = drawPictureDictionary_.begin(); it != drawPictureDictionary_.end();) {
        const int n = it.key().toInt();
        if (n < keptFirst_ || n > keptLast_) {
            it.value()->hide();
            it.value()->deleteLater();
            it = drawPictureDictionary_.erase(it);
        } else {
            list.removeAll(n);
            ++it;
        }
    }
    drawPicturesWithArray(list, trackWidth, trackOffsetX);
}

void ZVTrackMaterialView::drawPicturesWithArray(const QVector<int>& indexes, double, double) {
    if (indexes.isEmpty() || !materialModel_ || !materialModel_->media() || !(secondWidth_ > 0)) {
        return;
    }
    // The job works on copies: the record and the cell may change or go while it runs.
    const VEMedia& media = *materialModel_->media();
    const QString path = (media.isReverse() && !media.reversePath().isEmpty()) ? media.reversePath() : media.filePath();
    const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), frame().height());
    const int snapW = snapshotWidth(materialModel_->width(), materialModel_->height());
    const double secondWidth = secondWidth_;
    const double speed = media.videoSpeed();
    const double leftTime = materialModel_->mediaLeftTime();
    const double totalTime = materialModel_->mediaTotalTime();
    const quint64 generation = pictureGeneration_;
    QPointer<ZVTrackMaterialView> cell(this); // dereferenced only on the main thread
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    const std::shared_ptr<std::atomic<quint64>> current = jobGeneration_;
    if (path.isEmpty() || snapW <= 0) {
        return;
    }
    zv::Dispatch::global([=]() {
        const QByteArray file = path.toUtf8();
        RDVE_SNAPSHOT snapshot = rdVEMediaSnapshotOpen(file.constData());
        if (!snapshot) {
            return;
        }
        std::vector<uint8_t> buffer;
        try {
            buffer.resize(static_cast<size_t>(snapW) * 300 * 4);
        } catch (const std::bad_alloc&) {
            rdVEMediaSnapshotClose(snapshot);
            return;
        }
        for (int n : indexes) {
            if (!alive->load() || current->load() != generation) {
                break; // nobody left to show them, or scrolled away
            }
            const int64_t at = thumbnailSourceTime(n, t, secondWidth, speed, leftTime, totalTime);
            if (rdVEMediaSnapshotBGRA(snapshot, 1, at, snapW, 300, buffer.data()) <= 0) {
                rdVEMediaSnapshotClose(snapshot);
                return;
            }
            const QImage picture = QImage::fromData(VEMediaHelper::BGRASaveImgFile(snapW, 300, buffer.data()), "PNG");
            zv::Dispatch::main([cell, n, picture, generation]() {
                if (cell) {
                    cell->placePicture(n, picture, generation);
                }
            });
        }
        zv::Dispatch::main([cell, generation]() {
            if (cell) {
                cell->finishPictureJob(generation);
            }
        });
        rdVEMediaSnapshotClose(snapshot);
    });
}

void ZVTrackMaterialView::placePicture(int index, const QImage& picture, quint64 generation) {
    if (generation != pictureGeneration_ || index < keptFirst_ || index > keptLast_ || !materialModel_) {
        return; // another scale since, or scrolled away
    }
    const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), frame().height());
    auto* view = new ZVFlippedImageView(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setImageScaling(ZVFlippedImageView::ScaleProportionallyDown);
    view->setImage(QPixmap::fromImage(picture));
    view->setGeometry(mapFromFrame(QRectF(index * t, 0, t, frame().height())));
    view->show();
    view->raise();
    iconImageView_->raise();
    nameLabel_->raise();
    borderView_->raise();
    const QString key = QString::asprintf("%d", index);
    if (ZVFlippedImageView* old = drawPictureDictionary_.value(key)) {
        old->hide();
        old->deleteLater();
    }
    drawPictureDictionary_.insert(key, view);
}

void ZVTrackMaterialView::finishPictureJob(quint64 generation) {
    if (generation != pictureGeneration_) {
        return;
    }
    updateZoomView();
    raiseOverlays();
}
