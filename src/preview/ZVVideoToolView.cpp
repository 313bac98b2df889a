/*
 * Runs the transport bar: one position and one length, shown on a slider and two labels, for
 * whichever video the bar drives. isTrack_ chooses between the timeline and a single item, and
 * each keeps its own play state. The set and pause methods take a video over, the button, menu and
 * slider handlers move or play it, and while it plays a clock reads the engine's time back into
 * the bar. Position changes go out as notifications, and for the timeline also to the shared video
 * and the delegate. Stopping the clock depends on the play state, so the clock is stopped before
 * the state is changed.
 */
#include "preview/ZVVideoToolView.h"

#include "data/VEVirualVideo.h"
#include "data/ZVEditViewManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "kit/YZButton.h"
#include "kit/YZMouseDownButton.h"
#include "kit/ZVButtonExtension.h"
#include "kit/ZVKitImages.h"
#include "kit/ZVViewFrame.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/ZVEnginePreviewControl.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QThread>

#include <cstdlib>

using zv::NotificationCenter;
namespace N = zv::Notification;
namespace pv = zv::preview;

namespace {

constexpr int kClockMs = 10;
// Seconds moved by one press of previous or next frame. It is a fixed step and does not depend on
// the video's frame rate.
constexpr double kFrameStep = 0.05;

// True while the crop, zoom or mosaic tool is open. Position changes are then posted as
// notifications without the timeline's delegate call, even when the bar drives a single item.
bool clipToolOpen() {
    const auto t = ZVEditViewManager::sharedManager().editViewShowType();
    return t == EditViewShowTypeTailor || t == EditViewShowTypeZoom || t == EditViewShowTypeMosaic;
}

// The transport pictures drawn in code, for installs that ship no images: grey, white under the pointer.
QPixmap drawnGlyph(const QString& name, bool hover) {
    // All shapes below use the coordinates of this 32 by 32 canvas, centred near 16,16.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = hover ? QColor(255, 255, 255) : QColor(170, 170, 170);
    p.setPen(QPen(c, 2));
    p.setBrush(c);
    // Draws a filled triangle with its upright side at x0 and its tip 12 pixels away: dir 1 points
    // right, -1 points left. triangle(11, 1) reaches from x 11 to 23.
    auto triangle = [&](double x0, double dir) {
        QPainterPath t;
        t.moveTo(x0, 9);
        t.lineTo(x0 + dir * 12, 16);
        t.lineTo(x0, 23);
        t.closeSubpath();
        p.drawPath(t);
    };
    // The order of these prefix tests matters: icon_zant is also the start of icon_zanting, so the
    // longer name must be tested first or the pause bars would be drawn as the stop square.
    if (name.startsWith("icon_bofang")) {
        triangle(11, 1);
    } else if (name.startsWith("icon_zanting")) {
        p.drawRect(QRectF(10, 9, 3, 14));
        p.drawRect(QRectF(19, 9, 3, 14));
    } else if (name.startsWith("icon_boshang")) {
        p.drawRect(QRectF(8, 9, 2, 14));
        triangle(23, -1);
    } else if (name.startsWith("icon_boxia")) {
        triangle(9, 1);
        p.drawRect(QRectF(22, 9, 2, 14));
    } else if (name.startsWith("icon_zant")) {
        p.drawRect(QRectF(10, 10, 12, 12));
    } else if (name.startsWith("icon_shengtin")) {
        QPainterPath s;
        s.moveTo(7, 13);
        s.lineTo(11, 13);
        s.lineTo(16, 8);
        s.lineTo(16, 24);
        s.lineTo(11, 19);
        s.lineTo(7, 19);
        s.closeSubpath();
        p.drawPath(s);
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree from three o'clock, so this is a 120
        // degree arc from -60 to +60, opening towards the speaker body.
        p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    } else {
        // full screen (corners out) or back from it (corners in)
        p.setBrush(Qt::NoBrush);
        const bool restore = name.startsWith("btnRestore");
        // Distance of each corner's vertex from the canvas edge. Entering full screen has the top
        // left vertex at 8,8 with arms to 12,8 and 8,12; restoring has it at 12,12 with arms to
        // 8,12 and 12,8, because len is negative there.
        const double a = restore ? 12 : 8;
        for (int sx : {0, 1})
            for (int sy : {0, 1}) {
                const double x = sx ? 32 - a : a, y = sy ? 32 - a : a;
                const double dx = sx ? -1 : 1, dy = sy ? -1 : 1;
                const double len = restore ? -4 : 4;
                p.drawLine(QPointF(x, y), QPointF(x + dx * len, y));
                p.drawLine(QPointF(x, y), QPointF(x, y + dy * len));
            }
    }
    return pm;
}

// Tries the named images first. If the button ends up with no default picture, both pictures are
// replaced by drawn ones, and updateImage is called because they were set after changeImage had
// run.
void setImages(YZButton* button, const QString& normal, const QString& hover) {
    button->changeImage(normal, hover);
    if (button->defaultImage().isNull()) {
        button->setDefaultImage(drawnGlyph(normal, false));
        button->setSelectedImage(drawnGlyph(normal, true));
        button->updateImage();
    }
}

} // namespace

