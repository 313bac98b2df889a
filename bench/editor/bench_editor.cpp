// The whole editor at N clips (1000 by default), as a user meets it, in one process on the
// offscreen platform: launch, open a project of 1080p clips, picture-in-picture, captions and music,
// the first preview picture, thumbnails of the visible range, then a move, a split, a delete, undo,
// zoom, scroll, play start, an import of 500 files through the import path the dialog and drops
// use, and File > New while playing. For each step: its time, the longest main-thread turn (the
// watchdog is on), and resident memory after each step. Run it through run.sh (two pinned cores,
// media made there); ZV_BENCH_HEAP=1 adds the heap's figures.
#include "../../tests/e2e/editor_session.h"
#include "data/VEMediaHelper.h"
#include "data/ZVProjectManager.h"
#include "data/ZVThumbnailCache.h"
#include "data/ZVTrackMaterialModel.h"
#include "editing/ZVEditEnum.h"
#include "editing/ZVEditMainView.h"
#include "editing/ZVEditSegmentView.h"
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessController.h"
#include "kit/YZButton.h"
#include "kit/ZVLabel.h"
#include "library/SourceLocalView.h"
#include "library/SourceMainView.h"
#include "platform/Dispatch.h"
#include "platform/MainTurnWatchdog.h"
#include "engine/include/rdve_diag.h"
#include "preview/ZVEnginePreviewView.h"
#include "preview/ZVVideoMainView.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "shell/MainTitleView.h"
#include "shell/MainWindowController.h"
#include "shell/WelcomeWindowController.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"
#include "timelineviews/BottomToolView.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>

namespace W = zv::MainTurnWatchdog;
using e2e::samePicture;
using e2e::timelinePreview;

