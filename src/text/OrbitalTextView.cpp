#include "text/OrbitalTextView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialEngine.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/TextDynamicEffectView.h"
#include "text/TextStyleView.h"
#include "text/VerbalContentView.h"
#include "text/ZVSubtitleStyleControls.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVTextField.h"
#include "text/ZVTextPageParts.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVTrackContent.h"

#include <QColorDialog>
#include <QPointer>

#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
// Every box on the overlays of `boxes` goes (those of other clips too): the engine's captions show
// the texts.
void hideOverlayBoxes(const QList<ZVTextField*>& boxes) {
    for (ZVTextField* box : boxes) {
        if (QWidget* overlay = box->parentWidget()) {
            for (ZVTextField* shown : overlay->findChildren<ZVTextField*>(QString(), Qt::FindDirectChildrenOnly)) {
                shown->hide();
            }
        }
    }
}

constexpr int kStyleWidth = 306, kStyleRightGap = 30, kStyleMinRightGap = 10, kBottomBar = 70, kEffectWidth = 280;
} // namespace

OrbitalTextView::OrbitalTextView(QWidget* parent) : ZVEditPage(parent) {
    setObjectName(QStringLiteral("orbitalTextView"));
    ZVTextPageParts::setPanelBackground(this);
    styleView_ = new TextStyleView(this);
    effectView_ = new TextDynamicEffectView(this);
    QPointer<OrbitalTextView> self(this);
    effectView_->setDoubleClickBlock([self](EffectButton* b) {
        if (self) {
            self->reloadDataAfterDoubleClicking(b);
        }
    });
    lineView_ = new QWidget(this);
    ZVTextPageParts::setPanelBackground(lineView_);
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { update(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, N::MouseDownNotification,
                                                        [this](const zv::NotificationEvent& e) {
        if (auto* box = qobject_cast<ZVTextField*>(e.userInfo.value(K::obj).value<QObject*>())) {
            editTextBox(box);
        }
    });
}

OrbitalTextView::~OrbitalTextView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void OrbitalTextView::observeCaptionChanges(bool on) {
    auto& center = zv::NotificationCenter::defaultCenter();
    const QString names[] = {N::SubtitleChangeTextInVideoNotification, N::SubtitleChangeFrameInVideoNotification,
                             N::SubtitleExchangeModelInVideoNotification};
    if (on == observing_) {
        return;
    }
    observing_ = on;
    for (const QString& name : names) {
        if (on) {
            center.addObserver(this, name, [this](const zv::NotificationEvent& e) {
                setSubtitleModel(e.userInfo.value(K::subtitleModel).value<ZVSubtitleBaseModelPtr>());
            });
        } else {
            center.removeObserver(this, name);
        }
    }
}

void OrbitalTextView::showEvent(QShowEvent* event) {
    ZVEditPage::showEvent(event);
    observeCaptionChanges(true);
}

void OrbitalTextView::hideEvent(QHideEvent* event) {
    ZVEditPage::hideEvent(event);
    observeCaptionChanges(false);
}

void OrbitalTextView::resizeEvent(QResizeEvent*) {
    const int W = width(), H = height();
    // The style page keeps its width at the right; in a narrow area its margin and then the animation
    // page give way.
    const int gap = std::clamp(W - kStyleWidth - 10 - kEffectWidth, kStyleMinRightGap, kStyleRightGap);
    const int styleX = std::max(0, W - kStyleWidth - gap);
    styleView_->setGeometry(styleX, 0, kStyleWidth, std::max(0, H - kBottomBar));
    const int effectWidth = std::clamp(styleX - 10, 0, kEffectWidth);
    effectView_->setGeometry(10, 0, effectWidth, H);
    lineView_->setGeometry(0, 45, 5, std::max(0, H - 45));
}

QList<ZVTextField*> OrbitalTextView::textBoxes() const {
    QList<ZVTextField*> boxes;
    if (materialModel_) {
        for (const QPointer<ZVTextField>& box : materialModel_->textParamFields()) {
            if (box) {
                boxes.append(box);
            }
        }
    }
    return boxes;
}

void OrbitalTextView::endTextBoxes() {
    const QList<ZVTextField*> boxes = textBoxes();
    hideOverlayBoxes(boxes);
    for (ZVTextField* box : boxes) {
        box->disEdit(true);
    }
}

void OrbitalTextView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView*) {
    // The layer's own rich-text box stays hidden: the caption overlay edits a text in place.
    if (materialModel_) {
        endTextBoxes();
    }
    materialModel_ = model;
    if (!model) {
        return;
    }
    opened_ = ZVSubtitleClipState::of(*model);
    // Each piece shown as it is now: a clip from a project saved without boxes, or a copy, gets its own.
    ZVTextClipBoxes::makeBoxes(model);
    const auto& pieces = model->subtitleArray();
    const qint64 index = std::max<qint64>(0, model->selectedSubtitle());
    if (index >= qint64(pieces.size())) {
        return;
    }
    setSubtitleModel(pieces[size_t(index)]);
    const QList<ZVTextField*> boxes = textBoxes();
    if (boxes.isEmpty()) {
        return;
    }
    for (ZVTextField* box : boxes) {
        box->setIsVisable(true);
        box->setIsShowBorder(false);
    }
    // The selected piece's box is the edited one; the caption overlay edits that piece in place.
    ZVTextField* edited = ZVTextClipBoxes::boxOf(*model, pieces[size_t(index)].get());
    if (!edited) {
        edited = boxes.last();
    }
    edited->setIsShowBorder(true);
    editTextBox(edited);
    edited->hide();
    ZVVideoSubtitleView::stepAsideForTextBoxes(model);
}

