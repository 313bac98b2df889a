/*
 * Runs one export, either the whole timeline into one file or each clip into a file of its own.
 * Every output gets an Encoder: its engine project is filled and configured on the main thread,
 * encoded on a background queue into a temporary file, and handed back to the main thread, where
 * encodeReturned renames the file. Meanwhile a timer polls progress, estimates the time left and
 * detects a stall. The state goes from Initial to Running and ends as Finished, Failed or Stopped;
 * the last two halt the encoders and delete what the run wrote. Apart from the atomic `discard`,
 * the bookkeeping is touched on the main thread only.
 */
#include "export/ZVExportSuccessController.h"

#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVStringExtension.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportProject.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

// One engine project and the file it writes. Shared with its encode's background block, so a
// project whose run has gone is still stopped and released when its encode returns.
struct ZVExportSuccessController::Encoder {
    RDVE_HANDLE vv = nullptr;
    QString path;           // the file the user gets
    QString partial;        // what the engine writes, renamed to `path` when whole
    // Set before the background block is queued and cleared back on the main thread, so release()
    // can test it there without a lock.
    bool encoding = false;  // rdVEEditMedia has not returned yet
    bool completed = false; // rdVEEditMedia and rdVEEditStop both answered 1
    // The run stopped or failed: its file goes when the encode returns. Set before the engine is
    // asked to stop: a stop while the encode's graph is still being built finds nothing to stop, so
    // the encoding thread looks here before it starts.
    std::atomic<bool> discard{false};

    // Destroys the project once no encode uses it.
    void release() {
        // Nulling the handle makes a second call do nothing. A call during an encode does nothing
        // either, so the return path has to call again.
        if (vv && !encoding) {
            rdVEVirtualVideoDestory(vv);
            vv = nullptr;
        }
    }
};

namespace {

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

void removeFileIfAny(const QString& path) {
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

// An encode that returns after its run has gone: stop it, drop its file, release the project.
void finishOrphan(const std::shared_ptr<ZVExportSuccessController::Encoder>& enc) {
    // The handle is still valid here, because release() refused to destroy it while the encode
    // ran. The caller must have cleared `encoding` first, or the release below would be skipped
    // and the project would leak.
    rdVEEditStop(enc->vv);
    removeFileIfAny(enc->partial);
    enc->release();
}

} // namespace

ZVExportSuccessController::ZVExportSuccessController(QObject* parent)
    : QObject(parent), progressReader_([](RDVE_HANDLE vv) { return rdVEEditProgressEx(vv); }) {}

ZVExportSuccessController::~ZVExportSuccessController() {
    stopEncodeTimer();
    // A finished export keeps its files; one that is running or was never started is halted and
    // cleaned up.
    if (state_ == State::Running || state_ == State::Initial) {
        haltEncoders();
        removeWrittenFiles();
    }
    for (const auto& enc : encoders_) {
        // An encode still in progress holds its own reference to the Encoder, so dropping the list
        // does not free it under the background thread.
        enc->discard = enc->discard || !enc->completed;
        enc->release(); // those still encoding are released by finishOrphan
    }
}

// ---- Naming -----------------------------------------------------------------------------------

QString ZVExportSuccessController::autoNaming(const QString& path) {
    const QFileInfo info(path);
    ZVFileManager::sharedManager().createDirectoryAtPath(info.absolutePath());
    if (!QFileInfo::exists(path)) {
        return path;
    }
    const QString name = info.fileName();
    // Only the last dot splits off the extension, and a leading dot does not count: "a.b.mp4"
    // becomes "a.b_1.mp4", while ".name" becomes ".name_1".
    const qsizetype dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 998; ++n) {
        const QString candidate = info.absolutePath() + '/' + base + '_' + QString::number(n) + ext;
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return {}; // every name taken: never overwrite an existing file
}

QStringList ZVExportSuccessController::partAutoNaming(const QString& path, qint64 count) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath() + '/';
    ZVFileManager::sharedManager().createDirectoryAtPath(folder);
    const QString name = info.fileName();
    // The base ends at the first dot, unlike in autoNaming: "my.clip.mp4" gives "my_1.mp4". A
    // number is always added, even when the plain name is free.
    const QString base = name.section('.', 0, 0);
    const QString ext = name.contains('.') ? name.section('.', -1) : QString();
    QStringList out;
    for (qint64 k = 1; out.size() < count; ++k) {
        // Passing all parts in a single arg() call keeps a "%1" inside a folder or file name from
        // being substituted. Taken numbers are skipped: with my_2.mp4 present, three names come
        // out as 1, 3 and 4.
        const QString candidate = QStringLiteral("%1%2_%3.%4").arg(folder, base, QString::number(k), ext);
        if (!QFileInfo::exists(candidate) && !out.contains(candidate)) {
            out << candidate;
        }
    }
    return out;
}

