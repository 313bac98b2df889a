/*
 * Draws one clip of the timeline as a cell and keeps its picture, name, transition badge, zoom
 * markers and video thumbnails in step with the clip's model. The model decides what the parts
 * hold, the scale in points per second decides the frame, and placing the widget lays the parts
 * out again. Icon, name, badge and border are painted by the cell itself, or by an overlay child
 * while thumbnails or markers cover it. Thumbnails are asked of a shared cache for the slots near
 * the view and return on the main thread, where slot range and generation number decide whether
 * they still count.
 */
#include "timeline/ZVTrackMaterialView.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVThumbnailCache.h"
#include "kit/ZVFlippedImageView.h"
#include "kit/ZVKitImages.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "timeline/ZVTrackColors.h"
#include "timeline/ZVTrackGeometry.h"
#include "timeline/ZVTrackZoomView.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// The kind pictures are application resources; a plain glyph stands in when one is missing.
QPixmap kindImage(const QString& name) {
    // Stands for names without a glyph of their own, among them the text picture "ico_wenzi1".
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
    return ZVKitImages::namedOrDrawn(name, QSize(32, 32), [&](QPainter& p) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.setPen(QPen(Qt::white, 2));
        // Inset by one so that the 2-wide pen, centred on the edge, stays inside the 32 by 32
        // picture.
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        QFont font;
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    });
}

// An empty path and a file that cannot be read both end as a null pixmap, which callers test to
// fall back or to hide the picture.
QPixmap pixmapFromFile(const QString& path) {
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

// The kinds whose cells may carry a row of thumbnails; drawPicturesOfVideo() also asks the model
// itself whether it is a video.
bool isVideoKind(quint64 kind) {
    return kind == MaterialTypeVideo || kind == MaterialTypeSticker || kind == MaterialTypePIPVideo ||
           kind == MaterialTypePIPSticker;
}

// A 2-pt border inside a whole-point rectangle, filled as strips: a stroked rectangle costs several
// times more, and a zoom step repaints hundreds of cells. The strips cover the pixels the stroke
// covered, which leaves the two outer corner pixels on the left open.
void fillBorder(QPainter& painter, const QRect& r, const QColor& color) {
    // Below 4 points the inner strips would get negative sizes, so the whole rectangle becomes
    // border.
    if (r.width() < 4 || r.height() < 4) {
        painter.fillRect(r, color);
        return;
    }
    const int x = r.x();
    const int y = r.y();
    const int w = r.width();
    const int h = r.height();
    // The strips never overlap, so a translucent colour stays even. For a 10 by 10 rectangle at
    // 0,0 the top covers x 1-9, y 0-1, the bottom x 1-9, y 8-9, the left x 0, y 1-8 and x 1, y
    // 2-7, and the right x 8-9, y 2-7.
    painter.fillRect(QRect(x + 1, y, w - 1, 2), color);
    painter.fillRect(QRect(x + 1, y + h - 2, w - 1, 2), color);
    painter.fillRect(QRect(x, y + 1, 1, h - 2), color);
    painter.fillRect(QRect(x + 1, y + 2, 1, h - 4), color);
    painter.fillRect(QRect(x + w - 2, y + 2, 2, h - 4), color);
}

// Shared test for pictures, texts and the badge; it does not ask whether the part holds an image,
// which matters for the badge.
bool drawsPart(const ZVTrackCellPart& part) {
    return !part.isHidden() && !part.geometry().isEmpty();
}

void drawPartImage(QPainter& painter, const ZVTrackCellPart& part, ZVFlippedImageView::ImageScaling scaling) {
    if (!drawsPart(part) || part.image().isNull()) {
        return;
    }
    // The fit is worked out in device-independent size, while the source rectangle below is in the
    // pixmap's own pixels, so high-resolution pictures keep their proper size.
    const QRectF target =
        ZVFlippedImageView::imageRect(QRectF(part.geometry()), part.image().deviceIndependentSize(), scaling);
    if (!target.isEmpty()) {
        painter.drawPixmap(target, part.image(), QRectF(part.image().rect()));
    }
}

// One line of white text, centred vertically, inset 2 pt at each side and cut with an ellipsis, as
// the editor's labels draw it.
void drawPartText(QPainter& painter, const ZVTrackCellPart& part, const QFont& base, int pixelSize) {
    if (!drawsPart(part) || part.stringValue().isEmpty()) {
        return;
    }
    QFont font = base;
    font.setPixelSize(pixelSize);
    const QFontMetricsF fm(font);
    const QRectF bounds(part.geometry());
    const double width = bounds.width() - 4;
    if (width <= 0) {
        return;
    }
    // No character is narrower than a pixel: what lies past the width in characters never shows,
    // and a name of a caption's length is not laid out whole at every paint.
    QString line = part.stringValue().left(qsizetype(width) + 2);
    // A line break would otherwise be measured and drawn in a label that has one line.
    line.replace('\n', ' ');
    line = line.trimmed();
    // A text cut above still elides: at width 100 it keeps 102 characters, at least 102 pixels
    // unless trimming removes some. The half pixel of slack keeps a name that just fits from
    // losing its end to rounding.
    if (fm.horizontalAdvance(line) > width + 0.5) {
        line = fm.elidedText(line, Qt::ElideRight, width);
    }
    // A font taller than the part starts at its top edge and loses its lower end to the clip,
    // instead of being cut at both ends.
    const double top = bounds.y() + std::max(0.0, (bounds.height() - fm.height()) / 2);
    painter.save();
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(bounds.x() + 2, top, width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     line);
    painter.restore();
}

// The two ends of a text cut in the middle to what `width` pixels can show (no character is
// narrower than a pixel), so that eliding it does not lay out the whole text.
QString visibleEnds(const QString& text, double width) {
    // For width 100 this keeps 52 characters at each end. Texts of up to 104 characters pass
    // whole; a longer one comes back with 104, still too wide to fit, so eliding removes the
    // middle where the two ends were joined.
    const qsizetype half = qsizetype(width) / 2 + 2;
    return text.size() > 2 * half ? text.left(half) + text.right(half) : text;
}

// A clip whose file is missing: a badge and the file's name over a hatched cell, so that it is not
// taken for a black clip. Drawn in `area` (the part of the clip in sight).
void drawOfflineMark(QPainter& painter, const QRectF& area, const QFont& base, const QString& fileName) {
    if (area.width() < 8 || area.height() < 8) {
        return;
    }
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, QBrush(ZVTrackColors::offlineHatch(), Qt::BDiagPattern));
    QFont font = base;
    font.setPixelSize(12);
    font.setBold(true);
    const QFontMetricsF fm(font);
    const QString badge = localizedString(QStringLiteral("MediaOffline"));
    const double lineHeight = fm.height() + 4;
    const double top = area.y() + std::max(0.0, (area.height() - lineHeight) / 2);
    // The badge is as wide as its translated text and may exceed a narrow area; the clip set above
    // cuts it there.
    const QRectF badgeRect(area.x() + 4, top, fm.horizontalAdvance(badge) + 10, lineHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ZVTrackColors::offlineBadge());
    painter.drawRoundedRect(badgeRect, 3, 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badgeRect, Qt::AlignCenter | Qt::TextSingleLine, badge);
    font.setBold(false);
    painter.setFont(font);
    const double nameLeft = badgeRect.right() + 6;
    // What remains after the badge, a gap of 6 before the name and 4 at the right end. With 8 or
    // less left, the name is dropped and the badge stands alone.
    const double room = area.right() - nameLeft - 4;
    if (room > 8) {
        painter.drawText(QRectF(nameLeft, top, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(visibleEnds(fileName, room), Qt::ElideMiddle, room));
    }
    painter.restore();
}

} // namespace

