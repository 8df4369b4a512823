#!/usr/bin/env bash
# Builds the program and its tests with sanitizers in a build tree of their own (the presets
# sanitize and tsan), taking the rendered frames from the normal build, and runs the tests there.
# Any sanitizer report, from a test or from a player a test started, fails the run; so does a
# test that fails.
#   address: AddressSanitizer and UndefinedBehaviorSanitizer, the tools included, the whole suite.
#   thread:  ThreadSanitizer, the unit and end-to-end tests.
# Usage: sanitize.sh address|thread NORMAL_BUILD_DIR SANITIZER_BUILD_DIR JOBS
set -euo pipefail

mode=$1
normal=$(realpath "$2")
tree=$3
jobs=${4:-2}
source_dir=$(realpath "$(dirname "$0")/..")

case "$mode" in
    address)
        name=sanitize
        what="the whole suite"
        ;;
    thread)
        name=tsan
        what="the unit and end-to-end tests"
        ;;
    *)
        echo "usage: sanitize.sh address|thread NORMAL_BUILD_DIR SANITIZER_BUILD_DIR JOBS" >&2
        exit 2
        ;;
esac

if [ ! -f "$tree/build.ninja" ]; then
    # The same SDL2 as the normal tree's player.
    cmake -S "$source_dir" --preset "$name" -B "$tree" \
        -DPLAYER_NATIVE_TOOLS="$normal/native-tools.cmake" \
        -DPLAYER_SDL_PREFIX="$(sed -n 's/^PLAYER_SDL_PREFIX:PATH=//p' "$normal/CMakeCache.txt")"
fi
cmake --build "$tree" -j "$jobs"

# Reports go to files, one per process, so that a player killed at the end of its test still
# leaves its report where this script looks. Only the suite's own user writes here: the
# programs the Wayland tests run as another user, when the suite runs as root, write in folders
# of their own, whose reports the tests' harness brings here.
reports=$(realpath "$tree")/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
chmod 755 "$reports"

exclude=()
if [ "$mode" = address ]; then
    export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
    export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$source_dir/tests/sanitizer/leaks.supp:print_suppressions=0"
else
    export TSAN_OPTIONS="log_path=$reports/tsan:second_deadlock_stack=1:suppressions=$source_dir/tests/sanitizer/tsan.supp"
    # Not the tests of the frame renderer and the contact sheet, build-time tools with no thread
    # of their own, which render all 28 frames and take long under ThreadSanitizer; nor the one
    # end-to-end test whose judgement of the scrub's direction needs looks closer together than
    # the scrub's own pace, which a ThreadSanitizer player slows past that (the address mode
    # runs it).
    exclude=(-E '^(FrameRenderer|FrameArt|contact_sheet|e2e\.PlayerTest\.PointerOverTheWindow)')
fi

status=0
(cd "$tree" && ctest --output-on-failure -j "$jobs" "${exclude[@]}") || status=$?

if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
        echo "=== sanitizer report $report"
        cat "$report"
    done
    echo "$name: sanitizer reports above"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "$name: tests failed"
    exit "$status"
fi
echo "$name: $what passed with no sanitizer report"