// ---- The poll ---------------------------------------------------------------------------------

ZVExportTick ZVExportSuccessController::evaluateTick(double progress, int tick, int ticksWithoutProgress) {
    ZVExportTick t;
    // A reading that is negative or not finite counts as no progress.
    t.progress = std::isfinite(progress) ? std::max(0.0, progress) : 0.0;
    if (t.progress >= 100) {
        t.progress = 100;
        t.pollEnds = true;
        return t;
    }
    t.stalled = ticksWithoutProgress >= kStallTicks;
    // Tick 1 would divide by zero below, and tick 2 has a single interval to judge by.
    if (tick < 3) {
        return t;
    }
    // The first tick fires at the start, so tick n comes after n - 1 intervals. At tick 5 with 20
    // percent the rate is 5, and the remaining 80 percent give 16 ticks, which the conversion
    // below takes as 16 seconds; the estimate therefore relies on a one-second interval.
    const double rate = t.progress / (tick - 1); // percent per tick
    if (rate == 0 || t.stalled) {
        return t; // nothing to estimate from
    }
    t.remainingHidden = false;
    t.remainingUs = ZVSecondsToMicroseconds((100 - t.progress) / rate);
    return t;
}

void ZVExportSuccessController::startEncodeTimer() {
    stopEncodeTimer();
    encodeTimer_ = new zv::Timer(this);
    encodeTimer_->setInterval(encodeTimerInterval_);
    encodeTimer_->setHandler([this] { encodeTimerAction(); });
    encodeTimer_->start();
    // The first tick runs at once, inside this call, so the run may already be over when
    // startEncodeTimer returns.
    encodeTimerAction();
}

void ZVExportSuccessController::stopEncodeTimer() {
    if (encodeTimer_) {
        encodeTimer_->stop();
        // Deletion is deferred because encodeTimerAction, running inside this timer's own handler,
        // can lead here.
        encodeTimer_->deleteLater();
        encodeTimer_ = nullptr;
    }
}

bool ZVExportSuccessController::isPolling() const {
    return encodeTimer_ != nullptr;
}

void ZVExportSuccessController::encodeTimerAction() {
    // A stop request is only a flag until the next tick, which carries it out.
    if (needStopTimer_) {
        stopExport();
        return;
    }
    ++timerActionCount_;
    double p = 0;
    if (wholeRun_) {
        p = encoders_.empty() ? 0 : progressReader_(encoders_.front()->vv);
    } else {
        if (encoders_.empty()) {
            stopEncodeTimer();
            return;
        }
        double sum = 0;
        for (const auto& enc : encoders_) {
            // A completed part has released its project, so it counts as 100 without asking the
            // engine. Four parts at done, 50, 50 and 0 average to 50.
            sum += enc->completed ? 100.0 : std::min(100.0, progressReader_(enc->vv));
        }
        p = sum / static_cast<double>(encoders_.size());
    }
    // Only a new maximum counts as progress, so a reading that falls back or stands still lets the
    // stall count grow.
    if (p > lastProgress_) {
        lastProgress_ = p;
        lastProgressTick_ = timerActionCount_;
    }
    const ZVExportTick t = evaluateTick(p, timerActionCount_, timerActionCount_ - lastProgressTick_);
    progrossVal_ = t.progress;
    // Reaching 100 ends the polling but not the run: the state stays Running until encodeReturned
    // has put the file in place.
    if (t.pollEnds) {
        stopEncodeTimer();
    }
    remainingTimeHidden_ = t.remainingHidden;
    remainingTimeText_ = t.remainingHidden ? QString()
                                           : localizedString(QStringLiteral("RemainingTimeText")) + QStringLiteral("：") +
                                                 ZVTime::getHHMMSSMSTime(t.remainingUs);
    // fail() reloads the delegate itself, hence the return before the reload below.
    if (t.stalled) {
        fail(QStringLiteral("ExportStalled"));
        return;
    }
    reload();
}

