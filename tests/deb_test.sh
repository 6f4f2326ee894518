#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages with CPack and checks their names, dependencies and
# contents without installing them, and the runtime package's symbols against
# the committed symbols file.
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
version=$3  # the Debian version: upstream-revision
upstream=${version%-*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
cd "$work"
failures=0
fail() { echo "deb: $*" >&2; failures=$((failures + 1)); }

expect_field() {  # package field extended-regex
    local value
    value=$(dpkg-deb -f "$1"_"$version"_*.deb "$2")
    [[ $value =~ $3 ]] || fail "$1: $2 is '$value', expected /$3/"
}
files() { dpkg-deb -c "$1"_"$version"_*.deb | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort | tr '\n' ' '; }
expect_files() {  # package extended-regex
    local list
    list=$(files "$1")
    [[ $list =~ $2 ]] || fail "$1: contents are '$list', expected /$2/"
}

expect_field libdnsarray0 Package '^libdnsarray0$'
expect_field libdnsarray0 Section '^libs$'
expect_field libdnsarray0 Depends 'libc6.*libstdc\+\+6'
expect_files libdnsarray0 "^\./usr/lib/([^ ]*/)?libdnsarray\.so\.0 \./usr/lib/([^ ]*/)?libdnsarray\.so\.${upstream//./\\.} \$"
dpkg-deb -e libdnsarray0_"$version"_*.deb control
grep -qx 'libdnsarray 0 libdnsarray0 (>= [0-9.~-]*)' control/shlibs || fail "libdnsarray0: shlibs is '$(cat control/shlibs)'"

expect_field libdnsarray-dev Package '^libdnsarray-dev$'
expect_field libdnsarray-dev Depends "^libdnsarray0 \(= $version\)$"
for wanted in 'include/DnsArray\.h' 'include/dnsarray/c\.h' 'libdnsarray\.so ' 'cmake/DnsArray/DnsArrayConfig\.cmake' \
    'cmake/DnsArray/DnsArrayConfigVersion\.cmake' 'cmake/DnsArray/DnsArrayTargets\.cmake' 'pkgconfig/dnsarray\.pc'; do
    expect_files libdnsarray-dev "$wanted"
done
[[ $(files libdnsarray-dev) =~ \.so\.0 ]] && fail "libdnsarray-dev carries the runtime's files"

expect_field dnsarray Package '^dnsarray$'
expect_field dnsarray Depends "libdnsarray0 \(= $version\)"
expect_files dnsarray '^\./usr/bin/dnsarray \./usr/share/man/man1/dnsarray\.1 $'

# -c4: any symbol lost or added against the committed file fails.
dpkg-deb -x libdnsarray0_"$version"_*.deb root
dpkg-gensymbols -q -c4 -plibdnsarray0 -v"$version" -Proot -I"$source/abi/libdnsarray0.symbols" -O"$work/symbols" ||
    fail "libdnsarray0: symbols differ from abi/libdnsarray0.symbols"

[ "$failures" -eq 0 ] && echo "deb: packages as expected"
exit "$failures"
