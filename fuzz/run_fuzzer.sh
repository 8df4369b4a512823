#!/usr/bin/env bash
# Runs one fuzz target for a given time and reports what it did.
# Usage: fuzz/run_fuzzer.sh FUZZER WORK_DIR SECONDS SEEDS_DIR [DICTIONARY [FIRST_INPUT]]
# The working corpus is WORK_DIR/corpus, which starts with FIRST_INPUT when given; the seeds in
# SEEDS_DIR (made by the normal build) are read but never written. Exits non-zero when the fuzzer
# stops on a crash, a sanitizer report, a timeout or a memory limit; its input is then in
# WORK_DIR/artifacts.
set -euo pipefail

if [ $# -lt 4 ] || [ $# -gt 6 ]; then
    echo "usage: $0 FUZZER WORK_DIR SECONDS SEEDS_DIR [DICTIONARY [FIRST_INPUT]]" >&2
    exit 2
fi
fuzzer=$1
work=$2
seconds=$3
seeds=$4
dictionary=${5:-}
first=${6:-}

mkdir -p "$work/corpus" "$work/artifacts"
if [ -n "$first" ]; then
    cp "$first" "$work/corpus/$(basename "$first")"
fi
log="$work/fuzz.log"
started="$work/.started"
touch "$started"

echo "fuzzing $(basename "$fuzzer") for $seconds s; log in $log"
status=0
# -malloc_limit_mb: the decoded frames lie in memory mapped at once, which the limit does not
# see, and a header of any other size than a frame's is refused before decoding; what is
# allocated is the decoder's working memory for one frame, a few MB at the most. Anything near
# 64 MB comes from a size taken on trust. Events allocate far less.
# -timeout: decoding the whole real stream takes well under a second.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$fuzzer" \
    -max_total_time="$seconds" \
    -print_final_stats=1 \
    ${dictionary:+-dict="$dictionary"} \
    -artifact_prefix="$work/artifacts/" \
    -timeout=10 \
    -malloc_limit_mb=64 \
    "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?

echo "last status line:"
grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || echo "  (none)"
echo "final stats:"
grep -E '^stat::' "$log" || echo "  (none)"

if [ "$status" -ne 0 ]; then
    echo "the fuzzer stopped with status $status; the end of its log:"
    tail -n 60 "$log"
    echo "inputs that failed:"
    find "$work/artifacts" -type f -newer "$started" -print
    exit 1
fi
echo "no crash"
