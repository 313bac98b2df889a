// Probes 100 media files (videos with sound, pictures, sound files) into clip records on two
// worker threads, thumbnails included, with an empty thumbnail cache on every run.
// Goal: at most 2 s per run.
#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// main creates both directories before the benchmarks run and deletes them afterwards. makeMedia
// fills files once; after that it is only read, so the workers can index it without a lock.
zvtest::TempDir* cacheHome = nullptr;
zvtest::TempDir* media = nullptr;
QStringList files;

bool makeMedia() {
    const std::string video = media->file("source.mp4");
    const std::string picture = media->file("source.jpg");
    const std::string sound = media->file("source.mp3");
    if (!zvtest::makeColorVideo(
            video, {.color = "0x3060A0", .width = 1280, .height = 720, .fps = 30, .seconds = 3, .toneHz = 440}) ||
        !zvtest::makeColorImage(picture, "orange", 1920, 1080) || !zvtest::makeTone(sound, 330, 3)) {
        return false;
    }
    // Copies under different names: every one is probed and gets its own thumbnail.
    for (int i = 0; i < 100; ++i) {
        // Every five indices give two videos, two pictures and one sound, so the 100 files split
        // 40/40/20. Index 7 leaves remainder 2, takes the picture and becomes file7.jpg.
        const std::string& source = i % 5 < 2 ? video : (i % 5 < 4 ? picture : sound);
        const QString ext = QString::fromStdString(source).section('.', -1);
        const QString target = QString::fromStdString(media->path()) + QString("/file%1.").arg(i) + ext;
        if (!QFile::copy(QString::fromStdString(source), target)) {
            return false;
        }
        files << target;
    }
    return true;
}

void BM_ProbeFolderOf100(benchmark::State& state) {
    const int threads = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Runs with the clock stopped, so the deletion is not part of the measured time.
        QDir(ZVFileManager::sharedManager().netMaterialPath() + "/local").removeRecursively();
        state.ResumeTiming();
        std::atomic<int> next{0};
        std::atomic<int> probed{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                // next++ hands out the old value atomically, so no two workers get the same file
                // and a faster one simply takes more. Each worker stops on drawing an index past
                // the end: with two workers and 100 files, next finishes at 102.
                for (int i = next++; i < files.size(); i = next++) {
                    const auto record = VEMediaHelper::getLocalMediaInfo(files.at(i));
                    if (record->mediaTotalTime() > 0) {
                        ++probed;
                    }
                }
            });
        }
        for (auto& w : workers) {
            w.join();
        }
        // Compared only after the joins, when all increments are in. A single record with a total
        // time of zero or less is enough to fail the benchmark.
        if (probed != files.size()) {
            state.SkipWithError("a file was not probed");
            break;
        }
    }
    state.counters["files"] = double(files.size());
}
// The main thread mostly waits in join, so its CPU time would miss the workers' effort; wall-clock
// time is used instead.
BENCHMARK(BM_ProbeFolderOf100)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    cacheHome = new zvtest::TempDir;
    media = new zvtest::TempDir;
    // Set before QApplication and the first probe, so cache paths derived from it point into the
    // temporary directory.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome->path()));
    QApplication app(argc, argv);
    if (!makeMedia()) {
        fprintf(stderr, "could not make the media\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete media;
    delete cacheHome;
    return 0;
}
