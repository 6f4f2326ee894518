#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of the dnsarray command on a large input (1 GiB by
# default) in every input and output mode, with /usr/bin/time. The command
# streams, so the peak must not grow with the input: not with values, nor with
# bytes that the reading drops; one long value (half the size) costs about
# twice its bytes.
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
bytes() { head -c $((mib << 20)) /dev/zero | tr '\0' "$1"; }
bytes ' ' >"$work/spaces"
bytes '\n' >"$work/linefeeds"
{ printf '{ a'; bytes ' '; printf '; }'; } >"$work/cut"
{ printf '{ '; head -c $((mib << 19)) /dev/zero | tr '\0' 'v'; printf '; }'; } >"$work/long"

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
measure "--from-list -z, --json" --from-list -z --json -f "$work/records"
measure "text in, --unique" --unique -f "$work/text"
measure "text in, --check" --check -f "$work/text"
measure "text in, --comments --pretty" --comments --pretty -f "$work/text"
measure "spaces, written form out" -f "$work/spaces"
measure "spaces, --check" --check -f "$work/spaces"
measure "line feeds, written form out" -f "$work/linefeeds"
measure "line feeds, --check" --check -f "$work/linefeeds"
measure "line feeds, --exact --count (one value)" --exact --count -f "$work/linefeeds"
measure "{ a, spaces, ; }, --list" --list -f "$work/cut"
measure "one value of half the size, written form out" -f "$work/long"
measure "one value of half the size, --count" --count -f "$work/long"