// One model for the whole process, built on the first call.
VideoPlayModel& VideoPlayModel::sharedSingleton() {
    static VideoPlayModel model;
    return model;
}

ZVVideoToolView::ZVVideoToolView(QWidget* parent) : QWidget(parent) { initView(); }

ZVVideoToolView::~ZVVideoToolView() {
    // The handlers registered in initView capture this, so they must be gone before the bar is.
    NotificationCenter::defaultCenter().removeObserver(this);
    // the engine must not report to a bar that is gone
    if (heldHandle_)
        pv::clearPlayFinishCallback(heldHandle_);
    delete videoTimer_;
}

// Takes microseconds and gives hh:mm:ss.hh. For 3723450000 the rounding gives 372345 hundredths,
// so s is 3723 and the text is 01:02:03.45. Hours are not wrapped and grow past two digits when
// needed.
QString ZVVideoToolView::formatTime(int64_t m) {
    // Whole hundredths rounded from the microseconds: truncating a double's fraction showed
    // 3723.45 s as .44.
    const bool negative = m < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined; its positive
    // counterpart does not fit in int64_t.
    const uint64_t um = negative ? uint64_t(0) - uint64_t(m) : uint64_t(m);
    const uint64_t hundredths = (um + 5000) / 10000;
    const uint64_t s = hundredths / 100;
    return QString::asprintf("%s%02llu:%02llu:%02llu.%02llu", negative ? "-" : "", (unsigned long long)(s / 3600),
                             (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60),
                             (unsigned long long)(hundredths % 100));
}

// ---- set-up ----

void ZVVideoToolView::initView() {
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, N::ChangeLanguageNotification, [this](const auto&) { ChangeLoanguage(); });
    ZVViewFrame::setBackgroundColor(this, QColor(25, 25, 25));

    contentView_ = new QWidget(this);
    previousFrameButton_ = new YZButton(contentView_);
    playPauseButton_ = new YZButton(contentView_);
    nextFrameButton_ = new YZButton(contentView_);
    stopButton_ = new YZButton(contentView_);
    volumeButton_ = new YZButton(contentView_);
    fullScreenButton_ = new YZMouseDownButton(contentView_);
    fullScreenButton_->setObjectName(QStringLiteral("fullScreenButton"));
    // Escape leaves full screen, as everywhere on the desktop; only there, so the window keeps the key.
    escapeFullScreen_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { quitFullScreenOpt(); });
    escapeFullScreen_->setContext(Qt::WindowShortcut);
    // fullScreenAction switches this on and off with the window's state.
    escapeFullScreen_->setEnabled(false);
    videoSlider_ = new VideoSlider(contentView_, true);
    videoPercentageButton_ = new QPushButton(contentView_);
    videoPercentageButton_->setFlat(true);
    playTimeField_ = new QLabel(formatTime(0), contentView_);
    playTimeField_->setObjectName(QStringLiteral("playTimeField"));
    totalTimeField_ = new QLabel(formatTime(0), contentView_);
    aspectCaption_ = new QLabel(contentView_);
    aspectCaption_->setProperty("tag", 500);
    for (QLabel* l : {playTimeField_, totalTimeField_, aspectCaption_})
        l->setStyleSheet(QStringLiteral("color: rgb(200,200,200); font-size: 12px;"));
    aspectCaption_->setText(localizedString(QStringLiteral("AspeWidth.title")));

    // The four transport buttons ask userMayAct here, not inside the actions, because
    // editDynamicPlayAction also calls playPauseAction and must not depend on the active window.
    connect(previousFrameButton_, &QAbstractButton::clicked, this, [this] {
        if (userMayAct())
            previousFrameAction();
    });
    connect(playPauseButton_, &QAbstractButton::clicked, this, [this] {
        if (userMayAct())
            playPauseAction();
    });
    connect(nextFrameButton_, &QAbstractButton::clicked, this, [this] {
        if (userMayAct())
            nextFrameAction();
    });
    connect(stopButton_, &QAbstractButton::clicked, this, [this] {
        if (userMayAct())
            stopAction();
    });
    // These three do not need the window to be active; each handler checks isRecording_ itself.
    connect(volumeButton_, &QAbstractButton::clicked, this, [this] { volumeBtnClicked(); });
    connect(fullScreenButton_, &QAbstractButton::clicked, this, [this] { fullScreenAction(); });
    connect(videoPercentageButton_, &QAbstractButton::clicked, this, [this] { videoPercentageAction(); });

    setAspectRationString(ZVProjectManager::sharedManager().aspectRationString());
    initButton();
    videoSlider_->setPDelegate(this);
    // The range matches setSliderFraction, which turns a position into a percentage.
    videoSlider_->setMinValue(0);
    videoSlider_->setMaxValue(100);
    videoSlider_->setHighlighted(true);
    // Both states start as stopped. The setters repaint the play button, so they can only run once
    // the buttons exist.
    setTrackPlayState(-1);
    setPreviewPlayState(-1);

    // Menu commands are user input: they pass the same guard as the buttons.
    nc.addObserver(this, N::MenuFullScreenNotification, [this](const auto&) { fullScreenOpt(); });
    nc.addObserver(this, N::MenuQuitFullScreenNotification, [this](const auto&) { quitFullScreenOpt(); });
    nc.addObserver(this, N::MenuPlayPauseNotification, [this](const auto&) {
        if (userMayAct())
            playPauseAction();
    });
    nc.addObserver(this, N::MenuStopNotification, [this](const auto&) {
        if (userMayAct())
            stopAction();
    });
    nc.addObserver(this, N::MenuPreviousFrameNotification, [this](const auto&) {
        if (userMayAct())
            previousFrameAction();
    });
    nc.addObserver(this, N::MenuNextFrameNotification, [this](const auto&) {
        if (userMayAct())
            nextFrameAction();
    });
    // A video destroyed under the bar takes its clock with it.
    nc.addObserver(this, N::VirualVideoWillDestroyNotification,
                   [this](const zv::NotificationEvent& e) { videoGone(RDVE_HANDLE(e.object)); });
    layoutControls();
}

