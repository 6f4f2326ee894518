#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a packager and a user meet them: built with
# dpkg-buildpackage from a clean copy of the tree, lintian-clean at error and
# warning level, hardened, installed with apt, used by consumers in C++ and C
# against /usr, then purged without a trace. Needs root; CI runs it.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "debian: $*" >&2; exit 1; }

mkdir "$work/src"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - | tar -xf - -C "$work/src")
(cd "$work/src" && dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
    { tail -n 40 "$work/build.log"; fail "dpkg-buildpackage failed"; }
cd "$work"

version=$(dpkg-parsechangelog -l src/debian/changelog -S Version)
[ "$version" = "$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' "$source/CMakeLists.txt")" ] ||
    fail "debian/changelog is at $version, CMakeLists.txt elsewhere"
for package in libdnsarray0 libdnsarray-dev dnsarray libdnsarray0-dbgsym dnsarray-dbgsym; do
    [ -e "${package}_${version}_$(dpkg --print-architecture).deb" ] || fail "no $package package"
done

lintian --fail-on error,warning --pedantic ./*.changes || fail "lintian"

# The compile lines carry the hardening flags, -fcf-protection included.
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection; do
    grep -E '^(/usr/bin/)?c\+\+ .*DnsArray\.cpp' build.log | grep -qF -- "$flag" || fail "the library is built without $flag"
done

debs=()
for package in libdnsarray0 libdnsarray-dev dnsarray; do
    debs+=("$work/${package}_${version}_$(dpkg --print-architecture).deb")
    dpkg-deb -c "${debs[-1]}" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' >>files
done
DEBIAN_FRONTEND=noninteractive apt-get install -y "${debs[@]}" >/dev/null

dnsarray --version | head -n 1 | grep -qx "dnsarray $version" || fail "dnsarray --version"
[ "$(dnsarray --add b '{ a; }')" = "{ a; b; }" ] || fail "the installed command"
man -w dnsarray >/dev/null || fail "no manual page"
[ -f /usr/share/bash-completion/completions/dnsarray ] || fail "no bash completion"
hardening-check --nocfprotection /usr/bin/dnsarray
hardening-check --nocfprotection --nofortify "$(dpkg -L libdnsarray0 | grep 'libdnsarray\.so\.0\.')"
cmake -S "$source/tests/consumer" -B cxx >/dev/null && cmake --build cxx >/dev/null && cxx/consumer
cmake -S "$source/tests/consumer_c" -B c >/dev/null && cmake --build c >/dev/null && c/consumer_c
# shellcheck disable=SC2046 # the flags are meant to split
c++ -o pc-cxx "$source/tests/consumer/consumer.cpp" $(pkg-config --cflags --libs dnsarray) && ./pc-cxx
# shellcheck disable=SC2046
cc -o pc-c "$source/tests/consumer_c/consumer.c" $(pkg-config --cflags --libs dnsarray) && ./pc-c

DEBIAN_FRONTEND=noninteractive apt-get purge -y libdnsarray0 libdnsarray-dev dnsarray >/dev/null
if dpkg -l libdnsarray0 libdnsarray-dev dnsarray 2>/dev/null | grep -E '^(rc|ii)'; then
    fail "packages left after purge"
fi
while read -r file; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file left after purge"
done <files
echo "debian: packages built, lintian-clean, installed, used and purged"
