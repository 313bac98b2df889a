// Materials dragged from the library onto the timeline: the payload, where a material of a kind
// goes, the live drop shadow (a gap on the main track, a free place on other rows, a junction for a
// transition) and the drop itself through the ordinary adding operations.
#include "timeline/ZVTrackContent.h"

#include "data/VEMediaHelper.h"
#include "data/ZVClipLimitValues.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVHintView.h"
#include "platform/Json.h"
#include "timeline/ZVTrackGeometry.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace {

void setShadowOpacity(QWidget* shadow, double opacity) {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shadow->graphicsEffect())) {
        effect->setOpacity(opacity);
    }
}

// A time field, when present, is a number of seconds the timeline can hold.
bool validTime(const zv::json::Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) {
        return true;
    }
    if (!it->is_number()) {
        return false;
    }
    const double v = it->get<double>();
    return std::isfinite(v) && v >= 0 && v <= ZVClipLimits::kMaxTime;
}

} // namespace

const QString ZVTrackContent::kClipDragMimeType = QString::fromLatin1(ZVTrackMaterialModel::kDragMimeType);

ZVTrackMaterialModelPtr ZVTrackContent::dragDropModelFromMimeData(const QMimeData* data) {
    if (!data) {
        return nullptr;
    }
    // Our own drags say so; any other application's text is only taken when it is a clip record.
    const bool ours = data->hasFormat(kClipDragMimeType);
    const QByteArray bytes = ours ? data->data(kClipDragMimeType) : data->text().toUtf8();
    if (bytes.isEmpty() || bytes.size() > (1 << 24)) {
        return nullptr;
    }
    const auto parsed = zv::json::parse(bytes.toStdString());
    if (!parsed || !parsed->is_object()) {
        return nullptr;
    }
    const zv::json::Json& j = *parsed;
    const auto kind = j.find("materialType");
    if (kind == j.end() || !kind->is_number_integer() || kind->get<long long>() < 0 ||
        kind->get<long long>() > static_cast<long long>(MaterialTypeVoice)) {
        return nullptr;
    }
    for (const char* key : {"mediaOriginTime", "mediaTotalTime", "mediaLeftTime", "mediaRightTime"}) {
        if (!validTime(j, key)) {
            return nullptr;
        }
    }
    const auto path = j.find("filePath");
    const bool hasPath = path != j.end() && path->is_string() && !path->get<std::string>().empty();
    if (!ours && (!hasPath || j.find("mediaTotalTime") == j.end())) {
        return nullptr;
    }
    auto model = std::make_shared<ZVTrackMaterialModel>();
    ZVTrackMaterialModel::jsonMapper().read(*model, j);
    if (model->mediaRightTime() < model->mediaLeftTime()) {
        return nullptr;
    }
    return model;
}

quint64 ZVTrackContent::convertMaterialType(const ZVTrackMaterialModel& model, quint64 c) {
    const bool sound = model.hasAudioTrack();
    const bool video = model.isVideo();
    switch (model.materialType()) {
    case MaterialTypeVideo:
        return c == TrackTypePIP ? TrackTypePIP : (c == TrackTypeAudio && sound ? TrackTypeAudio : TrackTypeMain);
    case MaterialTypePhoto:
    case MaterialTypeSticker:
        return c == TrackTypePIP ? TrackTypePIP : TrackTypeMain;
    case MaterialTypeTitle:
        return c == TrackTypeText ? TrackTypeText : TrackTypeMain;
    case MaterialTypePIPVideo:
        if (c == TrackTypeMain) {
            return sound || video ? TrackTypeMain : TrackTypePIP;
        }
        return c == TrackTypeAudio && sound ? TrackTypeAudio : TrackTypePIP;
    case MaterialTypePIPPhoto:
    case MaterialTypePIPSticker:
        return c == TrackTypeMain ? TrackTypeMain : TrackTypePIP;
    case MaterialTypeText:
        return c == TrackTypeMain && model.hasTextVideo() ? TrackTypeMain : TrackTypeText;
    case MaterialTypeEffect:
    case MaterialTypeFilter:
        return TrackTypeEffect;
    case MaterialTypeTransition:
        return TrackTypeTransition;
    case MaterialTypeOverlay:
        return TrackTypeOverlay;
    case MaterialTypeMusic:
        if (c == TrackTypeMain || c == TrackTypePIP) {
            return video ? c : TrackTypeAudio;
        }
        return TrackTypeAudio;
    case MaterialTypeVoice:
        return TrackTypeRecord;
    default: // subtitles and anything else aim at the main track
        return TrackTypeMain;
    }
}