void ZVVideoToolView::initButton() {
    setImages(previousFrameButton_, QStringLiteral("icon_boshang_01"), QStringLiteral("icon_boshang_select"));
    previousFrameButton_->setExplainKey(QStringLiteral("PreviousFrameBtn"));
    setImages(playPauseButton_, QStringLiteral("icon_bofang_01"), QStringLiteral("icon_bofang_select"));
    setImages(nextFrameButton_, QStringLiteral("icon_boxia_01"), QStringLiteral("icon_boxia_select"));
    nextFrameButton_->setExplainKey(QStringLiteral("NextFrameBtn"));
    setImages(stopButton_, QStringLiteral("icon_zant_01"), QStringLiteral("icon_zant_select"));
    stopButton_->setExplainKey(QStringLiteral("StopBtn"));
    setImages(volumeButton_, QStringLiteral("icon_shengtin_01"), QStringLiteral("icon_shengtin_select"));
    volumeButton_->setExplainKey(QStringLiteral("VolumeBtn"));
    // The full-screen button's hint is a ready translated string that depends on the window's
    // state, so it has to be set again after a language change and after each switch.
    fullScreenButton_->setExplainString(
        localizedString(isSuperviewFullScreen() ? QStringLiteral("ExitFullScreenBtn") : QStringLiteral("FullScreenBtn")));
    applyTooltip();
    resetDefaultImage();
}

// Places everything from the current width, with lower bounds so that a narrow bar never gets
// negative positions. At width 800 the slider runs from 100 to 695, the total time starts at 700,
// and the four buttons start at 310, 356, 402 and 448.
void ZVVideoToolView::layoutControls() {
    contentView_->setGeometry(rect());
    const int w = width();
    const int sliderY = 8;
    playTimeField_->setGeometry(10, sliderY, 90, 20);
    totalTimeField_->setGeometry(std::max(100, w - 100), sliderY, 90, 20);
    videoSlider_->setGeometry(100, sliderY, std::max(10, w - 205), 20);
    const int rowY = 45;
    int x = std::max(0, w / 2 - 90);
    for (YZButton* b : {previousFrameButton_, playPauseButton_, nextFrameButton_, stopButton_}) {
        b->setGeometry(x, rowY, 32, 32);
        x += 46;
    }
    aspectCaption_->setGeometry(10, rowY + 6, 70, 20);
    videoPercentageButton_->setGeometry(80, rowY + 2, 60, 28);
    volumeButton_->setGeometry(std::max(0, w - 90), rowY, 32, 32);
    fullScreenButton_->setGeometry(std::max(0, w - 45), rowY, 32, 32);
}

void ZVVideoToolView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// Guard for user input: the bar's own window must be the active one and no recording may be
// running. In full screen that window is the preview's, not the main one.
bool ZVVideoToolView::userMayAct() const {
    const QWidget* w = window();
    return w && w->isActiveWindow() && !isRecording_;
}

