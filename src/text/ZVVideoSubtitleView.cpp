/*
 * Lays an editable box over the preview for the text and picture pieces of one clip, switching
 * their engine captions off meanwhile. setMaterialModel builds boxes_ and boxPieces_ parallel to
 * the clip's subtitle array, and a piece's index there is also its box's view tag. Boxes report
 * changes, which are written into the pieces as fractions of the overlay. registerTextEdit
 * compares the pieces with committedPieces_, the state after the last step, and records the
 * difference for undo. Ending the edit redraws changed texts and gives the pieces back to the
 * engine, with givenPieces_ telling which texts changed since they were shown.
 */
#include "text/ZVVideoSubtitleView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVTrackMaterialEngine.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVCropBoxGeometry.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVTextField.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackUndoModel.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
RDVE_HANDLE timelineVideo() {
    return VEMediaManager::shareVirualVideo().hVirualVideo();
}

// Texts of the text row and opening or closing titles: their edits are undone one gesture at a time
// (subtitle clips are undone by their panel, one step per OK).
bool isTextClip(const ZVTrackMaterialModel& clip) {
    return clip.materialType() == MaterialTypeText || clip.materialType() == MaterialTypeTitle;
}

// Raw pointers are enough here: the constructor adds the overlay and the destructor takes it out.
// The static functions reach the overlays through this list.
std::vector<ZVVideoSubtitleView*>& liveOverlays() {
    static std::vector<ZVVideoSubtitleView*> overlays;
    return overlays;
}
} // namespace

// True while an overlay still holds boxes for this text or title clip; once they are cleared, it
// records no steps for it.
bool ZVVideoSubtitleView::recordsStepsOf(const ZVTrackMaterialModelPtr& clip) {
    return clip && isTextClip(*clip) && std::any_of(liveOverlays().begin(), liveOverlays().end(), [&](auto* o) {
               return o->materialModel_ == clip && !o->boxes_.empty();
           });
}

void ZVVideoSubtitleView::followPiece(const ZVTrackMaterialModelPtr& clip, const ZVSubtitleBaseModelPtr& piece) {
    for (ZVVideoSubtitleView* o : liveOverlays()) {
        // The null test matters: an overlay without a clip would otherwise match a null one.
        if (clip && o->materialModel_ == clip) {
            o->follow(piece);
        }
    }
}

void ZVVideoSubtitleView::stepAsideForTextBoxes(const ZVTrackMaterialModelPtr& clip) {
    for (ZVVideoSubtitleView* o : liveOverlays()) {
        if (!clip || o->materialModel_ != clip) {
            continue;
        }
        for (size_t i = 0; i < o->boxes_.size(); ++i) {
            const ZVSubtitleBaseModelPtr piece = o->boxPieces_[i].lock();
            // A box may be null for a piece that has none, and a piece may have gone since, as
            // boxPieces_ holds it weakly.
            if (QWidget* box = o->boxes_[i]; box && piece) {
                // Works both ways: the box hides while the text-box layer shows the piece and
                // comes back when it no longer does.
                box->setVisible(!ZVTextClipBoxes::showsPiece(*clip, piece.get()));
            }
        }
    }
    ZVTextClipBoxes::layer()->updateMouseArea();
}

void ZVVideoSubtitleView::follow(const ZVSubtitleBaseModelPtr& piece) {
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (!piece || boxPieces_[i].lock() != piece) {
            continue;
        }
        if (auto* t = qobject_cast<ZVCropTextView*>(boxes_[i].data())) {
            // If the box reports this rectangle back, cropTextViewClipRectChanged finds it equal
            // to the piece's own and writes nothing.
            t->setClipRect(boxRect(piece->rtShow()));
            t->setIsNotSendDelegate(true);
            showPiece(*t, std::dynamic_pointer_cast<ZVSubtitleTextModel>(piece));
        } else if (auto* p = qobject_cast<ZVCropImageView*>(boxes_[i].data())) {
            p->setClipRect(boxRect(piece->rtShow()));
        }
    }
}

// showingPiece_ is up while the text is laid out, so a rectangle the box reports during
// setTextModel is not taken for a user's change and written into the piece.
void ZVVideoSubtitleView::showPiece(ZVCropTextView& box, const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    box.setPictureHeight(height());
    showingPiece_ = true;
    box.setTextModel(piece);
    showingPiece_ = false;
}

void ZVVideoSubtitleView::install() {
    ZVCaptionOverlay::setFactory([](QWidget* parent) -> ZVCaptionOverlay* { return new ZVVideoSubtitleView(parent); });
}