void ZVTrackContent::autoAddTrackWithTrackType(quint64 trackType) {
    if (trackType == TrackTypeTransition) {
        return;
    }
    for (const ZVTrackCategoryModel& row : std::as_const(dataSourceArray_)) {
        if (row.trackType() == trackType) {
            return;
        }
    }
    const ZVTrackCategoryModel row(trackType);
    addContent(row);
    if (mDelegate_) {
        mDelegate_->trackContentAddContent(this, row);
    }
}

QPointF ZVTrackContent::dropPointInContent(QWidget* dropView, const QPointF& location) const {
    if (!dropView || dropView == this) {
        return location;
    }
    if (isAncestorOf(dropView)) {
        return dropView->mapTo(this, location);
    }
    return mapFromGlobal(dropView->mapToGlobal(location));
}

// The row under a drop: the row at that height, else the last row.
qint64 ZVTrackContent::dropRowIndexAtContentY(double y) const {
    const qint64 n = std::min(contentItemArray_.size(), dataSourceArray_.size());
    const qint64 row = rowIndexAtContentY(y);
    return row >= 0 && row < n ? row : n - 1;
}

void ZVTrackContent::takeDropShadowAway() {
    dragDropShadowView()->setVisible(false);
}

bool ZVTrackContent::dropDestinationViewDraggingEntered(QWidget*, const QMimeData* data, const QPointF&) {
    dragDropModel_ = dragDropModelFromMimeData(data);
    if (!dragDropModel_) {
        return false;
    }
    autoAddTrackWithTrackType(convertMaterialType(*dragDropModel_, TrackTypeMain));
    ZVTrackLayerView* shadow = dragDropShadowView();
    const QRectF f = shadow->frame();
    shadow->setFrame(QRectF(f.x(), f.y(), dragDropModel_->mediaTotalTime() * secondWidth_, f.height()));
    refreshMainTrackMaterialArray();
    dropInsertIndex_ = mainTrackMaterialArray_.size();
    return true;
}

void ZVTrackContent::dropDestinationViewDraggingUpdated(QWidget* dropView, const QPointF& location) {
    if (!dragDropModel_) {
        return;
    }
    updateDragDropShadowViewWithPoint(dropPointInContent(dropView, location));
    dragDropShadowView()->setVisible(true);
    // Above the cells: a transition's shadow lies over the clip it will join.
    dragDropShadowView()->raise();
    updateTransitionViewFrame();
}

void ZVTrackContent::updateDragDropShadowViewWithPoint(const QPointF& p) {
    if (!dragDropModel_ || dataSourceArray_.isEmpty() || contentItemArray_.isEmpty()) {
        return;
    }
    const qint64 under = dropRowIndexAtContentY(p.y() + scrollOffsetY_);
    const quint64 c = dataSourceArray_[under].trackType();
    const quint64 e = convertMaterialType(*dragDropModel_, c);

    // Over a row of the kind it aims at, the material takes that row's form of its kind.
    ZVTrackMaterialModel& m = *dragDropModel_;
    auto adapt = [&m](std::initializer_list<std::pair<quint64, quint64>> pairs) {
        for (const auto& [from, to] : pairs) {
            if (m.materialType() == from) {
                m.setMaterialType(to);
            }
        }
    };
    if (e == c) {
        if (e == TrackTypeMain) {
            adapt({{MaterialTypePIPVideo, MaterialTypeVideo},
                   {MaterialTypePIPPhoto, MaterialTypePhoto},
                   {MaterialTypePIPSticker, MaterialTypeSticker},
                   {MaterialTypeText, MaterialTypeTitle},
                   {MaterialTypeMusic, MaterialTypeVideo}});
        } else if (e == TrackTypePIP) {
            adapt({{MaterialTypeVideo, MaterialTypePIPVideo},
                   {MaterialTypePhoto, MaterialTypePIPPhoto},
                   {MaterialTypeSticker, MaterialTypePIPSticker},
                   {MaterialTypeMusic, MaterialTypePIPVideo}});
        } else if (e == TrackTypeText) {
            adapt({{MaterialTypeTitle, MaterialTypeText}});
        } else if (e == TrackTypeAudio) {
            adapt({{MaterialTypeVideo, MaterialTypeMusic}, {MaterialTypePIPVideo, MaterialTypeMusic}});
        }
    }

    ZVTrackLayerView* shadow = dragDropShadowView();
    setShadowOpacity(shadow, 0.4);
    if (e == TrackTypeTransition) {
        setShadowOpacity(shadow, 1.0);
        dragTransitionInMainTrack(p, 0);
        return;
    }
    if (e == TrackTypeMain) {
        isMainTrackViewChanged_ = true; // the next reset closes the gap this opens
        dragViewInMainTrack(p, 0);
        return;
    }
    resetMainTrackMaterialView();
    qint64 target = under;
    if (c < e) {
        for (qint64 i = 0; i < dataSourceArray_.size(); ++i) {
            if (dataSourceArray_[i].trackType() == e) {
                target = i;
                break;
            }
        }
    } else if (c > e) {
        // The nearest row of that type above the pointer (rows are ordered by type).
        for (qint64 i = under; i >= 0; --i) {
            if (dataSourceArray_[i].trackType() == e) {
                target = i;
                break;
            }
        }
    }
    dragViewInCommonTrack(p, std::min<qint64>(target, contentItemArray_.size() - 1));
}

