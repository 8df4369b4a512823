#!/usr/bin/env bash
# Configures (once) and builds the web build tree with Debian's Emscripten: the player for a web
# page and its site, taking the stream and the icon from a Linux build tree, which must have
# made them (its targets window_description_data and icons).
#
# Usage: scripts/web_build.sh <Linux build tree> <web build tree> [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
web=$(mkdir -p "$2" && cd "$2" && pwd)
jobs=${3:-2}

# shellcheck source=web_environment.sh
source "$root/scripts/web_environment.sh"

if [ ! -f "$web/build.ninja" ]; then
    emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_FIND_ROOT_PATH="$web/deps/prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$web_node_emulator" \
        -DPLAYER_NATIVE_BUILD="$native"
fi
cmake --build "$web" -j "$jobs"
