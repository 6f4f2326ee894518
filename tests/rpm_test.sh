#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The RPM packages as a packager and a user of an RPM-based distribution meet
# them: rpmbuild builds rpm/libdnsarray.spec from a tarball of the tree (its
# %check runs the tests), each package holds exactly the files it should, and
# installed with rpm into a scratch root they work: the command runs, a C++
# consumer builds through the CMake package (both spellings) and pkg-config,
# and the Python module imports and works.
# On Debian, rpm/macros.ci stands in for the distributions' build macros.
# usage: rpm_test.sh SOURCE
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"  # the tests run the command as another user too
trap 'rm -rf "$work"' EXIT
fail() { echo "rpm: $*" >&2; exit 1; }

version=$(sed -n 's/^Version: *//p' "$source/rpm/libdnsarray.spec")
[ "$version" = "$(sed -n 's/^    VERSION \([0-9.]*\)$/\1/p' "$source/CMakeLists.txt")" ] ||
    fail "the RPM package is at $version, CMakeLists.txt elsewhere"
# The tarball as released: Source0 names it by its URL.
source0=$(rpmspec --load "$source/rpm/macros.ci" -P "$source/rpm/libdnsarray.spec" | sed -n 's/^Source0: *//p')
[[ "$source0" == https://*/libdnsarray-$version.tar.gz ]] || fail "Source0 is no URL of the release: $source0"
tarball=$(basename "$source0")
mkdir -p "$work/top/SOURCES" "$work/nocheck/SOURCES"
# Prefixed names, symbolic links keeping their targets (python/LICENSE).
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --transform "flags=r;s,^,libdnsarray-$version/," -czf "$work/top/SOURCES/$tarball")
cp "$work/top/SOURCES/$tarball" "$work/nocheck/SOURCES/"
# Two builds at once, each with half the cores: with %check, and with --nocheck,
# which must compile no test.
jobs=$(( ($(nproc) + 1) / 2 ))
rpmbuild_in() {  # rpmbuild_in TOPDIR LOG rpmbuild-options...
    local top=$1 log=$2
    shift 2
    rpmbuild --load "$source/rpm/macros.ci" --define "_topdir $top" --define "_smp_mflags -j$jobs" \
        --nodeps "$@" "$source/rpm/libdnsarray.spec" >"$log" 2>&1 || { tail -n 150 "$log"; fail "rpmbuild $* failed"; }
}
rpmbuild_in "$work/top" "$work/build.log" -ba &
full_build=$!
rpmbuild_in "$work/nocheck" "$work/build-nocheck.log" -bb --nocheck &
nocheck_build=$!
wait "$full_build" || fail "the build with %check failed"
wait "$nocheck_build" || fail "the build with --nocheck failed"
grep -qE '^100% tests passed, 0 tests failed out of [0-9]+' "$work/build.log" || fail "%check ran no test"
grep -qE '^=+ [0-9]+ passed.* in [0-9.]+s =+$' "$work/build.log" || fail "%check ran no Python test"
! grep -E 'tests/CMakeFiles|fuzz/CMakeFiles|dnsarray_(portable|sse2)_copy|gtest' "$work/build-nocheck.log" >/dev/null ||
    fail "rpmbuild --nocheck compiled tests"
! grep -E 'setup\.py (install|build)' "$work/build.log" || fail "the module was built through setup.py"

arch=$(rpm --eval '%{_arch}')
release=$(rpm --eval '1%{?dist}')
rpms=("$work"/top/RPMS/"$arch"/{libdnsarray,libdnsarray-devel,dnsarray}-"$version-$release.$arch.rpm"
    "$work/top/RPMS/noarch/python3-dnsarray-$version-$release.noarch.rpm")
for rpm in "${rpms[@]}"; do [ -e "$rpm" ] || fail "no $(basename "$rpm")"; done
[ -e "$work/top/SRPMS/libdnsarray-$version-$release.src.rpm" ] || fail "no source RPM"

# rpmlint on the spec and every package: no error but those its file lets
# through, each with why (warnings are reported).
rpmlint -r "$source/rpm/libdnsarray.rpmlintrc" "$source/rpm/libdnsarray.spec" "${rpms[@]}" "$work/top/SRPMS/libdnsarray-$version-$release.src.rpm" \
    >"$work/rpmlint.log" 2>&1 || { cat "$work/rpmlint.log"; fail "rpmlint"; }
grep -E '^ *[0-9]+ packages and [0-9]+ specfiles checked' "$work/rpmlint.log" || true

# Each package's files, directories aside; the Python version varies.
python=$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
site=/usr/lib/python$python/site-packages
# Manual pages as named, compressed or not (as the distribution's rpm does);
# the build-id links that rpm adds to each package with a binary aside.
listed() {
    rpm -qlp "$1" | grep -v '^/usr/lib/\.build-id/' | while read -r file; do
        [ -d "$work/root$file" ] || echo "$file"
    done | sed 's,^\(/usr/share/man/.*\)\.gz$,\1,' | sort
}
expect() {  # expect RPM FILE...
    local rpm=$1
    shift
    diff <(printf '%s\n' "$@" | sort) <(listed "$rpm") || fail "$(basename "$rpm") holds other files than these"
}
mkdir "$work/root"
rpm --root "$work/root" --initdb
rpm --root "$work/root" -i --nodeps --noscripts "${rpms[@]}" || fail "the packages do not install"
doc=/usr/share/doc/libdnsarray
expect "${rpms[0]}" /usr/lib64/libdnsarray.so.0 "/usr/lib64/libdnsarray.so.$version" \
    /usr/share/licenses/libdnsarray/LICENSE $doc/README.md $doc/CHANGELOG.md
expect "${rpms[1]}" /usr/include/DnsArray.h /usr/include/dnsarray/{reading,statements,edits,views,c,files}.h /usr/lib64/libdnsarray.so \
    /usr/lib64/cmake/DnsArray/{DnsArrayConfig,DnsArrayConfigVersion,DnsArrayTargets,DnsArrayTargets-noconfig}.cmake \
    /usr/lib64/cmake/DnsArray/{dnsarray-config,dnsarray-config-version}.cmake \
    /usr/lib64/pkgconfig/dnsarray.pc /usr/share/man/man3/libdnsarray.3
expect "${rpms[2]}" /usr/bin/dnsarray /usr/share/man/man1/dnsarray.1 /usr/share/bash-completion/completions/dnsarray \
    /usr/lib64/libdnsarray-files.so.0 "/usr/lib64/libdnsarray-files.so.$version"
# The module's sources, its type marker and byte code, and its .dist-info (a
# wheel installed), in the site directory.
module=$(listed "${rpms[3]}")
stray=$(grep -vE "^$site/(dnsarray/([a-z_]+\.py|py\.typed|__pycache__/[a-z_]+\.cpython-[0-9]+(\.opt-1)?\.pyc)|dnsarray-$version\.dist-info/[A-Za-z_.-]+)\$" <<<"$module" || true)
[ -z "$stray" ] || fail "python3-dnsarray holds other files: $stray"
grep -qx "$site/dnsarray-$version.dist-info/METADATA" <<<"$module" || fail "python3-dnsarray lacks its .dist-info"
for part in __init__ _capi _rules _array _files; do
    grep -qx "$site/dnsarray/$part.py" <<<"$module" || fail "python3-dnsarray lacks dnsarray/$part.py"
done
[ "$(readlink "$work/root/usr/lib64/libdnsarray.so")" = libdnsarray.so.0 ] || fail "libdnsarray.so links elsewhere"
dynamic=$(readelf -d "$work/root/usr/bin/dnsarray")
! grep -q RUNPATH <<<"$dynamic" || fail "the command carries a RUNPATH"

# Used from the scratch root, as installed.
export LD_LIBRARY_PATH=$work/root/usr/lib64
[ "$("$work/root/usr/bin/dnsarray" --add b '{ a; }')" = "{ a; b; }" ] || fail "the installed command"
for spelling in DnsArray dnsarray; do
    # Debian's CMake searches no lib64 tree by itself: the package's directory is named.
    cmake -S "$source/tests/consumer" -B "$work/consumer-$spelling" \
        -DCMAKE_PREFIX_PATH="$work/root/usr;$work/root/usr/lib64/cmake" \
        -DDNSARRAY_SPELLING=$spelling -DDNSARRAY_WANTED="${version%.*}" >/dev/null
    cmake --build "$work/consumer-$spelling" >/dev/null
    "$work/consumer-$spelling/consumer"
done
# shellcheck disable=SC2046 # the flags are meant to split
c++ -o "$work/pc-consumer" "$source/tests/consumer/consumer.cpp" $(PKG_CONFIG_SYSROOT_DIR="$work/root" \
    PKG_CONFIG_LIBDIR="$work/root/usr/lib64/pkgconfig" pkg-config --cflags --libs dnsarray)
"$work/pc-consumer"
(cd / && env PYTHONPATH="$work/root$site" /usr/bin/python3 -c '
import dnsarray
a = dnsarray.DnsArray("{ a; b; }")
a.add("c")
assert str(a) == "{ a; b; c; }" and list(a) == ["a", "b", "c"], a
assert dnsarray.library_version() == "'"$version"'"
') || fail "the installed Python module"
echo "rpm: ${#rpms[@]} packages built, their files as listed, installed and used"
