// The main-thread turn the watchdog recorded that held the processor longest.
#pragma once

#include "platform/MainTurnWatchdog.h"

namespace zvtest {

// Of the turns recorded since the last clear: the longest on the processor (none: 0 ms).
inline zv::MainTurnWatchdog::LongTurn longestTurnOnProcessor() {
    zv::MainTurnWatchdog::LongTurn longest;
    for (const zv::MainTurnWatchdog::LongTurn& t : zv::MainTurnWatchdog::longTurns()) {
        if (t.cpuMs > longest.cpuMs) {
            longest = t;
        }
    }
    return longest;
}

} // namespace zvtest
