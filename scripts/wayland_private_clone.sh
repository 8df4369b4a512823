#!/usr/bin/env bash
# Runs the Wayland end-to-end tests from a fresh clone in a folder only its owner may enter, as a
# clone in root's home folder lies. Run as root, those tests start the compositor, the player and
# the pointer as the user nobody, who cannot reach into such a build tree: they must get copies
# of what they run. Builds only what those tests need, with the rendered frames of the normal
# build; the clone is removed afterwards, whatever the outcome.
# Usage: wayland_private_clone.sh NORMAL_BUILD_DIR JOBS
set -euo pipefail

normal=$(realpath "$1")
jobs=${2:-2}
source_dir=$(realpath "$(dirname "$0")/..")

if [ "$(id -u)" -ne 0 ]; then
    # As any other user the desktop runs as that same user, who reaches its own folders.
    echo "wayland_private_clone: skipped, meaningful only as root"
    exit 0
fi

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"

# The commit checked out here, whatever branch, if any, points at it.
git clone --quiet --no-checkout "$source_dir" "$private/repo"
git -C "$private/repo" checkout --quiet --detach "$(git -C "$source_dir" rev-parse HEAD)"

build="$private/repo/build"
# The SDL2 the player links is the normal tree's, built in the checkout's own folder of root's.
sdl_prefix=$(sed -n 's/^PLAYER_SDL_PREFIX:PATH=//p' "$normal/CMakeCache.txt")
cmake -S "$private/repo" --preset default -B "$build" \
    -DPLAYER_NATIVE_TOOLS="$normal/native-tools.cmake" -DPLAYER_SDL_PREFIX="$sdl_prefix" >/dev/null
cmake --build "$build" -j "$jobs" --target e2e_wayland_tests e2e_virtual_pointer player
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" -R '^e2e\.UnderWayland')
echo "wayland_private_clone: the Wayland tests passed from a clone in a folder of root's only"
