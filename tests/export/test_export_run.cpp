// The export run: naming, the poll and its stall rule, real exports of short generated timelines
// read back with FFmpeg, per-clip export, stopping, and failures that must show as failures.
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVStringExtension.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessController.h"
#include "export_test_support.h"
#include "platform/Dispatch.h"
#include "rdve_asan.h"
#include "rdve_diag.h"
#include "support/file_readback.h"
#include "support/hang_bound.h"
#include "support/longest_turn.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

// Holds every thread of the editor's background pool until let go (or a hang bound passes): work
// handed to the pool meanwhile waits, so what a call did itself is told from what it handed over,
// however fast either side runs.
class BackgroundPoolHold {
public:
    // Queues as many tasks as the pool has threads, and each one blocks the thread it gets. The
    // count is read once and kept, so that waitHeld compares with the number that was really
    // queued.
    BackgroundPoolHold() {
        QThreadPool& pool = zv::Dispatch::pool();
        threads_ = pool.maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            // Each task holds its own reference to the shared state, so a task that wakes late can
            // still use the mutex and the flag after the hold object is gone.
            pool.start([state = state_] {
                std::unique_lock<std::mutex> lk(state->m);
                ++state->held;
                // The tasks and waitHeld wait on the same condition variable, so all are woken.
                // Waking a single one could pick a blocked task and leave waitHeld asleep.
                state->cv.notify_all();
                // The wait gives the mutex up, which lets the next task count itself in. If letGo
                // came first, the condition already holds and the task returns at once.
                state->cv.wait_for(lk, std::chrono::milliseconds(zvtest::kHangMs), [&] { return state->letGo; });
            });
        }
    }
    // Lets go on each way out of a test, a failed assertion included, so that the pool does not
    // stay blocked until the bound passes. Calling it again after an explicit letGo changes
    // nothing.
    ~BackgroundPoolHold() { letGo(); }
    // True once every thread is held.
    bool waitHeld() {
        std::unique_lock<std::mutex> lk(state_->m);
        return state_->cv.wait_for(lk, std::chrono::milliseconds(zvtest::kHangMs),
                                   [&] { return state_->held == threads_; });
    }
    void letGo() {
        std::lock_guard<std::mutex> lk(state_->m);
        state_->letGo = true;
        state_->cv.notify_all();
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int held = 0;
        bool letGo = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    int threads_ = 0;
};


using State = ZVExportSuccessController::State;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Leaves an empty file, cutting an existing one to nothing. The folder must exist already. A size
// of 0 later proves that an export has not written to a taken name.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Counts what the run tells its window. A stop asks the window to close, whereas a failure leaves
// it open, and the closes counter tells the two apart.
struct Recorder : ZVExportSuccessControllerDelegate {
    int reloads = 0;
    int closes = 0;
    void reloadExportData(ZVExportSuccessController*) override { ++reloads; }
    void exportWindowShouldClose(ZVExportSuccessController*) override { ++closes; }
};

class ExportRun : public ::testing::Test {
protected:
    zvtest::TempDir dir; // where the exports go
    const std::string& source = zvtest::ExportMedia::shared().video;
    // The engine's live handles before the test makes a run; waitForRelease waits for the count to
    // come back to this.
    int64_t baseline = 0;

    void SetUp() override {
        ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
        baseline = rdVEDiagLiveHandles();
    }

    static ZVTrackMaterialModelPtr clip(quint64 kind, const std::string& path, double start, double in, double out) {
        return zvtest::exportClip(kind, path, start, in, out);
    }

    // The shared parameter set for a container, at a small frame size and frame rate.
    static ZVExportModel& parameters(quint64 format) {
        ZVExportParameterData& d = ZVExportParameterData::shareParameterData();
        d.setParameterArrayWithFormat(format);
        // An audio-only container has an empty frame size, and it must stay empty: configure takes
        // a non-empty size to mean that the export has video.
        if (!d.exportModel().s().isEmpty()) {
            d.exportModel().setS("160x90");
            d.exportModel().setR("10");
            d.exportModel().setB("400");
        }
        return d.exportModel();
    }