void ZVVideoToolView::applyTooltip() {
    // Either state at 1 counts as playing, whichever video the bar drives.
    const bool playing = trackPlayState_ == 1 || previewPlayState_ == 1;
    playPauseButton_->setExplainKey(playing ? QStringLiteral("PauseBtn") : QStringLiteral("PlayBtn"));
}

// Engine calls should get their handle from here and not from heldHandle_, which for the timeline
// may be older than the video's current handle. For a single item the handle stored by takeVideo
// is returned.
RDVE_HANDLE ZVVideoToolView::hVirualVideo() const {
    // The timeline's video lives for the process; it may have been rebuilt with a new handle.
    if (virualVideo_ && virualVideo_ == &VEMediaManager::shareVirualVideo())
        return virualVideo_->hVirualVideo();
    return heldHandle_;
}

// Writes to the timeline's shared video whichever video the bar drives; callers decide whether the
// position belongs there.
void ZVVideoToolView::writeSharedPosition(double t) { VEMediaManager::shareVirualVideo().setSeekTime(t); }

// ---- position and length ----

void ZVVideoToolView::setSliderFraction(double value, double total) {
    // an empty length shows the slider at its start
    videoSlider_->setDoubleValue(total > 0 ? float(value / total * 100) : 0.0f);
}

// Keeps the position from passing the length: 12 with a length of 10 becomes 10. This means the
// length must be right before the position is set. While the length is negative the call does
// nothing.
void ZVVideoToolView::setSeekTime(double t) {
    if (totalTime_ < 0)
        return;
    seekTime_ = std::min(totalTime_, t);
    setSliderFraction(seekTime_, totalTime_);
    playTimeField_->setText(formatTime(pv::toEngineTime(seekTime_)));
}

// A negative length is stored but not shown, and makes setSeekTime ignore positions until a valid
// one arrives. The position is not clamped again here.
void ZVVideoToolView::setTotalTime(double t) {
    totalTime_ = t;
    if (t < 0)
        return;
    setSliderFraction(seekTime_, t);
    totalTimeField_->setText(formatTime(pv::toEngineTime(t)));
}

// Shows both fields as they stand, without clamping. The methods that take a new video assign
// position and length directly and then call this.
void ZVVideoToolView::showSliderAndLabels() {
    setSliderFraction(seekTime_, totalTime_);
    playTimeField_->setText(formatTime(pv::toEngineTime(seekTime_)));
    totalTimeField_->setText(formatTime(pv::toEngineTime(totalTime_)));
}

// Both states share one button, so the picture follows whichever state was set last.
void ZVVideoToolView::showPlayImage(PlayState s) {
    if (s == 1)
        setImages(playPauseButton_, QStringLiteral("icon_zanting_01"), QStringLiteral("icon_zanting_select"));
    else
        setImages(playPauseButton_, QStringLiteral("icon_bofang_01"), QStringLiteral("icon_bofang_select"));
}

// The delegate hears about timeline states only, and on every call, even when the value is the one
// already held.
void ZVVideoToolView::setTrackPlayState(PlayState s) {
    trackPlayState_ = s;
    showPlayImage(s);
    if (mDelegate_)
        mDelegate_->videoToolViewTrackPlayStateChanged(this, s);
}

void ZVVideoToolView::setPreviewPlayState(PlayState s) {
    previewPlayState_ = s;
    showPlayImage(s);
}

// Changes only the state of the video being driven, so a paused timeline stays at 0 while a single
// item plays.
void ZVVideoToolView::setCurrentPlayState(PlayState s) {
    if (isTrack_)
        setTrackPlayState(s);
    else
        setPreviewPlayState(s);
}

// ---- transport ----

void ZVVideoToolView::playPauseAction() {
    // With no length there is nothing to play: the clock is stopped and the state is left alone.
    if (totalTime_ <= 0) {
        stopTimer();
        return;
    }
    const RDVE_HANDLE h = hVirualVideo();
    // The states are -1 for stopped, 0 for paused and 1 for playing. Stopped and paused start
    // through different engine calls, so setting the wrong state elsewhere changes how the next
    // press begins.
    switch (currentPlayState()) {
    case -1:
        pv::playFromStopped(h, seekTime_);
        writeSharedPosition(seekTime_);
        resumeTimer();
        setCurrentPlayState(1);
        break;
    case 0:
        pv::resumeFromPause(h, seekTime_);
        resumeTimer();
        setCurrentPlayState(1);
        break;
    case 1:
        rdVEPreviewPause(h);
        pauseTimer();
        setCurrentPlayState(0);
        break;
    default:
        break;
    }
    applyTooltip();
}

void ZVVideoToolView::stopAction() {
    if (isTrack_) {
        stopTrackVirualVideo();
        // stopTrackVirualVideo leaves the playhead at the end, as it should be when playing runs
        // out. A stop asked for by the user goes back to the start, so the position is reset after
        // it.
        setSeekTime(0);
        pv::showFirstFrame(hVirualVideo());
        postSeekChangedNotification(seekTime_);
        playTimeField_->setText(formatTime(0));
    } else {
        stopPreviewVirualVideo();
    }
    applyTooltip();
}

