#include "text/ZVSubtitleStyleView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVInputWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVSubtitleStyleSettingView.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kTile = 75;
constexpr int kTileGap = 9;
constexpr int kTitleHeight = 18;
constexpr int kColumns = 3;

QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: rgb(153,153,153); background: rgb(68,68,68); border: none; border-radius: 2px; "
        "font-size: 14px; }"
        "QPushButton:hover { color: white; background: rgb(15,127,255); }"
        "QPushButton:pressed { color: white; background: rgb(0,114,255); }"));
    return b;
}

} // namespace

// ---- preset grid ------------------------------------------------------------------------------

ZVSubtitleStylePresetView::ZVSubtitleStylePresetView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void ZVSubtitleStylePresetView::setDataSourceArray(const QList<ZVSubtitleStylePresetModelPtr>& presets) {
    presets_ = presets;
    update();
}

QRect ZVSubtitleStylePresetView::itemRect(int index) const {
    // Three columns where the panel is wide enough, fewer in a narrow library area.
    const int columns = std::clamp((width() + kTileGap) / (kTile + kTileGap), 1, kColumns);
    const int col = index % columns;
    const int row = index / columns;
    return QRect(col * (kTile + kTileGap), row * (kTile + kTitleHeight + kTileGap), kTile, kTile);
}

QRect ZVSubtitleStylePresetView::closeRect(int index) const {
    const QRect r = itemRect(index);
    return QRect(r.right() - 15, r.top() + 2, 14, 14);
}

QImage ZVSubtitleStylePresetView::picture(const ZVSubtitleStylePresetModel& preset) {
    // The preset's own picture, or the caption rendered when the list was loaded.
    QString path = preset.imagePath;
    if (path.isEmpty() && preset.styleModel && preset.styleModel->style) {
        path = preset.styleModel->style->filePath();
    }
    if (path.isEmpty()) {
        return {};
    }
    const auto hit = pictures_.constFind(path);
    if (hit != pictures_.constEnd()) {
        return *hit;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && qint64(size.width()) * size.height() <= 64 * 1024 * 1024) {
        image = reader.read().scaled(QSize(150, 150), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    pictures_.insert(path, image);
    return image;
}

void ZVSubtitleStylePresetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    for (int i = 0; i < presets_.size(); ++i) {
        const ZVSubtitleStylePresetModel& preset = *presets_[i];
        const QRect r = itemRect(i);
        p.fillRect(r, QColor(44, 44, 44));
        const QImage image = picture(preset);
        if (!image.isNull()) {
            const QSize fitted = image.size().scaled(r.size() - QSize(10, 10), Qt::KeepAspectRatio);
            const QRect target(r.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
            p.drawImage(target, image);
        }
        if (preset.isSelected) {
            p.setPen(QPen(QColor(0, 114, 255), 2));
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (preset.canClose && r.contains(mouse)) {
            p.setPen(QPen(Qt::white, 1.5));
            const QRect c = closeRect(i);
            p.drawLine(c.topLeft() + QPoint(3, 3), c.bottomRight() - QPoint(3, 3));
            p.drawLine(c.topRight() + QPoint(-3, 3), c.bottomLeft() + QPoint(3, -3));
        }
        p.setPen(QColor(185, 185, 185));
        QFont f = p.font();
        f.setPixelSize(11);
        p.setFont(f);
        p.drawText(QRect(r.left(), r.bottom() + 2, r.width(), kTitleHeight), Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(preset.titleString, Qt::ElideRight, r.width()));
    }
}

void ZVSubtitleStylePresetView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    for (int i = 0; i < presets_.size(); ++i) {
        if (!itemRect(i).contains(pos)) {
            continue;
        }
        if (presets_[i]->canClose && closeRect(i).contains(pos)) {
            const ZVSubtitleStylePresetModelPtr removed = presets_.takeAt(i);
            update();
            ZVSubtitleStyleManager::sharedManager().removePresetModel(removed.get());
            return;
        }
        for (int k = 0; k < presets_.size(); ++k) {
            presets_[k]->isSelected = k == i;
        }
        update();
        if (delegate_) {
            delegate_->stylePresetView(this, i);
        }
        return;
    }
}

// ---- the tab ----------------------------------------------------------------------------------

ZVSubtitleStyleView::ZVSubtitleStyleView(QWidget* parent) : QWidget(parent) {
    presetView_ = new ZVSubtitleStylePresetView(this);
    presetView_->setObjectName(QStringLiteral("presetView"));
    presetView_->setDelegate(this);
    settingView_ = new ZVSubtitleStyleSettingView(this);
    settingView_->setObjectName(QStringLiteral("settingView"));
    saveButton_ = makeButton(this, "saveButton");
    applyAllButton_ = makeButton(this, "applyAllButton");
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveButtonAction(); });
    connect(applyAllButton_, &QPushButton::clicked, this, [this] { applyAllButtonAction(); });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    saveButton_->setText(localizedString(QStringLiteral("SavePreinstall.Btn")));
    applyAllButton_->setText(localizedString(QStringLiteral("UseToAllSubtitle")));
    refill();
}

