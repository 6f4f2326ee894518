#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a packager and a user meet them: built with
# dpkg-buildpackage from a clean copy of the tree, lintian-clean at error and
# warning level, hardened, tested by their own autopkgtests, installed with
# apt, used by consumers in C++, C and Python against /usr, their manual pages
# and API reference in place, then purged without a trace. Needs root; CI runs it.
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
arch=$(dpkg --print-architecture)
for package in libdnsarray0 libdnsarray-dev dnsarray libdnsarray0-dbgsym dnsarray-dbgsym; do
    [ -e "${package}_${version}_$arch.deb" ] || fail "no $package package"
done
[ -e "libdnsarray-doc_${version}_all.deb" ] || fail "no libdnsarray-doc package"
[ -e "python3-dnsarray_${version}_all.deb" ] || fail "no python3-dnsarray package"
# The Python module's tests ran inside the build, from the module as pybuild built it.
grep -qE '^=+ [0-9]+ passed.* in [0-9.]+s =+$' build.log || fail "no pytest run in the package build"

lintian --fail-on error,warning --pedantic ./*.changes || fail "lintian"

# The compile lines carry the hardening flags, -fcf-protection included.
# Matched on a file: under pipefail, `grep -q` leaving early would fail the writer.
grep -E '^(/usr/bin/)?c\+\+ .*DnsArray\.cpp' build.log >compile-lines || fail "no compile line for the library"
for flag in -fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2 -fcf-protection; do
    grep -qF -- "$flag" compile-lines || fail "the library is built without $flag"
done

debs=()
for package in libdnsarray0 libdnsarray-dev dnsarray libdnsarray-doc python3-dnsarray; do
    deb=$work/${package}_${version}_$arch.deb
    case $package in libdnsarray-doc | python3-dnsarray) deb=$work/${package}_${version}_all.deb ;; esac
    debs+=("$deb")
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' >>files
done

# The packages' own tests (debian/tests), against these packages installed on
# this machine.
autopkgtest "${debs[@]}" "$work/src" -- null >autopkgtest.log 2>&1 ||
    { tail -n 40 autopkgtest.log; fail "autopkgtest"; }
# Each test's line stands twice: after the test and in the summary.
[ "$(grep -oE '^(build-consumers|command|python3-module) +PASS' autopkgtest.log | sort -u | wc -l)" = 3 ] ||
    fail "an autopkgtest did not pass"
DEBIAN_FRONTEND=noninteractive apt-get install -y "${debs[@]}" >/dev/null

# Matched on a whole capture: under pipefail, a reader that leaves early fails the writer.
[ "$(dnsarray --version | sed -n 1p)" = "dnsarray $version" ] || fail "dnsarray --version"
[ "$(dnsarray --add b '{ a; }')" = "{ a; b; }" ] || fail "the installed command"
man -w dnsarray >/dev/null || fail "no manual page"
man -w 3 libdnsarray >/dev/null || fail "no libdnsarray(3) manual page"
# Matched on whole captures: under pipefail, a reader that leaves early fails the writer.
[[ "$(MANWIDTH=80 man 3 libdnsarray 2>&1)" == *OWNERSHIP* ]] || fail "man 3 libdnsarray shows no ownership rules"
[ -e /usr/share/doc/libdnsarray-doc/html/classDnsArray.html ] || fail "no API reference for DnsArray"
[[ "$(dpkg -L libdnsarray-doc)" == *$'\n'/usr/share/doc-base/* ]] || fail "the API reference is not registered with doc-base"
for doc in README.md CHANGELOG.md examples/typical_use.cpp; do
    ls /usr/share/doc/libdnsarray-dev/"$doc"* >/dev/null 2>&1 || fail "libdnsarray-dev lacks $doc"
done
[ -f /usr/share/bash-completion/completions/dnsarray ] || fail "no bash completion"
hardening-check --nocfprotection /usr/bin/dnsarray
hardening-check --nocfprotection --nofortify "$(dpkg -L libdnsarray0 | grep 'libdnsarray\.so\.0\.')"
cmake -S "$source/tests/consumer" -B cxx >/dev/null && cmake --build cxx >/dev/null && cxx/consumer
cmake -S "$source/tests/consumer_c" -B c >/dev/null && cmake --build c >/dev/null && c/consumer_c
# shellcheck disable=SC2046 # the flags are meant to split
c++ -o pc-cxx "$source/tests/consumer/consumer.cpp" $(pkg-config --cflags --libs dnsarray) && ./pc-cxx
# shellcheck disable=SC2046
cc -o pc-c "$source/tests/consumer_c/consumer.c" $(pkg-config --cflags --libs dnsarray) && ./pc-c

# The module from outside the source tree, by Debian's interpreter, finding the
# library by its SONAME; its byte code goes when the package does.
(cd / && env -u DNSARRAY_LIBRARY -u PYTHONPATH /usr/bin/python3 -c '
import dnsarray
assert dnsarray.__file__.startswith("/usr/lib/python3/dist-packages/"), dnsarray.__file__
a = dnsarray.DnsArray("{ a; b; }")
a.add("c")
assert str(a) == "{ a; b; c; }" and a.remove("a") == 1 and list(a) == ["b", "c"]
assert dnsarray.library_version() == "'"$version"'"
') || fail "the installed Python module"

DEBIAN_FRONTEND=noninteractive apt-get purge -y libdnsarray0 libdnsarray-dev dnsarray libdnsarray-doc python3-dnsarray >/dev/null
if dpkg -l libdnsarray0 libdnsarray-dev dnsarray libdnsarray-doc python3-dnsarray 2>/dev/null | grep -E '^(rc|ii)'; then
    fail "packages left after purge"
fi
while read -r file; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file left after purge"
done <files
[ ! -e /usr/lib/python3/dist-packages/dnsarray ] || fail "the Python module's directory left after purge"
echo "debian: packages built, lintian-clean, installed, used and purged"
