#!/usr/bin/env bash
# Export benchmark: the same 20-s 1080p30 timeline (two clips with a 1-s dissolve, a quarter-size
# picture-in-picture for 10 s, a caption picture for 3 s, music with a 2-s fade-in; libx264
# veryfast crf 23, AAC 128k) by the engine, by melt on an equivalent MLT XML and by the ffmpeg
# command line, back to back. Prints each time and the ratios, then how long a stop of the engine's
# export takes to end it.
# Usage: bench/engine_export/run.sh <build dir> [cpu list for taskset, e.g. 0,1 or "" for all] [rounds]
# Rounds run the contenders interleaved (engine, melt, ffmpeg, then again) and report medians of
# wall and CPU time. ZV_BENCH_BASELINE=<another bench_engine_export binary> adds it as a contender.
set -euo pipefail
build=${1:?build dir}
cpus=${2:-}
rounds=${3:-1}
bin="$build/bench/engine_export/bench_engine_export"
work=$(mktemp -d /tmp/zvbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export MLT_REPOSITORY_DENY=libmltqt:libmltglaxnimate:libmltjackrack
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tag=(-pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709)
ff -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/a.mp4"
ff -f lavfi -i mandelbrot=s=1920x1080:r=30,trim=duration=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/b.mp4"
ff -f lavfi -i smptehdbars=s=1920x1080:r=30:d=10 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/pip.mp4"
ff -f lavfi -i "color=c=yellow:s=960x162,format=rgba,geq=r=255:g=255:b=0:a='if(between(X,20,940)*between(Y,20,142),204,0)'" -frames:v 1 "$work/caption.png"
ff -f lavfi -i "sine=f=440:d=20,aformat=channel_layouts=stereo" -c:a aac -b:a 192k "$work/music.m4a"

run() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
# one timed run: appends "wall cpu" to $work/<name>.times
timeit() { local name=$1; shift; run /usr/bin/time -f "%e %U %S" -o "$work/t" "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/t" >>"$work/$name.times"; }

# melt: built-in services (luma dissolve, composite for the picture-in-picture and the caption).
# Producer in/out stay unset: entries and tracks give source frames directly.
cat >"$work/bench.mlt" <<XML
<mlt LC_NUMERIC="C">
  <profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1"
           sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
  <producer id="a"><property name="resource">$work/a.mp4</property></producer>
  <producer id="b"><property name="resource">$work/b.mp4</property></producer>
  <producer id="pip"><property name="resource">$work/pip.mp4</property></producer>
  <producer id="cap"><property name="resource">$work/caption.png</property></producer>
  <producer id="music"><property name="resource">$work/music.m4a</property></producer>
  <playlist id="main"><entry producer="a" in="0" out="284"/>
    <tractor in="0" out="29"><track producer="a" in="285" out="314"/><track producer="b" in="15" out="44"/>
      <transition><property name="mlt_service">luma</property><property name="a_track">0</property><property name="b_track">1</property></transition></tractor>
    <entry producer="b" in="45" out="329"/></playlist>
  <playlist id="pl_pip"><blank length="150"/><entry producer="pip" in="0" out="299"/></playlist>
  <playlist id="pl_cap"><blank length="60"/><entry producer="cap" in="0" out="89"/></playlist>
  <playlist id="pl_music"><entry producer="music" in="0" out="599"/>
    <filter in="0" out="59"><property name="mlt_service">volume</property><property name="gain">0</property><property name="end">1</property></filter>
  </playlist>
  <tractor id="t" in="0" out="599">
    <track producer="main"/><track producer="pl_pip"/><track producer="pl_cap"/><track producer="pl_music"/>
    <transition><property name="mlt_service">composite</property><property name="a_track">0</property><property name="b_track">1</property>
      <property name="geometry">50%/50%:50%x50%</property><property name="distort">1</property></transition>
    <transition><property name="mlt_service">composite</property><property name="a_track">0</property><property name="b_track">2</property>
      <property name="geometry">25%/80%:50%x15%</property><property name="distort">1</property></transition>
    <transition><property name="mlt_service">mix</property><property name="a_track">0</property><property name="b_track">3</property>
      <property name="always_active">1</property><property name="sum">1</property></transition>
  </tractor>
</mlt>
XML

# the ffmpeg command line: the caption picture is read and scaled once and held by overlay, as the
# engine holds it (a looped input would decode it for every frame)
ffmpeg_cmd=(ffmpeg -hide_banner -loglevel error -nostdin -y
  -i "$work/a.mp4" -i "$work/b.mp4" -itsoffset 5 -i "$work/pip.mp4" -i "$work/caption.png" -i "$work/music.m4a"
  -filter_complex "[0:v]trim=0:10.5,setpts=PTS-STARTPTS[v0];[1:v]trim=0.5:11,setpts=PTS-STARTPTS[v1];[v0][v1]xfade=transition=fade:duration=1:offset=9.5[base];[2:v]scale=960:540[p];[base][p]overlay=960:540:enable='between(t,5,15)'[b2];[3:v]scale=960:162[c];[b2][c]overlay=480:864:enable='between(t,2,5)'[v];[4:a]afade=t=in:d=2[a]"
  -map "[v]" -map "[a]" -t 20 -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 128k "$work/ffmpeg.mp4")

names=(engine melt ffmpeg)
[ -n "${ZV_BENCH_BASELINE:-}" ] && names+=(baseline)
for ((r = 0; r < rounds; r++)); do
  timeit engine "$bin" "$work" "$work/engine.mp4"
  timeit melt melt -silent "$work/bench.mlt" -consumer "avformat:$work/melt.mp4" vcodec=libx264 preset=veryfast crf=23 acodec=aac ab=128k real_time=-4 terminate_on_pause=1
  timeit ffmpeg "${ffmpeg_cmd[@]}"
  [ -n "${ZV_BENCH_BASELINE:-}" ] && timeit baseline "$ZV_BENCH_BASELINE" "$work" "$work/baseline.mp4"
done

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
declare -A wall cpu
for n in "${names[@]}"; do
  wall[$n]=$(cut -d' ' -f1 "$work/$n.times" | median)
  cpu[$n]=$(cut -d' ' -f2 "$work/$n.times" | median)
  printf '%-8s wall %6.2f s  cpu %6.2f s  (median of %d; walls: %s)\n' "$n" "${wall[$n]}" "${cpu[$n]}" "$rounds" \
    "$(cut -d' ' -f1 "$work/$n.times" | tr '\n' ' ')"
done
for n in "${names[@]}"; do
  [ "$n" = ffmpeg ] && continue
  printf '%s/ffmpeg: wall %.2f, cpu %.2f\n' "$n" "$(echo "${wall[$n]} / ${wall[ffmpeg]}" | bc -l)" "$(echo "${cpu[$n]} / ${cpu[ffmpeg]}" | bc -l)"
done
for f in "${names[@]}"; do
  printf '%s: %s s\n' "$f" "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/$f.mp4")"
done
# the same frames: each export against the ffmpeg one, frame by frame (PSNR, higher is closer)
for f in "${names[@]}"; do
  [ "$f" = ffmpeg ] && continue
  printf '%s vs ffmpeg: %s\n' "$f" "$(ffmpeg -hide_banner -nostdin -i "$work/$f.mp4" -i "$work/ffmpeg.mp4" -lavfi psnr -f null - 2>&1 | grep -o 'average:[^ ]*')"
done
run "$bin" "$work" "$work/stopped.mp4" stop 2>/dev/null
uptime
