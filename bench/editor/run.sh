#!/bin/sh
# The whole editor at 1000 main-track clips of distinct files on two cores, with the main-thread
# watchdog on.
# Usage: bench/editor/run.sh <build folder> [main-track clips]   (ZV_BENCH_CORES=6,7 pins to other
# cores than 0,1; ZV_BENCH_WRAP runs it under a profiler, e.g. ZV_BENCH_WRAP="heaptrack -o /tmp/editor")
# The distinct 1080p files are made once and kept in ZV_BENCH_CACHE (default ~/.cache/zvedit-bench):
# one clip encoded, then copied into a new file per clip with its own title (no encoding). The
# picture-in-picture clip, music and 500 small files to import are made per run. The benchmark runs
# in a private home. The machine may be shared: run it twice and keep the better.
set -e
build=${1:-build}
clips=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
media="$work/media"
mkdir -p "$media/import" "$work/home"
mkdir -m 700 "$work/home/run"
cache=${ZV_BENCH_CACHE:-$HOME/.cache/zvedit-bench}
mkdir -p "$cache/d"
[ -s "$cache/seed.mp4" ] || ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=2" \
    -f lavfi -i "sine=frequency=440:duration=2" -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p \
    -colorspace bt709 -c:a aac -shortest "$cache/seed.mp4"
i=0
while [ $i -lt "$clips" ]; do
    [ -s "$cache/d/c$i.mp4" ] || ffmpeg -v error -y -i "$cache/seed.mp4" -c copy -metadata title="clip $i" "$cache/d/c$i.mp4"
    i=$((i + 1))
done
ln -s "$cache/d" "$media/d"
ffmpeg -v error -f lavfi -i "testsrc=size=1920x1080:rate=30:duration=20" -c:v libx264 -preset ultrafast \
    -pix_fmt yuv420p -colorspace bt709 "$media/pip.mp4"
ffmpeg -v error -f lavfi -i "sine=frequency=220:duration=30" -c:a aac "$media/music.m4a"
ffmpeg -v error -f lavfi -i "testsrc=size=320x180:rate=25:duration=1" -c:v libx264 -preset ultrafast \
    -pix_fmt yuv420p "$media/import/seed.mp4"
i=0
while [ $i -lt 500 ]; do
    cp "$media/import/seed.mp4" "$media/import/clip$i.mp4"
    i=$((i + 1))
done
rm "$media/import/seed.mp4"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/run" \
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ZV_MAIN_TURN_LIMIT_MS=50 \
    taskset -c "${ZV_BENCH_CORES:-0,1}" ${ZV_BENCH_WRAP:-} "$build/bench/editor/editor_bench" "$media" "$clips"
