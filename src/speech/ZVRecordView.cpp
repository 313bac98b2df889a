/*
 * Runs the voice-over panel: it looks up the sound sources, records a take to an mp3 file and
 * reports progress through notifications. Opening the panel asks the record manager for devices;
 * the answer fills the list, enables the start button and starts capture, whose level comes back
 * through a delegate call to the meter. A take can start once that answer is in, and its end is
 * completed later by a callback that announces the file. Closing the panel, a capture failure and
 * the stop button end a running take through the same method.
 */
#include "speech/ZVRecordView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVStringExtension.h"
#include "kit/ZVFlippedView.h"
#include "kit/ZVGraphicButton.h"
#include "kit/ZVHintView.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace N = zv::Notification;

namespace {

// Shared by the scroll area, its document and the panel's own painting, so the three layers show
// no seam.
const QColor kPanelBack(25, 25, 25);
const QColor kText(218, 218, 218);
const QColor kMessage(112, 112, 112);

// Builds the image name from both flags, for example record_stop_hover, and passes a routine that
// paints the same state: a red rounded square for stop, a red disc for start, inside a ring.
QPixmap recordImage(bool stop, bool hover) {
    const QString name = QStringLiteral("record_%1_%2").arg(stop ? "stop" : "start", hover ? "hover" : "normal");
    return ZVKitImages::namedOrDrawn(name, QSize(62, 62), [stop, hover](QPainter& p) {
        p.setPen(QPen(hover ? QColor(255, 255, 255) : QColor(200, 200, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 58, 58));
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? QColor(255, 80, 80) : QColor(230, 50, 50));
        if (stop) {
            p.drawRoundedRect(QRectF(20, 20, 22, 22), 3, 3);
        } else {
            p.drawEllipse(QRectF(12, 12, 38, 38));
        }
    });
}

QPixmap switchImage(bool selected) {
    const QString name =
        selected ? QStringLiteral("subtitle_single_selected_icon") : QStringLiteral("subtitle_single_normal_icon");
    return ZVKitImages::namedOrDrawn(name, QSize(18, 18), [selected](QPainter& p) {
        p.setPen(QPen(selected ? QColor(39, 135, 255) : QColor(150, 150, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(39, 135, 255));
            p.drawEllipse(QRectF(5, 5, 8, 8));
        }
    });
}

QPixmap closeImage() {
    return ZVKitImages::namedOrDrawn(QStringLiteral("close_white_icon"), QSize(18, 18), [](QPainter& p) {
        p.setPen(QPen(QColor(230, 230, 230), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
    });
}

// An empty key leaves the label without a localized text; the clock label uses this because its
// text is set directly on each tick.
ZVLabel* makeLabel(QWidget* parent, const QString& key, int fontSize, const QColor& color) {
    auto* label = new ZVLabel(parent);
    label->setBordered(false);
    label->setEditable(false);
    QFont font = label->font();
    font.setPixelSize(fontSize);
    label->setFont(font);
    label->setTextColor(color);
    if (!key.isEmpty()) {
        label->setLocalizedKey(key);
    }
    return label;
}

} // namespace

// ---- Level meter ----

ZVRecordVolumeView::ZVRecordVolumeView(QWidget* parent) : QWidget(parent) {}

// Each pair of lines is 18 pixels wide and stands for 6 of the 162 steps. Remainders 0 to 2 reach
// 1 to 3 pixels into the pair, over its first line; remainders 3 to 5 reach 9 to 11, past the
// second line, which ends at 8. Level 0.5 gives n = 81, q = 13, r = 3 and so 243 pixels; level 0
// still gives 1.
int ZVRecordVolumeView::maskWidthForProgress(double progress) {
    const int n = int(std::clamp(progress, 0.0, 1.0) * 162);
    const int q = n / 6, r = n % 6;
    return r < 3 ? 18 * q + r + 1 : 18 * q + r + 6;
}

// Repaints only when the lit width changes, as many close levels map to the same width. The raw
// level is kept as given; clamping to 0..1 happens in the width calculation.
void ZVRecordVolumeView::setProgress(double progress) {
    progress_ = progress;
    const int w = maskWidthForProgress(progress);
    if (w != maskWidth_) {
        maskWidth_ = w;
        update();
    }
}

void ZVRecordVolumeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto lines = [&](const QColor& color) {
        QPen pen(color, 3);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({1.0, 1.0 / 3.0}); // 3 on, 1 off, in pen widths
        p.setPen(pen);
        // Lines are 3 pixels thick, so a centre of 1.5 puts the first one flush with the pair's
        // left edge, and the second starts 5 pixels in. The last line is centred at 18 * 26 + 6.5
        // = 474.5 and ends at 476, the width layoutControls gives the meter.
        for (int k = 0; k < 54; ++k) {
            const double x = 18 * (k / 2) + 1.5 + (k % 2 ? 5 : 0);
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    };
    lines(QColor(65, 65, 65));
    // The same lines are drawn again in blue under a clip, so the lit part covers the grey one
    // exactly.
    p.setClipRect(QRect(0, 0, maskWidth_, height()));
    lines(QColor(39, 135, 255));
}

// ---- Panel ----

ZVRecordView::ZVRecordView(QWidget* parent) : ZVEditPanel(parent) {
    setObjectName(QStringLiteral("recordView"));
    initView();
}

ZVRecordView::~ZVRecordView() {
    // The observer added in initView captures this, so it has to go before the object does.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // The editor is closing: the file is completed (the manager stops its encoder), the project's
    // volume comes back, and nothing is announced to windows that are going too.
    if (mutedProject_) {
        VEMediaManager::shareVirualVideo().setGlobalVolume(tempGlobalVolume_);
    }
}

// Builds the controls once, from the constructor. The final layoutControls call touches nearly
// every widget made here, so it must stay after their creation.
void ZVRecordView::initView() {
    zv::NotificationCenter::defaultCenter().addObserver(this, N::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
    setAttribute(Qt::WA_StyledBackground, false);

    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* scroller = new ZVScroller(Qt::Vertical, scrollView_);
    scrollView_->setVerticalScrollBar(scroller);
    QPalette pal = scrollView_->palette();
    pal.setColor(QPalette::Window, kPanelBack);
    scrollView_->setPalette(pal);
    scrollView_->setAutoFillBackground(true);
    documentView_ = new ZVFlippedView;
    documentView_->setLayerBackgroundColor(kPanelBack);
    // The scroll area takes ownership of the document. With resizing off, the document keeps the
    // size that layoutControls gives it, and that size decides how far the panel scrolls.
    scrollView_->setWidget(documentView_);
    scrollView_->setWidgetResizable(false);

    closeButton_ = new ZVGraphicButton(this);
    closeButton_->setObjectName(QStringLiteral("recordCloseButton"));
    closeButton_->setNormalImage(closeImage());
    closeButton_->setAction([this](ZVGraphicButton*) { closeButtonAction(); });

    // Makes the start and stop buttons alike. They share one place on the panel, and hiding one
    // while showing the other makes them act as a single toggle.
    auto makeRecordButton = [this](bool stop) {
        auto* b = new ZVGraphicButton(documentView_);
        b->setObjectName(stop ? QStringLiteral("recordStopButton") : QStringLiteral("recordStartButton"));
        b->setNormalImage(recordImage(stop, false));
        b->setHoverImage(recordImage(stop, true));
        b->setHighlightImage(recordImage(stop, true));
        b->setGraphicAlignment(2);
        b->setButtonState(0);
        return b;
    };
    startButton_ = makeRecordButton(false);
    startButton_->setAction([this](ZVGraphicButton*) { startRecordAction(); });
    stopButton_ = makeRecordButton(true);
    stopButton_->setAction([this](ZVGraphicButton*) { stopRecordAction(); });
    stopButton_->hide();

    timeLabel_ = makeLabel(documentView_, {}, 26, kText);
    timeLabel_->setObjectName(QStringLiteral("recordTimeLabel"));
    timeLabel_->setStringValue(QStringLiteral("00:00:00.0"));
    statusLabel_ = makeLabel(documentView_, QStringLiteral("RecordView_Ready"), 14, kText);
    statusLabel_->setObjectName(QStringLiteral("recordStatusLabel"));
    volumeView_ = new ZVRecordVolumeView(documentView_);
    volumeView_->setObjectName(QStringLiteral("recordVolumeView"));
    preFacilityLabel_ = makeLabel(documentView_, QStringLiteral("RecordView_Device"), 14, kText);
    facilityButton_ = new QComboBox(documentView_);
    facilityButton_->setObjectName(QStringLiteral("recordDeviceList"));
    facilityButton_->setStyleSheet(QStringLiteral("QComboBox { color: #C5C5C5; background: #373737; border: 1px "
                                                  "solid #505050; border-radius: 3px; padding-left: 6px; }"
                                                  "QComboBox QAbstractItemView { color: #C5C5C5; background: "
                                                  "#2A2A2A; selection-background-color: #2787FF; }"));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the list in devicesArrived does not run this handler.
    connect(facilityButton_, qOverload<int>(&QComboBox::activated), this, [this](int i) { popUpButtonAction(i); });

    auto makeSwitch = [this](const QString& key, const QString& objectName) {
        auto* b = new ZVGraphicButton(documentView_);
        b->setObjectName(objectName);
        b->setTitleFontSize(14);
        b->setNormalColor(kText);
        b->setHoverColor(kText);
        b->setHighlightColor(kText);
        b->setSelectedColor(kText);
        b->setNormalBackgroundColor(Qt::transparent);
        b->setNormalImage(switchImage(false));
        b->setHoverImage(switchImage(false));
        b->setHighlightImage(switchImage(false));
        b->setSelectedImage(switchImage(true));
        b->setGraphicInterval(13);
        b->setImageAlignment(0);
        b->setGraphicAlignment(0);
        b->setTitleKey(key);
        return b;
    };
    pcSoundButton_ = makeSwitch(QStringLiteral("RecordView_PCSound"), QStringLiteral("recordPCSoundButton"));
    pcSoundButton_->setAction([this](ZVGraphicButton*) { pcSoundButtonAction(); });
    pcSoundMessageLabel_ = makeLabel(documentView_, QStringLiteral("RecordView_PCSound_Message"), 14, kMessage);
    muteButton_ = makeSwitch(QStringLiteral("RecordView_Mute"), QStringLiteral("recordMuteButton"));
    muteButton_->setAction([this](ZVGraphicButton*) { muteButtonAction(); });
    muteMessageLabel_ = makeLabel(documentView_, QStringLiteral("RecordView_Mute_Message"), 14, kMessage);

    recordManager_ = new ZVAudioRecordManager(this);
    recordManager_->setMDelegate(this);

    // One tick is a tenth of a second, and the clock counts ticks rather than reading the time.
    // Qt's default coarse timer may be off by about 5 percent, which would add up over a long
    // take.
    recordTimer_.setInterval(100);
    recordTimer_.setTimerType(Qt::PreciseTimer);
    connect(&recordTimer_, &QTimer::timeout, this, [this] { recordTick(); });
    layoutControls();
}

// Stacks the controls downward, each rectangle placed from the one before it, so changing one
// height moves all that follows. QRect's right() and bottom() return the last pixel inside, hence
// the + 1 before each gap: the button spans 50 to 111, so the time label starts at 111 + 1 + 20 =
// 132.
void ZVRecordView::layoutControls() {
    scrollView_->setGeometry(4, 4, std::max(0, width() - 8), std::max(0, height() - 8));
    closeButton_->setGeometry(width() - 30, 12, 18, 18);
    // The button lies within the scroll area's rectangle, so it must stay on top to be seen and
    // clicked.
    closeButton_->raise();
    // The 560 minimum leaves room for the meter, which ends at 50 + 476 = 526. In a narrower panel
    // the document is wider than the viewport, and no horizontal scroll bar appears.
    const int docWidth = std::max(560, scrollView_->viewport()->width());
    const QRect start(50, 54, 62, 62);
    startButton_->setGeometry(start);
    stopButton_->setGeometry(start);
    const QRect time(start.right() + 1 + 20, start.y() + 2, 150, 34);
    timeLabel_->setGeometry(time);
    const QRect status(time.x(), time.bottom() + 1 + 4, 150, 18);
    statusLabel_->setGeometry(status);
    const QRect meter(start.x(), start.bottom() + 1 + 40, 476, 19);
    volumeView_->setGeometry(meter);
    const QRect caption(meter.x(), meter.bottom() + 1 + 40, 70, 40);
    preFacilityLabel_->setGeometry(caption);
    facilityButton_->setGeometry(caption.right() + 1 + 20, caption.y() + 9, 200, 22);
    const QRect pc(caption.x(), caption.bottom() + 1 + 35, docWidth - caption.x() - 30, 28);
    pcSoundButton_->setGeometry(pc);
    const int pcMsgX = pc.x() + 36;
    const QRect pcMsg(pcMsgX, pc.bottom() + 1 + 10, docWidth - pcMsgX - 30, 18);
    pcSoundMessageLabel_->setGeometry(pcMsg);
    const QRect mute(pc.x(), pcMsg.bottom() + 1 + 35, 150, 28);
    muteButton_->setGeometry(mute);
    const int muteMsgX = mute.x() + 36;
    const QRect muteMsg(muteMsgX, mute.bottom() + 1 + 10, docWidth - muteMsgX - 30, 18);
    muteMessageLabel_->setGeometry(muteMsg);
    // With the fixed heights and gaps above, the document is 477 pixels high whatever the panel's
    // size; a lower viewport scrolls.
    documentView_->resize(docWidth, muteMsg.bottom() + 1 + 40);
}

void ZVRecordView::resizeEvent(QResizeEvent*) {
    layoutControls();
}

// An empty handler leaves the press accepted, so a click on the bare panel does not travel on to
// the parent widget.
void ZVRecordView::mousePressEvent(QMouseEvent*) {}

void ZVRecordView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kPanelBack);
    p.setPen(QPen(QColor(55, 55, 55), 2));
    // Moving the rectangle in by 1 keeps the 2-pixel frame fully inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void ZVRecordView::ChangeLoanguage() {
    // The status text depends on the current state, so its key is chosen again here instead of
    // going back to the ready text during a take.
    statusLabel_->setLocalizedKey(recording_ ? QStringLiteral("RecordView_Recording")
                                             : QStringLiteral("RecordView_Ready"));
    pcSoundButton_->ChangeLoanguage();
    muteButton_->ChangeLoanguage();
    // An empty device list with one row means that the row is the placeholder set by
    // devicesArrived. Real device names are left as they are, and before the first answer there is
    // no row to change.
    if (allRecordDevices_.isEmpty() && facilityButton_->count() == 1) {
        facilityButton_->setItemText(0, localizedString(QStringLiteral("RecordView_No_Device")));
    }
    layoutControls();
    update();
}

bool ZVRecordView::isOn(const ZVGraphicButton* button) {
    return button->buttonState() == ButtonStateSelected;
}

void ZVRecordView::setSwitch(ZVGraphicButton* button, bool on) {
    button->setButtonState(on ? ButtonStateSelected : ButtonStateNormal);
}

void ZVRecordView::showHint(const QString& text) {
    // A deleted host reads as null through the QPointer, and the hint then falls back to the
    // window.
    QWidget* host = hintHost_ ? hintHost_.data() : (window() ? window() : this);
    ZVHintView::showHint(text, host);
}

// ---- Showing and closing ----

void ZVRecordView::configure(quint64, const QVariantMap&) {
    showedRecordView();
}

// Locks the start button and the device list until the answer arrives. Each show and each close
// raises the counter, so an answer to an earlier request carries an old number and is dropped.
void ZVRecordView::showedRecordView() {
    const quint64 generation = ++showGeneration_;
    startButton_->setViewEnable(false);
    facilityButton_->setEnabled(false);
    recordManager_->initAudioSession([this, generation](const ZVAudioDeviceList& list) {
        // A later show or a close made in the meantime wins.
        if (generation == showGeneration_ && isVisible()) {
            devicesArrived(list);
        }
    });
}

void ZVRecordView::devicesArrived(const ZVAudioDeviceList& list) {
    if (!list.serverReachable) {
        showHint(localizedString(QStringLiteral("RecordView_No_Server")));
        removeRecordView();
        return;
    }
    // Either kind of source is enough; the panel closes only when there is neither a microphone
    // nor a computer sound source.
    if (list.microphones.isEmpty() && list.computerSound.uid.isEmpty()) {
        showHint(localizedString(QStringLiteral("RecordView_No_Device")));
        removeRecordView();
        return;
    }
    // Rows and devices share the same index, which popUpButtonAction relies on. If no device has
    // the built-in input's uid, row 0 is selected.
    allRecordDevices_ = recordManager_->getAllRecordDevices();
    facilityButton_->clear();
    int current = 0;
    for (int i = 0; i < allRecordDevices_.size(); ++i) {
        facilityButton_->addItem(allRecordDevices_[i].name);
        if (allRecordDevices_[i].uid == recordManager_->builtInInputDevice().uid) {
            current = i;
        }
    }
    if (allRecordDevices_.isEmpty()) {
        facilityButton_->addItem(localizedString(QStringLiteral("RecordView_No_Device")));
        facilityButton_->setEnabled(false);
        // Only the computer's sound can be recorded.
        setSwitch(pcSoundButton_, true);
    } else {
        facilityButton_->setCurrentIndex(current);
        facilityButton_->setEnabled(true);
    }
    startButton_->setViewEnable(true);
    startCapture();
}

void ZVRecordView::startCapture() {
    // With the computer-sound switch on, the type is Both even if the microphone list is empty;
    // there is no separate type here for computer sound alone.
    const int type =
        isOn(pcSoundButton_) ? ZVAudioRecordManager::RecordTypeBoth : ZVAudioRecordManager::RecordTypeMicrophone;
    recordManager_->switchRecordType(type);
}

// The counter goes up first, so a device answer still on its way cannot reopen the controls. A
// running take is stopped before the audio session, so that it is finished through the usual path
// and its clip still announced.
void ZVRecordView::removeRecordView() {
    ++showGeneration_;
    if (recording_) {
        stopRecordAction();
    }
    recordManager_->audioSessionStopRunning();
    volumeView_->setProgress(0);
    // The shared show type is cleared only while it still names this panel, so a panel that has
    // already taken its place is not reset.
    if (ZVEditViewManager::sharedManager().editViewShowType() == EditViewShowTypeRecord) {
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
    }
    hide();
}

void ZVRecordView::removePanel() {
    removeRecordView();
}

void ZVRecordView::closeButtonAction() {
    removeRecordView();
}

// ---- Devices and switches ----

void ZVRecordView::popUpButtonAction(int index) {
    // The placeholder row has no device behind it: with an empty list, row 0 is already out of
    // range and is ignored.
    if (index < 0 || index >= allRecordDevices_.size()) {
        return;
    }
    recordManager_->switchInputDevice(allRecordDevices_[index]);
    // During a take the input device is switched but the record type is left alone.
    if (!recording_) {
        startCapture();
    }
}

void ZVRecordView::pcSoundButtonAction() {
    if (recording_) {
        return;
    }
    // Off always turns on, but on turns off only if there is a microphone; otherwise no source
    // would be left to record.
    if (!isOn(pcSoundButton_)) {
        setSwitch(pcSoundButton_, true);
    } else if (!allRecordDevices_.isEmpty()) {
        setSwitch(pcSoundButton_, false);
    }
    startCapture();
}

void ZVRecordView::muteButtonAction() {
    // The switch is fixed during a take because startRecordAction reads it once, at the start.
    if (recording_) {
        return;
    }
    setSwitch(muteButton_, !isOn(muteButton_));
}

// ---- Recording ----

QString ZVRecordView::recordFilePath(const QString& folder, const QDateTime& now) {
    // Tries the plain name, then adds a number from 2 upward until no such file exists. The file
    // is not created here, so two calls in the same second return the same path unless something
    // was written in between.
    const QString stem = folder + QStringLiteral("/Rec_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = stem + QStringLiteral(".mp3");
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = stem + QStringLiteral("_%1.mp3").arg(n);
    }
    return path;
}

void ZVRecordView::startRecordAction() {
    // The button alone is not enough of a guard: closing and reopening the panel can enable it
    // again while the previous take is still being finished, and isFinishingTake covers that case.
    if (recording_ || !startButton_->viewEnable() || recordManager_->isFinishingTake()) {
        return;
    }
    const QString folder = ZVFileManager::sharedManager().recordOutputDirectory();
    QDir().mkpath(folder);
    // A take cut off by a kill leaves its temporary here for the next start to remove.
    ZVProjectManager::noteWorkFolder(folder);
    recordManager_->setOutputPath(recordFilePath(folder, QDateTime::currentDateTime()));
    // The panel's state changes only after this succeeds, so a failed start has no volume, button
    // or clock to put back.
    if (!recordManager_->startRecording()) {
        showHint(localizedString(QStringLiteral("RecordView_Failed")));
        return;
    }
    auto& center = zv::NotificationCenter::defaultCenter();
    if (isOn(muteButton_)) {
        VEVirualVideo& vv = VEMediaManager::shareVirualVideo();
        // The volume must be read before it is set to 0, since this is the value that
        // stopRecordAction or the destructor restores.
        tempGlobalVolume_ = vv.globalVolume();
        vv.setGlobalVolume(0);
        mutedProject_ = true;
        center.postNotification(N::VideoVolumeChangedNotification);
    }
    recording_ = true;
    startButton_->hide();
    stopButton_->show();
    statusLabel_->setLocalizedKey(QStringLiteral("RecordView_Recording"));
    startClock();
    center.postNotification(N::RecordViewStartNotification);
}

void ZVRecordView::stopRecordAction() {
    // Several paths lead here, so a second call for the same take returns without announcing it
    // again.
    if (!recording_) {
        return;
    }
    auto& center = zv::NotificationCenter::defaultCenter();
    // Goes by the flag set when the volume was muted, not by the switch, so the volume is restored
    // exactly when this take changed it.
    if (mutedProject_) {
        VEMediaManager::shareVirualVideo().setGlobalVolume(tempGlobalVolume_);
        mutedProject_ = false;
        center.postNotification(N::VideoVolumeChangedNotification);
    }
    recording_ = false;
    startButton_->show();
    stopButton_->hide();
    statusLabel_->setLocalizedKey(QStringLiteral("RecordView_Ready"));
    stopClock();
    // The take's last sound may reach the editor seconds after the click: the file is finished off
    // the main thread and announced when it is in place. No new take starts meanwhile.
    const bool startEnabled = startButton_->viewEnable();
    startButton_->setViewEnable(false);
    // Path and counter are copied now, so the callback reports this take's file. When a close
    // caused the stop, the counter was already raised; only a show after that makes the numbers
    // differ.
    const QString path = recordManager_->outputPath();
    const quint64 generation = showGeneration_;
    recordManager_->stopRecording([this, path, startEnabled, generation](bool complete) {
        // A close or a new show meanwhile decides the button itself.
        if (generation == showGeneration_) {
            startButton_->setViewEnable(startEnabled);
        }
        // Only a complete, non-empty file is announced; the others still end the recording state.
        const QFileInfo file(path);
        const bool usable = complete && file.exists() && file.size() > 0;
        if (!usable) {
            showHint(localizedString(recordManager_->lastTakeTooShort() ? QStringLiteral("RecordView_TooShort")
                                                                        : QStringLiteral("RecordView_Failed")));
        }
        // Posted for failed takes too; an empty path then tells listeners that there is no file to
        // use.
        zv::NotificationCenter::defaultCenter().postNotification(
            N::RecordViewStopNotification, nullptr, {{zv::NotificationKey::recordFilePath, usable ? path : QString()}});
    });
}

void ZVRecordView::startClock() {
    if (recordTimer_.isActive()) {
        return;
    }
    totalTime_ = 0;
    // The first tick runs at once instead of after 100 ms, so the clock starts at one tenth and
    // not at zero.
    recordTick();
    recordTimer_.start();
}

void ZVRecordView::stopClock() {
    recordTimer_.stop();
    totalTime_ = 0;
    timeLabel_->setStringValue(ZVTime::getHHMMSSTSTime(0));
}

// Counts tenths and converts them twice: at 25 ticks the label's formatter gets 2500000, in
// microseconds, and the notification carries 2.5 seconds.
void ZVRecordView::recordTick() {
    totalTime_ += 1;
    timeLabel_->setStringValue(ZVTime::getHHMMSSTSTime(totalTime_ * 100000));
    zv::NotificationCenter::defaultCenter().postNotification(
        N::RecordViewRecordingNotification, nullptr, {{zv::NotificationKey::totalTime, double(totalTime_) / 10.0}});
}

// Has to run on the GUI thread, because a changed level ends in a widget update.
void ZVRecordView::audioRecordManagerRecordVolume(ZVAudioRecordManager*, double level) {
    volumeView_->setProgress(level);
}

// Ends a running take first, so its file and notification are dealt with as usual. The panel stays
// open, with the meter back at its lowest level.
void ZVRecordView::audioRecordManagerCaptureFailed(ZVAudioRecordManager*, const QString& error) {
    if (recording_) {
        stopRecordAction();
    }
    volumeView_->setProgress(0);
    showHint(localizedString(QStringLiteral("RecordView_Capture_Failed")) + QStringLiteral(" ") + error);
}

// Registers a factory, so no panel exists until one is asked for; the library widget becomes its
// parent.
void registerRecordPanel() {
    ZVEditPanelRegistry::registerFactory(ZVEditPanelSlot::Record,
                                         [](QWidget* library) { return new ZVRecordView(library); });
}
