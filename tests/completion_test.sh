#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion offers every long option that --help lists, and file
# names where a FILE goes.
# usage: completion_test.sh DNSARRAY COMPLETION
set -euo pipefail
tool=$1
# shellcheck source=/dev/null
source "$2"
fail() { echo "completion: $*" >&2; exit 1; }

complete_line() {  # the words typed; the last one is being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _dnsarray
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

helped=$("$tool" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u | grep -vx -- '--')
offered=$(complete_line dnsarray --)
[ "$helped" = "$offered" ] || fail "options differ from --help: $(diff <(echo "$helped") <(echo "$offered") | tr '\n' ' ')"
[ "$(complete_line dnsarray --js)" = "--json" ] || fail "--js"
[ "$(complete_line dnsarray -l --in)" = "--in-place" ] || fail "--in"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/servers.conf" "$work/servers two.conf" "$work/other"
[ "$(complete_line dnsarray -f "$work/serv")" = "$(printf '%s\n' "$work/servers two.conf" "$work/servers.conf")" ] ||
    fail "file names after -f"
[ "$(complete_line dnsarray --output "$work/o")" = "$work/other" ] || fail "file names after --output"
[ "$(complete_line dnsarray "--file=$work/o")" = "$work/other" ] || fail "file names after --file="
[ -z "$(complete_line dnsarray --add --)" ] || fail "a value was completed as an option"
[ -z "$(complete_line dnsarray -- --)" ] || fail "TEXT after -- was completed as an option"
[ -z "$(complete_line dnsarray "$work/o")" ] || fail "TEXT was completed as a file name"
[ "$(complete_line dnsarray -F --check "$work/o")" = "$work/other" ] || fail "file operands after -F"
[ "$(complete_line dnsarray --files -- "$work/o")" = "$work/other" ] || fail "file operands after --files --"
# After --at, the paths that --paths finds in the files typed so far, each
# quoted as one word.
cat >"$work/named.conf" <<'EOF'
options { allow-query { any; }; };
zone "example.com" { allow-transfer { 192.0.2.1; }; };
acl "trusted" { 10.0.0.1; };
EOF
cp "$work/named.conf" "$work/spaced name.conf"
PATH=$(dirname "$tool"):$PATH
all=$(printf '%s\n' 'acl\ trusted' 'options\ allow-query' 'zone\ example.com\ allow-transfer')
[ "$(complete_line dnsarray -f "$work/named.conf" --at "")" = "$all" ] || fail "--at after -f"
[ "$(complete_line dnsarray -f "$work/named.conf" --at zo)" = 'zone\ example.com\ allow-transfer' ] ||
    fail "--at after -f, begun"
[ "$(complete_line dnsarray --file = "$work/named.conf" --at "'zone ex")" = "'zone example.com allow-transfer'" ] ||
    fail "--at begun with a quote after --file="
[ "$(complete_line dnsarray -f "$work/spaced\ name.conf" --at o)" = 'options\ allow-query' ] ||
    fail "--at after a file name with a space"
[ "$(complete_line dnsarray -F "$work/named.conf" --at a)" = 'acl\ trusted' ] || fail "--at after a file operand"
[ -z "$(complete_line dnsarray -f "$work/named.conf" --at = t)" ] || fail "--at=t: no path begins so"
[ "$(complete_line dnsarray -f "$work/named.conf" --at = a)" = 'acl\ trusted' ] || fail "--at=a"
[ -z "$(complete_line dnsarray --at "")" ] || fail "--at offered paths with no file typed"
[ -z "$(complete_line dnsarray -f "$work/missing" --at "")" ] || fail "--at offered paths of no file"
echo "completion: options, file names and --at paths offered"
