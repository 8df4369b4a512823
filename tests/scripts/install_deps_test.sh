#!/usr/bin/env bash
# scripts/install-deps.sh asks apt for what each purpose needs and for nothing another purpose
# alone needs: make run must not bring Wine, MinGW-w64, clang or the test desktops. It runs here
# against stand-ins for dpkg-query, apt-get and sudo that install nothing.
# Usage: install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
# Every package is installed when INSTALLED is "all", none when it is "none".
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
[ "$INSTALLED" = all ] && printf 'install ok installed'
exit 0
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$APT_LOG"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# The browser tests' npm modules count as installed, so that npm is never run.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/node"
printf '#!/bin/sh\necho "npm $*" >>"$APT_LOG"\n' >"$work/bin/npm"
chmod +x "$work/bin"/*

failed=0
# Runs the installer for the purposes $2... with INSTALLED=$1; sets status and asked, the
# packages of its apt-get install, one a line.
install() {
    local installed=$1
    shift
    : >"$work/apt.log"
    status=0
    PATH="$work/bin:$PATH" INSTALLED=$installed APT_LOG="$work/apt.log" \
        bash "$source_dir/scripts/install-deps.sh" "$@" >/dev/null 2>&1 || status=$?
    asked=$(sed -n 's/^install -y -qq --no-install-recommends //p' "$work/apt.log" | tr ' ' '\n')
}
fail() {
    echo "FAILED: $*"
    failed=1
    row_failed=1
}

# purposes | packages asked for | packages never asked for
cases=(
    "run|g++ cmake ninja-build dpkg-dev libxrandr-dev libxkbcommon-dev libgl-dev libturbojpeg0-dev libwayland-dev|libsdl2-dev wine wine64 nsis nasm g++-mingw-w64-x86-64-posix clang llvm libclang-rt-14-dev sway xvfb libgtest-dev feh dbus"
    "test|libsdl2-dev libgtest-dev xvfb openbox sway clang-format dpkg-dev|wine nsis g++-mingw-w64-x86-64-posix clang llvm feh"
    "sanitize|libxkbcommon-dev clang llvm libclang-rt-14-dev|wine nsis sway libgtest-dev feh"
    "fuzz|clang llvm libclang-rt-14-dev|wine sway feh"
    "bench|feh dbus|wine clang"
    "package|dpkg-dev file|wine clang sway"
    "windows|libxkbcommon-dev g++-mingw-w64-x86-64-posix nasm nsis wine wine64|clang sway feh libgtest-dev"
    "web|libxkbcommon-dev emscripten dpkg-dev|chromium wine clang sway libgtest-dev"
    "web-test|chromium|emscripten wine clang sway"
)
for row in "${cases[@]}"; do
    IFS='|' read -r purposes wanted unwanted <<<"$row"
    row_failed=0
    # shellcheck disable=SC2086
    install none $purposes
    [ "$status" -eq 0 ] || fail "$purposes: exit status $status"
    for p in $wanted; do
        grep -qx -- "$p" <<<"$asked" || fail "$purposes: $p not asked for"
    done
    for p in $unwanted; do
        if grep -qx -- "$p" <<<"$asked"; then fail "$purposes: $p asked for"; fi
    done
    [ "$row_failed" -eq 1 ] || echo "ok: $purposes asks for $(wc -l <<<"$asked") packages"
done

# A package of two purposes is asked for once.
install none test windows
[ -z "$(sort <<<"$asked" | uniq -d)" ] || fail "test windows: $(sort <<<"$asked" | uniq -d) twice"

# With everything there, apt is not even asked to refresh its lists.
install all test windows sanitize bench package
[ "$status" -eq 0 ] && [ ! -s "$work/apt.log" ] || fail "all present: apt-get ran: $(cat "$work/apt.log")"

install none run nonsense
[ "$status" -eq 2 ] && [ ! -s "$work/apt.log" ] || fail "unknown purpose: status $status, apt: $(cat "$work/apt.log")"

exit "$failed"
