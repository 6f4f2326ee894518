#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The in-place edit, against `sed -i` making the same change, and on the
# layouts that once made it quadratic. Median seconds of RUNS runs (5 by
# default) and the peak resident memory, with /usr/bin/time; the files are
# copied afresh before each run, and the results compared byte for byte.
# usage: edit_in_place.sh DNSARRAY [MIB] [RUNS]
set -euo pipefail
tool=$1
mib=${2:-64}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A resolver's file of many zones, then the acl to edit at its end.
awk -v bytes=$((mib << 20)) 'BEGIN {
    print "// a resolver with many zones\noptions {\n\tallow-query { trusted; localhost; };\n};"
    for (i = 0; size < bytes; i++) {
        s = sprintf("zone \"z%d.example\" {\n\ttype secondary;\n\tprimaries { 192.0.2.%d; };\n" \
                    "\tallow-transfer { key \"xfr-key\"; 192.0.2.%d; };\n};", i, i % 250, i * 7 % 250)
        print s
        size += length(s) + 1
    }
    print "acl \"trusted\" { 192.0.2.0/24; localhost; };"
}' >"$work/statements"
# One value a line, a comment on each: a bare list as -i has always edited.
awk -v bytes=$((mib << 20)) 'BEGIN {
    print "{"
    for (i = 0; size < bytes; i++) { s = sprintf("    192.0.%d.%d; # host %d", i / 256 % 256, i % 256, i); print s; size += length(s) + 1 }
    print "};"
}' >"$work/list"
# The same list as the list of a statement of a file, for -i --at.
{ printf 'options {\n\tdirectory "/var/cache/bind";\n};\nacl big '; cat "$work/list"; } >"$work/biglist"
# The faults of the engine before the library's: 640k removals on one line,
# and 320k '}' in a comment after the last value.
awk 'BEGIN { printf "{"; for (i = 0; i < 640000; i++) printf " x;"; print " y; }" }' >"$work/line"
awk 'BEGIN { printf "{ a; /*"; for (i = 0; i < 320000; i++) printf "}"; print " */ }" }' >"$work/braces"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# label, the file, then the command and its arguments (FILE stands for the copy)
measure() {
    local label=$1 file=$2
    shift 2
    local seconds=() kib=0 k s args=()
    for ((run = 0; run < runs; ++run)); do
        cp "$work/$file" "$work/copy"
        args=("${@/#FILE/$work/copy}")
        /usr/bin/time -f '%M %e' -o "$work/time" "${args[@]}" >/dev/null
        read -r k s < <(tail -n 1 "$work/time")
        seconds+=("$s")
        ((k > kib)) && kib=$k
    done
    cp "$work/copy" "$work/$label.out"
    printf '| %s | %s | %d | %.2f |\n' "$label" "$(printf '%s\n' "${seconds[@]}" | median)" \
        $((kib / 1024)) "$(echo "$kib $(stat -c %s "$work/$file")" | awk '{ print $1 * 1024 / $2 }')"
}

echo "| edit | median seconds | peak resident MiB | peak / file |"
echo "| --- | ---: | ---: | ---: |"
# A command from before --at (to compare the bare-list rows) skips these.
if "$tool" --help | grep -q -- --at; then
    measure "-i --at: one acl value replaced" statements \
        "$tool" -i --at "acl trusted" -f FILE -r 192.0.2.0/24 -a 198.51.100.0/24
    measure "-i --at: every zone's allow-transfer, one run" statements \
        "$tool" -i --at "zone ** allow-transfer" -f FILE -r 192.0.2.5 -a 198.51.100.9
    measure "-i --at: every zone's allow-transfer, one added" statements \
        "$tool" -i --at "zone * allow-transfer" -f FILE -a 198.51.100.9
    measure "-i --comments --at: one value of a long list replaced" biglist \
        "$tool" -i --comments --at "acl big" -f FILE -r 192.0.0.5 -a 10.0.0.1
    # A command from before --create took a pattern skips this.
    printf 'zone "a" { };\n' >"$work/probe"
    if "$tool" -i --create --at "zone * also-notify" -a 192.0.2.1 -f "$work/probe" 2>/dev/null; then
        measure "-i --create --at: every zone given also-notify" statements \
            "$tool" -i --create --at "zone * also-notify" -f FILE -a 198.51.100.9
    fi
    measure "sed -i: the same line" statements \
        sed -i 's|^acl "trusted" { 192.0.2.0/24; localhost; };$|acl "trusted" { localhost; 198.51.100.0/24; };|' FILE
    cmp -s "$work/-i --at: one acl value replaced.out" "$work/sed -i: the same line.out" ||
        { echo "the two edits differ" >&2; exit 1; }
fi
measure "-i --comments: one value of a bare list replaced" list \
    "$tool" -i --comments -f FILE -r 192.0.0.5 -a 10.0.0.1
measure "-i --comments --unique: every value of a bare list kept once" list \
    "$tool" -i --comments --unique -f FILE
measure "-i: 640k removals on one line" line "$tool" -i -f FILE -r x
measure "-i --comments: an add past 320k '}' in a comment" braces "$tool" -i --comments -f FILE -a b
