// How the library behaves in front of the user, offscreen:
// - importing N media files (videos, pictures, tones copied from generated sources) through the
//   local media panel as the user does it (the import window, the real probe with its thumbnails,
//   the index, the grid): the total time and the longest time the main loop did not turn, with the
//   slowest event deliveries of the main thread named (receiver class and event type);
// - the library panel with every catalogue: the time to build it, until its first paint and until
//   the music catalogue (from the material server, started by the first round) has its items,
//   after a stand-in main window has shown.
// Usage: library_import_bench <media folder with clip.mp4, photo.png, tone.wav> [files=500] [panel|import]
// Run pinned to two cores with private caches: bench/library_import/run.sh <build folder>.

#include "data/ZVFileManager.h"
#include "library/SourceLocalView.h"
#include "library/SourceMainView.h"
#include "library/SourceMusicView.h"
#include "library/ZVMultiSelectCollectionView.h"
#include "platform/Dispatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QElapsedTimer gClock;

// One event delivery of the main thread that took long.
struct SlowDelivery {
    qint64 startNs = 0;
    qint64 ns = 0;
    int depth = 0;
    QByteArray receiver;
    int type = 0;
};

// Times every event delivery of the main thread; the outermost deliveries that run a nested event
// loop (the import window's) are told apart by their depth and by the loop turns inside them.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    std::vector<SlowDelivery> slow;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        const QByteArray name = QByteArray(receiver->metaObject()->className()) + "(" +
                                receiver->objectName().toUtf8() + ")";
        const int type = event->type();
        const qint64 t0 = gClock.nsecsElapsed();
        ++depth_;
        const bool r = QApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = gClock.nsecsElapsed() - t0;
        if (ns > 8'000'000) {
            slow.push_back({t0, ns, depth_, name, type});
        }
        return r;
    }

private:
    int depth_ = 0;
};

// The processor time of the calling thread: a gap in which the main thread ran little was the
// machine's doing (the thread waited for a core), not work of ours.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The longest gaps between the turns of the main loop, seen by a 1-ms timer.
struct StallMeter {
    struct Gap {
        qint64 end = 0, length = 0, ran = 0; // ns; `ran`: the main thread's processor time in it
    };
    QTimer beat;
    qint64 last = 0;
    qint64 lastCpu = 0;
    std::vector<Gap> gaps; // those over 20 ms
    qint64 longest = 0;

    void start() {
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            const qint64 now = gClock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            const qint64 gap = now - last;
            longest = std::max(longest, gap);
            if (gap > 20'000'000) {
                gaps.push_back({now, gap, cpu - lastCpu});
            }
            last = now;
            lastCpu = cpu;
        });
        last = gClock.nsecsElapsed();
        lastCpu = threadCpuNs();
        beat.start(1);
    }
    void stop() { beat.stop(); }
};

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// The processor time the process has used (all threads), which a loaded machine does not inflate
// the way it inflates wall time.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void reportStalls(const StallMeter& meter, const TimingApplication& app) {
    std::printf("  longest main-thread stall: %.1f ms; gaps over 20 ms: %zu\n", ms(meter.longest), meter.gaps.size());
    std::vector<StallMeter::Gap> worst = meter.gaps;
    std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.length > b.length; });
    worst.resize(std::min<size_t>(worst.size(), 6));
    for (const auto& [end, length, ran] : worst) {
        std::printf("  gap %.1f ms ending at %.1f ms, the main thread ran %.1f ms of it; deliveries inside it:\n",
                    ms(length), ms(end), ms(ran));
        for (const SlowDelivery& d : app.slow) {
            const qint64 dEnd = d.startNs + d.ns;
            // Inside the gap and no longer than it (longer ones hold a nested loop).
            if (d.startNs >= end - length - 1'000'000 && dEnd <= end + 1'000'000) {
                std::printf("    %7.1f ms  depth %d  event %4d  %s\n", ms(d.ns), d.depth, d.type, d.receiver.constData());
            }
        }
    }
}

// The panel, with the time its import hand-over (adding the batch) took.
class TimedLocalView : public SourceLocalView {
public:
    using SourceLocalView::SourceLocalView;
    qint64 addNs = 0;
    void importProgress(ZVImportProgressControll* c, const QStringList& done,
                        const std::vector<ZVTrackMaterialModelPtr>& batch,
                        const std::vector<LocalIndexElementPtr>& elements) override {
        const qint64 t0 = gClock.nsecsElapsed();
        SourceLocalView::importProgress(c, done, batch, elements);
        addNs = gClock.nsecsElapsed() - t0;
    }
};

QStringList makeFiles(const QString& media, const QString& into, int count) {
    QStringList paths;
    const struct {
        const char* source;
        const char* stem;
        const char* extension;
    } kinds[] = {{"clip.mp4", "clip", "mp4"}, {"clip.mp4", "take", "mp4"}, {"clip.mp4", "shot", "mp4"},
                 {"photo.png", "photo", "png"}, {"tone.wav", "tone", "wav"}};
    for (int i = 0; i < count; ++i) {
        const auto& k = kinds[i % 5];
        const QString path = QStringLiteral("%1/%2%3.%4").arg(into, k.stem).arg(1000 + i).arg(k.extension);
        if (!QFile::copy(media + "/" + k.source, path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(path));
            std::exit(1);
        }
        paths.push_back(path);
    }
    return paths;
}

