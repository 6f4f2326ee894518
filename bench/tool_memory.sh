#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of the dnsarray command on a large input (1 GiB by
# default) in every input and output mode, with /usr/bin/time -v. The command
# streams, so the peak must not grow with the input.
# usage: tool_memory.sh DNSARRAY [MIB]
set -euo pipefail
tool=$1
mib=${2:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One value a line: the text form over many lines, and a list of the same values.
awk -v bytes=$((mib << 20)) 'BEGIN {
    print "{" > "'"$work"'/text"
    for (i = 0; size < bytes; i++) {
        v = (i % 3 == 0) ? "192.0." int(i / 256 % 256) "." (i % 256) : (i % 3 == 1) ? "2001:db8::" (i % 65536) : "ns" i ".example.net"
        print "  " v ";" > "'"$work"'/text"
        print v > "'"$work"'/list"
        size += length(v) + 4
    }
    print "}" > "'"$work"'/text"
}'
tr '\n' '\0' <"$work/list" >"$work/records"

measure() {  # label, then the command's arguments
    local label=$1
    shift
    /usr/bin/time -f '%M %e' -o "$work/time" "$tool" "$@" >/dev/null || [ $? -eq 1 ]
    read -r kib seconds < <(tail -n 1 "$work/time")
    printf '| %s | %d | %.1f |\n' "$label" $((kib / 1024)) "$seconds"
}

echo "| mode | peak resident MiB | seconds |"
echo "| --- | ---: | ---: |"
measure "text in, written form out" -f "$work/text"
measure "text in, --exact --count" --exact --count -f "$work/text"
measure "text in, --list" --list -f "$work/text"
measure "text in, --list -z" --list -z -f "$work/text"
measure "text in, --count" --count -f "$work/text"
measure "text in, --contains" --contains absent -f "$work/text"
measure "text in, edits" --add x --remove ns2.example.net -f "$work/text"
measure "--from-list, written form out" --from-list -f "$work/list"
measure "--from-list -z, --list -z" --from-list -z --list -f "$work/records"