    // Reads the shared parameter set, so parameters() has to be called first with the wanted
    // container. Whether there is video or sound follows from the size and the audio codec being
    // set.
    static void configure(ZVExportSuccessController& run, const QString& path, bool part = false) {
        const ZVExportModel& m = ZVExportParameterData::shareParameterData().exportModel();
        run.setHasVideo(!m.s().isEmpty());
        run.setHasAudio(!m.acodec().isEmpty());
        run.setIsPartExport(part);
        run.setFilePath(path);
        run.setFileName(QFileInfo(path).fileName());
        run.setDirectoryPath(QFileInfo(path).absolutePath());
    }

    // Turns the main loop, on which the run's ticks are handled, so a run cannot get ahead without
    // it. True means that the run has ended in some way; the caller still has to check how.
    static bool waitWhileRunning(ZVExportSuccessController& run, int ms = zvtest::kHangMs) {
        return zv::Dispatch::runMainLoopUntil([&] { return run.state() != State::Running; }, ms);
    }
    // Projects are released once their encodes have returned.
    bool waitForRelease(int ms = zvtest::kHangMs) {
        return zv::Dispatch::runMainLoopUntil([&] { return rdVEDiagLiveHandles() <= baseline; }, ms);
    }
    // Starts a 12-s export to out.mp4 at 640x360, long enough to be caught while it runs.
    void startLongRun(ZVExportSuccessController& run) {
        parameters(ZVExportFormatMP4);
        // Set after parameters(), which would put the size back to 160x90.
        ZVExportParameterData::shareParameterData().exportModel().setS("640x360");
        run.setMaterialDic({{0, {clip(MaterialTypeVideo, source, 0, 0, 12)}}});
        configure(run, q(dir.file("out.mp4")));
        run.saveVideo();
        ASSERT_EQ(run.state(), State::Running);
    }
    // The exports' files and any temporary the runs left beside them.
    QStringList exportedFiles() const {
        // QDir::Hidden is needed to see temporaries whose names begin with a dot. The name
        // patterns leave out other files a test puts in the folder, such as the part copies of the
        // graph test.
        return QDir(q(dir.path()))
            .entryList({"out*", "MyVideo*", ".zvedit-tmp-*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// A free name is returned as it is. A taken one gets the lowest free number from 1 to 998 before
// its extension, and when all of them are taken the answer is empty, so the caller has no name to
// write to.
TEST_F(ExportRun, AutoNamingNumbersAroundTakenNames) {
    const QString base = q(dir.file("sub/MyVideo_1.mp4"));
    EXPECT_EQ(ZVExportSuccessController::autoNaming(base), base);
    EXPECT_TRUE(QFileInfo(q(dir.file("sub"))).isDir()) << "the folder is made";
    touch(base);
    EXPECT_EQ(ZVExportSuccessController::autoNaming(base), q(dir.file("sub/MyVideo_1_1.mp4")));
    touch(q(dir.file("sub/MyVideo_1_1.mp4")));
    touch(q(dir.file("sub/MyVideo_1_3.mp4")));
    // With _1 and _3 taken the answer is _2: the first gap counts, not the number after the
    // highest.
    EXPECT_EQ(ZVExportSuccessController::autoNaming(base), q(dir.file("sub/MyVideo_1_2.mp4")));
    for (int n = 2; n <= 997; ++n) {
        touch(q(dir.file("sub/MyVideo_1_" + std::to_string(n) + ".mp4")));
    }
    EXPECT_EQ(ZVExportSuccessController::autoNaming(base), q(dir.file("sub/MyVideo_1_998.mp4")));
    touch(q(dir.file("sub/MyVideo_1_998.mp4")));
    EXPECT_EQ(ZVExportSuccessController::autoNaming(base), "") << "no 999th name; nothing is overwritten";
    touch(q(dir.file("sub/plain")));
    // A name without an extension gets its number at the end.
    EXPECT_EQ(ZVExportSuccessController::autoNaming(q(dir.file("sub/plain"))), q(dir.file("sub/plain_1")));
}

TEST_F(ExportRun, PerClipNamesTakeTheFirstFreeNumbers) {
    const QString requested = q(dir.file("MyVideo_1.mp4"));
    // Asking for names creates no files, so the second request starts from the same folder and
    // differs only by the file touched in between.
    const auto names = [&](qint64 n) { return ZVExportSuccessController::partAutoNaming(requested, n); };
    EXPECT_EQ(names(3), QStringList({q(dir.file("MyVideo_1_1.mp4")), q(dir.file("MyVideo_1_2.mp4")),
                                     q(dir.file("MyVideo_1_3.mp4"))}));
    touch(q(dir.file("MyVideo_1_2.mp4")));
    // Number 2 is taken, so three clips get 1, 3 and 4. The requested name itself is not among
    // them, even while it is free.
    EXPECT_EQ(names(3), QStringList({q(dir.file("MyVideo_1_1.mp4")), q(dir.file("MyVideo_1_3.mp4")),
                                     q(dir.file("MyVideo_1_4.mp4"))}));
    // The base name ends at the first dot, so "my.trip.mp4" gives "my_1.mp4" and "trip" is lost.
    EXPECT_EQ(ZVExportSuccessController::partAutoNaming(q(dir.file("my.trip.mp4")), 1),
              QStringList{q(dir.file("my_1.mp4"))});
}

TEST_F(ExportRun, TheTimelinesCellsBecomeRowsOfRecords) {
    ZVTrackMaterialView a, b, c, empty;
    const auto ma = clip(MaterialTypeVideo, source, 0, 0, 1), mb = clip(MaterialTypeVideo, source, 1, 0, 1),
               mc = clip(MaterialTypeMusic, source, 0, 0, 1);
    a.setMaterialModel(ma);
    b.setMaterialModel(mb);
    c.setMaterialModel(mc);
    ZVMaterialViewDic cells;
    cells["6"] = {&c};
    // The clip that starts at 1 s is put before the one at 0 s, with an empty cell between them.
    // The conversion keeps that order and does not sort by time.
    cells["0"] = {&b, &empty, &a};
    const ZVExportMaterialDic dic = ZVExportSuccessController::materialDicFromViews(cells);
    ASSERT_EQ(dic.size(), 2u);
    EXPECT_EQ(dic.at(0), QList<ZVTrackMaterialModelPtr>({mb, ma})) << "the row's order; a cell without a clip is left out";
    EXPECT_EQ(dic.at(6), QList<ZVTrackMaterialModelPtr>({mc}));
}

// The estimate takes a tick as one second: (tick - 1) * (100 - progress) / progress. At 10 % on
// tick 11 that is 10 * 90 / 10 = 90 s, and at 40 % on tick 60 it is 59 * 60 / 40 = 88.5 s.
TEST_F(ExportRun, EachTickShowsProgressRemainingTimeOrAStall) {
    struct Case {
        double progress;
        int tick, idle;
        double shown;
        bool ends, hidden, stalled;
        const char* remaining;
    };
    const int stall = ZVExportSuccessController::kStallTicks;
    // The rows cover the edges: 120 is cut to 100, nothing is estimated before tick 3 or at 0 %,
    // and idle ticks count as a stall from kStallTicks on, not one earlier. At 100 % the run is
    // finished, however long it stood still.
    const Case cases[] = {
        {50, 3, 0, 50, false, false, false, "00:00:02.00"},   {120, 5, 0, 100, true, true, false, ""},
        {100, 1, 0, 100, true, true, false, ""},              {37.5, 1, 0, 37.5, false, true, false, ""},
        {10, 2, 0, 10, false, true, false, ""},               {0, 3, 2, 0, false, true, false, ""},
        {10, 11, 3, 10, false, false, false, "00:01:30.00"},  {0, stall + 1, stall, 0, false, true, true, ""},
        {40, 60, stall, 40, false, true, true, ""},           {40, 60, stall - 1, 40, false, false, false, "00:01:28.50"},
        {100, 60, stall, 100, true, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + " at tick " + std::to_string(c.tick));
        const ZVExportTick t = ZVExportSuccessController::evaluateTick(c.progress, c.tick, c.idle);
        EXPECT_DOUBLE_EQ(t.progress, c.shown);
        EXPECT_EQ(t.pollEnds, c.ends);
        EXPECT_EQ(t.remainingHidden, c.hidden);
        EXPECT_EQ(t.stalled, c.stalled);
        // The time is compared only where it is shown. The empty text in the other rows is a
        // filler, not an expected value.
        if (!c.hidden) {
            EXPECT_EQ(ZVTime::getHHMMSSMSTime(t.remainingUs), c.remaining);
        }
    }
}

// An empty codec name means that the container must not have that stream: GIF has no sound, while
// MP3 and AAC have no picture although their source is a video clip.
TEST_F(ExportRun, EveryContainerExportsAFileWithItsStreamsAndDuration) {
    struct Case {
        quint64 format;
        const char* vcodec;
        const char* acodec;
    };
    const Case cases[] = {{ZVExportFormatMP4, "h264", "aac"},    {ZVExportFormatAVI, "mpeg4", "mp3"},
                          {ZVExportFormatWMV, "wmv2", "wmav2"},  {ZVExportFormatMKV, "h264", "aac"},
                          {ZVExportFormatMOV, "h264", "aac"},    {ZVExportFormatGIF, "gif", ""},
                          {ZVExportFormatMP3, "", "mp3"},        {ZVExportFormatAAC, "", "aac"}};
    for (const Case& c : cases) {
        const QString ext = ZVExportFormat::stringFromFormat(c.format);
        SCOPED_TRACE(ext.toStdString());
        parameters(c.format);
        ZVExportSuccessController run;
        Recorder recorder;
        run.setMDelegate(&recorder);
        // Uses the source from 1 to 2.5 s, hence the 1.5 s expected below. The tolerance of 0.11 s
        // is a little more than one frame at 10 frames a second.
        run.setMaterialDic({{0, {clip(MaterialTypeVideo, source, 0, 1, 2.5)}}});
        configure(run, q(dir.file("out." + ext.toStdString())));
        run.saveVideo();
        ASSERT_TRUE(waitWhileRunning(run));
        ASSERT_EQ(run.state(), State::Finished) << run.failureMessage().toStdString();
        EXPECT_EQ(run.percentText(), "100.00%");
        EXPECT_FALSE(run.isPolling());
        EXPECT_GT(recorder.reloads, 0);
        // The path is read from the run after it has ended, since the run may have chosen a
        // numbered name in place of the requested one.
        const zvtest::FileInfo fi = zvtest::readFileInfo(run.filePath().toStdString());
        ASSERT_TRUE(fi.ok);
        EXPECT_EQ(fi.hasVideo, *c.vcodec != 0);
        EXPECT_EQ(fi.hasAudio, *c.acodec != 0);
        if (fi.hasVideo) {
            EXPECT_EQ(fi.vcodec, c.vcodec);
            EXPECT_EQ(fi.width, 160);
            EXPECT_EQ(fi.height, 90);
            EXPECT_NEAR(fi.videoDuration, 1.5, 0.11);
        }
        if (fi.hasAudio) {
            EXPECT_EQ(fi.acodec, c.acodec);
            EXPECT_NEAR(fi.audioDuration, 1.5, 0.11);
        }
        // Waiting inside the loop also keeps one container's handles from being taken for those of
        // the next.
        EXPECT_TRUE(waitForRelease()) << "the project is destroyed after its encode";
    }
}

TEST_F(ExportRun, TheWholeTimelineComposesRowsAndMixesMusic) {
    const std::string& blue = zvtest::ExportMedia::shared().picture;
    const std::string& tone = zvtest::ExportMedia::shared().tone;
    auto pip = clip(MaterialTypePIPPhoto, blue, 0, 0, 2);
    // Covers the lower right quarter. In a frame of 160x90 that is x from 80 and y from 45, so the
    // point (140, 80) read below lies inside it and (20, 20) outside.
    pip->media()->setShowRect(makeSlideRect(0.5f, 0.5f, 1, 1));
    auto music = clip(MaterialTypeMusic, tone, 1, 0, 1);
    auto main = clip(MaterialTypeVideo, source, 0, 0, 2);
    // With the main clip muted, any sound in the result has to come from the music, which begins
    // at 1 s.
    main->media()->setAudioMute(true);
    parameters(ZVExportFormatMP4);
    ZVExportSuccessController run;
    // rows in any order of keys
    run.setMaterialDic({{6, {music}}, {1, {pip}}, {0, {main}}});
    configure(run, q(dir.file("out.mp4")));
    // Takes the requested name before the run starts, which forces the run to choose out_1.mp4.
    touch(q(dir.file("out.mp4")));
    run.saveVideo();
    ASSERT_TRUE(waitWhileRunning(run));
    ASSERT_EQ(run.state(), State::Finished) << run.failureMessage().toStdString();
    EXPECT_EQ(run.filePath(), q(dir.file("out_1.mp4"))) << "an existing file is not overwritten";
    const std::string out = run.filePath().toStdString();
    zvtest::Rgb frame;
    ASSERT_TRUE(zvtest::frameAt(out, 1.0, frame));
    EXPECT_GT(frame.at(20, 20)[0], 200) << "the main clip's red";
    EXPECT_GT(frame.at(140, 80)[2], 200) << "the picture-in-picture's blue";
    // Both sound windows keep 0.1 s away from the change at 1 s and from the ends, so that encoder
    // blur at the borders does not count.
    EXPECT_LT(zvtest::rmsBetween(out, 0.1, 0.9), 0.005) << "the muted clip is silent";
    EXPECT_GT(zvtest::rmsBetween(out, 1.1, 1.9), 0.02) << "the music from 1 s";
    EXPECT_TRUE(waitForRelease());
}

TEST_F(ExportRun, PerClipExportWritesOneFilePerClipInRowAndStartOrder) {
    auto fast = clip(MaterialTypeVideo, source, 3, 2, 10);
    fast->media()->setVideoSpeed(2); // 8 s of source at 2× → 4 s
    auto later = clip(MaterialTypePIPVideo, source, 5, 0, 2);
    auto first = clip(MaterialTypePIPVideo, source, 0, 0, 1);
    touch(q(dir.file("MyVideo_1_2.mp4")));
    parameters(ZVExportFormatMP4);
    ZVExportSuccessController run;
    // The rows and the clips in row 1 are given in the wrong order on purpose. Row 0 goes first,
    // then row 1 by start time, so the files are fast, first, later. Number 2 is taken, which
    // makes them 1, 3 and 4.
    run.setMaterialDic({{1, {later, first}}, {0, {fast}}});
    configure(run, q(dir.file("MyVideo_1.mp4")), true);
    int calls = 0;
    // Answers by order of call, one value for each of the three encoders: (100 + 40 + 70) / 3 =
    // 70. One encoder at 100 must not end the run for the others.
    run.setProgressReader([&](RDVE_HANDLE) {
        static const double values[] = {100, 40, 70};
        return values[calls++ % 3];
    });
    run.saveVideo();
    // No main loop turn has passed yet, so saveVideo itself has already read the progress once.
    EXPECT_EQ(run.percentText(), "70.00%") << "the mean of 100, 40 and 70";
    EXPECT_EQ(run.virualEncoderArray().size(), 3u);
    // The engine's own progress takes over here. The fixed values would stay at 70 and the run
    // would look stalled.
    run.setProgressReader([](RDVE_HANDLE vv) { return rdVEEditProgressEx(vv); });
    ASSERT_TRUE(waitWhileRunning(run));
    ASSERT_EQ(run.state(), State::Finished) << run.failureMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("MyVideo_1.mp4")))) << "the requested name itself is not written";
    const std::pair<const char*, double> expected[] = {
        {"MyVideo_1_1.mp4", 4.0}, {"MyVideo_1_3.mp4", 1.0}, {"MyVideo_1_4.mp4", 2.0}};
    for (const auto& [name, seconds] : expected) {
        SCOPED_TRACE(name);
        const zvtest::FileInfo fi = zvtest::readFileInfo(dir.file(name));
        ASSERT_TRUE(fi.ok);
        EXPECT_EQ(fi.width, 160);
        EXPECT_NEAR(fi.videoDuration, seconds, 0.11);
        EXPECT_NEAR(fi.audioDuration, seconds, 0.11);
    }
    EXPECT_EQ(QFileInfo(q(dir.file("MyVideo_1_2.mp4"))).size(), 0) << "a taken name is left alone";
    EXPECT_TRUE(waitForRelease());
}

// Run once as a whole and once per clip. The two clips give the per-clip pass two encoders, so a
// stall has to stop more than the first of them.
TEST_F(ExportRun, AStallFailsStopsEveryEncoderAndRemovesTheFiles) {
    for (bool part : {false, true}) {
        SCOPED_TRACE(part);
        parameters(ZVExportFormatMP4);
        ZVExportSuccessController run;
        Recorder recorder;
        run.setMDelegate(&recorder);
        ZVExportParameterData::shareParameterData().exportModel().setS("640x360");
        run.setMaterialDic({{0, {clip(MaterialTypeVideo, source, 0, 0, 12), clip(MaterialTypeVideo, source, 12, 0, 12)}}});
        configure(run, q(dir.file("out.mp4")), part);
        // The stall limit is counted in ticks, not in time, so a 5 ms poll reaches it quickly.
        run.setEncodeTimerInterval(5);
        run.setProgressReader([](RDVE_HANDLE) { return 5.0; }); // then it stands still
        BackgroundPoolHold hold; // the real encode cannot end before the ticks see the stall
        ASSERT_TRUE(hold.waitHeld());
        run.saveVideo();
        ASSERT_TRUE(waitWhileRunning(run));
        // Has to come before the wait for release: the encodes sit in the held pool and cannot
        // return, nor free their projects, until its threads are free.
        hold.letGo();
        EXPECT_EQ(run.state(), State::Failed);
        EXPECT_EQ(run.failureMessage(), localizedString("ExportStalled"));
        // The first tick sees the progress rise to 5 and does not count as idle. The next
        // kStallTicks ticks do, which makes one more in all.
        EXPECT_EQ(run.timerActionCount(), ZVExportSuccessController::kStallTicks + 1);
        EXPECT_EQ(run.percentText(), "5.00%");
        EXPECT_FALSE(run.isPolling());
        EXPECT_TRUE(run.remainingTimeHidden());
        EXPECT_TRUE(waitForRelease());
        EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(' ').toStdString();
        EXPECT_EQ(recorder.closes, 0) << "the window stays to show the failure";
    }
}

TEST_F(ExportRun, TheRunningWindowShowsTheRemainingTimeAndClosingStopsIt) {
    parameters(ZVExportFormatMP4);
    ZVExportParameterData::shareParameterData().exportModel().setS("640x360");
    ZVExportParameterData::shareParameterData().exportModel().setR("30");
    ZVExportSuccessController run;
    Recorder recorder;
    run.setMDelegate(&recorder);
    run.setMaterialDic({{0, {clip(MaterialTypeVideo, source, 0, 0, 12)}}});
    configure(run, q(dir.file("out.mp4")));
    run.setEncodeTimerInterval(50);
    run.setProgressReader([](RDVE_HANDLE) { return 50.0; });
    BackgroundPoolHold hold; // the real encode cannot end before the window is closed
    ASSERT_TRUE(hold.waitHeld());
    run.saveVideo();
    ASSERT_EQ(run.state(), State::Running);
    ASSERT_NE(run.hVirualEncoder(), nullptr);
    // No estimate is shown until the third tick, so the text stays hidden right after the start.
    EXPECT_TRUE(run.remainingTimeHidden());
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return run.timerActionCount() >= 3; }, zvtest::kHangMs));
    ASSERT_EQ(run.state(), State::Running);
    EXPECT_EQ(run.percentText(), "50.00%");
    EXPECT_FALSE(run.remainingTimeHidden());
    // On tick 3 at 50 % the estimate is 2 * 50 / 50 = 2 s. It counts ticks as seconds, although
    // they are 50 ms apart here. A fourth tick would make it 3 s, so the text is read before the
    // loop turns again.
    EXPECT_EQ(run.remainingTimeText(), localizedString("RemainingTimeText") + "：00:00:02.00");
    run.setNeedStopTimer(true); // the close button; the next tick stops
    ASSERT_TRUE(waitWhileRunning(run));
    hold.letGo();
    EXPECT_EQ(run.state(), State::Stopped);
    EXPECT_EQ(recorder.closes, 1);
    EXPECT_TRUE(waitForRelease());
    EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(' ').toStdString();
}