ZVVideoSubtitleView::ZVVideoSubtitleView(QWidget* parent) : ZVCaptionOverlay(parent) {
    setObjectName(QStringLiteral("subtitleView"));
    setAttribute(Qt::WA_TranslucentBackground);
    liveOverlays().push_back(this);
    auto& center = zv::NotificationCenter::defaultCenter();
    center.addObserver(this, N::ChangeLanguageNotification, [this](const zv::NotificationEvent&) {
        for (QWidget* w : findChildren<QWidget*>()) {
            w->update();
        }
    });
    center.addObserver(this, N::SubtitleChangeTextModelNotification, [this](const zv::NotificationEvent& e) {
        subtitleChangeTextInEdit(e.userInfo.value(K::textModel).value<ZVSubtitleBaseModelPtr>());
    });
    center.addObserver(this, N::SubtitleDoneClickedInEditNotification, [this](const zv::NotificationEvent& e) {
        if (materialModel_) {
            subtitleDoneClickedInEdit(e.userInfo.value(K::subtitleModel).value<ZVSubtitleBaseModelPtr>());
        }
    });
    // Whichever way the panel that opened the overlay closes, the captions go back to the engine.
    for (const QString& name :
         {N::AddSubtitleViewClosedNotification, N::EditVideoDoneNotification, N::EditVideoCancelNotification}) {
        // Several of these may arrive for one closing; after the first there is no clip left and
        // endEditing has nothing to do.
        center.addObserver(this, name, [this](const zv::NotificationEvent&) { endEditing(); });
    }
}

