#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and builds consumers against it, in C++
# and in C, once through the CMake package and once through pkg-config; and a
# consumer of the 0.1.0 header, which must run against this library unchanged.
set -euo pipefail
build=$1
source=$2
cxx=$3
cc=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libdnsarray.so.0' | head -n 1)")

# Relocatable: nothing installed names the prefix or the build tree.
if grep -rlF -e "$work/prefix" -e "$build" "$libdir/cmake"; then
    echo "installed CMake files hold absolute paths" >&2
    exit 1
fi

# The same major version is accepted, whatever the minor; another is refused.
for wanted in 0.1 0.2; do
    cmake -S "$source/tests/consumer" -B "$work/cmake-$wanted" -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED="$wanted" >/dev/null
done
if cmake -S "$source/tests/consumer" -B "$work/cmake-1.0" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DDNSARRAY_WANTED=1.0 >/dev/null 2>&1; then
    echo "find_package(DnsArray 1.0) accepted this release" >&2
    exit 1
fi
cmake --build "$work/cmake-0.2" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-0.2/consumer"

cmake -S "$source/tests/consumer_c" -B "$work/cmake-c" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$work/cmake-c" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-c/consumer_c"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046 # the flags are meant to split
"$cxx" -std=c++11 -o "$work/pkgconfig-consumer" "$source/tests/consumer/consumer.cpp" \
    $(pkg-config --cflags --libs dnsarray)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"
# shellcheck disable=SC2046
"$cc" -std=c99 -o "$work/pkgconfig-consumer-c" "$source/tests/consumer_c/consumer.c" \
    $(pkg-config --cflags --libs dnsarray)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer-c"

# Built against the header of 0.1.0, run against this library: the ABI kept.
"$cxx" -std=c++11 -o "$work/old-header-consumer" "$source/tests/consumer/consumer.cpp" \
    -I"$source/abi/0.1.0" -L"$libdir" -ldnsarray
LD_LIBRARY_PATH="$libdir" "$work/old-header-consumer"
