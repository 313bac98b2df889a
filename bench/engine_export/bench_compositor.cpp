// Times one MLT XML export with the engine's services registered (zv_composite), so that the
// compositors can be compared on the same job. Usage: bench_compositor <job.mlt> <out.mp4>
#include "engine_init.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

#include <mlt++/Mlt.h>

int main(int argc, char** argv) {
    if (argc < 3 || !zv::engine::ensureInit())
        return 2;
    auto t0 = std::chrono::steady_clock::now();
    Mlt::Profile profile;
    Mlt::Producer p(profile, "xml", argv[1]);
    if (!p.is_valid())
        return 1;
    profile.from_producer(p);
    Mlt::Consumer c(profile, "avformat", argv[2]);
    c.set("vcodec", "libx264");
    c.set("preset", "veryfast");
    c.set("crf", 23);
    c.set("an", 1);
    c.set("real_time", -4);
    c.set("terminate_on_pause", 1);
    c.connect(p);
    p.set_speed(1);
    c.start();
    while (!c.is_stopped())
        usleep(10000);
    c.stop();
    printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}
