// Exports the fixed benchmark timeline with the engine and prints the wall time in seconds.
// With "stop": stops the export once it has run a second and prints how long the stop took, from
// the stop's call until the encode returned (median and worst of 5).
// Usage: bench_engine_export <media dir> <output.mp4> [stop]
// Media (made by run.sh): a.mp4, b.mp4 (12 s 1080p30), pip.mp4 (10 s), caption.png, music.m4a.
#include "../common/bench_timeline.h"
#include "rdve.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

int stopBench(const std::string& d, const std::string& out) {
    std::vector<double> ms;
    for (int round = 0; round < 5; ++round) {
        RDVE_HANDLE vv = makeBenchTimeline(d);
        setBenchExportSettings(vv, out, 1920, 1080);
        rdVEEditMediaInit(vv);
        std::atomic<bool> ended{false};
        std::chrono::steady_clock::time_point returned;
        std::thread encode([&] {
            rdVEEditMedia(vv);
            returned = std::chrono::steady_clock::now();
            ended = true;
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto t0 = std::chrono::steady_clock::now();
        rdVEEditStop(vv);
        encode.join();
        if (ended)
            ms.push_back(std::chrono::duration<double, std::milli>(returned - t0).count());
        rdVEVirtualVideoDestory(vv);
    }
    if (ms.empty())
        return 1;
    std::sort(ms.begin(), ms.end());
    printf("stop after 1 s of export: median %.0f ms, max %.0f ms until the encode returned\n", ms[ms.size() / 2],
           ms.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <media dir> <out.mp4> [stop]\n", argv[0]);
        return 2;
    }
    std::string d = argv[1];
    if (argc > 3 && std::string(argv[3]) == "stop")
        return stopBench(d, argv[2]);
    auto t0 = std::chrono::steady_clock::now();
    RDVE_HANDLE vv = makeBenchTimeline(d);
    setBenchExportSettings(vv, argv[2], 1920, 1080);
    rdVEEditMediaInit(vv);
    int rc = rdVEEditMedia(vv);
    rdVEEditStop(vv);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rdVEVirtualVideoDestory(vv);
    if (rc != 1) {
        fprintf(stderr, "export failed: %d\n", rc);
        return 1;
    }
    printf("%.3f\n", s);
    return 0;
}