ZVTrackMaterialView::ZVTrackMaterialView(const QRectF& frame, QWidget* parent) : ZVTrackLayerView(parent) {
    // The handler captures this cell, so the destructor has to take the observer out again.
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const auto&) { ChangeLoanguage(); });
    setLayerBackgroundColor(ZVTrackColors::cellBackground());
    // This colour is the cell's own, read by paintOverlay() and borderColor(); the base class
    // keeps its layer border separately.
    borderColor_ = ZVTrackColors::normalBorder();
    contentImageView_.hidden_ = false;
    setFrame(frame);
    const double h = frame.height();
    // Start values until a model and a layout replace them: a 16:9 picture at the cell's height,
    // and a badge 80 wide that ends 2 points before the right edge.
    contentImageView_.geometry_ = mapFromFrame(QRectF(0, 0, 16 * h / 9, h));
    transitionImageView_.geometry_ = mapFromFrame(QRectF(frame.width() - 82, (h - 30) / 2, 80, 30));
    customUpdateTrackingAreas();
}

ZVTrackMaterialView::~ZVTrackMaterialView() {
    // Asks still waiting in the cache share this flag and stop being wanted once it is false.
    alive_->store(false);
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Frame and showing ----------------------------------------------------------------------------

void ZVTrackMaterialView::refreshFrame() {
    frameFromMaterial();
}

// Only the horizontal place follows the model; the row's y and height are kept. At 50 points per
// second a clip that starts at 3 s gets x = 150, and its width comes from its trimmed range and
// rate.
void ZVTrackMaterialView::frameFromMaterial() {
    if (!materialModel_) {
        return;
    }
    const QRectF f = frame();
    const double width = ZVTrackGeometry::clipWidth(materialModel_->mediaLeftTime(), materialModel_->mediaRightTime(),
                                                    materialModel_->rate(), secondWidth_);
    setFrame(QRectF(secondWidth_ * materialModel_->mediaOriginTime(), f.y(), width, f.height()));
}

// Makes the cell show the given clip: it hands the model to the engine side, chooses picture, icon
// and label by kind and lays the parts out. A null model is ignored and the former one stays.
void ZVTrackMaterialView::setMaterialModel(const ZVTrackMaterialModelPtr& model) {
    if (!model) {
        return;
    }
    materialModel_ = model;
    engine_.setMaterialModel(model);
    // Before a scale is known the owner's frame is kept, since a scale of 0 would put every clip
    // at x = 0.
    if (secondWidth_ != 0) {
        frameFromMaterial();
    }
    contentImageView_.hidden_ = false;
    iconImageView_.hidden_ = true;
    // Setting a model hides the badge, so refreshTransitionImageView() has to come after it for a
    // clip with a transition.
    transitionImageView_.hidden_ = true;

    QPixmap picture;
    QString icon;
    bool showName = false;
    bool showDescribe = false;
    switch (model->materialType()) {
    case MaterialTypeVideo:
    case MaterialTypePIPVideo:
        picture = QPixmap::fromImage(VEMediaHelper::recordThumb(model->thumImage()));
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
        picture = QPixmap::fromImage(VEMediaHelper::recordThumb(model->thumImage()));
        icon = QStringLiteral("iconSticker");
        showName = true;
        break;
    case MaterialTypeTitle:
        picture = pixmapFromFile(model->cover());
        if (picture.isNull() && !model->filePath().isEmpty()) {
            // A title without a usable cover falls back to the picture lying beside its own file.
            picture = pixmapFromFile(QFileInfo(model->filePath()).absolutePath() + "/thumb.png");
        }
        icon = QStringLiteral("ico_wenzi1");
        showName = true;
        break;
    case MaterialTypeSubtitle:
    case MaterialTypeSpeechSubtitle:
    case MaterialTypeText:
        // For these kinds the glyph is the content picture itself; no corner icon is set, and the
        // text stands to its right in the describe label.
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
        picture = QPixmap::fromImage(VEMediaHelper::recordThumb(model->thumImage()));
        icon = QStringLiteral("iconAudio");
        showName = true;
        break;
    default: // a transition shows only the cell's background and border
        break;
    }
    if (!icon.isEmpty()) {
        iconImageView_.image_ = kindImage(icon);
        iconImageView_.hidden_ = false;
    }
    nameLabel_.hidden_ = !showName;
    describeLabel_.hidden_ = !showDescribe;
    contentImageView_.image_ = picture;
    contentImageView_.hidden_ = picture.isNull() || picture.height() <= 0;
    // Both labels get the text although at most one is shown, so later text changes need not know
    // the clip's kind.
    nameLabel_.text_ = model->name();
    describeLabel_.text_ = model->name();
    layoutForFrame();
}

void ZVTrackMaterialView::setSecondWidth(double secondWidth) {
    // Stored even without a model, so that a later setMaterialModel() can place the clip at this
    // scale.
    secondWidth_ = secondWidth;
    if (!materialModel_) {
        return;
    }
    frameFromMaterial();
    // Each slot's source time depends on the scale, so the old thumbnails would show wrong
    // moments. They return with the next drawPicturesOfVideo() call.
    removeAllPictures();
}

void ZVTrackMaterialView::setFrame(const QRectF& frame) {
    badgeSeconds_ = 1; // a new frame lays the badge out at one second
    ZVTrackLayerView::setFrame(frame); // lays the subviews out once placed near the window
}

// Places every part from the frame, in frame coordinates mapped to the widget. It runs after each
// placing, so it must not change the frame itself.
void ZVTrackMaterialView::layoutForFrame() {
    const double w = frame().width();
    const double h = frame().height();
    // The icon and name stay readable at the view's left edge while the clip's start is scrolled away.
    const double from = std::min(shownLeft(), std::max(0.0, w - 27));
    // In a clip 200 wide with shownLeft() at 60, the icon starts at 64 and the name at 83 with a
    // width of 113, ending 4 before the clip's end. At the limit of 173 the name's width reaches 0
    // and does not turn negative.
    iconImageView_.geometry_ = mapFromFrame(QRectF(from + 4, 4, 16, 16));
    nameLabel_.geometry_ = mapFromFrame(QRectF(from + 23, 2, w - 27 - from, 20));
    const QPixmap& picture = contentImageView_.image_;
    // The picture's width when scaled to the cell's height: 640 by 360 in a cell 45 high gives 80.
    // Without a picture a 16:9 space is assumed, which also sets where the describe label starts.
    const double p = (!picture.isNull() && picture.height() > 0) ? picture.width() * h / picture.height() : 16 * h / 9;
    contentImageView_.geometry_ = mapFromFrame(QRectF(0, 0, p, h));
    describeLabel_.geometry_ = mapFromFrame(QRectF(p + 4, (h - 30) / 2, w - p - 8, 30));
    // The cap leaves 2 points for the border at either end when the transition is as long as the
    // clip.
    layoutTransitionBadge(std::min(badgeSeconds_ * secondWidth_, w - 4));
    if (overlay_) {
        overlay_->setGeometry(rect());
    }
    update();
    // The markers keep frames in this cell's coordinates, so they must be mapped again whenever
    // the cell's own mapping moves.
    for (ZVTrackZoomView* marker : std::as_const(zoomViewArray_)) {
        marker->placeWidget();
    }
    if (materialModel_ && !drawPictureDictionary_.isEmpty()) {
        // The same slot width as in placePicture(), so existing thumbnails move without being made
        // anew; the dictionary key is the slot's index written as text.
        const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), h);
        for (auto it = drawPictureDictionary_.cbegin(); it != drawPictureDictionary_.cend(); ++it) {
            it.value()->setGeometry(mapFromFrameWhole(QRectF(it.key().toInt() * t, 0, t, h)));
        }
    }
}

