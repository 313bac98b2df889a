#!/usr/bin/env bash
# Preview benchmark: makes the export benchmark's media plus a 20-s 1080p30 H.264 clip with 2-s GOPs,
# then plays the timeline at 1280x720, times paused seeks and the release of a busy preview.
# Usage: bench/engine_preview/run.sh <build dir> [cpu list for taskset, e.g. 0,1] [rounds]
# Rounds play the timeline that many times (8 s each) and report the skipped pictures of each.
# ZV_BENCH_LOAD=1 keeps the last CPU of the list busy with a second process throughout;
# ZV_BENCH_BASELINE=<another bench_engine_preview binary> runs it interleaved as a contender.
set -euo pipefail
build=${1:?build dir}
cpus=${2:-}
rounds=${3:-1}
bin="$build/bench/engine_preview/bench_engine_preview"
work=$(mktemp -d /tmp/zvbench.XXXXXX)
load_pid=
trap 'rm -rf "$work"; [ -n "$load_pid" ] && kill "$load_pid"' EXIT
export MLT_REPOSITORY_DENY=libmltqt:libmltglaxnimate:libmltjackrack
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tag=(-pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709)
ff -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/a.mp4"
ff -f lavfi -i mandelbrot=s=1920x1080:r=30,trim=duration=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/b.mp4"
ff -f lavfi -i smptehdbars=s=1920x1080:r=30:d=10 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/pip.mp4"
ff -f lavfi -i "color=c=yellow:s=960x162,format=rgba,geq=r=255:g=255:b=0:a='if(between(X,20,940)*between(Y,20,142),204,0)'" -frames:v 1 "$work/caption.png"
ff -f lavfi -i "sine=f=440:d=20,aformat=channel_layouts=stereo" -c:a aac -b:a 192k "$work/music.m4a"
ff -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 -c:v libx264 -preset medium -g 60 -keyint_min 60 -sc_threshold 0 "${tag[@]}" "$work/gop2.mp4"
run() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
if [ -n "${ZV_BENCH_LOAD:-}" ]; then
  busy=${cpus##*,}
  taskset -c "${busy:-0}" sh -c 'while :; do :; done' &
  load_pid=$!
  echo "load: a busy loop on CPU ${busy:-0}"
fi
contenders=(engine)
[ -n "${ZV_BENCH_BASELINE:-}" ] && contenders+=(baseline)
binOf() { if [ "$1" = baseline ]; then echo "$ZV_BENCH_BASELINE"; else echo "$bin"; fi; }
if [ "$rounds" -gt 1 ]; then
  for ((r = 0; r < rounds; r++)); do
    for c in "${contenders[@]}"; do
      run "$(binOf "$c")" "$work" 8 2>/dev/null | grep '^play' | sed "s/^/$c: /" | tee -a "$work/$c.play"
    done
  done
  for c in "${contenders[@]}"; do
    printf '%s skipped per run: %s\n' "$c" "$(grep -o '[0-9]* skipped' "$work/$c.play" | cut -d' ' -f1 | tr '\n' ' ')"
  done
  for c in "${contenders[@]}"; do
    run "$(binOf "$c")" "$work" seek 2>/dev/null | grep '^paused' | sed "s/^/$c: /"
  done
  out=$(run "$bin" "$work" seek 2>/dev/null)
else
  out=$(run "$bin" "$work" 2>/dev/null)
  echo "$out" | grep -v '^seek frames'
fi
# the same exact seeks by the ffmpeg command line (one process per seek, so its start-up counts too)
frames=$(echo "$out" | awk -F: '/^seek frames:/ && !done { print $2; done = 1 }')
times=()
for f in $frames; do
  t=$(printf "%.6f" "$(echo "$f / 30" | bc -l)")
  s=$(date +%s%N)
  run ffmpeg -hide_banner -loglevel error -nostdin -ss "$t" -i "$work/gop2.mp4" -frames:v 1 -s 1280x720 -f null - >/dev/null 2>&1
  e=$(date +%s%N)
  times+=($(( (e - s) / 1000000 )))
done
start=$( { s=$(date +%s%N); run ffmpeg -hide_banner -loglevel error -nostdin -i "$work/gop2.mp4" -frames:v 1 -f null - >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); } )
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}')
echo "ffmpeg -ss exact seek, 1280x720 out: median ${median} ms per seek (a first-frame decode, mostly start-up: ${start} ms)"
uptime
