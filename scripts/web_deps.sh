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
deps_label="web deps"
deps_packages=(libsdl2 libjpeg-turbo)
# shellcheck source=debian_deps.sh
source "$root/scripts/debian_deps.sh"
# shellcheck source=web_environment.sh
source "$root/scripts/web_environment.sh"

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

step sources fetch_sources
step sdl2-file-list build_sdl2
step libjpeg-turbo build_jpeg
