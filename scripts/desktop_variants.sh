#!/usr/bin/env bash
# Builds the player without X11 and without Wayland, each in a tree of its own with the rendered
# frames of the normal build, and checks that each runs: without a display it names what it
# tried, on one line, with status 1. The trees are removed afterwards, whatever the outcome.
# Usage: desktop_variants.sh NORMAL_BUILD_DIR JOBS
set -euo pipefail

normal=$(realpath "$1")
jobs=${2:-2}
source_dir=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {
    local without=$1 expected=$2
    local build="$work/without-$without"
    echo "desktop_variants: building the player without $without"
    cmake -S "$source_dir" --preset default -B "$build" -DPLAYER_TESTS=OFF \
        "-DPLAYER_$without=OFF" -DPLAYER_NATIVE_TOOLS="$normal/native-tools.cmake" >/dev/null
    cmake --build "$build" -j "$jobs" --target player >/dev/null
    local status=0 out
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work" \
        timeout 20 "$build/src/player" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ] ||
        ! printf '%s\n' "$out" | grep -q "cannot open a display: $expected"; then
        echo "desktop_variants: without $without the player said (status $status):"
        printf '%s\n' "$out"
        exit 1
    fi
    echo "desktop_variants: without $without: $out"
}

check X11 "tried Wayland"
check WAYLAND "tried X11"
