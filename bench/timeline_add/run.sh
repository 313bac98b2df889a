#!/bin/sh
# Opening, adding the 1000th clip, scrolling and zooming, on two cores. Usage: bench/timeline_add/run.sh <build folder>
set -e
build=${1:-build}
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy exec taskset -c 0,1 "$build/bench/timeline_add/timeline_add_bench"
