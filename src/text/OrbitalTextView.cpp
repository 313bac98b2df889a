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
#include "text/ZVTextPageParts.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVTrackContent.h"

#include <QColorDialog>
#include <QPointer>

#include <cmath>

namespace N = zv::Notification;
namespace K = zv::NotificationKey;

namespace {
constexpr int kStyleWidth = 306, kStyleRightGap = 30, kBottomBar = 70, kEffectWidth = 280;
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
    // The style page keeps its width at the right; in a narrow area the animation page gives way.
    const int styleX = std::max(0, W - kStyleWidth - kStyleRightGap);
    styleView_->setGeometry(styleX, 0, kStyleWidth, std::max(0, H - kBottomBar));
    const int effectWidth = std::clamp(styleX - 10, 0, kEffectWidth);
    effectView_->setGeometry(10, 0, effectWidth, H);
    lineView_->setGeometry(0, 45, 5, std::max(0, H - 45));
}

void OrbitalTextView::setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView*) {
    materialModel_ = model;
    if (!model) {
        return;
    }
    opened_ = ZVSubtitleClipState::of(*model);
    const auto& pieces = model->subtitleArray();
    const qint64 index = std::max<qint64>(0, model->selectedSubtitle());
    if (index < qint64(pieces.size())) {
        setSubtitleModel(pieces[size_t(index)]);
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