// Each row breaks one thing and names the message key it must lead to. Having no clips gives
// different messages: a whole export fails to encode, while a per-clip export reports that there
// is nothing to export.
TEST_F(ExportRun, EarlyFailuresShowAsFailuresAndLeaveNothing) {
    struct Case {
        const char* name;
        const char* file;
        bool part;
        bool zeroSize;
        bool empty;
        const char* message;
    };
    const Case cases[] = {
        {"refused output path", "out.txt", false, false, false, "ExportFailedOutPath"},
        {"refused output path, per clip", "out.txt", true, false, false, "ExportFailedOutPath"},
        {"refused frame size", "out.mp4", false, true, false, "ExportFailedFrameSize"},
        {"refused frame size, per clip", "out.mp4", true, true, false, "ExportFailedFrameSize"},
        {"nothing to encode", "out.mp4", false, false, true, "ExportFailedEncode"},
        {"nothing selected", "out.mp4", true, false, true, "ExportNothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parameters(ZVExportFormatMP4);
        if (c.zeroSize) {
            // A label instead of a width and height cannot be read as a frame size. It is not
            // empty, though, so configure still treats the export as one with video.
            ZVExportParameterData::shareParameterData().exportModel().setS(localizedString("Custom"));
        }
        ZVExportSuccessController run;
        Recorder recorder;
        run.setMDelegate(&recorder);
        if (!c.empty) {
            run.setMaterialDic({{0, {clip(MaterialTypeVideo, source, 0, 0, 1), clip(MaterialTypeVideo, source, 1, 0, 1)}}});
        }
        configure(run, q(dir.file(c.file)), c.part);
        run.setHasVideo(true);
        run.saveVideo();
        // Holds whether the run fails inside saveVideo or in a later turn of the main loop, since
        // the wait returns at once when the state has already left Running.
        ASSERT_TRUE(waitWhileRunning(run));
        EXPECT_EQ(run.state(), State::Failed);
        EXPECT_EQ(run.failureMessage(), localizedString(c.message));
        EXPECT_NE(run.failureMessage(), c.message) << "a text, not a key";
        EXPECT_FALSE(run.isPolling());
        EXPECT_GT(recorder.reloads, 0);
        EXPECT_TRUE(waitForRelease());
        EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(' ').toStdString();
    }
}

// An export is written under a temporary name and takes the chosen name only when whole: a run
// cut off (a crash, a kill) leaves no broken file there to push the next export's name along.
TEST_F(ExportRun, TheChosenNameHoldsOnlyAWholeExport) {
    ZVExportSuccessController run;
    startLongRun(run);
    // Finds the temporary file by pattern, because the middle of its name is not fixed. The answer
    // is empty as long as the encoder has not made the file.
    const auto partial = [this] {
        const QStringList names =
            QDir(q(dir.path())).entryList({".zvedit-tmp-*.zvpart.mp4"}, QDir::Files | QDir::Hidden);
        return names.isEmpty() ? QString() : q(dir.file(names.front().toStdString()));
    };
    // Waits for bytes and not just for the file, so that the next check looks at the chosen name
    // while an export is really being written.
    ASSERT_TRUE(
        zv::Dispatch::runMainLoopUntil([&] { return !partial().isEmpty() && QFileInfo(partial()).size() > 0; }, zvtest::kHangMs))
        << "the encoder writes under a temporary name";
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("out.mp4"))));
    ASSERT_TRUE(waitWhileRunning(run));
    ASSERT_EQ(run.state(), State::Finished) << run.failureMessage().toStdString();
    EXPECT_EQ(run.filePath(), q(dir.file("out.mp4")));
    EXPECT_TRUE(zvtest::readFileInfo(run.filePath().toStdString()).ok);
    // The list includes hidden files, so this also shows that the temporary was renamed and not
    // copied and left behind.
    EXPECT_EQ(exportedFiles(), QStringList{QStringLiteral("out.mp4")});
    EXPECT_TRUE(waitForRelease());
}

