#!/usr/bin/env bash
# make run and make bench start the programs of the build tree named by BUILD_DIR, whether it is
# given relative to the source folder or as an absolute path.
# Usage: make_build_dir_test.sh SOURCE_DIR BUILD_DIR (the build tree, absolute)
set -euo pipefail
source_dir=$1
build=$2
relative=$(realpath --relative-to="$source_dir" "$build")

failed=0
for dir in "$relative" "$build"; do
    for goal in run bench; do
        # The goal's own command is the last one make would run, its lines joined.
        command=$(make -s -n -C "$source_dir" "$goal" BUILD_DIR="$dir" |
            sed -e ':a' -e '/\\$/N; s/\\\n//; ta' | tail -n 1)
        # Every path it names in the build tree is a program there, the one it starts first.
        for word in $command; do
            path=$word
            case "$path" in ./[!/]*) path=${path#./} ;; esac
            case "$path" in "$dir"/*) ;; *) continue ;; esac
            if (cd "$source_dir" && [ -f "$word" ] && [ -x "$word" ]); then
                echo "ok: make $goal BUILD_DIR=$dir names $word"
            else
                echo "FAILED: make $goal BUILD_DIR=$dir names '$word', which is no program"
                failed=1
            fi
        done
        first=${command%% *}
        case "$first" in ./[!/]*) first=${first#./} ;; esac
        case "$first" in
            "$dir"/*) ;;
            *)
                echo "FAILED: make $goal BUILD_DIR=$dir starts no program of the tree: $command"
                failed=1
                ;;
        esac
    done
done
exit "$failed"