// The badge is anchored at the clip's right end and grows leftwards, b wide and 2 points from the
// edge.
void ZVTrackMaterialView::layoutTransitionBadge(double b) {
    const double w = frame().width();
    const double h = frame().height();
    transitionImageView_.geometry_ = mapFromFrame(QRectF(w - b - 2, (h - 30) / 2, b, 30));
    update();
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

// The number serves as a flag: anything but 0 selects. Selecting the clip takes the selection away
// from its transition and zoom markers, and the signal is sent last, after the state is complete,
// and only when the flag flips.
void ZVTrackMaterialView::setSelected(double selected) {
    const bool changed = (selected != 0) != (selected_ != 0);
    selected_ = selected;
    if (selected != 0) {
        borderColor_ = ZVTrackColors::selectedBorder();
        transitionSelected_ = false;
        setZoomSelectedIndex(-1);
    } else {
        borderColor_ = ZVTrackColors::normalBorder();
    }
    update();
    if (changed) {
        emit selectionChanged();
    }
}

QColor ZVTrackMaterialView::borderColor() const {
    return borderColor_;
}

// An index of -1 deselects every marker and is passed on to the media record as well. An index
// past the last marker is remembered here but leaves markers and record as they were.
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
    transitionImageView_.image_ = pixmapFromFile(transition->cover());
    transitionImageView_.hidden_ = false;
    // Kept so that later layouts can size the badge again. At 40 points per second a transition of
    // 1.5 s is 60 wide, but in a clip 50 wide it is held to 46.
    badgeSeconds_ = transition->mediaRightTime();
    layoutTransitionBadge(std::min(badgeSeconds_ * secondWidth_, frame().width() - 4));
}

