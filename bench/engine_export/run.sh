#!/usr/bin/env bash
# Export benchmark: the same 20-s 1080p30 timeline (two clips with a 1-s dissolve, a quarter-size
# picture-in-picture for 10 s, a caption picture for 3 s, music with a 2-s fade-in; libx264
# veryfast crf 23, AAC 128k) by the engine, by melt on an equivalent MLT XML and by the ffmpeg
# command line, back to back. Prints each time and the ratios.
# Usage: bench/engine_export/run.sh <build dir> [cpu list for taskset, e.g. 0,1]
set -euo pipefail
build=${1:?build dir}
cpus=${2:-}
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
timeit() { local s e; s=$(date +%s.%N); run "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

# the engine
engine=$(run "$bin" "$work" "$work/engine.mp4")

# melt: built-in services (luma dissolve, composite for the picture-in-picture and the caption)
cat >"$work/bench.mlt" <<XML
<mlt LC_NUMERIC="C">
  <profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1"
           sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
  <producer id="a" in="0" out="314"><property name="resource">$work/a.mp4</property></producer>
  <producer id="b" in="15" out="329"><property name="resource">$work/b.mp4</property></producer>
  <producer id="pip"><property name="resource">$work/pip.mp4</property></producer>
  <producer id="cap"><property name="resource">$work/caption.png</property></producer>
  <producer id="music"><property name="resource">$work/music.m4a</property></producer>
  <playlist id="main"><entry producer="a" in="0" out="314"/><entry producer="b" in="15" out="329"/></playlist>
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
# the dissolve: melt mixes the last and first 30 frames of the two entries
python3 - "$work/bench.mlt" <<'PY'
import sys
p = sys.argv[1]
s = open(p).read()
s = s.replace('<entry producer="a" in="0" out="314"/><entry producer="b" in="15" out="329"/>',
  '<entry producer="a" in="0" out="284"/><tractor in="0" out="29"><track producer="a" in="285" out="314"/><track producer="b" in="15" out="44"/>'
  '<transition><property name="mlt_service">luma</property><property name="a_track">0</property><property name="b_track">1</property></transition></tractor>'
  '<entry producer="b" in="45" out="329"/>')
open(p, "w").write(s)
PY
melt_t=$(timeit melt -silent "$work/bench.mlt" -consumer "avformat:$work/melt.mp4" vcodec=libx264 preset=veryfast crf=23 acodec=aac ab=128k real_time=-4 terminate_on_pause=1)

# the ffmpeg command line
ff_t=$(timeit ffmpeg -hide_banner -loglevel error -nostdin -y \
  -i "$work/a.mp4" -i "$work/b.mp4" -itsoffset 5 -i "$work/pip.mp4" -loop 1 -t 20 -i "$work/caption.png" -i "$work/music.m4a" \
  -filter_complex "[0:v]trim=0:10.5,setpts=PTS-STARTPTS[v0];[1:v]trim=0.5:11,setpts=PTS-STARTPTS[v1];[v0][v1]xfade=transition=fade:duration=1:offset=9.5[base];[2:v]scale=960:540[p];[base][p]overlay=960:540:enable='between(t,5,15)'[b2];[3:v]scale=960:162[c];[b2][c]overlay=480:864:enable='between(t,2,5)'[v];[4:a]afade=t=in:d=2[a]" \
  -map "[v]" -map "[a]" -t 20 -c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 128k "$work/ffmpeg.mp4")

printf 'engine %.2f s, melt %.2f s, ffmpeg %.2f s\n' "$engine" "$melt_t" "$ff_t"
printf 'engine/ffmpeg %.2f, engine/melt %.2f\n' "$(echo "$engine / $ff_t" | bc -l)" "$(echo "$engine / $melt_t" | bc -l)"
for f in engine melt ffmpeg; do
  printf '%s: %s\n' "$f" "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/$f.mp4")"
done