void OrbitalTextView::editTextBox(ZVTextField* box) {
    if (auto* overlay = qobject_cast<ZVTextBgView*>(box->parentWidget())) {
        overlay->setEditTextField(box);
    }
    setEditField(box);
    setParam(box->param());
    // Cancel returns the box to this state.
    box->setOldparam(box->param() ? box->param()->mutableCopy() : nullptr);
    box->setOrignparam(box->param() ? box->param()->mutableCopy() : nullptr);
}

void OrbitalTextView::cancelParameters(const ZVTrackMaterialModelPtr&, const VEMediaPtr&, const VEAudioPtr&) {
    const QList<ZVTextField*> boxes = textBoxes();
    hideOverlayBoxes(boxes);
    for (ZVTextField* box : boxes) {
        // A box never pressed since the hand-over has no earlier record: it keeps its own.
        if (box->param() && box->orignparam()) {
            const RDVE_CAPTION caption = box->param()->caption();
            const SubtitleParamPtr restored = box->orignparam()->copy();
            restored->setCaption(caption);
            box->setParam(restored);
            box->changeAction(restored->textContent());
            if (box->isBound() && box->parentWidget()) {
                // A piece's box goes back to the very place it had, not to a refit about its centre.
                box->setFrameRect(ZVTextClipBoxes::frameOf(
                    *restored, QSizeF(float(box->parentWidget()->width()), float(box->parentWidget()->height()))));
            }
        }
        if (box->param()) {
            box->disEdit(true);
        }
    }
}

void OrbitalTextView::setSubtitleModel(const ZVSubtitleBaseModelPtr& piece) {
    subtitleModel_ = piece;
    if (!piece) {
        return;
    }
    if (piece->subtitleType() == SubtitleTypeText) {
        auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(piece);
        styleView_->show();
        styleView_->setTextModel(text);
        styleView_->textContentView()->setTextModel(text);
        effectView_->setSubtitleModel(piece);
    } else if (piece->subtitleType() <= 4) {
        // Pictures, colour blocks and the like have no text style: only the animation page.
        styleView_->hide();
        effectView_->setSubtitleModel(piece);
    }
}

