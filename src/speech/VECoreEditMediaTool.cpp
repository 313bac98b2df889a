/*
 * Lays the speech and, beneath it, repeated copies of the music into an engine virtual video and
 * exports that as an MP3. The encode call runs on a worker while a timer polls the engine for
 * progress; the main thread then tears the video down and moves the file into place. Each outcome
 * goes through complete, which stops the timer and hands over a path, empty on failure. The Job is
 * shared with the worker, so an export can finish after the tool itself is gone.
 */
#include "speech/VECoreEditMediaTool.h"

#include "data/VEMediaHelper.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

#include <cstdio>

struct VECoreEditMediaTool::Job {
    RDVE_HANDLE vv = nullptr;
    QString out;
    QString partial; // what the engine writes; renamed to `out` only once whole
};

namespace {

int64_t toUs(double seconds) {
    return int64_t(seconds * 1000000.0);
}

// Gives 0 for a missing file, a failed probe or a file without sound, so callers need only one
// test.
double probedLength(const QString& path) {
    int64_t durationUs = 0;
    RDVE_AUDIO_INFO audio;
    RDVE_VIDEO_INFO video;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !VEMediaHelper::probeMedia(path, &durationUs, &audio, &video) ||
        audio.channels <= 0) {
        return 0;
    }
    return double(durationUs) / 1000000.0;
}

} // namespace

std::vector<VECoreEditMediaTool::MusicCut> VECoreEditMediaTool::musicRepetition(double speech, double music) {
    std::vector<MusicCut> cuts;
    if (!(music > 0) || !(speech > 0)) {
        return cuts;
    }
    // With 10 s of speech and 4 s of music the cuts are (0, 4), (4, 4) and (8, 2). The 1e-9 margin
    // keeps a rounding remainder from adding one more, nearly empty cut.
    for (double p = 0; speech - p > 1e-9;) {
        const MusicCut cut{p, std::min(music, speech - p)};
        cuts.push_back(cut);
        p = cut.start + cut.length;
    }
    return cuts;
}

QString VECoreEditMediaTool::mixOutputPath(const QString& speechPath) {
    const QFileInfo info(speechPath);
    return QStringLiteral("%1/%2_B.mp3").arg(info.absolutePath(), info.completeBaseName());
}

RDVE_AUDIO VECoreEditMediaTool::addMaterialToVirualVideo(RDVE_HANDLE vv, const AudioClip& clip) {
    const int64_t cutIn = toUs(clip.cutIn), cutOut = toUs(clip.cutOut), start = toUs(clip.start);
    const QByteArray path = clip.path.toUtf8();
    // The span on the timeline is as long as the cut, to match the speed of 1.0: start 4, cutIn 0
    // and cutOut 4 give 4000000 to 8000000 microseconds.
    RDVE_AUDIO audio = rdVEAddAudioMedia(vv, path.constData(), cutIn, cutOut, start, cutOut + start - cutIn, 1.0);
    if (!audio) {
        return nullptr;
    }
    if (clip.factor != 1.f) {
        rdVESetAudioMediaVolFactor(audio, clip.factor);
    }
    rdVESetAudioMediaTimeline(audio, start, cutOut - cutIn + start);
    rdVESetAudioMediaCutTime(audio, cutIn, cutOut);
    rdVESetAudioMediaPlaySpeed(audio, 1.0);
    return audio;
}

VECoreEditMediaTool::VECoreEditMediaTool(QObject* parent) : QObject(parent) {}

VECoreEditMediaTool::~VECoreEditMediaTool() = default;

void VECoreEditMediaTool::complete(const QString& path) {
    if (encodeTimer_) {
        encodeTimer_->stop();
    }
    // The callback leaves the member before it is called, so it cannot run twice and may itself
    // start another mix without its new callback being wiped.
    Success success = std::move(successBlock_);
    successBlock_ = {};
    if (success) {
        success(path);
    }
}

