#!/usr/bin/env bash
# Installs the Debian packages the editor needs to build, run and test.
# A no-op when everything is already present.
set -euo pipefail

PACKAGES=(
    # toolchain (clang builds the fuzz target; make runs the README's commands; mold links quickly)
    build-essential make cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev mold
    # the comma-decimal locale run compiles de_DE.UTF-8 with localedef
    locales
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # toolkit
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    # engine
    libmlt++-dev libmlt-dev libmlt-data melt frei0r-plugins
    libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
    libavdevice-dev ffmpeg libsdl2-dev
    # speech and sound
    libespeak-ng-dev espeak-ng
    libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us pocketsphinx-testdata
    libpulse-dev pulseaudio pulseaudio-utils
    # beauty (dlib's CMake package links libjpeg.so by path, which libdlib-dev does not pull in)
    libdlib-dev libdlib-data libopenblas-dev liblapack-dev libjpeg-dev
    # files
    libzip-dev zipcmp zipmerge ziptool libplist-dev nlohmann-json3-dev
    # material server
    libcpp-httplib-dev
    # desktop
    fonts-noto-cjk xdg-user-dirs xvfb xauth
    # the real-window journey: a window manager and X input, and gdb to say where a crashed editor stopped
    openbox libx11-dev libxtst-dev gdb
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps: run this once as root (no sudo here): bash scripts/install-deps.sh" >&2
        exit 1
    fi
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
