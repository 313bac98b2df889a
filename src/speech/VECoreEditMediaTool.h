#pragma once
#include "speech/ZVTTSModels.h"

#include <rdve.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {
class Timer;
}

// Mixes a speech file with background music repeated under it into one MP3 beside the speech
// ("<name>_B.mp3"), through an audio-only engine export. Without music it hands back the speech.
// Engine calls are made on the main thread; the export's encode call runs on a worker.
class VECoreEditMediaTool : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double)>;
    using Success = std::function<void(const QString&)>;

    struct MusicCut {
        double start = 0;
        double length = 0;
    };
    // Copies of the music from 0, back to back, the last cut where the speech ends. Music of no
    // length is left out (it could never cover the speech).
    static std::vector<MusicCut> musicRepetition(double speechLength, double musicLength);
    static QString mixOutputPath(const QString& speechPath);

    // One audio medium of a virtual video, times in seconds; null when the engine refuses it.
    struct AudioClip {
        QString path;
        double start = 0, cutIn = 0, cutOut = 0;
        float factor = 1;
    };
    static RDVE_AUDIO addMaterialToVirualVideo(RDVE_HANDLE vv, const AudioClip& clip);

    explicit VECoreEditMediaTool(QObject* parent = nullptr);
    ~VECoreEditMediaTool() override;

    // `success` runs once on the main thread with the result's path, or "" when the mix failed.
    void synthesisSpeakAudio(const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music,
                             Progress progress, Success success);

private:
    struct Job;
    void complete(const QString& path);
    void encodeTimerAction();

    std::shared_ptr<Job> job_;
    zv::Timer* encodeTimer_ = nullptr;
    Progress progressBlock_;
    Success successBlock_;
};