void VECoreEditMediaTool::encodeTimerAction() {
    if (!job_ || !job_->vv) {
        return;
    }
    const double percent = rdVEEditProgressEx(job_->vv);
    if (progressBlock_) {
        progressBlock_(std::clamp(percent, 0.0, 100.0) / 100.0);
    }
    // Reaching 100 ends only the polling; success is reported once the encode call has returned
    // and the file is in place.
    if (percent >= 100 && encodeTimer_) {
        encodeTimer_->stop();
    }
}

void VECoreEditMediaTool::synthesisSpeakAudio(const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music,
                                              Progress progress, Success success) {
    progressBlock_ = std::move(progress);
    successBlock_ = std::move(success);
    if (!music || music->localUrl.isEmpty()) {
        complete(speak.writedFilePath);
        return;
    }
    const double speechLength = probedLength(speak.writedFilePath);
    if (!(speechLength > 0)) {
        complete(QString());
        return;
    }
    RDVE_HANDLE vv = rdVEVirtualVideoCreate();
    if (!vv) {
        complete(QString());
        return;
    }
    auto job = std::make_shared<Job>();
    job->vv = vv;
    job->out = mixOutputPath(speak.writedFilePath);
    // A kill or a full disk while the mix is written leaves no cut-off MP3 under the mix's name.
    job->partial = zv::temporaryPathFor(job->out, QStringLiteral("mp3"));
    auto fail = [&] {
        rdVEVirtualVideoDestory(vv);
        QFile::remove(job->partial);
        complete(QString());
    };
    if (!addMaterialToVirualVideo(vv, {speak.writedFilePath, 0, 0, speechLength, float(speak.volume)})) {
        fail();
        return;
    }
    // Music the engine cannot read is left out: the speech still becomes the clip.
    const double musicLength = probedLength(music->localUrl);
    for (const MusicCut& cut : musicRepetition(speechLength, musicLength)) {
        // Each copy plays the music from its beginning: cut.start is the place on the timeline,
        // while cutIn stays 0. If one copy is refused, those already added remain.
        if (!addMaterialToVirualVideo(vv, {music->localUrl, cut.start, 0, cut.length, float(music->volume)})) {
            break;
        }
    }
    const QByteArray out = job->partial.toUtf8();
    if (rdVESetOutPath(vv, out.constData()) < 0) {
        fail();
        return;
    }
    rdVESetAudioCodec(vv, "mp3");
    rdVESetAudioChannels(vv, 2);
    rdVESetAudioSamples(vv, 22050);
    rdVESetAudioBitrate(vv, 128);
    if (rdVEEditMediaInit(vv) != RDVE_OK) {
        fail();
        return;
    }
    job_ = job;
    if (!encodeTimer_) {
        encodeTimer_ = new zv::Timer(this);
        encodeTimer_->setInterval(30);
        encodeTimer_->setHandler([this] { encodeTimerAction(); });
    }
    encodeTimer_->startNow();
    QPointer<VECoreEditMediaTool> self(this);
    // The lambdas hold their own reference to the job, and the QPointer turns null if the tool is
    // deleted, so the clean-up below does not need the tool.
    zv::Dispatch::global([self, job] {
        const int32_t rc = rdVEEditMedia(job->vv);
        zv::Dispatch::main([self, job, rc] {
            const bool stopped = rdVEEditStop(job->vv) == RDVE_OK;
            rdVEVirtualVideoDestory(job->vv);
            // Cleared so that encodeTimerAction cannot query the destroyed handle.
            job->vv = nullptr;
            bool written = rc == RDVE_OK && stopped && QFileInfo(job->partial).size() > 0;
            written = written && zv::moveTemporaryIntoPlace(job->partial, job->out);
            if (!written) {
                QFile::remove(job->partial);
            }
            if (self) {
                self->job_.reset();
                self->complete(written ? job->out : QString());
            }
        });
    });
}
