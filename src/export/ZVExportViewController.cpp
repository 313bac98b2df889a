/*
 * Runs the export dialog, from the clips to export to the progress window of a started run. A
 * chosen format loads its parameters into the shared store, and the name suggestion, the size
 * estimate and the run all follow from that choice. createExportDialog hands over clips, duration
 * and audio flag before viewDidLoad, because the views built there depend on them. The export
 * button checks folder and name, then builds a run and shows it modally. When that window closes,
 * the run's refresh block lists the folder again and suggests the next free name.
 */
#include "export/ZVExportViewController.h"

#include "data/ZVLanguageManager.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessWindowController.h"
#include "kit/ZVButton.h"
#include "kit/ZVViewFrame.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <algorithm>
#include <memory>

namespace {
// The comparison is case-sensitive: mp3 selects the MyAudio_ names, while MP3 would select
// MyVideo_.
bool isAudioContainer(const QString& ext) {
    return ext == QLatin1String("mp3") || ext == QLatin1String("aac");
}
} // namespace

ZVExportViewController::ZVExportViewController(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
}

// May be called before viewDidLoad, so it creates the tab view on demand. The content view takes
// the flag only in viewDidLoad, so the flag has to be set by then.
void ZVExportViewController::setIsContainsAudio(bool v) {
    isContainsAudio_ = v;
    if (!tabView_) {
        tabView_ = new ZVExportTabView(this);
    }
    tabView_->setIsContainsAudio(v);
}

void ZVExportViewController::viewDidLoad() {
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(27, 27, 27));
    titleLabel_ = ZVExportLook::makeTitleStrip(this, QStringLiteral("ExportTitleLabel"));
    if (!tabView_) {
        setIsContainsAudio(isContainsAudio_);
    }
    // Both delegates are set and the content view exists before a tab is selected at the end,
    // since exportTabViewSelectedFormat uses the content view without a null check.
    tabView_->setMDelegate(this);
    contentView_ = new ZVExportContentView(this);
    contentView_->setMDelegate(this);
    contentView_->setIsContainsAudio(isContainsAudio_);
    QPointer<ZVExportViewController> self(this);
    contentView_->setDirectoryClickBlock([self] {
        if (self) {
            self->fileNameDefaultSetting();
        }
    });
    exportButton_ = ZVModal::makeButton(this, QString(), ZVModal::kDoneButtonLook);
    exportButton_->setObjectName(QStringLiteral("exportStart"));
    exportButton_->setTitleKey(QStringLiteral("ExportTitleLabel"));
    connect(exportButton_, &QAbstractButton::clicked, this, [this] { exportButtonAction(); });
    // The resize in the constructor came before the children existed, so they are laid out now.
    // The handler ignores its event, which makes null acceptable.
    resizeEvent(nullptr);
    tabView_->setSelectedIndex(0);
    contentView_->qualityView()->setSelectedIndex(1);
}

void ZVExportViewController::resizeEvent(QResizeEvent*) {
    // Without a title label viewDidLoad has not built the children yet, and there is nothing to
    // place.
    if (!titleLabel_) {
        return;
    }
    const int w = width(), h = height();
    titleLabel_->setGeometry(0, 0, w, 35);
    // Positions are measured from the bottom and right edges. At a width of 900 the content view
    // spans x 400 to 860, and the export button ends at 860 too, leaving the same margin of 40.
    tabView_->setGeometry(30, h - 30 - 405, 320, 405);
    contentView_->setGeometry(400, h - 125 - 310, w - 440, 310);
    exportButton_->setGeometry(w - 40 - 120, h - 30 - 35, 120, 35);
}

// Separate files add up their clips' lengths, while one timeline file lasts until the latest clip
// end. Two clips of length 4 and 7 that end at 4 and 10 give 11 for a part export and 10 for a
// whole one. Null records are skipped, and no clips give 0.
double ZVExportViewController::exportDuration(const ZVExportMaterialDic& clips, bool isPartExport) {
    double total = 0;
    for (const auto& [row, records] : clips) {
        for (const ZVTrackMaterialModelPtr& m : records) {
            if (m) {
                total = isPartExport ? total + m->timelineLength() : std::max(total, m->timelineEnd());
            }
        }
    }
    return total;
}

