#pragma once
// Holds the engine's stoppable work at a step, so that a test's stop always comes while it runs.
#include "rdve_diag.h"
#include "support/hang_bound.h"

#include <chrono>
#include <thread>

namespace {

// While it lives, the engine's stoppable work waits at its `steps`-th step until it is stopped: a
// paused preview readying playback or decoding ahead (counted in pictures), a preview's graph build
// (in sources opened), an export (in frames).
struct StoppableWorkHeld {
    explicit StoppableWorkHeld(int steps) { rdVEDiagHoldStoppableWork(steps); }
    ~StoppableWorkHeld() { rdVEDiagHoldStoppableWork(0); }
    StoppableWorkHeld(const StoppableWorkHeld&) = delete;
    StoppableWorkHeld& operator=(const StoppableWorkHeld&) = delete;
    bool waitHeld() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
        while (rdVEDiagStoppableWorkHeld() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rdVEDiagStoppableWorkHeld() > 0;
    }
};

} // namespace
