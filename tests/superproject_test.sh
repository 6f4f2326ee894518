#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# As a subproject, libdnsarray builds just the library (no tests, so no test
# dependencies) and installs nothing unless the superproject sets
# DNSARRAY_INSTALL; then it installs as a top-level build does. A C-only
# project takes it through add_subdirectory and FetchContent alike, and its
# programs in C and C++ link it.
set -euo pipefail
source=$1
cxx=$2
cc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One build for both: shipping changes the install rules alone, and nothing
# may be compiled again for it.
for ship in OFF ON; do
    cmake -S "$source/tests/superproject" -B "$work/build" -DDNSARRAY_SOURCE="$source" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DSHIP_DNSARRAY=$ship \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure-$ship.log" 2>&1 ||
        { cat "$work/configure-$ship.log"; echo "a C-only project cannot take the library" >&2; exit 1; }
    cmake --build "$work/build" >"$work/build-$ship.log"
    "$work/build/app_c"
    "$work/build/cxx/app"
    [ ! -e "$work/build/dnsarray/tests" ] || { echo "the subproject built its tests" >&2; exit 1; }
    cmake --install "$work/build" --prefix "$work/prefix-$ship" >/dev/null
done
! grep -q 'Building' "$work/build-ON.log" || { echo "shipping the subproject compiled it again" >&2; exit 1; }
installed() { (cd "$1" && find . -type f -o -type l | LC_ALL=C sort | tr '\n' ' '); }
[ "$(installed "$work/prefix-OFF")" = "./bin/app ./bin/app_c " ] ||
    { echo "without DNSARRAY_INSTALL the subproject installed: $(installed "$work/prefix-OFF")" >&2; exit 1; }
for wanted in include/DnsArray.h include/dnsarray/{reading,statements,edits,c}.h lib/libdnsarray.so.0 lib/cmake/DnsArray/DnsArrayConfig.cmake \
    lib/pkgconfig/dnsarray.pc; do
    [ -e "$work/prefix-ON/$wanted" ] || { echo "with DNSARRAY_INSTALL, $wanted is missing" >&2; exit 1; }
done

# FetchContent adds the subdirectory as add_subdirectory does, so what can
# differ is the configuring: the build above took the one, this takes the other.
cmake -S "$source/tests/superproject" -B "$work/fetched" -DDNSARRAY_SOURCE="$source" -DHOW=FetchContent \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/fetched.log" 2>&1 ||
    { cat "$work/fetched.log"; echo "a C-only project cannot take the library through FetchContent" >&2; exit 1; }
echo "superproject: both ways as expected, and from C"
