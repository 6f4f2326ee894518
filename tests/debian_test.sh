#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a packager, the build daemons and a user meet them:
# all of them at once (-b) with their tests in a fresh git clone, as a local
# rebuild or debuild makes them; the architecture-independent ones (-A) and,
# with nocheck in another directory, the architecture-dependent ones (-B)
# apart from clean copies of the tree, as the build daemons build them, which
# must build no test and give identical packages (reproducible across build
# paths); lintian-clean at error and warning level, hardened, tested by their
# own autopkgtests, installed with apt, used by consumers in C++, C and Python
# against /usr, their manual pages and API reference in place, then purged
# without a trace. Needs root; CI runs it.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"  # the tests run the command as another user too
trap 'rm -rf "$work"' EXIT
fail() { echo "debian: $*" >&2; exit 1; }

# One tar reads the whole list: xargs would split a long one into several
# archives, and the reading tar stops at the end of the first.
copy() {  # the tree as committed (and not ignored), into $1
    mkdir -p "$1"
    (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$1")
}
clone() {  # a git clone into $1, with the tree's changes not yet committed
    git clone -q --no-local "$source" "$1"
    copy "$1"
}
build() {  # build DIR LOG dpkg-buildpackage-options...
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && dpkg-buildpackage -us -uc "$@" >"$log" 2>&1) ||
        { tail -n 40 "$log"; fail "dpkg-buildpackage $* failed"; }
}
# One timestamp for every build of this commit, as a rebuild of the same
# source gets: the last commit's (the changelog's entry may lie ahead of the
# clock, and files newer than it would not be clamped).
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
jobs=$(( ($(nproc) + 1) / 2 ))
clone "$work/src"
copy "$work/indep/src"
copy "$work/elsewhere/a/longer/path/src"
# The three builds at once, each with half the cores: -b runs every test.
DEB_BUILD_OPTIONS="parallel=$jobs" build "$work/src" "$work/build.log" -b &
full_build=$!
(DEB_BUILD_OPTIONS="parallel=$jobs" build "$work/indep/src" "$work/build-indep.log" -A &&
    DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
        build "$work/elsewhere/a/longer/path/src" "$work/build-nocheck.log" -B) &
other_builds=$!
wait "$full_build" || fail "the -b build failed"
wait "$other_builds" || fail "the -A or the -B build failed"
cd "$work"

version=$(dpkg-parsechangelog -l src/debian/changelog -S Version)
[ "$version" = "$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' "$source/CMakeLists.txt")" ] ||
    fail "debian/changelog is at $version, CMakeLists.txt elsewhere"
arch=$(dpkg --print-architecture)
for package in libdnsarray0 libdnsarray-files0 libdnsarray-dev dnsarray libdnsarray0-dbgsym libdnsarray-files0-dbgsym \
    dnsarray-dbgsym; do
    [ -e "${package}_${version}_$arch.deb" ] || fail "no $package package from -b"
done
for package in libdnsarray-doc python3-dnsarray; do
    [ -e "${package}_${version}_all.deb" ] || fail "no $package package from -b"
    [ -e "indep/${package}_${version}_all.deb" ] || fail "no $package package from -A"
done
# The Python module's tests ran inside both builds, from the module as pybuild built it.
grep -qE '^=+ [0-9]+ passed.* in [0-9.]+s =+$' build-indep.log || fail "no pytest run in the -A build"
grep -qE '^=+ [0-9]+ passed.* in [0-9.]+s =+$' build.log || fail "no pytest run in the -b build"
grep -qE '^100% tests passed, 0 tests failed out of [0-9]+' build.log || fail "no test run in the -b build"
# The module as a wheel: installed with its .dist-info, never through setup.py install.
! grep -E 'setup\.py (install|build)' build.log build-indep.log || fail "the module was built through setup.py"
module_files=$(dpkg-deb -c "python3-dnsarray_${version}_all.deb")
grep -q '/dnsarray-[0-9.]*\.dist-info/METADATA$' <<<"$module_files" || fail "python3-dnsarray holds no .dist-info"
! grep -q 'egg-info' <<<"$module_files" || fail "python3-dnsarray holds an .egg-info"
# nocheck: not one test compiled, nor run.
! grep -E 'tests/CMakeFiles|fuzz/CMakeFiles|dnsarray_(portable|sse2)_copy' build-nocheck.log >/dev/null ||
    fail "a nocheck build compiled tests"