// The limit depends on the direction: stepping back from 0.03 by 0.05 gives 0, and stepping
// forward stops at the length. A playing video ends up paused, while a stopped one stays stopped
// at its new position.
void ZVVideoToolView::stepBy(double delta) {
    const double t = delta < 0 ? std::max(seekTime_ + delta, 0.0) : std::min(totalTime_, seekTime_ + delta);
    setSeekTime(t);
    pv::pauseAndSeek(hVirualVideo(), seekTime_);
    writeSharedPosition(seekTime_);
    playTimeField_->setText(formatTime(pv::toEngineTime(seekTime_)));
    postSeekChangedNotification(seekTime_);
    if (currentPlayState() == 1) {
        pauseTimer();
        setCurrentPlayState(0);
    }
    applyTooltip();
}

void ZVVideoToolView::previousFrameAction() { stepBy(-kFrameStep); }

void ZVVideoToolView::nextFrameAction() { stepBy(kFrameStep); }

// Ends timeline playing with the playhead at the end of the length. stopTimer comes first because
// it looks for state 1 or 0, which the setter below replaces with -1.
void ZVVideoToolView::stopTrackVirualVideo() {
    stopTimer();
    rdVEPreviewPause(hVirualVideo());
    setTrackPlayState(-1);
    setSeekTime(totalTime_);
}

// Unlike the timeline, a single item returns to its first frame and position 0 when it ends or is
// stopped. The clock must be stopped before the state becomes -1.
void ZVVideoToolView::stopPreviewVirualVideo() {
    stopTimer();
    pv::showFirstFrame(hVirualVideo());
    setPreviewPlayState(-1);
    setSeekTime(0);
    playTimeField_->setText(formatTime(0));
    postSeekChangedNotification(seekTime_);
}

// With a clip tool open only the notification goes out. Otherwise a timeline position is written
// to the shared video before anyone is told, so that observers reading it find the new value, and
// a single item's position is not announced.
void ZVVideoToolView::postSeekChangedNotification(double t) {
    auto& nc = NotificationCenter::defaultCenter();
    const QVariantMap info{{QStringLiteral("sliderSeekTime"), t}};
    if (clipToolOpen()) {
        nc.postNotification(N::VideoSliderSeekChangedNotification, nullptr, info);
        return;
    }
    if (!isTrack_)
        return;
    writeSharedPosition(t);
    nc.postNotification(N::VideoSliderSeekChangedNotification, nullptr, info);
    if (mDelegate_)
        mDelegate_->videoToolViewSeekTimeChanged(this, t);
}

// ---- slider ----

void ZVVideoToolView::actionMouseDownForProgressSliderBlock(QMouseEvent*, VideoSlider*, float progress) {
    if (isRecording_)
        return;
    if (totalTime_ <= 0) {
        videoSlider_->setDoubleValue(0);
        return;
    }
    // progress is a share of the length: 0.25 of 40 seconds seeks to 10.
    setSeekTime(progress * totalTime_);
    const RDVE_HANDLE h = hVirualVideo();
    // A stopped single item is first brought up on its first frame and marked paused, so the next
    // play resumes from the chosen position instead of starting as from a stop.
    if (!isTrack_ && previewPlayState_ == -1) {
        pv::showFirstFrame(h);
        setPreviewPlayState(0);
    }
    rdVEPreviewSeek(h, pv::toEngineTime(seekTime_));
    writeSharedPosition(seekTime_);
    postSeekChangedNotification(seekTime_);
}

// Dragging repeats the press for each new position, so the picture follows the pointer.
void ZVVideoToolView::actionProgressForProgressSliderBlock(QMouseEvent* e, VideoSlider* s, float progress) {
    actionMouseDownForProgressSliderBlock(e, s, progress);
}

void ZVVideoToolView::actionMouseUpForProgressSliderBlock(QMouseEvent*, VideoSlider*, float) {
    if (!isRecording_ && totalTime_ <= 0)
        videoSlider_->setDoubleValue(0);
}

// ---- the position clock ----

void ZVVideoToolView::startTimer() {
    if (videoTimer_)
        return;
    videoTimer_ = new zv::Timer(this);
    videoTimer_->setInterval(kClockMs);
    videoTimer_->setHandler([this] { getPlayBackTime(); });
    videoTimer_->start();
}

// Keeps the timer object, so resumeTimer can start it again; cancelTimer removes it.
void ZVVideoToolView::pauseTimer() {
    if (videoTimer_)
        videoTimer_->stop();
}