QString ZVExportSuccessController::percentText() const {
    return QString::asprintf("%.2f%%", progrossVal_);
}

// ---- Runs -------------------------------------------------------------------------------------

void ZVExportSuccessController::saveVideo() {
    if (state_ != State::Initial) {
        return; // one controller serves one export
    }
    if (isPartExport_) {
        partExportVideo();
    } else {
        exportVideo();
    }
}

std::shared_ptr<ZVExportSuccessController::Encoder> ZVExportSuccessController::createEncoder(
    const ZVExportModel& model) {
    auto enc = std::make_shared<Encoder>();
    enc->vv = rdVEVirtualVideoCreate();
    if (!enc->vv) {
        fail(QStringLiteral("ExportFailedProject"));
        return nullptr;
    }
    // Listed before the frame size is set, so that fail() finds the new project and releases it. A
    // null result means the run has already been marked Failed, and callers just return.
    encoders_.push_back(enc);
    if (hasVideo_ && rdVESetFrameSize(enc->vv, static_cast<int32_t>(model.width()),
                                      static_cast<int32_t>(model.height())) < 0) {
        fail(QStringLiteral("ExportFailedFrameSize"));
        return nullptr;
    }
    return enc;
}

bool ZVExportSuccessController::startEncoder(const std::shared_ptr<Encoder>& enc, const ZVExportModel& model) {
    // Written under a temporary name of the same kind: an export cut off (a crash, a kill) leaves
    // no broken file at the chosen name, and a start after a crash removes the leftover.
    const QFileInfo target(enc->path);
    ZVProjectManager::noteWorkFolder(target.absolutePath());
    enc->partial = zv::temporarySiblingPath(target.absolutePath(), target.completeBaseName(), target.suffix());
    // An empty path, which partExportVideo's value() yields past the end of its list, is refused
    // before the engine is given anything.
    if (enc->path.isEmpty() || rdVESetOutPath(enc->vv, utf8(enc->partial).constData()) < 0) {
        fail(QStringLiteral("ExportFailedOutPath"));
        return false;
    }
    if (hasVideo_) {
        rdVESetVideoCodec(enc->vv, utf8(model.vcodec()).constData());
        rdVESetFPS(enc->vv, model.frameRateValue());
        rdVESetVideoBitrate(enc->vv, model.videoBitRateValue());
    }
    if (hasAudio_) {
        rdVESetAudioCodec(enc->vv, utf8(model.acodec()).constData());
        rdVESetAudioChannels(enc->vv, model.channelsValue());
        rdVESetAudioSamples(enc->vv, model.sampleRateValue());
        rdVESetAudioBitrate(enc->vv, model.audioBitRateValue());
    }
    return true;
}

void ZVExportSuccessController::launchEncode(const std::shared_ptr<Encoder>& enc) {
    // Must precede the dispatch: otherwise a stop arriving while the block waits in the queue
    // would destroy the project the block is about to use.
    enc->encoding = true;
    // Lets the block find out, back on the main thread, whether the controller still exists,
    // without keeping it alive.
    QPointer<ZVExportSuccessController> self(this);
    zv::Dispatch::global([enc, self] {
        // The graph is built here too, not on the main thread: at a thousand clips it opens
        // hundreds of files.
        int32_t result = rdVEEditMediaInit(enc->vv);
        // A failed build skips the encode, and its result code travels on to encodeReturned, which
        // fails the run.
        if (result == RDVE_OK && !enc->discard.load()) {
            result = rdVEEditMedia(enc->vv);
        }
        if (enc->discard.load()) {
            // Stopped meanwhile: the graph built for the encode is let go of here. Left to the
            // return on the main thread, freeing it there took a turn of 180 ms at a thousand clips.
            rdVEEditStop(enc->vv);
        }
        zv::Dispatch::main([enc, self, result] {
            enc->encoding = false;
            if (self) {
                self->encodeReturned(enc, result);
            } else {
                finishOrphan(enc);
            }
        });
    });
}