void ZVTrackMaterialView::removeTransitionMaterialOfVirualVideo() {
    transitionImageView_.hidden_ = true;
    update();
    engine_.removeTransitionMaterialOfVirualVideo();
}

// ---- Drawing --------------------------------------------------------------------------------------

class ZVTrackMaterialView::Overlay : public QWidget {
public:
    explicit Overlay(ZVTrackMaterialView* cell) : QWidget(cell), cell_(cell) {
        // The overlay covers the whole cell, so without this it would take the clicks and pointer
        // moves meant for the cell and its markers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    bool event(QEvent* event) override {
        // The base class goes first, because polishing is the step in which the style may set the
        // attribute cleared below.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Polish) {
            // A style sheet gives plain widgets a background, which would cover the cell.
            setAttribute(Qt::WA_StyledBackground, false);
        }
        return handled;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The overlay has the cell's size and origin, so the cell's coordinates can be used
        // unchanged.
        cell_->paintOverlay(painter);
    }

private:
    ZVTrackMaterialView* cell_;
};

// Has to run after thumbnails or markers are added or removed: it decides who paints the upper
// parts, the overlay or the cell itself.
void ZVTrackMaterialView::syncOverlay() {
    // The icon, name, badge and border lie above the thumbnails and zoom markers.
    const bool needed = !drawPictureDictionary_.isEmpty() || !zoomViewArray_.isEmpty();
    if (needed) {
        if (!overlay_) {
            overlay_ = new Overlay(this);
        }
        overlay_->setGeometry(rect());
        overlay_->show();
        // A new child widget is stacked above its siblings, so the overlay must be raised again
        // after each addition, not just when it is made.
        overlay_->raise();
    } else if (overlay_) {
        overlay_->hide();
    }
    // The cell must repaint too, since it starts or stops drawing the upper parts itself.
    update();
}

void ZVTrackMaterialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintUnderlay(painter);
    // Exactly one of the two paints the upper parts; drawing them twice would darken translucent
    // colours.
    if (!overlay_ || overlay_->isHidden()) {
        paintOverlay(painter);
    }
}

// The parts that thumbnails and markers may cover: background, content picture and describe text.
void ZVTrackMaterialView::paintUnderlay(QPainter& painter) const {
    painter.fillRect(rect(), layerBackgroundColor());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawPartImage(painter, contentImageView_, ZVFlippedImageView::ScaleAxesIndependently);
    painter.setRenderHint(QPainter::Antialiasing);
    drawPartText(painter, describeLabel_, font(), 16);
}

