#!/usr/bin/env bash
# Builds the program, the tools and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build tree of their own, taking the rendered frames from the
# normal build, and runs the whole suite there. Any sanitizer report, from a test or from a
# player a test started, fails the run.
# Usage: sanitize.sh NORMAL_BUILD_DIR SANITIZER_BUILD_DIR JOBS
set -euo pipefail

normal=$(realpath "$1")
tree=$2
jobs=${3:-2}
source_dir=$(realpath "$(dirname "$0")/..")

if [ ! -f "$tree/build.ninja" ]; then
    cmake -S "$source_dir" -B "$tree" -G Ninja -DPLAYER_SANITIZE=ON \
        -DPLAYER_FRAMES_FROM="$normal/src/window_description/frames"
fi
cmake --build "$tree" -j "$jobs"

# Reports go to files, one per process, so that a player killed at the end of its test still
# leaves its report where this script looks.
reports=$(realpath "$tree")/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# The programs of the Wayland tests run as another user when the suite runs as root.
chmod 1777 "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$source_dir/tests/sanitizer/leaks.supp:print_suppressions=0"

status=0
(cd "$tree" && ctest --output-on-failure -j "$jobs") || status=$?

if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
        echo "=== sanitizer report $report"
        cat "$report"
    done
    echo "sanitize: sanitizer reports above"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "sanitize: tests failed"
    exit "$status"
fi
echo "sanitize: the whole suite passed with no sanitizer report"
