#!/usr/bin/env bash
# Compositor comparison on one job (12 s 1080p30, a quarter-size picture-in-picture over a clip):
# MLT's composite, MLT's affine and the engine's zv_composite, same encoder settings.
# Usage: bench/engine_export/compositors.sh <build dir> [cpu list for taskset]
set -euo pipefail
build=${1:?build dir}
cpus=${2:-}
bin="$build/bench/engine_export/bench_compositor"
work=$(mktemp -d /tmp/zvcomp.XXXXXX)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tag=(-pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709)
ff -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/a.mp4"
ff -f lavfi -i smptehdbars=s=1920x1080:r=30:d=12 -c:v libx264 -preset ultrafast -g 30 "${tag[@]}" "$work/pip.mp4"
job() { # $1 transition xml
cat <<XML
<mlt LC_NUMERIC="C">
  <profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1"
           sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
  <producer id="a"><property name="resource">$work/a.mp4</property></producer>
  <producer id="p"><property name="resource">$work/pip.mp4</property></producer>
  <playlist id="main"><entry producer="a" in="0" out="359"/></playlist>
  <playlist id="pip"><entry producer="p" in="0" out="359"/></playlist>
  <tractor id="t" in="0" out="359"><track producer="main"/><track producer="pip"/>$1</tractor>
</mlt>
XML
}
job '<transition><property name="mlt_service">composite</property><property name="a_track">0</property><property name="b_track">1</property><property name="geometry">50%/50%:50%x50%</property><property name="distort">1</property></transition>' >"$work/composite.mlt"
job '<transition><property name="mlt_service">affine</property><property name="a_track">0</property><property name="b_track">1</property><property name="rect">960 540 960 540 1</property><property name="distort">1</property></transition>' >"$work/affine.mlt"
job '<transition><property name="mlt_service">zv_composite</property><property name="a_track">0</property><property name="b_track">1</property><property name="zv.left">0.5</property><property name="zv.top">0.5</property><property name="zv.right">1</property><property name="zv.bottom">1</property><property name="zv.srcw">1920</property><property name="zv.srch">1080</property><property name="always_active">1</property></transition>' >"$work/zv.mlt"
job '' >"$work/none.mlt"
run() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
# wall time, and CPU time (user + system), which a busy machine disturbs less
for k in none composite affine zv; do
  /usr/bin/time -f "%U %S" -o "$work/cpu" true
  wall=$( { /usr/bin/time -f "%U %S" -o "$work/cpu" bash -c "$(declare -f run); cpus='$cpus' run '$bin' '$work/$k.mlt' '$work/$k.mp4'"; } )
  cpu=$(awk '{print $1 + $2}' "$work/cpu")
  printf '%-10s wall %s s  cpu %s s\n' "$k" "$wall" "$cpu"
done