void ZVTrackMaterialView::paintOverlay(QPainter& painter) const {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    drawPartImage(painter, iconImageView_, ZVFlippedImageView::ScaleProportionallyUpOrDown);
    drawPartText(painter, nameLabel_, font(), 14);
    if (materialModel_ && materialModel_->isOffline()) {
        // The same left edge as in layoutForFrame(), so the mark stays in sight with the icon. It
        // starts at 22, where the name's row ends, and stops 2 points above the bottom.
        const double w = frame().width();
        const double from = std::min(shownLeft(), std::max(0.0, w - 27));
        drawOfflineMark(painter, mapFromFrame(QRectF(from + 2, 22, w - from - 4, frame().height() - 24)), font(),
                        materialModel_->offlineFileName());
    }
    // The badge's background and border are drawn even when the transition has no cover picture;
    // only the picture is left out then.
    if (drawsPart(transitionImageView_)) {
        const QRectF badge(transitionImageView_.geometry_);
        painter.fillRect(badge, ZVTrackColors::badgeBackground());
        drawPartImage(painter, transitionImageView_, ZVFlippedImageView::ScaleProportionallyDown);
        fillBorder(painter, transitionImageView_.geometry_, ZVTrackColors::normalBorder());
    }
    // The border lies inside the clip's whole frame, which the widget may show only part of.
    fillBorder(painter, mapFromFrame(QRectF(0, 0, frame().width(), frame().height())), borderColor_);
}

QString ZVTrackMaterialView::displayName() const {
    if (!materialModel_) {
        return {};
    }
    // The user's own text wins over the template's names, in every language.
    if (!materialModel_->strDisplayText().isEmpty()) {
        return materialModel_->strDisplayText();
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
    // Outside English the English alias is not tried: without a Chinese one the model's plain name
    // is used.
    return (alias && !alias->zh_CN.isEmpty()) ? alias->zh_CN : materialModel_->name();
}

// Changes the text in the model and in both labels; which label is visible was settled by
// setMaterialModel().
void ZVTrackMaterialView::setDisplayText(const QString& text) {
    if (!materialModel_) {
        return;
    }
    materialModel_->setStrDisplayText(text);
    nameLabel_.text_ = text;
    describeLabel_.text_ = text;
    update();
}

void ZVTrackMaterialView::ChangeLoanguage() {
    if (materialModel_) {
        const QString text = displayName();
        nameLabel_.text_ = text;
        describeLabel_.text_ = text;
    }
    // The base class lays out and repaints, so the label texts have to be set before it.
    ZVTrackLayerView::ChangeLoanguage();
}

void ZVTrackMaterialView::customUpdateTrackingAreas() {
    const double w = frame().width();
    const double h = frame().height();
    // Half the width limits the zones on short clips. A clip 100 wide gets 1-16 and 84-99, one 20
    // wide gets 1-11 and 9-19. They are taken from the frame at the time of the call, so a changed
    // width needs another call.
    const double e = std::min(15.0, w / 2);
    setResizeAreas(QRectF(1, 0, e, h), QRectF(w - e - 1, 0, e, h));
}

// ---- Zoom markers ---------------------------------------------------------------------------------

ZVTrackZoomView* ZVTrackMaterialView::addZoomView(const VEZoomModelPtr& zoom) {
    auto* marker = new ZVTrackZoomView(this);
    // Makes only the view; the media's zoom list is left to the callers. Without a zoom model the
    // marker has no width and stands at x = 2.
    const double m = zoom ? zoom->durationTime() * secondWidth_ : 0;
    const double x = std::max(2.0, zoom ? zoom->startTime() * secondWidth_ : 0);
    const double h = frame().height();
    // A marker that reaches the clip's end is made 2 shorter to keep off the border: in a clip 200
    // wide, x = 150 and m = 50 give a width of 48.
    const double width = frame().width() <= x + m ? m - 2 : m;
    marker->setFrame(QRectF(x, (h - 30) / 2, width, 30));
    marker->setZoomModel(zoom);
    marker->customUpdateTrackingAreas();
    marker->show();
    zoomViewArray_.append(marker);
    syncOverlay();
    return marker;
}

ZVTrackZoomView* ZVTrackMaterialView::addZoomModelToTrackView(const VEZoomModelPtr& zoom) {
    ZVTrackZoomView* marker = addZoomView(zoom);
    if (materialModel_ && materialModel_->media()) {
        auto& list = materialModel_->media()->zoomModelArrayRef();
        // Appended to the list as the marker was to zoomViewArray_, because
        // deleteZoomViewAtIndex() uses one index for both.
        list.push_back(zoom);
        materialModel_->media()->setSelectedZoom(static_cast<qint64>(list.size()) - 1);
    }
    return marker;
}

// Discards all markers and builds them again from the media's list. takePicture() also calls it
// when the last thumbnail ask ends, so a marker pointer must not be kept beyond such a rebuild.
void ZVTrackMaterialView::updateZoomView() {
    if (!materialModel_ || !materialModel_->media()) {
        return;
    }
    for (ZVTrackZoomView* marker : findChildren<ZVTrackZoomView*>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so hiding takes the old marker off the screen at
        // once, and a rebuild started from a marker's own handler does not destroy it midway.
        marker->hide();
        marker->deleteLater();
    }
    zoomViewArray_.clear();
    syncOverlay();
    const VEMediaPtr media = materialModel_->media();
    for (size_t i = 0; i < media->zoomModelArray().size(); ++i) {
        ZVTrackZoomView* marker = addZoomView(media->zoomModelArray()[i]);
        // A stored selection of -1 matches no marker. This sets the marker alone and leaves
        // zoomSelectedIndex_ untouched.
        if (static_cast<qint64>(i) == media->selectedZoom()) {
            marker->setIsSelected(true);
        }
    }
}

void ZVTrackMaterialView::addZoomModelToVirualVideo(const VEZoomModelPtr& zoom) {
    if (!zoom || !materialModel_ || !materialModel_->media() || !materialModel_->media()->hMedia()) {
        return;
    }
    // Whatever rectangle the zoom had is replaced by this one each time it is added to the engine.
    zoom->setRtZoom(makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f));
    // The engine counts in microseconds where the model has seconds. The handle it returns is kept
    // in the model, as updating and deleting the zoom depend on it.
    zoom->setHZoom(rdVEMediaAddZoom(materialModel_->media()->hMedia(), ZVSecondsToMicroseconds(zoom->startTime()),
                                    ZVSecondsToMicroseconds(zoom->durationTime()), zoom->rtZoom()));
}

