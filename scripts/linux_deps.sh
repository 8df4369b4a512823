#!/usr/bin/env bash
# Builds the SDL2 the Linux player links, from Debian's own source package (fetched through a
# private apt configuration, as for the Windows and web libraries), static, into one prefix:
# video, events, timers and threads only, linked with Xlib as Debian's is (so that a library
# preloaded before Xlib sees SDL's X calls, as the tests' focus refuser needs), its Wayland
# libraries loaded only under Wayland, and without the X extensions the player never uses
# (XInput2, Xcursor, XFixes, XScrnSaver, XShape, Xdbe). One change to SDL's source
# (sdl2_atoms_in_one_request.patch): the 36 atoms its X driver looks up at the start are asked
# for in one request instead of one round trip each. The player then loads 17 shared libraries
# at its start instead of 52, and SDL's start waits on the X server less.
# Built once: a stamp file makes a second run do nothing, until this script or the patch
# changes. Prints the time each step took.
#
# Usage: scripts/linux_deps.sh [deps folder] [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-deps/linux}" && cd "${1:-$root/build-deps/linux}" && pwd)
jobs=${2:-2}
deps_label="linux deps"
deps_packages=(libsdl2)
# shellcheck source=debian_deps.sh
source "$root/scripts/debian_deps.sh"

patch_file=$root/scripts/sdl2_atoms_in_one_request.patch

build_sdl2() {
    local build=$deps/build/sdl2 source=$deps/build/sdl2-source
    rm -rf "$build" "$source"
    mkdir -p "$deps/build"
    cp -a "$(source_of libsdl2)" "$source"
    patch --quiet -d "$source" -p1 <"$patch_file"
    cmake -S "$source" -B "$build" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
        -DSDL_POWER=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_KMSDRM=OFF \
        -DSDL_VULKAN=OFF -DSDL_LIBSAMPLERATE=OFF \
        -DSDL_X11_SHARED=OFF -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON \
        -DSDL_X11_XCURSOR=OFF -DSDL_X11_XDBE=OFF -DSDL_X11_XINPUT=OFF -DSDL_X11_XFIXES=OFF \
        -DSDL_X11_XSCRNSAVER=OFF -DSDL_X11_XSHAPE=OFF >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    cmake --install "$build" >/dev/null
}

step sources fetch_sources
# Named by what it is built from, so that a change to either builds it again.
step "sdl2-$(cat "$root/scripts/linux_deps.sh" "$patch_file" | sha256sum | cut -c1-12)" build_sdl2