void ZVExportSuccessController::exportVideo() {
    const ZVExportModel model = ZVExportParameterData::shareParameterData().exportModel();
    wholeRun_ = true;
    state_ = State::Running;
    const auto enc = createEncoder(model);
    if (!enc) {
        return;
    }
    ZVExportProject project(enc->vv, hasVideo_, QSize(static_cast<int>(model.width()), static_cast<int>(model.height())));
    // No sorting, unlike in the per-clip run: each clip brings its own placement on the timeline.
    for (const auto& [row, clips] : materialDic_) {
        for (const ZVTrackMaterialModelPtr& clip : clips) {
            project.addMaterialToVirualVideo(clip);
        }
    }
    const QString path = autoNaming(filePath_);
    if (path.isEmpty()) {
        fail(QStringLiteral("ExportFailedOutPath"));
        return;
    }
    // From here on filePath_ is the name really used, which may carry a suffix the caller did not
    // ask for.
    filePath_ = path;
    enc->path = path;
    if (!startEncoder(enc, model)) {
        return;
    }
    // Permits removeWrittenFiles to delete filePath_. Until autoNaming has run, that path may be a
    // file that existed before the export, so a failure in createEncoder must not remove it.
    filePathNamed_ = true;
    remainingTimeHidden_ = true;
    timerActionCount_ = 0;
    progrossVal_ = 0;
    lastProgress_ = 0;
    // Makes the first tick count as zero ticks without progress.
    lastProgressTick_ = 1;
    // Comes before the launch: if the first tick stops the run, haltEncoders has already destroyed
    // the idle project, and launching would pass on a null handle.
    startEncodeTimer();
    if (state_ != State::Running) {
        return; // the first tick already ended it
    }
    launchEncode(enc);
}

void ZVExportSuccessController::partExportVideo() {
    const ZVExportModel model = ZVExportParameterData::shareParameterData().exportModel();
    wholeRun_ = false;
    state_ = State::Running;
    qint64 count = 0;
    for (const auto& [row, clips] : materialDic_) {
        count += clips.size();
    }
    if (count == 0) {
        fail(QStringLiteral("ExportNothing"));
        return;
    }
    // All names are picked before any encode starts, so parts finishing along the way cannot shift
    // the numbering.
    filePathArray_ = partAutoNaming(filePath_, count);
    for (const auto& [row, clips] : materialDic_) {
        // By start time; equal starts keep the row's order.
        QList<ZVTrackMaterialModelPtr> ordered = clips;
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a->mediaOriginTime() < b->mediaOriginTime();
        });
        for (const ZVTrackMaterialModelPtr& clip : ordered) {
            const auto enc = createEncoder(model);
            if (!enc) {
                return;
            }
            ZVExportProject::addpartExportMaterial(clip, enc->vv);
            // The index runs on across rows: after a first row of two clips, the second row starts
            // with the third name.
            enc->path = filePathArray_.value(materialIndex_);
            ++materialIndex_;
            // Earlier parts may be encoding already; fail() marks them discarded, and each drops
            // its temporary file when its encode returns.
            if (!startEncoder(enc, model)) {
                return;
            }
            // The result is handled on the main thread, so encodeReturned cannot run before this
            // method ends. By then encoders_ holds every part, and the check for all being
            // completed cannot succeed too early.
            launchEncode(enc);
        }
    }
    remainingTimeHidden_ = true;
    timerActionCount_ = 0;
    progrossVal_ = 0;
    lastProgress_ = 0;
    lastProgressTick_ = 1;
    startEncodeTimer();
}

