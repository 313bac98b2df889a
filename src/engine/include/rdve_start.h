/*
 * rdve_start.h — starting zvengine ahead of its first use.
 *
 * The engine starts on its first call: MLT loads its modules and the engine registers its own
 * services, most of a second on a slow machine. An editor that does not want that in its first
 * window's turn starts it on a background thread instead:
 *
 * zvEnginePrepareStart sets what the start reads from the process's environment (the MLT modules
 * left out). Call it on the main thread before other threads could read the environment.
 * zvEngineStart starts the engine on the calling thread and returns 1 when it is usable, negative
 * when it cannot start. Safe on any thread; an engine call made meanwhile on another thread waits
 * for it, and a later zvEngineStart returns at once.
 */
#ifndef ZV_RDVE_START_H
#define ZV_RDVE_START_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void zvEnginePrepareStart(void);
int32_t zvEngineStart(void);

#ifdef __cplusplus
}
#endif

#endif
