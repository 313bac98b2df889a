// Exports the fixed benchmark timeline with the engine and prints the wall time in seconds.
// Usage: bench_engine_export <media dir> <output.mp4>
// Media (made by run.sh): a.mp4, b.mp4 (12 s 1080p30), pip.mp4 (10 s), caption.png, music.m4a.
#include "../common/bench_timeline.h"
#include "rdve.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <media dir> <out.mp4>\n", argv[0]);
        return 2;
    }
    std::string d = argv[1];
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
