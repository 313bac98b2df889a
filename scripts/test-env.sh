#!/usr/bin/env bash
# Runs a command in the test environment: headless Qt, dummy SDL audio, a private
# home and XDG tree (tests never touch the user's files) and a private PulseAudio
# daemon with a null sink. Used by `make test`, `make test-asan` and CI alike.
set -uo pipefail

root=$(mktemp -d /tmp/zvtest-env.XXXXXX)
mkdir -p "$root"/{home,config,cache,data,runtime,videos,documents}
chmod 700 "$root/runtime"

export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache"
export XDG_DATA_HOME="$root/data"
export XDG_RUNTIME_DIR="$root/runtime"
export XDG_VIDEOS_DIR="$root/videos"
export XDG_DOCUMENTS_DIR="$root/documents"
export ZV_TEST_ROOT="$root" # each suite makes its own home and settings under it
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
# The timeline checks its records, cells and engine objects after every operation and stops at the
# first disagreement, naming the operation.
export ZV_TIMELINE_CHECK="${ZV_TIMELINE_CHECK:-1}"
export LANGUAGE=en
export ZV_SCREENSHOT_DIR="${ZV_SCREENSHOT_DIR:-$root/screenshots}"
unset DISPLAY WAYLAND_DISPLAY

if [ "${ZV_SANITIZER_RUN:-0}" = 1 ]; then
    # Leak checking is on (ZV_DETECT_LEAKS=0 turns it off; scripts/lsan.supp names the library
    # functions whose allocations their libraries lose themselves). It needs whole allocation stacks:
    # the fast unwinder stops inside MLT and FFmpeg, which have no frame pointers, so those functions
    # would not be seen. The engine keeps MLT's modules mapped to the end, so their functions keep
    # their names when the leaks are read.
    leaks="${ZV_DETECT_LEAKS:-1}"
    unwind=""
    [ "$leaks" = 1 ] && unwind=":fast_unwind_on_malloc=0"
    # Strict string checks read a whole string wherever a length is given with it; the X keyboard
    # library's strndup on an exact-length buffer trips them at every window start, so the
    # windowed run turns them off (ZV_STRICT_STRINGS=0).
    strict="${ZV_STRICT_STRINGS:-1}"
    export ASAN_OPTIONS="detect_leaks=${leaks}${unwind}:abort_on_error=1:strict_string_checks=${strict}"
    export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

if [ "${ZV_COMMA_LOCALE:-0}" = 1 ]; then
    # A comma-decimal locale, compiled into the private tree (no root needed), kept by the test main.
    mkdir -p "$root/locale"
    localedef -i de_DE -f UTF-8 "$root/locale/de_DE.UTF-8" >/dev/null 2>&1 || true
    if [ ! -d "$root/locale/de_DE.UTF-8" ]; then
        echo "test-env: could not build the de_DE.UTF-8 locale (is the 'locales' package installed?)" >&2
        rm -rf "$root"
        exit 1
    fi
    export LOCPATH="$root/locale" LC_ALL=de_DE.UTF-8 ZV_KEEP_LOCALE=1
fi

pulse_pid=""
if command -v pulseaudio >/dev/null 2>&1; then
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        -L module-native-protocol-unix -L "module-null-sink sink_name=test_sink" -L module-always-sink \
        >"$root/pulse.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 1 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

cleanup() {
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT

"$@"