namespace {

struct Row {
    const char* step;
    double ms = -1;
    qint64 longestTurnMs = 0;
    const char* goal;
    double goalMs; // the step's time goal; < 0: none
    double residentMB = -1;
};

std::vector<Row> gRows;

double threadCpuMs() {
    timespec t{};
    return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? t.tv_sec * 1e3 + t.tv_nsec / 1e6 : 0;
}

double residentMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// With ZV_BENCH_HEAP set: where resident memory goes, as malloc sees it (freed memory a heap keeps
// counts as resident too).
void printHeap(const char* when) {
    if (qEnvironmentVariableIsSet("ZV_BENCH_HEAP")) {
        const struct mallinfo2 mi = mallinfo2();
        std::fprintf(stderr,
                     "  %s: resident %.0f MB, heap in use %.0f MB, heap free %.0f MB, mapped %.0f MB, thumbnail "
                     "cache %.0f MB\n",
                     when, residentMB(), mi.uordblks / 1048576.0, mi.fordblks / 1048576.0, mi.hblkhd / 1048576.0,
                     ZVThumbnailCache::sharedCache().bytesHeld() / 1048576.0);
    }
}

// Runs `action` as one posted task (so its own turn is watched), then the loop until `done`; then
// `settleMs` more, so that the turns an edit brings after it (its autosave, its redraws) count too.
// With `beforeLoop`, `action` runs at once, outside any turn, as the editor's launch runs before its
// event loop starts (its time is the step's, its turn none).
void step(const char* name, const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs,
          const char* goal = "", double goalMs = -1, int settleMs = 0, bool beforeLoop = false) {
    W::clear();
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    if (beforeLoop) {
        action();
        ran = true;
        W::clear();
    } else {
        zv::Dispatch::main([&] {
            action();
            ran = true;
        });
    }
    // The task runs on a later turn than this call: `done` is asked only after it ran.
    const bool ok = zv::Dispatch::runMainLoopUntil([&] { return ran && done(); }, timeoutMs);
    const double ms = ok ? clock.nsecsElapsed() / 1e6 : -1;
    if (settleMs > 0) {
        zv::Dispatch::runMainLoopUntil([] { return false; }, settleMs);
    }
    Row row{name, ms, W::longestTurnMs(), goal, goalMs, residentMB()};
    printHeap(name);
    gRows.push_back(row);
    for (const W::LongTurn& t : W::longTurns()) {
        // The processor time tells work from waiting (for a lock, or for a core on a busy machine).
        std::fprintf(stderr, "  %s: turn of %lld ms (%lld ms on the processor): %s\n", name,
                     static_cast<long long>(t.ms), static_cast<long long>(t.cpuMs), qPrintable(t.what));
    }
}

ZVTrackMaterialModelPtr cut(const ZVTrackMaterialModelPtr& probed, quint64 kind, double left, double length,
                            double origin) {
    ZVTrackMaterialModelPtr m = probed->copy();
    m->setMaterialType(kind);
    m->setMediaLeftTime(left);
    m->setMediaRightTime(left + length);
    m->setMediaOriginTime(origin);
    return m;
}

// The user's case: N main-track clips, each of a file of its own (d/c<i>.mp4, 2 s of 1080p), and
// beside them N/5 picture-in-picture clips, N/5 captions and N/10 music clips.
bool writeProject(const QString& media, int mainClips, const QString& path) {
    const ZVTrackMaterialModelPtr pip = VEMediaHelper::getLocalMediaInfo(media + QStringLiteral("/pip.mp4"));
    const ZVTrackMaterialModelPtr music = VEMediaHelper::getLocalMediaInfo(media + QStringLiteral("/music.m4a"));
    if (!pip || !music) {
        return false;
    }
    std::vector<ZVTrackCategoryModel> rows;
    for (quint64 t : {TrackTypeMain, TrackTypePIP, TrackTypeText, TrackTypeAudio}) {
        rows.emplace_back(t);
    }
    ZVMaterialArrayDic dic;
    // The files are copies of one clip under other titles: one is probed (probing a thousand here
    // would count in the editor's memory, which this process is too).
    const ZVTrackMaterialModelPtr video = VEMediaHelper::getLocalMediaInfo(media + QStringLiteral("/d/c0.mp4"));
    if (!video || !(video->mediaTotalTime() > 0)) {
        return false;
    }
    for (int i = 0; i < mainClips; ++i) {
        const QString file = media + QStringLiteral("/d/c%1.mp4").arg(i);
        if (!QFileInfo(file).isFile()) {
            return false;
        }
        ZVTrackMaterialModelPtr clip =
            cut(video, MaterialTypeVideo, 0, std::min(2.0, video->mediaTotalTime()), 2.0 * i);
        clip->setFilePath(file);
        clip->setName(QFileInfo(file).fileName());
        dic[QStringLiteral("0")].push_back(clip);
    }
    for (int i = 0; i < mainClips / 5; ++i) {
        const double at = 10.0 * i;
        dic[QStringLiteral("1")].push_back(cut(pip, MaterialTypePIPVideo, (i % 8) * 2.0, 1.5, at + 0.25));
        auto text = std::make_shared<ZVTrackMaterialModel>();
        text->setMaterialType(MaterialTypeText);
        text->setName(QStringLiteral("Caption %1").arg(i));
        text->setMediaLeftTime(0);
        text->setMediaRightTime(1.5);
        text->setMediaTotalTime(1.5);
        text->setMediaOriginTime(at + 5);
        dic[QStringLiteral("2")].push_back(text);
    }
    for (int i = 0; i < mainClips / 10; ++i) {
        dic[QStringLiteral("3")].push_back(cut(music, MaterialTypeMusic, (i % 10) * 2.0, 2, 20.0 * i));
    }
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType16_9);
    return writer.saveDocAsFile(path, rows, dic);
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

double worst(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Descriptors the process holds open.
int openFiles() {
    return std::max<int>(0, QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Every picture the timeline's preview took while a project opened, with its time since the open.
struct PictureLog {
    struct Entry {
        double ms;
        QImage picture;
    };
    std::vector<Entry> entries;
    int seen = 0;
    void poll(ZVEnginePreviewView* view, const QElapsedTimer& since) {
        if (view && view->frameCount() != seen && entries.size() < 200) {
            seen = view->frameCount();
            entries.push_back({since.nsecsElapsed() / 1e6, view->currentFrame()});
        }
    }
};

// Every video cell that meets the visible area shows at least one picture (with `exact`: every
// slot that shows one shows its own time's, not yet its key frame's).
bool visibleThumbnailsShown(ZVTrackContent* content, bool exact = false) {
    const double from = content->scrollOffsetX();
    const double to = from + content->scrollView()->viewport()->width();
    int shown = 0;
    for (const auto& cells : *content->materialViewDic()) {
        for (ZVTrackMaterialView* cell : cells) {
            const auto m = cell->materialModel();
            if (!m || !m->isVideo() || cell->frame().right() < from || cell->frame().left() > to) {
                continue;
            }
            if (cell->drawPictureDictionary().isEmpty()) {
                return false;
            }
            if (exact) {
                for (const QString& slot : cell->drawPictureDictionary().keys()) {
                    if (!cell->pictureIsExact(slot.toInt())) {
                        return false;
                    }
                }
            }
            ++shown;
        }
    }
    return shown > 0;
}

} // namespace

int main(int argc, char** argv) {
    zv::MainTurnWatchdog::Watched<QApplication> app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_bench <media folder> [main-track clips]\n");
        return 2;
    }
    const QString media = QString::fromLocal8Bit(argv[1]);
    const int clips = argc > 2 ? std::max(8, std::atoi(argv[2])) : 1000;
    const QString project = QDir::tempPath() + QStringLiteral("/zv-editor-bench-%1.zvp").arg(clips);
    if (!writeProject(media, clips, project)) {
        std::fprintf(stderr, "could not make the project from %s\n", argv[1]);
        return 1;
    }
    W::install(50);
    printHeap("before launch");

    AppDelegate::registerServices();
    auto delegate = std::make_unique<AppDelegate>();
    step(
        "launch (welcome window, engine up)",
        [&] {
            delegate->applicationWillFinishLaunching();
            delegate->applicationDidFinishLaunching();
            delegate->prepareMainWindow();
        },
        [&] {
            return delegate->welcomeWindow() && delegate->welcomeWindow()->isVisible() && delegate->engineStarted();
        },
        20000, "", -1, 0, true);

    HomeViewController* home = nullptr;
    ZVTrackContent* content = nullptr;
    const auto loaded = [&] {
        home = delegate->homeVC();
        if (!home || !home->isOpenedFile()) {
            return false;
        }
        content = home->bottomMainView()->trackMainView()->contentView();
        return content->materialViewDic()->value(QStringLiteral("0")).size() == clips;
    };
    QElapsedTimer sinceOpen;
    PictureLog pictures;
    const auto watchPictures = [&] {
        if (HomeViewController* h = delegate->homeVC()) {
            pictures.poll(timelinePreview(h), sinceOpen);
        }
    };
    step(
        "open → title and timeline",
        [&] {
            sinceOpen.start();
            delegate->openFiles({project});
        },
        [&] {
            watchPictures();
            return loaded();
        },
        120000, "every clip placed ≤ 5 s", 5000);
    if (!content) {
        std::fprintf(stderr, "the project did not open\n");
        return 1;
    }
    // The opening picture: the first one the preview took that is the picture at the playhead once
    // everything is placed and drawn; after it, no other picture may come (a flicker or a change).
    step(
        "  → thumbnails of the visible range", [] {},
        [&] {
            watchPictures();
            return visibleThumbnailsShown(content);
        },
        30000, "≤ 1 s after the picture", 1000);
    step(
        "  → exact thumbnails (after the quick ones)", [] {},
        [&] {
            watchPictures();
            return visibleThumbnailsShown(content, true);
        },
        30000);
    // How the decoders went: a read from an earlier time than the one before on a file goes back to
    // a key frame and decodes forward again.
    std::fprintf(stderr,
                 "  thumbnails at open: %lld key frames and %lld exact decoded, %lld read back from an earlier "
                 "time\n",
                 static_cast<long long>(ZVThumbnailCache::sharedCache().quickDecodes()),
                 static_cast<long long>(ZVThumbnailCache::sharedCache().decodes()),
                 static_cast<long long>(ZVThumbnailCache::sharedCache().backwardReads()));
    zv::Dispatch::runMainLoopUntil(
        [&] {
            watchPictures();
            return false;
        },
        1000);
    const QImage settled = timelinePreview(home) ? timelinePreview(home)->currentFrame() : QImage();
    double firstPictureMs = -1;
    int changes = 0;
    for (const PictureLog::Entry& e : pictures.entries) {
        if (firstPictureMs < 0 && !settled.isNull() && samePicture(e.picture, settled)) {
            firstPictureMs = e.ms;
        } else if (firstPictureMs >= 0 && !samePicture(e.picture, settled)) {
            ++changes;
        }
    }
    gRows.insert(gRows.end() - 2, Row{"  → first preview picture (right one)", firstPictureMs, 0,
                                      changes ? "≤ 1.5 s after open  [changed after it: missed]" : "≤ 1.5 s after open",
                                      changes ? 0.0 : 1500.0, residentMB()});
    QCoreApplication::processEvents();
    // Settled: a minute after the open, with nothing done meanwhile (decoders and readers that the
    // opening and the thumbnails made have had their idle time). ZV_BENCH_QUICK: a few seconds, for
    // the latency figures alone.
    const bool quick = qEnvironmentVariableIsSet("ZV_BENCH_QUICK");
    zv::Dispatch::runMainLoopUntil([&] { return sinceOpen.elapsed() >= (quick ? 5000 : 60000); }, 70000);
    const double afterOpen = residentMB();
    const int filesAfterOpen = openFiles();
    const long long decodersAfterOpen = static_cast<long long>(rdVEDiagOpenDecoders());
    printHeap("60 s after open");

    ZVTrackMainView* track = home->bottomMainView()->trackMainView();
    BottomToolView* tools = home->bottomMainView()->toolView();
    const auto mainCell = [&](int i) { return content->materialViewDic()->value(QStringLiteral("0")).value(i); };
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };

    // A move: a picture-in-picture clip dragged 60 points right, as the mouse does it.
    step(
        "move (drag a clip)",
        [&] {
            ZVTrackMaterialView* cell = content->materialViewDic()->value(QStringLiteral("1")).value(1);
            const QPoint in(10, cell->height() / 2);
            QTest::mousePress(cell, Qt::LeftButton, {}, in);
            QTest::mouseMove(cell, in + QPoint(30, 0));
            QTest::mouseMove(cell, in + QPoint(60, 0));
            QTest::mouseRelease(cell, Qt::LeftButton, {}, in + QPoint(60, 0));
        },
        [] { return true; }, 5000, "no turn > 50 ms", -1, 400);
    step(
        "split (toolbar)",
        [&] {
            click(mainCell(2));
            track->setSeekTime(mainCell(2)->materialModel()->mediaOriginTime() + 1.0);
            click(tools->segmentationButton());
        },
        [] { return true; }, 5000, "no turn > 50 ms", -1, 400);
    step(
        "delete (toolbar)",
        [&] {
            click(mainCell(4));
            click(tools->deleteButton());
        },
        [] { return true; }, 5000, "no turn > 50 ms", -1, 400);
    step(
        "undo (toolbar)", [&] { click(tools->undoButton()); }, [] { return true; }, 5000, "no turn > 50 ms", -1, 400);
    // Let the edits' autosaves land before the next figures.
    zv::Dispatch::runMainLoopUntil([] { return false; }, 500);

    // The autosave's part on the main thread (the snapshot of the records), median of 9, with its
    // processor time: the wall time on a busy machine includes waiting for a core.
    {
        std::vector<double> wall;
        std::vector<double> cpu;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer clock;
            const double cpuBefore = threadCpuMs();
            clock.start();
            content->saveDocToDraftInBackground({});
            wall.push_back(clock.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpuBefore);
            ZVProjectManager::sharedManager().waitForSaves();
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::fprintf(stderr, "  autosave snapshot: median %.1f ms (%.1f ms on the processor), longest %.1f ms\n",
                     wall[4], cpu[4], wall.back());
        gRows.push_back(Row{"autosave snapshot (median of 9)", wall[4], 0, "≤ 10 ms", 10, residentMB()});
    }

    // In time order (a click moves its cell to the end of the row's list of cells).
    const auto orderedCell = [&](int i) { return content->mainTrackMaterialArray().value(i); };
    const auto framesShown = [&] {
        ZVEnginePreviewView* v = timelinePreview(home);
        return v ? v->frameCount() : 0;
    };
    // Until the preview has taken no new picture for `quietMs`.
    const auto previewQuiet = [&](int quietMs) {
        int seen = -1;
        for (int i = 0; i < 40 && framesShown() != seen; ++i) {
            seen = framesShown();
            zv::Dispatch::runMainLoopUntil([] { return false; }, quietMs);
        }
    };
    // Runs `action` in a turn of its own and times it until the preview takes a picture `shows`
    // accepts (or any new one); the longest turn of the wait goes into `turn`.
    const auto untilPicture = [&](const std::function<void()>& action, qint64& turn,
                                  const std::function<bool(const QImage&)>& shows = {}) {
        const int before = framesShown();
        W::clear();
        bool ran = false;
        QElapsedTimer clock;
        clock.start();
        zv::Dispatch::main([&] {
            action();
            ran = true;
        });
        const bool ok = zv::Dispatch::runMainLoopUntil(
            [&] {
                ZVEnginePreviewView* v = timelinePreview(home);
                return ran && v && v->frameCount() > before && (!shows || shows(v->currentFrame()));
            },
            10000);
        const double ms = ok ? clock.nsecsElapsed() / 1e6 : 1e9;
        turn = std::max(turn, W::longestTurnMs());
        for (const W::LongTurn& t : W::longTurns()) {
            std::fprintf(stderr, "  latency: turn of %lld ms (%lld ms on the processor): %s\n",
                         static_cast<long long>(t.ms), static_cast<long long>(t.cpuMs), qPrintable(t.what));
        }
        return ms;
    };

    // A ripple that brings a clip of another file under the playhead far from its key frame: the
    // playhead 0.9 s into a clip not shown before (the files have a key frame each second: 27
    // pictures from it), that clip deleted from the toolbar, and the time until the preview takes
    // the next clip's picture there. Every other try selects and deletes it at once, 0.3 s after the
    // playhead's picture came (the paused preview decodes ahead what a delete of the clip under the
    // playhead shows, if it had the time); the others a moment after selecting it, as a hand moves
    // to the key (the preview decodes ahead what deleting the selection shows). Each delete is undone.
    {
        std::vector<double> times[2];
        qint64 turn = 0;
        const int tries = 20;
        for (int k = 0; k < tries; ++k) {
            const int i = std::min(clips - 2, 60 + k * std::max(1, (clips - 80) / tries));
            ZVTrackMaterialView* cell = orderedCell(i);
            const long long aheadAtSeek = static_cast<long long>(rdVEDiagDecodeAheadRuns());
            content->scrollContentView(cell->materialModel()->mediaOriginTime());
            // As a click on the ruler puts it: the preview shows the picture there (the timeline's own
            // playhead setter moves only the marker).
            track->trackRulerSeekTimeChanged(track->rulerView(), cell->materialModel()->mediaOriginTime() + 0.9);
            previewQuiet(300);
            const bool readied = k % 2 == 1;
            if (readied) {
                click(cell);
                zv::Dispatch::runMainLoopUntil([] { return false; }, 700);
            }
            const long long decodedBefore = static_cast<long long>(rdVEDiagPicturesDecoded());
            const long long aheadDone = static_cast<long long>(rdVEDiagDecodeAheadRuns()) - aheadAtSeek;
            times[readied].push_back(untilPicture(
                [&] {
                    if (!readied) {
                        click(cell);
                    }
                    click(tools->deleteButton());
                },
                turn));
            std::fprintf(stderr, "  ripple %d (%s): %.0f ms, %lld pictures decoded meanwhile, %lld decode-ahead runs finished before\n", k,
                         readied ? "selected before" : "at once", times[readied].back(),
                         static_cast<long long>(rdVEDiagPicturesDecoded()) - decodedBefore, aheadDone);
            zv::Dispatch::runMainLoopUntil([] { return false; }, 200);
            click(tools->undoButton());
            previewQuiet(200);
        }
        std::fprintf(stderr,
                     "  ripple onto another file: at once median %.0f ms, worst %.0f ms; selected a moment before "
                     "median %.0f ms, worst %.0f ms\n",
                     median(times[0]), worst(times[0]), median(times[1]), worst(times[1]));
        gRows.push_back(Row{"ripple onto another file (worst of 20)", std::max(worst(times[0]), worst(times[1])),
                            turn, "≤ 100 ms", 100, residentMB()});
    }
    printHeap("after the ripples");

    // A step of the clip editor's speed slider, let go of (the clip takes its speed then), until the
    // preview shows the picture at the new speed: the playhead half a second into the clip.
    {
        ZVTrackMaterialView* cell = orderedCell(40);
        content->scrollContentView(cell->materialModel()->mediaOriginTime());
        track->setSeekTime(cell->materialModel()->mediaOriginTime() + 0.5);
        click(cell);
        delegate->menuItem(QStringLiteral("Menu_EditClip"))->trigger();
        zv::Dispatch::runMainLoopUntil([&] { return e2e::shown(home->window(), QStringLiteral("ZVEditMainView")); },
                                       5000);
        auto* editor = e2e::shown<ZVEditMainView>(home->window(), QStringLiteral("ZVEditMainView"));
        QWidget* slider = nullptr;
        if (editor) {
            const qint64 tab = editor->editTypeArray().indexOf(EditTabItemTypeVideo);
            editor->segmentView()->clickButton(editor->segmentView()->buttons().value(int(tab)));
            slider = e2e::shown(editor, QStringLiteral("speedSlider"));
        }
        std::vector<double> times;
        qint64 turn = 0;
        for (int k = 0; slider && k < 5; ++k) {
            const double y = slider->height() / 2.0;
            const double from = slider->width() * (0.05 + 0.02 * k);
            const double to = from + slider->width() * 0.02;
            sendMouse(slider, QEvent::MouseButtonPress, {from, y}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(slider, QEvent::MouseButtonRelease, {from, y}, Qt::LeftButton, Qt::NoButton);
            previewQuiet(300);
            sendMouse(slider, QEvent::MouseButtonPress, {from, y}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(slider, QEvent::MouseMove, {to, y}, Qt::NoButton, Qt::LeftButton);
            const QImage shownBefore = timelinePreview(home)->currentFrame();
            const long long decoded = static_cast<long long>(rdVEDiagPicturesDecoded());
            times.push_back(untilPicture(
                [&] { sendMouse(slider, QEvent::MouseButtonRelease, {to, y}, Qt::LeftButton, Qt::NoButton); }, turn,
                [&](const QImage& now) { return now != shownBefore; }));
            std::fprintf(stderr, "  speed step %d: %.0f ms, %lld pictures decoded\n", k, times.back(),
                         static_cast<long long>(rdVEDiagPicturesDecoded()) - decoded);
        }
        if (editor) {
            click(e2e::shown(home->window(), QStringLiteral("EditDoneButton")));
            zv::Dispatch::runMainLoopUntil([] { return false; }, 300);
            click(tools->undoButton());
            previewQuiet(200);
        }
        std::fprintf(stderr, "  speed step: median %.0f ms, worst %.0f ms of %zu\n", median(times), worst(times),
                     times.size());
        gRows.push_back(Row{"speed slider step (worst of 5)", times.empty() ? -1 : worst(times), turn, "≤ 50 ms", 50,
                            residentMB()});
    }

    step(
        "zoom in (toolbar) → thumbnails", [&] { click(tools->amplificationButton()); },
        [&] { return !home->bottomMainView()->isDelayTimerRunning() && visibleThumbnailsShown(content); }, 30000,
        "≤ 1 s after the zoom stops", 1000);
    step(
        "scroll (scroll bar) → thumbnails",
        [&] {
            QScrollBar* bar = content->scrollView()->horizontalScrollBar();
            bar->setValue(bar->maximum() / 2);
        },
        [&] { return visibleThumbnailsShown(content); }, 30000, "≤ 1 s", 1000);
    // When each of the first pictures after the command came, and which: tells a late first picture
    // from a late second one.
    QElapsedTimer sincePlay;
    std::vector<std::pair<double, qint64>> played;
    QMetaObject::Connection playedLog;
    if (ZVEnginePreviewView* view = timelinePreview(home)) {
        playedLog = QObject::connect(view, &ZVEnginePreviewView::frameShown, [&](qint64 ptsUs) {
            if (sincePlay.isValid() && played.size() < 6) {
                played.emplace_back(sincePlay.nsecsElapsed() / 1e6, ptsUs);
            }
        });
    }
    step(
        "play start → first played picture",
        [&] {
            ZVEnginePreviewView* view = timelinePreview(home);
            const int before = view ? view->frameCount() : 0;
            sincePlay.start();
            delegate->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
            std::fprintf(stderr, "  play: the command returned after %.1f ms\n", sincePlay.nsecsElapsed() / 1e6);
            view->setProperty("benchFramesBefore", before);
        },
        [&] {
            ZVEnginePreviewView* view = timelinePreview(home);
            return view && view->frameCount() > view->property("benchFramesBefore").toInt() + 1;
        },
        30000, "≤ 300 ms", 300);
    QObject::disconnect(playedLog);
    for (const auto& [ms, pts] : played) {
        std::fprintf(stderr, "  play: picture of %.3f s shown %.1f ms after the command\n", pts / 1e6, ms);
    }
    delegate->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    zv::Dispatch::runMainLoopUntil([] { return false; }, 300);

    // Export start, as the export window's button starts it: the whole timeline to a 1080p MP4,
    // stopped once it runs (its turns are the step's; the encode itself is the export bench's).
    {
        ZVExportParameterData::shareParameterData().setParameterArrayWithFormat(ZVExportFormatMP4);
        const QString out = QDir(media).filePath(QStringLiteral("bench-export.mp4"));
        ZVExportSuccessController run;
        run.setMaterialDic(content->exportClips());
        run.setHasVideo(true);
        run.setHasAudio(true);
        run.setFilePath(out);
        run.setFileName(QFileInfo(out).fileName());
        run.setDirectoryPath(QFileInfo(out).absolutePath());
        step(
            "export start", [&] { run.saveVideo(); },
            [&] { return run.state() != ZVExportSuccessController::State::Initial; }, 30000, "no turn > 50 ms", -1,
            1000);
        run.stopExport();
        zv::Dispatch::runMainLoopUntil([] { return false; }, 500);
    }

    // 100 edits (split then undo, 50 times), then the resident memory again. ZV_BENCH_EDIT_ROUNDS
    // runs more hundreds after it, each followed by the memory, to tell a growth that stops from
    // one that goes on; the timing and the table keep the first hundred.
    printHeap("before 100 edits");
    const double beforeEdits = residentMB();
    const auto hundredEdits = [&] {
        for (int i = 0; i < 50; ++i) {
            ZVTrackMaterialView* cell = mainCell(10 + i);
            click(cell);
            track->setSeekTime(cell->materialModel()->mediaOriginTime() + 0.5);
            click(tools->segmentationButton());
            click(tools->undoButton());
            QCoreApplication::processEvents();
        }
        zv::Dispatch::runMainLoopUntil([] { return false; }, 1000);
        ZVProjectManager::sharedManager().waitForSaves();
    };
    QElapsedTimer edits;
    edits.start();
    hundredEdits();
    printHeap("after 100 edits");
    const double afterEdits = residentMB();
    const double editsMs = edits.nsecsElapsed() / 1e6;
    const int editRounds =
        qEnvironmentVariableIsSet("ZV_BENCH_EDIT_ROUNDS") ? qEnvironmentVariableIntValue("ZV_BENCH_EDIT_ROUNDS")
        : quick                                           ? 1
                                                          : 5;
    double afterAllEdits = afterEdits;
    for (int round = 2; round <= editRounds; ++round) {
        hundredEdits();
        afterAllEdits = residentMB();
        printHeap(QStringLiteral("after %1 edits").arg(round * 100).toUtf8().constData());
    }
    const int filesAfterEdits = openFiles();

    if (!quick) {
        SourceLocalView* local = home->sourceMainView()->tabView()->videoTabView()->localView();
        const size_t before = local->allLocalDataArray().size();
        step(
            "import of 500 files (drop of a folder)", [&] { local->dragDropView(nullptr, {media + "/import"}); },
            [&] { return local->allLocalDataArray().size() >= before + 500; }, 300000, "≤ 10 s", 10000);
    }

    // What the use leaves once the editor rests: the heap the edits and pictures freed goes back to
    // the system only while nothing runs.
    zv::Dispatch::runMainLoopUntil([] { return false; }, 15000);
    printHeap("after 15 s of rest");
    const double afterRest = residentMB();

    // File > New while playing, as a user starts over: the old preview ends and the window is reset
    // for the new project without a long turn (a rebuilt window once held one turn for 420 ms).
    delegate->menuItem(QStringLiteral("Menu_PlayPause"))->trigger();
    zv::Dispatch::runMainLoopUntil([] { return false; }, 500);
    step(
        "File > New while playing → empty timeline",
        [&] { delegate->menuItem(QStringLiteral("Menu_New16_9"))->trigger(); },
        [&] { return content->materialViewDic()->value(QStringLiteral("0")).isEmpty(); }, 60000, "no turn > 50 ms", -1,
        1000);

    std::printf("\nZV Editor at %d main-track clips of distinct files, %d picture-in-picture, %d captions, %d music; "
                "pinned as run.sh pins it; the machine may be shared.\n\n",
                clips, clips / 5, clips / 5, clips / 10);
    std::printf("%-40s %10s %14s %12s  %s\n", "step", "ms", "longest turn", "resident MB", "goal");
    int missed = 0;
    for (const Row& r : gRows) {
        const bool timeMet = r.goalMs < 0 || (r.ms >= 0 && r.ms <= r.goalMs);
        const bool turnMet = r.longestTurnMs <= 50;
        missed += (timeMet && turnMet) ? 0 : 1;
        std::printf("%-40s %10.0f %11lld ms %12.0f  %s%s%s\n", r.step, r.ms, static_cast<long long>(r.longestTurnMs),
                    r.residentMB, r.goal, timeMet ? "" : "  [time: missed]", turnMet ? "" : "  [turn > 50 ms: missed]");
    }
    std::printf("%-40s %10.0f\n", "100 edits (split + undo × 50)", editsMs);
    std::printf("\nresident memory 60 s after open: %.0f MB (goal ≤ 600)%s\n", afterOpen,
                afterOpen <= 600 ? "" : " [missed]");
    std::printf("open files 60 s after open: %d, after the edits: %d (goal: a few dozen)%s\n", filesAfterOpen,
                filesAfterEdits, std::max(filesAfterOpen, filesAfterEdits) <= 64 ? "" : " [missed]");
    std::printf("open decoders 60 s after open: %lld (goal: a few dozen)%s\n", decodersAfterOpen,
                decodersAfterOpen <= 24 ? "" : " [missed]");
    // The edits' own growth: after open the steps in between (a delete, play start) hold memory
    // of their own.
    std::printf("resident memory over 100 edits: %.0f → %.0f MB (goal: flat; %+.0f MB; %+.0f MB since open)\n",
                beforeEdits, afterEdits, afterEdits - beforeEdits, afterEdits - afterOpen);
    if (editRounds > 1) {
        std::printf("resident memory after %d edits: %.0f MB (goal ≤ +50 MB after the first 100: %+.0f MB)%s\n",
                    editRounds * 100, afterAllEdits, afterAllEdits - afterEdits,
                    afterAllEdits - afterEdits <= 50 ? "" : " [missed]");
    }
    std::printf("resident memory after all of the above and 15 s of rest: %.0f MB (goal ≤ 600)%s\n", afterRest,
                afterRest <= 600 ? "" : " [missed]");
    std::fflush(stdout);
    QFile::remove(project);
    // The windows and the engine are left to the process's end, as the editor's quit does.
    std::_Exit(missed == 0 ? 0 : 3);
}
