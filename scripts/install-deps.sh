#!/usr/bin/env bash
# Installs the Debian packages the build, the player and the tests need:
#   - SDL2, Xlib and its shared-memory extension (libxext-dev: the window's first picture goes to
#     the X server through shared memory), libjpeg-turbo, libpng;
#   - the Wayland client library, its protocol scanner and the protocols, for the window's size
#     under a Wayland compositor;
#   - clang and its runtimes for the fuzzer and the sanitizers, and llvm for the symbolizer that
#     names the lines in their reports;
#   - clang-format for the check of the sources' layout;
#   - xvfb, xdotool and x11-utils (xprop, xwininfo) for the end-to-end tests, libxtst-dev for the
#     tests that drive the player with synthetic input, openbox for the tests under a window
#     manager, libxdamage-dev for the benchmark that counts its repaints, dbus for its
#     dbus-run-session, which gives its launches a session bus, feh, the image viewer whose
#     launch to the picture the benchmark measures beside the player's, libxext-dev for the
#     shared-memory screenshots its launch detector polls with, x11-xkb-utils (setxkbmap)
#     for the keypad test on a layout whose decimal key types a comma, and x11-xserver-utils
#     (xrdb) for the tests on desktops of other densities;
#   - sway, grim and wtype for the tests under a Wayland compositor with no X server (sway
#     brings Mesa, whose EGL the player's window surface is drawn through there), and
#     nlohmann-json3-dev to read the compositor's window tree; none of them is needed to build or
#     run the player;
#   - the desktop's validators, groff for the manual page and dpkg-dev for the package;
#   - for the Windows build (make windows, make test-windows): the 64-bit MinGW-w64 compilers with
#     posix threads (the win32-thread ones have no std::thread), NASM for libjpeg-turbo's SIMD,
#     Wine to run the tests and NSIS for the installer.
# With a purpose it installs instead only what that purpose needs:
#   - web (make web): Emscripten, with its clang, lld, binaryen and the acorn it links with; the
#     machine's Node.js runs it;
#   - web-test (make test-web, make bench-web): Debian's Chromium, and npm's playwright-core,
#     which drives it, at the version tests/web/package-lock.json pins, into tests/web.
# Idempotent: does nothing when everything is present; refreshes the package
# lists only when something is missing.
set -euo pipefail

packages=(
    g++ make cmake ninja-build pkg-config
    libsdl2-dev libx11-dev libxext-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev
    libwayland-dev libwayland-bin wayland-protocols
    libgtest-dev libbenchmark-dev
    xvfb xdotool x11-utils libxtst-dev x11-xkb-utils x11-xserver-utils
    clang clang-format llvm libclang-rt-14-dev
    openbox
    sway grim wtype nlohmann-json3-dev
    desktop-file-utils appstream groff-base dpkg-dev
    libxdamage-dev dbus feh
    mingw-w64 g++-mingw-w64-x86-64-posix nasm wine wine64 nsis
)

web_packages=(
    make cmake ninja-build pkg-config
    emscripten
)

web_test_packages=(
    chromium
)

purpose=${1:-}
case "$purpose" in
    "") ;;
    web) packages=("${web_packages[@]}") ;;
    web-test) packages=("${web_test_packages[@]}") ;;
    *)
        echo "usage: $0 [web|web-test]" >&2
        exit 2
        ;;
esac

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
    if [ "$purpose" = web-test ]; then install_web_test_modules; fi
    exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
if [ "$purpose" = web-test ]; then install_web_test_modules; fi
