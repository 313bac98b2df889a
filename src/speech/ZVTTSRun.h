#pragma once
#include "platform/DispatchGuard.h"
#include "speech/ZVASRProgressWindowController.h"
#include "speech/ZVTTSModels.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

class ZVTrackContent;
class VECoreEditMediaTool;

// Text to speech on the timeline: the window's request becomes a voice clip at the request's
// start. The work runs behind a progress sheet: music onto the disk, speech written, converted to
// MP3, mixed with the music; the result lands only while the run's own sheet is still open.
class ZVTTSRun : public QObject, public ZVASRProgressControllerDelegate {
    Q_OBJECT
public:
    // How long one step may wait for a download before the run goes on without music.
    static constexpr int kDownloadTimeoutMs = 120000;

    explicit ZVTTSRun(ZVTrackContent* content);
    ~ZVTTSRun() override;

    // The text and start the window opens with: the first text piece of the selected clip.
    static void initialTextForSelection(ZVTrackContent* content, QString* text, double* start);
    // Opens the text-to-speech window for the content's selection; a confirmed request runs.
    static void ttsAction(ZVTrackContent* content, QWidget* parent, const QStringList& voiceLanguages);

    // Runs one request behind its sheet (modal; returns when the sheet closes).
    void start(const ZVTTSSpeakModel& speak, const std::optional<ZVTTSMusicModel>& music, double startTime);
    // Called once the mix has reported and the clip (if any) is on the timeline.
    void setFinishedHandler(std::function<void(const QString& path)> handler) { finished_ = std::move(handler); }

    // "<folder>/<first five characters>_<yyyyMMdd_HHmmss>_<microseconds>" (local time): the text's
    // part keeps no path separators, blanks, control characters or leading dots.
    static QString speechFileBase(const QString& folder, const QString& text, qint64 microsecondsSinceEpoch);
    // The wall clock in microseconds, never the same value twice in a process.
    static qint64 uniqueMicroseconds();
    // The music on the disk (its own file, the cache, or a download); "" when there is none.
    static QString downloadMusic(ZVTTSMusicModel& music, int timeoutMs = kDownloadTimeoutMs);
    // The speech as MP3 at 22050 Hz beside it; the input itself when the conversion fails (`error`
    // then says why).
    static QString convertCAFAudioToMP3Audio(const QString& path, QString* error = nullptr);

    void progressControllerStartTask(int viewTag, std::shared_ptr<ZVASRProgressHandle> handle) override;
    void progressControllerClosed(ZVASRProgressWindowController* sheet) override;

private:
    void mixAndInsert(std::shared_ptr<ZVASRProgressHandle> handle);
    void finish(const QString& path);

    QPointer<ZVTrackContent> content_;
    ZVTTSSpeakModel speakModel_;
    std::optional<ZVTTSMusicModel> musicModel_;
    double startTime_ = 0;
    VECoreEditMediaTool* mixTool_ = nullptr;
    std::function<void(const QString&)> finished_;
    QString failure_; // what stopped the run making a clip, for the user
    zv::DispatchGuard guard_; // made on the main thread; the sheet's worker carries it back
};