void benchImport(TimingApplication& app, const QString& media, int count) {
    QTemporaryDir files;
    const QStringList paths = makeFiles(media, files.path(), count);

    // The panel as it sits in the main window.
    QWidget window;
    window.resize(1280, 800);
    auto* panel = new TimedLocalView(&window);
    panel->setGeometry(90, 40, 380, 700);
    window.show();
    zv::Dispatch::runMainLoopUntil([] { return false; }, 300);
    ZVMultiSelectCollectionView* grid = panel->collectionView();

    StallMeter meter;
    app.slow.clear();
    app.recording = true;
    meter.start();
    const qint64 t0 = gClock.nsecsElapsed();
    const double cpu0 = cpuMs();
    qint64 closed = 0;
    bool returned = false;
    QTimer::singleShot(0, panel, [&] {
        panel->openFiles(paths);
        closed = gClock.nsecsElapsed();
        returned = true;
    });
    if (!zv::Dispatch::runMainLoopUntil([&] { return returned && !grid->fillingTiles(); }, 120000)) {
        std::printf("import did not finish\n");
        std::exit(1);
    }
    const qint64 filled = gClock.nsecsElapsed();
    // Let the last paints and the queued index write land inside the measured span.
    zv::Dispatch::runMainLoopUntil([] { return false; }, 200);
    meter.stop();
    app.recording = false;
    (void)ZVFileManager::sharedManager().readLocalMaterial();
    const qint64 indexed = gClock.nsecsElapsed();
    const double cpu = cpuMs() - cpu0;

    std::printf("import of %d files: window closed after %.0f ms, grid filled after %.0f ms, index written "
                "by %.0f ms; %zu entries\n",
                count, ms(closed - t0), ms(filled - t0), ms(indexed - t0), panel->allLocalDataArray().size());
    std::printf("  processor time used: %.0f ms\n", cpu);
    std::printf("  adding the batch to the panel took %.1f ms; the import started at %.0f ms\n", ms(panel->addNs),
                ms(t0));
    reportStalls(meter, app);

    // Scrolling the filled grid from top to bottom, a page at a time.
    StallMeter scroll;
    app.slow.clear();
    app.recording = true;
    scroll.start();
    QScrollBar* bar = panel->scrollView()->verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        zv::Dispatch::runMainLoopUntil([] { return false; }, 30);
    }
    zv::Dispatch::runMainLoopUntil([&] { return !grid->fillingTiles(); }, 5000);
    scroll.stop();
    app.recording = false;
    std::printf("scrolling the grid a page at a time:\n");
    reportStalls(scroll, app);
}

// Sees the first paint of a widget or of any widget inside it (a panel covered by its children
// gets no paint of its own).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* watched) : watched_(watched) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    qint64 at = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && at == 0 && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == watched_ || watched_->isAncestorOf(w)) {
                at = gClock.nsecsElapsed();
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* watched_;
};

void benchMainView(TimingApplication& app, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        QWidget window;
        window.resize(1280, 800);
        FirstPaint windowPaint(&window);
        window.show();
        zv::Dispatch::runMainLoopUntil([&] { return windowPaint.at != 0; }, 5000);
        const qint64 shown = gClock.nsecsElapsed();

        StallMeter meter;
        app.slow.clear();
        app.recording = true;
        meter.start();
        const qint64 t0 = gClock.nsecsElapsed();
        auto* library = new SourceMainView(&window);
        library->setGeometry(0, 40, 470, 700);
        const qint64 built = gClock.nsecsElapsed();
        FirstPaint libraryPaint(library);
        library->show();
        zv::Dispatch::runMainLoopUntil([&] { return libraryPaint.at != 0; }, 5000);
        const qint64 painted = gClock.nsecsElapsed();
        // The music catalogue comes from the material server, which the first round starts.
        SourceMusicView* music = library->tabView()->musicTabView()->musicView();
        const bool filled = zv::Dispatch::runMainLoopUntil(
            [&] { return !music->musicCategoryArray().empty() && !music->allLoadedItems().empty(); }, 15000);
        const qint64 musicFilled = gClock.nsecsElapsed();
        zv::Dispatch::runMainLoopUntil([] { return false; }, 300);
        meter.stop();
        app.recording = false;
        std::printf("library panel (round %d): built in %.0f ms, first painted %.0f ms after the main window "
                    "showed, music catalogue %s %.0f ms after it\n",
                    round + 1, ms(built - t0), ms(painted - shown), filled ? "filled" : "NOT filled",
                    ms(musicFilled - shown));
        if (round == 0) {
            reportStalls(meter, app);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <media folder> [files]\n", argv[0]);
        return 2;
    }
    // Private caches and settings: the bench never touches the user's library. A folder named by
    // LIBRARY_BENCH_HOME is kept, so a second run measures a start with the catalogue cache made.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("LIBRARY_BENCH_HOME");
    const QString home = kept.isEmpty() ? temporary.path() : kept;
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    gClock.start();
    TimingApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString media = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int count = argc > 2 ? std::atoi(argv[2]) : 500;

    // A third argument runs one part alone: "panel" or "import".
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (only.isEmpty() || only == QLatin1String("panel")) {
        benchMainView(app, 3);
    }
    if (only.isEmpty() || only == QLatin1String("import")) {
        benchImport(app, media, count);
    }
    return 0;
}