ZVVideoSubtitleView::~ZVVideoSubtitleView() {
    // Both the list and the observers hold this pointer, so both must let go of it here.
    std::erase(liveOverlays(), this);
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- placement ----

QRectF ZVVideoSubtitleView::boxRect(const SLIDE_RECT& r) const {
    // For a 640 by 360 overlay, left 0.25, top 0.75, right 0.75 and bottom 0.875 give a box at
    // (160, 270) of 320 by 45. The differences are taken in double to keep float rounding out of
    // the size.
    const double W = width(), H = height();
    return QRectF(W * r.left, H * r.top, W * (double(r.right) - r.left), H * (double(r.bottom) - r.top));
}

SLIDE_RECT ZVVideoSubtitleView::slideRect(const QRectF& b) const {
    // An overlay not yet laid out may have no size; 1 stands in to avoid dividing by zero.
    const double W = width() > 0 ? width() : 1, H = height() > 0 ? height() : 1;
    return makeSlideRect(float(b.x() / W), float(b.y() / H), float((b.x() + b.width()) / W),
                         float((b.y() + b.height()) / H));
}

// The upright size that encloses a box turned by `a` degrees. The angle is first folded into the
// first quarter, where sine and cosine are both positive: 100 by 40 at 120 degrees counts as 60
// and gives about 84.6 by 106.6. Exactly 90, 180 and 270 skip the folding and still come out right
// through the absolute values.
QSizeF ZVVideoSubtitleView::turnedHitSize(QSizeF size, double a) {
    if (a > 90 && a < 180) {
        a = 180 - a;
    } else if (a > 180 && a < 270) {
        a = a - 180;
    } else if (a > 270 && a < 360) {
        a = 360 - a;
    }
    const double t = a / 180 * std::numbers::pi;
    const double w = size.width(), h = size.height();
    return QSizeF(std::abs(w * std::cos(t) + h * std::sin(std::abs(t))),
                  std::abs(h * std::cos(t) + w * std::sin(std::abs(t))));
}

// ---- showing a clip ----

void ZVVideoSubtitleView::clearBoxes() {
    for (QPointer<QWidget>& box : boxes_) {
        // The QPointer is null if the box was already deleted, and deleting null does nothing.
        delete box.data();
    }
    boxes_.clear();
    // Cleared together with boxes_, since other methods index both with the same number; the two
    // indices below would otherwise point at boxes that are gone.
    boxPieces_.clear();
    selectedSubtitle_ = -1;
    clickedIndex_ = -1;
}

// Showing a clip rewrites its pieces' editable flags to mark the selected one. This restores the
// earlier flags, but not when another piece was selected meanwhile, as the new marks then belong
// to the new selection.
void ZVVideoSubtitleView::putSelectionMarksBack() {
    if (!materialModel_ || !isTextClip(*materialModel_) || materialModel_->selectedSubtitle() != givenSelected_) {
        return;
    }
    const auto& pieces = materialModel_->subtitleArray();
    // Pieces may have been added since the flags were noted, hence the second bound.
    for (size_t i = 0; i < pieces.size() && i < givenEditable_.size(); ++i) {
        if (pieces[i]) {
            pieces[i]->setEditable(givenEditable_[i]);
        }
    }
}

void ZVVideoSubtitleView::setMaterialModel(const ZVTrackMaterialModelPtr& clip) {
    if (materialModel_ && !boxes_.empty()) {
        // The old clip is finished while materialModel_ and boxes_ still belong to it, because its
        // text heights are read from the boxes. The null argument matters: with a piece, the
        // delayed callback would clear the boxes made below for the new clip.
        subtitleDoneClickedInEdit(nullptr);
        putSelectionMarksBack();
    }
    materialModel_ = clip;
    clearBoxes();
    if (!clip) {
        return;
    }
    const RDVE_HANDLE h = timelineVideo();
    const auto& pieces = clip->subtitleArray();
    // Copied before the loop below changes flags and font sizes.
    givenPieces_ = ZVCopySubtitlePieces(pieces);
    givenSelected_ = clip->selectedSubtitle();
    givenEditable_.clear();
    for (const ZVSubtitleBaseModelPtr& piece : pieces) {
        // A null piece adds false, which keeps the flags in step with the piece indices.
        givenEditable_.push_back(piece && piece->editable());
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ZVSubtitleBaseModelPtr& piece = pieces[i];
        QWidget* made = nullptr;
        if (piece) {
            if (piece->hCaption()) {
                rdVESetCaptionStatus(h, piece->hCaption(), 0); // the box shows it while it is edited
            }
            const bool selected = qint64(i) == clip->selectedSubtitle();
            piece->setEditable(selected);
            if (selected) {
                selectedSubtitle_ = qint64(i);
            }
            const QRectF r = boxRect(piece->rtShow());
            if (auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(piece)) {
                auto* box = new ZVCropTextView(zv::cropbox::frameOf(r), this);
                box->setViewTag(qint64(i));
                box->setMDelegate(this);
                box->setFitsTextToBox(isTextClip(*clip));
                // A piece without a font size gets one from its box: the height divided by the
                // text's height in font sizes. A box 90 high with a percentage of 1.5 gives 60,
                // which is then converted for the overlay's height. It must be set before
                // showPiece lays the text out.
                if (text->fontSize() == 0) {
                    const double hp = text->heightPercentage() > 0 ? text->heightPercentage() : 1;
                    text->setFontSize(ZVCaptionFontScale::kept(r.height() / hp, height()));
                }
                showPiece(*box, text);
                made = box;
            } else if (!piece->filePath().isEmpty()) {
                auto* box = new ZVCropImageView(zv::cropbox::frameOf(r), this);
                box->setViewTag(qint64(i));
                box->setMDelegate(this);
                auto video = std::dynamic_pointer_cast<ZVSubtitleVideoModel>(piece);
                // A video piece is shown by its still image, not by the video file itself.
                box->setImageFilePath(video ? video->imagePath() : piece->filePath());
                box->setEditabled(piece->editable());
                made = box;
            }
        }
        if (made) {
            // A piece the text-box layer shows has its box there.
            made->setVisible(!piece || !ZVTextClipBoxes::showsPiece(*clip, piece.get()));
        }
        // A null box is added too, so that box, piece and view tag keep the same index.
        boxes_.emplace_back(made);
        boxPieces_.emplace_back(piece);
    }
    // Taken after the loop, so the flags and font sizes filled in above do not count as an edit to
    // undo.
    committedPieces_ = ZVCopySubtitlePieces(pieces);
    // The text-box layer beside this overlay leaves the mouse to these new boxes.
    ZVTextClipBoxes::layer()->updateMouseArea();
    rdVEPreviewRefresh(h);
}

void ZVVideoSubtitleView::endEditing() {
    if (materialModel_ && !boxes_.empty()) {
        subtitleDoneClickedInEdit(nullptr);
        putSelectionMarksBack();
        clearBoxes();
    }
    materialModel_.reset();
}

// Redraws what needs it and gives the pieces back to the engine. `piece` is used solely as a sign:
// when it is not null, the boxes are cleared after the delay; with null, the caller looks after
// them.
void ZVVideoSubtitleView::subtitleDoneClickedInEdit(const ZVSubtitleBaseModelPtr& piece) {
    if (!materialModel_) {
        return;
    }
    registerTextEdit(); // typing not yet ended by a click is a step of its own
    ZVTrackMaterialEngine engine;
    const auto& pieces = materialModel_->subtitleArray();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ZVSubtitleBaseModelPtr& p = pieces[i];
        // Skips a piece that has taken the place of the one its box was made for. Pieces beyond
        // the boxes still go to the engine.
        if (!p || (i < boxPieces_.size() && boxPieces_[i].lock() != p)) {
            continue;
        }
        // An untouched text of a text or title clip keeps the picture it came with.
        const bool unchanged = isTextClip(*materialModel_) && i < givenPieces_.size() && givenPieces_[i] &&
                               ZVSameSubtitlePieces({givenPieces_[i]}, {p});
        // A picture drawn for the piece since it was shown (its panel restyled it, box and picture made
        // for each other) is the one the panel's step holds: drawn again here it would show otherwise
        // than its redo does.
        const bool drawnSinceShown = !isTextClip(*materialModel_) && i < committedPieces_.size() &&
                                     committedPieces_[i] && !p->filePath().isEmpty() &&
                                     p->filePath() != committedPieces_[i]->filePath();
        if (auto* text = dynamic_cast<ZVSubtitleTextModel*>(p.get()); text && !unchanged && !drawnSinceShown) {
            // The picture's font follows the box: its height in font sizes is the box's own.
            if (auto* box = i < boxes_.size() ? qobject_cast<ZVCropTextView*>(boxes_[i].data()) : nullptr) {
                text->setHeightPercentage(box->heightPercentage());
            }
            const QString path = ZVSubtitleToPicture::convertSubtitleText(*text, QSizeF(size()));
            // An empty path means no picture was made; the piece then keeps its former file.
            if (!path.isEmpty()) {
                text->setFilePath(path);
            }
        }
        // Done for pieces that were not redrawn as well, since setMaterialModel switched their
        // captions off.
        engine.addSubtitle(p, materialModel_, 0);
    }
    // The pictures drawn again show what the last step holds: no step of their own.
    committedPieces_ = ZVCopySubtitlePieces(pieces);
    // Renewed so that ending again without further edits finds nothing to redraw.
    givenPieces_ = ZVCopySubtitlePieces(pieces);
    const bool clear = bool(piece);
    // The lambda takes a bool instead of the piece, so the piece is not kept alive by the wait.
    zv::Dispatch::after(100, this, [this, clear] {
        rdVEPreviewRefresh(timelineVideo());
        if (clear) {
            clearBoxes();
        }
    });
}