void ZVVideoToolView::resumeTimer() {
    if (videoTimer_)
        videoTimer_->start();
    else
        startTimer();
}

// Can be called without a clock, since deleting a null pointer does nothing.
void ZVVideoToolView::cancelTimer() {
    delete videoTimer_;
    videoTimer_ = nullptr;
}

bool ZVVideoToolView::isClockRunning() const { return videoTimer_ && videoTimer_->isActive(); }

// Removes the clock only if a video is playing or paused, so call it while the old state still
// stands. For a playing video it also pauses the engine and blocks the calling thread for 100 ms.
void ZVVideoToolView::stopTimer() {
    if (videoTimer_ && (trackPlayState_ == 1 || previewPlayState_ == 1)) {
        rdVEPreviewPause(hVirualVideo());
        // gives the engine's playing threads time to settle before the clock goes
        QThread::msleep(100);
        cancelTimer();
    }
    if (videoTimer_ && (trackPlayState_ == 0 || previewPlayState_ == 0))
        cancelTimer();
}

void ZVVideoToolView::getPlayBackTime() {
    // The engine counts in microseconds: 12300000 becomes 12.3 seconds.
    const int64_t m = rdVEGetCurrentPlaybackTime(hVirualVideo());
    setSeekTime(double(m) / 1'000'000.0);
    setSliderFraction(seekTime_, totalTime_);
    playTimeField_->setText(formatTime(m));
    if (seekTime_ >= totalTime_) {
        if (isTrack_)
            stopTrackVirualVideo();
        else
            stopPreviewVirualVideo();
    }
    // Built after the possible stop above, so the last tick carries the position the stop left:
    // the full length for the timeline, 0 for a single item.
    const QVariantMap info{{QStringLiteral("sliderSeekTime"), seekTime_}};
    if (clipToolOpen()) {
        NotificationCenter::defaultCenter().postNotification(N::VideoSliderTimerRunningNotification, nullptr, info);
    } else if (isTrack_) {
        writeSharedPosition(seekTime_);
        NotificationCenter::defaultCenter().postNotification(N::VideoSliderTimerRunningNotification, nullptr, info);
    }
}

// The work is handed to the main thread, so the state is read when it runs there, not when the
// engine reported. If the clock reached the end first, the state is already -1 and nothing happens
// twice.
int ZVVideoToolView::doPlayComplete() {
    zv::Dispatch::main(this, [this] {
        // a late report after a stop or a switch must not move the playhead
        if (currentPlayState() != 1)
            return;
        if (isTrack_)
            stopTrackVirualVideo();
        else
            stopPreviewVirualVideo();
        applyTooltip();
    });
    return 1;
}

// ---- what the bar drives ----

void ZVVideoToolView::takeVideo(VEVirualVideo* video) {
    virualVideo_ = video;
    heldHandle_ = video ? video->hVirualVideo() : nullptr;
}

void ZVVideoToolView::registerFinish() {
    const RDVE_HANDLE h = hVirualVideo();
    if (!h)
        return;
    // The callback remembers the handle it was set for, so a report from a video the bar has since
    // left is dropped.
    pv::setPlayFinishCallback(h, this, [this, h] {
        if (h == hVirualVideo())
            doPlayComplete();
    });
}

void ZVVideoToolView::videoGone(RDVE_HANDLE h) {
    // Both handles are compared because the timeline's current one can differ from the one stored
    // when it was taken.
    if (!h || (h != heldHandle_ && h != hVirualVideo()))
        return;
    // no engine call: the handle is going
    cancelTimer();
    if (isTrack_)
        setTrackPlayState(-1);
    else
        setPreviewPlayState(-1);
    heldHandle_ = nullptr;
    // A single item's pointer is dropped with its video. The timeline's is kept, so hVirualVideo
    // finds the new handle once it is rebuilt.
    if (virualVideo_ != &VEMediaManager::shareVirualVideo())
        virualVideo_ = nullptr;
    applyTooltip();
}

// Switches to the timeline, or refreshes it. A negative length is refused before anything changes,
// and a single item that is playing or paused is stopped first, while hVirualVideo still returns
// its handle.
void ZVVideoToolView::setTrackVirualVideo(VEVirualVideo* video, double seekTime, double totalTime) {
    if (totalTime < 0)
        return;
    if (!isTrack_ && previewPlayState_ != -1) {
        rdVEPreviewStop(hVirualVideo());
        stopTimer();
        setPreviewPlayState(-1);
    }
    // A timeline that is playing keeps its clock, so refreshing its position and length does not
    // interrupt it.
    if (trackPlayState_ <= 0)
        stopTimer();
    takeVideo(video);
    isTrack_ = true;
    // Assigned directly because setSeekTime would clamp the new position to the old length.
    seekTime_ = seekTime;
    totalTime_ = totalTime;
    showSliderAndLabels();
    registerFinish();
}

