// The timeline at scale, on the shared engine virtual video, clips spread over six rows (main track,
// two picture-in-picture rows, text, music and recording):
// - opening a project of N clips onto the timeline (records, cells, engine objects);
// - the 1000th clip added to a timeline of 999;
// - scrolling and zooming a timeline of N clips, each step painted (the slowest frame is reported);
// - dragging a clip on a timeline of 1000 clips (each mouse-move event's handler).
// Run pinned to two cores: taskset -c 0,1 ./timeline_add_bench (see run.sh).

#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialModel.h"
#include "timeline/ZVTrackContent.h"
#include "timeline/ZVTrackScrollView.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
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

const quint64 kKinds[] = {MaterialTypePhoto, MaterialTypePIPPhoto, MaterialTypePIPPhoto,
                          MaterialTypeText,  MaterialTypeMusic,    MaterialTypeVoice};

struct Timeline {
    explicit Timeline(int clips = 999) {
        auto& vv = VEMediaManager::shareVirualVideo();
        vv.setVideoFrameSize(QSizeF(640, 360));
        rdVESetFrameSize(vv.hVirualVideo(), 640, 360);
        content.setFrame(QRectF(0, 0, 1200, 400));
        QList<ZVTrackCategoryModel> rows;
        for (quint64 t : {0, 1, 1, 3, 6, 7}) {
            rows.append(ZVTrackCategoryModel(t));
        }
        // A project as the reader hands it over: rows and each row's clips; the main track gets a
        // sixth, the others the rest.
        ZVMaterialArrayDic dic;
        for (int i = 0; i < clips; ++i) {
            const int row = i % 6;
            dic[QString::number(row)].push_back(makeClip(kKinds[row], 1));
        }
        content.refreshUIWithCategoryArray(rows, dic);
    }
    // Leaves the shared virtual video as it found it.
    void removeFromEngine() {
        for (const auto& cells : *content.materialViewDic()) {
            for (ZVTrackMaterialView* cell : cells) {
                cell->removeMaterialOfVirualVideo();
                cell->removeTextMaterialOfVirualVideo();
            }
        }
    }
    ZVTrackContent content;
};

const std::vector<int64_t> kSizes = {10, 100, 300, 1000};

// Opening a project of N clips onto the timeline.
void BM_OpenProject(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto* timeline = new Timeline(n);
        benchmark::DoNotOptimize(timeline);
        state.PauseTiming();
        timeline->removeFromEngine();
        delete timeline;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Scrolling a timeline of N clips by half a view per step, each step painted; then zooming through
// the scale's range. Reports the median, the 95th percentile and the slowest frame of each (the
// slowest alone says more about the machine's other load than about the timeline).
void BM_ScrollAndZoomFrames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Timeline timeline(n);
    ZVTrackContent& c = timeline.content;
    c.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = c.scrollView()->horizontalScrollBar();
    std::vector<double> scroll;
    std::vector<double> zoom;
    QElapsedTimer clock;
    for (auto _ : state) {
        c.setSecondWidth(120);
        for (int v = 0; v <= bar->maximum(); v += 400) {
            clock.start();
            bar->setValue(v);
            c.repaint();
            scroll.push_back(clock.nsecsElapsed() / 1e6);
        }
        for (double scale : {240.0, 160.0, 80.0, 40.0, 17.5, 5.0, 1.0, 17.5, 120.0, 240.0}) {
            clock.start();
            c.setSecondWidth(scale);
            c.repaint();
            zoom.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    auto quantile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
    };
    state.counters["scroll_ms_p50"] = quantile(scroll, 0.5);
    state.counters["scroll_ms_p95"] = quantile(scroll, 0.95);
    state.counters["scroll_ms_max"] = quantile(scroll, 1);
    state.counters["zoom_ms_p50"] = quantile(zoom, 0.5);
    state.counters["zoom_ms_p95"] = quantile(zoom, 0.95);
    state.counters["zoom_ms_max"] = quantile(zoom, 1);
    c.hide();
    timeline.removeFromEngine();
}

void addThousandth(benchmark::State& state, quint64 kind) {
    static Timeline* timeline = new Timeline(999);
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
    static Timeline* timeline = new Timeline(999);
    ZVTrackContent& c = timeline->content;
    c.addMaterialViewWithSeekTime(makeClip(MaterialTypePIPPhoto, 1), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.saveDocToDraft());
    }
}

// Dragging a clip across a timeline of 1000 clips: the time each mouse-move event takes in the
// timeline's handler (the main track's free move, and a row move that snaps against every clip).
// Released where it was pressed, so the timeline is unchanged between rounds.
void dragMoves(benchmark::State& state, qint64 row) {
    static Timeline* timeline = new Timeline(1000);
    ZVTrackContent& c = timeline->content;
    c.show();
    QCoreApplication::processEvents();
    const ZVTrackMaterialView* cell = c.materialViewsOfTrack(row).value(2);
    if (!cell) {
        state.SkipWithError("no clip on the row");
        return;
    }
    const QPointF start(cell->frame().center().x() - c.scrollOffsetX(), cell->frame().center().y() - c.scrollOffsetY());
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, c.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&c, &e);
    };
    std::vector<double> moves;
    QElapsedTimer clock;
    for (auto _ : state) {
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= 60; ++i) {
            const QPointF p(std::min(1100.0, start.x() + 15.3 * i), start.y());
            clock.start();
            send(QEvent::MouseMove, p, Qt::LeftButton);
            moves.push_back(clock.nsecsElapsed() / 1e6);
        }
        const bool moved = cell->frame().center().x() - c.scrollOffsetX() > start.x() + 100;
        send(QEvent::MouseMove, start, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start, Qt::NoButton);
        if (!moved) {
            state.SkipWithError("the clip did not follow the pointer");
            return;
        }
        c.removeAllUndoRecords();
        QCoreApplication::processEvents();
    }
    std::sort(moves.begin(), moves.end());
    state.counters["move_ms_p50"] = moves[moves.size() / 2];
    state.counters["move_ms_p95"] = moves[static_cast<size_t>(0.95 * static_cast<double>(moves.size() - 1))];
    state.counters["move_ms_max"] = moves.back();
    c.hide();
}

void BM_DragMainTrackClip(benchmark::State& state) {
    dragMoves(state, 0);
}
void BM_DragPictureInPictureClip(benchmark::State& state) {
    dragMoves(state, 1);
}

BENCHMARK(BM_OpenProject)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollAndZoomFrames)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AddMainTrackClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddPictureInPictureClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddMusicClip)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AutosaveThousandClips)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DragMainTrackClip)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DragPictureInPictureClip)->Unit(benchmark::kMillisecond)->Iterations(10);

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
