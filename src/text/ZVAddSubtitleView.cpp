#include "text/ZVAddSubtitleView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "rdve.h"
#include "text/ZVSubtitleToPicture.h"
#include "timeline/ZVTrackMaterialView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

QSizeF timelineFrame() {
    return VEMediaManager::shareVirualVideo().videoFrameSize();
}

} // namespace

ZVAddSubtitleView::ZVAddSubtitleView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addSubtitleView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(25, 25, 25));
    setPalette(pal);
    titleLabel_ = new QLabel(this);
    QPalette tp = titleLabel_->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    titleLabel_->setPalette(tp);
    doneButton_ = new QPushButton(this);
    doneButton_->setObjectName(QStringLiteral("subtitleDoneButton"));
    doneButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgb(0,114,255); border: none; "
                       "border-radius: 2px; } QPushButton:hover { background: rgb(15,127,255); }"));
    connect(doneButton_, &QPushButton::clicked, this, [this] {
        const qint64 index = subtitleIndex_;
        removeAddSubtitleView();
        // The caption overlay hands the clip's captions back to the engine when it hears this.
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleViewClosedNotification,
                                                                 nullptr,
                                                                 {{zv::NotificationKey::subtitleIndex, index}});
    });
    styleView_ = new ZVSubtitleStyleView(this);
    styleView_->setObjectName(QStringLiteral("subtitleStyleView"));
    styleView_->setMDelegate(this);
    auto& center = zv::NotificationCenter::defaultCenter();
    center.addObserver(
        this, zv::Notification::SubtitleChangeTextModelNotification, [this](const zv::NotificationEvent& e) {
            textModelChanged(e.userInfo.value(zv::NotificationKey::textModel).value<ZVSubtitleBaseModelPtr>());
        });
    center.addObserver(this, zv::Notification::ChangeLanguageNotification,
                       [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ChangeLoanguage();
}

ZVAddSubtitleView::~ZVAddSubtitleView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVAddSubtitleView::ChangeLoanguage() {
    titleLabel_->setText(localizedString(QStringLiteral("SubtitleStyleTab")));
    doneButton_->setText(localizedString(QStringLiteral("SubtitleDone")));
}

void ZVAddSubtitleView::resizeEvent(QResizeEvent*) {
    titleLabel_->setGeometry(20, 8, 200, 24);
    doneButton_->setGeometry(width() - 20 - 70, 6, 70, 28);
    styleView_->setGeometry(0, 40, width(), std::max(0, height() - 40));
}

void ZVAddSubtitleView::configure(const QVariantMap& info) {
    // Presets are fitted to a frame size: a project of another size needs them fitted again.
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArrayForFrame();
    QList<ZVTrackMaterialView*> cells;
    for (const QVariant& v : info.value(zv::NotificationKey::materialViewArray).toList()) {
        if (auto* cell = qobject_cast<ZVTrackMaterialView*>(v.value<QObject*>())) {
            cells.append(cell);
        }
    }
    setMaterialViewArray(cells);
    setSubtitleIndex(info.value(zv::NotificationKey::subtitleIndex).toLongLong());
}

void ZVAddSubtitleView::setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells) {
    cells_.clear();
    for (ZVTrackMaterialView* c : cells) {
        cells_.append(c);
    }
    showSelected();
}

void ZVAddSubtitleView::setSubtitleIndex(qint64 index) {
    subtitleIndex_ = index;
    showSelected();
}

ZVTrackMaterialView* ZVAddSubtitleView::selectedCell() const {
    if (subtitleIndex_ < 0 || subtitleIndex_ >= cells_.size()) {
        return nullptr;
    }
    return cells_[subtitleIndex_].data();
}