void ZVTrackContent::dragViewInMainTrack(const QPointF& p, qint64) {
    dragDropTrackIndex_ = 0;
    ZVTrackLayerView* shadow = dragDropShadowView();
    const double x = p.x() + scrollOffsetX_;
    const double w = shadow->frame().width();
    const qint64 n = mainTrackMaterialArray_.size();
    qint64 k = -1;
    for (qint64 i = 0; i < n; ++i) {
        const QRectF f = mainTrackMaterialArray_[i]->frame();
        if (f.x() <= x && x < f.x() + f.width()) {
            k = i;
            break;
        }
    }
    if (k >= 0) {
        // Over the clip right after the gap the gap moves behind it; over any other it opens before it.
        dropInsertIndex_ = dropInsertIndex_ == k ? k + 1 : k;
        if (x >= mainTrackMaterialArray_[k]->frame().x() + w) {
            dropInsertIndex_ = n;
        }
    } else if (n == 0 || x >= mainTrackMaterialArray_.last()->frame().x() + w) {
        dropInsertIndex_ = n;
    } else {
        return; // over the gap itself
    }
    // Only frames move: records and engine stay until the drop.
    double X = 0;
    for (qint64 j = 0; j < n; ++j) {
        ZVTrackMaterialView* cell = mainTrackMaterialArray_[j];
        const QRectF f = cell->frame();
        if (j == dropInsertIndex_) {
            shadow->setFrame(QRectF(X, f.y(), w, f.height()));
            X += w;
        }
        cell->setFrame(QRectF(X, f.y(), f.width(), f.height()));
        X += f.width();
    }
    updateTransitionViewFrame();
    if (dropInsertIndex_ >= n) {
        const QRectF band = n > 0 ? mainTrackMaterialArray_.last()->frame() : contentItemArray_.first()->frame();
        shadow->setFrame(QRectF(X, band.y(), w, band.height()));
    }
}

void ZVTrackContent::dragTransitionInMainTrack(const QPointF& p, qint64) {
    if (mainTrackMaterialArray_.isEmpty()) {
        return;
    }
    const double x = p.x() + scrollOffsetX_;
    ZVTrackMaterialView* k = mainTrackMaterialArray_.last();
    for (qint64 i = mainTrackMaterialArray_.size() - 1; i >= 0; --i) {
        const QRectF f = mainTrackMaterialArray_[i]->frame();
        if (f.x() <= x && x < f.x() + f.width()) {
            k = mainTrackMaterialArray_[i];
            break;
        }
    }
    const QRectF f = k->frame();
    // One second wide, 30 points high, ending 2 points before the clip's right edge.
    dragDropShadowView()->setFrame(
        QRectF(f.x() + f.width() - secondWidth_ - 2, f.y() + (f.height() - 30) / 2, secondWidth_, 30));
}

void ZVTrackContent::dragViewInCommonTrack(const QPointF& p, qint64 index) {
    if (index < 0 || index >= contentItemArray_.size()) {
        return;
    }
    dragDropTrackIndex_ = index;
    ZVTrackLayerView* shadow = dragDropShadowView();
    const double x = p.x() + scrollOffsetX_;
    const double w = shadow->frame().width();
    for (const ZVTrackMaterialView* cell : materialViewDic_->value(QString::number(index))) {
        const QRectF f = cell->frame();
        if (f.x() <= x + w && x <= f.x() + f.width()) {
            putViewInTheBack(index);
            return;
        }
    }
    // The shadow stands where the drop will land: on the frame of the grid nearest the pointer.
    const QRectF band = contentItemArray_[index]->frame();
    shadow->setFrame(QRectF(ZVTrackGeometry::timeAtPosition(x, secondWidth_) * secondWidth_, band.y(), w, band.height()));
}

void ZVTrackContent::putViewInTheBack(qint64 index) {
    if (index < 0 || index >= contentItemArray_.size()) {
        return;
    }
    double end = 0;
    for (const ZVTrackMaterialView* cell : materialViewDic_->value(QString::number(index))) {
        end = std::max(end, cell->frame().x() + cell->frame().width());
    }
    ZVTrackLayerView* shadow = dragDropShadowView();
    const QRectF band = contentItemArray_[index]->frame();
    shadow->setFrame(QRectF(end, band.y(), shadow->frame().width(), band.height()));
}