// Switches to a single item, which starts out stopped. A playing timeline is left paused, not
// stopped, so its state remembers that it can be resumed. This has to happen before takeVideo
// replaces the handle.
void ZVVideoToolView::setPreviewVirualVideo(VEVirualVideo* video, double seekTime, double totalTime) {
    if (totalTime < 0)
        return;
    if (isTrack_ && trackPlayState_ == 1) {
        rdVEPreviewPause(hVirualVideo());
        stopTimer();
        setTrackPlayState(0);
    } else if (!isTrack_) {
        stopTimer();
    }
    takeVideo(video);
    isTrack_ = false;
    setPreviewPlayState(-1);
    seekTime_ = seekTime;
    totalTime_ = totalTime;
    showSliderAndLabels();
    registerFinish();
}

// Puts the timeline in the paused state, leaving a single item first if one is shown. A seekTime
// of 0 or less keeps the current position.
void ZVVideoToolView::pauseTrackVirualVideo(VEVirualVideo* video, double seekTime, double totalTime) {
    if (!isTrack_) {
        rdVEPreviewStop(hVirualVideo());
        stopTimer();
        setPreviewPlayState(-1);
        takeVideo(video);
        isTrack_ = true;
    }
    if (seekTime > 0)
        setSeekTime(seekTime);
    setTotalTime(totalTime);
    // A project being placed clip by clip clicks each clip: the preview stays on the opening picture.
    if (!(video && video->previewHeld()))
        pv::pauseAndSeek(hVirualVideo(), seekTime_);
    writeSharedPosition(seekTime_);
    // Runs before the state is set to 0, so that stopTimer still sees a playing timeline and
    // pauses the engine.
    stopTimer();
    setTrackPlayState(0);
}

void ZVVideoToolView::deletePreviewVirualVideo() {
    // The single item is gone; a timeline shown meanwhile keeps its position and length.
    if (isTrack_)
        return;
    stopPreviewVirualVideo();
    setTotalTime(0);
    videoSlider_->setDoubleValue(0);
    playTimeField_->setText(formatTime(0));
    totalTimeField_->setText(formatTime(0));
}

// For timeline edits made while it may be playing. Playing is paused first, because
// playPauseAction toggles: from state 1 it would pause instead of starting at seekTime.
void ZVVideoToolView::editDynamicPlayAction(double seekTime, bool isNeedPlay) {
    if (!isTrack_)
        return;
    const RDVE_HANDLE h = hVirualVideo();
    if (trackPlayState_ == 1) {
        rdVEPreviewPause(h);
        pauseTimer();
        setTrackPlayState(0);
    }
    if (isNeedPlay) {
        setSeekTime(seekTime);
        playPauseAction();
    } else {
        pv::refreshLater(h, this);
    }
}

// ---- aspect ratio, full screen, volume, language ----

void ZVVideoToolView::setAspectRationString(const QString& s) {
    aspectRationString_ = s;
    videoPercentageButton_->setText(s);
    ZVButtonExtension::setTitleColor(videoPercentageButton_, QColor(15, 127, 255));
}

// Built on first use, so code that must not create the menu tests graphicMenu_ instead, as the
// language change does.
ZVGraphicMenu* ZVVideoToolView::graphicMenu() {
    if (!graphicMenu_) {
        graphicMenu_ = new ZVGraphicMenu(this);
        graphicMenu_->resize(126, 174);
        graphicMenu_->setItemHeigh(28);
        graphicMenu_->setItemTextSize(13);
        graphicMenu_->setMDelegate(this);
        graphicMenu_->hide();
    }
    return graphicMenu_;
}

void ZVVideoToolView::getGraphicMenuData() {
    ZVGraphicMenu* menu = graphicMenu();
    if (!menu->dataSource().isEmpty())
        return;
    // The row number is what gets posted as aspectRationType, so reordering these entries changes
    // what a choice means: 4:3 is sent as 2.
    menu->setDataSource(QList<ZVGraphicModel>{
        {QStringLiteral("16:9")},
        {QStringLiteral("9:16")},
        {QStringLiteral("4:3")},
        {QStringLiteral("3:4")},
        {QStringLiteral("1:1")},
        {QStringLiteral("6:7") + localizedString(QStringLiteral("ChannelsVideo"))},
    });
    menu->reloadMenuItems();
}

void ZVVideoToolView::videoPercentageAction() {
    if (isRecording_)
        return;
    QWidget* host = window();
    const QPoint at = videoPercentageButton_->mapTo(host, QPoint(0, 0));
    getGraphicMenuData();
    // Button coordinates are turned into window coordinates because the menu is shown in the whole
    // window, 5 pixels above the button's top edge.
    graphicMenu()->showMenuInView(host, QPointF(at.x(), at.y() - 5));
}