void ZVVideoSubtitleView::subtitleChangeTextInEdit(const ZVSubtitleBaseModelPtr& piece) {
    auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(piece);
    // Changes from a panel go to the selected box, so without a selection, or for a piece that is
    // not text, there is nothing to do.
    if (!text || selectedSubtitle_ < 0 || selectedSubtitle_ >= qint64(boxes_.size())) {
        return;
    }
    auto* box = qobject_cast<ZVCropTextView*>(boxes_[size_t(selectedSubtitle_)].data());
    if (!box) {
        return;
    }
    box->setClipRect(boxRect(text->rtShow()));
    box->setIsNotSendDelegate(true);
    box->setPictureHeight(height());
    // Unlike showPiece this leaves showingPiece_ down, so a rectangle the box reports while laying
    // out the changed text is written into the piece.
    box->setTextModel(text);
}

// ---- reports of the boxes ----

ZVSubtitleBaseModelPtr ZVVideoSubtitleView::pieceAt(qint64 tag) const {
    // A tag can outlive its piece when the clip's array gets shorter; callers then get null and do
    // nothing.
    if (!materialModel_ || tag < 0 || tag >= qint64(materialModel_->subtitleArray().size())) {
        return nullptr;
    }
    return materialModel_->subtitleArray()[size_t(tag)];
}

void ZVVideoSubtitleView::post(const QString& name, const ZVSubtitleBaseModelPtr& piece) {
    if (!piece) {
        return;
    }
    zv::NotificationCenter::defaultCenter().postNotification(name, nullptr,
                                                             {{K::subtitleModel, QVariant::fromValue(piece)}});
}

namespace {
// A box reported where its piece already is (a click, a text laid out again at the same size)
// changes nothing, not even by the rounding of the piece's fractions.
bool sameBox(const QRectF& a, const QRectF& b) {
    // In overlay points. Fractions are floats, off by up to about 3e-8 near 1, which is some
    // 0.00006 points on a width of 1920 and so well below this limit.
    constexpr double e = 1e-3;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e &&
           std::abs(a.right() - b.right()) < e && std::abs(a.bottom() - b.bottom()) < e;
}
} // namespace

