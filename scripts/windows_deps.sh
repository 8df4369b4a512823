#!/usr/bin/env bash
# Builds the libraries the Windows build links, for 64-bit Windows, into one prefix:
#   SDL2 and libjpeg-turbo from Debian's own source packages, fetched through a private apt
#   configuration (the machine's Debian sources as deb-src, with lists and cache of its own, so
#   the machine's apt state stays as it was), GoogleTest from Debian's googletest package
#   (/usr/src/googletest), and Google Benchmark from Debian's source package for the pause
#   benchmark. All static.
# Each library is built once: a stamp file per library makes a second run do nothing. Prints the
# time each step took. The folder may be moved or copied once built: its pkg-config files name
# their prefix relative to themselves.
#
# Usage: scripts/windows_deps.sh [deps folder] [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-deps/windows}" && cd "${1:-$root/build-deps/windows}" && pwd)
jobs=${2:-2}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps_label="windows deps"
deps_packages=(libsdl2 libjpeg-turbo benchmark)
# shellcheck source=debian_deps.sh
source "$root/scripts/debian_deps.sh"

# Configures, builds and installs the CMake project in $2 for Windows, in $deps/build/$1.
cross_build() {
    local name=$1 source=$2
    shift 2
    rm -rf "$deps/build/$name"
    cmake -S "$source" -B "$deps/build/$name" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >/dev/null
    cmake --build "$deps/build/$name" -j "$jobs" >/dev/null
    cmake --install "$deps/build/$name" >/dev/null
    local pc
    for pc in "$prefix"/lib/pkgconfig/*.pc; do
        sed -i "s|$prefix|\${pcfiledir}/../..|g" "$pc"
    done
}

# Video, events and timers only: the rest of SDL is left out, which also shortens its build.
build_sdl2() {
    cross_build sdl2 "$(source_of libsdl2)" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
        -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_RENDER=OFF \
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF \
        -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF -DSDL_VIRTUAL_JOYSTICK=OFF
}

build_jpeg() {
    cross_build libjpeg-turbo "$(source_of libjpeg-turbo)" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
}

build_gtest() {
    cross_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

# Its version comes from git, which a source package has not; Debian names it as here.
build_benchmark() {
    local source
    source=$(source_of benchmark)
    cross_build benchmark "$source" -DGIT_VERSION="${source##*/benchmark-}" \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBUILD_SHARED_LIBS=OFF
}

step sources fetch_sources
step sdl2 build_sdl2
step libjpeg-turbo build_jpeg
step googletest build_gtest
step benchmark build_benchmark