void ZVTrackMaterialView::updateZoomTimeline(const VEZoomModelPtr& zoom) {
    // Without a handle the zoom was not added to the engine, so there is nothing to update.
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
    syncOverlay();
    if (!materialModel_ || !materialModel_->media() || !materialModel_->media()->hMedia()) {
        return;
    }
    auto& list = materialModel_->media()->zoomModelArrayRef();
    // A marker can exist without a list entry, since addZoomView() alone does not add one.
    if (static_cast<size_t>(index) >= list.size()) {
        return;
    }
    const VEZoomModelPtr zoom = list[static_cast<size_t>(index)];
    if (zoom && zoom->hZoom()) {
        rdVEMediaDeleteZoom(materialModel_->media()->hMedia(), zoom->hZoom());
        // Others may still hold this zoom model; with the handle cleared, updateZoomTimeline()
        // leaves it alone.
        zoom->setHZoom(nullptr);
    }
    list.erase(list.begin() + index);
}

// ---- Engine ---------------------------------------------------------------------------------------

namespace {
// One maker serves all cells. As a local static it is built at first use, whatever the order in
// which other statics are set up.
std::function<void(const ZVTrackMaterialModelPtr&)>& textBoxMaker() {
    static std::function<void(const ZVTrackMaterialModelPtr&)> maker;
    return maker;
}
} // namespace

void ZVTrackMaterialView::setTextBoxMaker(std::function<void(const ZVTrackMaterialModelPtr&)> maker) {
    textBoxMaker() = std::move(maker);
}

void ZVTrackMaterialView::addMaterialToVirualVideo(const ZVTrackMaterialModelPtr& model) {
    // A transition goes to the engine but does not become the clip this cell shows.
    if (model && model->materialType() != MaterialTypeTransition) {
        setMaterialModel(model);
    }
    engine_.addMaterialToVirualVideo(model);
    // Placed, read from a project or put back by an undo: a text clip shows its pieces in boxes of
    // its own, made for the pieces it has now.
    if (model && (model->materialType() == MaterialTypeText || model->materialType() == MaterialTypeTitle) &&
        textBoxMaker()) {
        textBoxMaker()(model);
    }
}

// ---- Thumbnails -----------------------------------------------------------------------------------

double ZVTrackMaterialView::thumbnailChoiceWidth(qint64 pixelWidth, qint64 pixelHeight, double height) {
    // The unrounded slot width, used to decide which slots are in view: 1920 by 1080 in a cell 50
    // high gives about 88.9. A pixel height of 0 must be kept out by the caller, as
    // drawPicturesOfVideo() does.
    const double a = static_cast<double>(static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight));
    return a * height;
}

double ZVTrackMaterialView::thumbnailSlotWidth(qint64 pixelWidth, qint64 pixelHeight, double height) {
    // Rounded down to whole points, 88 in the same example, for placing the slots and for their
    // source times.
    return std::floor(static_cast<float>(thumbnailChoiceWidth(pixelWidth, pixelHeight, height)));
}

int ZVTrackMaterialView::snapshotWidth(qint64 pixelWidth, qint64 pixelHeight) {
    // The width of a picture 300 high, the reference from which drawPicturesWithArray() scales:
    // 533 for 1920 by 1080.
    return static_cast<int>(thumbnailChoiceWidth(pixelWidth, pixelHeight, 300));
}