void OrbitalTextView::setEditField(QWidget* box) {
    editField_ = box;
    styleView_->setEditField(box);
    effectView_->setEditField(box);
    styleView_->textContentView()->setEditField(box);
}

void OrbitalTextView::setParam(const SubtitleParamPtr& param) {
    param_ = param;
    styleView_->setParam(param);
    effectView_->setParam(param);
    styleView_->textContentView()->setParam(param);
}

void OrbitalTextView::doneButtonAction() {
    // A colour panel the style page opened closes with the panel.
    if (QColorDialog* panel = ZVSubtitleStyleColorView::existingColorPanel(); panel && panel->isVisible()) {
        panel->hide();
    }
    if (subtitleModel_) {
        zv::NotificationCenter::defaultCenter().postNotification(
            N::SubtitleDoneClickedInEditNotification, nullptr,
            {{K::subtitleModel, QVariant::fromValue(subtitleModel_)}});
    }
}

void OrbitalTextView::doneParameters() {
    // The boxes give their pieces what they changed before the pieces go back to the engine.
    endTextBoxes();
    doneButtonAction();
    if (!materialModel_) {
        return;
    }
    // Over the preview a text clip's gestures, and the page's changes with them, are steps already.
    auto record = std::make_shared<ZVUndoEditSubtitleModel>();
    if (!ZVVideoSubtitleView::recordsStepsOf(materialModel_) &&
        record->addClip(materialModel_, opened_, ZVSubtitleClipState::of(*materialModel_))) {
        ZVTrackContent::registerUndoWithModel(record);
    }
    opened_ = ZVSubtitleClipState::of(*materialModel_);
}

QString OrbitalTextView::doneText() const {
    // A clip's own box shows a piece, which holds the text (typed in place meanwhile, perhaps); a
    // picture piece's box (a text's band) has none: the clip is named after its text piece.
    const auto* box = qobject_cast<const ZVTextField*>(editField_);
    if (param_ && !(box && box->isBound())) {
        return param_->textContent();
    }
    const auto* text = dynamic_cast<const ZVSubtitleTextModel*>(subtitleModel_.get());
    return text ? text->textContent() : QString();
}

void OrbitalTextView::resetButtonAction() {
    if (subtitleModel_) {
        zv::NotificationCenter::defaultCenter().postNotification(
            N::SubtitleResetClickedInEditNotification, nullptr,
            {{K::subtitleModel, QVariant::fromValue(subtitleModel_)}});
    }
}

void OrbitalTextView::reloadDataAfterDoubleClicking(EffectButton* button) {
    if (!button || !subtitleModel_ || !materialModel_) {
        return;
    }
    const ZVSubtitleBaseModelPtr piece = subtitleModel_;
    const ZVTrackMaterialModelPtr clip = materialModel_;
    piece->setMotion(button->tag());
    if (piece->motionTime() == 0) {
        piece->setMotionTime(1.0);
    }
    if (param_) {
        param_->setMotion(button->tag());
        param_->setMotionTime(float(piece->motionTime()));
    }
    const RDVE_HANDLE h = VEMediaManager::shareVirualVideo().hVirualVideo();
    rdVEPreviewPause(h);
    // The caption is made again with the animation and shown by the engine while it plays.
    ZVTrackMaterialEngine().addSubtitle(piece, clip, 0);
    const int64_t start = piece->nTimelineStart();
    rdVEPreviewSeek(h, start);
    rdVEPreview(h);
    const int ms = int(std::lround(piece->motionTime() * 1000));
    const bool leave = isLeave_;
    zv::Dispatch::after(ms, [h, start, piece, leave] {
        // The engine's video outlives a page: the end step pauses whatever plays there now.
        if (VEMediaManager::shareVirualVideo().hVirualVideo() != h) {
            return;
        }
        rdVEPreviewPause(h);
        rdVEPreviewSeek(h, start);
        if (piece->hCaption() && !leave) {
            rdVESetCaptionStatus(h, piece->hCaption(), 0); // the overlay's box shows it while editing
        }
    });
}