void ZVVideoToolView::graphicMenu(ZVGraphicMenu* menu, int index) {
    menu->hiddenMenuView();
    if (index < 0 || index >= menu->dataSource().size())
        return;
    // The choice is only announced here; the text on the button changes through
    // setAspectRationString.
    NotificationCenter::defaultCenter().postNotification(N::VideoAspectRationChangedNotification, nullptr,
                                                         {{QStringLiteral("aspectRationType"), index <= 5 ? index : -1}});
}

// The bar's parent is what goes full screen, and it counts only while it is a window of its own.
bool ZVVideoToolView::isSuperviewFullScreen() const {
    const QWidget* s = parentWidget();
    return s && s->isWindow() && (s->windowState() & Qt::WindowFullScreen);
}

// Toggles full screen by lifting the bar's parent out of the main window into a top-level window,
// and later putting it back. The delegate is told after the window has changed.
void ZVVideoToolView::fullScreenAction() {
    if (isRecording_)
        return;
    QWidget* s = parentWidget();
    if (!s)
        return;
    if (isSuperviewFullScreen()) {
        // back into the window it came from, where it sat
        s->setWindowState(s->windowState() & ~Qt::WindowFullScreen);
        if (fullScreenHome_) {
            s->setParent(fullScreenHome_);
            // Set after the parent, since a child's geometry is relative to its parent.
            s->setGeometry(fullScreenHomeGeometry_);
        }
        // Qt hides a widget when its parent changes, so it has to be shown again.
        s->show();
        // The full-screen window had the keyboard and is gone: the window manager hands it back to
        // the main window, but the toolkit, which saw its focused window destroyed, takes no window
        // as active, and keys do nothing until a click. The window the preview is back in is active.
        if (QWidget* home = s->window(); home != s) {
            home->activateWindow();
            QApplication::setActiveWindow(home);
        }
        fullScreenButton_->setExplainString(localizedString(QStringLiteral("FullScreenBtn")));
        if (mDelegate_)
            mDelegate_->videoToolViewIsEnterFullScreen(this, false);
    } else {
        fullScreenButton_->setExplainString(localizedString(QStringLiteral("ExitFullScreenBtn")));
        // An open modal dialog could keep input from the full-screen window, so it is asked to
        // close first.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        // Home and geometry are saved before the parent is changed, which would lose both. A
        // parent that is already a window has no home and is not moved on the way back.
        fullScreenHome_ = s->isWindow() ? nullptr : s->parentWidget();
        fullScreenHomeGeometry_ = s->geometry();
        if (fullScreenHome_)
            s->setParent(nullptr, Qt::Window);
        s->showFullScreen();
        if (mDelegate_)
            mDelegate_->videoToolViewIsEnterFullScreen(this, true);
    }
    // Read after either branch has run, so this one line arms Escape on entering and disarms it on
    // leaving.
    escapeFullScreen_->setEnabled(isSuperviewFullScreen());
    resetDefaultImage();
}

// The menu command toggles like the button, but only when the bar's window is active.
void ZVVideoToolView::fullScreenOpt() {
    if (!window() || !window()->isActiveWindow())
        return;
    fullScreenAction();
    fullScreenButton_->updateImage();
    resetDefaultImage();
}

void ZVVideoToolView::quitFullScreenOpt() {
    // Only leaves: chosen outside full screen it would enter it. The full-screen window has no menu
    // bar, so the command comes from the main window's menu or its key while another window is
    // active: leaving does not wait for the preview's window to be the active one.
    if (isRecording_ || !isSuperviewFullScreen())
        return;
    fullScreenAction();
    fullScreenButton_->updateImage();
    resetDefaultImage();
}

void ZVVideoToolView::resetDefaultImage() {
    if (isSuperviewFullScreen())
        setImages(fullScreenButton_, QStringLiteral("btnRestoreFullScreen_Normal"),
                                       QStringLiteral("btnRestoreFullScreen_Down"));
    else
        setImages(fullScreenButton_, QStringLiteral("icon_quanp_01"), QStringLiteral("icon_quanp_select"));
}

void ZVVideoToolView::volumeBtnClicked() {
    if (isRecording_)
        return;
    if (volumeSettingBlock_)
        volumeSettingBlock_();
}

void ZVVideoToolView::ChangeLoanguage() {
    aspectCaption_->setText(localizedString(QStringLiteral("AspeWidth.title")));
    initButton();
    if (graphicMenu_) {
        graphicMenu_->hiddenMenuView();
        // getGraphicMenuData fills only an empty list, so the old entries must go first for the
        // translated part of the 6:7 entry to be renewed. A menu not built yet is skipped and gets
        // the new language when first opened.
        graphicMenu_->dataSource().clear();
        getGraphicMenuData();
    }
    update();
}
