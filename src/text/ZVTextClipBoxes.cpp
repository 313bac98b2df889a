#include "text/ZVTextClipBoxes.h"

#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVTrackMaterialEngine.h"
#include "engine/include/rdve.h"
#include "preview/BaseVideoView.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextField.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QPointer>

namespace ZVTextClipBoxes {

namespace {

QSizeF areaOf(const QWidget& layer) {
    return QSizeF(float(layer.width()), float(layer.height()));
}

bool sameRect(const SLIDE_RECT& a, const SLIDE_RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Draws `piece` into `box` as it is now; the box rests hidden behind the piece's engine caption.
void draw(ZVTextField& box, const ZVSubtitleBaseModelPtr& piece, const ZVTrackMaterialModelPtr& clip) {
    const SubtitleParamPtr p = paramOf(*piece, box.parentWidget() ? box.parentWidget()->height() : 0);
    box.setPiece(piece, clip);
    box.setParam(p);
    box.setOldparam(p->mutableCopy());
    box.setOrignparam(p->mutableCopy());
    box.setAngle(float(p->angle()));
    box.setAlignmentType(p->alignmentType());
    if (QWidget* area = box.parentWidget()) {
        box.setFrameRect(frameOf(*p, areaOf(*area)));
    }
    box.setDrawnParam(p->mutableCopy());
    box.rest();
}

} // namespace

bool isTextClip(const ZVTrackMaterialModel& clip) {
    return clip.materialType() == MaterialTypeText || clip.materialType() == MaterialTypeTitle;
}

ZVTextBgView* layer() {
    if (auto* shown = qobject_cast<ZVTextBgView*>(VEMediaManager::shareVirualVideo().textBGView())) {
        return shown;
    }
    // Without a preview (an export, a test) the boxes still need an area of the picture's size.
    static QPointer<ZVTextBgView> hidden;
    if (!hidden) {
        hidden = new ZVTextBgView;
        hidden->setAttribute(Qt::WA_DontShowOnScreen);
    }
    const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
    hidden->resize(frame.width() > 0 && frame.height() > 0 ? frame.toSize() : QSize(1280, 720));
    return hidden;
}

SubtitleParamPtr paramOf(const ZVSubtitleBaseModel& piece, double pictureHeight) {
    auto p = std::make_shared<SubtitleParam>();
    const SLIDE_RECT r = piece.rtShow();
    p->setLeft(r.left);
    p->setTop(r.top);
    p->setRight(r.right);
    p->setBottom(r.bottom);
    p->setAngle(piece.angle());
    p->setMotion(piece.motion());
    p->setMotionTime(float(piece.motionTime()));
    p->setNTimelineStart(double(piece.nTimelineStart()));
    p->setNTimelineEnd(double(piece.nTimelineEnd() - piece.nTimelineStart()));
    p->setCaption(piece.hCaption());
    p->setAlpha(1);
    if (auto* text = dynamic_cast<const ZVSubtitleTextModel*>(&piece)) {
        p->setTextContent(text->textContent());
        p->setFontName(text->fontName());
        p->setFontFile(text->fontFile());
        p->setFontSize(ZVCaptionFontScale::shown(text->fontSize(), pictureHeight));
        p->setFontColor(text->textColor());
        p->setBold(text->bold());
        p->setItalic(text->italic());
        p->setUnderline(text->underline());
        p->setVertical(text->vertical());
        p->setStrokeWidth(text->strokeWidth());
        p->setBordColor(text->borderColor());
        p->setShadow(text->shadow());
        p->setShadowColor(text->shadowColor());
        if (text->useBackClr()) {
            p->setBackColor(text->backgroundColor());
        }
        p->setAlpha(text->alpha());
        p->setAlignmentType(int(text->textAlignment()));
        return p;
    }
    // Pictures keep their shape when pulled by a corner; a colour block is a background, pulled freely.
    auto* video = dynamic_cast<const ZVSubtitleVideoModel*>(&piece);
    p->setImageaddress(video && !video->imagePath().isEmpty() ? video->imagePath() : piece.filePath());
    p->setIsBack(piece.subtitleType() == SubtitleTypeColor);
    p->setShowRect(QRectF(0, 0, double(r.right) - r.left, double(r.bottom) - r.top));
    return p;
}

QRectF frameOf(const SubtitleParam& p, QSizeF area) {
    const double W = area.width(), H = area.height();
    return QRectF(W * p.left(), H * p.top(), W * (p.right() - p.left()), H * (p.bottom() - p.top()));
}

void makeBoxes(const ZVTrackMaterialModelPtr& clip) {
    if (!clip || !isTextClip(*clip)) {
        return;
    }
    ZVTextBgView* area = layer();
    // Boxes of clips that are gone go with them.
    for (ZVTextField* box : area->findChildren<ZVTextField*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (box->isBound() && !box->clip()) {
            box->deleteLater();
        }
    }
    const QList<QPointer<ZVTextField>> before = clip->textParamFields();
    // Boxes someone gave the clip that show no piece of it are theirs: the clip keeps them.
    for (const QPointer<ZVTextField>& b : before) {
        if (b && !b->isBound()) {
            return;
        }
    }
    QList<QPointer<ZVTextField>> boxes;
    for (const ZVSubtitleBaseModelPtr& piece : clip->subtitleArray()) {
        if (!piece) {
            continue;
        }
        ZVTextField* box = nullptr;
        for (const QPointer<ZVTextField>& b : before) {
            if (b && b->piece() == piece && b->clip() == clip) {
                box = b;
                break;
            }
        }
        if (!box || box->parentWidget() != area) {
            box = new ZVTextField(QRectF(), area);
            box->hide();
        }
        draw(*box, piece, clip);
        boxes.append(box);
    }
    for (const QPointer<ZVTextField>& b : before) {
        // A copy of a clip shares its list until it gets boxes of its own: those stay with their clip.
        if (b && !boxes.contains(b) && b->clip() == clip) {
            b->deleteLater();
        }
    }
    clip->setTextParamFields(boxes);
}

bool commit(ZVTextField& box) {
    const ZVSubtitleBaseModelPtr piece = box.piece();
    const ZVTrackMaterialModelPtr clip = box.clip();
    const SubtitleParamPtr p = box.param();
    if (!piece || !clip || !p) {
        return false;
    }
    const QSizeF area = box.parentWidget() ? areaOf(*box.parentWidget()) : QSizeF();
    // The record's own fractions stand while they still give the box's frame: a box that was not
    // moved gives its piece back the very numbers it was drawn from.
    if (area.width() > 0 && area.height() > 0 && frameOf(*p, area) != box.frameRect()) {
        ZVTextField::writeFractions(*p, box.frameRect(), area);
    }
    const SubtitleParamPtr drawn = box.drawnParam();
    bool changed = false;
    if ((!drawn || !sameRect(p->slideRect(), drawn->slideRect())) && !sameRect(p->slideRect(), piece->rtShow())) {
        piece->setRtShow(p->slideRect());
        changed = true;
    }
    if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(piece.get())) {
        // The box shows the piece's size at the picture's scale: a size it did not change is the piece's.
        if ((!drawn || drawn->fontSize() != p->fontSize()) && p->fontSize() > 0 &&
            p->fontSize() != ZVCaptionFontScale::shown(text->fontSize(), area.height())) {
            text->setFontSize(ZVCaptionFontScale::kept(p->fontSize(), area.height()));
            changed = true;
        }
        if ((!drawn || drawn->textContent() != p->textContent()) && p->textContent() != text->textContent()) {
            text->setTextContent(p->textContent());
            changed = true;
        }
        if (changed) {
            text->setFilePath(QString()); // drawn again from the piece when the engine shows it
        }
    }
    const RDVE_HANDLE h = VEMediaManager::shareVirualVideo().hVirualVideo();
    if (changed || !piece->hCaption()) {
        ZVTrackMaterialEngine().addSubtitle(piece, clip, 0);
        ZVVideoSubtitleView::followPiece(clip, piece);
    } else {
        rdVESetCaptionStatus(h, piece->hCaption(), 1);
    }
    p->setCaption(piece->hCaption());
    box.setDrawnParam(p->mutableCopy());
    rdVEPreviewRefresh(h);
    return changed;
}

ZVTextField* boxOf(const ZVTrackMaterialModel& clip, const ZVSubtitleBaseModel* piece) {
    for (const QPointer<ZVTextField>& b : clip.textParamFields()) {
        if (b && b->piece().get() == piece) {
            return b;
        }
    }
    return nullptr;
}

bool showsPiece(const ZVTrackMaterialModel& clip, const ZVSubtitleBaseModel* piece) {
    const ZVTextField* box = boxOf(clip, piece);
    return box && box->isVisable() && box->isVisible();
}

void install() {
    ZVTrackMaterialView::setTextBoxMaker([](const ZVTrackMaterialModelPtr& clip) { makeBoxes(clip); });
    BaseVideoView::setTextBGViewFactory([] { return new ZVTextBgView; });
}

} // namespace ZVTextClipBoxes
