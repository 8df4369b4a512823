#!/usr/bin/env bash
# Builds the libraries the web build links, for WebAssembly with Debian's Emscripten, into one
# prefix: SDL2 and libjpeg-turbo from Debian's own source packages, fetched through a private apt
# configuration (the machine's Debian sources as deb-src, with lists and cache of its own, so the
# machine's apt state stays as it was). Both static. Emscripten's own ports would download them.
# Each library is built once: a stamp file per library makes a second run do nothing. Prints the
# time each step took.
#
# Emscripten runs from the system-library cache Debian ships, as it is: nothing is added to it.
#
# Usage: scripts/web_deps.sh [deps folder] [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-deps/web}" && cd "${1:-$root/build-deps/web}" && pwd)
jobs=${2:-2}
prefix=$deps/prefix
stamps=$deps/stamps
mkdir -p "$stamps" "$prefix"

# shellcheck source=web_environment.sh
source "$root/scripts/web_environment.sh"

# Runs "$@" and prints how long it took under the name $1 of the step.
timed() {
    local step=$1
    shift
    local start
    start=$(date +%s.%N)
    "$@"
    awk -v step="$step" -v start="$start" -v end="$(date +%s.%N)" \
        'BEGIN { printf "web deps: %s took %.1f s\n", step, end - start }'
}

# The machine's Debian sources, as source entries: the deb822 stanzas signed by Debian's archive
# key, and the one-line entries of sources.list.
debian_source_entries() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Signed-By:[^\n]*debian-archive-keyring/ && /(^|\n)Types:[^\n]*deb/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
    done
}
debian_source_lines() {
    [ -f /etc/apt/sources.list ] || return 0
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list
}

apt_dir=$deps/apt
apt_private() {
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/debian-src.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o Dir::State::extended_states="$apt_dir/extended_states" \
        -o APT::Sandbox::User="$(id -un)" "$@"
}

fetch_sources() {
    rm -rf "$apt_dir" "$deps/src"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
        "$apt_dir/sources.list.d" "$deps/src"
    debian_source_lines >"$apt_dir/debian-src.list"
    debian_source_entries >"$apt_dir/sources.list.d/debian-src.sources"
    if [ ! -s "$apt_dir/debian-src.list" ] && [ ! -s "$apt_dir/sources.list.d/debian-src.sources" ]
    then
        echo "web deps: no Debian sources found in /etc/apt" >&2
        exit 1
    fi
    apt_private update >/dev/null
    local package
    for package in libsdl2 libjpeg-turbo; do
        mkdir -p "$deps/src/$package"
        (cd "$deps/src/$package" && apt_private source "$package" >/dev/null)
    done
}

# The one unpacked source folder of Debian's source package $1.
source_of() {
    local found=("$deps/src/$1"/*/)
    [ ${#found[@]} -eq 1 ] && [ -d "${found[0]}" ] || {
        echo "web deps: expected one unpacked source folder in $deps/src/$1" >&2
        exit 1
    }
    echo "${found[0]%/}"
}

# Configures, builds and installs the CMake project in $2 for WebAssembly, in $deps/build/$1.
web_build() {
    local name=$1 source=$2
    shift 2
    rm -rf "$deps/build/$name"
    emcmake cmake -S "$source" -B "$deps/build/$name" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$web_node_emulator" "$@" >/dev/null
    cmake --build "$deps/build/$name" -j "$jobs" >/dev/null
    cmake --install "$deps/build/$name" >/dev/null
}

# Video, events and timers only, drawn on a 2D canvas: no sound, no renderer and no OpenGL, and
# without threads, so that the page needs no cross-origin isolation. Compiled from its file list
# with SDL's settings for Emscripten (cmake/web_sdl2) rather than through SDL's own configure,
# whose checks each build a program with Emscripten: minutes more on a quiet machine.
build_sdl2() {
    rm -rf "$deps/build/sdl2"
    emcmake cmake -S "$root/cmake/web_sdl2" -B "$deps/build/sdl2" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$web_node_emulator" \
        -DSDL2_SOURCE_DIR="$(source_of libsdl2)" >/dev/null
    cmake --build "$deps/build/sdl2" -j "$jobs" >/dev/null
    cmake --install "$deps/build/sdl2" >/dev/null
}

# No SIMD: the toolchain calls itself x86, and libjpeg-turbo has no WebAssembly SIMD code. Its
# own programs, which nothing here runs, are linked without Emscripten's optimiser: the libraries
# come out the same, in a quarter less time.
build_jpeg() {
    web_build libjpeg-turbo "$(source_of libjpeg-turbo)" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=OFF \
        -DCMAKE_EXE_LINKER_FLAGS=-O0
}

# Runs step $1 (function $2) unless its stamp is there; a fetch anew rebuilds every library.
step() {
    local name=$1 function=$2
    [ -f "$stamps/$name" ] && return 0
    timed "$name" "$function"
    touch "$stamps/$name"
}

if [ ! -f "$stamps/sources" ]; then
    rm -f "$stamps"/*
fi
step sources fetch_sources
step sdl2-file-list build_sdl2
step libjpeg-turbo build_jpeg
