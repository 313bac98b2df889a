// The 1000th clip added to a timeline of 999 clips spread over six rows: main track, two
// picture-in-picture rows, text, music and recording, on the shared engine virtual video.
// Run pinned to two cores: taskset -c 0,1 ./timeline_add_bench (see run.sh).

#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstring>

namespace {

QString gPicture;
QString gTone;

// One second of 16-bit mono silence-free tone as a WAV file.
bool writeTone(const QString& path) {
    const int rate = 22050;
    QByteArray pcm(rate * 2, 0);
    for (int i = 0; i < rate; ++i) {
        const qint16 v = static_cast<qint16>((i % 50 < 25) ? 3000 : -3000);
        std::memcpy(pcm.data() + 2 * i, &v, 2);
    }
    QByteArray h;
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(36 + pcm.size());
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    h.append("data");
    u32(pcm.size());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(h + pcm) == h.size() + pcm.size();
}

ZVTrackMaterialModelPtr makeClip(quint64 kind, double seconds) {
    auto m = std::make_shared<ZVTrackMaterialModel>();
    m->setMaterialType(kind);
    m->setMediaLeftTime(0);
    m->setMediaRightTime(seconds);
    m->setMediaTotalTime(seconds);
    if (kind == MaterialTypeMusic || kind == MaterialTypeVoice) {
        m->setFilePath(gTone);
        m->setIsAudio(true);
    } else if (kind != MaterialTypeText) {
        m->setFilePath(gPicture);
        m->setIsImage(true);
        m->setWidth(320);
        m->setHeight(240);
    }
    return m;
}

struct Timeline {
    Timeline() {
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.setVideoFrameSize(QSizeF(640, 360));
        rdVESetFrameSize(vv.hVirualVideo(), 640, 360);
        content.setFrame(QRectF(0, 0, 1200, 400));
        QList<ZVTrackCategoryModel> rows;
        for (quint64 t : {0, 1, 1, 3, 6, 7}) {
            rows.append(ZVTrackCategoryModel(t));
        }
        content.setDataSourceArray(rows);
        // 999 clips: 167 on the main track, 166 on each other row.
        const quint64 kinds[] = {MaterialTypePhoto, MaterialTypePIPPhoto, MaterialTypePIPPhoto,
                                 MaterialTypeText,  MaterialTypeMusic,    MaterialTypeVoice};
        for (int i = 0; i < 999; ++i) {
            const int row = i % 6;
            content.setSeekTime(content.maxSeekTime());
            content.addMaterialViewToTrackWithIndex(makeClip(kinds[row], 1), row);
        }
        content.refreshMainTrackMaterialArray();
        ZVTrackUndoManager::sharedManager().removeAllRecords();
    }
    ZVTrackContent content;
};

void addThousandth(benchmark::State& state, quint64 kind) {
    static Timeline* timeline = new Timeline();
    ZVTrackContent& c = timeline->content;
    for (auto _ : state) {
        auto clip = makeClip(kind, 1);
        c.setSeekTime(c.maxSeekTime() / 2);
        ZVTrackMaterialView* cell = c.addMaterialViewWithSeekTime(clip, c.maxSeekTime() / 2);
        benchmark::DoNotOptimize(cell);
        state.PauseTiming();
        // Back to 999 clips: take the add back and forget it.
        auto& manager = ZVTrackUndoManager::sharedManager();
        manager.undoWithFinishBlock([&](bool, bool, const ZVTrackUndoModelPtr& r) { c.undoActionWithModel(r); });
        c.removeAllUndoRecords();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AddMainTrackClip(benchmark::State& state) {
    addThousandth(state, MaterialTypePhoto);
}
void BM_AddPictureInPictureClip(benchmark::State& state) {
    addThousandth(state, MaterialTypePIPPhoto);
}
void BM_AddMusicClip(benchmark::State& state) {
    addThousandth(state, MaterialTypeMusic);
}

// The autosave that follows an add on the next turn of the main loop, for the same 1000 clips.
void BM_AutosaveThousandClips(benchmark::State& state) {
    static Timeline* timeline = new Timeline();
    ZVTrackContent& c = timeline->content;
    c.addMaterialViewWithSeekTime(makeClip(MaterialTypePIPPhoto, 1), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.saveDocToDraft());
    }
}

BENCHMARK(BM_AddMainTrackClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddPictureInPictureClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddMusicClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AutosaveThousandClips)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    gPicture = dir.filePath(QStringLiteral("picture.png"));
    gTone = dir.filePath(QStringLiteral("tone.wav"));
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    if (!image.save(gPicture) || !writeTone(gTone)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