bool ZVExportViewController::containsAudio(const ZVExportMaterialDic& clips) {
    for (const auto& [row, records] : clips) {
        for (const ZVTrackMaterialModelPtr& m : records) {
            if (!m) {
                continue;
            }
            // An audio clip counts by its kind alone; a video or picture-in-picture clip counts
            // only if it has an audio track.
            const quint64 kind = m->materialType();
            if (ZVTrackMaterialModel::isAudioKind(kind) ||
                ((kind == MaterialTypeVideo || kind == MaterialTypePIPVideo) && m->hasAudioTrack())) {
                return true;
            }
        }
    }
    return false;
}

// The caller owns the returned window. The setters must come before viewDidLoad, which passes the
// audio flag on and selects the first format.
ZVExportWindowController* ZVExportViewController::createExportDialog(const ZVExportMaterialDic& clips,
                                                                       bool isPartExport, QWidget* parent) {
    auto* dialog = new ZVExportViewController;
    dialog->setMaterialViewDic(clips);
    dialog->setDuration(exportDuration(clips, isPartExport));
    dialog->setIsPartExport(isPartExport);
    dialog->setIsContainsAudio(containsAudio(clips));
    auto* window = new ZVExportWindowController(dialog, parent);
    dialog->viewDidLoad();
    return window;
}

int ZVExportViewController::showExportDialog(const ZVExportMaterialDic& clips, bool isPartExport, QWidget* parent) {
    std::unique_ptr<ZVExportWindowController> window(
        createExportDialog(clips, isPartExport, parent ? parent : ZVModal::defaultParent()));
    return ZVModal::run(window.get());
}

void ZVExportViewController::exportTabViewSelectedFormat(ZVExportTabView*, quint64 format) {
    ZVExportParameterData& data = ZVExportParameterData::shareParameterData();
    data.setParameterArrayWithFormat(format);
    ZVExportModel& m = data.exportModel();
    exportFormat_ = format;
    videoFormatVal_ = ZVExportFormat::stringFromFormat(format);
    currentBitRateArray_ = ZVExportFormat::defaultBitRateArray(videoFormatVal_);
    // The folder is listed first because the suggested number is worked out from that list, and
    // videoFormatVal_ must already hold the new extension.
    contentView_->getFileArray();
    fileNameDefaultSetting();
    // With fewer than two rates the value loaded with the parameter set stays.
    if (currentBitRateArray_.size() > 1) {
        contentView_->qualityView()->setSelectedIndex(1);
        m.setB(currentBitRateArray_.at(1));
    }
    hasVideo_ = !m.s().isEmpty();
    contentView_->setHasVideo(hasVideo_);
    contentView_->videoSizeLabel()->setStringValue(hasVideo_ ? QStringLiteral("%1 x %2").arg(m.width()).arg(m.height())
                                                             : QStringLiteral(" "));
    contentView_->setDuration(duration_);
    // Comes after the rate is settled, because the estimate reads the shared model.
    showEstimate();
    // This flag says whether the chosen parameters name an audio codec; isContainsAudio_ says
    // whether the clips bring sound. They can differ, as with a silent timeline exported to a
    // format that has a codec.
    hasAudio_ = !m.acodec().isEmpty();
    contentView_->setHasAudio(hasAudio_);
}

void ZVExportViewController::showEstimate() {
    contentView_->setFileSize(ZVExportContentView::estimateFileSize(
        duration_, ZVExportParameterData::shareParameterData().exportModel(), isContainsAudio_));
}

void ZVExportViewController::exportContentSelectedIndex(ZVExportContentView*, qint64 index) {
    // An index outside the default rates leaves the model and the estimate unchanged: with three
    // rates, 0 to 2 are taken and 3 is ignored.
    if (index < 0 || index >= currentBitRateArray_.size()) {
        return;
    }
    ZVExportParameterData::shareParameterData().exportModel().setB(currentBitRateArray_.at(int(index)));
    showEstimate();
}

