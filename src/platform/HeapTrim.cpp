#include "platform/HeapTrim.h"

#include "platform/Dispatch.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

#include <malloc.h>
#include <sys/resource.h>

namespace zv::HeapTrim {

namespace {

// Processor time of the whole process so far, milliseconds.
qint64 processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

} // namespace

std::size_t freeBytes() {
    return mallinfo2().fordblks;
}

bool trimIfMoreFreeThan(std::size_t keepBytes) {
    if (freeBytes() <= keepBytes) {
        return false;
    }
    malloc_trim(0);
    return true;
}

void start(int intervalMs, std::size_t keepBytes) {
    static Timer* timer = nullptr; // lives to the end, as the application does
    if (timer) {
        return;
    }
    const QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") && !tunables.contains("arena_max")) {
        mallopt(M_ARENA_MAX, kArenas);
    }
    static std::atomic<bool> running{false};
    static qint64 cpuBefore = processCpuMs();
    timer = new Timer;
    timer->setInterval(intervalMs);
    timer->setHandler([intervalMs, keepBytes] {
        // Only at rest (the process used under a quarter of a core since the last tick): pages
        // given back are faulted in again by the next allocations, which a load, an edit or
        // playback would pay for.
        const qint64 cpu = processCpuMs();
        const bool atRest = cpu - cpuBefore < intervalMs / 4;
        cpuBefore = cpu;
        // One at a time; a tick while one runs is skipped.
        if (!atRest || running.exchange(true)) {
            return;
        }
        Dispatch::global([keepBytes] {
            trimIfMoreFreeThan(keepBytes);
            running = false;
        });
    });
    timer->start();
}

} // namespace zv::HeapTrim
