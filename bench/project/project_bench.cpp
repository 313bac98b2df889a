// Opens a project of 1000 clips on six rows (100 local media files, each used ten times) into rows
// and clip records, and saves it. Thumbnails are cached, as for a project opened before.
// Goals: open at most 1 s, save at most 100 ms, on two cores.
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <clocale>

namespace {

// Points at a directory on main's stack and must be set before makeProject. layout and clips stay
// filled after makeProject, so the save benchmark writes the same records that the project file
// was made from.
zvtest::TempDir* home = nullptr;
QString projectPath;
std::vector<ZVTrackCategoryModel> layout;
ZVMaterialArrayDic clips;

bool makeProject() {
    const std::string video = home->file("v.mp4");
    const std::string picture = home->file("p.png");
    const std::string sound = home->file("s.wav");
    if (!zvtest::makeColorVideo(
            video, {.color = "0x3060A0", .width = 640, .height = 360, .fps = 25, .seconds = 2, .toneHz = 440}) ||
        !zvtest::makeColorImage(picture, "orange", 640, 360) || !zvtest::makeTone(sound, 330, 2)) {
        return false;
    }
    QStringList videos, pictures, sounds;
    for (int i = 0; i < 100; ++i) {
        // Files 0 to 39 are videos, 40 to 69 pictures and 70 to 99 sounds.
        const std::string& source = i < 40 ? video : (i < 70 ? picture : sound);
        const QString target = QString::fromStdString(home->path()) + QStringLiteral("/m%1.").arg(i) +
                               QString::fromStdString(source).section(QLatin1Char('.'), -1);
        QFile::copy(QString::fromStdString(source), target);
        (i < 40 ? videos : (i < 70 ? pictures : sounds)) << target;
    }
    // Rows: main 400, picture-in-picture 250 + 100, subtitles 50, music 100, voice 100.
    const std::pair<quint64, int> rows[] = {{TrackTypeMain, 400},    {TrackTypePIP, 250},   {TrackTypePIP, 100},
                                            {TrackTypeSubtitle, 50}, {TrackTypeAudio, 100}, {TrackTypeRecord, 100}};
    // The row index is also the key into clips, so layout[r] and clips[r as text] must stay in
    // step. The two picture-in-picture rows share a type and are told apart only by their keys,
    // "1" and "2".
    for (size_t r = 0; r < std::size(rows); ++r) {
        layout.emplace_back(rows[r].first);
        for (int i = 0; i < rows[r].second; ++i) {
            auto c = std::make_shared<ZVTrackMaterialModel>();
            c->setMedia(std::make_shared<VEMedia>());
            const quint64 kind = rows[r].first;
            // Rows other than sound alternate: even clips take a video, odd ones a picture.
            // Main-row clip 41 takes picture 41 % 30 = 11, which is m51.png.
            const QStringList& pool = kind == TrackTypeAudio || kind == TrackTypeRecord ? sounds
                                      : i % 2                                           ? pictures
                                                                                        : videos;
            if (kind != TrackTypeSubtitle) {
                c->setFilePath(pool.at(i % pool.size()));
            }
            c->setName(QStringLiteral("clip %1").arg(i));
            // Clips last two seconds and lie end to end: clip 3 starts at 6 s and ends at 8 s,
            // where clip 4 begins.
            c->setMediaOriginTime(i * 2.0);
            c->setMediaTotalTime(2);
            c->setMediaRightTime(2);
            auto zoom = std::make_shared<VEZoomModel>();
            zoom->setDurationTime(1);
            // Relies on the setMedia call above, since the zoom list is reached through the clip's
            // media object.
            c->media()->zoomModelArrayRef().push_back(zoom);
            clips[QString::number(r)].push_back(c);
        }
    }
    projectPath = QString::fromStdString(home->file("bench.zvp"));
    ZVProjectManager pm;
    return pm.saveDocToFile(projectPath, layout, clips);
}

void BM_OpenProject1000(benchmark::State& state) {
    size_t opened = 0;
    for (auto _ : state) {
        ZVProjectManager pm;
        pm.openFile(projectPath, AspectRationTypeFromFile);
        pm.initProjectData(nullptr);
        // Reset on each pass, so the counter shows the clips of the last open (1000 if every row
        // came back) and not a sum over the five iterations.
        opened = 0;
        for (const auto& row : pm.materialArrayDic()) {
            opened += row.size();
        }
    }
    state.counters["clips"] = double(opened);
}
BENCHMARK(BM_OpenProject1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveProject1000(benchmark::State& state) {
    // Built outside the loop, so only the saves are timed; each one writes to the same path.
    ZVProjectManager pm;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pm.saveDocToFile(projectPath, layout, clips));
    }
}
BENCHMARK(BM_SaveProject1000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both directories are declared before app and so are destroyed after it, in reverse order of
    // construction.
    zvtest::TempDir cache;
    zvtest::TempDir media;
    home = &media;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path()));
    QApplication app(argc, argv);
    // Must follow QApplication, which on Unix applies the environment's locale; "C" keeps the dot
    // as decimal separator in the C library's number conversions.
    std::setlocale(LC_NUMERIC, "C");
    if (!makeProject()) {
        return 1;
    }
    {
        // A first open fills the thumbnail cache, as any earlier session would have.
        ZVProjectManager warm;
        warm.openFile(projectPath, AspectRationTypeFromFile);
        warm.initProjectData(nullptr);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
