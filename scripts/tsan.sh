#!/usr/bin/env bash
# Builds the program and every test with ThreadSanitizer in a build tree of its own, taking the
# rendered frames from the normal build, and runs the unit and end-to-end tests there. Any
# report, from a test or from a player a test started, fails the run; so does a test that fails.
# Usage: tsan.sh NORMAL_BUILD_DIR TSAN_BUILD_DIR JOBS
set -euo pipefail

normal=$(realpath "$1")
tree=$2
jobs=${3:-2}
source_dir=$(realpath "$(dirname "$0")/..")

if [ ! -f "$tree/build.ninja" ]; then
    cmake -S "$source_dir" -B "$tree" -G Ninja -DPLAYER_TSAN=ON \
        -DPLAYER_FRAMES_FROM="$normal/src/window_description/frames"
fi
cmake --build "$tree" -j "$jobs"

# Reports go to files, one per process, so that a player killed at the end of its test still
# leaves its report where this script looks. The programs of the Wayland tests run as another
# user when the suite runs as root.
reports=$(realpath "$tree")/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
chmod 1777 "$reports"
export TSAN_OPTIONS="log_path=$reports/tsan:second_deadlock_stack=1:suppressions=$source_dir/tests/sanitizer/tsan.supp"

# Not the tests of the frame renderer and the contact sheet, build-time tools with no thread of
# their own, which render all 28 frames and take long under ThreadSanitizer; nor the one
# end-to-end test whose judgement of the scrub's direction needs looks closer together than
# the scrub's own pace, which a ThreadSanitizer player slows past that (make test and
# make sanitize run it).
status=0
(cd "$tree" && ctest --output-on-failure -j "$jobs" \
    -E '^(FrameRenderer|FrameArt|contact_sheet|e2e\.PlayerTest\.PointerOverTheWindow)') ||
    status=$?

if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
        echo "=== ThreadSanitizer report $report"
        cat "$report"
    done
    echo "tsan: ThreadSanitizer reports above"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "tsan: tests failed"
    exit "$status"
fi
echo "tsan: the unit and end-to-end tests passed with no ThreadSanitizer report"