int64_t ZVTrackMaterialView::thumbnailSourceTime(int index, double slotWidth, double secondWidth, double speed,
                                                 double leftTime, double totalTime) {
    const double p = static_cast<float>(index * slotWidth);
    // Position to seconds, times the speed, plus the trimmed start. Slot 3 of width 88 at 44
    // points per second lies at 6 s; with a rate of 2 and a start of 1 s it shows second 13, that
    // is 13000000.
    const double T = std::trunc((p / secondWidth * ZVSafeRate(speed) + leftTime) * 1000000.0);
    // No later than 0.1 s before the source's end: with a total of 10 s the 13 s above becomes
    // 9900000.
    const double limit = totalTime * 1000000.0 - 100000.0;
    int64_t t = static_cast<int64_t>(std::trunc(std::min(limit, T)));
    // The lower bound of 0.1 s comes last and wins for very short sources: a total of 0.15 s gives
    // a limit of 50000, and the result is 100000.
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
    syncOverlay();
    // Late answers carry the old number and are turned away in takePicture(); the shared copy lets
    // waiting asks see that they are no longer wanted. As those answers no longer count, the
    // request list can be emptied at once.
    ++pictureGeneration_;
    jobGeneration_->store(pictureGeneration_);
    requestedPictures_.clear();
    exactPictures_.clear();
}

// Works out which slots the view needs, drops the others and asks for what is missing.
// trackOffsetX is the view's left edge in the same coordinates as the frame, trackWidth the view's
// width.
void ZVTrackMaterialView::drawPicturesOfVideo(double trackWidth, double trackOffsetX) {
    if (!materialModel_ || !materialModel_->isVideo() || !isVideoKind(materialModel_->materialType())) {
        return;
    }
    const QRectF f = frame();
    const double x = f.x();
    const double w = f.width();
    const double h = f.height();
    // The clip ends left of the view. One lying far to the right needs no such exit: its slot list
    // stays empty and the loop below removes everything.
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
    // The view's left edge measured from the clip's start; negative when the clip starts inside
    // the view.
    const double from = trackOffsetX - x;
    int k0 = 0;
    if (from > s) {
        // With s = 100 and from = 350 this gives 3, the slot from 300 to 400. The loop below
        // corrects a result that floating-point rounding made one too high.
        k0 = std::max(0, static_cast<int>(std::ceil(from / s)) - 1);
        while (k0 > 0 && k0 * s >= from) { // smallest k with (k + 1)·s ≥ from
            --k0;
        }
    }
    // Slots in view have their exact pictures made before those of the margin.
    visibleFirst_ = k0;
    // Continuing with a view 400 wide on a clip of 1000: 750 / 100 rounds up to 8, so the last
    // visible slot is 7.
    visibleLast_ = static_cast<int>(std::ceil(std::min(trackWidth + from, w) / s)) - 1;
    // One slot either side of the view is made too, so a short scroll finds it ready.
    k0 = std::max(0, k0 - 1);
    // One slot past the view's right edge but not past the clip's end: 850 in the example, so
    // slots 2 to 8 are kept while 3 to 7 are visible.
    const double e = std::min(trackWidth + trackOffsetX - x + s, w);
    QVector<int> list;
    for (int k = k0; k * s < e; ++k) {
        list.append(k);
    }
    // Taken before the list is thinned out below, as the range must cover slots already made or
    // under way. An empty list gives 0 to -1, which no index satisfies.
    keptFirst_ = list.isEmpty() ? 0 : list.first();
    keptLast_ = list.isEmpty() ? -1 : list.last();
    // Both ends travel in one atomic value, so a reader cannot see a new first with an old last.
    // The cast to quint32 keeps the sign bits of -1 from spilling into the upper half. It is
    // stored before new asks are made, since they check it.
    keptWindow_->store((qint64(keptFirst_) << 32) | quint32(keptLast_));
    for (int n : std::as_const(requestedPictures_)) {
        list.removeAll(n); // a running job makes it
    }
    for (auto it = drawPictureDictionary_.begin(); it != drawPictureDictionary_.end();) {
        const int n = it.key().toInt();
        if (n < keptFirst_ || n > keptLast_) {
            it.value()->hide();
            it.value()->deleteLater();
            it = drawPictureDictionary_.erase(it);
            exactPictures_.remove(n);
        } else {
            // A slot with just its quick picture stays in the list, so its exact one is asked for
            // unless an ask is already running.
            if (exactPictures_.contains(n)) {
                list.removeAll(n);
            }
            ++it;
        }
    }
    syncOverlay();
    drawPicturesWithArray(list, trackWidth, trackOffsetX);
}

