#!/usr/bin/env bash
# The web build's tests: the site of a built web tree served on 127.0.0.1 and driven in Debian's
# headless Chromium by tests/web (node's test runner, npm's playwright-core), each frame on the
# canvas compared with the frames as the Linux build decodes them, which its
# web_reference_frames writes first.
#
# Usage: scripts/web_tests.sh <Linux build tree> <web build tree> [jobs]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
jobs=${3:-2}

cmake --build "$native" -j "$jobs" --target web_reference_frames
references=$web/references
mkdir -p "$references"
"$native/tests/web/web_reference_frames" "$references"

# One test at a time: each page plays against the clock of a machine the others would load.
WEB_SITE=$web/site WEB_REFERENCES=$references CHROMIUM=${CHROMIUM:-/usr/bin/chromium} \
    WEB_SCREENSHOT=$web/page.png \
    node --test --test-concurrency=1 "$root/tests/web/player.test.mjs"
