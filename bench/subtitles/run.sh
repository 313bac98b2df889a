#!/bin/sh
# The editor opening projects of 1, 1000 and 10 000 subtitles, each in a process of its own, on two
# cores; resident memory after each open.
# Usage: bench/subtitles/run.sh <build folder> [seconds to wait after each open, default 120]
#        [subtitle counts, default "1 1000 10000"]   (ZV_BENCH_CORES=6,7 pins to other cores than 0,1)
# Runs in a private home. The machine may be shared: run it twice and keep the better.
set -e
build=${1:-build}
settle=${2:-120}
counts=${3:-"1 1000 10000"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
mkdir -m 700 "$work/home/run"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$work/picture.png"
for n in $counts; do
    rm -rf "$work/home/.cache" "$work/home/.config"
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/run" TMPDIR="$work" \
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
        taskset -c "${ZV_BENCH_CORES:-0,1}" "$build/bench/subtitles/subtitles_bench" "$work/picture.png" "$n" "$settle"
done
