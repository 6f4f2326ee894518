#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library for i386 with a cross compiler and checks the Debian
# symbols file against it at the package build's level: where size_t is
# 32 bits wide, C++ manglings differ, and the file must hold there too.
set -euo pipefail
source=$1
cross_cxx=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Unoptimised, unhardened and without debug information, at two thirds of a
# package build's cost: what is exported is what the version script lets out
# of the hidden default, the same set at -O0 as at -O2.
cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$cross_cxx" -DCMAKE_CXX_FLAGS=-O0 -DDNSARRAY_HARDEN=OFF \
    -DDNSARRAY_BUILD_TESTS=OFF -DDNSARRAY_BUILD_TOOLS=OFF -DDNSARRAY_BUILD_EXAMPLES=OFF \
    -DDNSARRAY_BUILD_BENCHMARKS=OFF -DDNSARRAY_INSTALL=OFF >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
cmake --build "$work/build" --target dnsarray >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
lib=$work/build/libdnsarray.so.0
[[ "$(readelf -h "$lib")" == *'Intel 80386'* ]] || { echo "i386: $lib is no i386 object" >&2; exit 1; }
dpkg-gensymbols -q -c4 -ai386 -plibdnsarray0 -v"$version" -e"$lib" \
    -I"$source/debian/libdnsarray0.symbols" -O"$work/libdnsarray0.symbols"
echo "i386: the symbols file holds"