! grep -E '^=+ [0-9]+ passed|tests passed' build-nocheck.log >/dev/null || fail "a nocheck build ran tests"

# Reproducible: the -A build and the -B build elsewhere give the same packages,
# byte for byte and, for a report of what differs, as diffoscope compares them.
same=0
for deb in *.deb; do
    case $deb in *_all.deb) other=indep/$deb ;; *) other=elsewhere/a/longer/path/$deb ;; esac
    [ -e "$other" ] || fail "the -A or -B build made no $deb"
    if ! cmp -s "$deb" "$other"; then
        diffoscope --exclude-directory-metadata=recursive "$deb" "$other" | head -n 60 || true
        fail "$deb differs between two builds of the same source in different directories"
    fi
    same=$((same + 1))
done
echo "debian: $same packages identical from two build paths"

lintian --fail-on error,warning --pedantic ./*.changes || fail "lintian"

# The compile lines carry the hardening flags, -fcf-protection included.
# Matched on a file: under pipefail, `grep -q` leaving early would fail the writer.
grep -E '^(/usr/bin/)?c\+\+ .*DnsArray\.cpp' build.log >compile-lines || fail "no compile line for the library"
for flag in -fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2 -fcf-protection; do
    grep -qF -- "$flag" compile-lines || fail "the library is built without $flag"
done

debs=()
for package in libdnsarray0 libdnsarray-files0 libdnsarray-dev dnsarray libdnsarray-doc python3-dnsarray; do
    deb=$work/${package}_${version}_$arch.deb
    case $package in libdnsarray-doc | python3-dnsarray) deb=$work/${package}_${version}_all.deb ;; esac
    debs+=("$deb")
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' >>files
done

# The packages' own tests (debian/tests), against these packages installed on
# this machine.
autopkgtest "${debs[@]}" "$work/src" -- null >autopkgtest.log 2>&1 ||
    { tail -n 40 autopkgtest.log; fail "autopkgtest"; }
# Each test of debian/tests/control passed (autopkgtest fails on any that fails).
for test in $(sed -n 's/^Tests: *//p' src/debian/tests/control); do
    grep -E "^$test +PASS" autopkgtest.log || fail "autopkgtest: $test did not pass"
done
DEBIAN_FRONTEND=noninteractive apt-get install -y "${debs[@]}" >/dev/null

# Matched on a whole capture: under pipefail, a reader that leaves early fails the writer.
[ "$(dnsarray --version | sed -n 1p)" = "dnsarray (libdnsarray) $version" ] || fail "dnsarray --version"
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
import os, tempfile
with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "f.acl")
    open(path, "w").write("{ a; }\n")
    assert dnsarray.edit_file(path, add=["b"]) and open(path).read() == "{ a; b; }\n"
') || fail "the installed Python module"

DEBIAN_FRONTEND=noninteractive apt-get purge -y libdnsarray0 libdnsarray-files0 libdnsarray-dev dnsarray libdnsarray-doc \
    python3-dnsarray >/dev/null
if dpkg -l libdnsarray0 libdnsarray-files0 libdnsarray-dev dnsarray libdnsarray-doc python3-dnsarray 2>/dev/null | grep -E '^(rc|ii)'; then
    fail "packages left after purge"
fi
while read -r file; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file left after purge"
done <files
[ ! -e /usr/lib/python3/dist-packages/dnsarray ] || fail "the Python module's directory left after purge"
echo "debian: packages built, lintian-clean, installed, used and purged"
