#!/usr/bin/env bash
# Makes the media, runs engine_media_bench and prints the engine-to-tool ratios.
#   bash bench/engine_media/run.sh [build-folder]      (default: build)
# Prefix with `taskset -c 0,1` to measure on two cores.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bin="$build/bench/engine_media/engine_media_bench"
[ -x "$bin" ] || { echo "missing $bin: build the target engine_media_bench first" >&2; exit 1; }

work=$(mktemp -d /tmp/zv-engine-media-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

echo "making media in $work ..."
# 60 s of 1080p30 H.264 with 2-s key frame spacing, B-frames and AAC sound.
ff -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60" -f lavfi -i "sine=f=440:r=48000:d=60" \
   -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -colorspace bt709 -c:a aac -b:a 128k -shortest "$work/clip60.mp4"

# 100 files to probe: ten kinds, ten copies each.
mkdir -p "$work/probe" "$work/kinds"
k="$work/kinds"
ff -f lavfi -i "testsrc2=s=1920x1080:r=30:d=5" -f lavfi -i "sine=d=5" -c:v libx264 -preset ultrafast -c:a aac -shortest "$k/a.mp4"
ff -f lavfi -i "testsrc2=s=1280x720:r=25:d=3" -f lavfi -i "sine=d=3" -c:v libx264 -preset ultrafast -c:a aac -shortest "$k/b.mov"
ff -f lavfi -i "testsrc2=s=640x360:r=30:d=3" -f lavfi -i "sine=d=3" -c:v libx264 -preset ultrafast -c:a libvorbis -shortest "$k/c.mkv"
ff -f lavfi -i "testsrc2=s=320x240:r=25:d=1" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 "$k/d.webm"
ff -f lavfi -i "sine=d=4" -ac 2 "$k/e.mp3"
ff -f lavfi -i "sine=d=4" -ac 2 "$k/f.wav"
ff -f lavfi -i "sine=d=4" -ac 2 -c:a aac "$k/g.m4a"
ff -f lavfi -i "testsrc2=s=1920x1080:d=1" -frames:v 1 "$k/h.png"
ff -f lavfi -i "testsrc2=s=1920x1080:d=1" -frames:v 1 "$k/i.jpg"
ff -f lavfi -i "testsrc2=s=320x240:r=10:d=1" "$k/j.gif"
for f in "$k"/*; do
    base=$(basename "$f"); ext="${base##*.}"
    for n in 0 1 2 3 4 5 6 7 8 9; do cp "$f" "$work/probe/${base%.*}_$n.$ext"; done
done

echo "running the benchmark ..."
ZV_BENCH_CLIP="$work/clip60.mp4" ZV_BENCH_PROBE_DIR="$work/probe" ZV_BENCH_OUT="$work" \
    "$bin" --benchmark_format=json --benchmark_out="$work/result.json" --benchmark_out_format=json >/dev/null

python3 - "$work/result.json" <<'PY'
import json, sys
b = {x["name"].split("/")[0]: x for x in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(n): return b[n]["real_time"]
def cpu(n): return b[n]["cpu_ms"]
def line(what, eng, tool, goal, per=1.0):
    print("  %-22s engine %9.1f ms  tool %9.1f ms  ratio %5.2f  %s" % (what, eng / per, tool / per, tool / eng, goal))
print()
print("snapshots: 20 at 533x300 across 60 s of 1080p30, vs 20 runs of ffmpeg -ss (goal: ratio >= 5)")
line("wall time", ms("BM_SnapshotsEngine"), ms("BM_SnapshotsFfmpeg"), "")
line("CPU time", cpu("BM_SnapshotsEngine"), cpu("BM_SnapshotsFfmpeg"), "")
n = b["BM_ProbeEngine"].get("files", 100)
print("probing: %d files, per file, vs ffprobe (goal: ratio >= 5)" % n)
line("wall time per file", ms("BM_ProbeEngine"), ms("BM_ProbeFfprobe"), "", n)
line("CPU time per file", cpu("BM_ProbeEngine"), cpu("BM_ProbeFfprobe"), "", n)
print("reverse of the 60-s clip vs a plain ffmpeg re-encode, libx264 veryfast crf 18 + AAC (goal: engine/tool <= 2, peak < 500 MB)")
print("  wall time  engine %8.0f ms  ffmpeg %8.0f ms  engine/tool %.2f" % (ms("BM_ReverseEngine"), ms("BM_ReencodeFfmpeg"), ms("BM_ReverseEngine") / ms("BM_ReencodeFfmpeg")))
print("  CPU time   engine %8.0f ms  ffmpeg %8.0f ms  engine/tool %.2f" % (cpu("BM_ReverseEngine"), cpu("BM_ReencodeFfmpeg"), cpu("BM_ReverseEngine") / cpu("BM_ReencodeFfmpeg")))
print("  peak RSS   engine %8.0f MB  ffmpeg %8.0f MB" % (b["BM_ReverseEngine"]["peak_MB"], b["BM_ReencodeFfmpeg"]["peak_MB"]))
PY
