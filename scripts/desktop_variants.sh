#!/usr/bin/env bash
# Builds the player without X11 and without Wayland, each in a tree of its own with the rendered
# frames of the normal build, and checks that each runs: without a display it names what it
# tried, on one line, with status 1, and names no desktop the build lacks. The trees are removed
# afterwards, whatever the outcome.
# Usage: desktop_variants.sh NORMAL_BUILD_DIR JOBS
set -euo pipefail

normal=$(realpath "$1")
jobs=${2:-2}
source_dir=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the player of tree $1 with no display and XDG_RUNTIME_DIR=$2 (unset when empty); its line
# must contain $3 and, when $4 is given, not $4.
expect_line() {
    local build=$1 runtime=$2 expected=$3 absent=${4:-}
    local setting=(-u XDG_RUNTIME_DIR)
    [ -z "$runtime" ] || setting=("XDG_RUNTIME_DIR=$runtime")
    local status=0 out
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${setting[@]}" \
        timeout 20 "$build/src/player" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ] ||
        ! printf '%s\n' "$out" | grep -q "cannot open a display: $expected" ||
        { [ -n "$absent" ] && printf '%s\n' "$out" | grep -q "$absent"; }; then
        echo "desktop_variants: $(basename "$build"), XDG_RUNTIME_DIR=${runtime:-(unset)}:" \
            "the player said (status $status):"
        printf '%s\n' "$out"
        exit 1
    fi
    echo "desktop_variants: $(basename "$build"), XDG_RUNTIME_DIR=${runtime:-(unset)}: $out"
}

# Builds the player configured with -DPLAYER_$1=OFF in the tree $work/without-$1.
build_without() {
    local without=$1
    local build="$work/without-$without"
    echo "desktop_variants: building the player without $without"
    cmake -S "$source_dir" --preset default -B "$build" -DPLAYER_TESTS=OFF \
        "-DPLAYER_$without=OFF" -DPLAYER_NATIVE_TOOLS="$normal/native-tools.cmake" >/dev/null
    cmake --build "$build" -j "$jobs" --target player >/dev/null
}

without_x11="$work/without-X11"
build_without X11
expect_line "$without_x11" "$work" "tried Wayland" X11
# No runtime folder: libwayland would complain on a line of its own, so Wayland is not tried.
expect_line "$without_x11" "" \
    "Wayland not tried, as WAYLAND_DISPLAY is not set and XDG_RUNTIME_DIR is not set$" X11

without_wayland="$work/without-WAYLAND"
build_without WAYLAND
expect_line "$without_wayland" "$work" "tried X11" Wayland
expect_line "$without_wayland" "" "tried X11, but DISPLAY is not set$" Wayland
