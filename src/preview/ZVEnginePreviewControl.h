#pragma once
// The orders in which the preview drives the engine's playback of a virtual video, and the
// play-finish callback bound to an owner: the engine may report the end on its own thread, and the
// report runs on the main thread only while the owner lives and its registration is the current one.
#include "rdve.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace zv::preview {

// Seconds to the engine's whole microseconds (truncated).
int64_t toEngineTime(double seconds);

// Play from a stopped state: pause, seek, continue.
void playFromStopped(RDVE_HANDLE vv, double seconds);
// Resume from pause: seek, continue.
void resumeFromPause(RDVE_HANDLE vv, double seconds);
// Pause, frame step, seek while paused: pause, seek.
void pauseAndSeek(RDVE_HANDLE vv, double seconds);
// Rewind and show the first frame, paused; then seek when another position is wanted (> 0).
void showFirstFrame(RDVE_HANDLE vv, double seconds = 0);
// After an edit: redraw the current frame 100 ms later on the main queue (dropped with guard).
void refreshLater(RDVE_HANDLE vv, QObject* guard, int delayMs = 100);

// Registers onFinish as vv's play-finish callback, replacing any earlier one for vv. onFinish runs
// on the main thread, only while owner lives; the owner's destruction unregisters it from the
// engine. Returns false when the engine refused the handle.
bool setPlayFinishCallback(RDVE_HANDLE vv, QObject* owner, std::function<void()> onFinish);
// Unregisters vv's callback (engine side too). Also right before a vv is destroyed.
void clearPlayFinishCallback(RDVE_HANDLE vv);
// Registrations alive (for tests).
int playFinishRegistrations();

} // namespace zv::preview