// The encode's graph is built on the encoding thread, after the start has returned: the start
// itself builds nothing, and a stop at once finds no encode to stop in the engine yet and must still
// keep the whole video from being encoded. The background pool is held across the start and the
// stop, so the stop always comes before the encoding thread begins.
TEST_F(ExportRun, AStopAsTheRunStartsEncodesNothing) {
    parameters(ZVExportFormatMP4);
    ZVExportParameterData::shareParameterData().exportModel().setS("1280x720");
    ZVExportParameterData::shareParameterData().exportModel().setR("30");
    QList<ZVTrackMaterialModelPtr> clips;
    for (int i = 0; i < 5; ++i) {
        // The clips start at 0, 12, 24, 36 and 48 s. At 30 frames a second that makes 1800 frames
        // of 1280x720, so an encode that ran after the stop would be plain to see.
        clips << clip(MaterialTypeVideo, source, 12.0 * i, 0, 12); // a minute: seconds of encoding
    }
    ZVExportSuccessController run;
    run.setMaterialDic({{0, clips}});
    configure(run, q(dir.file("out.mp4")));
    rdVEDiagSetTrace(1);
    // Tracing is a switch of the engine, not of this run. The guard turns it off and frees the
    // remaining text even when an assertion leaves the test early.
    const auto traceOff = qScopeGuard([] {
        rdVEDiagSetTrace(0);
        free(rdVEDiagTakeTrace());
    });
    free(rdVEDiagTakeTrace());
    // Each call returns the text since the last one was taken, so the check after the start and
    // the check after the stop look at separate stretches.
    const auto engineCalls = [] {
        char* text = rdVEDiagTakeTrace();
        const QString calls = QString::fromUtf8(text ? text : "");
        free(text);
        return calls;
    };
    // Declared after the run, so it is destroyed before it. If an assertion fails, the pool is
    // free again by the time the run is torn down.
    BackgroundPoolHold hold;
    ASSERT_TRUE(hold.waitHeld());
    run.saveVideo();
    ASSERT_EQ(run.state(), State::Running);
    EXPECT_FALSE(engineCalls().contains(QStringLiteral("rdVEEditMedia"))) << "the start built the graph itself";
    run.stopExport();
    EXPECT_EQ(run.state(), State::Stopped);
    // The queued encode has to get its thread now. It must see the stop and return without
    // encoding, and the project is released only after that.
    hold.letGo();
    EXPECT_TRUE(waitForRelease());
    EXPECT_FALSE(engineCalls().contains(QStringLiteral("rdVEEditMedia 0x"))) << "the encode ran after the stop";
    EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(' ').toStdString();
}