void ZVVideoSubtitleView::cropTextViewClipRectChanged(ZVCropTextView* box, const QRectF& rect) {
    if (showingPiece_) {
        return;
    }
    if (const ZVSubtitleBaseModelPtr piece = pieceAt(box->viewTag());
        piece && !sameBox(rect, boxRect(piece->rtShow()))) {
        // No undo step yet: a text box reports during the gesture, and the step is recorded when
        // its edit ends or the next press begins.
        piece->setRtShow(slideRect(rect));
        post(N::SubtitleChangeFrameInVideoNotification, piece);
    }
}

void ZVVideoSubtitleView::cropTextViewContentTextChanged(ZVCropTextView* box, const QString& text) {
    if (auto piece = std::dynamic_pointer_cast<ZVSubtitleTextModel>(pieceAt(box->viewTag()))) {
        piece->setTextContent(text);
        post(N::SubtitleChangeTextInVideoNotification, piece);
    }
}

void ZVVideoSubtitleView::cropTextViewFontChanged(ZVCropTextView* box, const QFont&) {
    if (auto piece = std::dynamic_pointer_cast<ZVSubtitleTextModel>(pieceAt(box->viewTag()))) {
        // The size comes from the box in the form the piece keeps, not from the reported font.
        piece->setFontSize(box->keptFontSize());
        post(N::SubtitleChangeTextInVideoNotification, piece);
    }
}

void ZVVideoSubtitleView::cropImageViewClipRectChanged(ZVCropImageView* box, const QRectF& rect) {
    if (const ZVSubtitleBaseModelPtr piece = pieceAt(box->viewTag());
        piece && !sameBox(rect, boxRect(piece->rtShow()))) {
        piece->setRtShow(slideRect(rect));
        registerTextEdit(); // a picture box reports once, when the mouse goes up
    }
}

void ZVVideoSubtitleView::cropTextViewEditEnded(ZVCropTextView*) {
    registerTextEdit();
}

// Turns whatever changed since committedPieces_ into one undo step. It returns at once when
// nothing differs, so it can be called at the start and end of gestures without making empty
// steps.
void ZVVideoSubtitleView::registerTextEdit() {
    if (!materialModel_ || !isTextClip(*materialModel_) || boxes_.empty()) {
        return;
    }
    const auto& pieces = materialModel_->subtitleArray();
    if (ZVSameSubtitlePieces(committedPieces_, pieces)) {
        return;
    }
    // The step names the picture each piece is shown with, so a text drawn differently is drawn now.
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto* text = dynamic_cast<ZVSubtitleTextModel*>(pieces[i].get());
        auto* box = i < boxes_.size() ? qobject_cast<ZVCropTextView*>(boxes_[i].data()) : nullptr;
        if (!text || !box || boxPieces_[i].lock() != pieces[i]) {
            continue;
        }
        if (i < committedPieces_.size() && committedPieces_[i]) {
            // The last recorded piece is given the present rectangle. If it then equals the piece,
            // the rectangle alone changed and the picture stays; with the text changed from "A" to
            // "B" they still differ and the picture is drawn again.
            const ZVSubtitleBaseModelPtr drawn = committedPieces_[i]->copy();
            drawn->setRtShow(text->rtShow());
            if (ZVSameSubtitlePieces({drawn}, {pieces[i]})) {
                continue; // only moved
            }
        }
        text->setHeightPercentage(box->heightPercentage());
        const QString path = ZVSubtitleToPicture::convertSubtitleText(*text, QSizeF(size()));
        if (!path.isEmpty()) {
            text->setFilePath(path);
        }
    }
    auto record = std::make_shared<ZVUndoEditTextModel>();
    record->setMaterialModel(materialModel_);
    // Must come before committedPieces_ is replaced below, as it holds the state to return to.
    record->setOriginSubtitleArray(committedPieces_);
    record->setChangedSubtitleArray(pieces);
    // Copied, because the clip's pieces go on being edited in place and the next comparison needs
    // them as they are now.
    committedPieces_ = ZVCopySubtitlePieces(pieces);
    ZVTrackContent::registerUndoWithModel(record);
}

