#!/bin/sh
# Importing 500 generated files through the local media panel, and the library panel's first
# showing, on two cores. Usage: bench/library_import/run.sh <build folder> [files] [cores] [panel|import]
set -e
build=${1:-build}
files=${2:-500}
cores=${3:-6,7}
only=${4:-}
media=$(mktemp -d)
trap 'rm -rf "$media"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 -f lavfi -i sine=frequency=440:duration=3 \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mp4"
ff -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 "$media/photo.png"
ff -f lavfi -i sine=frequency=660:duration=3 "$media/tone.wav"
here=$(cd "$(dirname "$0")/../.." && pwd)
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ZV_RESOURCES_DIR="$here/resources" \
    exec taskset -c "$cores" "${BENCH:-$build/bench/library_import/library_import_bench}" "$media" "$files" $only
