// The engine's direct media I/O against the FFmpeg command-line tools on the same files:
//   - 20 snapshots at 533 x 300 across a 60-s 1080p clip vs 20 runs of `ffmpeg -ss t -i … -frames:v 1`;
//   - probing 100 files vs `ffprobe -show_format -show_streams` per file;
//   - reversing the clip vs a plain `ffmpeg` re-encode with the same encoder settings (time and peak
//     memory, each measured in a child process).
// Inputs come from the environment (run.sh makes them): ZV_BENCH_CLIP, ZV_BENCH_PROBE_DIR,
// ZV_BENCH_OUT (a scratch folder).

#include "rdve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

double cpuMs(const struct rusage& ru) {
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// CPU time of this process (all threads) so far, in ms: on a busy machine the CPU each side
// spends compares better than wall time.
double selfCpuMs() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return cpuMs(ru);
}

double g_childCpuMs = 0; // CPU of the tools run so far

// Runs a tool with its output discarded; returns its exit code and peak resident memory (kB).
int runTool(const std::vector<std::string>& args, long* maxRssKb = nullptr) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) < 0)
        return -1;
    if (maxRssKb)
        *maxRssKb = ru.ru_maxrss;
    g_childCpuMs += cpuMs(ru);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<int64_t> snapshotTimes(const std::string& clip) {
    int64_t dur = 0;
    RDVE_AUDIO_INFO a{};
    RDVE_VIDEO_INFO v{};
    rdVEGetMediaInfoLite(clip.c_str(), &dur, &a, &v);
    std::vector<int64_t> t;
    for (int i = 0; i < 20; ++i)
        t.push_back(int64_t((i + 0.5) * double(dur) / 20.0));
    return t;
}

std::vector<std::string> probeFiles() {
    std::vector<std::string> files;
    std::string dir = env("ZV_BENCH_PROBE_DIR");
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BM_SnapshotsEngine(benchmark::State& state) {
    std::string clip = env("ZV_BENCH_CLIP");
    auto times = snapshotTimes(clip);
    std::vector<uint8_t> buf(533 * 300 * 4);
    double cpu0 = selfCpuMs();
    for (auto _ : state) {
        RDVE_SNAPSHOT s = rdVEMediaSnapshotOpen(clip.c_str());
        if (!s) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        for (int64_t t : times)
            if (rdVEMediaSnapshotBGRA(s, 1, t, 533, 300, buf.data()) <= 0)
                state.SkipWithError("snapshot failed");
        rdVEMediaSnapshotClose(s);
    }
    state.counters["cpu_ms"] = (selfCpuMs() - cpu0) / double(state.iterations());
}

void BM_SnapshotsFfmpeg(benchmark::State& state) {
    std::string clip = env("ZV_BENCH_CLIP");
    std::string out = env("ZV_BENCH_OUT") + "/snap.raw";
    auto times = snapshotTimes(clip);
    double cpu0 = g_childCpuMs;
    for (auto _ : state) {
        for (int64_t t : times) {
            char ss[32];
            std::snprintf(ss, sizeof ss, "%.6f", double(t) / 1e6);
            if (runTool({"ffmpeg", "-nostdin", "-v", "error", "-ss", ss, "-i", clip, "-frames:v", "1", "-vf",
                         "scale=533:300", "-pix_fmt", "bgra", "-f", "rawvideo", "-y", out}) != 0)
                state.SkipWithError("ffmpeg failed");
        }
    }
    state.counters["cpu_ms"] = (g_childCpuMs - cpu0) / double(state.iterations());
}

void BM_ProbeEngine(benchmark::State& state) {
    auto files = probeFiles();
    double cpu0 = selfCpuMs();
    for (auto _ : state) {
        for (const auto& f : files) {
            int64_t dur = 0;
            RDVE_AUDIO_INFO a{};
            RDVE_VIDEO_INFO v{};
            if (rdVEGetMediaInfoLite(f.c_str(), &dur, &a, &v) <= 0)
                state.SkipWithError(("probe failed: " + f).c_str());
        }
    }
    state.counters["cpu_ms"] = (selfCpuMs() - cpu0) / double(state.iterations());
    state.counters["files"] = double(files.size());
}

void BM_ProbeFfprobe(benchmark::State& state) {
    auto files = probeFiles();
    double cpu0 = g_childCpuMs;
    for (auto _ : state)
        for (const auto& f : files)
            if (runTool({"ffprobe", "-v", "error", "-show_format", "-show_streams", f}) != 0)
                state.SkipWithError(("ffprobe failed: " + f).c_str());
    state.counters["cpu_ms"] = (g_childCpuMs - cpu0) / double(state.iterations());
    state.counters["files"] = double(files.size());
}

// Reverses the clip in a child process, so that its peak memory is its own.
void BM_ReverseEngine(benchmark::State& state) {
    std::string clip = env("ZV_BENCH_CLIP");
    std::string out = env("ZV_BENCH_OUT") + "/reversed.mp4";
    long peak = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            RDVE_REVERSE r = rdVEMediaReverseCreate();
            rdVEMediaReverseSetInputFile(r, clip.c_str());
            rdVEMediaReverseSetOutputPath(r, out.c_str());
            int rc = rdVEMediaReverseEncode(r);
            rdVEMediaReverseClose(r);
            _exit(rc == RDVE_OK ? 0 : 1);
        }
        int status = 0;
        struct rusage ru {};
        wait4(pid, &status, 0, &ru);
        peak = ru.ru_maxrss;
        state.counters["cpu_ms"] = cpuMs(ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("reverse failed");
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

void BM_ReencodeFfmpeg(benchmark::State& state) {
    std::string clip = env("ZV_BENCH_CLIP");
    std::string out = env("ZV_BENCH_OUT") + "/reencoded.mp4";
    // The reverse encoder's own settings, so that only the reversing differs.
    const std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clip,
                                           "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-g", "60",
                                           "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k", out};
    long peak = 0;
    double cpu0 = g_childCpuMs;
    for (auto _ : state)
        if (runTool(args, &peak) != 0)
            state.SkipWithError("ffmpeg failed");
    state.counters["cpu_ms"] = g_childCpuMs - cpu0;
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

} // namespace

BENCHMARK(BM_SnapshotsEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SnapshotsFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ProbeEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ProbeFfprobe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ReverseEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReencodeFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
