#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a prefix, then moves the tree elsewhere, and from the
# new place runs the command and builds consumers in C++ and in C, through the
# CMake package and through pkg-config; and a consumer of the 0.1.0 header,
# which must run against this library unchanged. Works for shared and static
# builds alike. A build for /usr is staged with DESTDIR, and its pkg-config
# file must give plain system paths, which pkg-config leaves out.
# The consumers are built with the build's compilers and flags, taken from
# CXXFLAGS, CFLAGS and LDFLAGS in the environment, as a consumer's build would.
set -euo pipefail
build=$1
source=$2
cxx=$3
cc=$4
runpath=${5:-relative}  # "system": a build for the system's library directory sets no RUNPATH
install_prefix=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -ra cxxflags <<<"${CXXFLAGS:-}"
read -ra cflags <<<"${CFLAGS:-}"
read -ra ldflags <<<"${LDFLAGS:-}"

system_pc=false
if [ "$install_prefix" = /usr ]; then
    system_pc=true
    DESTDIR="$work/first" cmake --install "$build" >/dev/null
    mv "$work/first" "$work/moved"
    prefix=$work/moved/usr
else
    cmake --install "$build" --prefix "$work/first" >/dev/null
    mv "$work/first" "$work/prefix"  # relocatable: nothing may name the first place
    prefix=$work/prefix
fi
libdir=$(dirname "$(find "$prefix" -name 'libdnsarray.so.0' -o -name 'libdnsarray.a' | head -n 1)")
static=false
[ -e "$libdir/libdnsarray.a" ] && static=true

if grep -rlF -e "$work/first" -e "$build" "$libdir/cmake" "$libdir/pkgconfig"; then
    echo "installed CMake or pkg-config files hold absolute paths" >&2
    exit 1
fi

# The command runs from the moved tree as it is, through its RUNPATH.
command=("$prefix/bin/dnsarray")
if [ "$runpath" = system ]; then
    # Matched on a whole capture: `grep -q` leaving early would kill readelf, and
    # pipefail would then hide the RUNPATH found.
    dynamic=$(readelf -d "$prefix/bin/dnsarray")
    if grep -q RUNPATH <<<"$dynamic"; then
        echo "a build for the system's library directory set a RUNPATH" >&2
        exit 1
    fi
    command=(env LD_LIBRARY_PATH="$libdir" "$prefix/bin/dnsarray")
fi
[ "$("${command[@]}" --add b '{ a; }')" = "{ a; b; }" ] || { echo "the moved command fails" >&2; exit 1; }
[ -f "$prefix/share/bash-completion/completions/dnsarray" ] || { echo "no bash completion" >&2; exit 1; }

# The consumers look for the package as a consumer would: under the prefix.
# A lib64 tree (an RPM-style build) is searched by the CMake of the
# distributions that use one; on others (Debian) it is named.
find=(-DCMAKE_PREFIX_PATH="$prefix")
if [ "$(basename "$libdir")" = lib64 ]; then find=(-DCMAKE_PREFIX_PATH="$prefix;$libdir/cmake"); fi

# The same major version is accepted, whatever the minor; another is refused.
for wanted in 0.1 0.2; do
    cmake -S "$source/tests/consumer" -B "$work/cmake-$wanted" "${find[@]}" \
        -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED="$wanted" >/dev/null
done
if cmake -S "$source/tests/consumer" -B "$work/cmake-1.0" "${find[@]}" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED=1.0 >/dev/null 2>&1; then
    echo "find_package(DnsArray 1.0) accepted this release" >&2
    exit 1
fi
cmake --build "$work/cmake-0.2" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-0.2/consumer"
# The library's spelling, find_package(dnsarray) and dnsarray::dnsarray, finds
# the same package, version check included.
cmake -S "$source/tests/consumer" -B "$work/cmake-lower" "${find[@]}" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED=0.2 -DDNSARRAY_SPELLING=dnsarray >/dev/null
if cmake -S "$source/tests/consumer" -B "$work/cmake-lower-1.0" "${find[@]}" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED=1.0 -DDNSARRAY_SPELLING=dnsarray >/dev/null 2>&1; then
    echo "find_package(dnsarray 1.0) accepted this release" >&2
    exit 1
fi
cmake --build "$work/cmake-lower" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-lower/consumer"

cmake -S "$source/tests/consumer_c" -B "$work/cmake-c" "${find[@]}" \
    -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$work/cmake-c" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-c/consumer_c"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
if $system_pc; then
    grep -qx 'prefix=/usr' "$libdir/pkgconfig/dnsarray.pc" ||
        { echo "dnsarray.pc for /usr does not say prefix=/usr" >&2; exit 1; }
    ! grep -q 'where this file lies' "$libdir/pkgconfig/dnsarray.pc" ||
        { echo "dnsarray.pc for /usr says it finds its prefix from where it lies" >&2; exit 1; }
    [ -z "$(pkg-config --cflags dnsarray)" ] ||
        { echo "pkg-config gives system paths as flags: $(pkg-config --cflags dnsarray)" >&2; exit 1; }
    export PKG_CONFIG_SYSROOT_DIR=$work/moved
fi
pc=(pkg-config --cflags --libs dnsarray)
$static && pc=(pkg-config --static --cflags --libs dnsarray)
# shellcheck disable=SC2046 # the flags are meant to split
"$cxx" -std=c++11 "${cxxflags[@]}" -o "$work/pkgconfig-consumer" "$source/tests/consumer/consumer.cpp" $("${pc[@]}") \
    "${ldflags[@]}"
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"
# shellcheck disable=SC2046
"$cc" -std=c99 "${cflags[@]}" -o "$work/pkgconfig-consumer-c" "$source/tests/consumer_c/consumer.c" $("${pc[@]}") \
    "${ldflags[@]}"
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer-c"

# Built against the header of 0.1.0, run against this library: the ABI kept.
"$cxx" -std=c++11 "${cxxflags[@]}" -o "$work/old-header-consumer" "$source/tests/consumer/consumer.cpp" \
    -I"$source/abi/0.1.0" -L"$libdir" -ldnsarray "${ldflags[@]}"
LD_LIBRARY_PATH="$libdir" "$work/old-header-consumer"

# The build tree is a package too: DnsArray_DIR pointed at it finds the
# library just built, with its headers from the source tree.
cmake -S "$source/tests/consumer" -B "$work/cmake-build-tree" -DDnsArray_DIR="$build" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED=0.2 >/dev/null
cmake --build "$work/cmake-build-tree" >/dev/null
"$work/cmake-build-tree/consumer"
