#!/usr/bin/env bash
# Scale benchmark in the editor's case: five generated 1080p sources, a caption picture, music and a
# voice; N = 10, 100, 300, 1000 main-track clips with N/2 captions, N/4 picture-in-picture scenes and
# N/4 audio media that never overlap, previewed at 640x360. Runs on 2 pinned cores (taskset -c 0,1)
# and on all cores (ZV_BENCH_CORES names the pinned ones).
# Usage: bench/engine_scale/run.sh <build dir> [N list, default "10 100 300 1000"]
set -euo pipefail
build=${1:?build dir}
sizes=${2:-10 100 300 1000}
bin="$build/bench/engine_scale/bench_engine_scale"
work=$(mktemp -d /tmp/zvbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export MLT_REPOSITORY_DENY=libmltqt:libmltglaxnimate:libmltjackrack
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tag=(-pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709)
i=0
for src in testsrc2 mandelbrot smptehdbars rgbtestsrc testsrc; do
  ff -f lavfi -i "$src=s=1920x1080:r=30,trim=duration=20" -f lavfi -i "sine=f=$((300 + 100 * i)):d=20" \
     -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" -c:a aac -shortest "$work/s$i.mp4"
  i=$((i + 1))
done
for k in 0 1 2 3 4; do # sources the engine has not seen yet (other paths)
  cp "$work/s$k.mp4" "$work/new$k.mp4"
  cp "$work/s$k.mp4" "$work/probe$k.mp4"
done
ff -f lavfi -i "color=c=yellow:s=480x80,format=rgba" -frames:v 1 "$work/caption.png"
ff -f lavfi -i "sine=f=220:d=20" -f lavfi -i "sine=f=330:d=20" -filter_complex amix=inputs=2 -c:a aac "$work/music.m4a"
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*(150+20*sin(2*PI*4*t))*t)*(0.5+0.5*sin(2*PI*2*t)):s=44100:d=20" "$work/voice.wav"
for cpus in "${ZV_BENCH_CORES:-0,1}" all; do
  echo "== cores: $cpus"
  for n in $sizes; do
    if [ "$cpus" = all ]; then "$bin" "$work" "$n"; else taskset -c "$cpus" "$bin" "$work" "$n"; fi 2>/dev/null
  done
  if [ "$cpus" = all ]; then "$bin" "$work" export; else taskset -c "$cpus" "$bin" "$work" export; fi 2>/dev/null
done
uptime