ZVSubtitleStyleView::~ZVSubtitleStyleView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVSubtitleStyleView::refill() {
    // A list of the tab's own: removing a preset in the grid leaves the manager's list alone.
    dataSourceArray_ = ZVSubtitleStyleManager::sharedManager().defaultStyleArray();
    presetView_->setDataSourceArray(dataSourceArray_);
}

void ZVSubtitleStyleView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& model) {
    textModel_ = model;
    settingView_->setTextModel(model);
    refill();
}

void ZVSubtitleStyleView::stylePresetView(ZVSubtitleStylePresetView*, qint64 index) {
    if (index < 0 || index >= dataSourceArray_.size()) {
        return;
    }
    const ZVSubtitleStylePresetModelPtr& preset = dataSourceArray_[index];
    if (preset->styleModel && preset->styleModel->style && delegate_) {
        delegate_->subtitleStyleView(this, preset->styleModel->style);
    }
}

void ZVSubtitleStyleView::saveAsPresetNamed(const QString& name) {
    if (textModel_) {
        ZVSubtitleStylePresetModel preset;
        preset.titleString = name;
        preset.styleModel = std::make_shared<ZVSubtitleStyleModel>();
        preset.styleModel->style = std::static_pointer_cast<ZVSubtitleTextModel>(textModel_->copy());
        ZVSubtitleStyleManager::sharedManager().saveAsPreset(preset);
    }
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    refill();
}

void ZVSubtitleStyleView::saveButtonAction() {
    if (nameAsker_) {
        QString name;
        if (nameAsker_(&name)) {
            saveAsPresetNamed(name);
        }
        return;
    }
    QPointer<ZVSubtitleStyleView> self(this);
    ZVInputWindowController::runModalForWindowWithTitle(
        localizedString(QStringLiteral("SavePreinstall.title")),
        localizedString(QStringLiteral("SavePreinstall.message")),
        localizedString(QStringLiteral("SavePreinstall.defaultInput")),
        [self](const QString& name) {
            if (self) {
                self->saveAsPresetNamed(name);
            }
        },
        window());
}

void ZVSubtitleStyleView::applyAllButtonAction() {
    if (textModel_ && delegate_) {
        delegate_->subtitleStyleViewApplyAll(this, textModel_);
    }
}

void ZVSubtitleStyleView::ChangeLoanguage() {
    saveButton_->setText(localizedString(QStringLiteral("SavePreinstall.Btn")));
    applyAllButton_->setText(localizedString(QStringLiteral("UseToAllSubtitle")));
    ZVSubtitleStyleManager::sharedManager().resetDefaultStyleArray();
    refill();
}

void ZVSubtitleStyleView::resizeEvent(QResizeEvent*) {
    const int h = height();
    // The settings column keeps its 300 points; in a narrow panel the gap and then the grid give way.
    const int settingsX = std::max(30 + 85, std::min(30 + 243 + 70, width() - 300 - 10));
    const int gridWidth = std::min(243, settingsX - 30 - 10);
    presetView_->setGeometry(30, 10, gridWidth, std::max(0, h - 10 - 65));
    settingView_->setGeometry(settingsX, 10, 300, std::max(0, h - 10 - 65));
    saveButton_->setGeometry(40, h - 20 - 35, 130, 35);
    applyAllButton_->setGeometry(width() - 20 - 135, h - 20 - 35, 135, 35);
}
