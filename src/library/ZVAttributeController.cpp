/*
 * Probes a media file and shows its properties as fixed rows of title and value labels. The Row
 * enum is the shared index for title keys, labels and value texts. The constructor builds the
 * labels, then fills titles through changeLanguage and values through reloadDataOfAttribute, so
 * either can be refreshed without the other.
 */
#include "library/ZVAttributeController.h"

#include "data/VEMediaHelper.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTime.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QLabel>

namespace {
// One key per Row value, in the enum's order; a row added or moved there must be added or moved
// here too.
const char* const kTitleKeys[ZVAttributeController::RowCount] = {
    "Attribute_Name.title",   "Attribute_Point.title",   "Attribute_Duration.title", "Attribute_Size.title",
    "Attribute_VideoInfo.title", "Attribute_Encode.title", "Attribute_Frame.title", "Attribute_FPS.title",
    "Attribute_VBit.title",   "Attribute_AudioInfo.title", "Attribute_AEncode.title", "Attribute_Channel.title",
    "Attribute_ABit.title"};
constexpr int kRowHeight = 24;
constexpr int kTop = 50;
} // namespace

// Rows that don't apply stay empty: a file that is neither video nor audio fills only the first
// four, and an audio file skips the picture rows. The two heading rows never get a value.
std::array<QString, ZVAttributeController::RowCount> ZVAttributeController::valuesOf(const ZVTrackMaterialModel& r) {
    std::array<QString, RowCount> v;
    v[Name] = r.name();
    v[Location] = r.filePath();
    // The total time is scaled by a million for formatTime, so 2.5 is passed as 2500000.
    v[Duration] = ZVTime::formatTime(static_cast<qint64>(r.mediaTotalTime() * 1000000.0));
    // 5242880 bytes become "5.00 MB", counting 1024 to a step, while the bit rates below divide by
    // 1000, so 128000 becomes "128.00 kbps".
    v[Size] = QString::asprintf("%.2f MB", static_cast<double>(r.fileSize()) / 1024.0 / 1024.0);
    if (r.isVideo()) {
        v[VideoEncoder] = r.videoEncoder();
        v[Resolution] = QString::asprintf("%lld x %lld", static_cast<long long>(r.width()), static_cast<long long>(r.height()));
        v[FrameRate] = QString::asprintf("%.2f fps", static_cast<double>(r.frameRate()));
        v[VideoBitRate] = QString::asprintf("%.2f kbps", r.videoBitRate() / 1000.0);
    }
    if (r.isVideo() || r.isAudio()) {
        v[AudioEncoder] = r.audioEncoder();
        v[Channels] = QString::number(r.nChannels());
        v[AudioBitRate] = QString::asprintf("%.2f kbps", static_cast<double>(r.audioBitRate()) / 1000.0);
    }
    return v;
}

ZVAttributeController::ZVAttributeController(const QString& filePath, QWidget* parent)
    : ZVModalDialog(parent), filePath_(filePath) {
    const int w = 460;
    // Thirteen rows give a height of 50 + 312 + 90 = 452. The rows end at 362 and the button spans
    // 387 to 427, leaving 25 points above and below it.
    setFixedSize(w, kTop + RowCount * kRowHeight + 90);
    setStyleSheet(QStringLiteral("ZVAttributeController { background-color: #2b2b2b; } QLabel { color: #dddddd; }"));
    titleLabel_ = new QLabel(this);
    titleLabel_->setGeometry(0, 0, w, 35);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setStyleSheet(QStringLiteral("background-color: #535353; color: white;"));
    for (int i = 0; i < RowCount; ++i) {
        // A heading's title runs across both columns. It still gets a value label, so the loops
        // over the rows need no special case.
        const bool heading = i == VideoInfo || i == AudioInfo;
        titles_[i] = new QLabel(this);
        titles_[i]->setGeometry(20, kTop + i * kRowHeight, heading ? w - 40 : 130, kRowHeight);
        if (heading) {
            titles_[i]->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        }
        values_[i] = new QLabel(this);
        values_[i]->setGeometry(160, kTop + i * kRowHeight, w - 180, kRowHeight);
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    okButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    okButton_->setGeometry((w - 102) / 2, height() - 25 - 40, 102, 40);
    connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
    // Must come after the labels and the button are created, since it writes to all of them.
    changeLanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { changeLanguage(); });
    reloadDataOfAttribute();
}

void ZVAttributeController::changeLanguage() {
    titleLabel_->setText(localizedString(QStringLiteral("Attribute")));
    okButton_->setTitle(localizedString(QStringLiteral("OkBtn")));
    for (int i = 0; i < RowCount; ++i) {
        titles_[i]->setText(localizedString(QString::fromLatin1(kTitleKeys[i])));
    }
}

// Probes the file again on each call and runs to the end before returning.
void ZVAttributeController::reloadDataOfAttribute() {
    const ZVTrackMaterialModelPtr record = VEMediaHelper::getLocalMediaInfo(filePath_);
    const auto v = valuesOf(*record);
    for (int i = 0; i < RowCount; ++i) {
        values_[i]->setText(v[i]);
        // Only the location gets a tooltip, as a long path may not fit the 280-point value column.
        values_[i]->setToolTip(i == Location ? v[i] : QString());
    }
}

QString ZVAttributeController::valueText(Row row) const {
    return values_[row]->text();
}

QString ZVAttributeController::titleText(Row row) const {
    return titles_[row]->text();
}

void ZVAttributeController::okButtonAction() {
    accept();
}

void ZVAttributeController::showAttributes(const QString& filePath, QWidget* parent) {
    // The sheet can live on the stack because exec returns only after it has closed. Without a
    // parent the default modal parent is used.
    ZVAttributeController sheet(filePath, parent ? parent->window() : ZVModal::defaultParent());
    sheet.setWindowModality(Qt::ApplicationModal);
    sheet.exec();
}