// Finds the lowest free number for a suggested name. With MyVideo_1.mp4, MyVideo_2_1.mp4 and
// holiday.mp4 there are three candidates: 1 is taken by the full name, 2 by the prefix MyVideo_2_,
// and 3 is returned.
int ZVExportViewController::defaultFileNumber(const QStringList& fileArray, const QString& ext) {
    QStringList candidates;
    for (const QString& name : fileArray) {
        if (name.contains(ext)) {
            candidates.append(name);
        }
    }
    const QString base = isAudioContainer(ext) ? QStringLiteral("MyAudio_") : QStringLiteral("MyVideo_");
    for (int k = 1; k <= candidates.size(); ++k) {
        const QString full = base + QString::number(k) + QLatin1Char('.') + ext;
        // Numbered files of a part export carry this prefix and occupy the whole number. The
        // closing underscore keeps 1 from matching MyVideo_10_1.mp4.
        const QString prefix = base + QString::number(k) + QLatin1Char('_');
        const bool taken = std::any_of(candidates.cbegin(), candidates.cend(), [&](const QString& name) {
            return name == full || name.contains(prefix);
        });
        if (!taken) {
            return k;
        }
    }
    // Reached when every number up to the candidate count is taken, and also for an empty list,
    // which gives 1.
    return int(candidates.size()) + 1;
}

// Replaces whatever the name field holds. The number goes in reduced by one because judgeVideo
// counts from zero and adds it back.
void ZVExportViewController::fileNameDefaultSetting() {
    judgeVideo(defaultFileNumber(contentView_->fileArray(), videoFormatVal_) - 1);
}

void ZVExportViewController::judgeVideo(int i) {
    const QString base = isAudioContainer(videoFormatVal_) ? QStringLiteral("MyAudio_%1") : QStringLiteral("MyVideo_%1");
    contentView_->nameField()->setStringValue(base.arg(i + 1));
}

// Returns null when there are no clips, no name or no usable folder; otherwise the caller owns the
// window. The run goes to the view and the view to the window.
ZVExportSuccessWindowController* ZVExportViewController::makeExportSuccessWindow() {
    const QString folder = contentView_->directoryField()->stringValue();
    const QString name = contentView_->nameField()->stringValue();
    if (materialViewDic_.empty() || folder.isEmpty() || name.isEmpty()) {
        return nullptr;
    }
    if (videoFormatVal_.isEmpty()) {
        exportFormat_ = ZVExportFormatMP4;
        videoFormatVal_ = QStringLiteral("mp4");
    }
    if (!folder.contains(QLatin1Char('/'))) {
        return nullptr;
    }
    auto* run = new ZVExportSuccessController;
    run->setMaterialDic(materialViewDic_);
    run->setIsPartExport(isPartExport_);
    run->setHasVideo(hasVideo_);
    run->setHasAudio(hasAudio_);
    const QString fileName = name + QLatin1Char('.') + videoFormatVal_;
    run->setFileName(fileName);
    // With folder /tmp/out, name MyVideo_3 and format mp4 this is /tmp/out/MyVideo_3.mp4. It is
    // only the requested path: the run may pick a numbered variant if the name is taken.
    run->setFilePath(folder + QLatin1Char('/') + fileName);
    run->setDirectoryPath(folder);
    QPointer<ZVExportViewController> self(this);
    // Called from the progress view's closeWindow, after a stop or failure as well as after
    // success. The guarded pointer covers a dialog that is gone by then.
    run->setRefreshBlock([self] {
        if (self) {
            self->contentView_->getFileArray();
            self->fileNameDefaultSetting();
        }
    });
    return new ZVExportSuccessWindowController(new ZVExportSuccessView(run), window());
}

void ZVExportViewController::exportButtonAction() {
    const QString folder = contentView_->directoryField()->stringValue();
    const QString name = contentView_->nameField()->stringValue();
    if (materialViewDic_.empty() || folder.isEmpty() || name.isEmpty()) {
        return;
    }
    // A folder text without a slash is not a path, so the click goes to the folder action instead
    // of starting an export.
    if (!folder.contains(QLatin1Char('/'))) {
        contentView_->directoryFileButtonAction();
        return;
    }
    showExportSuccessWindowController();
}

void ZVExportViewController::showExportSuccessWindowController() {
    // The window lives just for this modal call and is destroyed when it returns.
    std::unique_ptr<ZVExportSuccessWindowController> window(makeExportSuccessWindow());
    if (window) {
        window->runModal();
    }
}

void ZVExportViewController::ChangeLoanguage() {
    // The lists' "Custom" entries follow the language; the user's parameters stay as chosen.
    ZVExportParameterData& data = ZVExportParameterData::shareParameterData();
    // This has to be a copy: exportModel returns a reference into the store, which would show the
    // reloaded values after the next line.
    const ZVExportModel kept = data.exportModel();
    data.setParameterArrayWithFormat(exportFormat_);
    data.exportModel() = kept;
}
