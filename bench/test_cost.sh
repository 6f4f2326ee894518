#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's test workflow (`cmake --workflow --preset default`) timed for
# two revisions in one run: each in a fresh clone of its own, one job, pinned
# to one core, so that the figure is the CPU the workflow costs and not how
# well it spreads over cores. Prints user+system CPU seconds of each phase.
#
# usage: bench/test_cost.sh BEFORE_REV AFTER_REV [CORE]
# The two revisions run at once, on CORE and CORE+1 (default 12 and 13).
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
before=$1
after=$2
core=${3:-12}
work=$(mktemp -d)
# KEEP=1 keeps the clones and their logs (ctest's lists each test's time).
[ -n "${KEEP:-}" ] && echo "kept in $work" || trap 'rm -rf "$work"' EXIT

run() {  # REV CORE NAME
    local dir=$work/$3
    git clone -q --no-local "$repo" "$dir"
    git -C "$dir" checkout -q "$1"
    (
        cd "$dir"
        export CMAKE_BUILD_PARALLEL_LEVEL=1 CTEST_PARALLEL_LEVEL=1
        # The workflow's three steps, each timed: together they are the workflow.
        for phase in configure build test; do
            case $phase in
                configure) command=(cmake --preset default) ;;
                build) command=(cmake --build --preset default) ;;
                test) command=(ctest --preset default) ;;
            esac
            taskset -c "$2" /usr/bin/time -f "%U %S %M" -o "$dir/$phase.time" "${command[@]}" \
                >"$dir/$phase.log" 2>&1 || { tail -n 30 "$dir/$phase.log"; echo "$3: $phase failed" >&2; }
        done
    )
}

run "$before" "$core" before &
first=$!
run "$after" "$((core + 1))" after &
second=$!
wait "$first" "$second"

printf '%-8s %10s %10s %10s %10s\n' tree configure build test total
for name in before after; do
    awk -v name="$name" '
        FNR == 1 { phase = FILENAME; sub(/.*\//, "", phase); sub(/\.time$/, "", phase); cpu[phase] = $1 + $2 }
        END { printf "%-8s %10.1f %10.1f %10.1f %10.1f\n", name, cpu["configure"], cpu["build"], cpu["test"],
              cpu["configure"] + cpu["build"] + cpu["test"] }' \
        "$work/$name/configure.time" "$work/$name/build.time" "$work/$name/test.time"
    grep -h 'tests passed' "$work/$name/test.log" || true
done
