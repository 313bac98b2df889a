#pragma once

#include "data/ZVTrackMaterialModel.h"
#include "export/ZVExportModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zv {
class Timer;
}
class ZVExportSuccessController;

// The clips to export: timeline row number → that row's clip records in the row's order.
using ZVExportMaterialDic = std::map<qint64, QList<ZVTrackMaterialModelPtr>>;

// Where the run's window learns of changes. Every method is optional.
class ZVExportSuccessControllerDelegate {
public:
    virtual ~ZVExportSuccessControllerDelegate() = default;
    // Texts, progress or state changed: re-read them.
    virtual void reloadExportData(ZVExportSuccessController* run) {}
    // The run was stopped: close the window and end its modal loop.
    virtual void exportWindowShouldClose(ZVExportSuccessController* run) {}
};

// What one poll tick shows, from the progress read and the tick's number (the first is 1).
struct ZVExportTick {
    double progress = 0;          // what is shown, 0 … 100
    bool pollEnds = false;        // the progress reached 100
    bool remainingHidden = true;  // the remaining-time field
    qint64 remainingUs = 0;       // when shown
    bool stalled = false;         // no progress for kStallTicks ticks
};

// One export: the whole timeline to one file, or each selected clip to a file of its own. It
// builds its own engine projects, encodes them on background threads and polls their progress
// once a second on the main thread (an encode whose progress stands still for half a minute has
// stalled). It is finished only when every encode has completed its file
// and the engine stopped; a refusal, a failed encode or a stall ends it as failed, with a
// message, every encoder stopped and every file it wrote removed. Main thread.
class ZVExportSuccessController : public QObject {
    Q_OBJECT
public:
    enum class State { Initial, Running, Finished, Failed, Stopped };

    explicit ZVExportSuccessController(QObject* parent = nullptr);
    // Stops what still runs (as a stop does) and releases the projects once their encodes end.
    ~ZVExportSuccessController() override;

    ZVExportSuccessControllerDelegate* mDelegate() const { return mDelegate_; }
    void setMDelegate(ZVExportSuccessControllerDelegate* d) { mDelegate_ = d; }

