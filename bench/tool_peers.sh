#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The dnsarray command against the shell pipelines a user would write instead,
# each timed whole (wall seconds, user+system CPU, peak resident memory, by
# /usr/bin/time), on the benchmark's shapes at SIZE MiB (64 by default). Each
# pair is run ROUNDS times (3 by default), alternately, and the medians given,
# as a Markdown table. The peers drop spaces and braces and split at ';' as the
# text form does; the command drops every ASCII white space, which these texts
# hold only as spaces.
# usage: tool_peers.sh BUILD_DIR [SIZE_MIB] [ROUNDS]
set -euo pipefail
build=$1
mib=${2:-64}
rounds=${3:-3}
tool=$build/tools/dnsarray
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

split_values="tr -d ' {}' <\"\$in\" | tr ';' '\\n' | grep -v '^\$'"
declare -a modes=(
    "written form|\"$tool\" -f \"\$in\"|$split_values | awk 'BEGIN { printf \"{ \" } { printf \"%s; \", \$0 } END { print \"}\" }'"
    "--list|\"$tool\" --list -f \"\$in\"|$split_values"
    "--count|\"$tool\" --count -f \"\$in\"|$split_values | wc -l"
    "--contains|\"$tool\" --contains \"\$probe\" -f \"\$in\"|$split_values | grep -Fxq -e \"\$probe\""
    "--unique|\"$tool\" --unique --list -f \"\$in\"|$split_values | awk '!seen[\$0]++'"
    "--json|\"$tool\" --json -f \"\$in\"|$split_values | jq -R . | jq -cs ."
)

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs a command line `rounds` times; prints "wall cpu peak_mib" medians.
timed() {
    local line=$1 i
    : >"$work/times"
    for ((i = 0; i < rounds; ++i)); do
        /usr/bin/time -f '%e %U %S %M' -o "$work/one" bash -c "$line || true" >/dev/null
        awk '{ print $1, $2 + $3, $4 / 1024 }' "$work/one" >>"$work/times"
    done
    printf '%s %s %s\n' "$(cut -d' ' -f1 "$work/times" | median)" "$(cut -d' ' -f2 "$work/times" | median)" \
        "$(cut -d' ' -f3 "$work/times" | median)"
}

echo "| shape | mode | command s | peer s | command / peer | command CPU s | peer CPU s | command MiB | peer MiB |"
echo "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for shape in typical dense short long; do
    in=$work/$shape
    "$build/bench/instruction_counts" text "$shape" $((mib << 20)) >"$in"
    # A value the text does not hold, so that both sides read it all.
    probe=absent.example.net
    export in probe
    for mode in "${modes[@]}"; do
        IFS='|' read -r name command peer <<<"$mode"
        read -r cw cc cm <<<"$(timed "$command")"
        read -r pw pc pm <<<"$(timed "$peer")"
        ratio=$(awk -v a="$cw" -v b="$pw" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        printf '| %s | %s | %s | %s | %s | %.2f | %.2f | %.0f | %.0f |\n' "$shape" "$name" "$cw" "$pw" "$ratio" \
            "$cc" "$pc" "$cm" "$pm"
    done
done