void ZVExportSuccessController::encodeReturned(const std::shared_ptr<Encoder>& enc, int32_t result) {
    // A return that arrives after a stop or failure must not revive the run; it only cleans up its
    // own project and file.
    if (enc->discard || state_ != State::Running) {
        finishOrphan(enc);
        return;
    }
    // The tests run in order and end at the first failure, so the final name appears only after
    // both the encode and the stop have succeeded. If one part fails, the whole run does, and
    // parts already finished are deleted too.
    if (result != RDVE_OK || rdVEEditStop(enc->vv) != RDVE_OK ||
        std::rename(QFile::encodeName(enc->partial).constData(), QFile::encodeName(enc->path).constData()) != 0) {
        fail(QStringLiteral("ExportFailedEncode"));
        return;
    }
    // Set before the release, so that later ticks count 100 instead of reading the null handle.
    enc->completed = true;
    enc->release();
    const bool all = std::all_of(encoders_.begin(), encoders_.end(), [](const auto& e) { return e->completed; });
    if (!all) {
        return;
    }
    stopEncodeTimer();
    progrossVal_ = 100;
    remainingTimeHidden_ = true;
    remainingTimeText_.clear();
    state_ = State::Finished;
    reload();
}

// ---- Stopping and failing ---------------------------------------------------------------------

void ZVExportSuccessController::haltEncoders() {
    for (const auto& enc : encoders_) {
        if (!enc->completed) {
            // Comes before the engine's stop, so an encode thread still building its graph sees
            // the flag once the build is done.
            enc->discard = true;
        }
        if (enc->vv && !enc->completed) {
            rdVEEditStop(enc->vv);
        }
        enc->release();
    }
}

void ZVExportSuccessController::removeWrittenFiles() {
    for (const auto& enc : encoders_) {
        if (!enc->encoding) {
            removeFileIfAny(enc->partial); // one still encoding drops its own when it returns
        }
    }
    // These names were free when they were chosen, so this reaches the run's own output. Stopping
    // during the third of five parts also removes the two that were finished.
    for (const QString& path : filePathArray_) {
        removeFileIfAny(path);
    }
    if (filePathNamed_) {
        removeFileIfAny(filePath_);
    }
}

void ZVExportSuccessController::fail(const QString& messageKey) {
    stopEncodeTimer();
    // Halting comes before the deletion so that idle projects are stopped before their files go.
    // The message and state are set before reload(), since that is when the delegate reads them.
    haltEncoders();
    removeWrittenFiles();
    remainingTimeHidden_ = true;
    remainingTimeText_.clear();
    failureMessage_ = localizedString(messageKey);
    state_ = State::Failed;
    reload();
}

void ZVExportSuccessController::stopExport() {
    stopEncodeTimer();
    // After a finished or failed run nothing is halted or deleted; the delegate is merely asked to
    // close the window.
    if (state_ == State::Running || state_ == State::Initial) {
        haltEncoders();
        removeWrittenFiles();
        state_ = State::Stopped;
    }
    if (mDelegate_) {
        mDelegate_->exportWindowShouldClose(this);
    }
}

void ZVExportSuccessController::reload() {
    if (mDelegate_) {
        mDelegate_->reloadExportData(this);
    }
}

// ---- Projects ---------------------------------------------------------------------------------

RDVE_HANDLE ZVExportSuccessController::hVirualEncoder() const {
    // Null in a per-clip run, and again once the whole-timeline project has been released.
    return wholeRun_ && !encoders_.empty() ? encoders_.front()->vv : nullptr;
}

std::vector<RDVE_HANDLE> ZVExportSuccessController::virualEncoderArray() const {
    std::vector<RDVE_HANDLE> out;
    if (!wholeRun_) {
        for (const auto& enc : encoders_) {
            // Released projects are left out, so the list shrinks as parts complete and its
            // positions do not match filePathArray_.
            if (enc->vv) {
                out.push_back(enc->vv);
            }
        }
    }
    return out;
}