    // ---- Inputs, set before the run starts ----
    const ZVExportMaterialDic& materialDic() const { return materialDic_; }
    void setMaterialDic(const ZVExportMaterialDic& dic) { materialDic_ = dic; }
    // The timeline's clip map (row number in decimal → cells) as records.
    template <class CellMap> static ZVExportMaterialDic materialDicFromViews(const CellMap& cells) {
        ZVExportMaterialDic dic;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            auto& row = dic[it.key().toLongLong()];
            for (const auto* cell : it.value()) {
                if (cell && cell->materialModel()) {
                    row.append(cell->materialModel());
                }
            }
        }
        return dic;
    }
    bool isPartExport() const { return isPartExport_; }
    void setIsPartExport(bool v) { isPartExport_ = v; }
    bool hasVideo() const { return hasVideo_; }
    void setHasVideo(bool v) { hasVideo_ = v; }
    bool hasAudio() const { return hasAudio_; }
    void setHasAudio(bool v) { hasAudio_ = v; }
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& v) { fileName_ = v; }
    // The requested output; after a whole-timeline run has named its file, the path written.
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& v) { filePath_ = v; }
    const QString& directoryPath() const { return directoryPath_; }
    void setDirectoryPath(const QString& v) { directoryPath_ = v; }
    const std::function<void()>& refreshBlock() const { return refreshBlock_; }
    void setRefreshBlock(std::function<void()> fn) { refreshBlock_ = std::move(fn); }

    // ---- The run ----
    // Starts the export (the window does this when it loads); the parameter set is the shared
    // store's current one.
    void saveVideo();
    void exportVideo();
    void partExportVideo();
    // Sets the stop flag: the next tick stops the export (the window's close button).
    void setNeedStopTimer(bool v) { needStopTimer_ = v; }
    bool needStopTimer() const { return needStopTimer_; }
    // Stops every encoder, removes every file the run wrote (unless it finished) and asks the
    // window to close.
    void stopExport();

    // The output path without collisions: P itself, else P with _1 … _998 before its extension;
    // the folder is created. Empty when all 999 names are taken.
    static QString autoNaming(const QString& path);
    // `count` free paths "<folder>/<base>_<k>.<ext>" for k = 1, 2, … (the base is the name up to
    // its first dot, the extension after its last); the folder is created.
    static QStringList partAutoNaming(const QString& path, qint64 count);
    // Ticks without any progress after which an encode counts as stalled. Generous: a heavy
    // project, or a slow machine, may take seconds before its first frame.
    static constexpr int kStallTicks = 30;
    // `ticksWithoutProgress`: ticks since the progress last grew (or since the start).
    static ZVExportTick evaluateTick(double progress, int tick, int ticksWithoutProgress);

    // ---- The poll ----
    void startEncodeTimer();
    void stopEncodeTimer();
    void encodeTimerAction();
    bool isPolling() const;
    // One second in the editor; tests may shorten it.
    void setEncodeTimerInterval(int ms) { encodeTimerInterval_ = ms; }
    // How a project's progress is read (rdVEEditProgressEx); tests may replace it.
    void setProgressReader(std::function<double(RDVE_HANDLE)> fn) { progressReader_ = std::move(fn); }

    // ---- What the window shows ----
    State state() const { return state_; }
    bool isCancelStatus() const { return state_ == State::Initial || state_ == State::Running; }
    double progrossVal() const { return progrossVal_; }
    QString percentText() const; // "37.50%"
    int timerActionCount() const { return timerActionCount_; }
    bool remainingTimeHidden() const { return remainingTimeHidden_; }
    const QString& remainingTimeText() const { return remainingTimeText_; }
    // Why the export failed, localised; empty unless failed.
    const QString& failureMessage() const { return failureMessage_; }

    // ---- Engine projects ----
    RDVE_HANDLE hVirualEncoder() const; // the whole-timeline project while it lives
    std::vector<RDVE_HANDLE> virualEncoderArray() const; // the per-clip projects alive, in order
    const QStringList& filePathArray() const { return filePathArray_; }
    qint64 materialIndex() const { return materialIndex_; }

    struct Encoder;

private:
    void fail(const QString& messageKey);
    // A new project with the frame size set; null (the run failed) when the engine refuses.
    std::shared_ptr<Encoder> createEncoder(const ZVExportModel& model);
    // Sets up one project's output and encoder parameters and starts its encode.
    bool startEncoder(const std::shared_ptr<Encoder>& enc, const ZVExportModel& model);
    // Encodes on a background thread; the result comes back on the main thread.
    void launchEncode(const std::shared_ptr<Encoder>& enc);
    void encodeReturned(const std::shared_ptr<Encoder>& enc, int32_t result);
    void haltEncoders();
    void removeWrittenFiles();
    void reload();

    ZVExportSuccessControllerDelegate* mDelegate_ = nullptr;
    ZVExportMaterialDic materialDic_;
    bool isPartExport_ = false;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    QString fileName_, filePath_, directoryPath_;
    bool filePathNamed_ = false; // a whole-timeline run handed filePath to the engine
    std::function<void()> refreshBlock_;

    std::vector<std::shared_ptr<Encoder>> encoders_;
    bool wholeRun_ = false;
    QStringList filePathArray_;
    qint64 materialIndex_ = 0;

    zv::Timer* encodeTimer_ = nullptr;
    int encodeTimerInterval_ = 1000;
    std::function<double(RDVE_HANDLE)> progressReader_;
    int timerActionCount_ = 0;
    double lastProgress_ = 0;
    int lastProgressTick_ = 1;
    double progrossVal_ = 0;
    bool needStopTimer_ = false;
    bool remainingTimeHidden_ = true;
    QString remainingTimeText_;
    State state_ = State::Initial;
    QString failureMessage_;
};