std::shared_ptr<ZVSubtitleTextModel> ZVAddSubtitleView::selectedTextModel() const {
    ZVTrackMaterialView* cell = selectedCell();
    if (!cell || !cell->materialModel() || cell->materialModel()->subtitleArray().empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<ZVSubtitleTextModel>(cell->materialModel()->subtitleArray().front());
}

void ZVAddSubtitleView::showSelected() {
    styleView_->setTextModel(selectedTextModel());
}

void ZVAddSubtitleView::pushPiece(ZVTrackMaterialView* cell, const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    if (!cell || !piece || !cell->materialModel()) {
        return;
    }
    const QSizeF frame = timelineFrame();
    const double H = frame.height() > 0 ? frame.height() : 720;
    const double ratio = ZVSubtitleToPicture::projectRatio(frame);
    // The box follows the edited font size: as tall as the picture of that size, about its centre.
    SLIDE_RECT r = piece->rtShow();
    const double cx = (double(r.left) + double(r.right)) / 2;
    const double cy = (double(r.top) + double(r.bottom)) / 2;
    const double hp = piece->heightPercentage() > 0 ? piece->heightPercentage() : double(1.2f);
    if (piece->fontSize() > 0) {
        const double h = piece->fontSize() * hp / H;
        r = makeSlideRect(r.left, float(cy - h / 2), r.right, float(cy + h / 2));
        piece->setRtShow(r);
    }
    piece->setFilePath(ZVSubtitleToPicture::convertSubtitleText(*piece, frame));
    const double h = double(r.bottom) - double(r.top);
    const double w = piece->aspectRatio() > 0 ? piece->aspectRatio() * h / ratio : double(r.right) - double(r.left);
    piece->setRtShow(makeSlideRect(float(cx - w / 2), r.top, float(cx + w / 2), r.bottom));
    cell->addSubtitle(piece, cell->materialModel(), 0);
    rdVEPreviewRefresh(VEMediaManager::shareVirualVideo().hVirualVideo());
}

void ZVAddSubtitleView::textModelChanged(const ZVSubtitleBaseModelPtr& piece) {
    const std::shared_ptr<ZVSubtitleTextModel> selected = selectedTextModel();
    if (!selected || piece != selected) {
        return;
    }
    pushPiece(selectedCell(), selected);
}

void ZVAddSubtitleView::subtitleStyleView(ZVSubtitleStyleView*, const std::shared_ptr<ZVSubtitleTextModel>& preset) {
    ZVTrackMaterialView* cell = selectedCell();
    const std::shared_ptr<ZVSubtitleTextModel> old = selectedTextModel();
    if (!cell || !preset) {
        return;
    }
    auto copy = std::static_pointer_cast<ZVSubtitleTextModel>(preset->copy());
    if (old) {
        copy->setTextContent(old->textContent());
        if (old->hCaption()) {
            rdVEDeleteCaption(VEMediaManager::shareVirualVideo().hVirualVideo(), old->hCaption());
            old->setHCaption(nullptr);
        }
    }
    for (const ZVSubtitleBaseModelPtr& other : cell->materialModel()->subtitleArray()) {
        if (other && other != old && other->hCaption()) {
            rdVEDeleteCaption(VEMediaManager::shareVirualVideo().hVirualVideo(), other->hCaption());
            other->setHCaption(nullptr);
        }
    }
    cell->materialModel()->setSubtitleArray({copy});
    styleView_->setTextModel(copy);
    pushPiece(cell, copy);
}

void ZVAddSubtitleView::subtitleStyleViewApplyAll(ZVSubtitleStyleView*,
                                                  const std::shared_ptr<ZVSubtitleTextModel>& model) {
    if (!model) {
        return;
    }
    const qint64 keep = subtitleIndex_;
    for (qint64 i = 0; i < cells_.size(); ++i) {
        if (i == keep || !cells_[i]) {
            continue;
        }
        subtitleIndex_ = i;
        subtitleStyleView(styleView_, model);
    }
    subtitleIndex_ = keep;
    showSelected();
}

void ZVAddSubtitleView::removeAddSubtitleView() {
    ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    hide();
    if (removed_) {
        removed_();
    }
}
