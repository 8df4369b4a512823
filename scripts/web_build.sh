#!/usr/bin/env bash
# Configures (once) and builds the web build tree with Debian's Emscripten, as the preset "web":
# the player for a web page and its site. Its build-time generators are those a built native
# tree exports (native-tools.cmake); its libraries those of scripts/web_deps.sh.
#
# Usage: scripts/web_build.sh <web build tree> <libraries' prefix> <native-tools.cmake> [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
web=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
native_tools=$3
jobs=${4:-2}

# shellcheck source=web_environment.sh
source "$root/scripts/web_environment.sh"

if [ ! -f "$web/build.ninja" ]; then
    # emcmake would add an emulator of its own that Node.js 20 refuses; this one is the preset's.
    (cd "$root" && emcmake cmake --preset web -B "$web" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$web_node_emulator" \
        -DPLAYER_NATIVE_TOOLS="$native_tools")
fi
cmake --build "$web" -j "$jobs"
