#!/usr/bin/env bash
# Makes PREFIX an empty folder, marked as a Wine prefix of the tests, for a fresh Wine prefix.
# What is there already goes only when the tests made it (it holds the mark), when it is an
# empty folder, or when it is BUILD_DIR/wineprefix, the place a Windows build tree keeps its
# tests' prefix unless told otherwise, which nothing else writes. Anything else, such as a Wine
# prefix of the user's own that the build was configured with, is refused, and neither it nor
# its Wine server is touched.
# Usage: scripts/clear_wine_prefix.sh PREFIX [BUILD_DIR]
set -euo pipefail

# The end-to-end tests mark their prefixes with the same file (tests/e2e/support/wine/).
mark=.wine-test-prefix
prefix=$1
own=${2:+$2/wineprefix}

made_by_tests() {
    [ -f "$prefix/$mark" ] || { [ -n "$own" ] && [ -d "$prefix" ] && [ "$prefix" -ef "$own" ]; }
}

if [ -L "$prefix" ]; then
    refuse=yes
elif made_by_tests; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
elif [ -e "$prefix" ] && ! rmdir "$prefix" 2>/dev/null; then
    refuse=yes
fi
if [ -n "${refuse:-}" ]; then
    echo "wine prefix: $prefix was not made by the tests (it has no $mark);" \
        "refusing to remove it: name another prefix, or remove it yourself" >&2
    exit 1
fi
mkdir -p "$prefix"
echo "A Wine prefix of the tests, which they remove when they make a new one." >"$prefix/$mark"