void ZVTrackContent::dropDestinationViewDraggingExited(QWidget* dropView, const QPointF& location) {
    const QPointF p = dropPointInContent(dropView, location);
    if (p.x() <= 0) {
        updateDragDropShadowViewWithPoint(QPointF(0, p.y())); // left through the start: it stays there
    } else {
        takeDropShadowAway();
    }
    resetMainTrackMaterialView();
}

bool ZVTrackContent::dropDestinationViewPerformDragOperation(QWidget* dropView, const QPointF& location) {
    const QRectF shadow = dragDropShadowView()->frame();
    refreshMaxSeekTime(shadow.x() + shadow.width());
    if (dragDropModel_ && dragDropModel_->materialType() == MaterialTypeTransition) {
        refreshSeekTime(shadow.x()); // names the junction; it lands on no time of its own
    } else {
        // The playhead is where a clip off the main track lands: a whole frame, not the shadow's
        // point divided by a scale whose points fall between frames.
        moveSeekTime(ZVTrackGeometry::timeAtPosition(shadow.x(), secondWidth_));
    }
    refreshContentFrame(maxSeekTime_ * secondWidth_);
    takeDropShadowAway();
    const ZVTrackMaterialModelPtr model = std::move(dragDropModel_);
    dragDropModel_.reset();
    if (!model) {
        return false;
    }
    if (model->thumImage().width() == 0 && !model->cover().isEmpty()) {
        model->setThumImage(VEMediaHelper::recordThumb(QImage(model->cover())));
    }
    if (model->materialType() == MaterialTypeTransition) {
        for (const auto& cells : std::as_const(*materialViewDic_)) {
            for (ZVTrackMaterialView* cell : cells) {
                cell->setSelected(0);
            }
        }
        if (!addTransitionMaterialView(model)) {
            // Said where the user looks, so that a drop that lands nowhere is not taken for a fault.
            ZVHintView::showHint(localizedString(QStringLiteral("TransitionNeedsJunction")), window());
            resetMainTrackMaterialView();
            return false;
        }
    } else {
        // A row that does not take the material's kind (rows changed, or a kind the table sends to
        // the main track) is never given it: the material goes to the first row of its own type.
        const quint64 needed = ZVTrackCategoryModel::trackTypeForMaterialType(model->materialType());
        const qint64 row = dragDropTrackIndex_;
        const bool fits = row >= 0 && row < dataSourceArray_.size() && dataSourceArray_[row].trackType() == needed;
        ZVTrackMaterialView* cell =
            fits ? addMaterialViewToTrackWithIndex(model, row) : addMaterialViewWithTrackType(model, needed);
        if (!cell) {
            resetMainTrackMaterialView();
            return false;
        }
        const QPointF p = dropPointInContent(dropView, location);
        const qint64 under = dropRowIndexAtContentY(p.y() + scrollOffsetY_);
        if (needed == TrackTypeMain || (under >= 0 && dataSourceArray_[under].trackType() == TrackTypeMain)) {
            refreshMainTrackMaterialArray();
            isMainTrackViewChanged_ = true; // every main-track cell back where its record puts it
            resetMainTrackMaterialView();
            resetMainTrackSceneTime();
            resetMaxSeekTime();
            updateTransitionViewFrame();
        }
    }
    resetMainTrackMaterialView();
    refreshExtent(); // the end follows the clips again, not the shadow
    queuePreviewRefresh();
    scheduleDraftSave();
    return true;
}

void ZVTrackContent::dropDestinationViewDraggingEnded(QWidget* dropView, const QPointF& location) {
    const QPointF p = dropPointInContent(dropView, location);
    if (p.x() < 0 || p.y() < 0) {
        takeDropShadowAway();
    }
    scheduleConsistencyCheck("a drop");
}

// ---- Drags from the library, as the window system delivers them ----

void ZVTrackContent::dragEnterEvent(QDragEnterEvent* event) {
    lastDragAt_ = event->position();
    if (!dropDestinationViewDraggingEntered(nullptr, event->mimeData(), lastDragAt_)) {
        event->ignore();
        return;
    }
    dropDestinationViewDraggingUpdated(nullptr, lastDragAt_);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ZVTrackContent::dragMoveEvent(QDragMoveEvent* event) {
    if (!dragDropModel_) {
        event->ignore();
        return;
    }
    lastDragAt_ = event->position();
    dropDestinationViewDraggingUpdated(nullptr, lastDragAt_);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ZVTrackContent::dragLeaveEvent(QDragLeaveEvent* event) {
    dropDestinationViewDraggingExited(nullptr, lastDragAt_);
    event->accept();
}

void ZVTrackContent::dropEvent(QDropEvent* event) {
    lastDragAt_ = event->position();
    const bool took = dropDestinationViewPerformDragOperation(nullptr, lastDragAt_);
    dropDestinationViewDraggingEnded(nullptr, lastDragAt_);
    if (took) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
