#!/usr/bin/env bash
# Installs the Debian packages for what the caller is about to do, and nothing more: building and
# running the player always, and with it each purpose named.
#   run        build the player and start it (make run, make install)
#   test       build and run the tests and the benchmarks' own tests (make test, make unit)
#   package    make the Debian package (make package)
#   sanitize   the sanitizers' builds and the fuzz targets (make sanitize, make tsan, make fuzz)
#   fuzz       the same as sanitize
#   bench      what the start-up benchmark measures the player beside (make bench)
#   windows    cross-build, package and test the Windows build (make windows, make test-windows)
#   web        build the player for a web page with Emscripten (make web)
#   web-test   drive it in Debian's headless Chromium (make test-web, make bench-web), with npm's
#              playwright-core at the version tests/web/package-lock.json pins, into tests/web
# Idempotent and non-interactive: does nothing when everything is present, refreshes the package
# lists only when something is missing, and uses sudo when not run as root.
# Usage: scripts/install-deps.sh [PURPOSE...]
set -euo pipefail

# Each package with the reason it is here.
run=(
    g++                  # the compiler
    make                 # the Makefile's goals
    cmake                # the build, its presets and its tests' runner
    ninja-build          # the generator the presets name
    pkg-config           # finds TurboJPEG, libjpeg and the Wayland libraries
    dpkg-dev             # apt-get source unpacks SDL2's source, which the player links built
    libxrandr-dev        # SDL2's X driver: the monitors, to place the window on one
    libxkbcommon-dev     # SDL2's Wayland driver: the keyboard's keymap
    libdecor-0-dev       # SDL2's Wayland driver: window decorations where the compositor has none
    libgl-dev            # SDL2's renderer under X: GLX (SDL brings its own EGL and GLES headers)
    libx11-dev           # the X desktop: the screen's depth and visual, Xft.dpi, a lost display
    libxext-dev          # the window's first picture handed to the X server through shared memory
    libturbojpeg0-dev    # decoding the frames at start
    libjpeg62-turbo-dev  # encoding the rendered frames at build time
    libpng-dev           # the icon's PNG files, made at build time
    libwayland-dev       # the Wayland desktop: the window's one size, the compositor's scale
    libwayland-bin       # wayland-scanner, which writes the xdg-shell client header
    wayland-protocols    # the xdg-shell protocol it is written from
)
test=(
    libgtest-dev         # the unit and end-to-end tests
    libsdl2-dev          # Debian's SDL2, which the start-up benchmark's bare SDL program links
    libbenchmark-dev     # the pause benchmark, built with the tests
    clang-format         # the check of the sources' layout
    xvfb                 # the private X servers of the end-to-end tests
    xdotool              # finding, focusing and driving the player's window
    x11-utils            # xprop and xwininfo, the window's properties and geometry
    libxtst-dev          # synthetic keys and pointer through XTest
    x11-xkb-utils        # setxkbmap: the keypad on a layout whose decimal key types a comma
    x11-xserver-utils    # xrdb: desktops of other densities
    openbox              # the tests under a window manager
    libxdamage-dev       # the start-up benchmark, built with the tests, counts repaints
    sway                 # a headless Wayland compositor with no X server; brings Mesa's EGL
    grim                 # screenshots under Wayland
    wtype                # keys under Wayland
    nlohmann-json3-dev   # reading the compositor's window tree
    desktop-file-utils   # desktop-file-validate, the desktop entry's check
    appstream            # appstreamcli, the metadata's check
    groff-base           # the manual page, typeset with every warning on
    dpkg-dev             # dpkg-shlibdeps, for the package the tests make and unpack
    file                 # what CPack asks which installed files are programs
)
package=(
    dpkg-dev             # dpkg-shlibdeps: the package's dependencies, read off the program
    file                 # what CPack asks which installed files are programs
)
sanitize=(
    clang                # the fuzz targets' compiler (libFuzzer)
    libclang-rt-14-dev   # the runtimes of libFuzzer and the sanitizers under clang
    llvm                 # llvm-symbolizer, which names the lines in the sanitizers' reports
)
bench=(
    feh                  # the image viewer whose launch is measured beside the player's
    dbus                 # dbus-run-session, for the launches with a session bus
)
windows=(
    # 64-bit Windows' compiler with posix threads (the win32-thread one has no std::thread),
    # which brings its binutils (windres, objdump) and Windows' headers and libraries; not the
    # whole of mingw-w64, whose 32-bit and win32-thread compilers nothing here uses
    g++-mingw-w64-x86-64-posix
    nasm                 # libjpeg-turbo's SIMD code for Windows
    dpkg-dev             # apt-get source unpacks SDL2's and libjpeg-turbo's sources
    nsis                 # makensis, the installer
    wine                 # the Windows build's tests, the program and its installer
    wine64               # 64-bit Windows programs under Wine
)
web=(
    emscripten           # the compiler for WebAssembly, with its clang, lld, binaryen and acorn
    dpkg-dev             # apt-get source unpacks SDL2's and libjpeg-turbo's sources
)
web_test=(
    chromium             # the browser the page is played in, headless
)
# npm installs playwright-core, which drives it; a Node.js that brings its own npm needs no other.
if ! command -v npm >/dev/null; then
    web_test+=(npm)
fi

packages=("${run[@]}")
for purpose in "$@"; do
    case "$purpose" in
        run) ;;
        test) packages+=("${test[@]}") ;;
        package) packages+=("${package[@]}") ;;
        sanitize | fuzz) packages+=("${sanitize[@]}") ;;
        bench) packages+=("${bench[@]}") ;;
        windows) packages+=("${windows[@]}") ;;
        web) packages+=("${web[@]}") ;;
        web-test) packages+=("${web_test[@]}") ;;
        *)
            echo "install-deps: unknown purpose '$purpose'" \
                "(run, test, package, sanitize, fuzz, bench, windows, web, web-test)" >&2
            exit 2
            ;;
    esac
done

# npm's packages for the browser tests, as the lock file pins them, without running any of their
# scripts; again only when one installed is missing or of another version.
install_web_test_modules() {
    local folder
    folder="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
    if ! node -e '
        const folder = process.argv[1];
        const lock = require(folder + "/package-lock.json");
        for (const [path, entry] of Object.entries(lock.packages)) {
            if (path === "") continue;
            let installed;
            try { installed = require(folder + "/" + path + "/package.json"); }
            catch { process.exit(1); }
            if (installed.version !== entry.version) process.exit(1);
        }' "$folder"
    then
        (cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    fi
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    if [[ " $* " == *" web-test "* ]]; then install_web_test_modules; fi
    exit 0
fi

# A package two purposes share is asked for once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
if [[ " $* " == *" web-test "* ]]; then install_web_test_modules; fi
