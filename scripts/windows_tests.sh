#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: makes a fresh Wine prefix where the build was
# configured to keep it, in the build folder unless told otherwise (the tree's unit tests run in
# it), keeps one Wine server up for the whole run, and runs ctest. The end-to-end run among them
# (e2e.wine) makes Wine prefixes of its own.
# Usage: scripts/windows_tests.sh WINDOWS_BUILD_DIR [JOBS]
set -euo pipefail

build=$(cd "$1" && pwd)
jobs=${2:-2}
prefix=$(sed -n 's/^PLAYER_WINE_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ -n "$prefix" ] || { echo "windows tests: $build was not configured for Windows" >&2; exit 1; }

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would otherwise offer to fetch them. No
# menu builder, which would write the prefix's menu entries into the home folder's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Made anew only where the tests made it before: the build may have been given a prefix of the
# user's own.
bash "$(dirname "$0")/clear_wine_prefix.sh" "$prefix" "$build"
stop_server() { wineserver -k 2>/dev/null || true; }
# One server for the prefix's making and every test, so that no test waits for a server to
# start or stop.
trap stop_server EXIT
wineserver -p
start=$(date +%s.%N)
wineboot -i >/dev/null 2>&1
awk -v start="$start" -v end="$(date +%s.%N)" \
    'BEGIN { printf "windows tests: a fresh Wine prefix took %.1f s\n", end - start }'
cd "$build"
ctest --output-on-failure -j "$jobs"