// An index outside the array, such as -1, takes the boxes out of editing but leaves the clip's own
// selection as it was.
void ZVVideoSubtitleView::select(qint64 index) {
    selectedSubtitle_ = index;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const bool on = qint64(i) == index;
        if (auto* t = qobject_cast<ZVCropTextView*>(boxes_[i].data())) {
            t->setEditabled(on);
        } else if (auto* p = qobject_cast<ZVCropImageView*>(boxes_[i].data())) {
            p->setEditabled(on);
        }
    }
    if (!materialModel_ || index < 0 || index >= qint64(materialModel_->subtitleArray().size())) {
        return;
    }
    const auto& pieces = materialModel_->subtitleArray();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i]) {
            continue;
        }
        pieces[i]->setEditable(qint64(i) == index);
        if (qint64(i) == index) {
            // Sent before the clip's selected index is set below, so a receiver called at once
            // should take the piece from the notification rather than from the clip.
            post(N::SubtitleExchangeModelInVideoNotification, pieces[i]);
        }
    }
    // Also makes putSelectionMarksBack keep the new marks if this index differs from the one the
    // clip came with.
    materialModel_->setSelectedSubtitle(index);
}

// A press begins a gesture: what a panel changed before it is a step of its own, not part of this one.
void ZVVideoSubtitleView::cropTextViewMouseDown(ZVCropTextView* box, QMouseEvent*) {
    registerTextEdit();
    select(box->viewTag());
}

void ZVVideoSubtitleView::cropImageViewMouseDown(ZVCropImageView* box, QMouseEvent*) {
    registerTextEdit();
    select(box->viewTag());
}

// ---- turned boxes picked by the overlay ----

void ZVVideoSubtitleView::mousePressEvent(QMouseEvent* e) {
    clickedIndex_ = -1;
    // After pieces were added or removed the box indices can no longer be trusted to match, so the
    // press is passed on.
    if (!materialModel_ || boxes_.size() != materialModel_->subtitleArray().size()) {
        e->ignore();
        return;
    }
    const QPointF p = e->position();
    const auto& pieces = materialModel_->subtitleArray();
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(pieces[i]);
        if (!text || text->angle() == 0) {
            continue;
        }
        const QRectF box = boxRect(text->rtShow());
        const QSizeF hit = turnedHitSize(box.size(), text->angle());
        // Centred on the box, since it turns about its centre: 200 by 50 at 90 degrees is hit in
        // an area of 50 by 200.
        const QRectF area(box.center() - QPointF(hit.width() / 2, hit.height() / 2), hit);
        if (p.x() >= area.left() && p.x() < area.right() && p.y() >= area.top() && p.y() < area.bottom()) {
            // The loop goes on after a hit, so where areas overlap the last piece wins, whose box
            // was created later and lies on top.
            clickedIndex_ = qint64(i);
            startPoint_ = p;
            auto* b = qobject_cast<ZVCropTextView*>(boxes_[i].data());
            originRect_ = b ? b->clipRect() : QRectF();
        }
    }
    if (clickedIndex_ < 0) {
        e->ignore(); // the picture beneath takes the click
    } else {
        // Earlier changes become their own step here, before the drag alters anything.
        registerTextEdit();
    }
}

void ZVVideoSubtitleView::mouseMoveEvent(QMouseEvent* e) {
    if (clickedIndex_ < 0 || clickedIndex_ >= qint64(boxes_.size())) {
        return;
    }
    auto* box = qobject_cast<ZVCropTextView*>(boxes_[size_t(clickedIndex_)].data());
    const ZVSubtitleBaseModelPtr piece = pieceAt(clickedIndex_);
    if (!box || !piece) {
        return;
    }
    // Measured from the press rather than the previous move, so rounding does not add up: a box at
    // (100, 80) pressed at (150, 100) and dragged to (170, 95) goes to (120, 75).
    box->setClipRect(QRectF(originRect_.topLeft() + (e->position() - startPoint_), originRect_.size()));
    box->setAngle(piece->angle());
}

void ZVVideoSubtitleView::mouseReleaseEvent(QMouseEvent*) {
    if (clickedIndex_ < 0 || clickedIndex_ >= qint64(boxes_.size())) {
        return;
    }
    auto* box = qobject_cast<ZVCropTextView*>(boxes_[size_t(clickedIndex_)].data());
    if (const ZVSubtitleBaseModelPtr piece = pieceAt(clickedIndex_); box && piece) {
        // The box's final place goes into the piece before the step is recorded, since
        // registerTextEdit compares pieces and not boxes.
        piece->setRtShow(slideRect(box->clipRect()));
    }
    clickedIndex_ = -1;
    registerTextEdit();
}