// A stop while the encode's graph is still being built: that graph, made on the encoding thread,
// is let go of there too. No main-thread turn from the stop until the project is released takes
// long on the processor (freeing a graph of many files there was a long turn).
TEST_F(ExportRun, AGraphStoppedWhileItIsBuiltIsFreedOffTheMainThread) {
#if defined(ZV_ASAN)
    // What is left on the main thread (the project's own objects) alone takes several times the
    // bound there; the stop's memory safety is covered by the neighbouring stop tests.
    GTEST_SKIP() << "a processor-time bound, judged in the normal build";
#endif
    namespace W = zv::MainTurnWatchdog;
    parameters(ZVExportFormatMP4);
    QList<ZVTrackMaterialModelPtr> clips;
    // A separate copy for each clip makes the engine open 400 sources, which gives the graph
    // enough files for freeing it to take noticeable time. The names start with "part", which the
    // check for leftover files does not match.
    for (int i = 0; i < 400; ++i) { // files of their own: a source each
        const std::string copy = dir.file("part" + std::to_string(i) + ".mp4");
        std::filesystem::copy_file(source, copy);
        clips << clip(MaterialTypeVideo, copy, 0.5 * i, 0, 0.5);
    }
    ZVExportSuccessController run;
    run.setMaterialDic({{0, clips}});
    configure(run, q(dir.file("out.mp4")));
    run.saveVideo();
    ASSERT_EQ(run.state(), State::Running);
    run.stopExport();
    // Installed after the stop, so the start and the stop calls are not measured, only the main
    // loop turns up to the release.
    W::install(5);
    const auto off = qScopeGuard([] { W::install(0); });
    ASSERT_TRUE(waitForRelease());
    // Judged by processor time and not by the clock, so a turn that merely waited because the
    // machine was busy does not fail the test.
    const W::LongTurn longest = zvtest::longestTurnOnProcessor();
    EXPECT_LT(longest.cpuMs, 10) << "a main-thread turn of " << longest.cpuMs
                                 << " ms on the processor: " << longest.what.toStdString();
    EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(' ').toStdString();
}

TEST_F(ExportRun, ARunDestroyedMidwayReleasesItsProjectAndFile) {
    {
        // The inner block ends the run's life while it is still encoding, with no stop call before
        // it. The destructor alone has to stop the encode, have the project released and remove
        // the unfinished file.
        ZVExportSuccessController run;
        startLongRun(run);
    }
    EXPECT_TRUE(waitForRelease());
    EXPECT_TRUE(exportedFiles().isEmpty());
}

} // namespace