void ZVTrackMaterialView::drawPicturesWithArray(const QVector<int>& indexes, double, double) {
    // The scale is a divisor in thumbnailSourceTime(), so it must be above 0 here.
    if (indexes.isEmpty() || !materialModel_ || !materialModel_->media() || !(secondWidth_ > 0)) {
        return;
    }
    // The asks work on copies: the record and the cell may change or go while they wait.
    const VEMedia& media = *materialModel_->media();
    const QString path = (media.isReverse() && !media.reversePath().isEmpty()) ? media.reversePath() : media.filePath();
    const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), frame().height());
    const int snapW = snapshotWidth(materialModel_->width(), materialModel_->height());
    // Decoded at the size the slot shows, in device pixels.
    const int pixelHeight = std::max(1, qRound(frame().height() * devicePixelRatioF()));
    // The 300-high reference scaled to the slot: 533 wide in a cell 50 high at a pixel ratio of 2
    // becomes 178 by 100.
    const QSize size(std::max(1, qRound(snapW * pixelHeight / 300.0)), pixelHeight);
    const double secondWidth = secondWidth_;
    const double speed = media.videoSpeed();
    const double leftTime = materialModel_->mediaLeftTime();
    const double totalTime = materialModel_->mediaTotalTime();
    const quint64 generation = pictureGeneration_;
    if (path.isEmpty() || snapW <= 0) {
        return;
    }
    QPointer<ZVTrackMaterialView> cell(this); // dereferenced only on the main thread
    // These three are shared by copy, so a waiting ask can read them after the cell is gone
    // without touching the cell.
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    const std::shared_ptr<std::atomic<quint64>> current = jobGeneration_;
    const std::shared_ptr<std::atomic<qint64>> window = keptWindow_;
    for (int n : indexes) {
        // Noted before the ask is handed over, so that its answer finds the index to remove and a
        // scroll meanwhile does not ask twice.
        requestedPictures_.insert(n);
        ZVThumbnailCache::Request ask;
        ask.path = path;
        ask.timeUs = thumbnailSourceTime(n, t, secondWidth, speed, leftTime, totalTime);
        ask.size = size;
        // A slot that shows nothing yet shows its key frame's picture at once, then its own.
        ask.quickFirst = !drawPictureDictionary_.contains(QString::asprintf("%d", n));
        ask.rank = n >= visibleFirst_ && n <= visibleLast_ ? 0 : 1;
        // Nobody left to show it, another scale, or scrolled away before its turn.
        ask.wanted = [alive, current, window, generation, n] {
            // Loaded once, so that both ends compared below come from the same window.
            const qint64 kept = window->load();
            return alive->load() && current->load() == generation && n >= int(kept >> 32) &&
                   n <= int(qint32(kept & 0xffffffff));
        };
        ask.deliver = [cell, n, generation](const QImage& picture, ZVThumbnailCache::Stage stage) {
            // The cell is looked up only inside this main-thread call, where it may turn out to be
            // gone.
            zv::Dispatch::main([cell, n, picture, stage, generation]() {
                if (cell) {
                    cell->takePicture(n, picture, static_cast<int>(stage), generation);
                }
            });
        };
        ZVThumbnailCache::sharedCache().request(std::move(ask));
    }
}

void ZVTrackMaterialView::takePicture(int index, const QImage& picture, int stage, quint64 generation) {
    using Stage = ZVThumbnailCache::Stage;
    if (generation != pictureGeneration_) {
        return; // another scale since: its asks are made anew
    }
    // The range may have moved since the ask was made, so the answer is checked against the
    // present one.
    const bool kept = index >= keptFirst_ && index <= keptLast_ && materialModel_;
    // A quick picture does not end the ask: the index stays in requestedPictures_ until the exact
    // one follows, and an exact picture already shown is not overwritten.
    if (static_cast<Stage>(stage) == Stage::Quick) {
        if (kept && !exactPictures_.contains(index)) {
            placePicture(index, picture, false);
        }
        return;
    }
    // Every other stage ends the ask. An exact picture for a slot scrolled away is not placed, and
    // the slot is asked for again when it returns.
    requestedPictures_.remove(index);
    if (static_cast<Stage>(stage) == Stage::Exact && kept) {
        placePicture(index, picture, true);
    } else if (static_cast<Stage>(stage) == Stage::Dropped && kept && !exactPictures_.contains(index)) {
        // Dropped while scrolled away, and in view again since: that scroll left it to this ask.
        drawPicturesWithArray({index}, 0, 0);
    }
    // Thumbnails made after the markers lie above them. Rebuilding the markers once the last ask
    // is done puts them on top again; the second sync also covers a cell without media, where the
    // rebuild returns early.
    if (requestedPictures_.isEmpty()) {
        updateZoomView();
        syncOverlay();
    }
}

void ZVTrackMaterialView::placePicture(int index, const QImage& picture, bool exact) {
    const QString key = QString::asprintf("%d", index);
    // Recorded even when the widget already exists, so that later scrolls do not ask for this slot
    // again.
    if (exact) {
        exactPictures_.insert(index);
    }
    // Reusing the widget keeps its place in the stacking order, so markers already above it stay
    // there.
    if (ZVFlippedImageView* shown = drawPictureDictionary_.value(key)) {
        shown->setImage(QPixmap::fromImage(picture)); // the exact picture takes the quick one's place
        return;
    }
    const double t = thumbnailSlotWidth(materialModel_->width(), materialModel_->height(), frame().height());
    auto* view = new ZVFlippedImageView(this);
    // Clicks and pointer moves over a thumbnail are meant for the cell beneath.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setImageScaling(ZVFlippedImageView::ScaleProportionallyDown);
    view->setImage(QPixmap::fromImage(picture));
    // Whole: the last slot runs past the clip's end and is cut there, not shrunk into what is left.
    view->setGeometry(mapFromFrameWhole(QRectF(index * t, 0, t, frame().height())));
    view->show();
    drawPictureDictionary_.insert(key, view);
    // The new thumbnail was stacked on top, so the overlay has to be shown or raised above it.
    syncOverlay();
}
